// The playground: an editor whose text the library checks on every change, with the error under
// the offending token, colours from the token kinds, the token table, the variables and the
// value. The expression lives in the URL's fragment so that a link shares it; a service worker
// keeps the files for offline use.
//
// SPDX-License-Identifier: MIT
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { EditorState } from '@codemirror/state';
import { EditorView, ViewPlugin, keymap, placeholder } from '@codemirror/view';
import { forEachDiagnostic, linter } from '@codemirror/lint';

import { createCexpr } from './cexpr.js';
import { EXAMPLES } from './examples.js';
import { tokenDecorations } from './highlight.js';
import { showCodes, showStatus, showTokens, showValue, showVariables, variableValues } from './panels.js';

const $ = (id) => document.getElementById(id);

function textFromHash() {
  try {
    return decodeURIComponent(location.hash.slice(1));
  } catch {
    return '';
  }
}

function diagnostics(cexpr, text) {
  const r = cexpr.check(text);
  if (r.code !== 0) {
    return [{ from: r.offending.startUtf16, to: r.offending.endUtf16, severity: 'error', message: r.message }];
  }
  if (r.endedAt >= 0) {
    const t = r.tokens[r.tokens.length - 1];
    return [{ from: t.startUtf16, to: t.endUtf16, severity: 'warning', message: cexpr.endedEarlyMessage }];
  }
  return [];
}

async function start() {
  const cexpr = await createCexpr();
  let text = '';

  const refreshValue = () => {
    const r = cexpr.check(text);
    showValue($('value-box'), r.code === 0 ? cexpr.evaluate(text, variableValues(cexpr.variables(text))) : null);
  };
  const refresh = (doc) => {
    text = doc;
    const r = cexpr.check(text);
    showStatus($('status'), r, cexpr.endedEarlyMessage);
    showTokens($('tokens'), r);
    showVariables($('variables'), cexpr.variables(text), refreshValue);
    refreshValue();
    const hash = text ? `#${encodeURIComponent(text)}` : location.pathname + location.search;
    window.history.replaceState(null, '', hash);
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
        return tokenDecorations(cexpr.check(doc), doc.length);
      }
    },
    { decorations: (p) => p.decorations },
  );

  const view = new EditorView({
    parent: $('editor'),
    state: EditorState.create({
      doc: textFromHash() || EXAMPLES[1].text,
      extensions: [
        history(),
        keymap.of([{ key: 'Enter', run: () => true }, ...defaultKeymap, ...historyKeymap]),
        placeholder('type an expression, such as %%LVF_speed%% %%GT%% 3'),
        EditorView.lineWrapping,
        EditorView.contentAttributes.of({ 'aria-label': 'expression', spellcheck: 'false' }),
        colours,
        linter((v) => diagnostics(cexpr, v.state.doc.toString()), { delay: 0 }),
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
        setText(e.text);
        view.focus();
      });
      return b;
    }),
  );
  showCodes($('codes'), cexpr);
  window.addEventListener('hashchange', () => {
    const t = textFromHash();
    if (t !== view.state.doc.toString()) setText(t);
  });
  refresh(view.state.doc.toString());

  // For the browser test and for people curious in the console.
  window.playground = {
    cexpr,
    view,
    setText,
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
