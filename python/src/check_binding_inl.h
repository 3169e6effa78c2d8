// The GIL-free run shared by the module's functions.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_CHECK_BINDING_INL_H
#define CEXPR_PY_CHECK_BINDING_INL_H

#include <new>
#include <stdexcept>
#include <string>

namespace cexpr_py {

template <typename Run>
bool WithoutGil(Run&& run) {
    // Python's error functions need the GIL, so a catch only notes the kind of failure and its
    // text. The exception is set after the GIL is taken back: ValueError for a length error,
    // MemoryError for a failed allocation.
    enum class Failed { No, Length, Memory } failed = Failed::No;
    std::string what;
    Py_BEGIN_ALLOW_THREADS try { run(); } catch (const std::length_error& e) {
        failed = Failed::Length;
        what = e.what();
    } catch (const std::bad_alloc&) {
        failed = Failed::Memory;
    }
    Py_END_ALLOW_THREADS if (failed == Failed::Length) {
        PyErr_SetString(PyExc_ValueError, what.c_str());
    }
    else if (failed == Failed::Memory) {
        PyErr_NoMemory();
    }
    return failed == Failed::No;
}

} // namespace cexpr_py

#endif
