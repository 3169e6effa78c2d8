// evaluate through the module: each kind of value, variables of each kind passing the boundary
// intact (minus zero, U+FEFF), failures with the failing token's span in bytes and in UTF-16 code
// units, and the arguments that every call refuses, naming what it was given.
//
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createCexpr } from '../wasm/node.js';

const cexpr = await createCexpr();

test('values of each kind, with variables', () => {
  const cases = [
    ['%%LVF_speed%% %%GT%% 3', { LVF_speed: 3.5 }, { ok: true, kind: 'truth', value: true }],
    ['%%LVF_speed%% %%GT%% 3', { LVF_speed: 2 }, { ok: true, kind: 'truth', value: false }],
    ['10 %%SUB%% 2 %%SUB%% 3', {}, { ok: true, kind: 'number', value: 5 }],
    ['%%GVF_x%% %%MULT%% 0.5', new Map([['GVF_x', -1e300]]), { ok: true, kind: 'number', value: -5e299 }],
    ['%%LBT_mode%% %%ADD%% %%-€😀%%', { LBT_mode: 'é\u0000b' }, { ok: true, kind: 'text', value: 'é\u0000b-€😀' }],
    ['%%LBT_mode%% %%EQU%% %%auto%%', { LBT_mode: 'auto', LVF_unused: 1 }, { ok: true, kind: 'truth', value: true }],
    // U+FEFF at the start of a text value is a character like any other.
    ['%%LBT_a%%', { LBT_a: '\ufeffa' }, { ok: true, kind: 'text', value: '\ufeffa' }],
    ['%%\ufeff%% %%ADD%% %%LBT_a%%', { LBT_a: '\ufeff' }, { ok: true, kind: 'text', value: '\ufeff\ufeff' }],
    ['%%\ufeff%%', undefined, { ok: true, kind: 'text', value: '\ufeff' }],
    ['%%LVF_\ufeffa%% %%ADD%% 1', { 'LVF_\ufeffa': 2 }, { ok: true, kind: 'number', value: 3 }],
  ];
  for (const [text, vars, want] of cases) assert.deepEqual(cexpr.evaluate(text, vars), want, text);
});

test('minus zero passes the boundary both ways, and joins as 0', () => {
  assert.ok(Object.is(cexpr.evaluate('%%LVF_a%%', { LVF_a: -0 }).value, -0));
  assert.ok(Object.is(cexpr.evaluate('%%LVF_a%% %%MULT%% 2', { LVF_a: -0 }).value, -0));
  assert.equal(cexpr.evaluate('%%x%% %%ADD%% %%LVF_a%%', { LVF_a: -0 }).value, 'x0');
});

test('failures name the failing token', () => {
  const cases = [
    ['1 %%DIV%% 0', {}, 'division-by-zero', 1, [2, 9, 2, 9]],
    ['%%é%% %%EQU%% %%LBT_x%%', {}, 'unknown-variable', 2, [15, 24, 14, 23]],
    ['%%LVF_a%% %%ADD%% 1', { LVF_a: 'text' }, 'wrong-kind', 0, [0, 9, 0, 9]],
    ['%%LVF_a%% %%ADD%% 1', { LVF_a: true }, 'wrong-kind', 0, [0, 9, 0, 9]],
    ['%%OBRA%% %%€%%', {}, 'syntax', -1, [16, 16, 14, 14]],
    ['%%€%% %%OBRA%% 1', {}, 'leftover-tokens', 1, [8, 16, 6, 14]],
  ];
  for (const [text, vars, failure, token, span] of cases) {
    const r = cexpr.evaluate(text, vars);
    assert.equal(r.ok, false, text);
    assert.equal(r.failure, failure, text);
    assert.equal(r.token, token, text);
    assert.deepEqual([r.start, r.end, r.startUtf16, r.endUtf16], span, text);
    assert.ok(r.message.length > 0, text);
  }
  assert.equal(cexpr.evaluate('%%é%% %%EQU%% %%LBT_x%%').message, 'unknown variable LBT_x');
});

test('a variable given undefined is unknown, as one not given', () => {
  const given = cexpr.evaluate('%%LVF_a%% %%ADD%% 1', { LVF_a: undefined });
  assert.deepEqual(given, cexpr.evaluate('%%LVF_a%% %%ADD%% 1', {}));
  assert.equal(given.failure, 'unknown-variable');
  assert.equal(cexpr.evaluate('%%LBT_a%%', new Map([['LBT_a', undefined]])).failure, 'unknown-variable');
});

test('a text that is not a string is refused, naming what was given', () => {
  const cases = [
    [42, 'a number'], [undefined, 'undefined'], [null, 'null'], [1n, 'a bigint'], [true, 'a boolean'],
    [{}, 'an object'], [new String('1'), 'an object (String)'], [['1'], 'an array'], [Symbol('s'), 'a symbol'],
  ];
  for (const call of ['check', 'variables', 'evaluate']) {
    for (const [text, kind] of cases) {
      assert.throws(() => cexpr[call](text), {
        name: 'TypeError', message: `cexpr ${call}: the text must be a string, not ${kind}`,
      }, `${call} ${kind}`);
    }
  }
});

test('a value that is not a number, a string or a boolean is refused, naming what was given', () => {
  const cases = [
    [null, 'null'], [1n, 'a bigint'], [{}, 'an object'], [new Number(3), 'an object (Number)'],
    [[1], 'an array'], [() => 1, 'a function'], [Symbol('s'), 'a symbol'],
  ];
  for (const [value, kind] of cases) {
    for (const vars of [{ LVF_a: value }, new Map([['LVF_a', value]])]) {
      assert.throws(() => cexpr.evaluate('%%LVF_a%%', vars), {
        name: 'TypeError',
        message: 'cexpr evaluate: the value of LVF_a must be a number, a string, a boolean, or ' +
          `undefined for an unknown value, not ${kind}`,
      }, kind);
    }
  }
  assert.throws(() => cexpr.evaluate('1', null), { name: 'TypeError', message: /not null$/ });
  assert.throws(() => cexpr.evaluate('1', 'LVF_a=1'), { name: 'TypeError', message: /not a string$/ });
  assert.throws(() => cexpr.evaluate('1', new Map([[1, 2]])), { name: 'TypeError', message: /name must be a string, not a number$/ });
  // The module is untouched by what was refused.
  assert.deepEqual(cexpr.evaluate('%%LVF_a%%', { LVF_a: 3 }), { ok: true, kind: 'number', value: 3 });
});
