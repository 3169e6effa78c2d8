// The server's diagnostics against the native tool's verdicts: a seeded generator writes more
// than ten thousand lines of bytes (with bytes that are not UTF-8, NUL, tabs, astral characters,
// a leading BOM, and lines ended by LF, CRLF or a lone CR), `cexpr check --json -f` judges each
// line, and the server, given the document as an editor would send it, must put the same error
// with the same message on the same characters of the same line, the early-end warning on the
// token where the expression ended, and nothing on clean or skipped lines. Run once with UTF-8
// columns and once with UTF-16 columns.
//
// The tool reads bytes and ends lines at LF only; an editor sends text, with U+FFFD for each
// piece of a line that is not UTF-8, and the protocol ends lines at a lone CR too. So the tool
// is given the document's lines each ended by LF (CRLF where the document has it), and a byte
// offset of a line is compared as the column it has in the text the editor decoded.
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
  'é', '%%a😀b%%', '%%🎉', '%%𝄞%%', '\u{10FFFF}', '%%\uFEFF%%'];
// Bytes an editor cannot decode: a stray continuation byte, bytes that never start a sequence,
// truncated sequences, an encoded surrogate, an overlong form, a code point past U+10FFFF.
const notUtf8 = [[0x80], [0xff], [0xfe], [0xc3], [0xe2, 0x82], [0xed, 0xa0, 0x80], [0xc0, 0xaf],
  [0xf4, 0x90, 0x80, 0x80]].map((b) => Buffer.from(b));
const controls = ['\0', '\t', '%%a\0b%%', '1\t', '%%\t%%'];
const everything = [...nonAscii, ...notUtf8, ...controls];

function piece(next, extra) {
  const r = next();
  const pick = (list) => list[Math.floor(next() * list.length)];
  if (extra && r < 0.25) {
    const p = pick(extra);
    // Bytes that are not UTF-8 stand alone, or inside a word.
    return Buffer.isBuffer(p) && next() < 0.5 ? Buffer.concat([Buffer.from('%%'), p, Buffer.from('%%')]) : p;
  }
  if (r < 0.4) return pick(keywords);
  if (r < 0.55) return pick(numbers);
  if (r < 0.75) return `%%${pick(prefixes)}${pick(['x', 'speed', 'mode', 'a1'])}%%`;
  if (r < 0.85) return pick(texts);
  return pick(malformed);
}

function line(next, extra) {
  const bytes = (parts) => Buffer.concat(parts.map((p) => (Buffer.isBuffer(p) ? p : Buffer.from(p))));
  const r = next();
  if (r < 0.03) return Buffer.alloc(0);
  if (r < 0.05) return Buffer.from('   ');
  if (r < 0.07) return bytes(['# ', piece(next, extra)]);
  if (r < 0.09) return bytes(['  \t# ', piece(next, extra), ' %%GT%%']);
  const count = r < 0.95 ? 1 + Math.floor(next() * 6) : 20 + Math.floor(next() * 60);
  const parts = next() < 0.1 ? [' '] : [];
  for (let i = 0; i < count; ++i) {
    if (i > 0) parts.push(['', ' ', ' ', ' ', ' ', '  '][Math.floor(next() * 6)]);
    parts.push(piece(next, extra));
  }
  if (next() < 0.05) parts.push(' ');
  return bytes(parts);
}

// A document's lines (bytes, without their breaks) and the break after each: mostly LF, some
// CRLF, some a lone CR (never before an empty line, whose LF would make it a CRLF).
function generate(seed, count, extra) {
  const next = random(seed);
  const lines = [];
  for (let i = 0; i < count; ++i) lines.push(line(next, extra));
  const breaks = lines.map(() => {
    const r = next();
    return r < 0.8 ? '\n' : r < 0.9 ? '\r\n' : '\r';
  });
  for (let i = 0; i + 1 < lines.length; ++i) {
    if (breaks[i] === '\r' && lines[i + 1].length === 0) breaks[i] = '\n';
  }
  return { lines, breaks };
}

// Fixed lines given as text; a CR at the end stands for a CRLF break.
function fixed(texts) {
  return {
    lines: texts.map((t) => Buffer.from(t.replace(/\r$/, ''))),
    breaks: texts.map((t) => (t.endsWith('\r') ? '\r\n' : '\n')),
  };
}

function join(...documents) {
  return { lines: documents.flatMap((d) => d.lines), breaks: documents.flatMap((d) => d.breaks) };
}

// The document's bytes with the given breaks (none after the last line).
function assemble({ lines, breaks }, breakOf) {
  const parts = [];
  lines.forEach((l, i) => {
    parts.push(l);
    if (i + 1 < lines.length) parts.push(Buffer.from(breakOf(breaks[i])));
  });
  return Buffer.concat(parts);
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
function nativeVerdicts(bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'cexpr-native-'));
  const file = path.join(dir, 'lines.cexpr');
  fs.writeFileSync(file, bytes);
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

// The column, in the text an editor decodes from the line's bytes, of a byte offset of the line.
// Offsets the tool reports lie next to ASCII bytes or at the line's ends, so the prefix decodes
// as it does inside the whole line.
function column(lineBytes, byteOffset, encoding) {
  const prefix = lineBytes.subarray(0, byteOffset).toString('utf8');
  return encoding === 'utf-8' ? Buffer.byteLength(prefix) : prefix.length;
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
  assert.ok([...byLine.keys()].every((l) => l < lines.length), 'diagnostics past the last line');
  const seen = { ok: 0, error: 0, warning: 0, skipped: 0 };
  for (let i = 0; i < lines.length; ++i) {
    const bytes = lines[i];
    const v = verdicts.get(i);
    const got = byLine.get(i) ?? [];
    const where = `line ${i + 1} ${JSON.stringify(bytes.toString('latin1'))}: ${JSON.stringify(got)} vs ${JSON.stringify(v)}`;
    const col = (b) => column(bytes, b, encoding);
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
      let trimmed = bytes.length;
      while (trimmed > 0 && bytes[trimmed - 1] === 0x20) --trimmed;
      // Only the unread rest, marked so, may come with it.
      assert.equal(rest.length, 1, where);
      assert.equal(rest[0].severity, 4, where);
      assert.deepEqual(rest[0].tags, [1], where);
      assert.deepEqual([rest[0].range.start.character, rest[0].range.end.character],
        [start, col(trimmed)], where);
    } else {
      assert.equal(v.status, 'ok', where);
      ++seen.ok;
      assert.deepEqual(got, [], where);
    }
  }
  return seen;
}

async function check(document, encoding) {
  // The tool gets LF or CRLF after each line; the editor's text has the document's own breaks.
  const verdicts = nativeVerdicts(assemble(document, (b) => (b === '\r\n' ? b : '\n')));
  const text = assemble(document, (b) => b).toString('utf8');
  const client = await connect({ encodings: [encoding] });
  try {
    assert.equal(client.init.capabilities.positionEncoding, encoding);
    const uri = `file:///work/native-${encoding}.cexpr`;
    const published = await client.open(uri, text);
    return compare(document.lines, verdicts, published.diagnostics, encoding);
  } finally {
    await client.close();
  }
}

// Lines at the edges of what the generator reaches: blanks and comments with and without CR, an
// error at the end of the text, an expression complete before trailing blanks.
const pinned = fixed([
  '', ' ', '\t\t', '\r', '#', '# x\r', '  # %%GT%%', '%%OBRA%% 1', '%%OBRA%% 1\r', '1 2 %%oops',
  '3 4 ', '3 4\t', '%%ADD', '%%', '%%LVF_speed%% %%GT%% 3\r', ' %%GT%%',
  '%%OBRA%% %%LVF_x%% %%CBRA%% %%CBRA%%',
]);
const pinnedNonAscii = fixed([
  '%%日本%% %%EQU%% %%😀%%\r', '%%😀%% 1', '%%😀%% %%EQU%% %%a%% 😀 ', '日本 %%GT%%',
  '%%LBT_naïve%% %%EQU%% %%é%%', '%%OBRA%% %%LBT_速%% %%EQU%% %%🎉%%', '%%🎉', '1 \0', '%%\0%%',
]);
const bom = Buffer.from([0xef, 0xbb, 0xbf]);

// The document starts with a BOM, which both read as the first character of the first line.
function withBom(document) {
  const lines = [...document.lines];
  lines[0] = Buffer.concat([bom, lines[0]]);
  return { lines, breaks: document.breaks };
}

function census(document) {
  const has = (test) => document.lines.filter(test).length;
  return {
    notUtf8: has((l) => l.toString('utf8').includes('\ufffd')),
    nul: has((l) => l.includes(0)),
    tab: has((l) => l.includes(9)),
    astral: has((l) => /[\u{10000}-\u{10FFFF}]/u.test(l.toString('utf8'))),
    loneCr: document.breaks.filter((b) => b === '\r').length,
    crlf: document.breaks.filter((b) => b === '\r\n').length,
  };
}

for (const encoding of ['utf-8', 'utf-16']) {
  test(`the server reports every line as the native tool does, in ${encoding.toUpperCase()} columns`, async () => {
    const document = withBom(join(pinned, pinnedNonAscii,
      generate(encoding === 'utf-8' ? 20261223 : 7, 12000, everything)));
    assert.ok(document.lines.length > 10000);
    // The generator must reach every kind of verdict and of line, or the comparison proves little.
    for (const [kind, count] of Object.entries(census(document))) assert.ok(count > 100, `${kind}: ${count}`);
    const seen = await check(document, encoding);
    for (const kind of ['ok', 'error', 'warning', 'skipped']) assert.ok(seen[kind] > 100, `${kind}: ${JSON.stringify(seen)}`);
  });
}
