// The server's diagnostics against the native tool's verdicts: a seeded generator writes a few
// thousand lines, `cexpr check --json -f` judges each, and the server, given the same text, must
// put the same error with the same message on the same bytes of the same line, the early-end
// warning on the token where the expression ended, and nothing on clean or skipped lines. Run
// once with UTF-8 columns and once with UTF-16 columns over non-ASCII lines.
//
// SPDX-License-Identifier: MIT
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { connect } = require('./client');

const tool = process.env.CEXPR_TOOL || path.resolve(__dirname, '../../build/tools/cexpr');

// A small seeded generator (mulberry32), so a failing run repeats exactly.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const keywords = ['ADD', 'SUB', 'MULT', 'DIV', 'IDIV', 'IMULT', 'MOD', 'DIFF', 'AND', 'OR', 'XOR',
  'NOT', 'GT', 'GE', 'LT', 'LE', 'EQU', 'OBRA', 'CBRA'].map((k) => `%%${k}%%`);
const prefixes = ['LVF_', 'GVF_', 'LBT_', 'GBT_', 'LBB_', 'GBB_'];
const numbers = ['0', '3', '42', '1.5', '.5', '7.', '1000000', '0.000001'];
const texts = ['%%auto%%', '%%hello%%', '%%x%%', '%%%%'];
const malformed = ['%%open', 'abc', '1.2.3', '%%', '%%ADD', 'ADD%%', '%%lvf_x%%', '%%LVF%%',
  '%%LVF_%%', '1..2', '%%GT%%%%', '"q"', '-1', '\t'];
const nonAscii = ['%%日本%%', '%%héllo%%', '%%😀%%', '%%LBT_naïve%%', '%%LVF_速度%%', '日本',
  'é', '%%a😀b%%', '%%🎉'];

function piece(next, extra) {
  const r = next();
  const pick = (list) => list[Math.floor(next() * list.length)];
  if (extra && r < 0.25) return pick(extra);
  if (r < 0.4) return pick(keywords);
  if (r < 0.55) return pick(numbers);
  if (r < 0.75) return `%%${pick(prefixes)}${pick(['x', 'speed', 'mode', 'a1'])}%%`;
  if (r < 0.85) return pick(texts);
  return pick(malformed);
}

function line(next, extra) {
  const r = next();
  if (r < 0.03) return '';
  if (r < 0.05) return '   ';
  if (r < 0.07) return `# ${piece(next, extra)}`;
  if (r < 0.09) return `  \t# ${piece(next, extra)} %%GT%%`;
  const count = r < 0.95 ? 1 + Math.floor(next() * 6) : 20 + Math.floor(next() * 60);
  let out = next() < 0.1 ? ' ' : '';
  for (let i = 0; i < count; ++i) {
    if (i > 0) out += ['', ' ', ' ', ' ', ' ', '  '][Math.floor(next() * 6)];
    out += piece(next, extra);
  }
  return next() < 0.05 ? `${out} ` : out;
}

// The lines of a document; a few end with CRLF.
function generate(seed, count, extra) {
  const next = random(seed);
  const lines = [];
  for (let i = 0; i < count; ++i) lines.push(line(next, extra));
  return lines.map((l, i) => (i % 997 === 5 ? `${l}\r` : l));
}

// One JSON object a line from a tool subcommand run over a file.
function runTool(subcommand, file) {
  let out;
  try {
    out = execFileSync(tool, [subcommand, '--json', '-f', file], { maxBuffer: 1 << 28 });
  } catch (e) {
    // Exit status 1 says some line has an error; the output is complete all the same.
    if (e.status !== 1) throw e;
    out = e.stdout;
  }
  return out.toString().split('\n').filter(Boolean).map((json) => JSON.parse(json));
}

// The tool's verdict on every line it checked, by 0-based line, with the span of the token
// flagged as ending the expression (from `cexpr tokens`) on lines that end early.
function nativeVerdicts(text) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'cexpr-native-'));
  const file = path.join(dir, 'lines.cexpr');
  fs.writeFileSync(file, text);
  try {
    const verdicts = new Map();
    for (const v of runTool('check', file)) verdicts.set(v.line - 1, v);
    for (const t of runTool('tokens', file)) {
      if (t.type === 'token' && t.ends_expression) verdicts.get(t.line - 1).endedToken = t.span;
    }
    return verdicts;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The column of a byte offset of a line in the given encoding; an offset inside a character
// counts as that character's start.
function column(lineText, byteOffset, encoding) {
  if (encoding === 'utf-8') return byteOffset;
  let bytes = 0;
  let units = 0;
  for (const ch of lineText) {
    const size = Buffer.byteLength(ch);
    if (bytes + size > byteOffset) break;
    bytes += size;
    units += ch.length;
  }
  return units;
}

function byteLength(s) {
  return Buffer.byteLength(s);
}

// Compares the server's diagnostics with the tool's verdicts, line by line; returns how many
// lines of each status were seen.
function compare(lines, verdicts, diagnostics, encoding) {
  const byLine = new Map();
  for (const d of diagnostics) {
    assert.equal(d.range.start.line, d.range.end.line, `diagnostic across lines: ${JSON.stringify(d)}`);
    if (!byLine.has(d.range.start.line)) byLine.set(d.range.start.line, []);
    byLine.get(d.range.start.line).push(d);
  }
  const seen = { ok: 0, error: 0, warning: 0, skipped: 0 };
  for (let i = 0; i < lines.length; ++i) {
    const text = lines[i].replace(/\r$/, '');
    const v = verdicts.get(i);
    const got = byLine.get(i) ?? [];
    const where = `line ${i + 1} ${JSON.stringify(lines[i])}: ${JSON.stringify(got)} vs ${JSON.stringify(v)}`;
    const col = (b) => column(text, b, encoding);
    if (!v) {
      ++seen.skipped;
      assert.deepEqual(got, [], where);
    } else if (v.status === 'error') {
      ++seen.error;
      assert.equal(got.length, 1, where);
      const [d] = got;
      assert.equal(d.severity, 1, where);
      assert.equal(d.code, v.name, where);
      assert.equal(d.message, v.message, where);
      assert.deepEqual([d.range.start.character, d.range.end.character],
        [col(v.span[0]), col(v.span[1])], where);
    } else if (v.status === 'warning') {
      ++seen.warning;
      const warnings = got.filter((d) => d.severity === 2);
      const rest = got.filter((d) => d.severity !== 2);
      assert.equal(warnings.length, 1, where);
      assert.equal(warnings[0].message, v.warning, where);
      const start = col(v.ended_at);
      assert.equal(v.endedToken[0], v.ended_at, where);
      assert.deepEqual([warnings[0].range.start.character, warnings[0].range.end.character],
        [start, col(v.endedToken[1])], where);
      const trimmedEnd = col(byteLength(text.replace(/[ ]+$/, '')));
      // Only the unread rest, marked so, may come with it.
      assert.equal(rest.length, 1, where);
      assert.equal(rest[0].severity, 4, where);
      assert.deepEqual(rest[0].tags, [1], where);
      assert.deepEqual([rest[0].range.start.character, rest[0].range.end.character],
        [start, trimmedEnd], where);
    } else {
      assert.equal(v.status, 'ok', where);
      ++seen.ok;
      assert.deepEqual(got, [], where);
    }
  }
  return seen;
}

async function check(lines, encoding) {
  const text = lines.join('\n');
  const verdicts = nativeVerdicts(text);
  const client = await connect({ encodings: [encoding] });
  try {
    assert.equal(client.init.capabilities.positionEncoding, encoding);
    const uri = `file:///work/native-${encoding}.cexpr`;
    const published = await client.open(uri, text);
    return compare(lines, verdicts, published.diagnostics, encoding);
  } finally {
    await client.close();
  }
}

// Lines at the edges of what the generator reaches: blanks and comments with and without CR, an
// error at the end of the text, an expression complete before trailing blanks.
const pinned = [
  '', ' ', '\t\t', '\r', '#', '# x\r', '  # %%GT%%', '%%OBRA%% 1', '%%OBRA%% 1\r', '1 2 %%oops',
  '3 4 ', '3 4\t', '%%ADD', '%%', '%%LVF_speed%% %%GT%% 3\r', ' %%GT%%',
  '%%OBRA%% %%LVF_x%% %%CBRA%% %%CBRA%%',
];
const pinnedNonAscii = [
  '%%日本%% %%EQU%% %%😀%%\r', '%%😀%% 1', '%%😀%% %%EQU%% %%a%% 😀 ', '日本 %%GT%%',
  '%%LBT_naïve%% %%EQU%% %%é%%', '%%OBRA%% %%LBT_速%% %%EQU%% %%🎉%%', '%%🎉',
];

test('the server reports every line as the native tool does, in UTF-8 columns', async () => {
  const lines = [...pinned, ...generate(20261223, 4000)];
  const seen = await check(lines, 'utf-8');
  // The generator must reach every kind of verdict, or the comparison proves little.
  for (const kind of ['ok', 'error', 'warning', 'skipped']) assert.ok(seen[kind] > 20, `${kind}: ${JSON.stringify(seen)}`);
});

test('the server converts the native byte spans to UTF-16 columns on non-ASCII lines', async () => {
  const lines = [...pinnedNonAscii,
    ...generate(7, 400, nonAscii).filter((l) => /[^\x00-\x7f]/.test(l))];
  assert.ok(lines.length > 100, `${lines.length} non-ASCII lines`);
  const seen = await check(lines, 'utf-16');
  for (const kind of ['ok', 'error', 'warning']) assert.ok(seen[kind] > 5, `${kind}: ${JSON.stringify(seen)}`);
});
