// The WebAssembly module against the native tool: the grammar table's texts and a few thousand
// generated ones through check, variables and the token stream, field by field against
// `cexpr check --json`, `cexpr tokens --json` and `cexpr vars --json`.
//
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { createCexpr } from '../wasm/node.js';
import { generatedTexts, grammarTableTexts } from './texts.js';

const tool = resolve(process.env.CEXPR_TOOL || 'build/tools/cexpr');
const run = promisify(execFile);
const jsonLines = (out) => out.split('\n').filter(Boolean).map((line) => JSON.parse(line));

const texts = [...new Set([...grammarTableTexts(), ...generatedTexts(2500)])];
const cexpr = await createCexpr();

// Runs the tool once per text, a few at a time; it exits 1 on an error in the text.
async function perText(args) {
  const results = new Array(texts.length);
  let next = 0;
  async function worker() {
    while (next < texts.length) {
      const i = next++;
      const { stdout } = await run(tool, [...args, '--', texts[i]]).catch((e) => e);
      results[i] = jsonLines(stdout);
    }
  }
  await Promise.all(Array.from({ length: Math.min(8, availableParallelism()) }, worker));
  return results;
}

test('the grammar table and the generator give texts of every code', () => {
  const codes = new Set(texts.map((t) => cexpr.check(t).code));
  assert.deepEqual([...codes].sort(), [0, 2, 4, 5, 6, 7]);
  assert.ok(texts.some((t) => cexpr.check(t).endedAt >= 0));
});

// `cexpr check --json`, which exits 1 when a text has an error.
function checkJson(args) {
  try {
    return execFileSync(tool, ['check', '--json', ...args], { encoding: 'utf8' });
  } catch (e) {
    return e.stdout;
  }
}

test('check gives the native record, offending span and early end', () => {
  const dir = mkdtempSync(join(tmpdir(), 'cexpr-'));
  const file = join(dir, 'texts.txt');
  writeFileSync(file, texts.join('\n') + '\n');
  const byLine = new Map(jsonLines(checkJson(['-f', file])).map((o) => [o.line, o]));
  rmSync(dir, { recursive: true });
  // The tool skips blank lines and lines that start with "#" in a file: those go as arguments.
  const native = texts.map((text, i) => byLine.get(i + 1) ?? jsonLines(checkJson(['--', text]))[0]);
  texts.forEach((text, i) => {
    const n = native[i];
    const w = cexpr.check(text);
    const got = {
      code: w.code, name: w.name, message: w.message, position: w.position,
      endedAt: w.endedAt, offending: [w.offending.start, w.offending.end],
    };
    const want = {
      code: n.code, name: n.name, message: n.message, position: n.position,
      endedAt: n.ended_at ?? -1, offending: n.span ?? [-1, -1],
    };
    assert.deepEqual(got, want, JSON.stringify(text));
    if (w.endedAt >= 0) assert.equal(cexpr.endedEarlyMessage, n.warning);
  });
});

test('the tokens are the native token stream with the same spans', async () => {
  const native = await perText(['tokens', '--json']);
  texts.forEach((text, i) => {
    const w = cexpr.check(text);
    const tokens = native[i].filter((o) => o.type === 'token');
    const got = w.tokens.map((t) => [t.text, t.token, t.tokenName, t.varType, t.varTypeName, t.start, t.end]);
    const want = tokens.map((t) => [t.text, t.token_value, t.token, t.var_type_value, t.var_type, ...t.span]);
    assert.deepEqual(got, want, JSON.stringify(text));
    const record = native[i].find((o) => o.type === 'record');
    assert.equal(w.code, record.code, JSON.stringify(text));
  });
});

test('variables are the native list', async () => {
  const native = await perText(['vars', '--json']);
  texts.forEach((text, i) => {
    const want = native[i].filter((o) => o.type === 'variable')
      .map(({ prefix, kind, name }) => ({ prefix, kind, name }));
    assert.deepEqual(cexpr.variables(text), want, JSON.stringify(text));
  });
});

test('UTF-16 spans cover the same characters as the byte spans', () => {
  for (const text of texts) {
    const bytes = Buffer.from(text);
    const w = cexpr.check(text);
    const spans = w.tokens.map((t) => [t.start, t.end, t.startUtf16, t.endUtf16]);
    if (w.code !== 0) {
      const o = w.offending;
      spans.push([o.start, o.end, o.startUtf16, o.endUtf16], [w.position, w.position, w.positionUtf16, w.positionUtf16]);
    }
    for (const [a, b, a16, b16] of spans) {
      assert.equal(text.slice(a16, b16), bytes.subarray(a, b).toString(), JSON.stringify(text));
    }
  }
});
