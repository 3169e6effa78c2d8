// The module's declared variables on their own: what a handle says of its variables, the
// arguments refused with the kind given named, declarations that cannot be used or are hostile (a
// million names, a million nested brackets, broken JSON) giving their error while texts are
// still checked, and handles that outlive the module's copy of them: more sets than it keeps, and
// a fresh instance after an abort.
//
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { CexprAbortError, CexprDeclarations, MAX_TEXT_BYTES, createCexpr } from '../wasm/node.js';

const cexpr = await createCexpr();
const BASIC = JSON.stringify({
  variables: {
    LVF_speed: { doc: 'vehicle speed in km/h' },
    LBT_mode: { doc: 'drive mode', values: ['auto', 'manual'] },
    GBT_état: {},
  },
});
const basic = cexpr.declarations(BASIC);
const findings = (text, options) => cexpr.check(text, options).diagnostics.map((d) => `${d.severity} ${d.code} ${d.start}-${d.end} ${d.suggestion}`);

test('a handle: its variables in the order of the file, with docs and values, found by full name', () => {
  assert.ok(basic instanceof CexprDeclarations && Object.isFrozen(basic));
  assert.deepEqual([basic.usable, basic.strict, basic.size, basic.diagnostics], [true, false, 3, []]);
  const speed = { name: 'LVF_speed', prefix: 'LVF_', kind: 'numeric', doc: 'vehicle speed in km/h', values: null };
  const mode = { name: 'LBT_mode', prefix: 'LBT_', kind: 'text', doc: 'drive mode', values: ['auto', 'manual'] };
  const etat = { name: 'GBT_état', prefix: 'GBT_', kind: 'text', doc: '', values: null };
  assert.deepEqual(basic.variables(), [speed, mode, etat]);
  assert.equal(basic.variables(), basic.variables());
  assert.deepEqual(basic.variable('LBT_mode'), mode);
  assert.deepEqual(basic.variable('GBT_état'), etat);
  assert.equal(basic.variable('LBT_Mode'), null);
  assert.equal(basic.variable('mode'), null);
});

test('check: the findings only when declarations are given, strict from the option or the file', () => {
  const text = '%%LVF_sped%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%atuo%%';
  assert.equal('diagnostics' in cexpr.check(text), false);
  assert.equal('diagnostics' in cexpr.check(text, {}), false);
  assert.deepEqual(findings(text, { declarations: basic }),
    ['warning unknown_variable 0-12 %%LVF_speed%%', 'warning unknown_value 51-59 %%auto%%']);
  assert.deepEqual(findings(text, { declarations: basic, strict: true }),
    ['error unknown_variable 0-12 %%LVF_speed%%', 'error unknown_value 51-59 %%auto%%']);
  const strictFile = cexpr.declarations('{"variables": {"LVF_speed": {}}, "strict": true}');
  assert.equal(strictFile.strict, true);
  assert.deepEqual(findings('%%LVF_sped%% %%GT%% 3', { declarations: strictFile, strict: false }),
    ['error unknown_variable 0-12 %%LVF_speed%%']);
  // The record is the one check gives without declarations.
  const { diagnostics, ...record } = cexpr.check(text, { declarations: basic });
  assert.deepEqual(record, cexpr.check(text));
});

test('arguments of the wrong kind are refused, naming the kind given', () => {
  const refused = [
    [() => cexpr.check('1', null), 'cexpr check: the options must be an object, not null'],
    [() => cexpr.check('1', 'strict'), 'cexpr check: the options must be an object, not a string'],
    [() => cexpr.check('1', [basic]), 'cexpr check: the options must be an object, not an array'],
    [() => cexpr.check('1', { declarations: BASIC }), 'cexpr check: the declarations must be what declarations(json) returned, not a string'],
    [() => cexpr.check('1', { declarations: { ...basic } }), 'cexpr check: the declarations must be what declarations(json) returned, not an object'],
    [() => cexpr.check('1', { declarations: new Map() }), 'cexpr check: the declarations must be what declarations(json) returned, not an object (Map)'],
    [() => cexpr.check('1', { declarations: basic, strict: 1 }), 'cexpr check: strict must be a boolean, not a number'],
    [() => cexpr.check('1', { declaration: basic }), 'cexpr check: unknown option "declaration" (the options are declarations and strict)'],
    [() => cexpr.declarations(), 'cexpr declarations: the JSON text must be a string, not undefined'],
    [() => cexpr.declarations({ variables: {} }), 'cexpr declarations: the JSON text must be a string, not an object'],
    [() => cexpr.declarations(Buffer.from(BASIC)), 'cexpr declarations: the JSON text must be a string, not an object (Buffer)'],
    [() => basic.variable(3), "cexpr declarations: a variable's name must be a string, not a number"],
    [() => new CexprDeclarations(), 'cexpr: declarations are made by declarations(json)'],
  ];
  for (const [call, message] of refused) assert.throws(call, (e) => e instanceof TypeError && e.message === message, message);
  // Null declarations are none.
  assert.equal('diagnostics' in cexpr.check('1', { declarations: null, strict: true }), false);
});

test('a JSON text over the limit is refused before any work', () => {
  const before = cexpr.memoryBytes();
  assert.throws(() => cexpr.declarations(' '.repeat(MAX_TEXT_BYTES + 1)),
    (e) => e instanceof RangeError && /^cexpr declarations: the JSON text takes at least 16777217 bytes/.test(e.message));
  assert.equal(cexpr.memoryBytes(), before);
});

test('declarations that cannot be used: their error, and texts checked without them', () => {
  // Each with its problems: code, line, column.
  const cases = [
    ['{"variables": ', [['not_json', 1, 15]]],
    ['{"variables": {"LVF_a": {}},\n "strict": tru}', [['not_json', 2, 15]]],
    ['\ufeff[1, 2]', [['not_an_object', 1, 4]]],
    ['{"strict": true}', [['no_variables', 1, 1]]],
    ['', [['not_json', 1, 1]]],
    // A million brackets deep, at the top or as "variables", and never closed.
    ['['.repeat(1e6), [['not_an_object', 1, 1]]],
    [`{"variables": ${'['.repeat(1e6)}`, [['no_variables', 1, 15], ['not_json', 1, 1e6 + 15]]],
  ];
  for (const [json, problems] of cases) {
    const d = cexpr.declarations(json);
    assert.equal(d.usable, false, json.slice(0, 40));
    assert.deepEqual(d.diagnostics.map((p) => [p.code, p.line, p.column]), problems, json.slice(0, 40));
    assert.ok(d.diagnostics.every((p) => p.severity === 'error'));
    assert.deepEqual(d.variables(), []);
    assert.equal(d.variable('LVF_a'), null);
    const r = cexpr.check('%%LVF_sped%% %%GT%% 3', { declarations: d });
    assert.deepEqual([r.code, r.diagnostics], [0, []]);
  }
});

test('a million nested brackets inside a member: its error, and the rest declared', () => {
  const d = cexpr.declarations(`{"variables": {"LVF_a": {"doc": ${'['.repeat(1e6)}${']'.repeat(1e6)}}, "LVF_b": {}}}`);
  assert.deepEqual(d.diagnostics.map((p) => [p.code, p.key, p.column]), [['bad_doc', '/variables/LVF_a/doc', 33]]);
  assert.deepEqual(d.variables().map((v) => v.name), ['LVF_a', 'LVF_b']);
  assert.deepEqual(findings('%%LVF_c%% %%GT%% %%LVF_b%%', { declarations: d }), ['warning unknown_variable 0-9 %%LVF_a%%']);
});

test('a million names load, and a check against them finds the close one', () => {
  const names = Array.from({ length: 1e6 }, (_, i) => `"LVF_${i}":{}`);
  const d = cexpr.declarations(`{"variables":{${names.join(',')}}}`);
  assert.deepEqual([d.usable, d.size, d.diagnostics.length], [true, 1e6, 0]);
  assert.deepEqual(findings('%%LVF_12345x%% %%GT%% %%LVF_999999%%', { declarations: d }),
    ['warning unknown_variable 0-14 %%LVF_12345%%']);
  assert.equal(d.variables().length, 1e6);
  assert.equal(d.variable('LVF_999999').name, 'LVF_999999');
});

test('problems are placed by bytes, UTF-16 units, line and column in a text beyond ASCII', () => {
  const json = '{"variables": {\n  "GBT_é😀": {"doc": "ü"},\n  "é": {}\n}}';
  const [p] = cexpr.declarations(json).diagnostics;
  assert.deepEqual([p.code, p.key, p.line, p.column, p.endLine, p.endColumn], ['bad_name', '/variables/é', 3, 3, 3, 7]);
  assert.equal(json.slice(p.startUtf16, p.endUtf16), '"é"');
  assert.equal(Buffer.from(json).subarray(p.start, p.end).toString(), '"é"');
});

test('more sets than the module keeps, used in turn: each gives its own findings', () => {
  // The first is long: loading it again takes a larger input, which the text after it gives back.
  const padding = Array.from({ length: 5000 }, (_, k) => `, "GVF_padding${k}": {}`).join('');
  const sets = Array.from({ length: 7 }, (_, i) => cexpr.declarations(`{"variables": {"LVF_name${i}": {}${i === 0 ? padding : ''}}}`));
  for (let round = 0; round < 3; round++) {
    sets.forEach((d, i) => {
      assert.deepEqual(findings(`%%LVF_nme${i}%% %%GT%% 1`, { declarations: d }), [`warning unknown_variable 0-12 %%LVF_name${i}%%`]);
      assert.equal(d.variable(`LVF_name${i}`).name, `LVF_name${i}`);
    });
  }
});

test('handles outlive an abort, and serve another binding of the module', async () => {
  // A join whose value, about 3 GiB, is more than the module's memory can grow to.
  const exhausting = Array(3000).fill('%%LBT_a%%').join(' %%ADD%% ');
  assert.throws(() => cexpr.evaluate(exhausting, { LBT_a: 'x'.repeat(1 << 20) }), CexprAbortError);
  assert.deepEqual(findings('%%LBT_mode%% %%EQU%% %%manul%%', { declarations: basic }), ['warning unknown_value 21-30 %%manual%%']);
  assert.equal(basic.variable('LVF_speed').doc, 'vehicle speed in km/h');
  const other = await createCexpr();
  assert.deepEqual(other.check('%%LVF_sped%%', { declarations: basic }).diagnostics.map((x) => x.suggestion), ['%%LVF_speed%%']);
});
