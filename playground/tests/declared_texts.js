// Declarations and texts for the comparison of the module's declared variables with the native
// tool, made by a seeded generator: sets of declared variables (names and values beyond ASCII
// among them) with texts that use them as declared, misspelt, or not at all, compared with
// values as listed or misspelt, well formed or broken; and cexpr.json texts with problems of
// every kind the loader reports, placed on lines of their own or not, some not JSON at all.
//
// SPDX-License-Identifier: MIT
import { random } from './texts.js';

const PREFIXES = ['LVF_', 'GVF_', 'LBB_', 'GBB_', 'LBT_', 'GBT_'];
const BASES = ['speed', 'limit', 'mode', 'name', 'état', '日本', 'x y', 'a1', 'speed2', 'temp', 'tempo',
  'é😀', 'Mode', 'rate', 'state', 'gear', 'door_open', 'v'];
const VALUES = ['auto', 'manual', 'hello world', 'é', 'idle', 'on', 'off', 'sport', 'eco', '😀 go', 'a', 'ab',
  'ba', 'état'];
const DOCS = ['vehicle speed in km/h', 'drive mode', '', 'a "quoted" word\nand a line', 'é😀 \\ tab\t', 'x'];
// What a misspelling puts in.
const LETTERS = ['a', 'e', 'o', 's', 'x', '_', '1', 'é', 'E'];

const isText = (prefix) => prefix === 'LBT_' || prefix === 'GBT_';

function picker(next) {
  return (list) => list[Math.floor(next() * list.length)];
}

// One or two edits of a word, by characters: a deletion, an insertion, a change or a swap.
function misspell(word, next) {
  const pick = picker(next);
  let chars = [...word];
  const edits = next() < 0.7 ? 1 : 2;
  for (let e = 0; e < edits; e++) {
    const at = Math.floor(next() * (chars.length + 1));
    const op = next();
    if (op < 0.3 && chars.length > 1) chars.splice(Math.min(at, chars.length - 1), 1);
    else if (op < 0.6) chars.splice(at, 0, pick(LETTERS));
    else if (op < 0.85 && chars.length > 0) chars[Math.min(at, chars.length - 1)] = pick(LETTERS);
    else if (chars.length > 1) {
      const i = Math.min(at, chars.length - 2);
      chars = [...chars.slice(0, i), chars[i + 1], chars[i], ...chars.slice(i + 2)];
    }
  }
  return chars.join('');
}

// count sets, each {json, variables: [{name, values}]}; one in five strict, the last one with
// many names, so that suggestions search among names of about the same length.
export function declarationSets(count, seed = 11) {
  const next = random(seed);
  const pick = picker(next);
  const sets = [];
  for (let s = 0; s < count; s++) {
    const many = s === count - 1;
    const wanted = many ? 3000 : 6 + Math.floor(next() * 14);
    const variables = [];
    const seen = new Set();
    for (let tries = 0; variables.length < wanted && tries < wanted * 4; tries++) {
      const prefix = pick(PREFIXES);
      const base = many ? `${pick(BASES)}${Math.floor(next() * 2000)}` : pick(BASES);
      const name = prefix + base;
      if (seen.has(name)) continue;
      seen.add(name);
      let values = null;
      if (isText(prefix) && next() < 0.6) {
        values = [...new Set(Array.from({ length: 1 + Math.floor(next() * 4) }, () => pick(VALUES)))];
      }
      variables.push({ name, doc: pick(DOCS), values });
    }
    const file = { variables: {} };
    for (const v of variables) {
      const body = {};
      if (v.doc !== '' || next() < 0.5) body.doc = v.doc;
      if (v.values) body.values = v.values;
      file.variables[v.name] = body;
    }
    if (next() < 0.2) file.strict = true;
    else if (next() < 0.3) file.strict = false;
    sets.push({ json: JSON.stringify(file, null, pick([undefined, 1, 2, '\t'])), variables, strict: file.strict === true });
  }
  return sets;
}

// count texts against a set: its variables as declared, misspelt (the name or a letter of the
// prefix) or unknown, in comparisons with listed, misspelt and other values, in joins and
// brackets; a sixth with a syntax error after some of that, some read past their end.
export function textsFor(set, count, seed = 12) {
  const next = random(seed);
  const pick = picker(next);
  const word = (content) => `%%${content}%%`;
  const variables = set.variables;
  const textVariables = variables.filter((v) => isText(v.name.slice(0, 4)));
  const listed = variables.flatMap((v) => v.values ?? []);
  function variable(text) {
    const pool = text ? textVariables : variables.filter((v) => !isText(v.name.slice(0, 4)));
    const r = next();
    const prefixes = text ? PREFIXES.slice(4) : PREFIXES.slice(0, 4);
    if (pool.length === 0 || r < 0.15) return word(pick(prefixes) + pick(BASES));
    const v = pick(pool);
    if (r < 0.55) return word(v.name);
    if (r < 0.65) return word(pick(prefixes) + v.name.slice(4));
    return word(v.name.slice(0, 4) + misspell(v.name.slice(4), next));
  }
  function literal() {
    const r = next();
    // More than 16 edits from every value: no suggestion.
    if (r < 0.05) return word('a text far longer than any value listed');
    if (listed.length === 0 || r < 0.15) return word(pick(VALUES));
    const value = pick(listed);
    return word(r < 0.6 ? value : misspell(value, next));
  }
  const wrap = (e) => (next() < 0.25 ? `%%OBRA%% ${e} %%CBRA%%` : e);
  function comparison() {
    const r = next();
    const op = word(pick(['EQU', 'EQU', 'DIFF', 'GT']));
    if (r < 0.45) return `${wrap(variable(true))} ${op} ${wrap(literal())}`;
    if (r < 0.65) return `${wrap(literal())} ${op} ${wrap(variable(true))}`;
    if (r < 0.75) return `${variable(true)} ${op} ${literal()} %%ADD%% ${literal()}`;
    if (r < 0.85) return `${variable(true)} %%ADD%% ${variable(true)} ${op} ${literal()}`;
    return `${variable(false)} ${word(pick(['GT', 'LT', 'EQU']))} ${next() < 0.5 ? '3' : variable(false)}`;
  }
  function condition(depth) {
    const r = next();
    if (depth <= 0 || r < 0.4) return comparison();
    if (r < 0.5) return `%%NOT%% ${condition(depth - 1)}`;
    return `%%OBRA%% ${condition(depth - 1)} %%CBRA%% ${word(pick(['AND', 'OR', 'XOR']))} ${condition(depth - 1)}`;
  }
  const texts = [];
  for (let i = 0; i < count; i++) {
    let text = condition(1 + Math.floor(next() * 3));
    const r = next();
    if (r < 0.1) text += pick([' %%ADD%%', ' %%OBRA%%', ' 1 abc', ' %%CBRA%% %%CBRA%%', ' %%GT%%']);
    else if (r < 0.17) text = `%%OBRA%% ${text}`;
    else if (r < 0.22) text += ` 2 ${variable(false)}`;
    texts.push(text);
  }
  return texts;
}

// Members of a variables object, good and bad, as JSON text: a name of each prefix, names without
// one or that no text can write, docs and values of the wrong types, values no text can write or
// listed twice, keys the format does not have.
const MEMBERS = [
  '"LVF_speed": {"doc": "vehicle speed"}', '"LBT_mode": {"doc": "drive mode", "values": ["auto", "manual"]}',
  '"GBT_é😀": {}', '"GVF_limit": {}', '"LBB_x y": {"doc": "é"}', '"GBB_n1": {"doc": ""}',
  '"speed": {}', '"lvf_x": {}', '"LVF_a%%b": {}', '"LVF_": {}', '"": {}', '"LVF_speed": {}',
  '"LVF_v": {"values": ["a"]}', '"LBT_w": 3', '"LBT_w2": null', '"LBT_w3": ["x"]',
  '"LBT_d": {"doc": 1}', '"LBT_d2": {"doc": ["x"]}', '"LBT_d3": {"doc": {"a": [1, {"b": 2}]}}',
  '"LBT_v": {"values": []}', '"LBT_v2": {"values": "auto"}', '"LBT_v3": {"values": [1, "a", null]}',
  '"LBT_v4": {"values": ["ADD", "LVF_x", "a%%b", "x%", "ok"]}', '"LBT_v5": {"values": ["a", "b", "a"]}',
  '"LBT_k": {"doc": "x", "type": "text", "doc": "y"}', '"LBT_k2": {"values": ["a"], "values": ["b"]}',
  '"GBT_\\u00e9\\ud83d\\ude00": {"doc": "\\"escaped\\"\\n"}',
];
const TOPS = ['"strict": true', '"strict": false', '"strict": "yes"', '"strict": 1', '"strict": null',
  '"version": 2', '"variables": {}', '"$schema": "x"'];
const SPACES = [' ', '', '\n', '\n  ', '\r\n', '\t', '\n\n    '];
const BROKEN = ['{', '}', '[', ']', ',', ':', '"', '\\', ' ', '0', 'a', 'é', '\n', 'tru'];

// count cexpr.json texts with problems; a fifth mangled by a byte or two, a few with a byte
// order mark, a few whose top level is not an object or has no "variables".
export function badFiles(count, seed = 13) {
  const next = random(seed);
  const pick = picker(next);
  const files = [];
  for (let f = 0; f < count; f++) {
    const sp = () => pick(SPACES);
    const members = Array.from({ length: Math.floor(next() * 7) }, () => pick(MEMBERS));
    const top = [`"variables":${sp()}{${sp()}${members.join(`,${sp()}`)}${sp()}}`];
    for (let t = Math.floor(next() * 3); t > 0; t--) top.splice(Math.floor(next() * (top.length + 1)), 0, pick(TOPS));
    let json = `{${sp()}${top.join(`,${sp()}`)}${sp()}}${pick(['', '\n', '\r\n'])}`;
    const r = next();
    if (r < 0.05) json = pick(['[]', '3', '"x"', '{}', '{"variables": []}', '{"strict": true}', '', ' ', 'null']);
    else if (r < 0.25) {
      for (let k = 1 + Math.floor(next() * 2); k > 0; k--) {
        const at = Math.floor(next() * (json.length + 1));
        json = next() < 0.5 ? json.slice(0, at) + json.slice(at + 1) : json.slice(0, at) + pick(BROKEN) + json.slice(at);
      }
    }
    if (next() < 0.05) json = `\ufeff${json}`;
    files.push(json);
  }
  return files;
}
