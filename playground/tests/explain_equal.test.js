// The module's explain against the native tool's `cexpr eval --explain --json`, field by field: the
// result, every part (role, token, spans in bytes, operands, kind, state, value, decided,
// condition) and the root, on a table of texts with their variables (each failure, each logical
// operator's deciding operands, characters beyond ASCII), on the grammar table's texts and the
// generated ones of the differential test with values drawn for their variables, and on texts
// 100,000 levels deep, which must come back whole, not as an abort.
//
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createCexpr } from '../wasm/node.js';
import { answers } from './native.js';
import { drawValues, expressionTexts, generatedTexts, grammarTableTexts, random } from './texts.js';

const cexpr = await createCexpr();
const shown = (text) => JSON.stringify(text.length > 200 ? `${text.slice(0, 200)}...` : text);

const TABLE = [
  // AND decided by its false operand, OR by its true one, XOR by both, and by both when none is.
  ['%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%auto%% %%CBRA%%',
    { LVF_speed: 3.5, LBT_mode: 'manual' }],
  ['%%LVF_a%% %%GT%% 1 %%AND%% %%LVF_a%% %%LT%% 9', { LVF_a: 5 }],
  ['%%LVF_a%% %%GT%% 1 %%OR%% %%LVF_a%% %%LT%% 0 %%OR%% 1 %%EQU%% 1', { LVF_a: 5 }],
  ['%%LVF_a%% %%GT%% 1 %%OR%% %%LVF_a%% %%LT%% 0', { LVF_a: 0.5 }],
  ['1 %%LT%% 2 %%XOR%% %%NOT%% 2 %%LT%% 1', {}],
  ['%%NOT%% %%OBRA%% 1 %%GT%% 2 %%AND%% 2 %%GT%% 1 %%CBRA%% %%OR%% 1 %%GE%% 1', {}],
  // Arithmetic and joins, values of each kind.
  ['%%OBRA%% 1 %%ADD%% 2 %%CBRA%% %%MULT%% 3 %%SUB%% 7 %%IDIV%% 2 %%MOD%% 2', {}],
  ['%%LBT_name%% %%ADD%% %%-€😀%% %%ADD%% 2.5', { LBT_name: '\ufeffé' }],
  ['%%LBT_a%% %%ADD%% %%é%% %%EQU%% %%LBT_b%% %%AND%% %%LBT_a%% %%EQU%% %%LBT_a%%', { LBT_a: '', LBT_b: 'é' }],
  ['%%LVF_a%% %%MULT%% 1 %%ADD%% %%LVF_b%%', { LVF_a: -0, LVF_b: -0 }],
  ['%%LVF_a%% %%MULT%% %%LVF_a%% %%GT%% 1', { LVF_a: 1e300 }],
  ['%%GBB_n%% %%IMULT%% 2.9', { GBB_n: 3.7 }],
  // Each failure: not evaluated after it, and the operators pending at a left-over token.
  ['%%LVF_a%% %%ADD%% 1', {}],
  ['1 %%ADD%% %%OBRA%% 2 %%DIV%% 0 %%CBRA%% %%GT%% 1 %%AND%% 1 %%LT%% 2', {}],
  ['%%LVF_a%% %%MOD%% 0', { LVF_a: 1 }],
  ['1 %%DIV%% 0 2', {}],
  ['1 %%DIV%% 0 %%ADD%% 1 2', {}],
  ['%%é%% %%OBRA%% 1', {}],
  ['%%LVF_a%% %%MULT%% %%LVF_a%% %%SUB%% %%LVF_a%% %%MULT%% %%LVF_a%%', { LVF_a: 1e300 }],
  ['%%x%% %%ADD%% %%OBRA%% %%LVF_a%% %%MULT%% %%LVF_a%% %%SUB%% %%LVF_a%% %%MULT%% %%LVF_a%% %%CBRA%%', { LVF_a: 1e300 }],
  // Syntax failures: the result and no parts.
  ['%%OBRA%% 1', {}],
  ['1 %%ADD%% %%abc%%', {}],
  ['', {}],
  ['\ufeff1 %%ADD%% 1', {}],
  ['%%\ufeff%% %%ADD%% %%LBT_\ud800%%', { 'LBT_\ufffd': '\ud83d' }],
  ['%%日本%% %%EQU%% %%LBT_語%% %%OR%% %%𝔘%% %%LT%% %%LBT_語%%', { LBT_語: '日本' }],
];

// Texts 100,000 levels deep: brackets, NOT, operands nested on the right, a failure at the
// bottom, and a chain of as many operators on the left.
const DEEP = 100000;
const nest = (open, inner, close) => open.repeat(DEEP) + inner + close.repeat(DEEP);
const DEEP_TEXTS = [
  [nest('%%OBRA%% ', '%%LVF_a%% %%GT%% 1', ' %%CBRA%%'), { LVF_a: 2 }],
  [nest('%%NOT%% ', '%%LVF_a%% %%GT%% 1', ''), { LVF_a: 2 }],
  [nest('1 %%ADD%% %%OBRA%% ', '1', ' %%CBRA%%'), {}],
  [nest('%%OBRA%% 1 %%LT%% 2 %%AND%% ', '1 %%GT%% 2', ' %%CBRA%%'), {}],
  [nest('%%OBRA%% ', '1 %%DIV%% 0', ' %%CBRA%%') + ' %%ADD%% 1', {}],
  [Array(DEEP).fill('%%LVF_a%%').join(' %%SUB%% '), { LVF_a: 0.5 }],
];

// The tool reads `--var NAME=VALUE` split at the first "=" not escaped as "\=" ("\\" is "\").
const assignment = (name, value) => {
  const written = Object.is(value, -0) ? '-0' : String(value);
  return `--var=${name.replace(/\\/g, '\\\\').replace(/=/g, '\\=')}=${written}`;
};
const group = (texts, values) => ({
  texts, values, options: ['--explain', ...Object.entries(values).map(([n, v]) => assignment(n, v))],
});

// A value as the tool writes it in JSON: the infinities and NaN as strings.
const fromJson = (v) => (v === 'inf' ? Infinity : v === '-inf' ? -Infinity : v === 'nan' ? NaN : v);

// The UTF-16 places are those of the byte places: each byte offset at the start of a character of
// the text's UTF-8 form maps to the UTF-16 offset of that character (in one pass: the extents of a
// deep text are long).
function sameCharacters(text, places) {
  const formed = Buffer.from(text).toString();
  const at = new Map([[0, 0]]);
  let b = 0;
  let u = 0;
  for (const c of formed) {
    b += Buffer.byteLength(c);
    u += c.length;
    at.set(b, u);
  }
  return places.every(([a, z, a16, z16]) => at.get(a) === a16 && at.get(z) === z16);
}

// Compares the module's explanation with the tool's object; returns the number of parts.
function compare(text, vars, w, n) {
  const context = `${shown(text)} with ${JSON.stringify(vars)}`;
  if (n.status === 'ok') {
    assert.deepEqual({ ok: w.ok, kind: w.kind }, { ok: true, kind: n.kind }, context);
    assert.ok(Object.is(w.value, fromJson(n.value)), `${context}: ${w.value} against ${n.value}`);
  } else {
    assert.equal(w.ok, false, context);
    assert.deepEqual([w.failure, w.message, w.token, w.start, w.end],
      [n.failure.replace(/_/g, '-'), n.message, n.token, ...n.span], context);
  }
  const want = n.parts ?? [];
  assert.equal(w.parts.length, want.length, context);
  assert.equal(w.root, n.parts ? n.root : -1, context);
  assert.equal(w.failed, w.parts.findIndex((p) => p.state === 'failed'), context);
  const places = [];
  for (let i = 0; i < want.length; i++) {
    const p = w.parts[i];
    const q = want[i];
    const got = [p.role, p.token, p.tokenName, p.start, p.end, p.extent.start, p.extent.end,
      p.left, p.right, p.parent, p.kind, p.state, p.decided, p.condition];
    const expected = [q.role, q.token, q.token_name, ...q.span, ...q.extent, q.left, q.right, q.parent,
      q.kind, q.state.replace(/_/g, '-'), q.decided, q.condition];
    if (got.some((g, k) => g !== expected[k])) assert.deepEqual(got, expected, `${context}: part ${i}`);
    if (!Object.is(p.value, fromJson(q.value))) {
      assert.fail(`${context}: part ${i} is ${JSON.stringify(p.value)}, the tool's ${JSON.stringify(q.value)}`);
    }
    places.push([p.start, p.end, p.startUtf16, p.endUtf16],
      [p.extent.start, p.extent.end, p.extent.startUtf16, p.extent.endUtf16]);
  }
  assert.ok(sameCharacters(text, places), `${context}: UTF-16 places`);
  return want.length;
}

test('the table: each failure, each deciding operand, characters beyond ASCII', async () => {
  const native = await answers('eval', TABLE.map(([text, values]) => group([text], values)));
  const failures = new Set();
  const states = new Set();
  TABLE.forEach(([text, vars], i) => {
    const [n] = native[i][0];
    const w = cexpr.explain(text, vars);
    compare(text, vars, w, n);
    failures.add(w.ok ? 'none' : w.failure);
    for (const p of w.parts) states.add(`${p.role} ${p.state}${p.decided ? ' decided' : ''}`);
  });
  // The tool takes no value of the wrong kind for a variable (below).
  assert.deepEqual([...failures].sort(), ['division-by-zero', 'leftover-tokens', 'none', 'not-a-number',
    'syntax', 'unknown-variable']);
  for (const s of ['bracket computed decided', 'operator computed decided', 'not computed decided',
    'operator not-evaluated', 'leftover failed', 'variable failed', 'operator failed']) {
    assert.ok(states.has(s), s);
  }
});

// What the tool refuses to be given: the module fails where the variable is used, as evaluate does,
// and computes nothing after it.
test('a value of the wrong kind for its variable fails at the variable', () => {
  const cases = [
    ['%%LVF_a%% %%ADD%% 1', { LVF_a: 'text' }, 0],
    ['1 %%ADD%% %%LVF_a%%', { LVF_a: true }, 2],
    ['%%x%% %%EQU%% %%LBT_a%% %%OR%% 1 %%LT%% 2', { LBT_a: 2 }, 2],
  ];
  for (const [text, vars, at] of cases) {
    const w = cexpr.explain(text, vars);
    const { parts, root, failed, ...result } = w;
    assert.deepEqual(result, cexpr.evaluate(text, vars), text);
    assert.equal(w.failure, 'wrong-kind', text);
    assert.equal(failed, at, text);
    assert.deepEqual([parts[at].role, parts[at].state, parts[at].value], ['variable', 'failed', null], text);
    assert.ok(parts.slice(at + 1).every((p) => p.state === 'not-evaluated' && p.value === null), text);
  }
});

test('the same variables in a Map, and a value given undefined is unknown', () => {
  const [text, vars] = TABLE[0];
  assert.deepEqual(cexpr.explain(text, new Map(Object.entries(vars))), cexpr.explain(text, vars));
  assert.deepEqual(cexpr.explain('%%LVF_a%% %%ADD%% 1', { LVF_a: undefined }), cexpr.explain('%%LVF_a%% %%ADD%% 1'));
});

test('the result is what evaluate gives', () => {
  for (const [text, vars] of TABLE) {
    const { parts, root, failed, ...result } = cexpr.explain(text, vars);
    assert.deepEqual(result, cexpr.evaluate(text, vars), shown(text));
  }
});

test('generated texts with values drawn for their variables', async () => {
  const texts = [...new Set([...grammarTableTexts(), ...generatedTexts(6000, 11), ...expressionTexts(4000, 12)])];
  const next = random(13);
  const batches = [];
  for (let at = 0; at < texts.length; at += 100) {
    const batch = texts.slice(at, at + 100);
    const names = new Map();
    for (const t of batch) for (const v of cexpr.variables(t)) names.set(v.prefix + v.name, v);
    // A NUL cannot pass in an argument.
    batches.push(group(batch, drawValues([...names.values()].filter((v) => !v.name.includes('\0')), next)));
  }
  const native = await answers('eval', batches);
  let compared = 0;
  let values = 0;
  let parts = 0;
  batches.forEach(({ texts: batch, values: vars }, b) => {
    batch.forEach((text, i) => {
      if (native[b][i] === null) return;
      const [n] = native[b][i];
      const w = cexpr.explain(text, vars);
      parts += compare(text, vars, w, n);
      if (w.ok) values++;
      compared++;
    });
  });
  assert.ok(compared > texts.length * 0.99 && values > 1500 && parts > 20000,
    `${compared} compared, ${values} values, ${parts} parts`);
});

test('texts 100,000 levels deep come back whole', async () => {
  const native = await answers('eval', DEEP_TEXTS.map(([text, values]) => group([text], values)));
  DEEP_TEXTS.forEach(([text, vars], i) => {
    const [n] = native[i][0];
    const w = cexpr.explain(text, vars);
    assert.ok(compare(text, vars, w, n) >= DEEP, shown(text));
  });
});
