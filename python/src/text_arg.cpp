// Expression texts from Python objects, and pieces of them back.
//
// SPDX-License-Identifier: MIT
#include "text_arg.h"

#include "common/utf8.h"

namespace cexpr_py {

bool ReadText(PyObject* object, TextArg& out) {
    Py_ssize_t size = 0;
    if (PyUnicode_Check(object)) {
        // The UTF-8 form is kept by the str object itself (for ASCII it is the str's own data).
        const char* data = PyUnicode_AsUTF8AndSize(object, &size);
        if (data == nullptr) {
            return false;
        }
        out.bytes = std::string_view(data, static_cast<std::size_t>(size));
        out.isStr = true;
        return true;
    }
    if (PyBytes_Check(object)) {
        out.bytes = std::string_view(PyBytes_AS_STRING(object),
                                     static_cast<std::size_t>(PyBytes_GET_SIZE(object)));
        out.isStr = false;
        return true;
    }
    PyErr_Format(PyExc_TypeError, "an expression text must be str or bytes, not %.200s",
                 Py_TYPE(object)->tp_name);
    return false;
}

PyObject* Piece(std::string_view bytes, bool isStr) {
    const auto size = static_cast<Py_ssize_t>(bytes.size());
    if (isStr) {
        // Tokens lie between ASCII delimiters and blanks, so a piece of valid UTF-8 is valid.
        return PyUnicode_DecodeUTF8(bytes.data(), size, "strict");
    }
    return PyBytes_FromStringAndSize(bytes.data(), size);
}

std::string LossyUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = cexpr_common::Utf8SequenceLength(bytes, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD
            ++i;
            continue;
        }
        out.append(bytes.substr(i, n));
        i += n;
    }
    return out;
}

PyObject* LossyText(std::string_view bytes) {
    const std::string text = LossyUtf8(bytes);
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
}

} // namespace cexpr_py
