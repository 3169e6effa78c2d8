// The values of the explained evaluation in the editor: after each variable, operator and NOT the
// value it had (a text quoted and cut short; where the evaluation failed, what failed), and the
// clauses that decided a truth value marked. The explanation is asked once for each text and
// each set of values, for the value panel and for the editor alike (explainer); the editor takes
// it again on each edit and when explanationChanged is dispatched (the variables changed).
//
// SPDX-License-Identifier: MIT
import { StateEffect } from '@codemirror/state';
import { Decoration, ViewPlugin, WidgetType } from '@codemirror/view';

export const explanationChanged = StateEffect.define();

// The longest value shown, in characters; the whole one is in the tooltip up to TITLE_LENGTH.
const SHOWN_LENGTH = 24;
const TITLE_LENGTH = 2000;
const LABELS = {
  'unknown-variable': 'unknown',
  'division-by-zero': 'division by 0',
  'wrong-kind': 'wrong kind',
  'not-a-number': 'not a number',
  'leftover-tokens': 'not read',
};
const LOGICAL = new Set(['TOKEN_AND', 'TOKEN_OR', 'TOKEN_XOR']);

// The explanation of a text with the variables' values as the page holds them: what explain
// gives, or the message of what it threw, or null for a text that is not well formed; kept for
// the last text and values. analyse(text): the page's check of the text; valuesOf(variables): the
// values for them.
export function explainer(cexpr, analyse, valuesOf) {
  let last = null;
  return (text) => {
    const a = analyse(text);
    const values = valuesOf(a.variables ?? []);
    // -0 and 0 differ in what they give, and JSON writes both as 0.
    const key = JSON.stringify(Object.entries(values), (_, v) => (Object.is(v, -0) ? '-0' : v));
    if (last?.text !== text || last.key !== key || last.a !== a) {
      let explained = null;
      if (a.check?.code === 0) {
        try {
          explained = cexpr.explain(text, values);
        } catch (e) {
          explained = e.message;
        }
      }
      last = { text, key, a, explained };
    }
    return last.explained;
  };
}

function shown(part) {
  if (part.kind !== 'text') return String(part.value);
  const cut = part.value.length > SHOWN_LENGTH;
  const q = JSON.stringify(cut ? part.value.slice(0, SHOWN_LENGTH - 3) : part.value);
  return cut ? `${q.slice(0, -1)}…"` : q;
}

class ValueWidget extends WidgetType {
  constructor(text, failed, title) {
    super();
    this.text = text;
    this.failed = failed;
    this.title = title;
  }

  eq(other) {
    return other.text === this.text && other.failed === this.failed && other.title === this.title;
  }

  toDOM() {
    const node = document.createElement('span');
    node.className = this.failed ? 'ex-value ex-failed' : 'ex-value';
    node.textContent = this.text;
    node.title = this.title;
    return node;
  }
}

// The clauses that decided a truth value: from the whole expression down through brackets, NOT
// and the deciding operands of each logical operator; none when no logical operator or NOT did.
export function decidingClauses(x) {
  if (!x?.ok || x.kind !== 'truth' || x.root < 0) return [];
  const clauses = [];
  const stack = [x.root];
  let decided = false;
  while (stack.length > 0) {
    const i = stack.pop();
    const p = x.parts[i];
    if (p.role === 'bracket') {
      stack.push(p.left);
    } else if (p.role === 'not') {
      decided = true;
      stack.push(p.left);
    } else if (p.role === 'operator' && LOGICAL.has(p.tokenName)) {
      decided = true;
      if (x.parts[p.right].decided) stack.push(p.right);
      if (x.parts[p.left].decided) stack.push(p.left);
    } else {
      clauses.push(i);
    }
  }
  return decided ? clauses : [];
}

const DECIDED = Decoration.mark({ class: 'ex-decided', attributes: { title: 'decided the value' } });

export function explanationDecorations(x) {
  if (x === null || typeof x === 'string') return Decoration.none;
  const ranges = [];
  for (const p of x.parts) {
    if (p.state === 'failed') {
      const label = LABELS[x.failure] ?? x.failure;
      ranges.push(Decoration.widget({ widget: new ValueWidget(label, true, x.message), side: 1 }).range(p.endUtf16));
    } else if (p.state === 'computed' && (p.role === 'variable' || p.role === 'operator' || p.role === 'not')) {
      const title = p.kind === 'text' ? p.value.slice(0, TITLE_LENGTH) : `${p.kind}`;
      ranges.push(Decoration.widget({ widget: new ValueWidget(shown(p), false, title), side: 1 }).range(p.endUtf16));
    }
  }
  for (const i of decidingClauses(x)) {
    const e = x.parts[i].extent;
    if (e.endUtf16 > e.startUtf16) ranges.push(DECIDED.range(e.startUtf16, e.endUtf16));
  }
  return Decoration.set(ranges, true);
}

// The editor's extension: explain(text) gives the explanation of the text (explainer).
export function explainedValues(explain) {
  return ViewPlugin.fromClass(
    class {
      constructor(view) {
        this.decorations = explanationDecorations(explain(view.state.doc.toString()));
      }
      update(u) {
        const changed = u.transactions.some((tr) => tr.effects.some((e) => e.is(explanationChanged)));
        if (u.docChanged || changed) this.decorations = explanationDecorations(explain(u.state.doc.toString()));
      }
    },
    { decorations: (p) => p.decorations },
  );
}
