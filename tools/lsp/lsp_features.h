// The answers the server gives about a document: each feature in a file of its own, each one
// formatting what the lines' stored checks and, for one line or for tokens, the parse report
// say. Answers that grow with the document are written as JSON text.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_LSP_FEATURES_H
#define CEXPR_LSP_LSP_FEATURES_H

#include "document.h"
#include "protocol.h"

#include <string>

namespace cexpr_lsp {

// Diagnostics: the array of a whole document, and a fingerprint of the diagnostics of some lines
// (to tell whether an edit changed any). Whether line `line` or any line after it has one.
void WriteDiagnostics(JsonOut& out, const Document& document);
// The items of that array, each after a comma when one is due.
void WriteDiagnosticItems(JsonOut& out, const Document& document, Comma& comma);
DigestSink::Digest LinesDiagnostics(const Document& document, Document::LineRange lines);
bool AnyDiagnosticFrom(const Document& document, std::size_t line);
// One finding of the declarations component on line `line`, as the Diagnostic published.
void WriteFinding(JsonOut& out, std::size_t line, ColumnMap& columns,
                  const cexpr_declarations::Diagnostic& finding);

// The legend advertised in initialize, and the SemanticTokens of lines [firstLine, lastLine].
Json SemanticTokensLegend();
void WriteSemanticTokens(JsonOut& out, const Document& document, std::size_t firstLine,
                         std::size_t lastLine);

// A Hover, or null where the position holds neither a token nor an error.
Json Hover(const Document& document, Position position);

// A CompletionList (empty where the position is not inside a word after its delimiter).
void WriteCompletion(JsonOut& out, const Document& document, Position position);

// DocumentSymbol[]: the variables used, under one symbol for each kind.
void WriteDocumentSymbols(JsonOut& out, const Document& document);

// TextEdit[]: well-formed lines with one blank between tokens.
void WriteFormatting(JsonOut& out, const Document& document);

// CodeAction[]: a quick fix for each finding with a replacement that touches the range, an edit
// of the document `uri`.
void WriteCodeActions(JsonOut& out, const Document& document, const std::string& uri,
                      Position start, Position end);

} // namespace cexpr_lsp

#endif
