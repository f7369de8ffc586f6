// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The zeley8 Python module: the CRC catalogue, CRCs of bytes and of bit
// strings, and the 38.212 CRC attachment over numpy bit arrays, for every
// model of widths 1 to 64.  Each Model object holds its bound form
// (zelmodel.h), made once: the library's own for a catalogue model, its own
// binding for one made from parameters; names find their Model object in a
// cache.  Data is read in place through the buffer protocol; long inputs are
// computed with the GIL released.  zeley8.crc and Crc.update are plain
// fast-call C functions: pybind11's general dispatcher costs about 150 ns a
// call, more than the CRC of a short message.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <zeley8.hpp>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bits.hpp"
#include "buffer.hpp"

namespace zelpy {
namespace {

using zel::detail::check;

// Below this many bytes a call keeps the GIL: giving it up and taking it
// back costs about as much as the CRC itself.
constexpr std::size_t gil_release_bytes = 4096;

template <class F>
auto gil_released_if(bool release, F &&compute)
{
    if (release) {
        py::gil_scoped_release released;
        return compute();
    }
    return compute();
}

// A model with the storage of its name and its bound form; shared by the
// Python Model object and every Crc made from it.
class ModelHolder {
public:
    // Entry `index` of zel::models(), computed through the library's own
    // bound form of it.
    explicit ModelHolder(std::size_t index) : name_(zel::models()[index].name), model_(zel::models()[index])
    {
        model_.name = name_;
        check(zelmCatalogueModel(index, &bound_));
    }

    // A model from its parameters, bound here; its check and residue are the
    // library's.  zel::Error for parameters zelmBind refuses.
    ModelHolder(std::string name, const zelmParams &params) : name_(std::move(name))
    {
        check(zelmBind(&params, &own_));
        model_ = {name_, params.width, params.poly, params.init, params.refin != 0, params.refout != 0,
                  params.xorout, 0, 0};
        check(zelmCheck(&own_, &model_.check, &model_.residue));
        bound_ = &own_;
    }

    ModelHolder(const ModelHolder &) = delete;
    ModelHolder &operator=(const ModelHolder &) = delete;

    const zel::Model &get() const noexcept { return model_; }
    const zelmModel &bound() const noexcept { return *bound_; }

private:
    std::string name_;
    zel::Model model_{};
    zelmModel own_{};   // the binding of a model made from parameters
    const zelmModel *bound_ = nullptr;
};
using ModelPtr = std::shared_ptr<ModelHolder>;

// The C++ object of a pybind11 instance of `cls` (T's class) or of a
// subclass, or nullptr for any other object.  TypeError for an instance
// whose __init__ never ran.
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

// A Python int (or any object with __index__) as a 64-bit word.
uint64_t word(py::handle value, const char *what)
{
    const auto number = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!number)
        throw py::error_already_set();
    const unsigned long long bits = PyLong_AsUnsignedLongLong(number.ptr());
    if (bits == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::value_error(std::string(what) + " must be in 0 .. 2**64 - 1");
    }
    return bits;
}

std::string_view utf8(py::handle text)
{
    Py_ssize_t size = 0;
    const char *data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (data == nullptr)
        throw py::error_already_set();
    return {data, static_cast<std::size_t>(size)};
}

// The Model objects that names stand for: a dict from each spelling used
// (a catalogue name or alias, any case) to its Model object, one object per
// catalogue entry.  Read and written with the GIL held, entries never
// removed, so a model found stays alive with the module.
class Names {
public:
    explicit Names(py::handle model_type) : model_type_(reinterpret_cast<PyTypeObject *>(model_type.ptr())) {}

    // The Model object of entry `index` of zel::models().
    py::handle entry(std::size_t index)
    {
        const std::string_view name = zel::models()[index].name;
        const py::str key(name.data(), name.size());
        if (PyObject *found = cached(key))
            return found;
        const py::object made = py::cast(std::make_shared<ModelHolder>(index));
        set(key, made);
        return made;
    }

    // The Model object of a name or alias; ValueError if the catalogue has none.
    py::handle model(py::handle name)
    {
        if (!PyUnicode_Check(name.ptr()))
            throw py::type_error("a CRC model name must be a str");
        if (PyObject *found = cached(name))
            return found;
        const zel::Model *m = zel::find_model(utf8(name));
        if (m == nullptr)
            throw py::value_error("unknown CRC model '" + std::string(utf8(name)) + "' (zeley8.models() lists them)");
        const py::handle found = entry(static_cast<std::size_t>(m - zel::models().data()));
        if (PyDict_GET_SIZE(cache_.ptr()) < spellings_kept)
            set(name, found);
        return found;
    }

    // The model an argument stands for: a name or a Model.  The reference
    // lives as long as the argument.
    const ModelHolder &resolve(py::handle model_or_name) { return held_model(model_object(model_or_name)); }

    ModelPtr shared(py::handle model_or_name)
    {
        const py::handle model = model_object(model_or_name);
        held_model(model);   // TypeError for an object of another type
        return model.cast<ModelPtr>();
    }

private:
    // Each catalogue name and alias in a few spellings: a program that makes
    // up ever new ones looks them up again rather than filling memory.
    static constexpr Py_ssize_t spellings_kept = 4 * static_cast<Py_ssize_t>(zel::models().size() + zel::aliases().size());

    py::handle model_object(py::handle model_or_name)
    {
        return PyUnicode_Check(model_or_name.ptr()) ? model(model_or_name) : model_or_name;
    }

    const ModelHolder &held_model(py::handle model) const
    {
        if (const ModelHolder *holder = held<ModelHolder>(model, model_type_))
            return *holder;
        throw py::type_error("model must be a CRC name or a zeley8.Model");
    }

    PyObject *cached(py::handle key)
    {
        PyObject *found = PyDict_GetItemWithError(cache_.ptr(), key.ptr());
        if (found == nullptr && PyErr_Occurred())
            throw py::error_already_set();
        return found;
    }

    void set(py::handle key, py::handle model)
    {
        if (PyDict_SetItem(cache_.ptr(), key.ptr(), model.ptr()) != 0)
            throw py::error_already_set();
    }

    py::dict cache_;
    PyTypeObject *model_type_;
};
using NamesPtr = std::shared_ptr<Names>;

ModelPtr make_model(int width, py::handle poly, py::handle init, bool refin, bool refout, py::handle xorout,
                    std::string name)
{
    zelmParams params{};
    params.width = width;
    params.poly = word(poly, "poly (without the x**width term)");
    params.init = word(init, "init");
    params.xorout = word(xorout, "xorout");
    params.refin = refin;
    params.refout = refout;
    return std::make_shared<ModelHolder>(std::move(name), params);
}

std::string hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIx64, value);
    return text;
}

std::string repr(const zel::Model &m)
{
    return "zeley8.Model(width=" + std::to_string(m.width) + ", poly=" + hex(m.poly) + ", init=" + hex(m.init) +
           ", refin=" + (m.refin ? "True" : "False") + ", refout=" + (m.refout ? "True" : "False") +
           ", xorout=" + hex(m.xorout) + ", name='" + std::string(m.name) + "')";
}

auto parameters(const zel::Model &m)
{
    return std::make_tuple(m.width, m.poly, m.init, m.refin, m.refout, m.xorout);
}

// ValueError unless `value` fits in the model's width.
uint64_t within_width(uint64_t value, const zel::Model &m, const char *what)
{
    if ((value & ~zel::detail::low_mask(m.width)) != 0)
        throw py::value_error(std::string(what) + " must be in 0 .. 2**" + std::to_string(m.width) + " - 1");
    return value;
}

// The arguments of a fast call, by position or keyword, in the order of
// `names`; TypeError for one missing, repeated or unknown.
template <std::size_t N>
std::array<PyObject *, N> call_arguments(const char *usage, const std::array<std::string_view, N> &names,
                                         PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    std::array<PyObject *, N> given{};
    if (nargs > static_cast<Py_ssize_t>(N))
        throw py::type_error(usage);
    std::copy(args, args + nargs, given.begin());
    const Py_ssize_t keywords = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t k = 0; k < keywords; k++) {
        const std::string_view name = utf8(PyTuple_GET_ITEM(kwnames, k));
        const auto slot = static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        if (slot == N || given[slot] != nullptr)
            throw py::type_error(std::string(usage) + ": unexpected or repeated argument '" + std::string(name) + "'");
        given[slot] = args[nargs + k];
    }
    if (std::find(given.begin(), given.end(), nullptr) != given.end())
        throw py::type_error(usage);
    return given;
}

void raise_value_error(const zel::Error &e)
{
    PyErr_SetString(PyExc_ValueError, e.what());
}

// The body of a fast-call function, its C++ exceptions raised as Python ones.
template <class F>
PyObject *python_call(F &&body) noexcept
{
    try {
        return body();
    } catch (py::error_already_set &e) {
        e.restore();
    } catch (const py::builtin_exception &e) {
        e.set_error();
    } catch (const zel::Error &e) {
        raise_value_error(e);
    } catch (const std::bad_alloc &) {
        PyErr_NoMemory();
    } catch (const std::exception &e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    }
    return nullptr;
}

uint64_t crc_of(const ModelHolder &model, py::handle data)
{
    const Buffer buffer(data, "data");
    const auto bytes = buffer.bytes();
    return gil_released_if(bytes.size() >= gil_release_bytes, [&] {
        uint64_t value = 0;
        check(zelmCRC_8u(&model.bound(), bytes.data(), bytes.size(), &value));
        return value;
    });
}

// zeley8.crc(model, data); `self` is the capsule of the module's Names.
PyObject *crc_fastcall(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    return python_call([&] {
        const auto [model, data] = call_arguments<2>("crc() takes 2 arguments (model, data)", {"model", "data"},
                                                     args, nargs, kwnames);
        Names &names = *static_cast<NamesPtr *>(PyCapsule_GetPointer(self, nullptr))->get();
        return PyLong_FromUnsignedLongLong(crc_of(names.resolve(model), data));
    });
}

uint64_t crc_bits_of(Names &names, py::handle model, py::handle data, int64_t bit_len)
{
    const ModelHolder &m = names.resolve(model);
    if (bit_len < 0)
        throw py::value_error("bit_len must not be negative");
    const Buffer buffer(data, "data");
    const auto bytes = buffer.bytes();
    if (static_cast<uint64_t>(bit_len) > 8 * static_cast<uint64_t>(bytes.size()))
        throw py::value_error("bit_len " + std::to_string(bit_len) + " is beyond the data's " +
                              std::to_string(8 * bytes.size()) + " bits");
    return gil_released_if(bytes.size() >= gil_release_bytes, [&] {
        uint64_t value = 0;
        check(zelmCRC_1u(&m.bound(), bytes.data(), static_cast<uint64_t>(bit_len), &value));
        return value;
    });
}

uint64_t combine_of(Names &names, py::handle model, py::handle crc_a, py::handle crc_b, int64_t len_b)
{
    const ModelHolder &m = names.resolve(model);
    if (len_b < 0)
        throw py::value_error("len_b must not be negative");
    uint64_t joined = 0;
    check(zelmCombine(&m.bound(), word(crc_a, "crc_a"), word(crc_b, "crc_b"), static_cast<uint64_t>(len_b), &joined));
    return joined;
}

// The incremental CRC, shaped like a hashlib object.  Its state is written
// under a lock of its own, so that threads updating one object at once lose
// no piece (their pieces follow one another in some order).
class Crc {
public:
    explicit Crc(ModelPtr model) : model_(std::move(model)) { reset(); }
    Crc(const Crc &other) : model_(other.model_)
    {
        const auto lock = other.locked();
        state_ = other.state_;
    }
    Crc &operator=(const Crc &) = delete;

    void update(std::span<const uint8_t> piece)
    {
        const auto lock = locked();
        gil_released_if(piece.size() >= gil_release_bytes, [&] {
            check(zelmUpdate_8u(&model_->bound(), &state_, piece.data(), piece.size()));
            return 0;
        });
    }

    uint64_t value() const
    {
        const auto lock = locked();
        uint64_t value = 0;
        check(zelmFinish(&model_->bound(), &state_, &value));
        return value;
    }

    void reset()
    {
        const auto lock = locked();
        check(zelmStart(&model_->bound(), &state_));
    }

    const ModelPtr &model() const noexcept { return model_; }

private:
    // The state's lock.  Its holder may be computing without the GIL and
    // take it back before letting go, so a thread kept waiting gives up the
    // GIL while it waits.
    std::unique_lock<std::mutex> locked() const
    {
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) {
            py::gil_scoped_release released;
            lock.lock();
        }
        return lock;
    }

    ModelPtr model_;
    mutable std::mutex mutex_;
    zelmState state_{};
};

// Crc.update(data), a method of the Crc class `cls`.
PyObject *crc_update_fastcall(PyObject *self, PyTypeObject *cls, PyObject *const *args, size_t nargs,
                              PyObject *kwnames)
{
    return python_call([&] {
        const auto [data] = call_arguments<1>("update() takes 1 argument (data)", {"data"}, args,
                                              static_cast<Py_ssize_t>(nargs), kwnames);
        Crc *crc = held<Crc>(self, cls);
        if (crc == nullptr)
            throw py::type_error("update() needs a zeley8.Crc");
        const Buffer buffer(data, "data");
        crc->update(buffer.bytes());
        Py_RETURN_NONE;
    });
}

// A 1-D bit array (one code block) or a 2-D one (a block per row), read
// through the buffer protocol.
class BitRows {
public:
    explicit BitRows(py::handle bits) : buffer_(bits, "bits", Buffer::elements)
    {
        const std::string_view format = buffer_.format();
        if (format.size() != 1 || std::string_view("?bBhHiIlLqQnN").find(format[0]) == std::string_view::npos)
            throw py::type_error("bits must hold integers or bools, one bit (0 or 1) per element, not format '" +
                                 std::string(format) + "' (bits.astype(numpy.uint8) converts them)");
        if (buffer_.ndim() != 1 && buffer_.ndim() != 2)
            throw py::value_error("bits must be 1-D (one block) or 2-D (one block per row)");
        format_ = format[0];
    }

    bool batch() const noexcept { return buffer_.ndim() == 2; }
    std::size_t rows() const noexcept { return batch() ? buffer_.extent(0) : 1; }
    std::size_t length() const noexcept { return buffer_.extent(buffer_.ndim() - 1); }
    std::size_t item_size() const noexcept { return buffer_.item_size(); }
    std::size_t total_bytes() const noexcept { return buffer_.bytes().size(); }
    const uint8_t *row(std::size_t r) const noexcept { return buffer_.bytes().data() + r * length() * item_size(); }

    // A new array of this one's element type, `length` elements per row.
    py::array like(std::size_t length) const
    {
        const py::dtype type(std::string(1, format_));
        if (batch())
            return py::array(type, std::vector<py::ssize_t>{static_cast<py::ssize_t>(rows()), static_cast<py::ssize_t>(length)});
        return py::array(type, std::vector<py::ssize_t>{static_cast<py::ssize_t>(length)});
    }

private:
    Buffer buffer_;
    char format_;
};

// Calls compute(T{}) with T the unsigned type of the elements' size.
template <class F>
void with_element_type(std::size_t item_size, F &&compute)
{
    switch (item_size) {
    case 1: compute(uint8_t{}); return;
    case 2: compute(uint16_t{}); return;
    case 4: compute(uint32_t{}); return;
    case 8: compute(uint64_t{}); return;
    }
    throw py::type_error("bits must have elements of 1, 2, 4 or 8 bytes");
}

[[noreturn]] void throw_not_bits(std::size_t row)
{
    throw py::value_error("bits must be 0 or 1; row " + std::to_string(row) + " holds another value");
}

// The parity field of 38.212 for the first `a_bits` bits of `frame`: their
// CRC with `mask` XORed on.
uint64_t parity_field(const ModelHolder &m, const std::vector<uint8_t> &frame, std::size_t a_bits, uint64_t mask)
{
    uint64_t value = 0;
    check(zelmCRC_1u(&m.bound(), frame.data(), a_bits, &value));
    return value ^ mask;
}

py::object nr_check(Names &names, py::handle model, py::handle bits, py::handle mask)
{
    const ModelHolder &m = names.resolve(model);
    const uint64_t parity_mask = within_width(word(mask, "mask"), m.get(), "mask");
    const BitRows in(bits);
    const std::size_t n = in.length(), l = static_cast<std::size_t>(m.get().width);
    if (n < l)
        throw py::value_error("each block must hold at least the " + std::to_string(l) + " parity bits");
    // One block answers with a bool, a batch with an array of them.
    bool single = false;
    std::optional<py::array_t<bool>> verdicts;
    if (in.batch())
        verdicts.emplace(static_cast<py::ssize_t>(in.rows()));
    bool *verdict = verdicts ? verdicts->mutable_data() : &single;
    std::vector<uint8_t> frame((n + 7) / 8);
    std::size_t bad_row = in.rows();
    with_element_type(in.item_size(), [&](auto element) {
        using T = decltype(element);
        gil_released_if(in.total_bytes() >= gil_release_bytes, [&] {
            for (std::size_t r = 0; r < in.rows(); r++) {
                if (!pack_bits(reinterpret_cast<const T *>(in.row(r)), n, frame.data())) {
                    bad_row = r;
                    break;
                }
                verdict[r] = field_at(frame.data(), n - l, l) == parity_field(m, frame, n - l, parity_mask);
            }
            return 0;
        });
    });
    if (bad_row != in.rows())
        throw_not_bits(bad_row);
    if (verdicts)
        return std::move(*verdicts);
    return py::bool_(single);
}

py::array nr_attach(Names &names, py::handle model, py::handle bits, py::handle mask)
{
    const ModelHolder &m = names.resolve(model);
    const uint64_t parity_mask = within_width(word(mask, "mask"), m.get(), "mask");
    const BitRows in(bits);
    const std::size_t a = in.length(), l = static_cast<std::size_t>(m.get().width);
    py::array out = in.like(a + l);
    auto *out_bytes = static_cast<uint8_t *>(out.mutable_data());
    std::vector<uint8_t> frame((a + 7) / 8);
    std::size_t bad_row = in.rows();
    with_element_type(in.item_size(), [&](auto element) {
        using T = decltype(element);
        gil_released_if(in.total_bytes() >= gil_release_bytes, [&] {
            for (std::size_t r = 0; r < in.rows(); r++) {
                const T *row = reinterpret_cast<const T *>(in.row(r));
                T *out_row = reinterpret_cast<T *>(out_bytes) + r * (a + l);
                if (!pack_bits(row, a, frame.data())) {
                    bad_row = r;
                    break;
                }
                std::memcpy(out_row, row, a * sizeof(T));
                write_field(parity_field(m, frame, a, parity_mask), l, out_row + a);
            }
            return 0;
        });
    });
    if (bad_row != in.rows())
        throw_not_bits(bad_row);
    return out;
}

std::string c_text(const char *text) { return text ? text : ""; }

} // namespace
} // namespace zelpy

PYBIND11_MODULE(_zeley8, m)
{
    using namespace zelpy;
    namespace py = pybind11;
    using py::arg;

    m.doc() = "Exact CRCs: every model of the public CRC catalogue and 3GPP's, widths 1 to 64, over bytes, bit "
              "strings and numpy bit arrays.";

    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const zel::Error &e) {
            raise_value_error(e);
        }
    });

    py::class_<ModelHolder, ModelPtr> model_class(m, "Model", R"(A CRC model in the catalogue's notation.

Model(width, poly, init=0, refin=False, refout=False, xorout=0, name='')
makes one: width is 1 .. 64, poly is written without its x**width term
(CRC-32: 0x04c11db7), init is the register's start, refin/refout reflect
input bytes / the result, xorout is XORed onto the result.  check (the CRC
of b'123456789') and residue are derived.  The model is bound once, here:
a Model computes as fast as a catalogue one.  Models compare equal when
their parameters are equal, whatever their names.  ValueError for
parameters of no CRC.)");
    model_class
        .def(py::init(&make_model), arg("width"), arg("poly"), arg("init") = 0, arg("refin") = false,
             arg("refout") = false, arg("xorout") = 0, arg("name") = "")
        .def_property_readonly("name", [](const ModelHolder &h) { return std::string(h.get().name); })
        .def_property_readonly("width", [](const ModelHolder &h) { return h.get().width; })
        .def_property_readonly("poly", [](const ModelHolder &h) { return h.get().poly; })
        .def_property_readonly("init", [](const ModelHolder &h) { return h.get().init; })
        .def_property_readonly("refin", [](const ModelHolder &h) { return h.get().refin; })
        .def_property_readonly("refout", [](const ModelHolder &h) { return h.get().refout; })
        .def_property_readonly("xorout", [](const ModelHolder &h) { return h.get().xorout; })
        .def_property_readonly("check", [](const ModelHolder &h) { return h.get().check; },
                               "CRC of the ASCII digits b'123456789'")
        .def_property_readonly("residue", [](const ModelHolder &h) { return h.get().residue; },
                               "register after a valid codeword, before xorout (reflected if refout)")
        .def("__repr__", [](const ModelHolder &h) { return repr(h.get()); })
        .def("__eq__", [](const ModelHolder &a, py::handle b) {
            return py::isinstance<ModelHolder>(b) && parameters(a.get()) == parameters(b.cast<const ModelHolder &>().get());
        })
        .def("__hash__", [](const ModelHolder &h) { return py::hash(py::cast(parameters(h.get()))); });

    const auto names = std::make_shared<Names>(model_class);

    m.def("models", [names] {
        py::list list;
        for (std::size_t i = 0; i < zel::models().size(); i++)
            list.append(names->entry(i));
        return list;
    }, "Every model of the catalogue and 3GPP's, as a list of Model.");

    m.def("aliases", [] {
        py::dict dict;
        for (const zel::Alias &alias : zel::aliases())
            dict[py::str(std::string(alias.name))] = std::string(alias.model);
        return dict;
    }, "Other names of catalogue models: a dict alias -> model name.");

    m.def("model", [names](py::handle name) { return py::reinterpret_borrow<py::object>(names->model(name)); },
          arg("name"), "The catalogue model of this name or alias, in any case; ValueError if there is none.");

    static PyMethodDef crc_method = {"crc", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&crc_fastcall)),
                                     METH_FASTCALL | METH_KEYWORDS, R"(crc(model, data)
--

CRC of data under model.

model is a name or alias ('CRC-32', 'crc-24/lte-a', 'gCRC24A') or a Model;
data is anything with the buffer protocol (bytes, bytearray, memoryview, a
C-contiguous numpy array), its bytes read in place in memory order.
For many calls, pass a Model rather than a name: it skips the lookup.)"};
    const py::capsule names_capsule(new NamesPtr(names), [](void *p) { delete static_cast<NamesPtr *>(p); });
    m.add_object("crc", py::reinterpret_steal<py::object>(
                            PyCFunction_NewEx(&crc_method, names_capsule.ptr(), m.attr("__name__").ptr())));

    m.def("crc_bits", [names](py::handle model, py::handle data, int64_t bit_len) {
        return crc_bits_of(*names, model, data, bit_len);
    }, arg("model"), arg("data"), arg("bit_len"),
          R"(CRC of the first bit_len bits of data, bit 0 the most significant bit of data[0] (TS 38.212
numbering).  Models that do not reflect their input only; ValueError for bit_len beyond the data.)");

    m.def("combine", [names](py::handle model, py::handle crc_a, py::handle crc_b, int64_t len_b) {
        return combine_of(*names, model, crc_a, crc_b, len_b);
    }, arg("model"), arg("crc_a"), arg("crc_b"), arg("len_b"),
          "CRC of A + B from crc(A), crc(B) and B's length in bytes.");

    py::class_<Crc> crc_class(m, "Crc", R"(A CRC over data that arrives in pieces, like a hashlib object.

c = zeley8.Crc('CRC-32'); c.update(b'1234'); c.update(b'56789'); c.value == 0xcbf43926
Threads may update one object at once: each piece goes in whole, in the
order the updates take the object.)");
    crc_class
        .def(py::init([names](py::handle model, py::handle data) {
                 Crc crc(names->shared(model));
                 if (!data.is_none()) {
                     const Buffer buffer(data, "data");
                     crc.update(buffer.bytes());
                 }
                 return crc;
             }),
             arg("model"), arg("data") = py::none())
        .def_property_readonly("value", &Crc::value, "CRC of everything so far.")
        .def_property_readonly("model", &Crc::model)
        .def("reset", &Crc::reset, "Back to the empty message.")
        .def("copy", [](const Crc &crc) { return Crc(crc); }, "An independent copy of the running state.")
        .def("__copy__", [](const Crc &crc) { return Crc(crc); })
        .def("__repr__", [](const Crc &crc) {
            return "<zeley8.Crc " + std::string(crc.model()->get().name) + " value=" + hex(crc.value()) + ">";
        });
    static PyMethodDef update_method = {
        "update", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&crc_update_fastcall)),
        METH_METHOD | METH_FASTCALL | METH_KEYWORDS,
        "update(data)\n--\n\nAdds data (anything with the buffer protocol) to the message."};
    crc_class.attr("update") = py::reinterpret_steal<py::object>(
        PyDescr_NewMethod(reinterpret_cast<PyTypeObject *>(crc_class.ptr()), &update_method));

    py::class_<zelLibVersion>(m, "Version", "The version record of the loaded libzeley8.")
        .def_readonly("major", &zelLibVersion::major)
        .def_readonly("minor", &zelLibVersion::minor)
        .def_readonly("update", &zelLibVersion::update)
        .def_readonly("revision", &zelLibVersion::revision)
        .def_property_readonly("cpu_code", [](const zelLibVersion &v) {
            return std::string(v.cpuCode, strnlen(v.cpuCode, sizeof v.cpuCode));
        })
        .def_property_readonly("name", [](const zelLibVersion &v) { return c_text(v.name); })
        .def_property_readonly("version", [](const zelLibVersion &v) { return c_text(v.version); })
        .def_property_readonly("build_date", [](const zelLibVersion &v) { return c_text(v.buildDate); })
        .def("__repr__", [](const zelLibVersion &v) {
            return "<zeley8.Version " + c_text(v.version) + ", " + c_text(v.name) + ", " + c_text(v.buildDate) + ">";
        });
    m.def("version", [] { return &zel::library_version(); }, py::return_value_policy::reference,
          "The version record of the loaded libzeley8.");

    py::module_ nr = m.def_submodule("nr", R"(TS 38.212 CRC attachment over numpy bit arrays.

bits hold one bit per element, 0 or 1, of an integer or bool dtype: a 1-D
array is one block, a 2-D array a batch of blocks, one per row.  The parity
bits p0 .. p(L-1) follow the block's A bits, most significant first; mask
(an RNTI, say) is XORed onto the last parity bits.)");
    nr.def("attach", [names](py::handle model, py::handle bits, py::handle mask) {
        return nr_attach(*names, model, bits, mask);
    }, arg("model"), arg("bits"), arg("mask") = 0,
           "The bits with the model's L parity bits appended: a new array, L more elements per row.");
    nr.def("check", [names](py::handle model, py::handle bits, py::handle mask) {
        return nr_check(*names, model, bits, mask);
    }, arg("model"), arg("bits"), arg("mask") = 0,
           "Whether each block's last L bits are the parity bits of the others: a bool for a 1-D "
           "array, an array of bools for a 2-D one.");
}
