// The JavaScript face of the WebAssembly module: check, variables and evaluate on JavaScript
// strings, with results as plain objects. The module hands back flat integer arrays (see
// cexpr_wasm.cpp), decoded here; names and messages are read from the module once and kept.
// Positions are bytes of the text's UTF-8 form, as the library counts them, and also UTF-16 code
// units (startUtf16, endUtf16) for editors. This file runs unchanged in node and in browsers.
//
// SPDX-License-Identifier: MIT

const HEADER = 8;
const TOKEN_INTS = 6;
const VARIABLE_INTS = 3;
const TOKEN_NAMES = 26;
const VAR_TYPES = 7;
const KINDS = ['number', 'text', 'truth'];
const FAILURES = ['syntax', 'unknown-variable', 'division-by-zero', 'wrong-kind',
  'leftover-tokens', 'not-a-number'];

// For a text with bytes beyond ASCII: the UTF-16 index of each UTF-8 byte offset, as
// TextEncoder writes the string (a lone surrogate becomes U+FFFD, three bytes).
function utf16Offsets(text, byteLength) {
  const map = new Uint32Array(byteLength + 1);
  let b = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    let n = 3;
    let units = 1;
    if (c < 0x80) n = 1;
    else if (c < 0x800) n = 2;
    else if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.length) {
      const d = text.charCodeAt(i + 1);
      if (d >= 0xdc00 && d < 0xe000) { n = 4; units = 2; }
    }
    for (let k = 0; k < n; k++) map[b + k] = i;
    b += n;
    i += units - 1;
  }
  map[b] = text.length;
  return map;
}

export function bindCexpr(m) {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  const str = (ptr) => m.UTF8ToString(ptr);
  const tokenNames = [];
  for (let t = 0; t < TOKEN_NAMES; t++) tokenNames.push(str(m._cexpr_token_name(t)));
  const varTypeNames = [];
  const prefixes = [];
  const textVarTypes = [];
  for (let v = 0; v < VAR_TYPES; v++) {
    varTypeNames.push(str(m._cexpr_var_type_name(v)));
    prefixes.push(str(m._cexpr_var_prefix(v)));
    textVarTypes.push(m._cexpr_is_text_var_type(v) !== 0);
  }
  const codeNames = [];
  for (let c = 0; c < 8; c++) codeNames.push(str(m._cexpr_code_name(c)));
  const messages = new Map();
  const message = (code, flags) => {
    const key = code * 4 + flags;
    let s = messages.get(key);
    if (s === undefined) {
      s = str(m._cexpr_message(code, flags));
      messages.set(key, s);
    }
    return s;
  };
  const endedEarlyMessage = str(m._cexpr_ended_early_message());

  // One input buffer, grown as texts need; its bytes are the text's UTF-8 form.
  let capacity = 0;
  let input = 0;
  let textBytes = 0;
  let ascii = true;
  let offsets = null;
  function put(text) {
    const need = text.length * 3 + 1;
    if (need > capacity) {
      if (input) m._free(input);
      capacity = Math.max(need, 256);
      input = m._malloc(capacity);
    }
    const { written } = encoder.encodeInto(text, m.HEAPU8.subarray(input, input + capacity));
    textBytes = written;
    ascii = written === text.length;
    offsets = ascii ? null : utf16Offsets(text, written);
  }
  const u16 = (b) => (b < 0 ? b : ascii ? b : offsets[b]);
  const slice = (text, a, b) =>
    ascii ? text.slice(a, b) : decoder.decode(m.HEAPU8.subarray(input + a, input + b));

  function check(text) {
    text = String(text);
    put(text);
    const at = m._cexpr_check(input, textBytes, 1) >> 2;
    const h = m.HEAP32;
    const code = h[at];
    const count = h[at + 6];
    const tokens = new Array(count);
    let p = at + HEADER;
    for (let i = 0; i < count; i++, p += TOKEN_INTS) {
      const token = h[p];
      const varType = h[p + 1];
      const start = h[p + 2];
      const end = h[p + 3];
      tokens[i] = {
        text: slice(text, h[p + 4], h[p + 5]),
        token,
        tokenName: tokenNames[token],
        varType,
        varTypeName: varTypeNames[varType],
        start,
        end,
        startUtf16: u16(start),
        endUtf16: u16(end),
      };
    }
    const offStart = h[at + 3];
    const offEnd = h[at + 4];
    const position = h[at + 1];
    // Where a complete expression ended: the start of the token read past it.
    const endedIndex = h[at + 2];
    const endedAt = endedIndex >= 0 ? tokens[endedIndex].start : -1;
    return {
      code,
      name: codeNames[code],
      message: message(code, h[at + 5]),
      position,
      positionUtf16: u16(position),
      tokens,
      endedAt,
      endedAtUtf16: u16(endedAt),
      offending: { start: offStart, end: offEnd, startUtf16: u16(offStart), endUtf16: u16(offEnd) },
    };
  }

  function variables(text) {
    text = String(text);
    put(text);
    const h0 = m._cexpr_check(input, textBytes, 0) >> 2;
    const h = m.HEAP32;
    if (h[h0] !== 0) return [];
    const count = h[h0 + 7];
    const list = new Array(count);
    let p = h0 + HEADER + TOKEN_INTS * h[h0 + 6];
    for (let i = 0; i < count; i++, p += VARIABLE_INTS) {
      const varType = h[p];
      const prefix = prefixes[varType];
      list[i] = {
        prefix,
        kind: textVarTypes[varType] ? 'text' : 'numeric',
        name: slice(text, h[p + 1] + prefix.length, h[p + 2]),
      };
    }
    return list;
  }

  // variables: an object (or Map) of full names to numbers, strings or booleans.
  function evaluate(text, vars = {}) {
    text = String(text);
    const entries = vars instanceof Map ? [...vars] : Object.entries(vars);
    const parts = [];
    let size = 0;
    for (const [name, value] of entries) {
      const nameBytes = encoder.encode(String(name));
      let body;
      if (typeof value === 'number') {
        body = new Uint8Array(9);
        body[0] = 0;
        new DataView(body.buffer).setFloat64(1, value, true);
      } else if (typeof value === 'boolean') {
        body = Uint8Array.of(2, value ? 1 : 0);
      } else {
        const v = encoder.encode(String(value));
        body = new Uint8Array(5 + v.length);
        body[0] = 1;
        new DataView(body.buffer).setUint32(1, v.length, true);
        body.set(v, 5);
      }
      const head = new Uint8Array(4 + nameBytes.length);
      new DataView(head.buffer).setUint32(0, nameBytes.length, true);
      head.set(nameBytes, 4);
      parts.push(head, body);
      size += head.length + body.length;
    }
    put(text);
    const block = m._malloc(size + 16);
    let p = block + 16; // first 8 bytes: the number; next 4: the bytes' address
    for (const part of parts) {
      m.HEAPU8.set(part, p);
      p += part.length;
    }
    try {
      const at = m._cexpr_evaluate(input, textBytes, block + 16, size, block, block + 8) >> 2;
      const h = m.HEAP32;
      const number = m.HEAPF64[block >> 3];
      const bytesAt = m.HEAPU32[(block + 8) >> 2];
      const bytes = decoder.decode(m.HEAPU8.subarray(bytesAt, bytesAt + h[at + 4]));
      if (h[at] === 1) {
        const kind = KINDS[h[at + 1]];
        const value = kind === 'number' ? number : kind === 'text' ? bytes : number !== 0;
        return { ok: true, kind, value };
      }
      const start = h[at + 2];
      const end = h[at + 3];
      return {
        ok: false,
        failure: FAILURES[h[at + 1]],
        message: bytes,
        start,
        end,
        startUtf16: u16(start),
        endUtf16: u16(end),
      };
    } finally {
      m._free(block);
    }
  }

  return {
    check,
    variables,
    evaluate,
    endedEarlyMessage,
    codeNames,
    message,
  };
}
