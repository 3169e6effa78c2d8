// The module's own safety: an evaluation that exhausts the module's memory fails with a clear
// error and leaves the next calls, large ones too, to a fresh instance; a text or variables beyond
// the stated limit are refused before any work starts; the tables come from the module.
//
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { CexprAbortError, MAX_TEXT_BYTES, createCexpr } from '../wasm/node.js';

const cexpr = await createCexpr();
const startBytes = cexpr.memoryBytes();

// A join of 3,000 copies of a 1 MiB text: its value alone, about 3 GiB, is more than the module's
// memory can grow to.
const exhausting = Array(3000).fill('%%LBT_a%%').join(' %%ADD%% ');
// A check that needs some 50 MiB of the module's memory.
const large = '%%OBRA%% 1 %%ADD%% %%LVF_a%% %%CBRA%% %%ADD%% '.repeat(200000) + '1';

test('after an abort the call fails clearly, and every later call runs on a fresh instance', () => {
  assert.throws(() => cexpr.evaluate(exhausting, { LBT_a: 'x'.repeat(1 << 20) }), (e) => {
    assert.ok(e instanceof CexprAbortError);
    assert.match(e.message, /^cexpr evaluate: the WebAssembly module aborted .*the next call runs on a fresh instance$/);
    assert.ok(e.cause instanceof WebAssembly.RuntimeError);
    return true;
  });
  assert.equal(cexpr.memoryBytes(), startBytes);
  const r = cexpr.check(large);
  assert.equal(r.code, 0);
  assert.equal(r.tokens.length, 1200001);
  assert.equal(cexpr.variables(large).length, 1);
  assert.deepEqual(cexpr.evaluate('%%LBT_a%% %%ADD%% 1', { LBT_a: 'q' }), { ok: true, kind: 'text', value: 'q1' });
});

test('texts and variables beyond the limit are refused before any work', () => {
  const before = cexpr.memoryBytes();
  const over = [
    ['check', () => cexpr.check('1'.repeat(MAX_TEXT_BYTES + 1)), /at least 16777217 bytes/],
    // Fewer characters than the limit, more bytes.
    ['variables', () => cexpr.variables('€'.repeat(MAX_TEXT_BYTES / 3 + 1)), /takes 16777218 bytes/],
    ['check', () => cexpr.check(`${'😀'.repeat(MAX_TEXT_BYTES / 4)}1`), /takes 16777217 bytes/],
    ['evaluate', () => cexpr.evaluate('1'.repeat(MAX_TEXT_BYTES + 1)), /at least 16777217 bytes/],
    ['evaluate', () => cexpr.evaluate('%%LBT_a%%', { LBT_a: 'x'.repeat(MAX_TEXT_BYTES) }), /variables take more than 16777216 bytes/],
  ];
  for (const [call, f, message] of over) {
    assert.throws(f, (e) => e instanceof RangeError && e.message.startsWith(`cexpr ${call}: `) && message.test(e.message), call);
  }
  assert.equal(cexpr.memoryBytes(), before);
  assert.equal(cexpr.check('1 %%ADD%% 1').code, 0);
  // The limit itself is taken, in characters of any width.
  assert.equal(cexpr.check('1'.repeat(MAX_TEXT_BYTES)).code, 0);
  assert.equal(cexpr.check(`%%${'😀'.repeat(MAX_TEXT_BYTES / 4 - 1)}%%`).code, 0);
});

test("the names, messages and enumeration sizes are the module's", () => {
  assert.deepEqual(cexpr.counts, { codes: 8, tokenValues: 26, varTypes: 7, messageDetails: 4 });
  assert.equal(cexpr.codeNames.length, cexpr.counts.codes);
  assert.equal(cexpr.tokenNames[19], 'TOKEN_NUMVAR');
  assert.equal(cexpr.varTypeNames[6], 'VARTYPE_NONE');
  // Codes 2 and 5 are worded for the end of the text by their detail, code 6 by which delimiter
  // is missing.
  assert.equal(cexpr.message(2, 0), 'a closing bracket %%CBRA%% was expected');
  assert.equal(cexpr.message(2, 1), 'a closing bracket %%CBRA%% was expected before the end of the text');
  assert.equal(cexpr.message(6, 2), 'a word must begin with the %% delimiter');
  assert.equal(cexpr.message(6, 3), 'this word lacks its closing %% delimiter');
  assert.equal(cexpr.check(' %%ADD').message, cexpr.message(6, 3));
});
