// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// A read-only view of a Python object's C-contiguous memory through the
// buffer protocol, held (and the exporter's memory pinned) for the view's
// lifetime.
#ifndef ZELEY8_PYTHON_BUFFER_HPP
#define ZELEY8_PYTHON_BUFFER_HPP

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zelpy {

namespace py = pybind11;

class Buffer {
public:
    // What the view describes: the bytes alone (the cheapest request, which
    // any exporter refuses for memory that is not C-contiguous), or their
    // elements' format and shape too.
    enum Kind { bytes_only = PyBUF_SIMPLE, elements = PyBUF_RECORDS_RO };

    // TypeError unless `obj` exports a C-contiguous buffer.
    Buffer(py::handle obj, const char *what, Kind kind = bytes_only)
    {
        if (PyObject_GetBuffer(obj.ptr(), &view_, kind) != 0) {
            PyErr_Clear();
            if (PyObject_CheckBuffer(obj.ptr()))
                throw not_contiguous(what);
            throw py::type_error(std::string(what) + " must support the buffer protocol (bytes, bytearray, "
                                 "memoryview, numpy array), not " + std::string(py::str(obj.get_type().attr("__name__"))));
        }
        if (!PyBuffer_IsContiguous(&view_, 'C')) {
            PyBuffer_Release(&view_);
            throw not_contiguous(what);
        }
    }
    ~Buffer() { PyBuffer_Release(&view_); }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;

    std::span<const uint8_t> bytes() const noexcept
    {
        return {static_cast<const uint8_t *>(view_.buf), static_cast<std::size_t>(view_.len)};
    }
    std::size_t item_size() const noexcept { return static_cast<std::size_t>(view_.itemsize); }
    int ndim() const noexcept { return view_.ndim; }
    std::size_t extent(int axis) const noexcept { return static_cast<std::size_t>(view_.shape[axis]); }

    // The element type in struct-module notation ("B", "<i4" is "i"), with a
    // native byte-order prefix removed; empty for another byte order.
    std::string_view format() const noexcept
    {
        std::string_view f = view_.format ? view_.format : "B";
        if (!f.empty() && (f[0] == '@' || f[0] == '=' || f[0] == '<'))
            f.remove_prefix(1);
        else if (!f.empty() && (f[0] == '>' || f[0] == '!'))
            return {};
        return f;
    }

private:
    static py::type_error not_contiguous(const char *what)
    {
        return py::type_error(std::string(what) + " must be C-contiguous (numpy.ascontiguousarray makes a copy that is)");
    }

    Py_buffer view_{};
};

} // namespace zelpy

#endif // ZELEY8_PYTHON_BUFFER_HPP
