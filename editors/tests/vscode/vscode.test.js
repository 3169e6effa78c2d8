// The VS Code extension inside a real VS Code: code-server (CEXPR_CODE_SERVER, by default the one
// install-code-server puts in build-vscode/code-server) with the extension packed and installed
// into a fresh profile, cexpr.path set to the tool under test (CEXPR_TOOL, by default
// build/tools/cexpr), driven in headless Chromium. It checks the grammar's colours and scopes,
// then the server's highlighting, the Problems panel against `cexpr check --json` before and
// after edits typed in the editor, and hover and completion against `cexpr lsp` answering
// directly. Screenshots of each stage go to CEXPR_SCREENSHOTS (build-vscode/screenshots).
//
// Run it with node directly (node vscode.test.js): then a signal that ends the run early also
// stops code-server.
//
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

import { clientLog, installExtension, packageExtension, profile, startCodeServer, writeSettings } from './code_server.js';
import { check, server } from './native.js';
import { Workbench } from './workbench.js';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../../..');
const tool = resolve(process.env.CEXPR_TOOL || join(root, 'build/tools/cexpr'));
const codeServer = resolve(process.env.CEXPR_CODE_SERVER || join(root, 'build-vscode/code-server/node_modules/.bin/code-server'));
const shots = resolve(process.env.CEXPR_SCREENSHOTS || join(root, 'build-vscode/screenshots'));
const work = resolve(join(root, 'build-vscode/run'));
const vsce = join(here, 'node_modules/.bin/vsce');
// Waits are long because a 2-core machine running the whole CI is slow to start a workbench.
const timeoutMs = Number(process.env.CEXPR_VSCODE_TIMEOUT || 120) * 1000;

const workspace = join(work, 'workspace');
const sample = join(workspace, 'sample.cexpr');
const lines = [
  '# conditions of the example: one expression a line',
  '%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%LBT_mode%% %%EQU%% %%auto%%',
  '%%OBRA%% %%LVF_speed%% %%ADD%% 1',
  '',
  '%%LBT_café%% %%EQU%% %%thé%% %%OR%% abc',
  '1 2',
  '2 1.2.3',
  '',
];

const settings = {
  'workbench.startupEditor': 'none',
  'workbench.colorTheme': 'Default Dark Modern',
  'workbench.tips.enabled': false,
  'workbench.enableExperiments': false,
  'telemetry.telemetryLevel': 'off',
  'update.mode': 'none',
  'extensions.autoCheckUpdates': false,
  'extensions.autoUpdate': false,
  'security.workspace.trust.enabled': false,
  'git.enabled': false,
  'editor.minimap.enabled': false,
  'cexpr.path': tool,
  // The grammar alone colours the editor until the test turns the server's highlighting on.
  '[cexpr]': { 'editor.semanticHighlighting.enabled': false },
};

let codeServerProcess;
let browser;
let bench;
let native;

function stopOnSignal(signal) {
  codeServerProcess?.kill();
  process.exit(128 + (signal === 'SIGINT' ? 2 : 15));
}

// What the failure message adds: a screenshot of the moment, the extension's output channel and
// the end of code-server's log.
async function explain(e, name) {
  const file = `failed-${name.replace(/[^a-z0-9]+/gi, '-').slice(0, 60)}`;
  await bench?.shot(file).catch(() => {});
  let channel = '';
  try {
    channel = codeServerProcess ? clientLog(codeServerProcess.profile) : '';
  } catch { /* no logs yet */ }
  e.message += `\n(screenshot ${join(shots, file)}.png)\nthe extension's output channel ends:\n${channel}` +
    `\ncode-server's log ends:\n${codeServerProcess?.log.slice(-800) ?? ''}`;
  return e;
}

before(async () => {
  try {
    await start();
  } catch (e) {
    throw await explain(e, 'start');
  }
});

async function start() {
  assert.ok(existsSync(tool), `no cexpr tool at ${tool} (set CEXPR_TOOL)`);
  assert.ok(existsSync(codeServer), `no code-server at ${codeServer}: run editors/tests/vscode/install-code-server`);
  assert.ok(existsSync(vsce), `no vsce in ${here}/node_modules: run npm ci there`);
  rmSync(work, { recursive: true, force: true });
  mkdirSync(workspace, { recursive: true });
  mkdirSync(shots, { recursive: true });
  for (const name of readdirSync(shots)) {
    if (/^(\d\d|failed)-.*\.png$/.test(name)) rmSync(join(shots, name)); // an earlier run's
  }
  copyFileSync(join(here, 'workspace/sample.cexpr'), sample);
  assert.equal(readFileSync(sample, 'utf8'), lines.join('\n'));

  const vsix = packageExtension(join(root, 'editors/vscode'), work, vsce);
  const p = profile(join(work, 'profile'));
  writeSettings(p, settings);
  installExtension(codeServer, p, vsix);
  process.once('SIGINT', stopOnSignal);
  process.once('SIGTERM', stopOnSignal);
  codeServerProcess = startCodeServer(codeServer, p, workspace, { timeoutMs });
  codeServerProcess.profile = p;
  const url = await codeServerProcess.ready;

  const args = ['--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: process.env.CEXPR_CHROMIUM || '/usr/bin/chromium',
    headless: true, userDataDir: join(work, 'chromium'), args, env: p.env, protocolTimeout: timeoutMs });
  const page = await browser.newPage();
  page.setDefaultTimeout(timeoutMs);
  await page.setViewport({ width: 1400, height: 900 });
  bench = new Workbench(page, { shots, timeoutMs });
  await page.goto(`${url}/?folder=${encodeURIComponent(workspace)}`, { waitUntil: 'load' });
  await bench.until('the workbench', () => page.$('.monaco-workbench .part.editor'));
  await bench.openFile('sample.cexpr');
  await bench.untilEqual('the sample in the editor', () => bench.editorText(), lines.join('\n'));
  // Every stage needs the server: when it cannot start, fail here, once.
  await bench.until("the server's first diagnostics (a squiggle in the editor)", () => page.$('.squiggly-error'));

  native = await server(tool, 'file:///sample.cexpr');
}

after(async () => {
  await native?.close();
  await browser?.close();
  await codeServerProcess?.stop();
});

// A stage of the session. The stages share one editor: after a wait that timed out, or a failure
// in a stage that types (`edits`), the rest are skipped rather than run on a state nobody planned.
// After another failure the next stage starts with the widgets closed.
let stuck;
function stage(name, body, { edits = false } = {}) {
  test(name, async (t) => {
    if (stuck) {
      t.skip(`after the failure of "${stuck}"`);
      return;
    }
    try {
      await body();
    } catch (e) {
      if (e.timedOut || edits) stuck = name;
      await bench?.page.keyboard.press('Escape').catch(() => {});
      throw await explain(e, name);
    }
  });
}

// Where `token` begins in line `line` (both from 1; columns in UTF-16 units), plus `offset`.
function place(text, line, token, offset = 0) {
  const at = text.split('\n')[line - 1].indexOf(token);
  assert.ok(at >= 0, `${token} is not in line ${line}`);
  return [line, at + 1 + offset];
}

// A token of each kind of the grammar, with the scope VS Code must give its character at `offset`.
const TOKENS = [
  ['keyword', 2, '%%GT%%', 2, 'keyword.operator.comparison.cexpr'],
  ['bracket', 2, '%%OBRA%%', 2, 'punctuation.section.parens.begin.cexpr'],
  ['variable', 2, '%%LVF_speed%%', 7, 'variable.other.numeric.cexpr'],
  ['number', 2, '3', 0, 'constant.numeric.cexpr'],
  ['text', 2, '%%auto%%', 3, 'string.quoted.other.cexpr'],
  ['comment', 1, '#', 2, 'comment.line.number-sign.cexpr'],
  ['malformed', 5, 'abc', 1, 'invalid.illegal.word.cexpr'],
];

const row = (rows, name) => rows.find(([key]) => key === name)?.[1];

stage('the grammar colours the file: each token carries its scope and the theme colour of that scope', async () => {
  const colours = {};
  for (const [kind, line, token, offset, scope] of TOKENS) {
    const [l, c] = place(lines.join('\n'), line, token, offset);
    await bench.goTo(l, c);
    const rows = await bench.inspect(kind === 'variable' ? '01-grammar-inspect-variable' : undefined);
    const scopes = row(rows, 'textmate scopes')?.split('\n');
    assert.deepEqual(scopes, [scope, 'source.cexpr'], `${kind} ${token}: ${JSON.stringify(rows)}`);
    assert.equal(row(rows, 'language'), 'cexpr');
    assert.equal(row(rows, 'semantic token type'), undefined, `${kind}: highlighting from the server while it is off`);
    const foreground = row(rows, 'foreground');
    const shown = await bench.character(l, c);
    assert.equal(shown.colour, foreground, `${kind} ${token}: the rendered colour against the inspector's`);
    colours[kind] = foreground;
  }
  // The theme has a colour of its own for each of these scopes: the grammar's kinds stay apart.
  const distinct = ['keyword', 'variable', 'number', 'text', 'comment', 'malformed'].map((k) => colours[k]);
  assert.equal(new Set(distinct).size, distinct.length, JSON.stringify(colours));
  await bench.shot('02-grammar-colours');
});

stage("with the server's highlighting on, the inspector shows its semantic token for a variable", async () => {
  const { '[cexpr]': _, ...on } = settings;
  writeSettings(codeServerProcess.profile, on);
  // A window reloaded reads the settings again; the editor comes back with the file.
  await Promise.all([bench.page.waitForNavigation({ waitUntil: 'load' }), bench.command('Developer: Reload Window')]);
  await bench.until('the workbench', () => bench.page.$('.monaco-workbench .part.editor'));
  await bench.untilEqual('the sample in the editor again', () => bench.editorText(), lines.join('\n'));
  const [l, c] = place(lines.join('\n'), 2, '%%LVF_speed%%', 7);
  await bench.goTo(l, c);
  const rows = await bench.until('a semantic token in the inspector', async () => {
    const r = await bench.inspect('03-semantic-inspect');
    return row(r, 'semantic token type') ? r : false;
  });
  assert.equal(row(rows, 'semantic token type'), 'variable');
  assert.deepEqual(row(rows, 'modifiers')?.split(/\s+/).sort(), ['lvf', 'numeric']);
  assert.equal(row(rows, 'textmate scopes')?.split('\n')[0], 'variable.other.numeric.cexpr');
});

// Waits until the Problems panel lists what `cexpr check` reports for `text`, then checks the
// end of each error's range by selecting the error from the panel.
async function problemsMatch(text, name) {
  const expected = check(tool, text, join(work, `${name}.cexpr`));
  const byPlace = (a, b) => a.line - b.line || a.start - b.start;
  const listed = await bench.untilEqual(`the Problems panel as cexpr check gives it (${name})`,
    async () => (await bench.problems()).sort(byPlace), expected.map(({ end, ...p }) => p));
  for (const problem of expected.filter((p) => p.end !== undefined)) {
    const s = await bench.rangeOf(problem);
    assert.equal(s.column, problem.end, `the end of the range of ${JSON.stringify(problem)}`);
  }
  return listed;
}

stage('the Problems panel lists the diagnostics cexpr check gives, on their ranges', async () => {
  await bench.press('Control+Shift+M');
  await bench.until('the Problems panel', () => bench.page.$('.markers-panel'));
  const listed = await problemsMatch(lines.join('\n'), 'opened');
  assert.ok(listed.some((p) => p.severity === 'Warning'), 'the early end is listed');
  await bench.shot('04-problems');
});

stage('after edits typed in the editor, the Problems panel follows cexpr check', async () => {
  // Closes the bracket of line 3, and types a new last line with a kind error after a non-ASCII
  // character, so that its column in UTF-16 units differs from its byte column.
  const closing = ' %%CBRA%%';
  const added = '%%GBT_né%% %%EQU%% 1';
  await bench.goTo(3, lines[2].length + 1);
  await bench.type(closing);
  await bench.page.keyboard.press('Escape');
  await bench.goTo(8, 1);
  await bench.type(added);
  await bench.page.keyboard.press('Escape');
  const edited = [...lines];
  edited[2] += closing;
  edited[7] = added;
  await bench.untilEqual('the edited text in the editor', () => bench.editorText(), edited.join('\n'));
  const listed = await problemsMatch(edited.join('\n'), 'edited');
  assert.ok(!listed.some((p) => p.line === 3), 'line 3 is well formed now');
  assert.ok(listed.some((p) => p.line === 8), 'line 8 has its error');
  lines.splice(0, lines.length, ...edited);
  await bench.shot('05-problems-after-edit');
}, { edits: true });

// The paragraphs VS Code renders from the server's markdown: bold and code marks dropped.
const paragraphs = (markdown) => markdown.split('\n\n').map((p) => p.replace(/\*\*|`/g, ''));

stage("hover shows the server's description of the token under the mouse", async () => {
  native.update(lines.join('\n'));
  const cases = [
    ['operator', 2, '%%GT%%', 3],
    ['variable', 2, '%%LBT_mode%%', 8],
    ['error', 5, 'abc', 1],
  ];
  for (const [kind, line, token, offset] of cases) {
    const [l, c] = place(lines.join('\n'), line, token, offset);
    const answer = await native.hover(l - 1, c - 1);
    assert.ok(answer?.contents?.value, `${kind}: the native server has no hover`);
    const want = paragraphs(answer.contents.value);
    // The hover over an error holds the diagnostic's block too; one block is the server's answer.
    await bench.until(`the hover of ${token} with ${JSON.stringify(want)}`, async () => {
      const blocks = await bench.hover(l, c);
      return blocks.some((b) => JSON.stringify(b) === JSON.stringify(want));
    });
    await bench.shot(`06-hover-${kind}`);
  }
  await bench.moveAway();
});

stage('completion after %% lists the keywords the server gives and inserts the closed word', async () => {
  const start = '1 %%';
  await bench.goTo(lines.length, lines.at(-1).length + 1);
  await bench.page.keyboard.press('Enter');
  await bench.type(start);
  const text = [...lines, start].join('\n');
  native.update(text);
  const answer = await native.completion(lines.length, start.length);
  const items = Array.isArray(answer) ? answer : answer.items;
  assert.ok(items.some((i) => i.label === 'GT'), 'the native server offers keywords');
  // With nothing typed after %%, VS Code orders the items by label, ignoring case.
  const labels = items.map((i) => i.label).sort((a, b) => a.toLowerCase().localeCompare(b.toLowerCase()));
  const shown = await bench.until('the suggest widget', () => bench.suggestions());
  assert.equal(shown.total, items.length, 'every item of the server is in the list');
  assert.deepEqual(shown.rows.map((r) => r.split(',')[0]), labels.slice(0, shown.rows.length));
  await bench.shot('07-completion');

  await bench.type('AN');
  await bench.untilEqual('the list narrowed to AND', async () => (await bench.suggestions())?.rows?.map((r) => r.split(',')[0]), ['AND']);
  await bench.page.keyboard.press('Enter');
  lines.push('1 %%AND%%');
  await bench.untilEqual('the accepted word, closed', () => bench.editorText(), lines.join('\n'));
  await problemsMatch(lines.join('\n'), 'completed');
  await bench.shot('08-completion-accepted');
}, { edits: true });
