// Colours from the token kinds the library reports, and the text it did not read (after an error
// or past the end of a complete expression) dimmed.
//
// SPDX-License-Identifier: MIT
import { RangeSetBuilder } from '@codemirror/state';
import { Decoration } from '@codemirror/view';

const CLASSES = {
  TOKEN_NUMVAR: 'tk-numvar',
  TOKEN_TEXTVAR: 'tk-textvar',
  TOKEN_NUMBER: 'tk-number',
  TOKEN_TEXT: 'tk-text',
  TOKEN_OBRA: 'tk-bracket',
  TOKEN_CBRA: 'tk-bracket',
};

export const tokenClass = (token) => CLASSES[token.tokenName] ?? 'tk-operator';

const marks = new Map();
const mark = (cls) => {
  if (!marks.has(cls)) marks.set(cls, Decoration.mark({ class: cls }));
  return marks.get(cls);
};

export function tokenDecorations(result, length) {
  const builder = new RangeSetBuilder();
  let last = 0;
  for (const t of result.tokens) {
    if (t.endUtf16 > t.startUtf16 && t.startUtf16 >= last) {
      builder.add(t.startUtf16, t.endUtf16, mark(tokenClass(t)));
      last = t.endUtf16;
    }
  }
  // Where the library stopped reading: past the offending token, or past the token at which the
  // expression ended.
  const unread = result.stoppedAtUtf16;
  if (unread >= last && unread < length) builder.add(unread, length, mark('tk-unread'));
  return builder.finish();
}

export const KIND_LABELS = {
  'tk-operator': 'operator',
  'tk-bracket': 'bracket',
  'tk-number': 'number',
  'tk-text': 'text',
  'tk-numvar': 'numeric variable',
  'tk-textvar': 'text variable',
};
