// Explained evaluations in the module's JavaScript API: explain(text, variables) gives what
// evaluate gives and, in `parts`, the value of every sub-expression in text order, read in place
// from the explanation the module keeps until it is told to give it back (explain.cpp). Places
// are bytes of the text's UTF-8 form and UTF-16 code units, as in the other records.
//
// The explanation lays the texts it computes side by side in one array of bytes, each join a
// slice of what its pieces wrote: that array is decoded once, and each text value is a slice of
// the string, which JavaScript engines keep as a view of it. So a chain of joins takes memory
// linear in its bytes here as in the module, not in the sum of its values' lengths.
//
// SPDX-License-Identifier: MIT

// The fields of the module's layout table (cexpr_explain_layout), in its order.
const LAYOUT = [
  'header', 'result', 'partCount', 'parts', 'root', 'failed', 'textCount', 'texts',
  'part', 'role', 'type', 'token', 'span', 'extent', 'left', 'right', 'parent', 'kind', 'outcome',
  'decided', 'condition', 'number', 'truth',
];

// The explained part of a binding. `api`: the binding's own calls (see api.js): session() the
// current instance, put(s, call, text), aborted(call, e) what to throw after an error inside the
// instance, forms(text, bytes), decoder, expectText(call, text), encodeVariables(call, vars),
// placeVariables(m, call, encoded) their block in the module's memory, decodeResult(m, header,
// text, bytes, f) the evaluation's answer as evaluate returns it, tokenNames() the names of the
// token values, utf16Offsets(text, bytes) the UTF-16 index of each byte offset of a string.
export function bindExplain(api) {
  let tables = null;

  function tablesOf(m) {
    if (tables) return tables;
    const count = m._cexpr_explain_layout_size();
    if (count !== LAYOUT.length) throw new Error(`cexpr: the module's explain layout has ${count} fields`);
    const at = m._cexpr_explain_layout() >> 2;
    // In bytes, as the module gives them.
    const bytes = Object.fromEntries(LAYOUT.map((name, i) => [name, m.HEAP32[at + i]]));
    const names = (n, f) => Array.from({ length: n }, (_, i) => m.UTF8ToString(f(i)));
    // The component's names are snake case; the API's are written with hyphens ("not-evaluated").
    const hyphenated = (n, f) => names(n, f).map((name) => name.replace(/_/g, '-'));
    tables = {
      bytes,
      roles: hyphenated(m._cexpr_role_count(), m._cexpr_role_name),
      outcomes: hyphenated(m._cexpr_outcome_count(), m._cexpr_outcome_name),
      kinds: names(3, m._cexpr_kind_name),
    };
    return tables;
  }

  // The text values, in the order of the parts that have them: slices of one string decoded from
  // the bytes they lie in.
  function decodeTexts(m, header) {
    const o = tables.bytes;
    const count = m.HEAP32[(header + o.textCount) >> 2];
    const at = m.HEAPU32[(header + o.texts) >> 2] >> 2;
    const records = m.HEAPU32.subarray(at, at + 2 * count);
    let low = Infinity;
    let high = 0;
    // An empty text's address may lie anywhere: it takes no part in the bytes.
    for (let i = 0; i < records.length; i += 2) {
      if (records[i + 1] === 0) continue;
      low = Math.min(low, records[i]);
      high = Math.max(high, records[i] + records[i + 1]);
    }
    const texts = new Array(count).fill('');
    if (high === 0) return texts;
    const all = api.decoder.decode(m.HEAPU8.subarray(low, high));
    const map = all.length === high - low ? null : api.utf16Offsets(all, high - low);
    for (let i = 0, k = 0; i < count; i++, k += 2) {
      if (records[k + 1] === 0) continue;
      const from = records[k] - low;
      const to = from + records[k + 1];
      texts[i] = map === null ? all.slice(from, to) : all.slice(map[from], map[to]);
    }
    return texts;
  }

  // f: the text's forms (api.forms), null for an ASCII text.
  function decodeParts(m, header, f) {
    const t = tables;
    const o = t.bytes;
    const h32 = m.HEAP32;
    const u8 = m.HEAPU8;
    const count = h32[(header + o.partCount) >> 2];
    const parts = new Array(count);
    const u16 = f === null ? (b) => b : (b) => f.map[b];
    let q = m.HEAPU32[(header + o.parts) >> 2];
    const texts = decodeTexts(m, header);
    let textAt = 0;
    const leftover = t.roles.indexOf('leftover');
    const tokenNames = api.tokenNames();
    for (let i = 0; i < count; i++, q += o.part) {
      const role = u8[q + o.role];
      const outcome = t.outcomes[u8[q + o.outcome]];
      const kind = t.kinds[h32[(q + o.kind) >> 2]];
      let value = null;
      if (outcome === 'computed') {
        if (kind === 'number') value = m.HEAPF64[(q + o.number) >> 3];
        else if (kind === 'truth') value = u8[q + o.truth] !== 0;
        else value = texts[textAt++];
      }
      const type = h32[(q + o.type) >> 2];
      const s = (q + o.span) >> 2;
      const e = (q + o.extent) >> 2;
      parts[i] = {
        role: t.roles[role],
        token: h32[(q + o.token) >> 2],
        tokenName: tokenNames[type],
        start: h32[s],
        end: h32[s + 1],
        startUtf16: u16(h32[s]),
        endUtf16: u16(h32[s + 1]),
        extent: { start: h32[e], end: h32[e + 1], startUtf16: u16(h32[e]), endUtf16: u16(h32[e + 1]) },
        left: h32[(q + o.left) >> 2],
        right: h32[(q + o.right) >> 2],
        parent: h32[(q + o.parent) >> 2],
        kind: role === leftover ? null : kind,
        state: outcome,
        value,
        decided: u8[q + o.decided] !== 0,
        condition: u8[q + o.condition] !== 0,
      };
    }
    return parts;
  }

  // explain(text, variables): variables as evaluate takes them.
  function explain(text, vars) {
    api.expectText('explain', text);
    const encoded = api.encodeVariables('explain', vars);
    const s = api.session();
    const bytes = api.put(s, 'explain', text);
    const m = s.m;
    const block = api.placeVariables(m, 'explain', encoded);
    try {
      const t = tablesOf(m);
      const header = m._cexpr_explain(s.input, bytes, block, encoded.size);
      m._free(block);
      const f = api.forms(text, bytes);
      const result = api.decodeResult(m, m.HEAPU32[(header + t.bytes.result) >> 2], text, bytes, f);
      result.parts = decodeParts(m, header, f);
      result.root = m.HEAP32[(header + t.bytes.root) >> 2];
      result.failed = m.HEAP32[(header + t.bytes.failed) >> 2];
      m._cexpr_explain_release();
      return result;
    } catch (e) {
      throw api.aborted('explain', e);
    }
  }

  return { explain };
}
