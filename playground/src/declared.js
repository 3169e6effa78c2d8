// The declarations panel: an editor for a cexpr.json text, loaded by the module a moment after the
// last edit, with the text's problems marked at their place and listed with their line and
// column, a box that makes the findings errors, and a word on what is declared. The rest of the
// page asks it for the current declarations. A text over PAGE_LIMIT is not loaded: it gets one
// error, and the expression is checked without declarations meanwhile.
//
// SPDX-License-Identifier: MIT
import { history, historyKeymap, defaultKeymap } from '@codemirror/commands';
import { setDiagnostics } from '@codemirror/lint';
import { EditorState } from '@codemirror/state';
import { EditorView, keymap, placeholder } from '@codemirror/view';

// 1 MiB of UTF-8: a text this long loads in about a tenth of a second.
export const PAGE_LIMIT = 1024 * 1024;
// The wait after the last edit before the text is loaded.
export const LOAD_DELAY_MS = 300;
// Problems listed under the editor; the editor marks every one.
const LISTED = 50;

const el = (tag, props = {}, ...children) => {
  const node = Object.assign(document.createElement(tag), props);
  node.append(...children);
  return node;
};

const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;

// nodes: {box (the <details>), summary, editor, strict, status, problems}. initial: {json,
// strict}. onChange() runs when the declarations or the strict box change.
export function declarationsPanel(cexpr, nodes, initial, onChange) {
  let current = { declarations: null, json: '', trouble: null };
  let timer = 0;

  function problemsOf(json) {
    if (json.trim() === '') return { declarations: null, json, trouble: null };
    const bytes = new TextEncoder().encode(json).length;
    if (bytes > PAGE_LIMIT) {
      return { declarations: null, json, tooLarge: true, trouble: `cexpr.json takes ${bytes} bytes; the playground reads declarations of up to ${PAGE_LIMIT} bytes (1 MiB), and checks the expression without them` };
    }
    try {
      return { declarations: cexpr.declarations(json), json, trouble: null };
    } catch (e) {
      return { declarations: null, json, trouble: e.message };
    }
  }

  function show() {
    const d = current.declarations;
    const problems = d?.diagnostics ?? [];
    const errors = problems.filter((p) => p.severity === 'error').length;
    let state;
    if (current.trouble) state = 'not read';
    else if (!d) state = 'none';
    else if (!d.usable) state = 'not usable';
    else state = `${plural(d.size, 'variable')}${problems.length ? `, ${plural(problems.length, 'problem')}` : ''}`;
    nodes.summary.textContent = `cexpr.json: ${state}`;
    nodes.status.className = 'declared-status';
    if (current.trouble) {
      nodes.status.classList.add('is-error');
      nodes.status.textContent = current.trouble;
    } else if (!d) {
      nodes.status.classList.add('muted');
      nodes.status.textContent = 'No declarations: the expression is checked without them.';
    } else if (!d.usable) {
      nodes.status.classList.add('is-error');
      nodes.status.textContent = 'These declarations cannot be used; the expression is checked without them.';
    } else {
      nodes.status.classList.add(errors ? 'is-error' : problems.length ? 'is-warning' : 'is-ok');
      const counts = [errors && plural(errors, 'error'), problems.length - errors && plural(problems.length - errors, 'warning')];
      nodes.status.textContent = `${plural(d.size, 'declared variable')}${d.strict ? ', strict' : ''}` +
        (problems.length ? `; ${counts.filter(Boolean).join(' and ')} in the file` : '');
    }
    nodes.problems.replaceChildren(
      ...problems.slice(0, LISTED).map((p) => {
        const row = el('li', { className: `problem is-${p.severity}` },
          el('button', { type: 'button', className: 'place', title: 'show in the editor' }, `${p.line}:${p.column}`),
          ` ${p.severity}: ${p.message}`);
        row.querySelector('button').addEventListener('click', () => {
          view.dispatch({ selection: { anchor: p.startUtf16, head: p.endUtf16 }, scrollIntoView: true });
          view.focus();
        });
        return row;
      }),
      ...(problems.length > LISTED ? [el('li', { className: 'muted' }, `and ${problems.length - LISTED} more, marked in the editor`)] : []),
    );
    const marks = current.trouble
      ? [{ from: 0, to: Math.min(view.state.doc.length, 1), severity: 'error', message: current.trouble }]
      : problems.map((p) => ({
        from: Math.min(p.startUtf16, view.state.doc.length),
        to: Math.min(p.endUtf16, view.state.doc.length),
        severity: p.severity,
        message: `${p.line}:${p.column}: ${p.message}`,
      }));
    view.dispatch(setDiagnostics(view.state, marks));
  }

  function load() {
    timer = 0;
    const json = view.state.doc.toString();
    if (json === current.json && !current.trouble) return;
    current = problemsOf(json);
    show();
    onChange();
  }

  const view = new EditorView({
    parent: nodes.editor,
    state: EditorState.create({
      doc: initial.json,
      extensions: [
        history(),
        keymap.of([...defaultKeymap, ...historyKeymap]),
        placeholder('{"variables": {"LVF_speed": {"doc": "vehicle speed in km/h"}}}'),
        EditorView.lineWrapping,
        EditorView.contentAttributes.of({ 'aria-label': 'cexpr.json', spellcheck: 'false' }),
        EditorView.updateListener.of((u) => {
          if (!u.docChanged) return;
          clearTimeout(timer);
          timer = setTimeout(load, LOAD_DELAY_MS);
        }),
      ],
    }),
  });

  nodes.strict.checked = initial.strict;
  nodes.strict.addEventListener('change', onChange);
  if (initial.json !== '' || initial.trouble) nodes.box.open = true;
  current = problemsOf(initial.json);
  if (initial.trouble && !current.trouble) current.trouble = initial.trouble;
  show();

  return {
    view,
    // What the expression is checked against: {declarations, strict}, declarations null when
    // there are none to use.
    options() {
      const d = current.declarations;
      return { declarations: d?.usable ? d : null, strict: nodes.strict.checked };
    },
    // The panel's text and box, for the link, which leaves out a text over the limit.
    state() {
      const json = view.state.doc.toString();
      const tooLarge = json.length > PAGE_LIMIT || (current.json === json && current.tooLarge);
      return { declarations: tooLarge ? '' : json, strict: nodes.strict.checked };
    },
    // Replaces the text and loads it at once.
    setJson(json) {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: json } });
      clearTimeout(timer);
      load();
    },
    // Whether a load is waiting for the edits to pause.
    pending: () => timer !== 0,
  };
}
