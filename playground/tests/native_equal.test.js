// The WebAssembly module against the native tool: the grammar table's texts and some thirteen
// thousand generated ones (a leading U+FEFF, astral characters, CR, NUL and lone surrogates among
// them, a fifth built by the grammar so that most of those are well formed)
// through check, the token stream, variables and evaluate, field by field against
// `cexpr check|tokens|vars|eval --json`, evaluate with values drawn for the texts' variables and
// given to the tool with --var.
//
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createCexpr } from '../wasm/node.js';
import { answers, asLine } from './native.js';
import { drawValues, expressionTexts, generatedTexts, grammarTableTexts, random } from './texts.js';

// Where the module once disagreed with the tool, with what both must give: the bytes EF BB BF of
// a U+FEFF kept in a token's text and a variable's name, and the variables of a text with an
// error (those of the tokens read up to the offending one; not a token read past the end).
const PINNED = [
  ['%%\ufeff%%', ['\ufeff'], []],
  ['\ufeff%%a%%', [], []],
  ['%%LVF_\ufeffa%% %%ADD%% 1', ['\ufeffa', 'ADD', '1'], ['LVF_\ufeffa']],
  ['%%OBRA%% %%LVF_a%% %%ADD%% %%LBT_b%%', ['OBRA', 'a', 'ADD', 'b'], ['LVF_a', 'LBT_b']],
  ['%%LBT_m%% %%EQU%% %%LVF_n%% %%AND%% %%GVF_o%%', ['m', 'EQU', 'n'], ['LBT_m', 'LVF_n']],
  ['%%LVF_a%% %%GT%% 1 %%GBT_b%% %%LVF_c%%', ['a', 'GT', '1', 'b'], ['LVF_a']],
  ['%%LVF_a%% %%ADD%% %%LVF_a%% 2', ['a', 'ADD', 'a', '2'], ['LVF_a']],
];
const texts = [...new Set([...PINNED.map(([t]) => t), ...grammarTableTexts(), ...generatedTexts(11000),
  ...expressionTexts(3000)])];
const cexpr = await createCexpr();
const shown = (text) => JSON.stringify(text);

// One file of the texts for each of check, tokens and vars.
const [[checks], [streams], [lists]] = await Promise.all(
  ['check', 'tokens', 'vars'].map((command) => answers(command, [{ texts }])));

test('the texts reach the tool, and cover every code, the early end and the awkward characters', () => {
  const missing = texts.filter((_, i) => checks[i] === null);
  // Only a text with a NUL that the tool must take as an argument.
  assert.ok(missing.every((t) => t.includes('\0')) && missing.length < texts.length / 100, missing.length);
  const results = texts.map((t) => cexpr.check(t));
  assert.deepEqual([...new Set(results.map((r) => r.code))].sort(), [0, 2, 4, 5, 6, 7]);
  assert.ok(results.some((r) => r.endedAt >= 0));
  for (const c of ['\ufeff', '\r', '\0', '\ud800', '😀']) {
    assert.ok(texts.filter((t) => t.includes(c)).length > 100, shown(c));
  }
  assert.ok(texts.filter((t) => t.startsWith('\ufeff')).length > 100);
});

test('the pinned texts: tokens and variables as the tool gives them', () => {
  PINNED.forEach(([text, tokens, variables], i) => {
    assert.deepEqual(streams[i].filter((o) => o.type === 'token').map((t) => t.text), tokens, shown(text));
    assert.deepEqual(cexpr.check(text).tokens.map((t) => t.text), tokens, shown(text));
    assert.deepEqual(cexpr.variables(text).map((v) => v.prefix + v.name), variables, shown(text));
  });
  assert.deepEqual(Buffer.from(cexpr.check('%%\ufeff%%').tokens[0].text), Buffer.from([0xef, 0xbb, 0xbf]));
});

test('check gives the native record, offending span and early end', () => {
  texts.forEach((text, i) => {
    if (checks[i] === null) return;
    const [n] = checks[i];
    const w = cexpr.check(text);
    const got = {
      code: w.code, name: w.name, message: w.message, position: w.position,
      endedAt: w.endedAt, offending: [w.offending.start, w.offending.end],
    };
    const want = {
      code: n.code, name: n.name, message: n.message, position: n.position,
      endedAt: n.ended_at ?? -1, offending: n.span ?? [-1, -1],
    };
    assert.deepEqual(got, want, shown(text));
    if (w.endedAt >= 0) assert.equal(cexpr.endedEarlyMessage, n.warning);
  });
});

test('the tokens are the native token stream with the same spans and the same end', () => {
  texts.forEach((text, i) => {
    if (streams[i] === null) return;
    const w = cexpr.check(text);
    const tokens = streams[i].filter((o) => o.type === 'token');
    const got = w.tokens.map((t) => [t.text, t.token, t.tokenName, t.varType, t.varTypeName, t.start, t.end]);
    const want = tokens.map((t) => [t.text, t.token_value, t.token, t.var_type_value, t.var_type, ...t.span]);
    assert.deepEqual(got, want, shown(text));
    const ended = tokens.findIndex((t) => t.ends_expression);
    assert.equal(w.endedAt, ended < 0 ? -1 : tokens[ended].span[0], shown(text));
    assert.equal(w.code, streams[i].find((o) => o.type === 'record').code, shown(text));
  });
});

// The project's rule: the variables of the tokens the parse read, up to and including the
// offending token, each once in order of first use; not the token read past a complete expression.
test('variables are those of the tokens the native parse read, for texts with an error too', () => {
  texts.forEach((text, i) => {
    if (streams[i] === null) return;
    const want = [];
    const seen = new Set();
    for (const t of streams[i]) {
      if (t.type !== 'token' || t.ends_expression) continue;
      if (t.token !== 'TOKEN_NUMVAR' && t.token !== 'TOKEN_TEXTVAR') continue;
      const prefix = `${t.var_type.slice('VARTYPE_'.length)}_`;
      if (seen.has(prefix + t.text)) continue;
      seen.add(prefix + t.text);
      want.push({ prefix, kind: t.token === 'TOKEN_NUMVAR' ? 'numeric' : 'text', name: t.text });
    }
    assert.deepEqual(cexpr.variables(text), want, shown(text));
  });
});

// `cexpr vars -f` lists a variable once for the whole file, on the line of its first use, and
// lists none for a line with an error.
test('variables are the native list, for texts with an error too', () => {
  const seen = new Set();
  texts.forEach((text, i) => {
    if (lists[i] === null) return;
    const w = cexpr.variables(text);
    const want = lists[i].filter((o) => o.type === 'variable')
      .map(({ prefix, kind, name }) => ({ prefix, kind, name }));
    const line = asLine(text);
    assert.deepEqual(line ? w.filter((v) => !seen.has(v.prefix + v.name)) : w, want, shown(text));
    if (line) for (const v of w) seen.add(v.prefix + v.name);
  });
});

// The tool reads `--var NAME=VALUE` split at the first "=" not escaped as "\=" ("\\" is "\").
const assignment = (name, value) => {
  const written = Object.is(value, -0) ? '-0' : String(value);
  return `--var=${name.replace(/\\/g, '\\\\').replace(/=/g, '\\=')}=${written}`;
};

test('evaluate gives the native value or failure, with values drawn for the variables', async () => {
  const next = random(7);
  const batches = [];
  for (let at = 0; at < texts.length; at += 100) {
    const batch = texts.slice(at, at + 100);
    const names = new Map();
    for (const t of batch) for (const v of cexpr.variables(t)) names.set(v.prefix + v.name, v);
    // A NUL cannot pass in an argument.
    const values = drawValues([...names.values()].filter((v) => !v.name.includes('\0')), next);
    batches.push({ texts: batch, values, options: Object.entries(values).map(([n, v]) => assignment(n, v)) });
  }
  const native = await answers('eval', batches);
  let compared = 0;
  let values = 0;
  batches.forEach(({ texts: batch, values: vars }, b) => {
    batch.forEach((text, i) => {
      if (native[b][i] === null) return;
      const [n] = native[b][i];
      const w = cexpr.evaluate(text, vars);
      const context = `${shown(text)} with ${shown(vars)}`;
      if (n.status === 'ok') {
        values++;
        const want = n.value === 'inf' ? Infinity : n.value === '-inf' ? -Infinity : n.value;
        assert.deepEqual({ ok: w.ok, kind: w.kind }, { ok: true, kind: n.kind }, context);
        // JSON writes minus zero as 0.
        assert.ok(w.value === want, `${context}: ${w.value} against ${want}`);
      } else {
        assert.equal(w.ok, false, context);
        assert.deepEqual([w.failure, w.message, w.start, w.end],
          [n.failure?.replace(/_/g, '-') ?? 'syntax', n.message, ...n.span], context);
        if (n.failure) assert.equal(w.token, n.token, context);
      }
      compared++;
    });
  });
  assert.ok(compared > texts.length * 0.99 && values > 1500, `${compared} compared, ${values} values`);
});

test('UTF-16 spans cover the same characters as the byte spans', () => {
  for (const text of texts) {
    const bytes = Buffer.from(text);
    const formed = Buffer.from(bytes).toString();
    const w = cexpr.check(text);
    const spans = w.tokens.map((t) => [t.start, t.end, t.startUtf16, t.endUtf16]);
    spans.push([w.stoppedAt, w.stoppedAt, w.stoppedAtUtf16, w.stoppedAtUtf16]);
    if (w.code !== 0) {
      const o = w.offending;
      spans.push([o.start, o.end, o.startUtf16, o.endUtf16], [w.position, w.position, w.positionUtf16, w.positionUtf16]);
    }
    for (const [a, b, a16, b16] of spans) {
      assert.equal(formed.slice(a16, b16), bytes.subarray(a, b).toString(), shown(text));
    }
  }
});
