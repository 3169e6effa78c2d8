// The answers the server gives about a document: each feature in a file of its own, all of them
// formatting what the parse report says of the document's lines.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_LSP_FEATURES_H
#define CEXPR_LSP_LSP_FEATURES_H

#include "protocol.h"

namespace cexpr_lsp {

// The "diagnostics" array of publishDiagnostics, as JSON text.
std::string Diagnostics(const Document& document);

// The legend advertised in initialize, and the encoded tokens of lines [firstLine, lastLine].
Json SemanticTokensLegend();
Json SemanticTokens(const Document& document, std::size_t firstLine, std::size_t lastLine);

// A Hover, or null where the position holds neither a token nor an error.
Json Hover(const Document& document, Position position);

// A CompletionList (empty where the position is not inside a word after its "%%").
Json Completion(const Document& document, Position position);

// DocumentSymbol[]: the variables used, under one symbol for each kind.
Json DocumentSymbols(const Document& document);

// TextEdit[]: well-formed lines with one blank between tokens.
Json Formatting(const Document& document);

} // namespace cexpr_lsp

#endif
