// What the declarations component reports, as values: findings in an expression text (an unknown
// variable, a value that is not among a variable's values) and problems of a declarations file
// (not JSON, a name without a prefix, a duplicate key, ...). Each has a severity, a stable code
// for programs and editors ("unknown_variable"), and a message in words; the front ends format
// them and never work them out again.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_DECLARATIONS_DIAGNOSTIC_H
#define CEXPR_DECLARATIONS_DIAGNOSTIC_H

#include "report/parse_report.h"

#include <cstddef>
#include <string>

namespace cexpr_declarations {

enum class Severity { Error, Warning };

enum class Code {
    // In a text.
    UnknownVariable, // a variable that is not declared
    UnknownValue,    // a text compared with EQU or DIFF that is not among the variable's values
    // In a declarations file or structure.
    CannotRead,      // the file cannot be read
    NotJson,         // the file is not JSON (invalid UTF-8 included)
    NotAnObject,     // the file's top level is not an object
    NoVariables,     // no "variables" object
    BadName,         // a name without a variable prefix, or one no text can write
    DuplicateKey,    // a key given twice in one object; the first is kept
    ValuesOnNumeric, // "values" on a numeric variable
    BadDeclaration,  // a variable's declaration that is not an object
    BadDoc,          // a "doc" that is not a string
    BadValues,       // "values" that is not an array, or an empty one
    BadValue,        // a value that is not a string, or one no text can write
    DuplicateValue,  // a value listed twice
    BadStrict,       // a "strict" that is not true or false
    UnknownKey,      // a key the format does not have; ignored
};

// The code's stable name: "unknown_variable", "not_json", ...
const char* CodeName(Code code);
// "error" or "warning".
const char* SeverityName(Severity severity);

// A finding in an expression text.
struct Diagnostic {
    Severity severity = Severity::Warning;
    Code code = Code::UnknownVariable;
    // The bytes of the text it is about: the variable or the text literal as written, with its
    // delimiters.
    C_Expr_Span span{};
    std::string message;
    // The whole word as it should be written, delimiters included ("%%LVF_speed%%"), to replace
    // the span with; empty when there is no suggestion.
    std::string replacement;
};

// A place in a declarations file: a byte offset from 0, and its line and column from 1 (the
// column counts bytes, as the tool's FILE:LINE:COLUMN does). Line 0 when there is no file to
// place it in (declarations built from a structure, a file that cannot be read).
struct FilePlace {
    std::size_t offset = 0;
    int line = 0;
    int column = 0;
};

// A problem of a declarations file or structure.
struct FileDiagnostic {
    Severity severity = Severity::Error;
    Code code = Code::NotJson;
    // The file's name as the caller gave it for messages.
    std::string file;
    // The offending member as a JSON Pointer ("/variables/speed", "/variables/LBT_mode/values/2",
    // "/strict"); empty for the file as a whole.
    std::string key;
    std::string message;
    // The offending key, value or byte, [start, end).
    FilePlace start;
    FilePlace end;
};

} // namespace cexpr_declarations

#endif
