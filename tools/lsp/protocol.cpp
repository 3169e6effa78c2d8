// Checked reads of the protocol's fields, and positions and ranges as JSON text.
//
// SPDX-License-Identifier: MIT
#include "protocol.h"

#include <cmath>

namespace cexpr_lsp {

namespace {

// Reads the fields of a client's JSON and writes positions back. Find reports an absent member as
// null, while Require and the Read functions end in Invalid, whose RequestError the server turns
// into an error response or a log message. ReadPosition builds on these, so a handler that holds a
// Position knows both numbers lie in [0, kIntegerMax].
[[noreturn]] void Invalid(const std::string& message) {
    throw RequestError{error_code::kInvalidParams, message};
}

} // namespace

const Json* Find(const Json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

Json* Find(Json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const Json& Require(const Json& object, const char* key) {
    const Json* member = Find(object, key);
    if (member == nullptr) {
        Invalid(std::string("missing \"") + key + "\"");
    }
    return *member;
}

Json& Require(Json& object, const char* key) {
    Json* member = Find(object, key);
    if (member == nullptr) {
        Invalid(std::string("missing \"") + key + "\"");
    }
    return *member;
}

// The reference points into the JSON value, so it is valid only while that value lives unchanged.
const std::string& ReadString(const Json& value, const char* what) {
    if (!value.is_string()) {
        Invalid(std::string(what) + " is not a string");
    }
    return value.get_ref<const std::string&>();
}

std::int64_t ReadInteger(const Json& value, const char* what, std::int64_t min, std::int64_t max) {
    const std::string range = " [" + std::to_string(min) + ", " + std::to_string(max) + "]";
    // This test must come first, because is_number_integer is true for unsigned values too:
    // 18446744073709551615 read as a signed 64-bit number would become -1 and pass the default
    // range.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        // A negative max is refused first, since its cast to unsigned would give a huge bound.
        if (max < 0 || v > static_cast<std::uint64_t>(max)) {
            Invalid(std::string(what) + " is out of the range" + range);
        }
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < min || v > max) {
            Invalid(std::string(what) + " is out of the range" + range);
        }
        return v;
    }
    if (value.is_number_float()) {
        // Compared as doubles before any conversion: a conversion of a value out of range is
        // undefined. The bounds of the protocol's ranges are exact as doubles.
        const double v = value.get<double>();
        // Written as a negated conjunction so that a NaN, which fails both comparisons, is refused
        // as well.
        if (!(v >= static_cast<double>(min) && v <= static_cast<double>(max))) {
            Invalid(std::string(what) + " is out of the range" + range);
        }
        // 1e2 arrives as 100.0 and passes; 1.5 has the floor 1 and is refused.
        if (std::floor(v) != v) {
            Invalid(std::string(what) + " is not an integer");
        }
        return static_cast<std::int64_t>(v);
    }
    Invalid(std::string(what) + " is not an integer");
}

Position ReadPosition(const Json& position) {
    if (!position.is_object()) {
        Invalid("a position is an object with a line and a character");
    }
    Position result;
    result.line = ReadInteger(Require(position, "line"), "the line", 0, kIntegerMax);
    result.character = ReadInteger(Require(position, "character"), "the character", 0, kIntegerMax);
    return result;
}

void WritePosition(JsonOut& out, std::size_t line, int column) {
    out.Raw("{\"line\":").Int(static_cast<std::int64_t>(line)).Raw(",\"character\":");
    out.Int(column).Raw('}');
}

void WriteRange(JsonOut& out, std::size_t line, ColumnMap& columns, int startByte, int endByte) {
    out.Raw("{\"start\":");
    // The start is converted before the end, so that the cursor of `columns` need not rewind
    // between the two.
    WritePosition(out, line, columns.Column(startByte));
    out.Raw(",\"end\":");
    WritePosition(out, line, columns.Column(endByte));
    out.Raw('}');
}

std::string Dump(const Json& value) {
    // An indent of -1 gives compact output on one line. The library's default error handler would
    // throw on bytes that are not UTF-8.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace cexpr_lsp
