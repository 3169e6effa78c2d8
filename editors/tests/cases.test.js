// The cases of `cexpr test` as diagnostics of `cexpr lsp`, against the tool itself: a failed case
// on its line of the expressions file with the words `cexpr test` prints for it, merged with the
// document's own diagnostics and cleared once the expression is fixed and saved; a malformed
// cases file with its problem where `cexpr test` places it.
//
// SPDX-License-Identifier: MIT
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { pathToFileURL } = require('node:url');
const { connect } = require('./client');

const tool = process.env.CEXPR_TOOL || path.resolve(__dirname, '../../build/tools/cexpr');

// `cexpr test FILE` run in the file's folder: its status, output and errors.
function cexprTest(file) {
  const run = spawnSync(tool, ['test', path.basename(file)], { cwd: path.dirname(file), encoding: 'utf8' });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

function folder(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'cexpr-cases-'));
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
  return dir;
}

const uriOf = (file) => pathToFileURL(file).href;

test('a failed case is a diagnostic on its line, in the words of cexpr test, until it is fixed', async () => {
  const expressions = [
    '%%OBRA%% 1',
    '%%LVF_speed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%',
  ].join('\n') + '\n';
  const cases = JSON.stringify({
    cases: [
      { name: 'fast in auto', file: 'conditions.txt', line: 2, variables: { LVF_speed: 5, LBT_mode: 'auto' }, expect: true },
      { name: 'slow in auto', file: 'conditions.txt', line: 2, variables: { LVF_speed: 1, LBT_mode: 'auto' }, expect: true },
    ],
  }, null, 1);
  const dir = folder({ 'conditions.txt': expressions, 'conditions.cases.json': cases });
  const file = path.join(dir, 'conditions.txt');
  const uri = uriOf(file);

  const native = cexprTest(path.join(dir, 'conditions.cases.json'));
  assert.equal(native.status, 1, native.stderr);
  const client = await connect();
  const opened = await client.open(uri, expressions);
  // The document's own error on line 0 stays, the failed case follows on line 1.
  assert.deepEqual(opened.diagnostics.map((d) => [d.range.start.line, d.source, d.severity]),
    [[0, 'cexpr', 1], [1, 'cexpr test', 1]]);
  const failed = opened.diagnostics[1];
  assert.deepEqual(failed.range, { start: { line: 1, character: 0 }, end: { line: 1, character: expressions.split('\n')[1].length } });
  const [summary, clause, ...rest] = failed.message.split('\n');
  assert.equal(summary, 'slow in auto: expected true, got false');
  assert.deepEqual(rest, []);
  // What cexpr test printed for the case: its expectation, its result and the verdict's clause.
  assert.match(native.stdout, /FAIL slow in auto \(conditions\.txt:2\)\n {2}expected: true\n {2}got: {6}false\n/);
  assert.equal(clause, 'false: the left operand of %%AND%% (column 24) is false');
  assert.ok(native.stdout.split('\n').includes(clause), native.stdout);

  // Fixed in the editor: the case's diagnostic stays until the file is saved, then goes.
  const fixed = expressions.replace('%%GT%% 3', '%%GT%% 0');
  client.notify('textDocument/didChange', { textDocument: { uri, version: 2 }, contentChanges: [{ text: fixed }] });
  const cleared = client.diagnostics(uri, (p) => p.diagnostics.every((d) => d.source !== 'cexpr test'));
  client.notify('textDocument/didSave', { textDocument: { uri } });
  const after = await cleared;
  assert.deepEqual(after.diagnostics.map((d) => [d.range.start.line, d.source]), [[0, 'cexpr']]);
  fs.writeFileSync(file, fixed);
  assert.equal(cexprTest(path.join(dir, 'conditions.cases.json')).status, 0);

  assert.deepEqual(await client.close(), { code: 0, signal: null });
  fs.rmSync(dir, { recursive: true });
});

test('a malformed cases file has its problems where cexpr test places them', async () => {
  const table = [
    ['not JSON', '{"cases": [\n  {"expression": "1", "expect": 1},\n  {"expect": tru}\n'],
    ['a misspelt member', '{"cases": [\n  {"expression": "1",\n   "expected": 1}\n]}\n'],
    ['a line that is not a number', '{"cases": [{"file": "x.txt", "line": "2", "expect": 1}]}'],
    ['not UTF-8', Buffer.from('{"cases": [{"expression": "\xff", "expect": 1}]}', 'latin1')],
  ];
  const client = await connect();
  for (const [what, text] of table) {
    const dir = folder({ 'bad.cases.json': text });
    const file = path.join(dir, 'bad.cases.json');
    // cexpr test: bad.cases.json:LINE:COLUMN: MESSAGE, one a problem.
    const problems = cexprTest(file).stderr.trim().split('\n').map((l) => {
      const [, line, column, message] = /^cexpr test: bad\.cases\.json:(\d+):(\d+): (.*)$/.exec(l);
      return [Number(line) - 1, Number(column) - 1, message];
    });
    assert.ok(problems.length > 0, what);
    // A text that is not UTF-8 cannot be sent as JSON: the command reads it from the disk.
    const bytes = fs.readFileSync(file);
    const published = bytes.toString('utf8').includes('\ufffd')
      ? await (async () => {
        const next = client.diagnostics(uriOf(file));
        await client.request('workspace/executeCommand', { command: 'cexpr.runCases', arguments: [uriOf(file)] });
        return next;
      })()
      : await client.open(uriOf(file), bytes.toString('utf8'), 'json');
    assert.deepEqual(published.diagnostics.map((d) => [d.range.start.line, d.range.start.character, d.message]),
      problems, what);
    assert.ok(published.diagnostics.every((d) => d.source === 'cexpr test' && d.severity === 1), what);
    fs.rmSync(dir, { recursive: true });
  }
  assert.deepEqual(await client.close(), { code: 0, signal: null });
});
