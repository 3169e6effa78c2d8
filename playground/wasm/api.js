// The JavaScript face of the WebAssembly module: check, variables, evaluate, explain and
// declarations on JavaScript strings, with results as plain objects (declared variables are in
// declared.js, explained evaluations in explain.js). The module leaves each answer in its memory
// (see cexpr_wasm.cpp), at places it describes itself; the names, messages and enumeration sizes
// are read from it once and kept. Positions are bytes of the text's UTF-8 form, as the library counts
// them, and also UTF-16 code units (startUtf16, endUtf16, ...) for editors. This file runs
// unchanged in node and in browsers.
//
// An abort inside the module (it ran out of memory, say) leaves that instance unusable: the call
// throws a CexprAbortError and the next call runs on a fresh instance, made from the compiled
// module without waiting. Texts longer than MAX_TEXT_BYTES, and variables that take more, are
// refused with a RangeError before any work starts.
//
// SPDX-License-Identifier: MIT
import { bindDeclared } from './declared.js';
import { bindExplain } from './explain.js';

export { CexprDeclarations } from './declared.js';

// 16 MiB. The check of a text this long with as many tokens as it can hold (4 Mi) takes about
// 330 MiB of the module's memory, which may grow to 2 GiB.
export const MAX_TEXT_BYTES = 16 * 1024 * 1024;

// A buffer for texts that held more than this is given back when a much shorter text follows.
const KEPT_INPUT_BYTES = 64 * 1024;

// What a call throws when the module aborted during it, which it does when it runs out of memory;
// `cause` is what the module threw.
export class CexprAbortError extends Error {
  constructor(call, cause) {
    super(`cexpr ${call}: the WebAssembly module aborted (out of memory, or another failure ` +
      'inside it); the next call runs on a fresh instance', { cause });
    this.name = 'CexprAbortError';
  }
}

// The kind of a value as an error message names it.
export function describeKind(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'an array';
  switch (typeof value) {
    case 'undefined': return 'undefined';
    case 'number': return 'a number';
    case 'bigint': return 'a bigint';
    case 'boolean': return 'a boolean';
    case 'string': return 'a string';
    case 'symbol': return 'a symbol';
    case 'function': return 'a function';
    default: {
      const name = Object.getPrototypeOf(value)?.constructor?.name;
      return name && name !== 'Object' ? `an object (${name})` : 'an object';
    }
  }
}

// The length of the string's UTF-8 form, as TextEncoder writes it.
function utf8Length(text) {
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c < 0xdc00 && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      n += 4;
      i++;
    } else n += 3;
  }
  return n;
}

// Refuses what is not a string, and a text over the limit before anything is written for it.
// Only a text of more than a third of the limit in UTF-16 units can be over it. `what` names the
// text in messages.
function expectText(call, text, what = 'the text') {
  if (typeof text !== 'string') {
    throw new TypeError(`cexpr ${call}: ${what} must be a string, not ${describeKind(text)}`);
  }
  if (text.length > MAX_TEXT_BYTES / 3) {
    const bytes = text.length > MAX_TEXT_BYTES ? text.length : utf8Length(text);
    if (bytes > MAX_TEXT_BYTES) {
      throw new RangeError(`cexpr ${call}: ${what} takes ${text.length > MAX_TEXT_BYTES ? 'at least ' : ''}` +
        `${bytes} bytes as UTF-8; the module takes texts up to ${MAX_TEXT_BYTES} bytes`);
    }
  }
}

// Makes fresh module instances, synchronously, from emscripten's factory and the compiled
// WebAssembly module. The module prints nothing: what goes wrong is thrown.
export function moduleMaker(factory, compiled) {
  return () => {
    const m = {
      print() {},
      printErr() {},
      instantiateWasm(imports, receive) {
        const instance = new WebAssembly.Instance(compiled, imports);
        receive(instance, compiled);
        return instance.exports;
      },
    };
    factory(m).catch(() => {});
    if (!m.calledRun) throw new Error('cexpr: the WebAssembly module did not start');
    return m;
  };
}

// For a text with bytes beyond ASCII and no lone surrogate: the UTF-16 index of each UTF-8 byte
// offset, as TextEncoder writes the string.
function utf16Offsets(text, byteLength) {
  const map = new Uint32Array(byteLength + 1);
  let b = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    const n = c < 0x80 ? 1 : c < 0x800 ? 2 : c >= 0xd800 && c < 0xdc00 ? 4 : 3;
    for (let k = 0; k < n; k++) map[b + k] = i;
    b += n;
    if (n === 4) i++;
  }
  map[b] = text.length;
  return map;
}

// The string as TextEncoder encodes it: a lone surrogate becomes U+FFFD, which has the same
// length in UTF-16, so slices of the result are the texts of the bytes.
const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;
const wellFormed = (text) => text.replace(LONE_SURROGATE, '\ufffd');

// The fields of the module's layout table (cexpr_layout), in its order.
const LAYOUT = [
  'check', 'code', 'position', 'detail', 'endedAt', 'stoppedAt', 'offendingStart', 'offendingEnd',
  'tokenCount', 'tokens', 'variableCount', 'variables',
  'token', 'tokenToken', 'tokenVarType', 'tokenSpan', 'tokenContent', 'tokenText',
  'variable', 'variableToken', 'variableVarType', 'variableName',
  'evaluate', 'ok', 'kind', 'failedToken', 'spanStart', 'spanEnd', 'bytesLength', 'bytes', 'number',
];

// What every instance of the module has alike: its layout, names and messages.
function readTables(m) {
  const str = (ptr) => m.UTF8ToString(ptr);
  const count = m._cexpr_layout_size();
  if (count !== LAYOUT.length) throw new Error(`cexpr: the module's layout has ${count} fields`);
  const at = m._cexpr_layout() >> 2;
  // In 32-bit words. Made whole at once, so that its fields are read as fast as an object literal's.
  const words = Object.fromEntries(LAYOUT.map((name, i) => [name, m.HEAP32[at + i] >> 2]));
  const counts = m._cexpr_counts() >> 2;
  const [codes, tokenValues, varTypes, details] = m.HEAP32.subarray(counts, counts + 4);
  const list = (n, f) => Array.from({ length: n }, (_, i) => str(f(i)));
  const codeNames = list(codes, m._cexpr_code_name);
  const messages = [];
  for (let c = 0; c < codes; c++) {
    for (let d = 0; d < details; d++) messages.push(str(m._cexpr_message(c, d)));
  }
  const tokenNames = list(tokenValues, m._cexpr_token_name);
  return {
    words,
    counts: { codes, tokenValues, varTypes, messageDetails: details },
    codeNames,
    messages,
    tokenNames,
    keywords: list(tokenValues, m._cexpr_keyword),
    varTypeNames: list(varTypes, m._cexpr_var_type_name),
    prefixes: list(varTypes, m._cexpr_var_prefix),
    numericVariable: tokenNames.indexOf('TOKEN_NUMVAR'),
    endedEarlyMessage: str(m._cexpr_ended_early_message()),
    kindNames: [],
    failureNames: [],
  };
}

// makeModule: a function that returns a fresh, started instance of the module (moduleMaker).
export function bindCexpr(makeModule) {
  const encoder = new TextEncoder();
  // A text value or message may begin with U+FEFF, which is a character here, not a mark.
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  let tables = null;
  let session = null;

  function open() {
    const m = makeModule();
    tables ??= readTables(m);
    session = { m, input: 0, capacity: 0, view: null };
    return session;
  }

  // Drops the instance after anything thrown from inside it.
  function aborted(call, e) {
    session = null;
    return new CexprAbortError(call, e);
  }

  // What to throw for an error caught around calls into the instance: the API's own errors (its
  // messages start with "cexpr ") as they are, anything else as an abort.
  function guarded(call, e) {
    if (e instanceof Error && !(e instanceof CexprAbortError) && e.message.startsWith('cexpr ')) return e;
    return aborted(call, e);
  }

  // Writes the text's UTF-8 form into the session's input buffer; returns its length in bytes.
  // The buffer grows as texts need and shrinks again after a long one.
  function put(s, call, text) {
    const need = text.length * 3;
    if (need > s.capacity || (s.capacity > KEPT_INPUT_BYTES && need * 4 < s.capacity)) {
      if (s.input) s.m._free(s.input);
      s.input = 0;
      s.capacity = Math.max(need, 256);
      s.input = s.m._malloc(s.capacity);
      if (!s.input) {
        s.capacity = 0;
        throw new RangeError(`cexpr ${call}: no memory for a text of ${text.length} characters`);
      }
      s.view = null;
    }
    // A view of memory that has grown since is detached, and empty.
    if (s.view === null || s.view.length === 0) s.view = s.m.HEAPU8.subarray(s.input, s.input + s.capacity);
    return encoder.encodeInto(text, s.view).written;
  }

  // Places in UTF-16 code units for a text beyond ASCII: its well-formed form and the map.
  function forms(text, bytes) {
    if (bytes === text.length) return null;
    const formed = wellFormed(text);
    return { text: formed, map: utf16Offsets(formed, bytes) };
  }

  // f: the text's forms (forms(text, bytes)).
  function decodeCheck(m, text, f, header) {
    const t = tables;
    const w = t.words;
    const h = m.HEAP32;
    const at = header >> 2;
    const code = h[at + w.code];
    const position = h[at + w.position];
    const stoppedAt = h[at + w.stoppedAt];
    const offStart = h[at + w.offendingStart];
    const offEnd = h[at + w.offendingEnd];
    const count = h[at + w.tokenCount];
    const tokens = new Array(count);
    const stride = w.token;
    const keywords = t.keywords;
    const oToken = w.tokenToken;
    const oVarType = w.tokenVarType;
    const oSpan = w.tokenSpan;
    const oText = w.tokenText;
    let q = h[at + w.tokens] >> 2;
    // A span is two words, its start and its end (cexpr_wasm.cpp asserts it).
    if (f === null) {
      for (let i = 0; i < count; i++, q += stride) {
        const token = h[q + oToken];
        const varType = h[q + oVarType];
        const start = h[q + oSpan];
        const end = h[q + oSpan + 1];
        tokens[i] = {
          // An operator's text is its keyword, which the table holds already.
          text: keywords[token] || text.slice(h[q + oText], h[q + oText + 1]),
          token,
          tokenName: t.tokenNames[token],
          varType,
          varTypeName: t.varTypeNames[varType],
          start,
          end,
          startUtf16: start,
          endUtf16: end,
        };
      }
    } else {
      const map = f.map;
      for (let i = 0; i < count; i++, q += stride) {
        const token = h[q + oToken];
        const varType = h[q + oVarType];
        const start = h[q + oSpan];
        const end = h[q + oSpan + 1];
        tokens[i] = {
          text: keywords[token] || f.text.slice(map[h[q + oText]], map[h[q + oText + 1]]),
          token,
          tokenName: t.tokenNames[token],
          varType,
          varTypeName: t.varTypeNames[varType],
          start,
          end,
          startUtf16: map[start],
          endUtf16: map[end],
        };
      }
    }
    // Where a complete expression ended: the start of the token read past it.
    const endedIndex = h[at + w.endedAt];
    const endedAt = endedIndex >= 0 ? tokens[endedIndex].start : -1;
    const message = t.messages[code * t.counts.messageDetails + h[at + w.detail]];
    if (f === null) {
      return {
        code, name: t.codeNames[code], message, position, positionUtf16: position, tokens,
        endedAt, endedAtUtf16: endedAt, stoppedAt, stoppedAtUtf16: stoppedAt,
        offending: { start: offStart, end: offEnd, startUtf16: offStart, endUtf16: offEnd },
      };
    }
    const u16 = (b) => (b < 0 ? b : f.map[b]);
    return {
      code, name: t.codeNames[code], message, position, positionUtf16: u16(position), tokens,
      endedAt, endedAtUtf16: u16(endedAt), stoppedAt, stoppedAtUtf16: u16(stoppedAt),
      offending: { start: offStart, end: offEnd, startUtf16: u16(offStart), endUtf16: u16(offEnd) },
    };
  }

  const declared = bindDeclared({
    session: () => session ?? open(),
    put,
    guarded,
    forms,
    decoder,
    describeKind,
    expectText,
  });

  // check(text, {declarations, strict}): the record, every token as an evaluator receives it, and
  // where the parse ended; with declarations, also the diagnostics they find in the text.
  function check(text, options) {
    expectText('check', text);
    const o = declared.checkOptions(options);
    const s = session ?? open();
    let number = null;
    if (o !== null) {
      try {
        number = declared.prepare(s, o);
      } catch (e) {
        throw guarded('check', e);
      }
    }
    const bytes = put(s, 'check', text);
    try {
      const f = forms(text, bytes);
      const r = decodeCheck(s.m, text, f, s.m._cexpr_check(s.input, bytes, 1));
      if (o !== null) {
        let found = declared.findings(s, number, text, bytes, o.strict, f);
        if (found === null) {
          // Other sets pushed this one out of the module: loaded again, which took the input, and
          // the text checked again for the report its findings read.
          number = declared.reload(s, o);
          // put() may move the input, so it runs before s.input is read.
          const again = put(s, 'check', text);
          s.m._cexpr_check(s.input, again, 1);
          found = declared.findings(s, number, text, again, o.strict, f);
        }
        r.diagnostics = found;
      }
      return r;
    } catch (e) {
      throw guarded('check', e);
    }
  }

  // variables(text): the variables of the tokens the parse read, each once, in order of first
  // use, up to and including an error's offending token; not the token read past a complete
  // expression.
  function variables(text) {
    expectText('variables', text);
    const s = session ?? open();
    const bytes = put(s, 'variables', text);
    try {
      const t = tables;
      const w = t.words;
      const at = s.m._cexpr_check(s.input, bytes, 0) >> 2;
      const h = s.m.HEAP32;
      const count = h[at + w.variableCount];
      const list = new Array(count);
      const f = forms(text, bytes);
      const formed = f === null ? text : f.text;
      const u16 = (b) => (f === null ? b : f.map[b]);
      let q = h[at + w.variables] >> 2;
      for (let i = 0; i < count; i++, q += w.variable) {
        const prefix = t.prefixes[h[q + w.variableVarType]];
        // The name is the variable's full name after its prefix.
        const start = h[q + w.variableName] + prefix.length;
        list[i] = {
          prefix,
          kind: h[q + w.variableToken] === t.numericVariable ? 'numeric' : 'text',
          name: formed.slice(u16(start), u16(h[q + w.variableName + 1])),
        };
      }
      return list;
    } catch (e) {
      throw aborted('variables', e);
    }
  }

  // The variables for evaluate and explain (`call`), checked and encoded as cexpr_evaluate reads
  // them.
  function encodeVariables(call, vars) {
    let entries;
    if (vars === undefined) entries = [];
    else if (vars instanceof Map) entries = [...vars];
    else if (typeof vars === 'object' && vars !== null && !Array.isArray(vars)) entries = Object.entries(vars);
    else throw new TypeError(`cexpr ${call}: the variables must be an object or a Map, not ${describeKind(vars)}`);
    const parts = [];
    let size = 0;
    for (const [name, value] of entries) {
      if (typeof name !== 'string') {
        throw new TypeError(`cexpr ${call}: a variable's name must be a string, not ${describeKind(name)}`);
      }
      // No value: the variable is unknown, as if it were not given.
      if (value === undefined) continue;
      let body;
      if (typeof value === 'number') {
        body = new Uint8Array(9);
        body[0] = 0;
        new DataView(body.buffer).setFloat64(1, value, true);
      } else if (typeof value === 'string') {
        const v = encoder.encode(value);
        body = new Uint8Array(5 + v.length);
        body[0] = 1;
        new DataView(body.buffer).setUint32(1, v.length, true);
        body.set(v, 5);
      } else if (typeof value === 'boolean') {
        body = Uint8Array.of(2, value ? 1 : 0);
      } else {
        throw new TypeError(`cexpr ${call}: the value of ${name} must be a number, a string, a ` +
          `boolean, or undefined for an unknown value, not ${describeKind(value)}`);
      }
      const nameBytes = encoder.encode(name);
      const head = new Uint8Array(4 + nameBytes.length);
      new DataView(head.buffer).setUint32(0, nameBytes.length, true);
      head.set(nameBytes, 4);
      parts.push(head, body);
      size += head.length + body.length;
      if (size > MAX_TEXT_BYTES) {
        throw new RangeError(`cexpr ${call}: the variables take more than ${MAX_TEXT_BYTES} bytes`);
      }
    }
    return { parts, size };
  }

  // Copies encoded variables into a block of the instance's memory, which the caller frees.
  function placeVariables(m, call, { parts, size }) {
    const block = m._malloc(size || 1);
    if (!block) throw new RangeError(`cexpr ${call}: no memory for variables of ${size} bytes`);
    let p = block;
    for (const part of parts) {
      m.HEAPU8.set(part, p);
      p += part.length;
    }
    return block;
  }

  // The answer cexpr_evaluate leaves at `header`, for the text of `bytes` bytes; f: its forms
  // (forms(text, bytes)) when the caller has them.
  function decodeResult(m, header, text, bytes, f) {
    const t = tables;
    const w = t.words;
    const h = m.HEAP32;
    const at = header >> 2;
    const bytesAt = m.HEAPU32[at + w.bytes];
    const said = decoder.decode(m.HEAPU8.subarray(bytesAt, bytesAt + h[at + w.bytesLength]));
    const kind = h[at + w.kind];
    if (h[at + w.ok] === 1) {
      const name = (t.kindNames[kind] ??= m.UTF8ToString(m._cexpr_kind_name(kind)));
      const number = m.HEAPF64[(header >> 3) + (w.number >> 1)];
      const value = name === 'number' ? number : name === 'text' ? said : number !== 0;
      return { ok: true, kind: name, value };
    }
    f ??= forms(text, bytes);
    const u16 = (b) => (b < 0 || f === null ? b : f.map[b]);
    const start = h[at + w.spanStart];
    const end = h[at + w.spanEnd];
    return {
      ok: false,
      failure: (t.failureNames[kind] ??= m.UTF8ToString(m._cexpr_failure_name(kind)).replace(/_/g, '-')),
      message: said,
      token: h[at + w.failedToken],
      start,
      end,
      startUtf16: u16(start),
      endUtf16: u16(end),
    };
  }

  // evaluate(text, variables): variables by full name, in an object or a Map, each a number, a
  // string or a boolean (undefined: unknown).
  function evaluate(text, vars) {
    expectText('evaluate', text);
    const encoded = encodeVariables('evaluate', vars);
    const s = session ?? open();
    const bytes = put(s, 'evaluate', text);
    const m = s.m;
    const block = placeVariables(m, 'evaluate', encoded);
    try {
      const header = m._cexpr_evaluate(s.input, bytes, block, encoded.size);
      m._free(block);
      return decodeResult(m, header, text, bytes);
    } catch (e) {
      throw aborted('evaluate', e);
    }
  }

  const explained = bindExplain({
    session: () => session ?? open(),
    put,
    aborted,
    forms,
    decoder,
    expectText,
    encodeVariables,
    placeVariables,
    decodeResult,
    tokenNames: () => tables.tokenNames,
    utf16Offsets,
  });

  open();
  const t = tables;
  return {
    check,
    variables,
    evaluate,
    // explain(text, variables): evaluate's answer with the value of every sub-expression (explain.js).
    explain: explained.explain,
    // declarations(json): the declarations of a cexpr.json text, for check (see declared.js).
    declarations: declared.declarations,
    endedEarlyMessage: t.endedEarlyMessage,
    codeNames: t.codeNames,
    tokenNames: t.tokenNames,
    varTypeNames: t.varTypeNames,
    counts: t.counts,
    // The message for a code and a message detail (0 to counts.messageDetails - 1).
    message: (code, detail) => t.messages[code * t.counts.messageDetails + detail],
    // The size of the current instance's memory, in bytes.
    memoryBytes: () => (session ?? open()).m.HEAPU8.length,
  };
}
