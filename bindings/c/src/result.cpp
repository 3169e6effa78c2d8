// Reading a result handle: the value or the failure that cexpr_eval gave, field by field.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"

#include "boundary.h"
#include "handles.h"

namespace {

using cexpr_eval::Kind;

// Null stands for three cases: no handle, a slot that holds nothing, and a slot that holds a
// failure. The pointer leads into the slot and is good only until the slot is filled again or
// cleared.
const cexpr_eval::Value* ValueIn(const cexpr_result* result) {
    if (result == nullptr) {
        return nullptr;
    }
    const cexpr_c::ResultSlot::Held* held = result->slot.Get();
    return held != nullptr && held->has_value() ? &held->value() : nullptr;
}

// The counterpart of ValueIn. For an empty slot both return null, so a null here does not mean
// that there is a value.
const cexpr_eval::Error* ErrorIn(const cexpr_result* result) {
    if (result == nullptr) {
        return nullptr;
    }
    const cexpr_c::ResultSlot::Held* held = result->slot.Get();
    return held != nullptr && !held->has_value() ? &held->error() : nullptr;
}

// Reads a field of the value of the given kind into *out.
template <class Out, class Read>
int ReadValue(const cexpr_result* result, Kind kind, Out* out, Read read) {
    const cexpr_eval::Value* value = ValueIn(result);
    // A missing output is reported ahead of a wrong kind, whatever the result holds.
    if (out == nullptr) {
        return CEXPR_E_INVALID;
    }
    // There is no conversion between kinds: asking a number result for its text gives
    // CEXPR_E_KIND, as an empty or failed result does, and *out keeps its old content.
    if (value == nullptr || value->kind() != kind) {
        return CEXPR_E_KIND;
    }
    *out = read(*value);
    return CEXPR_OK;
}

// Reads a field of the failure into *out, in the same order of checks as ReadValue; a result with
// a value, or with nothing, gives CEXPR_E_KIND.
template <class Out, class Read>
int ReadError(const cexpr_result* result, Out* out, Read read) {
    const cexpr_eval::Error* error = ErrorIn(result);
    if (out == nullptr) {
        return CEXPR_E_INVALID;
    }
    if (error == nullptr) {
        return CEXPR_E_KIND;
    }
    *out = read(*error);
    return CEXPR_OK;
}

int32_t KindCode(Kind kind) {
    switch (kind) {
    case Kind::Number:
        return CEXPR_KIND_NUMBER;
    case Kind::Text:
        return CEXPR_KIND_TEXT;
    // Truth leaves the switch for the return below it, so that every path returns; with no default
    // label, compilers can warn when a new kind is not handled.
    case Kind::Truth:
        break;
    }
    return CEXPR_KIND_TRUTH;
}

int32_t FailureCode(cexpr_eval::Failure failure) {
    switch (failure) {
    case cexpr_eval::Failure::Syntax:
        return CEXPR_FAILURE_SYNTAX;
    case cexpr_eval::Failure::UnknownVariable:
        return CEXPR_FAILURE_UNKNOWN_VARIABLE;
    case cexpr_eval::Failure::DivisionByZero:
        return CEXPR_FAILURE_DIVISION_BY_ZERO;
    case cexpr_eval::Failure::WrongKind:
        return CEXPR_FAILURE_WRONG_KIND;
    case cexpr_eval::Failure::LeftoverTokens:
        return CEXPR_FAILURE_LEFTOVER_TOKENS;
    // Same shape as in KindCode: the last case shares the final return.
    case cexpr_eval::Failure::NotANumber:
        break;
    }
    return CEXPR_FAILURE_NOT_A_NUMBER;
}

} // namespace

extern "C" {

int cexpr_result_has_value(const cexpr_result* result) {
    // 0 covers a failure and an empty result alike; cexpr_result_failure tells them apart, giving
    // CEXPR_OK for the first and CEXPR_E_KIND for the second.
    return ValueIn(result) != nullptr ? 1 : 0;
}

int cexpr_result_kind(const cexpr_result* result, int32_t* kind) {
    const cexpr_eval::Value* value = ValueIn(result);
    if (kind == nullptr) {
        return CEXPR_E_INVALID;
    }
    // Any kind will do here, so ReadValue, which insists on one, does not fit.
    if (value == nullptr) {
        return CEXPR_E_KIND;
    }
    *kind = KindCode(value->kind());
    return CEXPR_OK;
}

int cexpr_result_number(const cexpr_result* result, double* number) {
    return ReadValue(result, Kind::Number, number,
                     [](const cexpr_eval::Value& v) { return v.number(); });
}

int cexpr_result_truth(const cexpr_result* result, int32_t* truth) {
    return ReadValue(result, Kind::Truth, truth,
                     [](const cexpr_eval::Value& v) { return v.truth() ? 1 : 0; });
}

int cexpr_result_text(const cexpr_result* result, const char** bytes, size_t* length) {
    const int status = ReadValue(result, Kind::Text, bytes,
                                 [](const cexpr_eval::Value& v) { return v.text().c_str(); });
    // CEXPR_OK means that ValueIn found a text, so the second lookup cannot be null. The length is
    // optional, but only it shows the true end of a text with a NUL inside.
    if (status == CEXPR_OK && length != nullptr) {
        *length = ValueIn(result)->text().size();
    }
    return status;
}

int cexpr_result_failure(const cexpr_result* result, int32_t* failure) {
    return ReadError(result, failure,
                     [](const cexpr_eval::Error& e) { return FailureCode(e.failure); });
}

int cexpr_result_message(const cexpr_result* result, const char** bytes, size_t* length) {
    const int status =
        ReadError(result, bytes, [](const cexpr_eval::Error& e) { return e.message.c_str(); });
    // The bytes are the held error's own string, so they last only as long as the slot keeps that
    // error.
    if (status == CEXPR_OK && length != nullptr) {
        *length = ErrorIn(result)->message.size();
    }
    return status;
}

int cexpr_result_token(const cexpr_result* result, int32_t* token) {
    return ReadError(result, token, [](const cexpr_eval::Error& e) { return e.token; });
}

int cexpr_result_span(const cexpr_result* result, cexpr_span* span) {
    return ReadError(result, span, [](const cexpr_eval::Error& e) {
        return cexpr_span{e.span.start, e.span.end};
    });
}

int cexpr_result_record(const cexpr_result* result, int32_t* code, int32_t* position) {
    const int status = ReadError(
        result, code, [](const cexpr_eval::Error& e) { return static_cast<int32_t>(e.code); });
    // Only code is required. On any other status position is not written, so callers must look at
    // the status before using it.
    if (status == CEXPR_OK && position != nullptr) {
        *position = ErrorIn(result)->position;
    }
    return status;
}

} // extern "C"
