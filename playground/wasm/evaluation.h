// What the module's evaluating functions share (cexpr_wasm.cpp defines them): the variables as
// JavaScript encodes them, and the answer of an evaluation left where cexpr_evaluate leaves it, so
// that an explained evaluation (explain.cpp) gives its result in the same record; the names the
// API gives the component's enumerations.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_WASM_EVALUATION_H
#define CEXPR_WASM_EVALUATION_H

#include "cexpr_eval.h"

#include <cstdint>

namespace cexpr_wasm {

// The variables encoded one after another as: name length (u32), name, kind (u8: a
// cexpr_eval::Kind), then a double, a length (u32) and bytes, or one byte.
cexpr_eval::Variables ReadVariables(const std::uint8_t* data, int length);

// Writes the value or the failure into the evaluation's header, which stays readable until the
// next evaluation; returns the header's address.
const void* PutResult(const cexpr_eval::Result<cexpr_eval::Value>& result);

// The component's snake-case name of an enumerator ("not_evaluated"), which the JavaScript side
// writes with hyphens as the API's names are; "" for a value outside the enumeration.
template <class Enum>
const char* EnumeratorName(int value, int count, const char* (*name)(Enum)) {
    return value >= 0 && value < count ? name(static_cast<Enum>(value)) : "";
}

} // namespace cexpr_wasm

#endif
