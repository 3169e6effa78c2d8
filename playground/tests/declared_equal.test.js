// The module's declared variables against the native tool: the findings of check(text,
// {declarations, strict}) field by field against `cexpr check --variables FILE [--strict] --json`
// on the shared declarations table (and against the table's own findings) and on generated sets
// with texts that use, misspell and miss their variables and values; and the problems of
// cexpr.json texts, good and bad, against what the tool writes on standard error for the same
// file (place, severity, message, and whether the texts are read without declarations).
//
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { createCexpr } from '../wasm/node.js';
import { badFiles, declarationSets, textsFor } from './declared_texts.js';
import { answers, pool, runTool } from './native.js';
import { declarationsTable } from './texts.js';

const cexpr = await createCexpr();
const dir = mkdtempSync(join(tmpdir(), 'cexpr-declared-'));
after(() => rmSync(dir, { recursive: true, force: true }));
const shown = (text) => JSON.stringify(text);

let files = 0;
function fileOf(json) {
  const file = join(dir, `${files++}.json`);
  writeFileSync(file, json);
  return file;
}

// Each set of texts with its declarations, as a group of the tool's runs.
const table = declarationsTable();
const groups = [];
for (const [name, json] of table.sets) {
  const file = fileOf(json);
  const declarations = cexpr.declarations(json);
  for (const strict of [false, true]) {
    const cases = table.cases.filter((c) => c.set === name && c.strict === strict);
    if (cases.length === 0) continue;
    groups.push({ name: `table ${name}`, file, declarations, strict, texts: cases.map((c) => c.text), cases });
  }
}
declarationSets(8).forEach((set, i) => {
  const file = fileOf(set.json);
  const declarations = cexpr.declarations(set.json);
  const texts = textsFor(set, 500, 100 + i);
  groups.push({ name: `generated ${i}`, file, declarations, strict: false, texts });
  if (i % 2 === 0) groups.push({ name: `generated ${i} strict`, file, declarations, strict: true, texts });
});
const native = await answers('check', groups.map(({ file, strict, texts }) => ({
  texts, options: ['--variables', file, ...(strict ? ['--strict'] : [])],
})));

const checked = (text, g) => cexpr.check(text, { declarations: g.declarations, strict: g.strict });
const moduleFindings = (r) => r.diagnostics.map(({ severity, code, message, start, end, suggestion }) =>
  ({ severity, code, message, start, end, suggestion }));
const nativeFindings = (n) => (n.diagnostics ?? []).map(({ severity, code, message, span, suggestion }) =>
  ({ severity, code, message, start: span[0], end: span[1], suggestion }));

test('the declarations load, and the texts reach the tool and cover both findings, with and without suggestions', () => {
  const all = [];
  groups.forEach((g, gi) => {
    assert.ok(g.declarations.usable && g.declarations.diagnostics.length === 0, g.name);
    g.texts.forEach((text, i) => {
      assert.notEqual(native[gi][i], null, `${g.name}: ${shown(text)}`);
      all.push(...checked(text, g).diagnostics);
    });
  });
  const kinds = new Set(all.map((d) => `${d.severity} ${d.code} ${d.suggestion === null ? 'none' : 'suggested'}`));
  for (const severity of ['warning', 'error']) {
    for (const code of ['unknown_variable', 'unknown_value']) {
      for (const s of ['none', 'suggested']) assert.ok(kinds.has(`${severity} ${code} ${s}`), `${severity} ${code} ${s}`);
    }
  }
  // Findings in texts with a syntax error, and in texts read past their end.
  const broken = groups.flatMap((g) => g.texts.map((t) => [t, g])).filter(([t, g]) => {
    const r = checked(t, g);
    return (r.code !== 0 || r.endedAt >= 0) && r.diagnostics.length > 0;
  });
  assert.ok(broken.length > 100, broken.length);
});

test("the table's findings, from the module", () => {
  for (const g of groups.filter((x) => x.cases)) {
    for (const c of g.cases) {
      const got = checked(c.text, g).diagnostics.map(({ severity, code, start, end, suggestion }) =>
        ({ severity, code, start, end, suggestion }));
      assert.deepEqual(got, c.findings, `${g.name}: ${shown(c.text)}`);
    }
  }
});

test("the module's findings are the tool's, field by field, and its UTF-16 spans cover the same characters", () => {
  let compared = 0;
  groups.forEach((g, gi) => {
    g.texts.forEach((text, i) => {
      const [n] = native[gi][i];
      const r = checked(text, g);
      assert.equal(r.code, n.code, `${g.name}: ${shown(text)}`);
      assert.deepEqual(moduleFindings(r), nativeFindings(n), `${g.name}: ${shown(text)}`);
      const bytes = Buffer.from(text);
      for (const d of r.diagnostics) {
        assert.equal(text.slice(d.startUtf16, d.endUtf16), bytes.subarray(d.start, d.end).toString(), shown(text));
      }
      compared++;
    });
  });
  assert.ok(compared > 5000, compared);
});

// The tool's words on standard error for a declarations file: FILE:LINE:COLUMN: SEVERITY: MESSAGE,
// and a last line when it reads the texts without declarations.
function problemLines(file, declarations) {
  const lines = declarations.diagnostics.map((d) =>
    `${file}${d.line > 0 ? `:${d.line}:${d.column}` : ''}: ${d.severity}: ${d.message}`);
  if (!declarations.usable) lines.push('cexpr check: the texts are read without declared variables');
  return lines;
}

test("a cexpr.json text's problems are the tool's, placed on the same line and column", async () => {
  const jsons = [...badFiles(400), ...table.sets.values(), ...declarationSets(3, 21).map((s) => s.json)];
  const results = await pool(jsons.map((json) => async () => {
    const file = fileOf(json);
    return { file, json, native: await runTool(['check', '--color=never', '--variables', file, '--', '1']) };
  }));
  const codes = new Set();
  let unusable = 0;
  for (const { file, json, native: n } of results) {
    const d = cexpr.declarations(json);
    assert.deepEqual(problemLines(file, d), n.stderr.split('\n').filter(Boolean), shown(json));
    assert.equal(n.status, d.diagnostics.some((p) => p.severity === 'error') ? 2 : 0, shown(json));
    // The UTF-16 places hold the bytes' characters, whole: the error of a character that is not
    // JSON covers its first byte.
    for (const p of d.diagnostics) {
      codes.add(p.code);
      const before = Buffer.byteLength(json.slice(0, p.startUtf16));
      const through = Buffer.byteLength(json.slice(0, p.endUtf16));
      assert.ok(before <= p.start && p.start - before < 4 && through >= p.end && through - p.end < 4, shown(json));
      assert.ok(p.end > p.start || p.endUtf16 === p.startUtf16, shown(json));
    }
    if (!d.usable) unusable++;
  }
  assert.deepEqual([...codes].sort(), ['bad_declaration', 'bad_doc', 'bad_name', 'bad_strict', 'bad_value',
    'bad_values', 'duplicate_key', 'duplicate_value', 'no_variables', 'not_an_object', 'not_json', 'unknown_key',
    'values_on_numeric']);
  assert.ok(unusable > 40 && unusable < jsons.length / 2, unusable);
});
