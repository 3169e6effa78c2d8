// What every function of the C interface does at its edge: C++ exceptions caught and turned into
// statuses, texts read as byte views, and size-prefixed structs filled as far as the caller's
// version of them reaches.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_C_BOUNDARY_H
#define CEXPR_C_BOUNDARY_H

#include "cexpr_c.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>

namespace cexpr_c {

// Thrown inside the library when a callback asks to stop; becomes CEXPR_E_STOPPED.
struct Stopped {};
// Thrown when a callback hands back something unusable; becomes CEXPR_E_INVALID.
struct InvalidArgument {};

// Runs the body, which returns a status, and turns whatever it throws into one.
template <class Body>
int Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const Stopped&) {
        return CEXPR_E_STOPPED;
    } catch (const InvalidArgument&) {
        return CEXPR_E_INVALID;
    } catch (const std::bad_alloc&) {
        return CEXPR_E_NO_MEMORY;
    } catch (const std::length_error&) {
        // The core's refusal of a text whose positions an int cannot hold.
        return CEXPR_E_TOO_LONG;
    } catch (...) {
        return CEXPR_E_INTERNAL;
    }
}

// The same, running the cleanup (which must not throw) before the status of what was thrown.
template <class Body, class Cleanup>
int Guarded(Body&& body, Cleanup&& cleanup) noexcept {
    return Guarded([&] {
        try {
            return body();
        } catch (...) {
            cleanup();
            throw;
        }
    });
}

// A text given as pointer and length; false for a null pointer with a length.
inline bool ReadText(const char* text, std::size_t length, std::string_view& view) {
    if (text == nullptr) {
        view = std::string_view();
        return length == 0;
    }
    view = std::string_view(text, length);
    return true;
}

// Whether the caller's struct is at least this version's.
template <class T>
bool SizeFits(const T* out) {
    return out != nullptr && out->size >= sizeof(T);
}

// Copies the filled struct into the caller's, as far as the caller's size reaches, keeping the
// caller's size field.
template <class T>
void Deliver(T* out, const T& filled) {
    const std::size_t callerSize = out->size;
    std::memcpy(static_cast<void*>(out), &filled, callerSize < sizeof(T) ? callerSize : sizeof(T));
    out->size = callerSize;
}

} // namespace cexpr_c

#endif
