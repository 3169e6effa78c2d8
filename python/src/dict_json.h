// A dict shaped as a declarations file, written as the JSON text of that file so that the loader
// reads it by the file's rules and words its problems as for a file (a name without a prefix, a
// "doc" that is not a string, an unknown key, no "variables"). A structure of names, docs and
// values could not say what a dict can hold wrongly, and the binding words no problem itself.
//
// Only the levels the format has are written: the dict, "variables", each declaration and its
// "values". A member of the wrong type there (a "doc" that is not a str, "strict" that is not a
// bool, a value that is not a str), and a member the format does not have, is written as null,
// which the loader reports without reading further: a dict of any depth or of any kind of object
// costs its four levels and nothing more, and nothing recurses.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_DICT_JSON_H
#define CEXPR_PY_DICT_JSON_H

#include <Python.h>

#include <string>

namespace cexpr_py {

// Writes `dict` (a dict) to `out`. False with an exception set: TypeError for a key that is not a
// str, ValueError for a str that has no UTF-8 form, MemoryError.
bool WriteDeclarationsJson(PyObject* dict, std::string& out);

} // namespace cexpr_py

#endif
