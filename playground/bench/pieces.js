// What each step of the module's check costs inside WebAssembly, against the same steps natively:
// a module built with playground/bench/pieces.cpp appended to its cexpr_wasm.cpp exports a call
// that does nothing, the one-call record check, the parse report counting its tokens, the report
// keeping them, and the module's own cexpr_check. Each is called directly on texts already in the
// module's memory (nothing encoded, nothing decoded), timed as check.js times the API. Prints one
// JSON object. Usage: node pieces.js WASM_DIR TEXTS_FILE (see pieces-run).
//
// SPDX-License-Identifier: MIT
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

import { moduleMaker } from '../wasm/api.js';

const [dir, textsFile] = process.argv.slice(2);
const classes = {};
let current = null;
for (const line of readFileSync(textsFile, 'utf8').split('\n')) {
  if (line.startsWith('# ')) classes[(current = line.slice(2))] = [];
  else if (line && current) classes[current].push(line);
}

const factory = createRequire(import.meta.url)(join(dir, 'cexpr_wasm.js'));
const m = moduleMaker(factory, await WebAssembly.compile(readFileSync(join(dir, 'cexpr_wasm.wasm'))))();
const encoder = new TextEncoder();
// Every text once in the module's memory, NUL-terminated for the record check.
const placed = (texts) => texts.map((text) => {
  const bytes = encoder.encode(text);
  const at = m._malloc(bytes.length + 1);
  m.HEAPU8.set(bytes, at);
  m.HEAPU8[at + bytes.length] = 0;
  return [at, bytes.length];
});
const pieces = {
  nothing: m._cexpr_piece_nothing,
  record: m._cexpr_piece_record,
  count: m._cexpr_piece_count,
  report: m._cexpr_piece_report,
  check: (at, length) => m._cexpr_check(at, length, 1),
};
let sink = 0;

function nanosecondsPerText(texts, f) {
  const rounds = [];
  for (let round = 0; round < 15; round++) {
    let runs = 0;
    const start = process.hrtime.bigint();
    let spent = 0n;
    do {
      for (const [at, length] of texts) sink += f(at, length);
      runs += texts.length;
      spent = process.hrtime.bigint() - start;
    } while (spent < 100_000_000n);
    rounds.push(Number(spent) / runs);
  }
  return Math.min(...rounds);
}

const out = {};
for (const [name, texts] of Object.entries(classes)) {
  const at = placed(texts);
  out[name] = Object.fromEntries(Object.entries(pieces).map(([piece, f]) => [`${piece}_ns`, nanosecondsPerText(at, f)]));
}
if (sink === -1) console.log('');
console.log(JSON.stringify(out));
