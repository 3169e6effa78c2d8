// `cexpr lsp` driven over standard input and output: the lifecycle, every request it serves,
// the edits it re-checks, the inputs no client should send, and load.
//
// SPDX-License-Identifier: MIT
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { connect, raw, frame, initialize } = require('./client');

const uri = 'file:///work/conditions.cexpr';
const sample = [
  '%%OBRA%% 1',
  '1 2 %%oops',
  '# comment',
  '',
  '%%LBT_mode%% %%EQU%% 1',
  '%%ADD',
  '1.2.3',
  '%%LVF_speed%% %%GT%% 3\r',
  ' %%GT%%',
  '',
].join('\n');

// [line, start, end, severity, code] of each diagnostic.
function brief(diagnostics) {
  return diagnostics.map((d) => [d.range.start.line, d.range.start.character, d.range.end.character,
    d.severity, d.code ?? (d.tags ? `tags ${d.tags}` : null)]);
}

test('initialize advertises what is served and negotiates the position encoding', async () => {
  for (const [offered, chosen] of [[undefined, 'utf-16'], [['utf-16'], 'utf-16'],
    [['utf-32', 'utf-8', 'utf-16'], 'utf-8']]) {
    const client = await connect({ encodings: offered });
    const caps = client.init.capabilities;
    assert.equal(caps.positionEncoding, chosen);
    assert.deepEqual(caps.textDocumentSync, { openClose: true, change: 2, save: { includeText: false } });
    assert.equal(caps.hoverProvider, true);
    assert.equal(caps.documentSymbolProvider, true);
    assert.equal(caps.documentFormattingProvider, true);
    assert.deepEqual(caps.completionProvider.triggerCharacters, ['%']);
    assert.equal(caps.semanticTokensProvider.full, true);
    assert.equal(caps.semanticTokensProvider.range, true);
    assert.ok(caps.semanticTokensProvider.legend.tokenTypes.includes('variable'));
    assert.deepEqual(caps.diagnosticProvider, { interFileDependencies: false, workspaceDiagnostics: false });
    assert.deepEqual(caps.codeActionProvider, { codeActionKinds: ['quickfix'] });
    assert.deepEqual(caps.codeLensProvider, { resolveProvider: false });
    assert.deepEqual(caps.executeCommandProvider, { commands: ['cexpr.runCases'] });
    assert.deepEqual(Object.keys(caps).sort(), ['codeActionProvider', 'codeLensProvider', 'completionProvider',
      'diagnosticProvider', 'documentFormattingProvider', 'documentSymbolProvider', 'executeCommandProvider',
      'hoverProvider', 'positionEncoding', 'semanticTokensProvider', 'textDocumentSync']);
    assert.deepEqual(await client.close(), { code: 0, signal: null });
  }
});

test('diagnostics: the offending token, the end of the line, the early end', async () => {
  const client = await connect();
  const published = await client.open(uri, sample);
  assert.equal(published.version, 1);
  assert.deepEqual(brief(published.diagnostics), [
    [0, 10, 10, 1, 'ERR_CBRA_EXPECTED'],
    [1, 2, 3, 2, null],
    [1, 2, 10, 4, 'tags 1'],
    [4, 21, 22, 1, 'ERR_TYPE_MISMATCH'],
    [5, 0, 5, 1, 'ERR_WORD_DELIMITER'],
    [6, 0, 5, 1, 'ERR_NUMBER_FORMAT'],
    [8, 1, 7, 1, 'ERR_UNEXPECTED_TOKEN'],
  ]);
  const [first, warning] = published.diagnostics;
  assert.equal(first.source, 'cexpr');
  assert.equal(first.message, 'a closing bracket %%CBRA%% was expected before the end of the text');
  assert.equal(warning.message,
    'the expression is complete before this token; the rest of the text was not checked');
  assert.equal(published.diagnostics[4].message, 'this word lacks its closing %% delimiter');
  await client.close();
});

test('only cexpr documents are checked', async () => {
  const client = await connect();
  const byName = await client.open('file:///a.cexpr', '%%OBRA%%', 'plaintext');
  assert.equal(byName.diagnostics.length, 1);
  client.notify('textDocument/didOpen', { textDocument: { uri: 'file:///notes.txt', languageId: 'plaintext', version: 1, text: '%%OBRA%%' } });
  const byLanguage = await client.open('untitled:1', '%%OBRA%%', 'cexpr');
  assert.equal(byLanguage.diagnostics.length, 1);
  await assert.rejects(client.request('textDocument/documentSymbol', { textDocument: { uri: 'file:///notes.txt' } }),
    { code: -32602 });
  await client.close();
});

test('incremental and full changes re-check the lines they touch', async () => {
  const client = await connect();
  await client.open(uri, sample);
  // Close the bracket of line 0; break line 7 with an insertion past its end (before its CR).
  let published = await client.change(uri, 2, [
    { range: { start: { line: 0, character: 10 }, end: { line: 0, character: 10 } }, text: ' %%CBRA%%' },
    { range: { start: { line: 7, character: 99 }, end: { line: 7, character: 99 } }, text: ' %%ADD%%' },
  ]);
  let codes = brief(published.diagnostics);
  assert.deepEqual(codes[0], [1, 2, 3, 2, null]);
  assert.deepEqual(codes.at(-2), [7, 30, 30, 1, 'ERR_UNEXPECTED_TOKEN']);
  // Join lines 4 to 6 into one, which shifts the later lines up by two.
  published = await client.change(uri, 3, [
    { range: { start: { line: 4, character: 0 }, end: { line: 6, character: 5 } }, text: '2 %%GT%% 1' },
  ]);
  codes = brief(published.diagnostics);
  assert.deepEqual(codes.map((c) => c[0]), [1, 1, 5, 6]);
  // A whole new text.
  published = await client.change(uri, 4, [{ text: '1\n%%OBRA%%' }]);
  assert.deepEqual(brief(published.diagnostics), [[1, 8, 8, 1, 'ERR_UNEXPECTED_TOKEN']]);
  // Ranges past the end of the document append.
  published = await client.change(uri, 5, [
    { range: { start: { line: 40, character: 3 }, end: { line: 50, character: 0 } }, text: ' 1 %%CBRA%%' },
  ]);
  assert.deepEqual(published.diagnostics, []);
  const closed = client.diagnostics(uri);
  client.notify('textDocument/didClose', { textDocument: { uri } });
  assert.deepEqual((await closed).diagnostics, []);
  await assert.rejects(client.request('textDocument/hover', { textDocument: { uri }, position: { line: 0, character: 0 } }),
    { code: -32602 });
  await client.close();
});

test('columns count UTF-16 units, or bytes when UTF-8 is agreed', async () => {
  // A four-byte character (two UTF-16 units) and a two-byte one inside a text literal.
  const line = '%%\u{1F600}\u00e9%% %%ADD%%';
  for (const [encodings, column, editAt] of [[undefined, 15, 5], [['utf-8'], 18, 8]]) {
    const client = await connect({ encodings });
    const opened = await client.open(uri, line);
    assert.deepEqual(brief(opened.diagnostics), [[0, column, column, 1, 'ERR_UNEXPECTED_TOKEN']]);
    // An insertion after the two characters, in the client's columns.
    const edited = await client.change(uri, 2, [
      { range: { start: { line: 0, character: editAt }, end: { line: 0, character: editAt } }, text: 'x' },
    ]);
    assert.equal(edited.diagnostics[0].range.start.character, column + 1);
    const hover = await client.request('textDocument/hover', { textDocument: { uri }, position: { line: 0, character: column - 3 } });
    assert.match(hover.contents.value, /operator/);
    assert.deepEqual(hover.range, { start: { line: 0, character: column - 6 }, end: { line: 0, character: column + 1 } });
    await client.close();
  }
});

function decode(data, legend) {
  const tokens = [];
  let line = 0;
  let start = 0;
  for (let i = 0; i < data.length; i += 5) {
    line += data[i];
    start = data[i] === 0 ? start + data[i + 1] : data[i + 1];
    const modifiers = legend.tokenModifiers.filter((_, bit) => data[i + 4] & (1 << bit));
    tokens.push([line, start, data[i + 2], legend.tokenTypes[data[i + 3]], ...modifiers]);
  }
  return tokens;
}

test('semantic tokens, full and range', async () => {
  const client = await connect();
  const { legend } = client.init.capabilities.semanticTokensProvider;
  await client.open(uri, '# note\n%%OBRA%% %%LBT_mode%% %%ADD%% %%x%% %%CBRA%% %%GT%% 1\n%%GVF_n%% %%ADD%% 1.2.3');
  const full = await client.request('textDocument/semanticTokens/full', { textDocument: { uri } });
  assert.deepEqual(decode(full.data, legend), [
    [0, 0, 6, 'comment'],
    [1, 0, 8, 'bracket'],
    [1, 9, 12, 'variable', 'text', 'lbt'],
    [1, 22, 7, 'operator'],
    [1, 30, 5, 'string'],
    [1, 36, 8, 'bracket'],
    [1, 45, 6, 'operator'],
    [1, 52, 1, 'number'],
    [2, 0, 9, 'variable', 'numeric', 'gvf'],
    [2, 10, 7, 'operator'],
    [2, 18, 5, 'malformed'],
  ]);
  const range = await client.request('textDocument/semanticTokens/range', {
    textDocument: { uri }, range: { start: { line: 2, character: 0 }, end: { line: 2, character: 4 } },
  });
  assert.deepEqual(decode(range.data, legend).map((t) => t[3]), ['variable', 'operator', 'malformed']);
  await client.close();
});

test('hover: the token in words, and the error where there is one', async () => {
  const client = await connect();
  await client.open(uri, '%%LVF_speed%% %%GT%% %%fast%% %%OBRA%%\n%%OBRA%% 1\n# x');
  const at = (line, character) => client.request('textDocument/hover', { textDocument: { uri }, position: { line, character } });
  const cases = [
    [0, 3, /numeric variable\*\* `speed`[\s\S]*prefix `LVF_`[\s\S]*TOKEN_NUMVAR`, `VARTYPE_LVF/],
    [0, 16, /operator\*\* `%%GT%%`/],
    // A number compared with a text: the text is the offending token.
    [0, 24, /text literal\*\* `fast`[\s\S]*ERR_TYPE_MISMATCH`: an operand or operator of the wrong kind/],
    [1, 10, /ERR_CBRA_EXPECTED`: a closing bracket %%CBRA%% was expected before the end of the text/],
    [1, 9, /number\*\* `1`/],
  ];
  for (const [line, character, expected] of cases) {
    const hover = await at(line, character);
    assert.match(hover.contents.value, expected, `${line}:${character}`);
  }
  assert.equal(await at(0, 13), null); // a blank between tokens
  assert.equal(await at(0, 32), null); // after the error: not read
  assert.equal(await at(2, 1), null); // a comment
  assert.equal(await at(9, 0), null); // past the last line
  await client.close();
});

test('completion after %%: keywords, prefixes, the variables in use, closed', async () => {
  const client = await connect();
  await client.open(uri, '%%LVF_speed%% %%GT%% 1\n%%LBT_mode%% %%EQU%% %%x%%\n%%LVF_speed%% %%ADD%% %%\n1 %%GT%% %%LV%%');
  const complete = (line, character) => client.request('textDocument/completion', { textDocument: { uri }, position: { line, character } });
  const list = await complete(2, 24);
  const labels = list.items.map((i) => i.label);
  for (const expected of ['ADD', 'OBRA', 'CBRA', 'NOT', 'LVF_', 'GBT_', 'LVF_speed', 'LBT_mode']) {
    assert.ok(labels.includes(expected), expected);
  }
  assert.equal(labels.filter((l) => l === 'LVF_speed').length, 1);
  assert.equal(labels.length, 19 + 6 + 2);
  const byLabel = (items, label) => items.find((i) => i.label === label);
  assert.deepEqual(byLabel(list.items, 'GT').textEdit,
    { range: { start: { line: 2, character: 24 }, end: { line: 2, character: 24 } }, newText: 'GT%%' });
  assert.equal(byLabel(list.items, 'LVF_').textEdit.newText, 'LVF_');
  // Inside a closed word, the word's content is replaced and nothing closes it again.
  const inside = await complete(3, 11);
  assert.deepEqual(byLabel(inside.items, 'LVF_speed').textEdit,
    { range: { start: { line: 3, character: 11 }, end: { line: 3, character: 13 } }, newText: 'LVF_speed' });
  // Outside any word: nothing.
  assert.deepEqual((await complete(0, 0)).items, []);
  assert.deepEqual((await complete(0, 13)).items, []);
  await client.close();
});

test('document symbols: the variables, once each, under their kind', async () => {
  const client = await connect();
  await client.open(uri, '%%LVF_speed%% %%GT%% %%GVF_limit%%\n%%LBT_mode%% %%EQU%% %%x%% %%AND%% %%LVF_speed%% %%GT%% %%LVF_max%%\n# %%LVF_no%%');
  const symbols = await client.request('textDocument/documentSymbol', { textDocument: { uri } });
  assert.deepEqual(symbols.map((s) => [s.name, s.children.map((c) => [c.name, c.detail, c.range.start.line, c.range.start.character])]), [
    ['LVF_', [['LVF_speed', 'numeric', 0, 0], ['LVF_max', 'numeric', 1, 56]]],
    ['GVF_', [['GVF_limit', 'numeric', 0, 21]]],
    ['LBT_', [['LBT_mode', 'text', 1, 0]]],
  ]);
  const lvf = symbols[0];
  assert.deepEqual(lvf.range, { start: { line: 0, character: 0 }, end: { line: 1, character: 67 } });
  // A variable's range is its token, its selection its name.
  const speed = lvf.children[0];
  assert.deepEqual([speed.range.start.character, speed.range.end.character], [0, 13]);
  assert.deepEqual([speed.selectionRange.start.character, speed.selectionRange.end.character], [2, 11]);
  assert.deepEqual(lvf.selectionRange, speed.selectionRange);
  await client.close();
});

test('formatting: one blank between tokens of well-formed lines, nothing else', async () => {
  const client = await connect();
  await client.open(uri, [
    '%%LVF_x%%%%GT%%   3', // words need no blank between them
    '  1   %%ADD%%  %%LVF_a  b%%  ', // blanks inside a word and around the line stay
    '%%OBRA%%    1', // an error: left alone
    '1   2  3', // ended early: left alone
    '#   comment',
    '1 %%ADD%% 2', // already formatted
  ].join('\n'));
  const edits = await client.request('textDocument/formatting', { textDocument: { uri }, options: { tabSize: 4, insertSpaces: true } });
  assert.deepEqual(edits, [
    { range: { start: { line: 0, character: 0 }, end: { line: 0, character: 19 } }, newText: '%%LVF_x%% %%GT%% 3' },
    { range: { start: { line: 1, character: 2 }, end: { line: 1, character: 27 } }, newText: '1 %%ADD%% %%LVF_a  b%%' },
  ]);
  await client.close();
});

test('requests it does not serve, and requests before initialize or after shutdown', async () => {
  const client = await connect();
  await assert.rejects(client.request('workspace/symbol', { query: '' }), { code: -32601 });
  client.notify('workspace/didChangeConfiguration', { settings: {} }); // ignored
  await assert.rejects(client.request('textDocument/hover', { textDocument: { uri: 'file:///nowhere.cexpr' }, position: { line: 0, character: 0 } }),
    { code: -32602 });
  await assert.rejects(client.request('textDocument/hover', { textDocument: { uri } }), { code: -32602 });
  await assert.rejects(client.request('initialize', { capabilities: {} }), { code: -32600 });
  await client.request('shutdown');
  await assert.rejects(client.request('textDocument/documentSymbol', { textDocument: { uri } }), { code: -32600 });
  client.notify('exit');
  assert.equal((await client.child.exited).code, 0);

  const early = raw();
  early.send(frame({ jsonrpc: '2.0', id: 1, method: 'textDocument/hover', params: {} }));
  early.send(frame({ jsonrpc: '2.0', method: 'exit' }));
  const [answer] = await early.input.take(1);
  assert.equal(answer.error.code, -32002);
  assert.equal((await early.exited()).code, 1);
});

test('exit status: 1 without shutdown, and at the end of input', async () => {
  const exitFirst = raw();
  exitFirst.send(Buffer.concat([frame(initialize), frame({ jsonrpc: '2.0', method: 'exit' })]));
  assert.equal((await exitFirst.exited()).code, 1);

  const eof = raw();
  eof.send(frame(initialize));
  await eof.input.take(1);
  eof.child.stdin.end();
  assert.equal((await eof.exited()).code, 1);

  const eofAfterShutdown = raw();
  eofAfterShutdown.send(Buffer.concat([frame(initialize), frame({ jsonrpc: '2.0', id: 1, method: 'shutdown' })]));
  await eofAfterShutdown.input.take(2);
  eofAfterShutdown.child.stdin.end();
  assert.equal((await eofAfterShutdown.exited()).code, 1);
});

test('a request cancelled before it is handled is answered as cancelled', async () => {
  const server = raw();
  const open = { jsonrpc: '2.0', method: 'textDocument/didOpen', params: { textDocument: { uri, languageId: 'cexpr', version: 1, text: '1' } } };
  const symbols = (id) => ({ jsonrpc: '2.0', id, method: 'textDocument/documentSymbol', params: { textDocument: { uri } } });
  // One write: the cancellation has arrived by the time the request is read.
  server.send(Buffer.concat([frame(initialize), frame(open), frame(symbols(5)),
    frame({ jsonrpc: '2.0', method: '$/cancelRequest', params: { id: 5 } }),
    frame({ jsonrpc: '2.0', method: '$/cancelRequest', params: { id: 99 } }), frame(symbols(6)),
    frame({ jsonrpc: '2.0', id: 7, method: 'shutdown' }), frame({ jsonrpc: '2.0', method: 'exit' })]));
  const [, published, cancelled, served, shutdown] = await server.input.take(5);
  assert.equal(published.method, 'textDocument/publishDiagnostics');
  assert.deepEqual([cancelled.id, cancelled.error.code], [5, -32800]);
  assert.deepEqual([served.id, served.result], [6, []]);
  assert.equal(shutdown.id, 7);
  assert.equal((await server.exited()).code, 0);
});

test('bad input: each answered with the protocol error where there is a request', async () => {
  const server = raw();
  const hover = (id, params) => ({ jsonrpc: '2.0', id, method: 'textDocument/hover', params });
  server.send(Buffer.concat([
    frame(initialize),
    Buffer.from('Content-Length: twelve\r\n\r\n'), // malformed header: dropped
    Buffer.from('garbage without a colon\r\n'), // a line before the next header: ignored
    frame('this is not JSON'),
    frame('[1, 2]'),
    frame({ jsonrpc: '2.0', id: 7, result: 'x', unexpected: true }), // a response: ignored
    frame({ jsonrpc: '2.0', id: 8 }),
    frame({ jsonrpc: '2.0', id: { a: 1 }, method: 'shutdown' }),
    frame(hover(9, { textDocument: { uri: 'file:///none.cexpr' }, position: { line: 0, character: 0 } })),
    frame(hover(10, { textDocument: { uri: 42 }, position: 'here' })),
    frame(hover(11, 'not an object')),
    frame({ jsonrpc: '2.0', id: 12, method: 'no/such/method' }),
    frame({ jsonrpc: '2.0', method: 'no/such/notification' }),
    frame({ jsonrpc: '2.0', method: 'textDocument/didChange', params: { textDocument: { uri: 'file:///none.cexpr', version: 2 }, contentChanges: [] } }),
    frame({ jsonrpc: '2.0', method: 'textDocument/didOpen', params: { textDocument: { uri } } }),
    // Invalid UTF-8 inside a JSON string.
    frame(Buffer.concat([Buffer.from('{"jsonrpc":"2.0","id":13,"method":"x","params":"'), Buffer.from([0xff, 0xfe]), Buffer.from('"}')])),
    frame({ jsonrpc: '2.0', id: 14, method: 'shutdown' }),
    frame({ jsonrpc: '2.0', method: 'exit' }),
  ]));
  // The didOpen without a text is no request: it is answered with a log message.
  const all = await server.input.take(12);
  const logs = all.filter((m) => m.method === 'window/logMessage');
  assert.equal(logs.length, 1);
  assert.match(logs[0].params.message, /textDocument\/didOpen ignored: missing "text"/);
  const answers = all.filter((m) => m.method !== 'window/logMessage');
  assert.deepEqual(answers.slice(1, 10).map((a) => [a.id, a.error ? a.error.code : 'result']), [
    [null, -32700],
    [null, -32600],
    [8, -32600],
    [null, -32600],
    [9, -32602],
    [10, -32602],
    [11, -32602],
    [12, -32601],
    [null, -32700],
  ]);
  assert.deepEqual([answers[10].id, answers[10].result], [14, null]);
  assert.equal((await server.exited()).code, 0);
});

// The text after an incremental change as the protocol has it: lines end at CRLF, LF or a lone
// CR, columns are UTF-16 units (the fixtures are ASCII), a column past a line's end is its end.
function applyChange(text, { range, text: insert }) {
  const starts = [0];
  for (const m of text.matchAll(/\r\n|\r|\n/g)) starts.push(m.index + m[0].length);
  const offset = ({ line, character }) => {
    if (line >= starts.length) return text.length;
    let end = text.length;
    if (line + 1 < starts.length) {
      end = starts[line + 1];
      end -= text.slice(end - 2, end) === '\r\n' ? 2 : 1;
    }
    return Math.min(starts[line] + character, end);
  };
  let [a, b] = [offset(range.start), offset(range.end)];
  if (b < a) [a, b] = [b, a];
  return text.slice(0, a) + insert + text.slice(b);
}

test('a lone CR ends a line, and edits that join or split a CR and an LF check as a fresh open', async () => {
  const client = await connect();
  const fresh = await connect();
  const crUri = 'file:///cr.cexpr';
  assert.deepEqual(brief((await client.open(crUri, '1 %%ADD%% 2\r%%x')).diagnostics),
    [[1, 0, 3, 1, 'ERR_WORD_DELIMITER']]);
  const at = (line, character) => ({ line, character });
  const fixtures = [
    ['line ends of every kind', '%%OBRA%% 1\r%%CBRA%%\rX\n2 %%ADD%%\r\n%%LVF_a%%\r', [
      ['a deletion brings a CR and an LF together', at(2, 0), at(2, 1), ''],
      ['an LF after a lone CR', at(1, 0), at(1, 0), '\n'],
      ['a line break replaced by CR, text, LF', at(0, 10), at(1, 0), '\rY\n'],
      ['a CR before an LF', at(1, 1), at(1, 1), ' %%GT%% 2\r'],
      ['a CRLF replaced by a lone CR', at(1, 9), at(2, 0), '\r'],
      ['a CR past the last line', at(9, 0), at(9, 0), '\r'],
      ['lines joined across breaks of every kind', at(0, 3), at(3, 2), ''],
    ]],
    ['CR only', 'b\r%%OBRA%% 1\r%%CBRA%%\rX\r2 %%ADD%%\r', [
      ['an LF after a lone CR joins them', at(1, 0), at(1, 0), '\n'],
      ['a CR before the LF of that pair', at(0, 1), at(0, 1), '\r'],
      ['a CRLF deleted with its empty line', at(1, 0), at(2, 0), 'Y'],
      ['a lone CR deleted', at(2, 8), at(3, 0), ''],
      ['every break but two deleted', at(0, 0), at(9, 0), '1 %%ADD%%\r\r2'],
    ]],
  ];
  let version = 2;
  for (const [fixture, start, changes] of fixtures) {
    let text = start;
    await client.open(crUri, text);
    for (const [name, from, to, insert] of changes) {
      const change = { range: { start: from, end: to }, text: insert };
      text = applyChange(text, change);
      client.notify('textDocument/didChange', { textDocument: { uri: crUri, version: version++ }, contentChanges: [change] });
      // Answered after whatever the change published.
      await client.request('textDocument/documentSymbol', { textDocument: { uri: crUri } });
      const expected = await fresh.open(`file:///fresh-${version}.cexpr`, text);
      assert.deepEqual(client.latest(crUri).diagnostics, expected.diagnostics,
        `${fixture}, ${name}: ${JSON.stringify(text)}`);
    }
  }
  await fresh.close();
  await client.close();
});

test('integer fields: a float, 2^64-1 or a string where an integer belongs', async () => {
  const server = raw();
  const open = (name, version) => frame(`{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///${name}.cexpr","languageId":"cexpr","version":${version},"text":"%%OBRA%% 1"}}}`);
  const request = (id, method, name, extra = '') => frame(`{"jsonrpc":"2.0","id":${id},"method":"${method}","params":{"textDocument":{"uri":"file:///${name}.cexpr"}${extra}}}`);
  server.send(Buffer.concat([
    frame(initialize),
    open('a', '1e300'),
    open('b', '18446744073709551615'),
    open('c', '"3"'),
    request(1, 'textDocument/hover', 'a', ',"position":{"line":1e300,"character":0}'),
    request(2, 'textDocument/hover', 'a', ',"position":{"line":0,"character":-1}'),
    request(3, 'textDocument/documentSymbol', 'a'),
    request(4, 'textDocument/documentSymbol', 'b'),
    request(5, 'textDocument/documentSymbol', 'c'),
    frame({ jsonrpc: '2.0', id: 6, method: 'shutdown' }),
    frame({ jsonrpc: '2.0', method: 'exit' }),
  ]));
  const messages = (await server.input.take(13)).slice(1);
  const logs = messages.filter((m) => m.method === 'window/logMessage');
  const published = messages.filter((m) => m.method === 'textDocument/publishDiagnostics');
  const answers = messages.filter((m) => m.id !== undefined);
  assert.equal(logs.length, 3);
  for (const log of logs) assert.match(log.params.message, /version/);
  // Each document is kept, without a version, and served.
  assert.deepEqual(published.map((p) => [p.params.uri, 'version' in p.params, p.params.diagnostics.length]),
    [['file:///a.cexpr', false, 1], ['file:///b.cexpr', false, 1], ['file:///c.cexpr', false, 1]]);
  assert.deepEqual(answers.map((a) => [a.id, a.error ? a.error.code : 'result']),
    [[1, -32602], [2, -32602], [3, 'result'], [4, 'result'], [5, 'result'], [6, 'result']]);
  assert.equal((await server.exited()).code, 0);
});

test('capabilities of another shape than the protocol\'s are ignored', async () => {
  for (const capabilities of [{ general: [1] }, { general: { positionEncodings: 'utf-8' } }, { textDocument: 3 }]) {
    const client = await connect({ capabilities });
    assert.equal(client.init.capabilities.positionEncoding, 'utf-16');
    const published = await client.open(uri, '%%OBRA%%');
    assert.equal(published.diagnostics.length, 1);
    const hover = await client.request('textDocument/hover', { textDocument: { uri }, position: { line: 0, character: 1 } });
    assert.match(hover.contents.value, /opening bracket/);
    await client.close();
  }
});

test('an edit that changes no diagnostic sends none; pull diagnostics for clients that ask', async () => {
  const client = await connect();
  await client.open(uri, '1 %%ADD%% 2\n%%OBRA%% 1');
  const edit = (version, line, from, to, text) => client.notify('textDocument/didChange', {
    textDocument: { uri, version },
    contentChanges: [{ range: { start: { line, character: from }, end: { line, character: to } }, text }],
  });
  const sync = () => client.request('textDocument/documentSymbol', { textDocument: { uri } });
  const before = client.publications();
  edit(2, 0, 0, 1, '3');
  edit(3, 1, 9, 10, '2');
  await sync();
  assert.equal(client.publications(), before);
  edit(4, 1, 9, 10, '22');
  await sync();
  assert.equal(client.publications(), before + 1);
  assert.deepEqual(brief(client.latest(uri).diagnostics), [[1, 11, 11, 1, 'ERR_CBRA_EXPECTED']]);
  assert.equal(client.latest(uri).version, 4);
  await client.close();

  const puller = await connect({ capabilities: { textDocument: { diagnostic: {} } } });
  await puller.notify('textDocument/didOpen', { textDocument: { uri, languageId: 'cexpr', version: 1, text: '%%OBRA%% 1' } });
  const report = await puller.request('textDocument/diagnostic', { textDocument: { uri } });
  assert.equal(report.kind, 'full');
  assert.deepEqual(brief(report.items), [[0, 10, 10, 1, 'ERR_CBRA_EXPECTED']]);
  const again = await puller.request('textDocument/diagnostic', { textDocument: { uri }, previousResultId: report.resultId });
  assert.deepEqual(again, { kind: 'unchanged', resultId: report.resultId });
  assert.equal(puller.publications(), 0);
  await puller.close();
});

test('input that is not the protocol gets a message on standard error', async () => {
  for (const [input, expected] of [['hello\n', /"hello" is not a message header/], ['', /before any message/],
    ['Content-Length: 99\r\n\r\n{}', /inside a message's body, after 2 of its 99 bytes/]]) {
    const server = raw();
    server.child.stdin.end(input);
    assert.equal((await server.exited()).code, 1);
    assert.match(server.child.stderrText, expected);
    assert.match(server.child.stderrText, /Content-Length/);
  }
});

test('load: a 100 MB document and a line of a million nested brackets', { timeout: 120000 }, async () => {
  const client = await connect();
  const line = '%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%auto%% %%CBRA%%';
  const lines = Math.ceil(100e6 / (line.length + 1));
  const big = (line + '\n').repeat(lines - 1) + '%%OBRA%%';
  const bigUri = 'file:///big.cexpr';
  const published = await client.open(bigUri, big);
  assert.deepEqual(brief(published.diagnostics), [[lines - 1, 8, 8, 1, 'ERR_UNEXPECTED_TOKEN']]);
  const edited = await client.change(bigUri, 2, [
    { range: { start: { line: lines - 1, character: 8 }, end: { line: lines - 1, character: 8 } }, text: ' 1 %%CBRA%%' },
  ]);
  assert.deepEqual(edited.diagnostics, []);

  const deepUri = 'file:///deep.cexpr';
  const deep = '%%OBRA%%'.repeat(1e6) + '1' + '%%CBRA%%'.repeat(1e6 - 1);
  const deepPublished = await client.open(deepUri, deep);
  assert.deepEqual(brief(deepPublished.diagnostics), [[0, deep.length, deep.length, 1, 'ERR_CBRA_EXPECTED']]);
  const tokens = await client.request('textDocument/semanticTokens/full', { textDocument: { uri: deepUri } });
  assert.equal(tokens.data.length, 5 * (2e6));
  const hover = await client.request('textDocument/hover', { textDocument: { uri: deepUri }, position: { line: 0, character: 8e6 } });
  assert.match(hover.contents.value, /number/);

  // The other documents are still served.
  const small = await client.open(uri, '%%OBRA%%');
  assert.equal(small.diagnostics.length, 1);
  client.notify('textDocument/didClose', { textDocument: { uri: bigUri } });
  client.notify('textDocument/didClose', { textDocument: { uri: deepUri } });
  const symbols = await client.request('textDocument/documentSymbol', { textDocument: { uri } });
  assert.deepEqual(symbols, []);
  assert.equal((await client.close()).code, 0);
});
