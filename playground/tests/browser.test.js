// The playground in headless Chromium, served from playground/site on 127.0.0.1: the first screen
// with a value, a well-formed expression and its value, a value that changes with a variable, the
// variables of a text with an error, each error example of the README with its squiggle's range
// in the editor's state and its message, the early-end warning, a shared link, the phone-width
// layout and a reload without network; the declarations panel: misspelt names and values with
// their squiggles, suggestions and fixes, strict, an invalid cexpr.json with its errors placed,
// the link that keeps the panel, completion and hover, and declarations over the page's limit.
// Any console error, page error, failed request or request to another host fails the test. Screenshots of each state go
// to CEXPR_SCREENSHOTS (build-wasm/screenshots by default).
//
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { createReadStream, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const site = resolve(process.env.CEXPR_SITE || join(here, '../site'));
const shots = resolve(process.env.CEXPR_SCREENSHOTS || join(root, 'build-wasm/screenshots'));

// Each error example of the README, with the characters the squiggle must cover and the message.
const ERRORS = {
  '%%OBRA%% 1': [10, 10, 'a closing bracket %%CBRA%% was expected before the end of the text'],
  '%%OBRA%% 1 2': [11, 12, 'a closing bracket %%CBRA%% was expected'],
  '1 %%ADD%% %%abc%%': [10, 17, 'an operand or operator of the wrong kind for its place (such as a text where a number is needed)'],
  '%%abc%% %%MULT%% 2': [8, 16, 'an operand or operator of the wrong kind for its place (such as a text where a number is needed)'],
  '1 %%GT%% 2 %%LT%% 3': [11, 17, 'an operand or operator of the wrong kind for its place (such as a text where a number is needed)'],
  '1 %%AND%% 2': [2, 9, 'an operand or operator of the wrong kind for its place (such as a text where a number is needed)'],
  '3 %%ADD%%': [9, 9, 'the text ends where an operand was expected'],
  '%%OBRA%% %%CBRA%%': [9, 17, 'this token can neither start nor continue an operand here'],
  '1 %%ADD%% %%NOT%% 2': [10, 17, 'this token can neither start nor continue an operand here'],
  '': [0, 0, 'the text ends where an operand was expected'],
  '1 abc': [2, 5, 'a word must begin with the %% delimiter'],
  ' %%ADD': [1, 6, 'this word lacks its closing %% delimiter'],
  '2 1.2.3': [2, 7, 'a number may hold only one dot'],
};

// The rows of the README's table of one example of each error: text and code.
function readmeErrorExamples() {
  const readme = readFileSync(join(root, 'README.md'), 'utf8');
  const table = readme.slice(readme.indexOf('One example of each error'), readme.indexOf('## Error codes'));
  return [...table.matchAll(/^\| (`(.*)`|empty text) \| (\d) \|/gm)].map((m) => [m[2] ?? '', Number(m[3])]);
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
let server;
let origin;
let browser;
let profile;
const problems = [];
let offline = false;

before(async () => {
  assert.ok(existsSync(join(site, 'index.html')), `no site in ${site}: run playground/build`);
  mkdirSync(shots, { recursive: true });
  server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    const file = join(site, path === '/' ? 'index.html' : path);
    if (!file.startsWith(site) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    createReadStream(file).pipe(res);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  origin = `http://127.0.0.1:${server.address().port}`;
  profile = mkdtempSync(join(tmpdir(), 'cexpr-chromium-'));
  const args = ['--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, userDataDir: profile, args });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

async function openPage(hash = '', viewport = { width: 1200, height: 900 }) {
  const page = await browser.newPage();
  page.setDefaultTimeout(10000);
  await page.setViewport(viewport);
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    if (!r.url().startsWith(origin) && !r.url().startsWith('data:')) {
      problems.push(`request to another host: ${r.url()}`);
      r.abort();
    } else {
      r.continue();
    }
  });
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => { if (!offline) problems.push(`failed: ${r.url()} ${r.failure()?.errorText}`); });
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });
  await page.goto(`${origin}/${hash}`, { waitUntil: 'load' });
  await page.waitForSelector('body[data-ready="true"]');
  return page;
}

// Replaces the editor's text by typing it, as a person does.
async function type(page, text) {
  await page.click('#editor .cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  if (text) await page.keyboard.type(text);
  await page.waitForFunction((t) => window.playground.view.state.doc.toString() === t, {}, text);
}

// The diagnostics in the editor's state, once the linter has run on the current text.
async function diagnostics(page, count) {
  await page.waitForFunction((n) => window.playground.diagnostics().length === n, { timeout: 5000 }, count);
  return page.evaluate(() => window.playground.diagnostics());
}

const text = (page, selector) => page.$eval(selector, (e) => e.textContent.trim());
const shot = (page, name) => page.screenshot({ path: join(shots, `${name}.png`), fullPage: true });

test('the first screen: an example with its variables filled in, and its value', async () => {
  const page = await openPage();
  assert.deepEqual(await diagnostics(page, 0), []);
  assert.equal(await text(page, '#status'), 'well formed');
  assert.equal(await page.$eval('#var-LVF_speed', (e) => e.value), '3.5');
  assert.equal(await page.$eval('#var-LBT_mode', (e) => e.value), 'auto');
  assert.equal(await text(page, '#value'), 'true');
  assert.equal(await page.$$eval('.value.is-error', (e) => e.length), 0);
  // The note on the variable-kind column is on the screen, under the table.
  const note = await page.$eval('#vartype-note', (e) => {
    const r = e.getBoundingClientRect();
    return { text: e.textContent.replace(/\s+/g, ' '), visible: r.height > 0 && r.width > 0 };
  });
  assert.ok(note.visible);
  assert.match(note.text, /a text literal always has LBB; an operator, bracket or number has the kind of the last variable or text literal before it/);
  await shot(page, '00-first-screen');
  await page.close();
});

test('a well-formed expression: no diagnostic, its tokens and its value; a variable changes it', async () => {
  const page = await openPage();
  await type(page, '%%OBRA%% 1 %%ADD%% 2 %%CBRA%% %%MULT%% 3');
  assert.deepEqual(await diagnostics(page, 0), []);
  assert.equal(await text(page, '#status'), 'well formed');
  assert.equal(await text(page, '#value'), '9');
  assert.equal((await page.$$('#tokens tr')).length, 7);
  assert.equal(await page.$$eval('.cm-content .tk-operator', (e) => e.length), 2);
  await shot(page, '01-well-formed');

  await type(page, '%%LVF_rate%% %%GT%% 3 %%AND%% %%LBT_unit%% %%EQU%% %%kg%%');
  assert.deepEqual(await diagnostics(page, 0), []);
  assert.match(await text(page, '#value'), /unknown variable LVF_rate/);
  await page.type('#var-LVF_rate', '3.5');
  await page.type('#var-LBT_unit', 'kg');
  await page.waitForFunction(() => document.querySelector('#value').textContent === 'true');
  await shot(page, '02-variables-true');
  await page.click('#var-LVF_rate', { clickCount: 3 });
  await page.keyboard.type('2');
  await page.waitForFunction(() => document.querySelector('#value').textContent === 'false');
  await shot(page, '03-variables-false');
  // What is not a number leaves the variable unknown, and the box says so.
  await page.click('#var-LVF_rate', { clickCount: 3 });
  await page.keyboard.type('2,5');
  await page.waitForFunction(() => /unknown variable LVF_rate/.test(document.querySelector('#value').textContent));
  assert.equal(await page.$eval('#var-LVF_rate', (e) => e.getAttribute('aria-invalid')), 'true');
  await shot(page, '04-variables-not-a-number');
  assert.equal(decodeURIComponent(await page.evaluate(() => location.hash.slice(1))),
    '%%LVF_rate%% %%GT%% 3 %%AND%% %%LBT_unit%% %%EQU%% %%kg%%');
  await page.close();
});

test('a text with an error lists the variables its parse read, up to the offending token', async () => {
  const page = await openPage();
  await type(page, '%%OBRA%% %%LVF_speed%% %%ADD%% %%GBT_name%% %%CBRA%% %%LVF_late%%');
  await diagnostics(page, 1);
  assert.deepEqual(await page.$$eval('#variables input', (e) => e.map((i) => i.name)), ['LVF_speed', 'GBT_name']);
  assert.equal(await text(page, '#value-box'), 'no value: the text is not well formed');
  await shot(page, '05-error-with-variables');
  await page.close();
});

test("each of the README's error examples: the squiggle's range, its message on hover and in the status line", async () => {
  const examples = readmeErrorExamples();
  assert.deepEqual(examples.map(([t]) => t).sort(), Object.keys(ERRORS).sort());
  const page = await openPage();
  let n = 0;
  for (const [example, code] of examples) {
    const [from, to, message] = ERRORS[example];
    await type(page, example);
    const got = await diagnostics(page, 1);
    assert.deepEqual(got, [{ from, to, severity: 'error', message }], JSON.stringify(example));
    const status = await text(page, '#status');
    assert.ok(status.includes(`(${code})`) && status.includes(message), status);
    const marked = from === to ? '.cm-lintPoint-error' : '.cm-lintRange-error';
    await page.waitForSelector(marked);
    if (from < to) {
      assert.equal(await text(page, marked), example.slice(from, to));
    }
    await shot(page, `10-error-${String(++n).padStart(2, '0')}-code-${code}`);
  }
  await type(page, '1 %%ADD%% %%abc%%');
  await diagnostics(page, 1);
  await page.hover('.cm-lintRange-error');
  await page.waitForSelector('.cm-tooltip-lint');
  assert.equal(await text(page, '.cm-tooltip-lint'), ERRORS['1 %%ADD%% %%abc%%'][2]);
  await shot(page, '20-error-hover');
  await page.close();
});

test('the early end: a warning under the token read past the expression', async () => {
  const page = await openPage();
  await type(page, '1 2 %%bad');
  const got = await diagnostics(page, 1);
  assert.deepEqual(got, [{ from: 2, to: 3, severity: 'warning',
    message: 'the expression is complete before this token; the rest of the text was not checked' }]);
  assert.match(await text(page, '#status'), /^early end at byte 2/);
  assert.equal(await text(page, '.tk-unread'), '%%bad');
  await shot(page, '30-early-end');
  await page.close();
});

test('a shared link opens with its expression; non-ASCII text places marks by character', async () => {
  const shared = '%%€uro%% %%EQU%% %%LBT_€%% %%MULT%% 2';
  const page = await openPage(`#${encodeURIComponent(shared)}`);
  assert.equal(await page.evaluate(() => window.playground.view.state.doc.toString()), shared);
  const [d] = await diagnostics(page, 1);
  assert.equal(shared.slice(d.from, d.to), '%%MULT%%');
  await shot(page, '40-shared-link');
  await page.close();
});

test('phone width: one column, nothing wider than the screen', async () => {
  const page = await openPage(`#${encodeURIComponent('%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%auto%% %%CBRA%%')}`,
    { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 390, `page is ${width}px wide`);
  await shot(page, '50-phone');
  await page.close();
});

test('offline once loaded: the service worker serves the page again', async () => {
  const page = await openPage();
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload({ waitUntil: 'load' }); // the worker now controls the page and has every file
  await page.waitForSelector('body[data-ready="true"]');
  offline = true;
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: 'load' });
  await page.waitForSelector('body[data-ready="true"]');
  await type(page, '%%OBRA%% 1');
  assert.equal((await diagnostics(page, 1))[0].from, 10);
  await shot(page, '60-offline');
  await page.setOfflineMode(false);
  offline = false;
  await page.close();
});

// The declarations panel's editor, given a text as a paste gives it, and loaded.
async function setDeclarations(page, json) {
  await page.evaluate((j) => {
    const v = window.playground.declared.view;
    v.dispatch({ changes: { from: 0, to: v.state.doc.length, insert: j } });
  }, json);
  await page.waitForFunction(() => !window.playground.declared.pending());
}

const DECLARED_EXAMPLE = '%%LVF_sped%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%atuo%%';
const SPED = 'LVF_sped is not a declared variable; did you mean LVF_speed?';
const ATUO = '%%atuo%% is not one of the values of LBT_mode; did you mean %%auto%%?';
const texts = (page, selector) => page.$$eval(selector, (all) => all.map((e) => e.textContent.trim()));

test('declared variables: a misspelt name and value marked, with their suggestions; a fix writes the word', async () => {
  const page = await openPage();
  await page.evaluate(() => [...document.querySelectorAll('#examples button')].find((b) => b.textContent === 'declared variables').click());
  assert.deepEqual(await diagnostics(page, 2), [
    { from: 0, to: 12, severity: 'warning', message: SPED },
    { from: 51, to: 59, severity: 'warning', message: ATUO },
  ]);
  assert.deepEqual(await texts(page, '.cm-content .cm-lintRange-warning'), ['%%LVF_sped%%', '%%atuo%%']);
  assert.deepEqual(await texts(page, '#findings li'), [`warning ${SPED} → %%LVF_speed%%`, `warning ${ATUO} → %%auto%%`]);
  assert.equal(await text(page, '#declared-summary'), 'cexpr.json: 2 variables');
  assert.equal(await page.$eval('#declared', (e) => e.open), true);
  await shot(page, '70-declared-findings');
  // The squiggle's tooltip offers the word; its button writes it.
  await page.hover('.cm-content .cm-lintRange-warning');
  await page.waitForSelector('.cm-tooltip-lint .cm-diagnosticAction');
  assert.equal(await text(page, '.cm-tooltip-lint .cm-diagnosticAction'), 'Replace with %%LVF_speed%%');
  await shot(page, '71-declared-quick-fix');
  await page.click('.cm-tooltip-lint .cm-diagnosticAction');
  await page.waitForFunction(() => window.playground.view.state.doc.toString().startsWith('%%LVF_speed%% '));
  assert.deepEqual(await diagnostics(page, 1), [{ from: 52, to: 60, severity: 'warning', message: ATUO }]);
  // The list's button does as much.
  await page.click('#findings .fix');
  await diagnostics(page, 0);
  assert.equal(await page.evaluate(() => window.playground.view.state.doc.toString()),
    '%%LVF_speed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%');
  assert.equal(await text(page, '#value'), 'true');
  assert.equal(await page.$$eval('#findings li', (e) => e.length), 0);
  await shot(page, '72-declared-fixed');
  // Strict makes the findings errors.
  await type(page, '%%LVF_sped%% %%GT%% 1');
  await diagnostics(page, 1);
  await page.click('#declared-strict');
  await page.waitForFunction(() => window.playground.diagnostics()[0]?.severity === 'error');
  // Many findings: every one marked, fifty listed.
  await page.evaluate(() => window.playground.setText(`${'%%LVF_sped%% %%ADD%% '.repeat(60)}1 %%GT%% 2`));
  await diagnostics(page, 60);
  assert.equal(await page.$$eval('#findings li', (e) => e.length), 51);
  assert.equal(await text(page, '#findings li:last-child'), 'and 10 more, marked in the editor');
  await page.close();
});

test('an invalid cexpr.json: its errors at their line and column, and the expression still checked', async () => {
  const page = await openPage();
  await page.click('#declared summary');
  await page.click('#declared-editor .cm-content');
  await page.keyboard.type('{"variables": {\n"LVF_a": {"doc": 3},\n"speed": {}');
  await page.waitForFunction(() => /^cexpr\.json: not usable$/.test(document.querySelector('#declared-summary').textContent));
  // What was read before the end is reported too.
  const speed = '3:1 error: "speed" has no variable prefix (LVF_, GVF_, LBB_, GBB_, LBT_ or GBT_); the variable is not declared';
  assert.deepEqual(await texts(page, '#declared-problems li'), [
    '2:18 error: "doc" must be a string; ignored',
    speed,
    "3:12 error: not valid JSON: syntax error while parsing object - unexpected end of input; expected '}'",
  ]);
  assert.match(await text(page, '#declared-status'), /cannot be used; the expression is checked without them/);
  await page.waitForSelector('#declared-editor .cm-lintPoint-error, #declared-editor .cm-lintRange-error');
  await type(page, '%%OBRA%% %%LVF_b%%');
  assert.deepEqual((await diagnostics(page, 1)).map((d) => d.message), ['a closing bracket %%CBRA%% was expected before the end of the text']);
  await shot(page, '73-declared-not-json');
  // Closed, the file loads with its problems on their members, and the rest declared.
  await page.click('#declared-editor .cm-content');
  await page.keyboard.press('End');
  await page.keyboard.type('}}');
  await page.waitForFunction(() => document.querySelector('#declared-summary').textContent === 'cexpr.json: 1 variable, 2 problems');
  assert.deepEqual(await texts(page, '#declared-problems li'), ['2:18 error: "doc" must be a string; ignored', speed]);
  assert.deepEqual(await texts(page, '#declared-editor .cm-lintRange-error'), ['3', '"speed"']);
  // The finding stops short of the end, where the error is marked.
  assert.deepEqual((await diagnostics(page, 2)).map((d) => [d.from, d.to, d.message]), [
    [9, 17, 'LVF_b is not a declared variable; did you mean LVF_a?'],
    [18, 18, 'a closing bracket %%CBRA%% was expected before the end of the text'],
  ]);
  // A click on a problem's place selects it in the editor.
  await page.click('#declared-problems li:nth-child(1) .place');
  assert.equal(await page.evaluate(() => {
    const s = window.playground.declared.view.state;
    return s.sliceDoc(s.selection.main.from, s.selection.main.to);
  }), '3');
  await shot(page, '74-declared-problems');
  await page.close();
});

test('the link keeps the panel and its strict box; a link of the expression alone opens without declarations', async () => {
  const page = await openPage();
  const json = '{"variables": {"GBT_état": {"doc": "état du système", "values": ["prêt", "arrêt"]}}}';
  await page.click('#declared summary');
  await setDeclarations(page, json);
  await page.click('#declared-strict');
  await type(page, '%%GBT_état%% %%EQU%% %%pret%%');
  await diagnostics(page, 1);
  const link = await page.evaluate(() => location.href);
  assert.match(link, /#[^&]*&d=[\w-]+&s=1$/);
  await page.close();

  const again = await openPage(link.slice(link.indexOf('#')));
  assert.equal(await again.evaluate(() => window.playground.declared.view.state.doc.toString()), json);
  assert.equal(await again.$eval('#declared-strict', (e) => e.checked), true);
  assert.equal(await again.$eval('#declared', (e) => e.open), true);
  assert.deepEqual(await diagnostics(again, 1), [{ from: 21, to: 29, severity: 'error',
    message: '%%pret%% is not one of the values of GBT_état; did you mean %%prêt%%?' }]);
  await shot(again, '75-declared-link');
  await again.close();

  const plain = await openPage(`#${encodeURIComponent('%%LVF_x%% %%GT%% 1')}`);
  assert.equal(await plain.evaluate(() => window.playground.declared.view.state.doc.toString()), '');
  assert.equal(await plain.$eval('#declared', (e) => e.open), false);
  assert.deepEqual(await diagnostics(plain, 0), []);
  await plain.close();
});

test('completion: the declared names with their docs, and after %%EQU%% the values of the text variable on its left; hover shows the doc', async () => {
  const page = await openPage();
  await page.evaluate(() => [...document.querySelectorAll('#examples button')].find((b) => b.textContent === 'declared variables').click());
  await type(page, '%%LV');
  await page.waitForSelector('.cm-tooltip-autocomplete');
  assert.deepEqual(await texts(page, '.cm-tooltip-autocomplete li .cm-completionLabel'), ['%%LVF_speed%%']);
  await page.waitForSelector('.cm-completionInfo');
  assert.equal(await text(page, '.cm-completionInfo'), 'vehicle speed in km/h');
  await shot(page, '76-declared-complete-name');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.playground.view.state.doc.toString() === '%%LVF_speed%%');
  await page.keyboard.type(' %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%');
  await page.waitForFunction(() => document.querySelectorAll('.cm-tooltip-autocomplete li').length === 2);
  assert.deepEqual(await texts(page, '.cm-tooltip-autocomplete li .cm-completionLabel'), ['%%auto%%', '%%manual%%']);
  await shot(page, '77-declared-complete-value');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.playground.view.state.doc.toString().endsWith('%%EQU%% %%manual%%'));
  await diagnostics(page, 0);
  await page.keyboard.press('Escape');
  await page.hover('#editor .tk-numvar');
  await page.waitForSelector('.declared-hover');
  assert.deepEqual(await texts(page, '.declared-hover code, .declared-hover p'), ['LVF_speed', 'vehicle speed in km/h']);
  await shot(page, '78-declared-hover');
  await page.close();
});

test('declarations over the limit, or hostile: one error, and the page answers at once', async () => {
  const page = await openPage();
  const names = `{"variables":{${Array.from({ length: 1e6 }, (_, i) => `"LVF_${i}":{}`).join(',')}}}`;
  await page.click('#declared summary');
  await setDeclarations(page, names);
  assert.equal(await text(page, '#declared-summary'), 'cexpr.json: not read');
  assert.equal(await text(page, '#declared-status'),
    `cexpr.json takes ${names.length} bytes; the playground reads declarations of up to 1048576 bytes (1 MiB), and checks the expression without them`);
  await type(page, '%%OBRA%% %%LVF_12%%');
  assert.deepEqual((await diagnostics(page, 1)).map((d) => d.severity), ['error']);
  assert.doesNotMatch(await page.evaluate(() => location.hash), /&d=/);
  await shot(page, '79-declared-too-large');
  // Within the limit: half a million brackets, never closed.
  await setDeclarations(page, `{"variables": ${'['.repeat(5e5)}`);
  assert.equal(await text(page, '#declared-summary'), 'cexpr.json: not usable');
  assert.deepEqual((await texts(page, '#declared-problems li')).map((t) => t.replace(/ error: .*/, '')), ['1:15', '1:500015']);
  await type(page, '1 %%ADD%% %%LVF_x%%');
  assert.deepEqual(await diagnostics(page, 0), []);
  await page.close();
});

test('phone width with the declarations panel open: nothing wider than the screen', async () => {
  const page = await openPage('', { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  await page.evaluate(() => [...document.querySelectorAll('#examples button')].find((b) => b.textContent === 'declared variables').click());
  await diagnostics(page, 2);
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 390, `page is ${width}px wide`);
  await shot(page, '80-declared-phone');
  await page.close();
});

test('no console error, failed request or request to another host', () => {
  assert.deepEqual(problems, []);
});
