// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The C++ object behind a Python instance of one of the module's classes,
// found only once the instance's __init__ has made it.  pybind11 lets
// T.__new__(T) make an instance whose memory holds no T and hands that
// memory, uninitialised, to any method it dispatches; so every method and
// every argument of the module's classes is read through held() here,
// which checks the flag __init__ sets (the holder constructed).
#ifndef ZELEY8_PYTHON_HELD_HPP
#define ZELEY8_PYTHON_HELD_HPP

#include <pybind11/pybind11.h>

#include <string>
#include <typeinfo>

namespace zelpy {

namespace py = pybind11;

// The T of an instance of `cls` (T's class) or of a subclass; nullptr for
// an object of another type, TypeError for an instance whose __init__ never
// ran.
template <class T>
T *held(py::handle obj, PyTypeObject *cls)
{
    auto *instance = reinterpret_cast<py::detail::instance *>(obj.ptr());
    py::detail::value_and_holder object;
    if (Py_TYPE(obj.ptr()) == cls)
        object = instance->get_value_and_holder();   // the class's own instance holds T alone
    else if (PyObject_TypeCheck(obj.ptr(), cls))
        object = instance->get_value_and_holder(py::detail::get_type_info(typeid(T)));
    else
        return nullptr;
    if (!object.holder_constructed())
        throw py::type_error(std::string(cls->tp_name) + " object not initialised (its __init__ never ran)");
    return object.template value_ptr<T>();
}

template <class T>
T *held(py::handle obj)
{
    return held<T>(obj, py::detail::get_type_info(typeid(T))->type);
}

// The T of `obj`; TypeError for an object of another type too.
template <class T>
T &initialised(py::handle obj, PyTypeObject *cls)
{
    if (T *object = held<T>(obj, cls))
        return *object;
    throw py::type_error(std::string(cls->tp_name) + " object expected, not " +
                         std::string(py::str(obj.get_type().attr("__name__"))));
}

template <class T>
T &initialised(py::handle obj)
{
    return initialised<T>(obj, py::detail::get_type_info(typeid(T))->type);
}

// A method's self, or an argument, of T's class, read through held(): the
// type pybind11 methods of the module's classes take instead of T itself.
template <class T>
class Initialised {
public:
    Initialised() = default;
    explicit Initialised(T *object) noexcept : object_(object) {}
    T &operator*() const noexcept { return *object_; }
    T *operator->() const noexcept { return object_; }

private:
    T *object_ = nullptr;
};

} // namespace zelpy

namespace pybind11::detail {

template <class T>
struct type_caster<zelpy::Initialised<T>> {
    PYBIND11_TYPE_CASTER(zelpy::Initialised<T>, type_caster_base<T>::name);

    // False (pybind11's TypeError) for an object of another type.
    bool load(handle src, bool)
    {
        T *object = zelpy::held<T>(src);
        value = zelpy::Initialised<T>(object);
        return object != nullptr;
    }
};

} // namespace pybind11::detail

#endif // ZELEY8_PYTHON_HELD_HPP
