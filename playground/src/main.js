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
import { EXAMPLES, FIRST } from './examples.js';
import { tokenDecorations } from './highlight.js';
import {
  offerValues, showCodes, showStatus, showTokens, showTrouble, showValue, showVariables, variableValues,
} from './panels.js';

const $ = (id) => document.getElementById(id);

function textFromHash() {
  try {
    return decodeURIComponent(location.hash.slice(1));
  } catch {
    return '';
  }
}

// What the module says of a text, asked once for each text the editor holds: the check and the
// variables, or why there is neither (the text is over the module's limit, or the module stopped,
// after which its next call runs on a fresh instance).
function analyser(cexpr) {
  let last = null;
  return (text) => {
    if (last?.text !== text) {
      try {
        last = { text, check: cexpr.check(text), variables: cexpr.variables(text) };
      } catch (e) {
        last = { text, trouble: e.message };
      }
    }
    return last;
  };
}

function diagnostics(cexpr, a) {
  const r = a.check;
  if (!r) return [];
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
  const analyse = analyser(cexpr);
  let text = '';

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
    showTokens($('tokens'), a.check ?? { tokens: [] });
    showVariables($('variables'), a.variables ?? [], refreshValue);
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
        const r = analyse(doc).check;
        return tokenDecorations(r ?? { tokens: [], stoppedAtUtf16: doc.length }, doc.length);
      }
    },
    { decorations: (p) => p.decorations },
  );

  const shared = textFromHash();
  if (!shared) offerValues(FIRST.values);
  const view = new EditorView({
    parent: $('editor'),
    state: EditorState.create({
      doc: shared || FIRST.text,
      extensions: [
        history(),
        keymap.of([{ key: 'Enter', run: () => true }, ...defaultKeymap, ...historyKeymap]),
        placeholder('type an expression, such as %%LVF_speed%% %%GT%% 3'),
        EditorView.lineWrapping,
        EditorView.contentAttributes.of({ 'aria-label': 'expression', spellcheck: 'false' }),
        colours,
        linter((v) => diagnostics(cexpr, analyse(v.state.doc.toString())), { delay: 0 }),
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
        if (e.text === view.state.doc.toString()) refresh(e.text);
        else setText(e.text);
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
