// The stable names of the codes and severities.
//
// SPDX-License-Identifier: MIT
#include "cexpr_declarations/diagnostic.h"

namespace cexpr_declarations {

// Maps codes and severities to fixed strings, with no state between calls. The pointers returned
// are to string literals, so a caller may keep them and must not free them.
const char* CodeName(Code code) {
    switch (code) {
    case Code::UnknownVariable:
        return "unknown_variable";
    case Code::UnknownValue:
        return "unknown_value";
    case Code::CannotRead:
        return "cannot_read";
    case Code::NotJson:
        return "not_json";
    case Code::NotAnObject:
        return "not_an_object";
    case Code::NoVariables:
        return "no_variables";
    case Code::BadName:
        return "bad_name";
    case Code::DuplicateKey:
        return "duplicate_key";
    case Code::ValuesOnNumeric:
        return "values_on_numeric";
    case Code::BadDeclaration:
        return "bad_declaration";
    case Code::BadDoc:
        return "bad_doc";
    case Code::BadValues:
        return "bad_values";
    case Code::BadValue:
        return "bad_value";
    case Code::DuplicateValue:
        return "duplicate_value";
    case Code::BadStrict:
        return "bad_strict";
    case Code::UnknownKey:
        return "unknown_key";
    }
    // Reached only by a value that matches no case, such as an integer cast to Code; the switch
    // has no default label.
    return "unknown";
}

// Whatever is not Error reads as "warning", so a further severity would need its own branch.
const char* SeverityName(Severity severity) {
    return severity == Severity::Error ? "error" : "warning";
}

} // namespace cexpr_declarations
