// The playground in headless Chromium, served from playground/site on 127.0.0.1: the first screen
// with a value, a well-formed expression and its value, a value that changes with a variable, the
// variables of a text with an error, each error example of the README with its squiggle's range
// in the editor's state and its message, the early-end warning, a shared link, the phone-width
// layout and a reload without network. Any console error, page
// error, failed request or request to another host fails the test. Screenshots of each state go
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
  await page.click('.cm-content');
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

test('no console error, failed request or request to another host', () => {
  assert.deepEqual(problems, []);
});
