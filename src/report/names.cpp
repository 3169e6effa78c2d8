// Tables of names and messages, indexed by the values of the library's enumerations. The names of
// operators and variable kinds are put together at compile time from the vocabulary's keyword and
// prefix tables.
//
// SPDX-License-Identifier: MIT
#include "report/names.h"

#include "lexer/vocabulary.h"

#include <array>
#include <cstddef>
#include <utility>

namespace cexpr_names {

namespace {

// A name made at compile time: a fixed prefix and a word, the word cut at its first '_'.
struct FixedName {
    // Zero-filled, so whatever Joined leaves unwritten ends the string and no terminator has to be
    // stored. TOKEN_IMULT and VARTYPE_LVF take 11 of the 24 bytes. A name that ran past the array
    // would stop the build, because the names are built in constant expressions.
    char text[24] = {};
};

constexpr FixedName Joined(const char* prefix, const char* word) {
    FixedName name;
    std::size_t n = 0;
    for (const char* p = prefix; *p != '\0'; ++p) {
        name.text[n++] = *p;
    }
    // Stopping at '_' turns the prefix "LVF_" into "LVF", which gives "VARTYPE_LVF". The operator
    // keywords hold no '_', so they are copied whole.
    for (const char* p = word; *p != '\0' && *p != '_'; ++p) {
        name.text[n++] = *p;
    }
    return name;
}

template <std::size_t... I>
constexpr auto OperatorNames(std::index_sequence<I...>) {
    return std::array<FixedName, sizeof...(I)>{Joined("TOKEN_", g_OperatorKeywords[I])...};
}
template <std::size_t... I>
constexpr auto VarTypeNames(std::index_sequence<I...>) {
    return std::array<FixedName, sizeof...(I)>{Joined("VARTYPE_", g_VarPrefixes[I])...};
}

// These arrays have static storage, so the pointers into them that TokenName and VarTypeName
// return stay valid and are not the caller's to free.
constexpr auto kOperatorNames = OperatorNames(std::make_index_sequence<g_OperatorKeywordCount>());
constexpr auto kVarTypeNames = VarTypeNames(std::make_index_sequence<g_VarPrefixCount>());

// The loop ends at the first difference or at the end of a. The last comparison is then true only
// if both strings ended together: "AB" against "ABC" compares '\0' with 'C' and gives false.
constexpr bool Equal(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}
static_assert(Equal(kOperatorNames[TOKEN_IMULT].text, "TOKEN_IMULT") &&
                  Equal(kOperatorNames[TOKEN_CBRA].text, "TOKEN_CBRA") &&
                  Equal(kVarTypeNames[VARTYPE_GBT].text, "VARTYPE_GBT"),
              "names are the enumerators' own");
static_assert(g_OperatorKeywordCount == TOKEN_CBRA + 1 && g_VarPrefixCount == VARTYPE_NONE,
              "one keyword for each operator, one prefix for each variable kind");

// The tokens past the operators, TOKEN_NUMVAR (19) to TOKEN_NONE (25); 23 is no token.
const char* const kOperandTokenNames[] = {
    "TOKEN_NUMVAR", "TOKEN_TEXTVAR", "TOKEN_NUMBER", "TOKEN_TEXT",
    nullptr,        "TOKEN_END",     "TOKEN_NONE",
};
// TokenName finds an entry by subtracting 19 from the token, so the table must start at
// TOKEN_NUMVAR and have no gaps: 19 plus 7 entries makes 26, one past TOKEN_NONE.
static_assert(TOKEN_NUMVAR == g_OperatorKeywordCount &&
                  TOKEN_NUMVAR + sizeof kOperandTokenNames / sizeof kOperandTokenNames[0] ==
                      C_Expr_TokenValueCount &&
                  TOKEN_NONE + 1 == C_Expr_TokenValueCount,
              "the token values past the operators");
static_assert(VARTYPE_NONE + 1 == C_Expr_VarTypeCount, "variable kinds 0 to 6");

const char* const kCodeNames[] = {
    "ERR_NONE",          "ERR_NOT_EXPECTED",     "ERR_CBRA_EXPECTED",  "ERR_OBRA_EXPECTED",
    "ERR_TYPE_MISMATCH", "ERR_UNEXPECTED_TOKEN", "ERR_WORD_DELIMITER", "ERR_NUMBER_FORMAT",
};

// Indexed by code, in the same order as kCodeNames. The two adjacent literals in parentheses form
// one entry, the message for code 4.
const char* const kCodeMessages[] = {
    "well formed",
    "the keyword %%NOT%% was expected",
    "a closing bracket %%CBRA%% was expected",
    "an opening bracket %%OBRA%% was expected",
    ("an operand or operator of the wrong kind for its place (such as a text where a number is "
     "needed)"),
    "this token can neither start nor continue an operand here",
    "a word must be enclosed in %% delimiters",
    "a number may hold only one dot",
};
static_assert(sizeof kCodeNames / sizeof kCodeNames[0] == C_Expr_CodeCount &&
                  sizeof kCodeMessages / sizeof kCodeMessages[0] == C_Expr_CodeCount &&
                  C_Expr_Error::ERR_NUMBER_FORMAT + 1 == C_Expr_CodeCount,
              "a name and a message for every code");
static_assert(static_cast<int>(C_Expr_MessageDetail::NoClosingDelimiter) + 1 ==
                  C_Expr_MessageDetailCount,
              "every message detail counted");

// The range tests must come before table[index] is read. A null entry counts as unknown, so a gap
// inside a table gets the same fallback as a value outside it.
template <typename T, std::size_t N>
const char* Lookup(const char* const (&table)[N], T value, const char* unknown) {
    const int index = static_cast<int>(value);
    if (index < 0 || static_cast<std::size_t>(index) >= N || table[index] == nullptr) {
        return unknown;
    }
    return table[index];
}

// True for 0 to 18, brackets included. Callers test it before indexing the keyword tables, which
// have no bounds check of their own.
bool IsOperator(C_Expr_Tokens token) {
    return static_cast<int>(token) >= 0 && static_cast<std::size_t>(token) < g_OperatorKeywordCount;
}

bool IsVarKind(C_Expr_TokensVarType varType) {
    return static_cast<int>(varType) >= 0 && static_cast<std::size_t>(varType) < g_VarPrefixCount;
}

} // namespace

const char* CodeName(C_Expr_Error::C_Expr_ErrorType code) {
    return Lookup(kCodeNames, code, "ERR_UNKNOWN");
}

const char* CodeMessage(C_Expr_Error::C_Expr_ErrorType code) {
    return Lookup(kCodeMessages, code, "an error the library does not name");
}

const char* TokenName(C_Expr_Tokens token) {
    if (IsOperator(token)) {
        return kOperatorNames[static_cast<std::size_t>(token)].text;
    }
    // TOKEN_END (24) becomes index 5. The unused value 23 becomes 4, a null entry, and a negative
    // token stays negative, so both give "TOKEN_UNKNOWN".
    return Lookup(kOperandTokenNames, static_cast<int>(token) - TOKEN_NUMVAR, "TOKEN_UNKNOWN");
}

const char* VarTypeName(C_Expr_TokensVarType varType) {
    if (IsVarKind(varType)) {
        return kVarTypeNames[static_cast<std::size_t>(varType)].text;
    }
    // VARTYPE_NONE (6) has no prefix to build a name from, so it is named here.
    return varType == VARTYPE_NONE ? "VARTYPE_NONE" : "VARTYPE_UNKNOWN";
}

const char* VarPrefix(C_Expr_TokensVarType varType) {
    return IsVarKind(varType) ? g_VarPrefixes[varType] : "";
}

bool IsTextVarType(C_Expr_TokensVarType varType) {
    // The range test goes first because VariableTokenOf indexes the prefix table unchecked.
    return IsVarKind(varType) && VariableTokenOf(varType) == TOKEN_TEXTVAR;
}

const char* Keyword(C_Expr_Tokens token) {
    return IsOperator(token) ? g_OperatorKeywords[token] : "";
}

std::string WrittenKeyword(C_Expr_Tokens token) {
    if (!IsOperator(token)) {
        return std::string();
    }
    std::string written(g_Delimiter);
    written += g_OperatorKeywords[token];
    written += g_Delimiter;
    return written;
}

const char* Delimiter() {
    return g_Delimiter.data();
}

// The extern declaration in the header gives this constant external linkage; a const pointer at
// namespace scope would otherwise be private to this source.
const char* const kEndedEarlyMessage =
    "the expression is complete before this token; the rest of the text was not checked";

// A detail refines only the codes tested under it. Any other pair leaves the switch and gets the
// code's general message: AtEnd with ERR_TYPE_MISMATCH, which FinishReport can produce, is worded
// by CodeMessage.
const char* Message(C_Expr_Error::C_Expr_ErrorType code, C_Expr_MessageDetail detail) {
    switch (detail) {
    case C_Expr_MessageDetail::AtEnd:
        if (code == C_Expr_Error::ERR_CBRA_EXPECTED) {
            return "a closing bracket %%CBRA%% was expected before the end of the text";
        }
        if (code == C_Expr_Error::ERR_UNEXPECTED_TOKEN) {
            return "the text ends where an operand was expected";
        }
        break;
    case C_Expr_MessageDetail::NoOpeningDelimiter:
        if (code == C_Expr_Error::ERR_WORD_DELIMITER) {
            return "a word must begin with the %% delimiter";
        }
        break;
    case C_Expr_MessageDetail::NoClosingDelimiter:
        if (code == C_Expr_Error::ERR_WORD_DELIMITER) {
            return "this word lacks its closing %% delimiter";
        }
        break;
    case C_Expr_MessageDetail::None:
        break;
    }
    return CodeMessage(code);
}

} // namespace cexpr_names
