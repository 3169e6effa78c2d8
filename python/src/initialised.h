// Methods of the module's pybind11 classes reach their C++ object through Checked(): an object
// made with T.__new__(T), without __init__, has no C++ object behind it (pybind11 would hand the
// method memory that was never constructed), and using one must raise TypeError instead.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_INITIALISED_H
#define CEXPR_PY_INITIALISED_H

#include <pybind11/pybind11.h>

#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace cexpr_py {

// The object behind `self`, which the method's class, T, has constructed.
template <class T>
T& Initialised(pybind11::handle self) {
    namespace py = pybind11;
    const py::object type = py::type::of<T>();
    const auto name = [&] { return "cexpr." + py::str(type.attr("__name__")).cast<std::string>(); };
    // A method taken from the class may be called with any object as self.
    if (!py::isinstance<T>(self)) {
        throw py::type_error(name() + " method called on " +
                             std::string(Py_TYPE(self.ptr())->tp_name) + ", not a " + name());
    }
    auto* instance = reinterpret_cast<py::detail::instance*>(self.ptr());
    if (!instance->get_value_and_holder(py::detail::get_type_info(typeid(T)))
             .holder_constructed()) {
        throw py::type_error("this " + name() + " was made without __init__ and cannot be used");
    }
    return self.cast<T&>();
}

// A member function as a pybind11 method that refuses an uninitialised object.
template <class T, class R, class... A>
auto Checked(R (T::*method)(A...)) {
    return [method](pybind11::handle self, A... args) -> R {
        return (Initialised<T>(self).*method)(std::forward<A>(args)...);
    };
}

template <class T, class R, class... A>
auto Checked(R (T::*method)(A...) const) {
    return [method](pybind11::handle self, A... args) -> R {
        return (Initialised<T>(self).*method)(std::forward<A>(args)...);
    };
}

} // namespace cexpr_py

#endif
