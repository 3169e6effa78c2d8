// Reading an expression text handed in from Python: a str is checked as its UTF-8 bytes, a bytes
// object as it is. Both are immutable, so their bytes stay put while the GIL is released.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_TEXT_ARG_H
#define CEXPR_PY_TEXT_ARG_H

#include <Python.h>

#include <string_view>

namespace cexpr_py {

struct TextArg {
    std::string_view bytes;
    // Token texts given back to Python are str when the text was a str, bytes otherwise.
    bool isStr = false;
};

// False with a Python exception set (TypeError, or UnicodeEncodeError for a str with lone
// surrogates). The view lives as long as `object`.
bool ReadText(PyObject* object, TextArg& out);

// A piece of the text as the same kind of object the text was: NULL with an exception set.
PyObject* Piece(std::string_view bytes, bool isStr);

} // namespace cexpr_py

#endif
