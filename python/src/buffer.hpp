// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// A read-only view of a Python object's C-contiguous memory through the
// buffer protocol, held (and the exporter's memory pinned) for the view's
// lifetime.
#ifndef ZELEY8_PYTHON_BUFFER_HPP
#define ZELEY8_PYTHON_BUFFER_HPP

#include <pybind11/pybind11.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zelpy {

namespace py = pybind11;

// What the elements of a buffer are, as one bit each can be: integers of
// either signedness, bools, IEEE 754 floats of 2, 4 or 8 bytes, or anything
// else (long doubles, complex numbers, records, another byte order).
enum class ElementKind { other, boolean, signed_integer, unsigned_integer, floating };

class Buffer {
public:
    // What the view describes: the bytes alone (the cheapest request, which
    // any exporter refuses for memory that is not C-contiguous), or their
    // elements' format and shape too.
    enum Kind { bytes_only = PyBUF_SIMPLE, elements = PyBUF_RECORDS_RO };

    // TypeError unless `obj` exports a C-contiguous buffer; the message names
    // the argument as `what`.
    Buffer(py::handle obj, const char *what, Kind kind = bytes_only)
    {
        if (PyObject_GetBuffer(obj.ptr(), &view_, kind) != 0)
            throw refused(obj, what);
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
    std::size_t item_count() const noexcept { return bytes().size() / item_size(); }
    int ndim() const noexcept { return view_.ndim; }
    std::size_t extent(int axis) const noexcept { return static_cast<std::size_t>(view_.shape[axis]); }

    // The element type in struct-module notation ("B", "<H", ">i"...).
    std::string_view format() const noexcept { return view_.format ? view_.format : "B"; }

    // The elements as bits: a single struct-module code in the machine's
    // byte order (no prefix, '@', '=' or '<': the library is built for
    // little-endian x86-64 alone) of an integer, bool or float type.
    ElementKind element_kind() const noexcept
    {
        static_assert(std::endian::native == std::endian::little, "'<' is the machine's byte order");
        std::string_view f = format();
        if (!f.empty() && (f[0] == '@' || f[0] == '=' || f[0] == '<'))
            f.remove_prefix(1);
        if (f.size() != 1)
            return ElementKind::other;
        if (f[0] == '?')
            return ElementKind::boolean;
        if (std::string_view("bhilqn").find(f[0]) != std::string_view::npos)
            return ElementKind::signed_integer;
        if (std::string_view("BHILQN").find(f[0]) != std::string_view::npos)
            return ElementKind::unsigned_integer;
        if (std::string_view("efd").find(f[0]) != std::string_view::npos)
            return ElementKind::floating;
        return ElementKind::other;
    }

private:
    static py::type_error not_contiguous(const char *what)
    {
        return py::type_error(std::string(what) + " must be C-contiguous (numpy.ascontiguousarray makes a copy that is)");
    }

    // The error for an object whose buffer the request did not get: none at
    // all, memory that is not C-contiguous (a strided request succeeds), or
    // elements the exporter has no buffer format for (numpy's datetime64).
    static py::type_error refused(py::handle obj, const char *what)
    {
        const py::error_already_set reason;   // takes the exporter's error
        const std::string type = py::str(obj.get_type().attr("__name__"));
        if (!PyObject_CheckBuffer(obj.ptr()))
            return py::type_error(std::string(what) + " must support the buffer protocol (bytes, bytearray, "
                                  "memoryview, numpy array), not " + type);
        Py_buffer strided{};
        if (PyObject_GetBuffer(obj.ptr(), &strided, PyBUF_FULL_RO) == 0) {
            PyBuffer_Release(&strided);
            return not_contiguous(what);
        }
        PyErr_Clear();
        return py::type_error(std::string(what) + " must export its memory through the buffer protocol; this " +
                              type + " refuses: " + reason.what());
    }

    Py_buffer view_{};
};

} // namespace zelpy

#endif // ZELEY8_PYTHON_BUFFER_HPP
