// What the module's evaluating functions share (cexpr_wasm.cpp defines them): the variables as
// JavaScript encodes them, and the answer of an evaluation left where cexpr_evaluate leaves it, so
// that an explained evaluation (explain.cpp) gives its result in the same record; the names the
// API gives the component's enumerations.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_WASM_EVALUATION_H
#define CEXPR_WASM_EVALUATION_H

#include "cexpr_eval.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace cexpr_wasm {

// The variables encoded one after another as: name length (u32), name, kind (u8: a
// cexpr_eval::Kind), then a double, a length (u32) and bytes, or one byte.
cexpr_eval::Variables ReadVariables(const std::uint8_t* data, int length);

// Writes the value or the failure into the evaluation's header, which stays readable until the
// next evaluation; returns the header's address.
const void* PutResult(const cexpr_eval::Result<cexpr_eval::Value>& result);

// The component's snake-case name of an enumerator, written with hyphens as the API's names are
// ("not-evaluated"); made once for each enumeration; "" for a value outside it.
template <class Enum>
const char* HyphenatedName(int value, int count, const char* (*name)(Enum)) {
    static const std::vector<std::string> names = [&] {
        std::vector<std::string> written;
        for (int i = 0; i < count; ++i) {
            std::string n = name(static_cast<Enum>(i));
            std::replace(n.begin(), n.end(), '_', '-');
            written.push_back(std::move(n));
        }
        return written;
    }();
    return value >= 0 && value < count ? names[static_cast<std::size_t>(value)].c_str() : "";
}

} // namespace cexpr_wasm

#endif
