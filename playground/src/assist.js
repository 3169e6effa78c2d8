// What the declared variables add to the expression editor, from what the module reports: the
// findings as squiggles whose tooltip offers the suggested word, a list of them under the editor
// with the same fix a click away, completion of the word at the cursor (the declared names with
// their docs; after EQU or DIFF with a text variable on its left, that variable's values), and
// the doc of a declared variable on hover. The word at the cursor is the token the parse read
// there, or the word it stopped at.
//
// SPDX-License-Identifier: MIT
import { autocompletion } from '@codemirror/autocomplete';
import { hoverTooltip } from '@codemirror/view';

const el = (tag, props = {}, ...children) => {
  const node = Object.assign(document.createElement(tag), props);
  node.append(...children);
  return node;
};

const replace = (view, from, to, insert) => view.dispatch({ changes: { from, to, insert }, selection: { anchor: from + insert.length } });

// The findings of a check as the linter's diagnostics; a suggestion is an action of the tooltip.
export function findingDiagnostics(result) {
  return (result?.diagnostics ?? []).map((f) => ({
    from: f.startUtf16,
    to: f.endUtf16,
    severity: f.severity,
    message: f.message,
    source: 'cexpr.json',
    actions: f.suggestion === null ? [] : [{
      name: `Replace with ${f.suggestion}`,
      apply: (view, from, to) => replace(view, from, to, f.suggestion),
    }],
  }));
}

// Findings listed under the editor; the editor marks every one.
const LISTED = 50;

// The findings listed under the editor, each suggestion a button that writes it in.
export function showFindings(node, result, view) {
  const all = result?.diagnostics ?? [];
  const list = all.slice(0, LISTED);
  const more = all.length > LISTED ? [el('li', { className: 'finding muted' }, `and ${all.length - LISTED} more, marked in the editor`)] : [];
  node.replaceChildren(...list.map((f) => {
    const row = el('li', { className: `finding is-${f.severity}` }, el('strong', {}, f.severity), ` ${f.message}`);
    if (f.suggestion !== null) {
      const fix = el('button', { type: 'button', className: 'fix', title: `replace ${view.state.sliceDoc(f.startUtf16, f.endUtf16)}` }, `→ ${f.suggestion}`);
      fix.addEventListener('click', () => {
        // The finding's place in the text it was made for, which is the editor's still.
        replace(view, f.startUtf16, f.endUtf16, f.suggestion);
        view.focus();
      });
      row.append(' ', fix);
    }
    return row;
  }), ...more);
}

// The declared variables of a handle by full name, made once.
const byName = new WeakMap();
function namesOf(declarations) {
  if (!byName.has(declarations)) byName.set(declarations, new Map(declarations.variables().map((v) => [v.name, v])));
  return byName.get(declarations);
}

const isVariable = (t) => t.tokenName === 'TOKEN_NUMVAR' || t.tokenName === 'TOKEN_TEXTVAR';
// A variable token's full name as written: the word between its delimiters.
const fullName = (doc, t) => doc.slice(t.startUtf16 + 2, t.endUtf16 - 2);

// The word that holds the cursor: a token the parse read, or the word it stopped at (one not
// closed yet, say); with the tokens before it. Only a word that starts with %%.
function wordAt(result, doc, pos) {
  const candidates = result.tokens.map((t, i) => ({ from: t.startUtf16, to: t.endUtf16, index: i }));
  if (result.code !== 0 && result.offending.startUtf16 >= 0) {
    candidates.push({ from: result.offending.startUtf16, to: result.offending.endUtf16, index: -1 });
  }
  const word = candidates.find((c) => c.from < pos && pos <= c.to && doc.startsWith('%%', c.from));
  if (!word) return null;
  const before = result.tokens.filter((t, i) => (word.index < 0 || i < word.index) && t.endUtf16 <= word.from);
  return { ...word, before };
}

// analyse(doc): the page's check of a text (with declarations: options()), cached per text.
// options(): {declarations, strict}.
export function declaredAssist(analyse, options) {
  function complete(context) {
    const { declarations } = options();
    if (!declarations) return null;
    const doc = context.state.doc.toString();
    const result = analyse(doc).check;
    if (!result) return null;
    const word = wordAt(result, doc, context.pos);
    if (!word) return null;
    const typed = doc.slice(word.from + 2, context.pos);
    if (typed.includes('%%')) return null;
    // Replace the rest of the word after the cursor too, when it is closed before any blank.
    const rest = /^[^%\s]*%%/.exec(doc.slice(context.pos, word.to));
    const to = rest ? context.pos + rest[0].length : context.pos;
    const names = namesOf(declarations);
    const [left, operator] = word.before.slice(-2);
    let choices = null;
    if (operator && (operator.tokenName === 'TOKEN_EQU' || operator.tokenName === 'TOKEN_DIFF') && left.tokenName === 'TOKEN_TEXTVAR') {
      const variable = names.get(fullName(doc, left));
      if (variable?.values) {
        choices = variable.values.map((value) => ({ label: `%%${value}%%`, detail: `value of ${variable.name}`, type: 'enum' }));
      }
    }
    choices ??= [...names.values()].map((v) => ({
      label: `%%${v.name}%%`,
      detail: v.kind,
      info: v.doc || undefined,
      type: 'variable',
    }));
    return { from: word.from, to, options: choices, validFor: /^%%[^%]*$/ };
  }

  const hover = hoverTooltip((view, pos) => {
    const { declarations } = options();
    if (!declarations) return null;
    const doc = view.state.doc.toString();
    const result = analyse(doc).check;
    const token = result?.tokens.find((t) => isVariable(t) && t.startUtf16 <= pos && pos < t.endUtf16);
    const variable = token && namesOf(declarations).get(fullName(doc, token));
    if (!variable) return null;
    return {
      pos: token.startUtf16,
      end: token.endUtf16,
      create() {
        const dom = el('div', { className: 'declared-hover' },
          el('code', {}, variable.name), el('span', { className: 'muted' }, ` ${variable.kind}`));
        if (variable.doc) dom.append(el('p', {}, variable.doc));
        if (variable.values) dom.append(el('p', { className: 'muted' }, `values: ${variable.values.map((v) => `%%${v}%%`).join(' ')}`));
        return { dom };
      },
    };
  });

  return [autocompletion({ override: [complete], icons: false }), hover];
}
