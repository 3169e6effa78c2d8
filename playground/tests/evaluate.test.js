// evaluate through the module: each kind of value, variables of each kind passing the boundary
// intact, and failures with the failing token's span in bytes and in UTF-16 code units.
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
  ];
  for (const [text, vars, want] of cases) assert.deepEqual(cexpr.evaluate(text, vars), want, text);
});

test('failures name the failing token', () => {
  const cases = [
    ['1 %%DIV%% 0', {}, 'division-by-zero', [2, 9, 2, 9]],
    ['%%é%% %%EQU%% %%LBT_x%%', {}, 'unknown-variable', [15, 24, 14, 23]],
    ['%%LVF_a%% %%ADD%% 1', { LVF_a: 'text' }, 'wrong-kind', [0, 9, 0, 9]],
    ['%%LVF_a%% %%ADD%% 1', { LVF_a: true }, 'wrong-kind', [0, 9, 0, 9]],
    ['%%OBRA%% %%€%%', {}, 'syntax', [16, 16, 14, 14]],
    ['%%€%% %%OBRA%% 1', {}, 'leftover-tokens', [8, 16, 6, 14]],
  ];
  for (const [text, vars, failure, span] of cases) {
    const r = cexpr.evaluate(text, vars);
    assert.equal(r.ok, false, text);
    assert.equal(r.failure, failure, text);
    assert.deepEqual([r.start, r.end, r.startUtf16, r.endUtf16], span, text);
    assert.ok(r.message.length > 0, text);
  }
  assert.equal(cexpr.evaluate('%%é%% %%EQU%% %%LBT_x%%').message, 'unknown variable LBT_x');
});
