// Where the time of the module's check goes: runs check through the API on one class of the texts
// that the native side of the benchmark wrote (or the empty text, raw through the module's
// export, for the fixed cost of a check inside it), times it as check.js does, then runs it for
// four seconds under V8's sampling profiler and prints the share of samples of each function, its
// own time only. The module's functions have names when it was linked with --profiling-funcs
// (CEXPR_WASM_DIR names that build).
// Usage: node profile.js TEXTS_FILE short|medium|empty
//
// SPDX-License-Identifier: MIT
import { readFileSync } from 'node:fs';
import { Session } from 'node:inspector/promises';
import { createRequire } from 'node:module';
import { join } from 'node:path';

import { bindCexpr, moduleMaker } from '../wasm/api.js';
import { wasmDir } from '../wasm/node.js';

const [textsFile, which] = process.argv.slice(2);
const classes = {};
let current = null;
for (const line of readFileSync(textsFile, 'utf8').split('\n')) {
  if (line.startsWith('# ')) classes[(current = line.slice(2))] = [];
  else if (line && current) classes[current].push(line);
}

const factory = createRequire(import.meta.url)(join(wasmDir, 'cexpr_wasm.js'));
const make = moduleMaker(factory, await WebAssembly.compile(readFileSync(join(wasmDir, 'cexpr_wasm.wasm'))));
// A call of run checks perRun texts.
const perRun = which === 'empty' ? 64 : classes[which].length;
let run;
if (which === 'empty') {
  const m = make();
  const input = m._malloc(16);
  run = () => {
    let n = 0;
    for (let i = 0; i < perRun; i++) n += m._cexpr_check(input, 0, 1);
    return n;
  };
} else {
  const cexpr = bindCexpr(make);
  const texts = classes[which];
  run = () => {
    let n = 0;
    for (const t of texts) n += cexpr.check(t).tokens.length;
    return n;
  };
}

// Timed first, without the profiler, as check.js times: the fastest of fifteen rounds of 0.1 s.
let sink = 0;
const rounds = [];
for (let round = 0; round < 15; round++) {
  let runs = 0;
  const begin = process.hrtime.bigint();
  let spent = 0n;
  do {
    sink += run();
    runs += perRun;
    spent = process.hrtime.bigint() - begin;
  } while (spent < 100_000_000n);
  rounds.push(Number(spent) / runs);
}
console.log(`${Math.min(...rounds).toFixed(0)} ns a text; samples of each function, its own time:`);

const session = new Session();
session.connect();
await session.post('Profiler.enable');
await session.post('Profiler.setSamplingInterval', { interval: 50 });
await session.post('Profiler.start');
const start = Date.now();
while (Date.now() - start < 4000) sink += run();
const { profile } = await session.post('Profiler.stop');

const self = new Map();
let total = 0;
for (const node of profile.nodes) {
  const name = node.callFrame.functionName || `(anonymous ${node.callFrame.url.split('/').pop()})`;
  self.set(name, (self.get(name) ?? 0) + (node.hitCount ?? 0));
  total += node.hitCount ?? 0;
}
for (const [name, hits] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 15)) {
  console.log(`${((100 * hits) / total).toFixed(1).padStart(5)} %  ${name}`);
}
if (sink === -1) console.log('');
