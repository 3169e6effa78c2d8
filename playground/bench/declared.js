// Declared variables in the module, on the texts that the native side of the benchmark wrote:
// check through the API without declarations, with declarations of every variable the texts use
// (the common case: a lookup per variable), and with declarations of names one letter off every
// one of them (each use a finding, with a suggestion); then the load of declarations of 1,000,
// 10,000 and 100,000 names and of the page's limit, 1 MiB. Timed as check.js times its checks
// (a load is the fastest of fifteen). Prints one JSON object. Usage: node declared.js TEXTS_FILE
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

const fileOf = (names) => JSON.stringify({ variables: Object.fromEntries(names.map((n) => [n, { doc: `the ${n}` }])) });

const out = { classes: {}, loads: {} };
for (const [name, texts] of Object.entries(classes)) {
  const used = [...new Set(texts.flatMap((t) => cexpr.variables(t).map((v) => v.prefix + v.name)))];
  const declared = cexpr.declarations(fileOf(used));
  const near = cexpr.declarations(fileOf(used.map((n) => `${n}x`)));
  const all = { declarations: declared };
  const none = { declarations: near };
  out.classes[name] = {
    variables: used.length,
    findings_near: texts.reduce((n, t) => n + cexpr.check(t, none).diagnostics.length, 0) / texts.length,
    check_ns: nanosecondsPerText(texts, (t) => cexpr.check(t).tokens.length),
    declared_ns: nanosecondsPerText(texts, (t) => cexpr.check(t, all).diagnostics.length),
    near_ns: nanosecondsPerText(texts, (t) => cexpr.check(t, none).diagnostics.length),
  };
}

function loadMs(json) {
  let best = Infinity;
  for (let round = 0; round < 15; round++) {
    const start = process.hrtime.bigint();
    sink += cexpr.declarations(json).size;
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
  }
  return best;
}
for (const count of [1000, 10000, 100000]) {
  const json = fileOf(Array.from({ length: count }, (_, i) => `LVF_signal_${i}`));
  out.loads[`${count} names`] = { bytes: Buffer.byteLength(json), ms: loadMs(json) };
}
// The page's limit, filled with names and docs as above.
const names = [];
for (let bytes = 16, i = 0; ; i++) {
  const n = `GBT_name_${i}`;
  bytes += Buffer.byteLength(`"${n}":{"doc":"the ${n}"},`);
  if (bytes > 1024 * 1024) break;
  names.push(n);
}
const limit = fileOf(names);
out.loads['1 MiB'] = { bytes: Buffer.byteLength(limit), names: names.length, ms: loadMs(limit) };

if (sink === -1) console.log('');
console.log(JSON.stringify(out));
