// The four levels of a declarations dict, each written by its own function; the keys on the way
// down are kept only to name the member in an error.
//
// SPDX-License-Identifier: MIT
#include "dict_json.h"

#include <string_view>
#include <vector>

namespace cexpr_py {

namespace {

// Walks a dict by hand through the CPython API and appends JSON to the caller's string as it goes.
// File, Variables and Declaration each hand Object a callback that picks what to write for one
// member, and Values does the same for a sequence. Object and Values record the current key or
// index before they write a value, so that Where can name the spot if a str cannot be encoded. A
// false result means a Python exception is set and passes straight up, leaving the output
// unfinished and the recorded path as it was.
class Writer {
public:
    explicit Writer(std::string& out) : m_Out(out) {}

    bool File(PyObject* dict) {
        return Object(dict, [this](std::string_view key, PyObject* value) {
            if (key == "variables") {
                return PyDict_Check(value) ? Variables(value) : Null();
            }
            // Compared by identity, so 1 or "true" does not count as a bool and falls through to
            // null.
            if (key == "strict" && (value == Py_True || value == Py_False)) {
                m_Out += value == Py_True ? "true" : "false";
                return true;
            }
            return Null();
        });
    }

private:
    bool Variables(PyObject* dict) {
        return Object(dict, [this](std::string_view, PyObject* value) {
            return PyDict_Check(value) ? Declaration(value) : Null();
        });
    }

    // With {"doc": 5, "values": ["a", 2]} this gives {"doc":null,"values":["a",null]}.
    bool Declaration(PyObject* dict) {
        return Object(dict, [this](std::string_view key, PyObject* value) {
            if (key == "doc" && PyUnicode_Check(value)) {
                return String(value);
            }
            if (key == "values" && (PyList_Check(value) || PyTuple_Check(value))) {
                return Values(value);
            }
            return Null();
        });
    }

    // The sequence must be a list or a tuple, since the macros below read its storage directly.
    // The items are borrowed.
    bool Values(PyObject* sequence) {
        m_Out += '[';
        // Nothing here runs Python code, so the sequence keeps its size.
        const Py_ssize_t size = PySequence_Fast_GET_SIZE(sequence);
        PyObject** items = PySequence_Fast_ITEMS(sequence);
        for (Py_ssize_t i = 0; i < size; ++i) {
            if (i > 0) {
                m_Out += ',';
            }
            // Set before the item is written, because String may need it for its error.
            m_Index = i;
            if (!(PyUnicode_Check(items[i]) ? String(items[i]) : Null())) {
                return false;
            }
        }
        // Without the reset, an error in a later member would carry a stale index at the end of
        // its path.
        m_Index = -1;
        m_Out += ']';
        return true;
    }

    // An object of the dict's members, each value written by `member(key, value)`.
    template <class Member>
    bool Object(PyObject* dict, Member member) {
        m_Out += '{';
        Py_ssize_t position = 0;
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        bool first = true;
        while (PyDict_Next(dict, &position, &key, &value)) {
            if (!PyUnicode_Check(key)) {
                PyErr_Format(PyExc_TypeError, "a key in %s must be a str, not %.200s",
                             Where().c_str(), Py_TYPE(key)->tp_name);
                return false;
            }
            Py_ssize_t size = 0;
            // The UTF-8 form is cached in the str itself, so the view pushed on m_Keys stays good
            // while the dict holds the key.
            const char* utf8 = PyUnicode_AsUTF8AndSize(key, &size);
            if (utf8 == nullptr) {
                return NoUtf8("the key %R in %s has no UTF-8 form", key);
            }
            const std::string_view name(utf8, static_cast<std::size_t>(size));
            if (!first) {
                m_Out += ',';
            }
            first = false;
            AppendString(name);
            m_Out += ':';
            // Pushed only after the key has been checked and encoded: an error about the key
            // itself names the dict that contains it.
            m_Keys.push_back(name);
            if (!member(name, value)) {
                return false;
            }
            m_Keys.pop_back();
        }
        m_Out += '}';
        return true;
    }

    bool String(PyObject* text) {
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size);
        if (utf8 == nullptr) {
            return NoUtf8("the str %R at %s has no UTF-8 form", text);
        }
        AppendString(std::string_view(utf8, static_cast<std::size_t>(size)));
        return true;
    }

    // True because null counts as a member written: the walk goes on, and false is kept for a set
    // exception.
    bool Null() {
        m_Out += "null";
        return true;
    }

    void AppendString(std::string_view text) {
        static const char kHex[] = "0123456789abcdef";
        m_Out += '"';
        for (const char c : text) {
            // Where char is signed, a byte from 0x80 up would be negative and pass for a control
            // character.
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                m_Out += '\\';
                m_Out += c;
            } else if (byte < 0x20) {
                m_Out += "\\u00";
                m_Out += kHex[byte >> 4];
                m_Out += kHex[byte & 15];
            } else {
                m_Out += c;
            }
        }
        m_Out += '"';
    }

    // Raises ValueError from the UnicodeEncodeError set, with `format` given the object and
    // where it is.
    bool NoUtf8(const char* format, PyObject* object) {
        PyObject* type = nullptr;
        PyObject* cause = nullptr;
        PyObject* traceback = nullptr;
        // Takes the pending error out first, so that formatting %R, which calls repr, does not run
        // with an exception set.
        PyErr_Fetch(&type, &cause, &traceback);
        PyErr_NormalizeException(&type, &cause, &traceback);
        Py_XDECREF(type);
        Py_XDECREF(traceback);
        PyErr_Format(PyExc_ValueError, format, object, Where().c_str());
        PyObject* error = nullptr;
        PyErr_Fetch(&type, &error, &traceback);
        // Makes sure there is an exception instance to attach the cause to.
        PyErr_NormalizeException(&type, &error, &traceback);
        if (error != nullptr && cause != nullptr) {
            PyException_SetCause(error, cause); // steals the cause
            cause = nullptr;
        }
        Py_XDECREF(cause);
        // Takes over all three references, so none is released here.
        PyErr_Restore(type, error, traceback);
        return false;
    }

    // The member being written as a JSON Pointer, as the loader's diagnostics name it.
    std::string Where() const {
        std::string out;
        for (const std::string_view key : m_Keys) {
            out += '/';
            for (const char c : key) {
                // The escapes of JSON Pointer: item 2 of the values of a variable "a/b" is at
                // /variables/a~1b/values/2.
                out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
            }
        }
        if (m_Index >= 0) {
            out += '/' + std::to_string(m_Index);
        }
        return out.empty() ? "the declarations" : out;
    }

    std::string& m_Out;
    // The path from the top dict to the member being written, empty at the top level.
    std::vector<std::string_view> m_Keys;
    // The position within "values", or -1 outside it.
    Py_ssize_t m_Index = -1;
};

} // namespace

// Appends to `out` without clearing it, and on failure leaves the partial text there.
bool WriteDeclarationsJson(PyObject* dict, std::string& out) {
    return Writer(out).File(dict);
}

} // namespace cexpr_py
