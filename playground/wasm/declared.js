// Declared variables in the module's JavaScript API: declarations(json) loads cexpr.json text into
// a CexprDeclarations, with the text's own problems placed by bytes, UTF-16 units, line and
// column, and check(text, {declarations, strict}) adds what the declarations component finds in
// the text. The module keeps the sets it loaded last (declared.cpp); a handle holds its JSON text
// and is loaded again wherever the module no longer has it: after older sets pushed it out, on a
// fresh instance after an abort, or in another binding of the module. So a handle needs no
// freeing, and any number of them may be alive.
//
// SPDX-License-Identifier: MIT

// The fields of the module's layout table (cexpr_decl_layout), in its order.
const LAYOUT = [
  'load', 'usable', 'strict', 'variableCount', 'diagnosticCount', 'diagnostics',
  'file', 'fileSeverity', 'fileCode', 'fileKey', 'fileMessage', 'fileStart', 'fileStartLine',
  'fileStartColumn', 'fileEnd', 'fileEndLine', 'fileEndColumn',
  'findings', 'findingCount', 'findingList',
  'finding', 'findingSeverity', 'findingCode', 'findingStart', 'findingEnd', 'findingMessage',
  'findingReplacement',
  'variable', 'variableName', 'variableVarType', 'variableKind', 'variableDoc', 'variableValueCount',
  'variableValues',
];

// The JSON text of each handle, and the calls of the binding that made it.
const sources = new WeakMap();
// Only the API makes handles.
const MAKE = Symbol('cexpr declarations');

// What declarations() returns: the declarations of one cexpr.json text and that text's problems:
// usable (false when the text gave no declarations at all: not JSON, no "variables" object, ...),
// strict (the text's "strict"), size (the number of variables) and diagnostics.
export class CexprDeclarations {
  constructor(make, source, fields) {
    if (make !== MAKE) throw new TypeError('cexpr: declarations are made by declarations(json)');
    Object.assign(this, fields);
    sources.set(this, source);
    Object.freeze(this);
  }

  // Every declared variable, in the order of the file: {name, prefix, kind, doc, values}, values
  // an array of strings, or null when the variable lists none.
  variables() {
    return sources.get(this).calls.variablesOf(this);
  }

  // The declared variable of a full name ("LVF_speed"), or null.
  variable(name) {
    return sources.get(this).calls.variableOf(this, name);
  }
}

// The declared-variables part of a binding. `api`: the binding's own calls (see api.js):
// session() the current instance, put(s, call, text) its input, guarded(call, e) what to throw
// for an error from a call into the instance, forms(text, bytes), decoder, describeKind,
// expectText(call, text, what).
export function bindDeclared(api) {
  let tables = null;
  // The number of each handle in the current instance, which a fresh instance forgets.
  let numbered = null;
  let numberedIn = null;
  let nextNumber = 1;

  function tablesOf(m) {
    if (tables) return tables;
    if (typeof m._cexpr_decl_layout !== 'function') {
      throw new Error('cexpr declarations: this build of the module has no declared variables (it was built without nlohmann-json)');
    }
    const count = m._cexpr_decl_layout_size();
    if (count !== LAYOUT.length) throw new Error(`cexpr: the module's declarations layout has ${count} fields`);
    const at = m._cexpr_decl_layout() >> 2;
    const words = Object.fromEntries(LAYOUT.map((name, i) => [name, m.HEAP32[at + i] >> 2]));
    const codes = Array.from({ length: m._cexpr_decl_code_count() }, (_, c) => m.UTF8ToString(m._cexpr_decl_code_name(c)));
    const severities = [0, 1].map((s) => m.UTF8ToString(m._cexpr_decl_severity_name(s)));
    tables = { words, codes, severities };
    return tables;
  }

  const bytesAt = (m, q) => api.decoder.decode(m.HEAPU8.subarray(m.HEAPU32[q], m.HEAPU32[q] + m.HEAP32[q + 1]));

  // Loads the handle's text into the instance under a new number, which it returns along with the
  // load's header (its problems readable until the next load).
  function load(s, json) {
    const t = tablesOf(s.m);
    const bytes = api.put(s, 'declarations', json);
    if (numberedIn !== s) {
      numbered = new WeakMap();
      numberedIn = s;
    }
    const number = nextNumber++;
    return { t, bytes, number, header: s.m._cexpr_decl_load(s.input, bytes, number) };
  }

  // The handle's number in the current instance, loading its text there if the module does not
  // have it (any more). `hopeful`: take a number the instance gave the handle without asking
  // whether it still has that set, for a caller that finds out itself (check).
  function numberOf(s, handle, hopeful = false) {
    let number = numberedIn === s ? numbered.get(handle) : undefined;
    if (number !== undefined && (hopeful || s.m._cexpr_decl_find(number, 0, 0) !== -2)) return number;
    number = load(s, sources.get(handle).json).number;
    numbered.set(handle, number);
    return number;
  }

  function declarations(json) {
    api.expectText('declarations', json, 'the JSON text');
    const s = api.session();
    try {
      const { t, bytes, number, header } = load(s, json);
      const m = s.m;
      const w = t.words;
      const h = m.HEAP32;
      const at = header >> 2;
      const f = api.forms(json, bytes);
      const u16 = (b) => (f === null ? b : f.map[b]);
      // A problem may end inside a character (a character that is not JSON is placed on its first
      // byte): its UTF-16 end is that character's end.
      const u16End = (b) => {
        if (f === null) return b;
        let k = b;
        while (k > 0 && k < bytes && f.map[k] === f.map[k - 1]) k++;
        return f.map[k];
      };
      const count = h[at + w.diagnosticCount];
      const diagnostics = new Array(count);
      let q = h[at + w.diagnostics] >> 2;
      for (let i = 0; i < count; i++, q += w.file) {
        const start = h[q + w.fileStart];
        const end = h[q + w.fileEnd];
        diagnostics[i] = {
          severity: t.severities[h[q + w.fileSeverity]],
          code: t.codes[h[q + w.fileCode]],
          message: bytesAt(m, q + w.fileMessage),
          key: bytesAt(m, q + w.fileKey),
          start,
          end,
          startUtf16: u16(start),
          endUtf16: u16End(end),
          line: h[q + w.fileStartLine],
          column: h[q + w.fileStartColumn],
          endLine: h[q + w.fileEndLine],
          endColumn: h[q + w.fileEndColumn],
        };
      }
      const handle = new CexprDeclarations(MAKE, { json, calls: handles }, {
        usable: h[at + w.usable] === 1,
        strict: h[at + w.strict] === 1,
        size: h[at + w.variableCount],
        diagnostics,
      });
      if (handle.usable) numbered.set(handle, number);
      return handle;
    } catch (e) {
      throw api.guarded('declarations', e);
    }
  }

  // The options of check: undefined, or {declarations, strict}; what check gives the module.
  function checkOptions(options) {
    if (options === undefined) return null;
    if (typeof options !== 'object' || options === null || Array.isArray(options)) {
      throw new TypeError(`cexpr check: the options must be an object, not ${api.describeKind(options)}`);
    }
    for (const key of Object.keys(options)) {
      if (key !== 'declarations' && key !== 'strict') {
        throw new TypeError(`cexpr check: unknown option ${JSON.stringify(key)} (the options are declarations and strict)`);
      }
    }
    const { declarations: d, strict } = options;
    if (d !== undefined && d !== null && !(d instanceof CexprDeclarations)) {
      throw new TypeError(`cexpr check: the declarations must be what declarations(json) returned, not ${api.describeKind(d)}`);
    }
    if (strict !== undefined && typeof strict !== 'boolean') {
      throw new TypeError(`cexpr check: strict must be a boolean, not ${api.describeKind(strict)}`);
    }
    if (d === undefined || d === null) return null;
    return { declarations: d, strict: strict === true };
  }

  // Before the text goes into the input: the number of the set in the instance, loading it when
  // the instance never had it (which takes the input for the declarations' text), but not asking
  // whether it still has it: findings() says so. Null for declarations that cannot be used.
  function prepare(s, options) {
    if (!options.declarations.usable) return null;
    return numberOf(s, options.declarations, true);
  }

  // Loads the set into the instance again, after findings() found it gone; its new number.
  function reload(s, options) {
    const number = load(s, sources.get(options.declarations).json).number;
    numbered.set(options.declarations, number);
    return number;
  }

  // After cexpr_check kept the tokens of the text: the findings, in text order; null when the
  // instance no longer has the set.
  function findings(s, number, text, bytes, strict, f) {
    if (number === null) return [];
    const m = s.m;
    const t = tables;
    const w = t.words;
    const header = m._cexpr_decl_check(s.input, bytes, number, strict ? 1 : 0);
    if (header === 0) return null;
    const h = m.HEAP32;
    const at = header >> 2;
    const count = h[at + w.findingCount];
    const out = new Array(count);
    const u16 = (b) => (f === null ? b : f.map[b]);
    let q = h[at + w.findingList] >> 2;
    for (let i = 0; i < count; i++, q += w.finding) {
      const start = h[q + w.findingStart];
      const end = h[q + w.findingEnd];
      const replacement = bytesAt(m, q + w.findingReplacement);
      out[i] = {
        severity: t.severities[h[q + w.findingSeverity]],
        code: t.codes[h[q + w.findingCode]],
        message: bytesAt(m, q + w.findingMessage),
        start,
        end,
        startUtf16: u16(start),
        endUtf16: u16(end),
        suggestion: replacement === '' ? null : replacement,
      };
    }
    return out;
  }

  function variableAt(m, number, index) {
    const w = tables.words;
    const at = m._cexpr_decl_variable(number, index) >> 2;
    const h = m.HEAP32;
    const name = bytesAt(m, at + w.variableName);
    const valueCount = h[at + w.variableValueCount];
    let values = null;
    if (valueCount >= 0) {
      values = new Array(valueCount);
      let q = h[at + w.variableValues] >> 2;
      for (let i = 0; i < valueCount; i++, q += 2) values[i] = bytesAt(m, q);
    }
    return {
      name,
      prefix: name.slice(0, 4),
      kind: h[at + w.variableKind] === 1 ? 'text' : 'numeric',
      doc: bytesAt(m, at + w.variableDoc),
      values,
    };
  }

  const lists = new WeakMap();
  const handles = {
    variablesOf(handle) {
      if (lists.has(handle)) return lists.get(handle);
      let list = [];
      if (handle.usable) {
        const s = api.session();
        try {
          const number = numberOf(s, handle);
          list = new Array(handle.size);
          for (let i = 0; i < handle.size; i++) list[i] = variableAt(s.m, number, i);
        } catch (e) {
          throw api.guarded('declarations', e);
        }
      }
      Object.freeze(list);
      lists.set(handle, list);
      return list;
    },
    variableOf(handle, name) {
      api.expectText('declarations', name, "a variable's name");
      if (!handle.usable) return null;
      const s = api.session();
      try {
        const number = numberOf(s, handle);
        const bytes = api.put(s, 'declarations', name);
        const index = s.m._cexpr_decl_find(number, s.input, bytes);
        return index < 0 ? null : variableAt(s.m, number, index);
      } catch (e) {
        throw api.guarded('declarations', e);
      }
    },
  };

  return { declarations, checkOptions, prepare, reload, findings };
}
