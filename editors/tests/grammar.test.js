// The VS Code extension's TextMate grammar, run by vscode-textmate with the Oniguruma engine on
// sample lines: the scope of each token.
//
// SPDX-License-Identifier: MIT
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const textmate = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const grammarPath = path.resolve(__dirname, '../vscode/syntaxes/cexpr.tmLanguage.json');

async function loadGrammar() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scopeName) => (scopeName === 'source.cexpr'
      ? textmate.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath)
      : null),
  });
  return registry.loadGrammar('source.cexpr');
}

// [text, innermost scope] of each token that is not blank.
function scopes(grammar, line) {
  const { tokens } = grammar.tokenizeLine(line, textmate.INITIAL);
  return tokens
    .map((t) => [line.slice(t.startIndex, t.endIndex), t.scopes.at(-1)])
    .filter(([text]) => text.trim() !== '');
}

test('the grammar gives each kind of token its scope', async () => {
  const grammar = await loadGrammar();
  const cases = [
    ['# a comment with %%ADD%%', [['# a comment with %%ADD%%', 'comment.line.number-sign.cexpr']]],
    ['%%OBRA%% 1 %%ADD%% 2.5 %%CBRA%% %%GE%% 3', [
      ['%%OBRA%%', 'punctuation.section.parens.begin.cexpr'],
      ['1', 'constant.numeric.cexpr'],
      ['%%ADD%%', 'keyword.operator.arithmetic.cexpr'],
      ['2.5', 'constant.numeric.cexpr'],
      ['%%CBRA%%', 'punctuation.section.parens.end.cexpr'],
      ['%%GE%%', 'keyword.operator.comparison.cexpr'],
      ['3', 'constant.numeric.cexpr'],
    ]],
    ['%%NOT%%%%LVF_speed%%', [
      ['%%NOT%%', 'keyword.operator.logical.cexpr'],
      ['%%', 'punctuation.definition.variable.cexpr'],
      ['LVF_', 'storage.modifier.prefix.cexpr'],
      ['speed', 'variable.other.numeric.cexpr'],
      ['%%', 'punctuation.definition.variable.cexpr'],
    ]],
    ['%%GBT_mode%% %%EQU%% %%auto mode%%', [
      ['%%', 'punctuation.definition.variable.cexpr'],
      ['GBT_', 'storage.modifier.prefix.cexpr'],
      ['mode', 'variable.other.text.cexpr'],
      ['%%', 'punctuation.definition.variable.cexpr'],
      ['%%EQU%%', 'keyword.operator.comparison.cexpr'],
      ['%%', 'punctuation.definition.string.begin.cexpr'],
      ['auto mode', 'string.quoted.other.cexpr'],
      ['%%', 'punctuation.definition.string.end.cexpr'],
    ]],
    // Keywords are case-sensitive and whole: these are text literals.
    ['%%add%% %%ADD %%', [
      ['%%', 'punctuation.definition.string.begin.cexpr'],
      ['add', 'string.quoted.other.cexpr'],
      ['%%', 'punctuation.definition.string.end.cexpr'],
      ['%%', 'punctuation.definition.string.begin.cexpr'],
      ['ADD ', 'string.quoted.other.cexpr'],
      ['%%', 'punctuation.definition.string.end.cexpr'],
    ]],
    ['1.2.3 %%ADD', [['1.2.3', 'invalid.illegal.number.cexpr'], ['%%ADD', 'invalid.illegal.unclosed-word.cexpr']]],
    ['ADD%%', [['ADD%%', 'invalid.illegal.word.cexpr']]],
  ];
  for (const [line, expected] of cases) {
    assert.deepEqual(scopes(grammar, line), expected, line);
  }
});
