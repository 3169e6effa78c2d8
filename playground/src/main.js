// The playground: an editor whose text the library checks on every change, with the error under
// the offending token, colours from the token kinds, the token table, the variables and the
// value; with declared variables (the panel of declared.js), their findings, completion and hover
// (assist.js). The expression and the panel live in the URL's fragment (link.js) so that a link
// shares them; a service worker keeps the files for offline use.
//
// SPDX-License-Identifier: MIT
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { EditorState, StateEffect } from '@codemirror/state';
import { EditorView, ViewPlugin, keymap, placeholder } from '@codemirror/view';
import { forEachDiagnostic, linter } from '@codemirror/lint';

import { declaredAssist, findingDiagnostics, showFindings } from './assist.js';
import { createCexpr } from './cexpr.js';
import { PAGE_LIMIT, declarationsPanel } from './declared.js';
import { DECLARATIONS, EXAMPLES, FIRST } from './examples.js';
import { tokenDecorations } from './highlight.js';
import { linkWriter, readLink } from './link.js';
import {
  offerValues, showCodes, showStatus, showTokens, showTrouble, showValue, showVariables, variableValues,
} from './panels.js';

const $ = (id) => document.getElementById(id);

// What the module says of a text, asked once for each text the editor holds and each state of the
// declarations panel: the check (with the findings of the declarations, when there are some) and
// the variables, or why there is neither (the text is over the module's limit, or the module
// stopped, after which its next call runs on a fresh instance). options(): {declarations, strict}.
function analyser(cexpr, options) {
  let last = null;
  return (text) => {
    const o = options();
    if (last?.text !== text || last.declarations !== o.declarations || last.strict !== o.strict) {
      const base = { text, declarations: o.declarations, strict: o.strict };
      try {
        const check = o.declarations ? cexpr.check(text, o) : cexpr.check(text);
        last = { ...base, check, variables: cexpr.variables(text) };
      } catch (e) {
        last = { ...base, trouble: e.message };
      }
    }
    return last;
  };
}

// Dispatched when the declarations or the strict box change, which the linter must see.
const declarationsChanged = StateEffect.define();
const changesDeclarations = (u) => u.transactions.some((tr) => tr.effects.some((e) => e.is(declarationsChanged)));

function diagnostics(cexpr, a) {
  const r = a.check;
  if (!r) return [];
  const found = findingDiagnostics(r);
  if (r.code !== 0) {
    const end = a.text.length;
    // CodeMirror's linter drops a mark at the end of the text that follows a range ending there:
    // the finding then stops short of its last "%", and the error keeps its place.
    if (r.offending.startUtf16 === end && r.offending.endUtf16 === end) {
      for (const f of found) if (f.to === end && f.from < end - 1) f.to = end - 1;
    }
    return [...found, { from: r.offending.startUtf16, to: r.offending.endUtf16, severity: 'error', message: r.message }];
  }
  if (r.endedAt >= 0) {
    const t = r.tokens[r.tokens.length - 1];
    return [...found, { from: t.startUtf16, to: t.endUtf16, severity: 'warning', message: cexpr.endedEarlyMessage }];
  }
  return found;
}

async function start() {
  const cexpr = await createCexpr();
  const shared = await readLink(location.hash, PAGE_LIMIT);
  const writeLink = linkWriter();
  let view = null;
  let text = '';
  const panel = declarationsPanel(cexpr, {
    box: $('declared'),
    summary: $('declared-summary'),
    editor: $('declared-editor'),
    strict: $('declared-strict'),
    status: $('declared-status'),
    problems: $('declared-problems'),
  }, { json: shared.declarations, strict: shared.strict, trouble: shared.trouble }, () => {
    if (!view) return;
    refresh(view.state.doc.toString());
    view.dispatch({ effects: declarationsChanged.of(null) });
  });
  const analyse = analyser(cexpr, panel.options);

  const refreshValue = () => {
    const a = analyse(text);
    let value = null;
    if (a.check?.code === 0) {
      try {
        value = cexpr.evaluate(text, variableValues(a.variables));
      } catch (e) {
        value = e.message;
      }
    }
    showValue($('value-box'), value);
  };
  const refresh = (doc) => {
    text = doc;
    const a = analyse(text);
    if (a.trouble) {
      showTrouble($('status'), a.trouble);
    } else {
      showStatus($('status'), a.check, cexpr.endedEarlyMessage);
    }
    showFindings($('findings'), a.check, view);
    showTokens($('tokens'), a.check ?? { tokens: [] });
    showVariables($('variables'), a.variables ?? [], refreshValue);
    refreshValue();
    // A browser that fails to compress leaves the link as it was.
    writeLink({ text, ...panel.state() }).catch(() => {});
  };

  const colours = ViewPlugin.fromClass(
    class {
      constructor(view) {
        this.decorations = this.build(view);
      }
      update(u) {
        if (u.docChanged) this.decorations = this.build(u.view);
      }
      build(view) {
        const doc = view.state.doc.toString();
        const r = analyse(doc).check;
        return tokenDecorations(r ?? { tokens: [], stoppedAtUtf16: doc.length }, doc.length);
      }
    },
    { decorations: (p) => p.decorations },
  );

  if (!shared.text) offerValues(FIRST.values);
  view = new EditorView({
    parent: $('editor'),
    state: EditorState.create({
      doc: shared.text || FIRST.text,
      extensions: [
        history(),
        keymap.of([{ key: 'Enter', run: () => true }, ...defaultKeymap, ...historyKeymap]),
        placeholder('type an expression, such as %%LVF_speed%% %%GT%% 3'),
        EditorView.lineWrapping,
        EditorView.contentAttributes.of({ 'aria-label': 'expression', spellcheck: 'false' }),
        colours,
        linter((v) => diagnostics(cexpr, analyse(v.state.doc.toString())), { delay: 0, needsRefresh: changesDeclarations }),
        declaredAssist(analyse, panel.options),
        EditorView.updateListener.of((u) => {
          if (u.docChanged) refresh(u.state.doc.toString());
        }),
      ],
    }),
  });
  const setText = (t) => view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: t } });

  $('examples').replaceChildren(
    ...EXAMPLES.map((e) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = e.label;
      b.title = e.text;
      b.addEventListener('click', () => {
        offerValues(e.values);
        if (e.declarations && panel.state().declarations.trim() === '') {
          panel.setJson(DECLARATIONS);
          $('declared').open = true;
        }
        if (e.text === view.state.doc.toString()) refresh(e.text);
        else setText(e.text);
        view.focus();
      });
      return b;
    }),
  );
  showCodes($('codes'), cexpr);
  window.addEventListener('hashchange', async () => {
    const state = await readLink(location.hash, PAGE_LIMIT);
    const now = panel.state();
    if (state.declarations !== now.declarations || state.strict !== now.strict) {
      $('declared-strict').checked = state.strict;
      panel.setJson(state.declarations);
    }
    if (state.text !== view.state.doc.toString()) setText(state.text);
  });
  refresh(view.state.doc.toString());

  // For the browser test and for people curious in the console.
  window.playground = {
    cexpr,
    view,
    setText,
    declared: panel,
    diagnostics() {
      const out = [];
      forEachDiagnostic(view.state, (d, from, to) => out.push({ from, to, severity: d.severity, message: d.message }));
      return out;
    },
  };
  document.body.dataset.ready = 'true';
}

if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}
start().catch((e) => {
  $('status').textContent = `The module did not load: ${e.message}`;
  throw e;
});
