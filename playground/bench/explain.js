// What an explained evaluation costs the page over a plain one: evaluate and explain through the
// JavaScript API, result objects included, on the texts the native side of the playground's
// benchmark wrote (playground/bench/run writes them), each variable given a value of its kind.
// Timed as check.js times (the fastest of fifteen rounds of at least 0.1 s). Prints one JSON
// object: for each class the texts that gave a value, the parts a text and the two times.
// Usage: node explain.js TEXTS_FILE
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

function nanosecondsPerText(cases, f) {
  const rounds = [];
  for (let round = 0; round < 15; round++) {
    let runs = 0;
    const start = process.hrtime.bigint();
    let spent = 0n;
    do {
      for (const [text, values] of cases) sink += f(text, values);
      runs += cases.length;
      spent = process.hrtime.bigint() - start;
    } while (spent < 100_000_000n);
    rounds.push(Number(spent) / runs);
  }
  return Math.min(...rounds);
}

const out = {};
for (const [name, texts] of Object.entries(classes)) {
  const cases = texts.map((text) => [text, Object.fromEntries(cexpr.variables(text)
    .map((v) => [v.prefix + v.name, v.kind === 'numeric' ? 2.5 : 'auto']))]);
  const explained = cases.map(([t, v]) => cexpr.explain(t, v));
  out[name] = {
    texts: cases.length,
    values: explained.filter((x) => x.ok).length,
    parts: explained.reduce((n, x) => n + x.parts.length, 0) / cases.length,
    evaluate_ns: nanosecondsPerText(cases, (t, v) => (cexpr.evaluate(t, v).ok ? 1 : 0)),
    explain_ns: nanosecondsPerText(cases, (t, v) => cexpr.explain(t, v).parts.length),
  };
}
if (sink === -1) console.log('');
console.log(JSON.stringify(out));
