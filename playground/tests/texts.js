// Texts for the tests and the benchmark: the grammar table's rows, read from the core's table
// test, and texts made by a seeded generator from pieces of the language, mistakes included.
//
// SPDX-License-Identifier: MIT
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');

// The rows' texts as written in the table, leaving out those with escapes (bytes that are not
// UTF-8 cannot come from a JavaScript string, and a NUL cannot pass through the tool's argv).
export function grammarTableTexts() {
  const source = readFileSync(join(root, 'tests/grammar_table_test.cpp'), 'utf8');
  const texts = [];
  for (const match of source.matchAll(/^\s*\{"((?:[^"\\]|\\.)*)"s?,\s*k[A-Z]\w*,/gm)) {
    if (!match[1].includes('\\')) texts.push(match[1]);
  }
  return texts;
}

const PIECES = [
  '%%ADD%%', '%%SUB%%', '%%MULT%%', '%%DIV%%', '%%IMULT%%', '%%IDIV%%', '%%MOD%%', '%%EQU%%',
  '%%DIFF%%', '%%GT%%', '%%LT%%', '%%LE%%', '%%GE%%', '%%AND%%', '%%OR%%', '%%XOR%%', '%%NOT%%',
  '%%OBRA%%', '%%OBRA%%', '%%CBRA%%', '%%CBRA%%', '1', '23', '4.5', '0.25', '1.2.3', '7x',
  '%%LVF_speed%%', '%%GVF_limit%%', '%%LBB_n%%', '%%GBB_m%%', '%%LBT_mode%%', '%%GBT_name%%',
  '%%auto%%', '%%a b%%', '%%é%%', '%%日本%%', '%%😀x%%', '%%', '%%abc', 'abc', '%', '%%%%',
  '%%LVF_%%', '%%lvf_x%%',
];
const SEPARATORS = [' ', ' ', ' ', '  ', '\t', ''];

// A small deterministic generator (mulberry32), so that a failure names a reproducible text.
function random(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function generatedTexts(count, seed = 1) {
  const next = random(seed);
  const pick = (list) => list[Math.floor(next() * list.length)];
  const texts = [];
  for (let i = 0; i < count; i++) {
    const n = 1 + Math.floor(next() * 9);
    let text = next() < 0.1 ? ' ' : '';
    for (let k = 0; k < n; k++) text += (k ? pick(SEPARATORS) : '') + pick(PIECES);
    texts.push(text);
  }
  return texts;
}
