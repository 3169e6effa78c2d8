// The extension module cexpr._cexpr. cexpr/__init__.py builds the public module on it: the enums
// from the library's names given here, the Semanter base class, and the helpers in Python. Names,
// keywords, prefixes and messages all come from the parse report's tables.
//
// SPDX-License-Identifier: MIT
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "check_binding.h"
#if defined(CEXPR_PY_WITH_DECLARATIONS)
#include "declarations_binding.h"
#endif
#if defined(CEXPR_PY_WITH_EVALUATOR)
#include "eval_binding.h"
#endif
#include "interpreter_binding.h"
#include "line_binding.h"
#include "records.h"
#include "terminal_binding.h"

#include "cexpr.h"
#include "report/names.h"

#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

using Names = std::vector<std::pair<int, std::string>>;

// Every value of an enumeration that the library names, with its name (or its keyword, or its
// prefix: whatever `name` gives, for every value that has one).
template <typename Enum>
Names NamesOf(int count, const char* (*name)(Enum), const char* unknown) {
    Names names;
    for (int value = 0; value < count; ++value) {
        const std::string n = name(static_cast<Enum>(value));
        if (n != unknown) {
            names.emplace_back(value, n);
        }
    }
    return names;
}

} // namespace

PYBIND11_MODULE(_cexpr, m) {
    m.doc() = "The compiled part of the cexpr module; import cexpr instead.";
    m.attr("__version__") = std::to_string(CEXPR_VERSION_MAJOR) + "." +
                            std::to_string(CEXPR_VERSION_MINOR) + "." +
                            std::to_string(CEXPR_VERSION_PATCH);
    m.attr("VERSION") =
        py::make_tuple(CEXPR_VERSION_MAJOR, CEXPR_VERSION_MINOR, CEXPR_VERSION_PATCH);
    m.attr("ENDED_EARLY_MESSAGE") = cexpr_names::kEndedEarlyMessage;

    if (!cexpr_py::AddRecordTypes(m.ptr()) || !cexpr_py::AddCheckFunctions(m.ptr()) ||
        !cexpr_py::AddLineFunctions(m.ptr()) || !cexpr_py::AddTerminalFunctions(m.ptr())) {
        throw py::error_already_set();
    }

    m.def("error_names", [] {
        return NamesOf<C_Expr_Error::C_Expr_ErrorType>(C_Expr_CodeCount, cexpr_names::CodeName,
                                                       "ERR_UNKNOWN");
    });
    m.def("token_names", [] {
        return NamesOf<C_Expr_Tokens>(C_Expr_TokenValueCount, cexpr_names::TokenName,
                                      "TOKEN_UNKNOWN");
    });
    m.def("var_type_names", [] {
        return NamesOf<C_Expr_TokensVarType>(C_Expr_VarTypeCount, cexpr_names::VarTypeName,
                                             "VARTYPE_UNKNOWN");
    });
    m.def("keywords",
          [] { return NamesOf<C_Expr_Tokens>(C_Expr_TokenValueCount, cexpr_names::Keyword, ""); });
    m.def("var_prefixes", [] {
        return NamesOf<C_Expr_TokensVarType>(C_Expr_VarTypeCount, cexpr_names::VarPrefix, "");
    });
    m.attr("DELIMITER") = cexpr_names::Delimiter();
    m.def("code_message", [](int code) {
        return std::string(cexpr_names::Message(static_cast<C_Expr_Error::C_Expr_ErrorType>(code),
                                                C_Expr_MessageDetail::None));
    });
    m.def("_register",
          [](py::object errorType, py::object tokenKind, py::object varType, py::object semanter) {
              if (!cexpr_py::RegisterEnums(errorType.ptr(), tokenKind.ptr(), varType.ptr())) {
                  throw py::error_already_set();
              }
              cexpr_py::RegisterSemanterClass(std::move(semanter));
          });

    cexpr_py::AddInterpreter(m);
#if defined(CEXPR_PY_WITH_DECLARATIONS)
    cexpr_py::AddDeclarations(m);
#else
    m.attr("HAS_DECLARATIONS") = false;
#endif
#if defined(CEXPR_PY_WITH_EVALUATOR)
    cexpr_py::AddEvaluator(m);
#else
    m.attr("HAS_EVALUATOR") = false;
#endif
}
