// explain's own safety: the arguments it refuses, naming what it was given; texts and variables
// beyond the limit refused before any work; an explanation that exhausts the module's memory
// failing clearly, with the next calls on a fresh instance; a long chain of joins, whose values
// share their bytes; and the text as check reads it (a leading U+FEFF, lone surrogates).
//
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { CexprAbortError, MAX_TEXT_BYTES, createCexpr } from '../wasm/node.js';

const cexpr = await createCexpr();

test('a text that is not a string, and variables of the wrong form, are refused', () => {
  for (const [text, kind] of [[42, 'a number'], [undefined, 'undefined'], [null, 'null'], [['1'], 'an array']]) {
    assert.throws(() => cexpr.explain(text), {
      name: 'TypeError', message: `cexpr explain: the text must be a string, not ${kind}`,
    });
  }
  const variables = [
    [null, /^cexpr explain: the variables must be an object or a Map, not null$/],
    ['LVF_a=1', /^cexpr explain: the variables must be an object or a Map, not a string$/],
    [new Map([[1, 2]]), /^cexpr explain: a variable's name must be a string, not a number$/],
    [{ LVF_a: 1n }, new RegExp('^cexpr explain: the value of LVF_a must be a number, a string, a boolean, ' +
      'or undefined for an unknown value, not a bigint$')],
    [{ LVF_a: [1] }, /not an array$/],
  ];
  for (const [vars, message] of variables) {
    assert.throws(() => cexpr.explain('%%LVF_a%%', vars), { name: 'TypeError', message });
  }
  assert.deepEqual(cexpr.explain('%%LVF_a%%', { LVF_a: 3 }).value, 3);
});

test('texts and variables beyond the limit are refused before any work', () => {
  const before = cexpr.memoryBytes();
  assert.throws(() => cexpr.explain('1'.repeat(MAX_TEXT_BYTES + 1)),
    (e) => e instanceof RangeError && /^cexpr explain: the text takes at least 16777217 bytes/.test(e.message));
  assert.throws(() => cexpr.explain('%%LBT_a%%', { LBT_a: 'x'.repeat(MAX_TEXT_BYTES) }),
    (e) => e instanceof RangeError && e.message === 'cexpr explain: the variables take more than 16777216 bytes');
  assert.equal(cexpr.memoryBytes(), before);
});

test('after an abort the call fails clearly, and the next calls run on a fresh instance', () => {
  // Every join's value is kept in the explanation: some 3 GiB for these 3,000 joins of 1 MiB.
  const exhausting = Array(3000).fill('%%LBT_a%%').join(' %%ADD%% ');
  assert.throws(() => cexpr.explain(exhausting, { LBT_a: 'x'.repeat(1 << 20) }), (e) => {
    assert.ok(e instanceof CexprAbortError);
    assert.match(e.message, /^cexpr explain: the WebAssembly module aborted /);
    return true;
  });
  const r = cexpr.explain('%%LBT_a%% %%ADD%% 1', { LBT_a: 'q' });
  assert.deepEqual([r.value, r.parts.map((p) => p.value)], ['q1', ['q', 'q1', 1]]);
  assert.equal(cexpr.check('1 %%ADD%% 1').code, 0);
});

// The explanation's texts lie side by side in the module, each join a slice of its pieces: here
// too, not a string of its own for each of the 50,000 values of the chain, some 50 GB together.
test('a long chain of joins: every value, in memory linear in the text', () => {
  const piece = 'é😀'.repeat(250);
  const chain = Array(50000).fill('%%LBT_a%%').join(' %%ADD%% ');
  const r = cexpr.explain(chain, { LBT_a: piece });
  assert.equal(r.parts.length, 99999);
  const n = piece.length;
  assert.equal(r.value.length, n * 50000);
  assert.deepEqual([r.parts[0].value, r.parts[1].value, r.parts[99997].value.length, r.parts[99998].value],
    [piece, piece + piece, n * 50000, piece]);
  assert.ok(r.parts.every((p, i) => p.value.length === (i % 2 === 0 ? n : n * (i + 3) / 2)));
  assert.equal(r.parts[5].value, piece.repeat(4));
  // Nothing of it stays in the module: the next calls fit in the memory it took.
  const grown = cexpr.memoryBytes();
  for (let i = 0; i < 3; i++) assert.equal(cexpr.explain(chain, { LBT_a: 'x' }).value.length, 50000);
  assert.equal(cexpr.memoryBytes(), grown);
});

test('the text as check reads it: a leading U+FEFF is not skipped, a lone surrogate is U+FFFD', () => {
  const bom = cexpr.explain('\ufeff1');
  assert.deepEqual([bom.ok, bom.failure, bom.parts], [false, 'syntax', []]);
  assert.equal(cexpr.check('\ufeff1').code, 6);
  const lone = cexpr.explain('%%\ud800%% %%ADD%% %%LBT_\udc00%%', { 'LBT_\ufffd': '!' });
  assert.equal(lone.value, '\ufffd!');
  assert.deepEqual(lone.parts.map((p) => [p.start, p.end, p.startUtf16, p.endUtf16]),
    [[0, 7, 0, 5], [8, 15, 6, 13], [16, 27, 14, 23]]);
});
