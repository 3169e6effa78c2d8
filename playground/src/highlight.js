// Colours from the token kinds the library reports, and the text it did not read (after an error
// or past the end of a complete expression) dimmed.
//
// SPDX-License-Identifier: MIT
import { RangeSetBuilder } from '@codemirror/state';
import { Decoration } from '@codemirror/view';

const TOKEN_NUMVAR = 19;
const TOKEN_TEXTVAR = 20;
const TOKEN_NUMBER = 21;
const TOKEN_TEXT = 22;
const TOKEN_OBRA = 17;
const TOKEN_CBRA = 18;

function tokenClass(token) {
  if (token === TOKEN_NUMVAR) return 'tk-numvar';
  if (token === TOKEN_TEXTVAR) return 'tk-textvar';
  if (token === TOKEN_NUMBER) return 'tk-number';
  if (token === TOKEN_TEXT) return 'tk-text';
  if (token === TOKEN_OBRA || token === TOKEN_CBRA) return 'tk-bracket';
  return 'tk-operator';
}

const marks = new Map();
const mark = (cls) => {
  if (!marks.has(cls)) marks.set(cls, Decoration.mark({ class: cls }));
  return marks.get(cls);
};

// Where the library stopped reading: past the offending token, or past the token at which the
// expression ended.
export function unreadFrom(result) {
  if (result.code !== 0) return Math.max(result.offending.endUtf16, result.positionUtf16);
  if (result.endedAt >= 0) return result.tokens[result.tokens.length - 1].endUtf16;
  return -1;
}

export function tokenDecorations(result, length) {
  const builder = new RangeSetBuilder();
  let last = 0;
  for (const t of result.tokens) {
    if (t.endUtf16 > t.startUtf16 && t.startUtf16 >= last) {
      builder.add(t.startUtf16, t.endUtf16, mark(tokenClass(t.token)));
      last = t.endUtf16;
    }
  }
  const unread = unreadFrom(result);
  if (unread >= last && unread >= 0 && unread < length) builder.add(unread, length, mark('tk-unread'));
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
export { tokenClass };
