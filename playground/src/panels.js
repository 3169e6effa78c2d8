// The page's panels around the editor: the status line, the evaluated value, the variables with
// their inputs, the token table and the reference of error codes. Each takes what the module
// reported and writes its own part of the page.
//
// SPDX-License-Identifier: MIT
import { KIND_LABELS, tokenClass } from './highlight.js';

const el = (tag, props = {}, ...children) => {
  const node = Object.assign(document.createElement(tag), props);
  node.append(...children);
  return node;
};

export function showStatus(node, result, endedEarlyMessage) {
  node.className = 'status';
  if (result.code !== 0) {
    node.classList.add('is-error');
    node.replaceChildren(
      el('strong', {}, `${result.name} (${result.code})`),
      ` at byte ${result.position}: ${result.message}`,
    );
  } else if (result.endedAt >= 0) {
    node.classList.add('is-warning');
    node.replaceChildren(el('strong', {}, 'early end'), ` at byte ${result.endedAt}: ${endedEarlyMessage}`);
  } else {
    node.classList.add('is-ok');
    node.replaceChildren(el('strong', {}, 'well formed'));
  }
}

// A word for what the page could not do at all (the module refused the text, or stopped).
export function showTrouble(node, message) {
  node.className = 'status is-error';
  node.replaceChildren(el('strong', {}, 'not checked'), `: ${message}`);
}

export function showTokens(body, result) {
  body.replaceChildren(
    ...result.tokens.map((t, i) => {
      const cls = tokenClass(t);
      const ended = result.endedAt >= 0 && i === result.tokens.length - 1;
      return el('tr', ended ? { className: 'past-end' } : {},
        el('td', {}, el('code', { className: cls }, t.text)),
        el('td', { title: KIND_LABELS[cls] }, t.tokenName.replace('TOKEN_', '')),
        el('td', {}, t.varTypeName.replace('VARTYPE_', '')),
        el('td', { className: 'num' }, `${t.start}–${t.end}`));
    }),
  );
}

// Values typed for variables, by full name, kept while the expression changes.
const values = new Map();

// Fills the boxes still empty with the given values (by full name).
export function offerValues(given = {}) {
  for (const [name, value] of Object.entries(given)) {
    if (!values.get(name)) values.set(name, value);
  }
}

// A number as people type one: decimal digits with at most one dot, a sign and an exponent.
const NUMBER = /^-?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
const readNumber = (raw) => (NUMBER.test(raw.trim()) ? Number(raw) : undefined);

// The values for evaluate: an empty box, or a numeric one that holds no number, leaves its
// variable unknown.
export function variableValues(list) {
  const out = {};
  for (const v of list) {
    const full = v.prefix + v.name;
    const raw = values.get(full);
    if (raw === undefined) continue;
    out[full] = v.kind === 'numeric' ? readNumber(raw) : raw;
  }
  return out;
}

export function showVariables(node, list, onChange) {
  if (list.length === 0) {
    node.replaceChildren(el('p', { className: 'muted' }, 'The expression uses no variables.'));
    return;
  }
  node.replaceChildren(
    ...list.map((v) => {
      const full = v.prefix + v.name;
      const numeric = v.kind === 'numeric';
      const input = el('input', {
        id: `var-${full}`,
        name: full,
        value: values.get(full) ?? '',
        placeholder: numeric ? 'number' : 'text',
        inputMode: numeric ? 'decimal' : 'text',
        autocomplete: 'off',
        spellcheck: false,
      });
      const mark = () => {
        const wrong = numeric && input.value.trim() !== '' && readNumber(input.value) === undefined;
        input.setAttribute('aria-invalid', String(wrong));
        input.title = wrong ? 'not a number: the variable stays unknown' : '';
      };
      mark();
      input.addEventListener('input', () => {
        values.set(full, input.value);
        mark();
        onChange();
      });
      return el('label', { className: 'variable' },
        el('span', { className: numeric ? 'tk-numvar' : 'tk-textvar' },
          el('span', { className: 'prefix' }, v.prefix), v.name),
        el('span', { className: 'muted' }, v.kind),
        input);
    }),
  );
}

export function showValue(node, result) {
  node.className = 'value';
  if (result === null) {
    node.replaceChildren(el('span', { className: 'muted' }, 'no value: the text is not well formed'));
  } else if (typeof result === 'string') {
    node.classList.add('is-error');
    node.replaceChildren(el('output', { id: 'value' }, `cannot evaluate: ${result}`));
  } else if (result.ok) {
    const shown = result.kind === 'text' ? JSON.stringify(result.value) : String(result.value);
    node.classList.add('is-ok');
    node.replaceChildren(el('output', { id: 'value' }, shown), el('span', { className: 'muted' }, ` ${result.kind}`));
  } else {
    node.classList.add('is-error');
    node.replaceChildren(el('output', { id: 'value' }, `cannot evaluate: ${result.message}`));
  }
}

// Codes the library defines but never reports.
const UNUSED_CODES = new Set([1, 3]);

export function showCodes(node, cexpr) {
  const rows = [];
  for (let code = 0; code < cexpr.counts.codes; code++) {
    const details = Array.from({ length: cexpr.counts.messageDetails }, (_, d) => cexpr.message(code, d));
    const unused = UNUSED_CODES.has(code);
    rows.push(el('li', unused ? { className: 'unused' } : {},
      el('code', {}, `${code} ${cexpr.codeNames[code]}`), el('br'),
      [...new Set(details)].join('; ') + (unused ? ' (never reported)' : '')));
  }
  node.replaceChildren(...rows);
}
