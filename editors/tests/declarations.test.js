// `cexpr lsp` with declared variables (cexpr.json) over standard input and output: the findings
// of every row of the shared declarations table (tests/data/declarations_table.tsv, which the
// declarations component's own tests hold it to) as diagnostics with their quick fixes, a quick
// fix applied, completion of declared names and values, hover, the file edited in the editor and
// changed on the disk, and files no one should write: not JSON, invalid UTF-8, deeply nested,
// a million names, a million bad names.
//
// SPDX-License-Identifier: MIT
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { connect } = require('./client');

const table = path.resolve(__dirname, '../../tests/data/declarations_table.tsv');

function folder(files = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'cexpr-decl-'));
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text);
  }
  return { dir, uri: (name = '') => pathToFileURL(path.join(dir, name)).href.replace(/\/$/, '') };
}

// Reads "\\" and "\xNN" into bytes.
function unescape(field) {
  const bytes = [];
  for (let i = 0; i < field.length; ++i) {
    if (field[i] === '\\' && field[i + 1] === 'x') {
      bytes.push(parseInt(field.slice(i + 2, i + 4), 16));
      i += 3;
    } else if (field[i] === '\\') {
      bytes.push(...Buffer.from(field[++i]));
    } else {
      bytes.push(...Buffer.from(field[i]));
    }
  }
  return Buffer.from(bytes);
}

function readTable() {
  const sets = new Map();
  const cases = [];
  for (const line of fs.readFileSync(table, 'utf8').split('\n')) {
    const f = line.split('\t');
    if (f[0] === 'declarations') sets.set(f[1], f[2]);
    if (f[0] !== 'case') continue;
    const bytes = unescape(f[4]);
    const text = bytes.toString('utf8');
    // An editor sends text: a row that is not UTF-8, or holds a line break, cannot be a line.
    if (!Buffer.from(text).equals(bytes) || /[\r\n]/.test(text)) continue;
    const findings = f.slice(5).map((finding) => {
      const [severity, code, start, end, ...replacement] = finding.split(' ');
      return { severity, code, start: Number(start), end: Number(end), replacement: unescape(replacement.join(' ')).toString() };
    });
    cases.push({ set: f[2], strict: f[3] === 'strict', text, findings });
  }
  return { sets, cases };
}

// The UTF-16 column of a byte offset of a line.
const column = (text, byte) => Buffer.from(text).subarray(0, byte).toString().length;

const findingCodes = new Set(['unknown_variable', 'unknown_value']);

test('every row of the declarations table: its findings as diagnostics, and a quick fix for each replacement', async () => {
  const { sets, cases } = readTable();
  let checked = 0;
  for (const [name, json] of sets) {
    for (const strict of [false, true]) {
      const rows = cases.filter((c) => c.set === name && c.strict === strict);
      if (rows.length === 0) continue;
      const ws = folder({ 'cexpr.json': json });
      const client = await connect({ initialize: { rootUri: ws.uri(), initializationOptions: { strict } } });
      const uri = ws.uri('table.cexpr');
      const published = await client.open(uri, rows.map((r) => r.text).join('\n'));
      for (const [line, row] of rows.entries()) {
        const got = published.diagnostics.filter((d) => d.range.start.line === line && findingCodes.has(d.code));
        const what = `${name} ${strict ? 'strict' : 'lenient'}: ${row.text}`;
        assert.deepEqual(got.map((d) => [d.severity, d.code, d.range.start.character, d.range.end.character, d.range.end.line]),
          row.findings.map((e) => [e.severity === 'error' ? 1 : 2, e.code, column(row.text, e.start), column(row.text, e.end), line]), what);
        for (const [k, d] of got.entries()) {
          const { replacement } = row.findings[k];
          // A name is suggested by its name, a value as the word to write.
          const suggested = d.code === 'unknown_variable' ? replacement.slice(2, -2) : replacement;
          if (replacement) assert.ok(d.message.endsWith(`; did you mean ${suggested}?`), `${what}: ${d.message}`);
          const actions = await client.request('textDocument/codeAction',
            { textDocument: { uri }, range: d.range, context: { diagnostics: [d] } });
          const fixes = actions.filter((a) => a.diagnostics[0].range.start.character === d.range.start.character);
          assert.deepEqual(fixes.map((a) => [a.kind, a.edit.changes[uri][0].newText, a.edit.changes[uri][0].range]),
            replacement ? [['quickfix', replacement, d.range]] : [], what);
          if (replacement) assert.deepEqual(fixes[0].diagnostics[0], d);
        }
        checked += 1;
      }
      await client.close();
      fs.rmSync(ws.dir, { recursive: true });
    }
  }
  assert.ok(checked > 60, `${checked} rows`);
});

// The text after a TextEdit, for ASCII text with LF line ends.
function apply(text, { range, newText }) {
  const lines = text.split('\n');
  const offset = ({ line, character }) => lines.slice(0, line).reduce((n, l) => n + l.length + 1, 0) + character;
  return text.slice(0, offset(range.start)) + newText + text.slice(offset(range.end));
}

const declarations = JSON.stringify({
  variables: {
    LVF_speed: { doc: 'vehicle speed in km/h' },
    GVF_limit: {},
    LBT_mode: { doc: 'drive mode', values: ['auto', 'manual'] },
    GBT_name: { doc: "driver's name" },
  },
});

test('a quick fix applied: the edit it carries fixes the name and its diagnostic goes', async () => {
  const ws = folder({ 'cexpr.json': declarations });
  const client = await connect({ initialize: { rootUri: ws.uri() } });
  const uri = ws.uri('fix.cexpr');
  let text = '%%LVF_speed%% %%GT%% 3\n%%OBRA%% %%LVF_sped%% %%GT%% 3 %%CBRA%% %%AND%% %%LBT_mode%% %%EQU%% %%atuo%%';
  const published = await client.open(uri, text);
  assert.deepEqual(published.diagnostics.map((d) => [d.code, d.message]), [
    ['unknown_variable', 'LVF_sped is not a declared variable; did you mean LVF_speed?'],
    ['unknown_value', '%%atuo%% is not one of the values of LBT_mode; did you mean %%auto%%?'],
  ]);
  let version = 1;
  // One fix at a time, each from the diagnostics the last edit left.
  for (let diagnostic; (diagnostic = client.latest(uri).diagnostics[0]);) {
    const at = diagnostic.range.start;
    // At the cursor, as an editor asks when the cursor rests on the word.
    const [action] = await client.request('textDocument/codeAction',
      { textDocument: { uri }, range: { start: at, end: at }, context: { diagnostics: [diagnostic] } });
    assert.equal(action.isPreferred, true);
    const [edit] = action.edit.changes[uri];
    text = apply(text, edit);
    await client.change(uri, ++version, [{ range: edit.range, text: edit.newText }]);
  }
  assert.equal(text.split('\n')[1], '%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%LBT_mode%% %%EQU%% %%auto%%');
  assert.deepEqual(client.latest(uri).diagnostics, []);
  await client.close();
});

test('completion: declared names with their documentation, and after EQU or DIFF the values of the text variable on the left', async () => {
  const ws = folder({ 'cexpr.json': declarations });
  const client = await connect({ initialize: { rootUri: ws.uri() } });
  const uri = ws.uri('complete.cexpr');
  await client.open(uri, [
    '%%LVF_other%% %%GT%% %%',
    '%%LBT_mode%% %%EQU%% %%',
    '%%OBRA%% %%LBT_mode%% %%CBRA%% %%DIFF%% %%OBRA%% %%m',
    '%%LBT_mode%% %%EQU%% %%au%%',
    '%%GBT_name%% %%EQU%% %%',
    '%%x%% %%ADD%% %%LBT_mode%% %%EQU%% %%',
  ].join('\n'));
  const complete = (line, character) => client.request('textDocument/completion', { textDocument: { uri }, position: { line, character } });
  const first = await complete(0, 23);
  const byLabel = new Map(first.items.map((i) => [i.label, i]));
  assert.deepEqual(['LVF_speed', 'GVF_limit', 'LBT_mode', 'GBT_name', 'LVF_other'].map((l) => [l, byLabel.get(l)?.detail]), [
    ['LVF_speed', 'declared numeric variable'], ['GVF_limit', 'declared numeric variable'],
    ['LBT_mode', 'declared text variable'], ['GBT_name', 'declared text variable'], ['LVF_other', 'numeric variable'],
  ]);
  assert.equal(byLabel.get('LVF_speed').documentation, 'vehicle speed in km/h');
  assert.equal(byLabel.get('GVF_limit').documentation, undefined);
  assert.equal(byLabel.get('LBT_mode').textEdit.newText, 'LBT_mode%%');
  assert.equal(first.items.filter((i) => i.kind === 12).length, 0);
  assert.equal(first.items.length, 19 + 6 + 4 + 1);
  const values = async (line, character) => (await complete(line, character)).items.filter((i) => i.kind === 12)
    .map((i) => [i.label, i.detail, i.textEdit.newText]);
  assert.deepEqual(await values(1, 23), [['auto', 'value of LBT_mode', 'auto%%'], ['manual', 'value of LBT_mode', 'manual%%']]);
  assert.deepEqual((await values(2, 51)).map((v) => v[2]), ['auto%%', 'manual%%']);
  // Inside a closed word its content is replaced, and the values sort first.
  const inside = await complete(3, 24);
  assert.deepEqual(inside.items.slice(0, 2).map((i) => [i.label, i.textEdit.range.start.character, i.textEdit.range.end.character, i.textEdit.newText]),
    [['auto', 23, 25, 'auto'], ['manual', 23, 25, 'manual']]);
  assert.ok(inside.items.slice(2).every((i) => i.sortText === undefined));
  // A text variable without values, and a join on the left: no values.
  assert.deepEqual(await values(4, 23), []);
  assert.deepEqual(await values(5, 37), []);
  await client.close();
});

test('hover: the documentation and the values of a declared variable', async () => {
  const ws = folder({ 'cexpr.json': declarations });
  const client = await connect({ initialize: { rootUri: ws.uri() } });
  const uri = ws.uri('hover.cexpr');
  const text = '%%LBT_mode%% %%EQU%% %%auto%% %%AND%% %%LVF_speed%% %%GT%% %%GVF_limit%% %%AND%% %%LVF_x%% %%GT%% 1';
  await client.open(uri, text);
  const hover = async (word) => (await client.request('textDocument/hover',
    { textDocument: { uri }, position: { line: 0, character: text.indexOf(word) + 3 } })).contents.value;
  assert.match(await hover('%%LBT_mode'), /text variable\*\* `mode`[\s\S]*\n\ndrive mode\n\nvalues: `%%auto%%`, `%%manual%%`$/);
  assert.match(await hover('%%LVF_speed'), /\n\nvehicle speed in km\/h$/);
  // Declared without a doc, and not declared: the token alone.
  assert.match(await hover('%%GVF_limit'), /`VARTYPE_GVF`$/);
  assert.match(await hover('%%LVF_x'), /`VARTYPE_LVF`$/);
  await client.close();
});

test('the file edited in the editor, closed, changed on the disk: documents checked again, only what changed sent', async () => {
  const ws = folder({ 'cexpr.json': declarations });
  const client = await connect({
    initialize: { rootUri: ws.uri() },
    capabilities: { workspace: { didChangeWatchedFiles: { dynamicRegistration: true, relativePatternSupport: true } } },
  });
  const file = ws.uri('cexpr.json');
  const uri = ws.uri('a.cexpr');
  const published = await client.open(uri, '%%LVF_sped%% %%GT%% 1\n%%LBT_mode%% %%EQU%% %%atuo%%\n%%OBRA%%');
  assert.deepEqual(published.diagnostics.map((d) => d.code), ['unknown_variable', 'unknown_value', 'ERR_UNEXPECTED_TOKEN']);
  // The watcher was registered once the client said it was initialized.
  await client.request('textDocument/documentSymbol', { textDocument: { uri } });
  const [registration] = client.requested.filter((r) => r.method === 'client/registerCapability');
  assert.deepEqual(registration.params.registrations[0].registerOptions.watchers,
    [{ globPattern: { baseUri: ws.uri(), pattern: 'cexpr.json' } }]);

  // Opened, then typed into: LVF_sped declared, and a bad name. The server may load what it
  // has whenever the keystrokes pause, so the diagnostics are awaited until they settle.
  const codes = (p) => p.diagnostics.map((d) => d.code).join(' ');
  let next = client.diagnostics(uri, (p) => codes(p) === 'unknown_value ERR_UNEXPECTED_TOKEN');
  const problems = client.diagnostics(file, (p) => codes(p) === 'bad_name');
  client.notify('textDocument/didOpen', { textDocument: { uri: file, languageId: 'json', version: 1, text: declarations } });
  const at = declarations.indexOf('"GVF_limit"');
  for (const [k, letter] of [...'"LVF_sped": {}, "bad": {}, '].entries()) {
    client.notify('textDocument/didChange', {
      textDocument: { uri: file, version: 2 + k },
      contentChanges: [{ range: { start: { line: 0, character: at + k }, end: { line: 0, character: at + k } }, text: letter }],
    });
  }
  await next;
  assert.deepEqual((await problems).diagnostics.map((d) => [d.code, d.range.start.character]), [['bad_name', at + 16]]);
  // An edit that changes no finding sends nothing for the document; the file's problem moves.
  const sync = () => client.request('textDocument/documentSymbol', { textDocument: { uri } });
  await sync();
  const settled = client.latest(uri);
  assert.equal(codes(settled), 'unknown_value ERR_UNEXPECTED_TOKEN');
  client.notify('textDocument/didChange', {
    textDocument: { uri: file, version: 40 },
    contentChanges: [{ range: { start: { line: 0, character: 1 }, end: { line: 0, character: 1 } }, text: ' ' }],
  });
  await sync();
  assert.equal(client.latest(uri), settled);
  assert.equal(client.latest(file).diagnostics[0].range.start.character, at + 17);

  // Closed without saving: the disk's file counts again, and its problems go.
  next = client.diagnostics(uri);
  const cleared = client.diagnostics(file, (p) => p.diagnostics.length === 0);
  client.notify('textDocument/didClose', { textDocument: { uri: file } });
  assert.equal((await next).diagnostics.length, 3);
  await cleared;

  // Written on the disk, and reported by the watcher; then deleted.
  fs.writeFileSync(path.join(ws.dir, 'cexpr.json'), JSON.stringify({ variables: { LVF_sped: {} }, strict: true }));
  next = client.diagnostics(uri);
  client.notify('workspace/didChangeWatchedFiles', { changes: [{ uri: file, type: 2 }] });
  assert.deepEqual((await next).diagnostics.map((d) => [d.code, d.severity]), [['unknown_variable', 1], ['ERR_UNEXPECTED_TOKEN', 1]]);
  fs.rmSync(path.join(ws.dir, 'cexpr.json'));
  next = client.diagnostics(uri);
  client.notify('workspace/didChangeWatchedFiles', { changes: [{ uri: file, type: 3 }] });
  assert.deepEqual((await next).diagnostics.map((d) => d.code), ['ERR_UNEXPECTED_TOKEN']);
  await client.close();
});

// A file no one should write: the one diagnostic it gets, and the documents still checked.
test('bad files: not JSON, invalid UTF-8, deeply nested, a million names, a million bad names', { timeout: 120000 }, async () => {
  const million = 1e6;
  const names = (name) => `{"variables": {${Array.from({ length: million }, (_, i) => `"${name(i)}": {}`).join(', ')}}}`;
  const cases = [
    ['not JSON', '{"variables": {"LVF_a": {}', [['not_json', 1]]],
    ['invalid UTF-8', Buffer.concat([Buffer.from('{"variables": {"LVF_'), Buffer.from([0xff, 0xfe]), Buffer.from('": {}}}')]), [['not_json', 1]]],
    ['nested a million deep', `{"variables": {"LVF_a": {"doc": ${'['.repeat(million)}${']'.repeat(million)}}}}`, [['bad_doc', 1]]],
    ['nested a million deep, unclosed', '['.repeat(million), [['not_an_object', 1]]],
    ['a million names', names((i) => `LVF_n${i}`), []],
    ['a million bad names', names((i) => `n${i}`), [...Array(1000).fill(['bad_name', 1]), ['more_problems', 3]]],
  ];
  for (const [what, json, expected] of cases) {
    const ws = folder({ 'cexpr.json': json });
    const client = await connect({ initialize: { rootUri: ws.uri() } });
    const problems = expected.length ? client.diagnostics(ws.uri('cexpr.json')) : null;
    const uri = ws.uri('a.cexpr');
    const published = await client.open(uri, '%%LVF_n7%% %%GT%% %%LVF_a%%\n%%OBRA%%');
    if (problems) {
      const got = (await problems).diagnostics;
      assert.deepEqual(got.map((d) => [d.code, d.severity]), expected, what);
      assert.ok(got.every((d) => d.message.length > 0 && d.message.length < 300), what);
    }
    const codes = published.diagnostics.map((d) => d.code);
    if (what === 'a million names') {
      assert.deepEqual(codes, ['unknown_variable', 'ERR_UNEXPECTED_TOKEN'], what);
      // Completion lists at most a thousand names, those that start with what is typed.
      const list = await client.request('textDocument/completion', { textDocument: { uri }, position: { line: 0, character: 7 } });
      assert.equal(list.isIncomplete, true);
      const declared = list.items.filter((i) => i.detail === 'declared numeric variable').map((i) => i.label);
      assert.equal(declared.length, 1000);
      assert.ok(declared.every((n) => n.startsWith('LVF_n')));
      const narrow = await client.request('textDocument/completion', { textDocument: { uri }, position: { line: 0, character: 8 } });
      assert.deepEqual(narrow.items.filter((i) => i.detail === 'declared numeric variable').slice(0, 3).map((i) => i.label),
        ['LVF_n7', 'LVF_n70', 'LVF_n71']);
    } else if (what === 'nested a million deep') {
      assert.deepEqual(codes, ['unknown_variable', 'ERR_UNEXPECTED_TOKEN'], what);
    } else if (what === 'a million bad names') {
      assert.deepEqual(codes, ['unknown_variable', 'unknown_variable', 'ERR_UNEXPECTED_TOKEN'], what);
    } else {
      // Without usable declarations the document is checked as before.
      assert.deepEqual(codes, ['ERR_UNEXPECTED_TOKEN'], what);
    }
    assert.deepEqual(await client.request('textDocument/documentSymbol', { textDocument: { uri: ws.uri('missing.cexpr') } }).catch((e) => e.code), -32602);
    assert.equal((await client.close()).code, 0, what);
    fs.rmSync(ws.dir, { recursive: true });
  }
});
