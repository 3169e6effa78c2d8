// Reading an expression text handed in from Python: a str is checked as its UTF-8 bytes, a bytes
// object as it is. Both are immutable, so their bytes stay put while the GIL is released.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_TEXT_ARG_H
#define CEXPR_PY_TEXT_ARG_H

#include <Python.h>

#include <string>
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

// Bytes that need not be UTF-8 as text, the way the cexpr tool writes them into JSON: well-formed
// UTF-8 as it is, every other byte as one U+FFFD.
std::string LossyUtf8(std::string_view bytes);
// The same as a str: a new reference, NULL with an exception set.
PyObject* LossyText(std::string_view bytes);

} // namespace cexpr_py

#endif
