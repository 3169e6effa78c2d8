// Where the time of the module's check goes, on the texts that the native side of the benchmark
// wrote (playground/bench/run leaves them in build-playground-bench/playground-texts.txt): the
// text's encoding into the module's memory alone, that and the parse (the module's export called
// directly, nothing decoded), and the whole check through the API. Timed as check.js times them.
// Prints one JSON object. Usage: node parts.js TEXTS_FILE
//
// SPDX-License-Identifier: MIT
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

import { bindCexpr, moduleMaker } from '../wasm/api.js';
import { wasmDir } from '../wasm/node.js';

const classes = {};
let current = null;
for (const line of readFileSync(process.argv[2], 'utf8').split('\n')) {
  if (line.startsWith('# ')) classes[(current = line.slice(2))] = [];
  else if (line && current) classes[current].push(line);
}

const factory = createRequire(import.meta.url)(join(wasmDir, 'cexpr_wasm.js'));
const compiled = await WebAssembly.compile(readFileSync(join(wasmDir, 'cexpr_wasm.wasm')));
const cexpr = bindCexpr(moduleMaker(factory, compiled));
// A module of its own for the raw calls, with an input buffer as the API keeps one.
const m = moduleMaker(factory, compiled)();
const capacity = 1 << 16;
const input = m._malloc(capacity);
const view = m.HEAPU8.subarray(input, input + capacity);
const encoder = new TextEncoder();
let sink = 0;

function nanosecondsPerText(texts, f) {
  const rounds = [];
  for (let round = 0; round < 15; round++) {
    let runs = 0;
    const start = process.hrtime.bigint();
    let spent = 0n;
    do {
      for (const text of texts) sink += f(text);
      runs += texts.length;
      spent = process.hrtime.bigint() - start;
    } while (spent < 100_000_000n);
    rounds.push(Number(spent) / runs);
  }
  return Math.min(...rounds);
}

const out = {};
for (const [name, texts] of Object.entries(classes)) {
  out[name] = {
    encode_ns: nanosecondsPerText(texts, (t) => encoder.encodeInto(t, view).written),
    parse_ns: nanosecondsPerText(texts, (t) => m._cexpr_check(input, encoder.encodeInto(t, view).written, 1)),
    check_ns: nanosecondsPerText(texts, (t) => cexpr.check(t).tokens.length),
  };
}
if (sink === -1) console.log('');
console.log(JSON.stringify(out));
