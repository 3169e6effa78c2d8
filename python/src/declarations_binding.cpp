// cexpr.Declarations: an immutable set of declared variables with the diagnostics of the source it
// was loaded from. Loading runs with the GIL released; a dict is first written as the JSON text
// of the file it is shaped as (dict_json.h) and read as that file would be, its diagnostics then
// without places, as the component gives a structure's.
//
// SPDX-License-Identifier: MIT
#include "declarations_binding.h"

#include "check_binding.h"
#include "declaration_records.h"
#include "dict_json.h"
#include "initialised.h"

#include "cexpr_declarations/find_file.h"
#include "cexpr_declarations/load.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace cexpr_py {

namespace {

namespace decl = cexpr_declarations;

// Kept for the life of the process, never released at exit.
PyObject* g_DeclarationsError = nullptr;

// Takes ownership of a new reference, or throws the Python exception that is already set. Null
// must therefore come with an exception, and a borrowed reference must not be passed, as it would
// be released once too often.
py::object Steal(PyObject* object) {
    if (object == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(object);
}

// Record i belongs to diagnostic i, which RaiseUnusable relies on. If a record cannot be made, the
// exception leaves and the partly filled tuple is released.
py::tuple DiagnosticTuple(const std::vector<decl::FileDiagnostic>& diagnostics) {
    py::tuple out(diagnostics.size());
    for (std::size_t i = 0; i < diagnostics.size(); ++i) {
        out[i] = Steal(MakeFileDiagnostic(diagnostics[i]));
    }
    return out;
}

// These codes stand for a source that yields no declarations at all. Other codes concern single
// members and are never picked as the reason for a DeclarationsError.
bool MakesUnusable(decl::Code code) {
    return code == decl::Code::CannotRead || code == decl::Code::NotJson ||
           code == decl::Code::NotAnObject || code == decl::Code::NoVariables;
}

// Raises DeclarationsError for a source that cannot be used, with the diagnostic that says why
// as its message ("FILE:LINE:COLUMN: MESSAGE") and all of the source's diagnostics.
[[noreturn]] void RaiseUnusable(const std::vector<decl::FileDiagnostic>& diagnostics) {
    py::tuple records = DiagnosticTuple(diagnostics);
    // These defaults remain when none of the diagnostics has one of the codes of MakesUnusable: a
    // general message, and None as the code.
    py::object why = py::str("the declarations cannot be used");
    py::object code = py::none();
    for (std::size_t i = 0; i < diagnostics.size(); ++i) {
        if (MakesUnusable(diagnostics[i].code)) {
            py::object d = records[i];
            std::string place;
            if (diagnostics[i].start.line > 0) {
                place = ":" + std::to_string(diagnostics[i].start.line) + ":" +
                        std::to_string(diagnostics[i].start.column);
            }
            // The file and message are taken from the finished record, so they are already
            // decoded. The first matching diagnostic decides, and later ones appear only in
            // records.
            why = py::str("{}{}: {}").format(d.attr("file"), place, d.attr("message"));
            code = d.attr("code");
            break;
        }
    }
    // The registered Python class is called with the message, the records and the code, so its
    // constructor must accept them in this order. It must have been registered before a load can
    // fail.
    py::object error = py::reinterpret_borrow<py::object>(g_DeclarationsError)(why, records, code);
    // The error indicator takes its own references, and error_already_set then picks the exception
    // up from there to carry it through the C++ frames.
    PyErr_SetObject(g_DeclarationsError, error.ptr());
    throw py::error_already_set();
}

// A name to look up: a str as its UTF-8 bytes, or bytes. The view lives as long as `object`.
std::string_view NameArg(const py::handle& object) {
    Py_ssize_t size = 0;
    if (PyUnicode_Check(object.ptr())) {
        // The UTF-8 form is cached in the str object itself, so nothing is copied. A str with a
        // lone surrogate has no such form and raises here, even for a mere membership test.
        const char* data = PyUnicode_AsUTF8AndSize(object.ptr(), &size);
        if (data == nullptr) {
            throw py::error_already_set();
        }
        return {data, static_cast<std::size_t>(size)};
    }
    if (PyBytes_Check(object.ptr())) {
        // Bytes are looked up as they are, with no check that they are UTF-8.
        return {PyBytes_AS_STRING(object.ptr()),
                static_cast<std::size_t>(PyBytes_GET_SIZE(object.ptr()))};
    }
    throw py::type_error("a variable's name must be str or bytes, not " +
                         std::string(Py_TYPE(object.ptr())->tp_name));
}

// A path as the file system's bytes (str, bytes or os.PathLike, as open() takes it).
std::string PathArg(const py::handle& path) {
    PyObject* bytes = nullptr;
    // On success the converter stores a new reference to a bytes object, and on failure it returns
    // 0 with the exception set.
    if (PyUnicode_FSConverter(path.ptr(), &bytes) == 0) {
        throw py::error_already_set();
    }
    // Holds the bytes object until its contents have been copied into the returned string, then
    // releases it.
    py::object owned = Steal(bytes);
    return std::string(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
}

// The way back from PathArg: bytes that the file system encoding cannot decode survive as
// surrogate escapes, so the text still names the same file.
py::object FsText(const std::string& bytes) {
    return Steal(
        PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

// The C++ object behind cexpr.Declarations. Its three loaders end in FromResult, and after that
// the model, source and diagnostics stay as they are. Only m_Variables and m_EvalNames are filled
// later, on first use and with the GIL held, which is what lets threads share one set.
class DeclarationSet {
public:
    // No variables, not strict.
    DeclarationSet() : m_Source(py::str("")), m_Diagnostics(0) {}

    // Declarations that loaded, whatever their diagnostics; raises for a source that cannot be
    // used.
    static DeclarationSet FromResult(decl::LoadResult loaded, py::object source) {
        // RaiseUnusable does not return, so the code below can rely on declarations being present.
        if (!loaded.declarations) {
            RaiseUnusable(loaded.diagnostics);
        }
        DeclarationSet set;
        // Only the declarations are moved out of loaded; its diagnostics are still intact when
        // they are read below.
        set.m_Model = std::move(*loaded.declarations);
        set.m_Source = std::move(source);
        set.m_Diagnostics = DiagnosticTuple(loaded.diagnostics);
        return set;
    }

    static DeclarationSet Load(const py::object& pathArg) {
        // The path is copied out of the Python object while the GIL is still held, so the load
        // uses no Python data.
        const std::filesystem::path path(PathArg(pathArg));
        // Starts empty because the result is made inside the lambda. It is filled whenever
        // WithoutGil returns true.
        std::optional<decl::LoadResult> loaded;
        if (!WithoutGil([&] { loaded.emplace(decl::Load(path)); })) {
            throw py::error_already_set();
        }
        return FromResult(std::move(*loaded), FsText(path.string()));
    }

    static DeclarationSet FromJson(const py::object& json, const std::string& name) {
        // For both accepted types this is a view into the Python object, not a copy. The argument
        // keeps that object alive during the GIL-free parse, and str and bytes do not change, so
        // other threads cannot disturb it.
        std::string_view text;
        Py_ssize_t size = 0;
        if (PyUnicode_Check(json.ptr())) {
            const char* data = PyUnicode_AsUTF8AndSize(json.ptr(), &size);
            if (data == nullptr) {
                throw py::error_already_set();
            }
            text = std::string_view(data, static_cast<std::size_t>(size));
        } else if (PyBytes_Check(json.ptr())) {
            text = std::string_view(PyBytes_AS_STRING(json.ptr()),
                                    static_cast<std::size_t>(PyBytes_GET_SIZE(json.ptr())));
        } else {
            throw py::type_error("the JSON text must be str or bytes, not " +
                                 std::string(Py_TYPE(json.ptr())->tp_name));
        }
        std::optional<decl::LoadResult> loaded;
        if (!WithoutGil([&] { loaded.emplace(decl::FromJsonText(text, name)); })) {
            throw py::error_already_set();
        }
        return FromResult(std::move(*loaded), py::str(name));
    }

    static DeclarationSet FromDict(const py::object& dict, const std::string& name) {
        // Subclasses of dict pass this test, but other mappings do not.
        if (!PyDict_Check(dict.ptr())) {
            throw py::type_error("from_dict takes a dict shaped as a declarations file, not " +
                                 std::string(Py_TYPE(dict.ptr())->tp_name));
        }
        std::string json;
        // The dict is read completely here, with the GIL held. The parse below sees only the C++
        // string, so another thread may change the dict meanwhile.
        if (!WriteDeclarationsJson(dict.ptr(), json)) {
            throw py::error_already_set();
        }
        std::optional<decl::LoadResult> loaded;
        if (!WithoutGil([&] {
                loaded.emplace(decl::FromJsonText(json, name));
                // The places are those of the text written for the dict, which nobody sees.
                for (decl::FileDiagnostic& d : loaded->diagnostics) {
                    // With its places reset, a diagnostic gets None as its span in
                    // MakeFileDiagnostic, and RaiseUnusable leaves out line and column: "<dict>: "
                    // and then the message.
                    d.start = decl::FilePlace{};
                    d.end = decl::FilePlace{};
                }
            })) {
            throw py::error_already_set();
        }
        return FromResult(std::move(*loaded), py::str(name));
    }

    // The reference points into this object, so it is valid only while the Python object that owns
    // the set is alive.
    const decl::Declarations& Model() const { return m_Model; }
#if defined(CEXPR_PY_WITH_EVALUATOR)
    // Made with the GIL held, which guards it. The loader declares only names with a prefix,
    // which the evaluator takes as they are.
    const cexpr_eval::Declarations& EvalNames() {
        // The evaluator's form of the names is built once and never replaced, so the returned
        // reference stays good for the life of the set. If building it throws, the optional stays
        // empty and the next call tries again.
        if (!m_EvalNames) {
            std::vector<std::string> names;
            names.reserve(m_Model.Size());
            for (std::size_t i = 0; i < m_Model.Size(); ++i) {
                names.emplace_back(m_Model.At(i).Name());
            }
            m_EvalNames.emplace(names);
        }
        return *m_EvalNames;
    }
#endif
    bool Strict() const {
        return m_Model.Strict();
    }
    py::object Source() const {
        return m_Source;
    }
    py::tuple Diagnostics() const {
        return m_Diagnostics;
    }
    std::size_t Size() const {
        return m_Model.Size();
    }

    // Made once, on first use.
    py::tuple Variables() {
        // The tuple is built in a local and stored only when complete, so a failure half way
        // leaves no partial tuple behind for the next call.
        if (!m_Variables) {
            py::tuple all(m_Model.Size());
            for (std::size_t i = 0; i < m_Model.Size(); ++i) {
                all[i] = Steal(MakeDeclaredVariable(m_Model.At(i)));
            }
            m_Variables = std::move(all);
        }
        // Gives the caller a reference of its own, while the member keeps the cached tuple for
        // later calls.
        return py::reinterpret_borrow<py::tuple>(m_Variables);
    }

    // A name that is neither str nor bytes raises TypeError from NameArg instead of answering
    // False.
    bool Contains(const py::object& name) const {
        return m_Model.IsDeclared(NameArg(name));
    }

    py::object GetItem(const py::object& name) const {
        // None can serve as the sign of a missing name because a name that is found gives a
        // DeclaredVariable, never None.
        py::object found = Get(name, py::none());
        if (found.is_none()) {
            // The KeyError carries the name object as the caller gave it, str or bytes.
            PyErr_SetObject(PyExc_KeyError, name.ptr());
            throw py::error_already_set();
        }
        return found;
    }

    py::object Get(const py::object& name, const py::object& otherwise) const {
        // Each call makes a new record and does not use the cached tuple, so looking a name up
        // twice gives two separate objects. The default is handed back unchanged.
        const std::optional<decl::Variable> variable = m_Model.Find(NameArg(name));
        return variable ? Steal(MakeDeclaredVariable(*variable)) : otherwise;
    }

    py::str Repr() const {
        const std::size_t n = m_Model.Size();
        const std::size_t problems = m_Diagnostics.size();
        // Two variables, one diagnostic and the strict flag, loaded from cexpr.json, read:
        // <cexpr.Declarations from 'cexpr.json': 2 variables, 1 diagnostic, strict>. Without
        // diagnostics that part is left out.
        std::string counts = std::to_string(n) + (n == 1 ? " variable" : " variables");
        if (problems > 0) {
            counts +=
                ", " + std::to_string(problems) + (problems == 1 ? " diagnostic" : " diagnostics");
        }
        if (m_Model.Strict()) {
            counts += ", strict";
        }
        return py::str("<cexpr.Declarations from {!r}: {}>").format(m_Source, counts);
    }

private:
    decl::Declarations m_Model;
    py::object m_Source;
    py::tuple m_Diagnostics;
    // Holds null, not None, until Variables() first fills it.
    py::object m_Variables;
#if defined(CEXPR_PY_WITH_EVALUATOR)
    std::optional<cexpr_eval::Declarations> m_EvalNames;
#endif
};

py::object FindDeclarationsFile(const py::object& folder) {
    // None is passed on as an empty path.
    const std::filesystem::path start =
        folder.is_none() ? std::filesystem::path() : std::filesystem::path(PathArg(folder));
    std::optional<std::filesystem::path> found;
    // The search touches the file system, so it runs without the GIL; start and found are plain
    // C++ objects.
    if (!WithoutGil([&] { found = decl::FindDeclarationsFile(start); })) {
        throw py::error_already_set();
    }
    return found ? FsText(found->string()) : py::none();
}

} // namespace

namespace {

// Serves callers written against the C API: a failure is a null with the Python exception set. The
// pointer is borrowed from the object, and the caller must keep that object alive. The class must
// be registered before the first call, which fills the two statics.
DeclarationSet* SetOf(PyObject* object) {
    // The checks of Initialised(), with the type and pybind11's record of it found once: a check
    // pays for no lookup of them.
    static PyTypeObject* const type =
        reinterpret_cast<PyTypeObject*>(py::type::of<DeclarationSet>().ptr());
    static const py::detail::type_info* const info =
        py::detail::get_type_info(typeid(DeclarationSet));
    // Instances of Python subclasses pass too.
    if (!PyObject_TypeCheck(object, type)) {
        PyErr_Format(PyExc_TypeError,
                     "declarations must be a cexpr.Declarations or None, not %.200s",
                     Py_TYPE(object)->tp_name);
        return nullptr;
    }
    // With false as the last argument, a record that is not found gives an empty holder instead of
    // an exception, and the next test covers that.
    const py::detail::value_and_holder held =
        reinterpret_cast<py::detail::instance*>(object)->get_value_and_holder(info, false);
    // An instance made through __new__ alone, or by a subclass whose __init__ skips the base's,
    // has the right type but no constructed C++ object. Its value must not be used.
    if (!held || !held.holder_constructed()) {
        PyErr_SetString(PyExc_TypeError,
                        "this cexpr.Declarations was made without __init__ and cannot be used");
        return nullptr;
    }
    return held.value_ptr<DeclarationSet>();
}

} // namespace

const decl::Declarations* DeclarationsOf(PyObject* object) {
    DeclarationSet* set = SetOf(object);
    return set == nullptr ? nullptr : &set->Model();
}

#if defined(CEXPR_PY_WITH_EVALUATOR)
const cexpr_eval::Declarations* EvalDeclarationsOf(PyObject* object) {
    DeclarationSet* set = SetOf(object);
    if (set == nullptr) {
        return nullptr;
    }
    // The caller expects null with a Python exception set, so what building the names may throw is
    // turned into one here: MemoryError for a failed allocation, ValueError for names the
    // evaluator refuses.
    try {
        return &set->EvalNames();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::invalid_argument& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    }
    return nullptr;
}
#endif

void AddDeclarations(py::module_& module) {
    module.attr("HAS_DECLARATIONS") = true;
    // The record types come before the class, because its loaders and lookups make records of
    // them.
    if (!AddDeclarationRecordTypes(module.ptr())) {
        throw py::error_already_set();
    }
    // The argument's reference is handed over to the global, and the class registered before, if
    // there is one, is released after the swap.
    module.def("_register_declarations",
               [](py::object error) { Py_XSETREF(g_DeclarationsError, error.release().ptr()); });

    // The members that work on an instance go through Checked or Initialised, which a new one
    // should do too. The loaders are static and have no instance to check.
    py::class_<DeclarationSet>(module, "Declarations", R"doc(
The variables a project declares, as cexpr.json holds them:

    {"variables": {"LVF_speed": {"doc": "vehicle speed in km/h"},
                   "LBT_mode": {"doc": "drive mode", "values": ["auto", "manual"]}},
     "strict": false}

Load them with Declarations.load(path), from_json(text) or from_dict(dict), and give them to
check(text, declarations=...). A problem with one member (a name without a prefix, a member of the
wrong type, an unknown key) is among `diagnostics` and the rest still loads; a source that cannot
be used at all (cannot be read, not JSON, not an object, no "variables" object) raises
DeclarationsError. Declarations() has no variables. Immutable: threads may share them.)doc")
        .def(py::init<>())
        .def_static("load", &DeclarationSet::Load, py::arg("path"), R"doc(
Loads a declarations file (a path as open() takes it), which its path names in the diagnostics.)doc")
        .def_static("from_json", &DeclarationSet::FromJson, py::arg("text"),
                    py::arg("name") = "<json>", R"doc(
Loads JSON text (str or bytes) shaped as a declarations file; `name` names it in the diagnostics.)doc")
        .def_static("from_dict", &DeclarationSet::FromDict, py::arg("declarations"),
                    py::arg("name") = "<dict>", R"doc(
Loads a dict shaped as a declarations file, by the file's rules: the same diagnostics as the
file would give, without lines and columns. Keys must be str (TypeError otherwise); a member of
the wrong type is a diagnostic, as in a file.)doc")
        .def_property_readonly("strict", Checked(&DeclarationSet::Strict),
                               "Whether the declarations make their findings errors.")
        .def_property_readonly("source", Checked(&DeclarationSet::Source),
                               "The path or name the declarations were loaded from.")
        .def_property_readonly("diagnostics", Checked(&DeclarationSet::Diagnostics),
                               "The source's own problems, a tuple of FileDiagnostic in its order.")
        .def_property_readonly(
            "variables", Checked(&DeclarationSet::Variables),
            "Every declared variable, a tuple of DeclaredVariable in the order of declaration.")
        .def("get", Checked(&DeclarationSet::Get), py::arg("name"), py::arg("default") = py::none(),
             "The DeclaredVariable of a full name (str or bytes), or `default`.")
        .def("__len__", Checked(&DeclarationSet::Size))
        .def("__contains__", Checked(&DeclarationSet::Contains))
        .def("__getitem__", Checked(&DeclarationSet::GetItem))
        .def(
            "__iter__",
            [](py::handle self) { return py::iter(Initialised<DeclarationSet>(self).Variables()); })
        .def("__repr__", [](py::handle self) -> py::str {
            // repr() should answer even for an instance made without __init__, since debuggers and
            // error messages call it, so a type_error becomes a fixed text here.
            try {
                return Initialised<DeclarationSet>(self).Repr();
            } catch (const py::type_error&) {
                return py::str("<cexpr.Declarations made without __init__>");
            }
        });

    // No file found is an ordinary answer, None, while a folder that cannot be taken as a path
    // raises.
    module.def("find_declarations_file", &FindDeclarationsFile, py::arg("folder") = py::none(),
               R"doc(
The path of the nearest cexpr.json in `folder` (default: the current folder) or one of its
parents, as the cexpr tool looks for it, or None. The folder is made absolute first; its parents
are taken from its path as written.)doc");
}

} // namespace cexpr_py
