// The native tool's JSON answers for many texts at once. A text goes in a file, one a line, read
// with -f by one run of the tool, unless the tool would read it otherwise there: a line with an
// LF, one that ends in CR (taken for a CRLF ending) and one that the tool skips (blank, or "#"
// first) go as an argument, one run each. A text that can be neither (an argument cannot hold
// a NUL) gets no answer.
//
// SPDX-License-Identifier: MIT
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';

export const tool = resolve(process.env.CEXPR_TOOL || 'build/tools/cexpr');

const run = promisify(execFile);
const jsonLines = (out) => out.split('\n').filter(Boolean).map((line) => JSON.parse(line));

function skippedLine(text) {
  const first = text.search(/[^ \t]/);
  return first < 0 || text[first] === '#';
}
export const asLine = (text) => !text.includes('\n') && !text.endsWith('\r') && !skippedLine(text);
export const asArgument = (text) => !text.includes('\0');

// Runs the tool: its exit status, standard output and standard error.
export async function runTool(args) {
  return run(tool, args, { maxBuffer: 1 << 30 }).then(({ stdout, stderr }) => ({ status: 0, stdout, stderr }), (e) => {
    if (typeof e.code !== 'number') throw e;
    return { status: e.code, stdout: e.stdout, stderr: e.stderr };
  });
}

// Runs the tool and returns its JSON lines. A text with an error makes it exit 1, and a
// declarations file with an error 2 after reading the texts all the same: answers too.
async function tool1(args) {
  const { status, stdout, stderr } = await runTool(args);
  if (status !== 0 && status !== 1 && !(status === 2 && stdout !== '')) {
    throw new Error(`${tool} ${args.join(' ')}: status ${status}: ${stderr}`);
  }
  return jsonLines(stdout);
}

// Runs jobs a few at a time.
export async function pool(jobs) {
  const results = new Array(jobs.length);
  let next = 0;
  const worker = async () => {
    while (next < jobs.length) {
      const i = next++;
      results[i] = await jobs[i]();
    }
  };
  await Promise.all(Array.from({ length: Math.min(8, availableParallelism()) }, worker));
  return results;
}

// For each text, the tool's JSON objects for `cexpr SUBCOMMAND --json [options]` (null for a
// text it cannot be given). groups: [{texts, options}], each group one file; the objects of a
// line are those that name it.
export async function answers(subcommand, groups) {
  const dir = mkdtempSync(join(tmpdir(), 'cexpr-native-'));
  try {
    const jobs = [];
    const places = [];
    groups.forEach(({ texts, options = [] }, g) => {
      const lines = [];
      texts.forEach((text, i) => {
        if (asLine(text)) {
          lines.push(text);
          places.push([g, i, 'line', lines.length]);
        } else if (asArgument(text)) {
          places.push([g, i, 'job', jobs.length]);
          jobs.push(() => tool1([subcommand, '--json', ...options, '--', text]));
        }
      });
      if (lines.length > 0) {
        const file = join(dir, `${g}.txt`);
        writeFileSync(file, lines.join('\n') + '\n');
        places.push([g, -1, 'file', jobs.length]);
        jobs.push(() => tool1([subcommand, '--json', ...options, '-f', file]));
      }
    });
    const outputs = await pool(jobs);
    const result = groups.map(({ texts }) => new Array(texts.length).fill(null));
    const byLine = new Map();
    for (const [g, , kind, at] of places) {
      if (kind !== 'file') continue;
      const lines = new Map();
      for (const o of outputs[at]) {
        if (!lines.has(o.line)) lines.set(o.line, []);
        lines.get(o.line).push(o);
      }
      byLine.set(g, lines);
    }
    for (const [g, i, kind, at] of places) {
      if (kind === 'job') result[g][i] = outputs[at];
      else if (kind === 'line') result[g][i] = byLine.get(g).get(at) ?? [];
    }
    return result;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
