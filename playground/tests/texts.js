// Texts for the comparison with the native tool: the grammar table's rows, and texts made by a
// seeded generator from pieces of the language, mistakes included, and from the characters where
// JavaScript strings and UTF-8 part ways (a leading U+FEFF, astral characters, lone surrogates)
// or where lines do (CR, NUL). Also values for the texts' variables, drawn by the same generator.
//
// SPDX-License-Identifier: MIT
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');

// A text as the project's tables write it (a backslash as \\, other bytes as \xNN), or null when
// its bytes are not UTF-8, which no JavaScript string can hold.
export function tableText(written) {
  const bytes = [];
  for (let i = 0; i < written.length; i++) {
    if (written[i] === '\\' && written[i + 1] === '\\') {
      bytes.push(0x5c);
      i++;
    } else if (written[i] === '\\' && written[i + 1] === 'x') {
      bytes.push(parseInt(written.slice(i + 2, i + 4), 16));
      i += 3;
    } else {
      bytes.push(...Buffer.from(written[i]));
    }
  }
  try {
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(Uint8Array.from(bytes));
  } catch {
    return null;
  }
}

const tableLines = (file) => readFileSync(join(root, 'tests/data', file), 'utf8').split('\n')
  .filter((line) => line !== '' && !line.startsWith('#'));

// The rows' texts (tests/data/grammar_table.tsv) that are UTF-8.
export function grammarTableTexts() {
  return tableLines('grammar_table.tsv').map((line) => tableText(line.split('\t')[1])).filter((t) => t !== null);
}

// The declarations table (tests/data/declarations_table.tsv): its sets by name, and its cases
// whose texts and replacements are UTF-8, each {group, set, strict, text, findings}, a finding
// {severity, code, start, end, suggestion}.
export function declarationsTable() {
  const sets = new Map();
  const cases = [];
  for (const line of tableLines('declarations_table.tsv')) {
    const fields = line.split('\t');
    if (fields[0] === 'declarations') {
      sets.set(fields[1], fields[2]);
      continue;
    }
    const [, group, set, mode, written, ...found] = fields;
    const text = tableText(written);
    let utf8 = text !== null;
    const findings = found.map((f) => {
      const [severity, code, start, end, ...rest] = f.split(' ');
      const suggestion = rest.length > 0 ? tableText(rest.join(' ')) : null;
      if (rest.length > 0 && suggestion === null) utf8 = false;
      return { severity, code, start: Number(start), end: Number(end), suggestion };
    });
    if (!utf8) continue;
    cases.push({ group, set, strict: mode === 'strict', text, findings });
  }
  return { sets, cases };
}

// A small deterministic generator (mulberry32), so that a failure names a reproducible text.
export function random(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const PIECES = [
  '%%ADD%%', '%%SUB%%', '%%MULT%%', '%%DIV%%', '%%IMULT%%', '%%IDIV%%', '%%MOD%%', '%%EQU%%',
  '%%DIFF%%', '%%GT%%', '%%LT%%', '%%LE%%', '%%GE%%', '%%AND%%', '%%OR%%', '%%XOR%%', '%%NOT%%',
  '%%OBRA%%', '%%OBRA%%', '%%CBRA%%', '%%CBRA%%', '1', '23', '4.5', '0.25', '1.2.3', '7x', '0',
  '007', '.5', '5.', '%%auto%%', '%%a b%%', '%%é%%', '%%日本%%', '%%😀x%%', '%%', '%%abc', 'abc',
  '%', '%%%%', '%%%', '%%LVF_%%', '%%lvf_x%%', '%%add%%',
  // Where strings, bytes and lines part ways.
  '%%\ufeff%%', '%%LVF_\ufeffa%%', '\ufeff', '%%𝔘𝔫𝔦%%', '%%a\rb%%', '\r', '%%a\0b%%', '\0',
  '%%\ud800%%', '%%x\udc00%%', '\ud83d', '%%LBT_\ud800%%', '%%LVF_a=b%%', '%%GBT_a\\b%%',
];
const PREFIXES = ['LVF_', 'GVF_', 'LBB_', 'GBB_', 'LBT_', 'GBT_'];
const NAMES = ['v', 'speed', 'é', '😀', '\ufeff', 'x y', ''];
const SEPARATORS = [' ', ' ', ' ', '  ', '\t', '', ' \r '];

// count texts; the variables they use carry the text's number in their names most of the time,
// so that few names recur across texts.
export function generatedTexts(count, seed = 1) {
  const next = random(seed);
  const pick = (list) => list[Math.floor(next() * list.length)];
  const texts = [];
  for (let i = 0; i < count; i++) {
    const n = 1 + Math.floor(next() * 9);
    let text = next() < 0.1 ? pick([' ', '\ufeff', '\ufeff ']) : '';
    for (let k = 0; k < n; k++) {
      const piece = next() < 0.2
        ? `%%${pick(PREFIXES)}${pick(NAMES)}${next() < 0.8 ? i : ''}%%`
        : pick(PIECES);
      text += (k ? pick(SEPARATORS) : '') + piece;
    }
    texts.push(text);
  }
  return texts;
}

// count texts made by the grammar (most well formed), with the same awkward characters inside
// their words, for evaluation: numbers, joins and comparisons of texts, truth values.
export function expressionTexts(count, seed = 2) {
  const next = random(seed);
  const pick = (list) => list[Math.floor(next() * list.length)];
  const word = (content) => `%%${content}%%`;
  const LITERALS = ['auto', 'é', '\ufeff', '\ufeffx', '😀', 'a b', '\ud800', '𝔘𝔫', 'x\0y', 'a\rb', ''];
  const variable = (i, prefixes) => word(`${pick(prefixes)}${pick(NAMES)}${next() < 0.7 ? i : ''}`);
  const wrap = (e) => (next() < 0.3 ? `%%OBRA%% ${e} %%CBRA%%` : e);
  function num(i, d) {
    if (d <= 0 || next() < 0.3) {
      return next() < 0.5 ? pick(['0', '1', '2.5', '007', '0.1', '3', '10', '4.']) : variable(i, PREFIXES.slice(0, 4));
    }
    return wrap(`${num(i, d - 1)} ${word(pick(['MULT', 'DIV', 'IMULT', 'IDIV', 'MOD', 'ADD', 'SUB']))} ${num(i, d - 1)}`);
  }
  function text(i, d) {
    if (d <= 0 || next() < 0.3) return next() < 0.5 ? word(pick(LITERALS)) : variable(i, PREFIXES.slice(4));
    return wrap(`${text(i, d - 1)} %%ADD%% ${next() < 0.3 ? num(i, d - 1) : text(i, d - 1)}`);
  }
  function truth(i, d) {
    const r = next();
    if (d <= 0 || r < 0.4) {
      const compare = word(pick(['EQU', 'DIFF', 'GT', 'LT', 'LE', 'GE']));
      return next() < 0.5 ? `${num(i, d - 1)} ${compare} ${num(i, d - 1)}` : `${text(i, d - 1)} ${compare} ${text(i, d - 1)}`;
    }
    if (r < 0.55) return `%%NOT%% ${wrap(truth(i, d - 1))}`;
    return `%%OBRA%% ${truth(i, d - 1)} %%CBRA%% ${word(pick(['AND', 'OR', 'XOR']))} %%OBRA%% ${truth(i, d - 1)} %%CBRA%%`;
  }
  const texts = [];
  for (let i = 0; i < count; i++) {
    const kind = next();
    texts.push((kind < 0.35 ? num : kind < 0.65 ? text : truth)(i, 1 + Math.floor(next() * 3)));
  }
  return texts;
}

const NUMBERS = [0, -0, 1, -2.5, 3, 0.1, 1e300, -1e300, 5e-324, 1e21, 2 ** 53 + 2, 123.456, 1e-7];
const TEXTS = ['', 'auto', 'é', '😀x', '\ufeff', '\ufeffa', 'a b', '\ud800', 'x=y', '\\', '%%', '0'];

// A value for each variable (numeric ones a number, the others a text), or none (unknown).
export function drawValues(variables, next) {
  const values = {};
  for (const v of variables) {
    if (next() < 0.15) continue;
    const list = v.kind === 'numeric' ? NUMBERS : TEXTS;
    values[v.prefix + v.name] = list[Math.floor(next() * list.length)];
  }
  return values;
}
