// The module's side of the playground's benchmark: check through the JavaScript API, result
// objects included, on the texts that the native side wrote, timed as the native side times
// them (the fastest of fifteen rounds of at least 0.1 s each, which on a shared machine is the
// round least disturbed by other work). Prints one JSON object.
// Usage: node check.js TEXTS_FILE
//
// SPDX-License-Identifier: MIT
import { readFileSync } from 'node:fs';

import { createCexpr } from '../wasm/node.js';

const classes = {};
let current = null;
for (const line of readFileSync(process.argv[2], 'utf8').split('\n')) {
  if (line.startsWith('# ')) classes[(current = line.slice(2))] = [];
  else if (line && current) classes[current].push(line);
}

const cexpr = await createCexpr();
let sink = 0;

function nanosecondsPerText(texts, check) {
  const rounds = [];
  for (let round = 0; round < 15; round++) {
    let runs = 0;
    const start = process.hrtime.bigint();
    let spent = 0n;
    do {
      for (const text of texts) sink += check(text);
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
    check_ns: nanosecondsPerText(texts, (t) => cexpr.check(t).tokens.length),
    variables_ns: nanosecondsPerText(texts, (t) => cexpr.variables(t).length),
  };
}
if (sink === -1) console.log('');
console.log(JSON.stringify(out));
