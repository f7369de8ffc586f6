// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The zeley8 Python module: the CRC catalogue, CRCs of bytes and of bit
// strings, codewords, and the 38.212 CRC attachment over numpy bit arrays,
// for every model of widths 1 to 64.  Each Model object holds its bound form
// (zelmodel.h), made once: the library's own for a catalogue model, its own
// binding for one made from parameters; names find their Model object in a
// cache.  Data is read in place through the buffer protocol; long inputs are
// computed with the GIL released.  zeley8.crc and Crc.update are plain
// fast-call C functions: pybind11's general dispatcher costs about 150 ns a
// call, more than the CRC of a short message.  Every argument is taken as a
// Python object and converted here, so that a bad one raises TypeError or
// ValueError naming it.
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
#include "held.hpp"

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

// A model with its bound form; shared by the Python Model object and every
// Crc made from it.
class ModelHolder {
public:
    // Entry `index` of zel::models(), computed through the library's own
    // bound form of it.
    explicit ModelHolder(std::size_t index) : model_(zel::models()[index])
    {
        check(zelmCatalogueModel(index, &bound_));
    }

    // A model from its parameters and their binding; its check and residue
    // are the library's.
    ModelHolder(std::string_view name, const zelmParams &params, const zelmModel &bound)
        : model_{name, params.width, params.poly, params.init, params.refin != 0, params.refout != 0, params.xorout, 0, 0},
          own_(bound), bound_(&own_)
    {
        check(zelmCheck(&own_, &model_.check, &model_.residue));
    }

    ModelHolder(const ModelHolder &) = delete;
    ModelHolder &operator=(const ModelHolder &) = delete;

    const zel::Model &get() const noexcept { return model_; }
    const zelmModel &bound() const noexcept { return *bound_; }

private:
    zel::Model model_;
    zelmModel own_{};   // the binding of a model made from parameters
    const zelmModel *bound_ = nullptr;
};
using ModelPtr = std::shared_ptr<ModelHolder>;

std::string type_name(py::handle obj)
{
    return py::str(obj.get_type().attr("__name__"));
}

py::str name_of(const zel::Model &m)
{
    const std::string_view name(m.name);
    return {name.data(), name.size()};
}

// `value` as a Python int (any object with __index__); TypeError naming it
// as `what` for another object.
py::object integer(py::handle value, const char *what)
{
    PyObject *number = PyNumber_Index(value.ptr());
    if (number == nullptr) {
        PyErr_Clear();
        throw py::type_error(std::string(what) + " must be an int, not " + type_name(value));
    }
    return py::reinterpret_steal<py::object>(number);
}

// A Python int as a 64-bit word: ValueError beyond 0 .. 2**64 - 1, whatever
// its size.
uint64_t word(py::handle value, const char *what)
{
    const py::object number = integer(value, what);
    const unsigned long long bits = PyLong_AsUnsignedLongLong(number.ptr());
    if (bits == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::value_error(std::string(what) + " must be in 0 .. 2**64 - 1");
    }
    return bits;
}

// True or False (a bool, numpy.bool_, or the int 0 or 1).
bool flag(py::handle value, const char *what)
{
    py::detail::make_caster<bool> strict;
    if (strict.load(value, false))
        return static_cast<bool>(strict);
    if (PyLong_Check(value.ptr())) {
        const uint64_t number = word(value, what);
        if (number <= 1)
            return number == 1;
    }
    throw py::type_error(std::string(what) + " must be a bool, not " + type_name(value));
}

// The UTF-8 of a str; ValueError for one that has none (a lone surrogate).
std::string_view utf8(py::handle text, const char *what)
{
    Py_ssize_t size = 0;
    const char *data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (data == nullptr) {
        PyErr_Clear();
        throw py::value_error(std::string(what) + " must be text that UTF-8 encodes, with no lone surrogate: " +
                              std::string(py::str(py::reinterpret_steal<py::object>(PyObject_ASCII(text.ptr())))));
    }
    return {data, static_cast<std::size_t>(size)};
}

// ValueError unless `value` fits in `width` bits.
uint64_t within_width(uint64_t value, int width, const char *what)
{
    if ((value & ~zel::detail::low_mask(width)) != 0)
        throw py::value_error(std::string(what) + " must be in 0 .. 2**" + std::to_string(width) + " - 1 (the model's width)");
    return value;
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
        const py::str key = name_of(zel::models()[index]);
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
            throw py::type_error("a CRC model name must be a str, not " + type_name(name));
        if (PyObject *found = cached(name))
            return found;
        const std::string_view text = utf8(name, "a CRC model name");
        const zel::Model *m = zel::find_model(text);
        if (m == nullptr)
            throw py::value_error("unknown CRC model name '" + std::string(text) + "' (zeley8.models() lists them)");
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
        throw py::type_error("model must be a CRC model name or a zeley8.Model, not " + type_name(model));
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

// --- Model(width, poly, init, refin, refout, xorout, name) --------------------

[[noreturn]] void throw_bad_width(py::handle width)
{
    throw py::value_error("width must be in 1 .. 64, not " + std::string(py::repr(width)));
}

int32_t width_of(py::handle width)
{
    const py::object number = integer(width, "width");
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || value < INT32_MIN || value > INT32_MAX)
        throw_bad_width(width);
    return static_cast<int32_t>(value);
}

std::string_view model_name(py::handle name)
{
    if (!PyUnicode_Check(name.ptr()))
        throw py::type_error("name must be a str, not " + type_name(name));
    const std::string_view text = utf8(name, "name");
    if (text.size() > zel::ModelName::max_size)
        throw py::value_error("name must be at most " + std::to_string(zel::ModelName::max_size) +
                              " bytes of UTF-8, not " + std::to_string(text.size()));
    return text;
}

// The library judges the parameters; this names the one it refuses.
void bind(const zelmParams &params, py::handle width, zelmModel &bound)
{
    const zelResult status = zelmBind(&params, &bound);
    if (status == zelmErrWidth)
        throw_bad_width(width);
    if (status == zelmErrParameter) {
        within_width(params.poly, params.width, "poly (written without its x**width term)");
        within_width(params.init, params.width, "init");
        within_width(params.xorout, params.width, "xorout");
    }
    check(status);
}

ModelPtr make_model(py::handle width, py::handle poly, py::handle init, py::handle refin, py::handle refout,
                    py::handle xorout, py::handle name)
{
    zelmParams params{};
    params.width = width_of(width);
    params.poly = word(poly, "poly");
    params.init = word(init, "init");
    params.refin = flag(refin, "refin");
    params.refout = flag(refout, "refout");
    params.xorout = word(xorout, "xorout");
    const std::string_view text = model_name(name);
    zelmModel bound;
    bind(params, width, bound);
    return std::make_shared<ModelHolder>(text, params, bound);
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
           ", xorout=" + hex(m.xorout) + ", name=" + std::string(py::repr(name_of(m))) + ")";
}

auto parameters(const zel::Model &m)
{
    return std::make_tuple(m.width, m.poly, m.init, m.refin, m.refout, m.xorout);
}

// A model pickles and copies as the arguments that make it again.
py::tuple reduce_model(py::handle self)
{
    const zel::Model &m = initialised<ModelHolder>(self).get();
    return py::make_tuple(self.get_type(), py::make_tuple(m.width, m.poly, m.init, m.refin, m.refout, m.xorout, name_of(m)));
}

// --- fast calls ---------------------------------------------------------------

// The arguments of a fast call, by position or keyword, in the order of
// `names`; TypeError for one missing, repeated or unknown.
template <std::size_t N>
std::array<PyObject *, N> call_arguments(const char *usage, const std::array<const char *, N> &names,
                                         PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    std::array<PyObject *, N> given{};
    if (nargs > static_cast<Py_ssize_t>(N))
        throw py::type_error(usage);
    std::copy(args, args + nargs, given.begin());
    const Py_ssize_t keywords = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t k = 0; k < keywords; k++) {
        PyObject *keyword = PyTuple_GET_ITEM(kwnames, k);
        const auto slot = static_cast<std::size_t>(
            std::find_if(names.begin(), names.end(), [&](const char *name) {
                return PyUnicode_CompareWithASCIIString(keyword, name) == 0;
            }) - names.begin());
        if (slot == N || given[slot] != nullptr)
            throw py::type_error(std::string(usage) + ": unexpected or repeated argument " +
                                 std::string(py::str(py::reinterpret_steal<py::object>(PyObject_ASCII(keyword)))));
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

uint64_t crc_of(const ModelHolder &model, std::span<const uint8_t> bytes)
{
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
        const ModelHolder &m = names.resolve(model);
        const Buffer buffer(data, "data");
        return PyLong_FromUnsignedLongLong(crc_of(m, buffer.bytes()));
    });
}

// --- bit strings ----------------------------------------------------------------

// The model a bit-string call computes with, refused before any data is
// read: one that reflects its input has no most-significant-first order.
const ModelHolder &bit_model(Names &names, py::handle model)
{
    const ModelHolder &m = names.resolve(model);
    if (m.get().refin)
        throw py::value_error("model " + std::string(std::string_view(m.get().name)) +
                              " reflects its input (refin=True); bit strings in the order of TS 38.212 need a "
                              "model with refin=False");
    return m;
}

// Calls compute(T{}) with T the unsigned type of the elements' size.
template <class F>
void with_element_type(std::size_t item_size, F &&compute, const char *what)
{
    switch (item_size) {
    case 1: compute(uint8_t{}); return;
    case 2: compute(uint16_t{}); return;
    case 4: compute(uint32_t{}); return;
    case 8: compute(uint64_t{}); return;
    }
    throw py::type_error(std::string(what) + " must have elements of 1, 2, 4 or 8 bytes");
}

// crc_bits reads data as packed bytes, 8 bits a byte.  Data that also reads
// as a bit array, one bit per element (bools; or at least bit_len integers,
// the first bit_len each 0 or 1), would give a wrong CRC without a word if
// it were one: it is refused unless the call states packed=True.
void refuse_bit_array(const Buffer &data, uint64_t bit_len)
{
    const ElementKind kind = data.element_kind();
    if (kind == ElementKind::boolean)
        throw py::type_error("data holds bools, one bit each, but crc_bits reads packed bytes, 8 bits a byte: "
                             "numpy.packbits(data) packs them (or pass packed=True)");
    if (kind == ElementKind::other || bit_len == 0 || data.item_count() < bit_len)
        return;
    bool bit_array = false;
    with_element_type(data.item_size(), [&](auto element) {
        using T = decltype(element);
        const T *first = reinterpret_cast<const T *>(data.bytes().data());
        bit_array = std::all_of(first, first + bit_len, [](T e) { return (e & ~T{1}) == 0; });
    }, "data");
    if (bit_array)
        throw py::value_error("data holds at least bit_len elements, each 0 or 1: it reads as one bit per element, "
                              "but crc_bits reads packed bytes, 8 bits a byte; numpy.packbits(data) packs it, or "
                              "pass packed=True if it is packed already");
}

// Whether the call states that data is packed: packed=True; None when it
// says nothing.
bool stated_packed(py::handle packed)
{
    if (packed.is_none())
        return false;
    if (!flag(packed, "packed"))
        throw py::value_error("packed must be True or left out: crc_bits reads packed bytes alone (zeley8.nr.attach "
                              "and zeley8.nr.check take one bit per element)");
    return true;
}

uint64_t crc_bits_of(Names &names, py::handle model, py::handle data, py::handle bit_len_arg, py::handle packed)
{
    const ModelHolder &m = bit_model(names, model);
    const uint64_t bit_len = word(bit_len_arg, "bit_len");
    const bool packed_stated = stated_packed(packed);
    const Buffer buffer(data, "data", Buffer::elements);
    if (!packed_stated)
        refuse_bit_array(buffer, bit_len);
    const auto bytes = buffer.bytes();
    if (bit_len > zel::detail::bits_in(bytes.size()))
        throw py::value_error("bit_len " + std::to_string(bit_len) + " is beyond the data's " +
                              std::to_string(zel::detail::bits_in(bytes.size())) + " bits");
    return gil_released_if(bytes.size() >= gil_release_bytes, [&] {
        uint64_t value = 0;
        check(zelmCRC_1u(&m.bound(), bytes.data(), bit_len, &value));
        return value;
    });
}

uint64_t combine_of(Names &names, py::handle model, py::handle crc_a, py::handle crc_b, py::handle len_b)
{
    const ModelHolder &m = names.resolve(model);
    const int width = m.get().width;
    const uint64_t a = within_width(word(crc_a, "crc_a"), width, "crc_a");
    const uint64_t b = within_width(word(crc_b, "crc_b"), width, "crc_b");
    uint64_t joined = 0;
    check(zelmCombine(&m.bound(), a, b, word(len_b, "len_b"), &joined));
    return joined;
}

// --- Crc ------------------------------------------------------------------------

// The incremental CRC, shaped like a hashlib object.  Its state is written
// under a lock of its own, so that threads updating one object at once lose
// no piece (their pieces follow one another in some order).
class Crc {
public:
    explicit Crc(ModelPtr model) : model_(std::move(model)) { reset(); }
    Crc(const Crc &) = delete;
    Crc &operator=(const Crc &) = delete;

    void update(std::span<const uint8_t> piece)
    {
        const auto lock = locked();
        gil_released_if(piece.size() >= gil_release_bytes, [&] {
            check(zelmUpdate_8u(&model_->bound(), &running_.state, piece.data(), piece.size()));
            return 0;
        });
        running_.bytes += piece.size();
    }

    uint64_t value() const
    {
        const Running running = snapshot();
        uint64_t value = 0;
        check(zelmFinish(&model_->bound(), &running.state, &value));
        if (running.before)
            check(zelmCombine(&model_->bound(), *running.before, value, running.bytes, &value));
        return value;
    }

    void reset() { restart(std::nullopt); }

    // Goes on from `value`, the CRC of a message no longer at hand (that of
    // a pickled Crc).
    void resume(uint64_t value) { restart(value); }

    // This one's state becomes that of `other`, of the same model.
    void assign(const Crc &other)
    {
        if (other.model_ != model_)
            throw py::type_error("a Crc takes the state of a Crc of its own model alone");
        const Running running = other.snapshot();
        const auto lock = locked();
        running_ = running;
    }

    const ModelPtr &model() const noexcept { return model_; }

private:
    // The register of the bytes since the start, and the CRC of a message
    // before them when it is not at hand.
    struct Running {
        zelmState state{};
        uint64_t bytes = 0;
        std::optional<uint64_t> before;
    };

    void restart(std::optional<uint64_t> before)
    {
        Running fresh;
        check(zelmStart(&model_->bound(), &fresh.state));
        fresh.before = before;
        const auto lock = locked();
        running_ = fresh;
    }

    Running snapshot() const
    {
        const auto lock = locked();
        return running_;
    }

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
    Running running_;
};

// The low `size` bytes of `value`, least significant first or most
// significant first.
void write_bytes(uint64_t value, std::size_t size, bool least_first, char *out)
{
    for (std::size_t k = 0; k < size; k++)
        out[k] = static_cast<char>(value >> 8 * (least_first ? k : size - 1 - k));
}

std::size_t digest_size(const zel::Model &m)
{
    return (static_cast<std::size_t>(m.width) + 7) / 8;
}

// The CRC as hashlib's digest() gives a hash: digest_size bytes, most
// significant first, as crcmod's digest().
py::bytes digest(const Crc &crc)
{
    const std::size_t size = digest_size(crc.model()->get());
    std::array<char, 8> bytes{};
    write_bytes(crc.value(), size, false, bytes.data());
    return {bytes.data(), size};
}

// An independent copy of a Crc, of its own type: made as that type makes
// one, then given the state.
py::object copy_crc(py::handle self)
{
    const Crc &crc = initialised<Crc>(self);
    py::object copy = self.get_type()(py::cast(crc.model()));
    initialised<Crc>(copy).assign(crc);
    return copy;
}

// Crc.update(data), a method of the Crc class `cls` (whose descriptor
// refuses a self of another type).
PyObject *crc_update_fastcall(PyObject *self, PyTypeObject *cls, PyObject *const *args, size_t nargs,
                              PyObject *kwnames)
{
    return python_call([&] {
        const auto [data] = call_arguments<1>("update() takes 1 argument (data)", {"data"}, args,
                                              static_cast<Py_ssize_t>(nargs), kwnames);
        Crc &crc = initialised<Crc>(self, cls);
        const Buffer buffer(data, "data");
        crc.update(buffer.bytes());
        Py_RETURN_NONE;
    });
}

// Crc.__setstate__(state): the value of a pickled Crc.
PyObject *crc_setstate_fastcall(PyObject *self, PyTypeObject *cls, PyObject *const *args, size_t nargs,
                                PyObject *kwnames)
{
    return python_call([&] {
        const auto [state] = call_arguments<1>("__setstate__() takes 1 argument (state)", {"state"}, args,
                                               static_cast<Py_ssize_t>(nargs), kwnames);
        Crc &crc = initialised<Crc>(self, cls);
        crc.resume(within_width(word(state, "state"), crc.model()->get().width, "state"));
        Py_RETURN_NONE;
    });
}

// --- codewords --------------------------------------------------------------------

// A model whose CRC a codeword carries as whole bytes in one order: its
// width a multiple of 8, its input and output reflected alike.  Refused
// before any data is read.
const ModelHolder &codeword_model(Names &names, py::handle model)
{
    const ModelHolder &holder = names.resolve(model);
    const zel::Model &m = holder.get();
    const std::string name(std::string_view(m.name));
    if (m.width % 8 != 0)
        throw py::value_error("model " + name + " has width " + std::to_string(m.width) +
                              ": a codeword carries its CRC as whole bytes, so the width must be a multiple of 8");
    if (m.refin != m.refout)
        throw py::value_error("model " + name + " reflects its input and its output differently (refin != refout): "
                              "its CRC has no byte order that leaves the codeword's residue");
    return holder;
}

std::size_t crc_bytes(const zel::Model &m)
{
    return static_cast<std::size_t>(m.width) / 8;
}

py::bytes append_crc(Names &names, py::handle model, py::handle data)
{
    const ModelHolder &holder = codeword_model(names, model);
    const Buffer buffer(data, "data");
    const auto bytes = buffer.bytes();
    const uint64_t crc = crc_of(holder, bytes);
    const std::size_t size = crc_bytes(holder.get());
    auto codeword = py::reinterpret_steal<py::bytes>(
        PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(bytes.size() + size)));
    if (!codeword)
        throw py::error_already_set();
    char *out = PyBytes_AS_STRING(codeword.ptr());
    std::copy(bytes.begin(), bytes.end(), out);
    // In the order the register shifts the CRC out: least significant byte
    // first for a reflected model, most significant first otherwise.
    write_bytes(crc, size, holder.get().refout, out + bytes.size());
    return codeword;
}

// A message followed by its CRC leaves the register at the model's residue,
// so the codeword's CRC is the residue with xorout applied.
bool check_codeword(Names &names, py::handle model, py::handle codeword)
{
    const ModelHolder &holder = codeword_model(names, model);
    const zel::Model &m = holder.get();
    const Buffer buffer(codeword, "codeword");
    if (buffer.bytes().size() < crc_bytes(m))
        throw py::value_error("codeword must hold at least the model's " + std::to_string(crc_bytes(m)) + " CRC bytes");
    return crc_of(holder, buffer.bytes()) == (m.residue ^ m.xorout);
}

// --- 38.212 attachment over numpy bit arrays -----------------------------------------

// A 1-D bit array (one code block) or a 2-D one (a block per row), read
// through the buffer protocol: integers or bools in the machine's byte order.
class BitRows {
public:
    explicit BitRows(py::handle bits) : buffer_(bits, "bits", Buffer::elements), kind_(buffer_.element_kind())
    {
        if (kind_ == ElementKind::other)
            throw py::type_error("bits must hold integers or bools in the machine's byte order, one bit (0 or 1) per "
                                 "element, not format '" + std::string(buffer_.format()) +
                                 "' (bits.astype(numpy.uint8) converts them)");
        if (buffer_.ndim() != 1 && buffer_.ndim() != 2)
            throw py::value_error("bits must be 1-D (one block) or 2-D (one block per row), not " +
                                  std::to_string(buffer_.ndim()) + "-D");
    }

    bool batch() const noexcept { return buffer_.ndim() == 2; }
    std::size_t rows() const noexcept { return batch() ? buffer_.extent(0) : 1; }
    std::size_t length() const noexcept { return buffer_.extent(buffer_.ndim() - 1); }
    std::size_t item_size() const noexcept { return buffer_.item_size(); }
    std::size_t total_bytes() const noexcept { return buffer_.bytes().size(); }
    const uint8_t *row(std::size_t r) const noexcept { return buffer_.bytes().data() + r * length() * item_size(); }

    // A new numpy array of this one's element type, `length` elements per row.
    py::array like(std::size_t length) const
    {
        const char kind = kind_ == ElementKind::boolean ? 'b' : kind_ == ElementKind::signed_integer ? 'i' : 'u';
        const py::dtype type(std::string(1, kind) + std::to_string(item_size()));
        if (batch())
            return py::array(type, std::vector<py::ssize_t>{static_cast<py::ssize_t>(rows()), static_cast<py::ssize_t>(length)});
        return py::array(type, std::vector<py::ssize_t>{static_cast<py::ssize_t>(length)});
    }

private:
    Buffer buffer_;
    ElementKind kind_;
};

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

uint64_t parity_mask(const ModelHolder &m, py::handle mask)
{
    return within_width(word(mask, "mask"), m.get().width, "mask");
}

py::object nr_check(Names &names, py::handle model, py::handle bits, py::handle mask)
{
    const ModelHolder &m = bit_model(names, model);
    const uint64_t masked = parity_mask(m, mask);
    const BitRows in(bits);
    const std::size_t n = in.length(), l = static_cast<std::size_t>(m.get().width);
    if (n < l)
        throw py::value_error("bits must hold at least the " + std::to_string(l) + " parity bits in each block");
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
                verdict[r] = field_at(frame.data(), n - l, l) == parity_field(m, frame, n - l, masked);
            }
            return 0;
        });
    }, "bits");
    if (bad_row != in.rows())
        throw_not_bits(bad_row);
    if (verdicts)
        return std::move(*verdicts);
    return py::bool_(single);
}

py::array nr_attach(Names &names, py::handle model, py::handle bits, py::handle mask)
{
    const ModelHolder &m = bit_model(names, model);
    const uint64_t masked = parity_mask(m, mask);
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
                write_field(parity_field(m, frame, a, masked), l, out_row + a);
            }
            return 0;
        });
    }, "bits");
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

    using ModelSelf = Initialised<ModelHolder>;
    py::class_<ModelHolder, ModelPtr> model_class(m, "Model", R"(A CRC model in the catalogue's notation.

Model(width, poly, init=0, refin=False, refout=False, xorout=0, name='')
makes one: width is 1 .. 64, poly is written without its x**width term
(CRC-32: 0x04c11db7), init is the register's start, refin/refout reflect
input bytes / the result, xorout is XORed onto the result.  check (the CRC
of b'123456789') and residue are derived.  The model is bound once, here:
a Model computes as fast as a catalogue one.  Models compare equal when
their parameters are equal, whatever their names.  ValueError for
parameters of no CRC.  Models pickle and copy.)");
    model_class
        .def(py::init(&make_model), arg("width"), arg("poly"), arg("init") = 0, arg("refin") = false,
             arg("refout") = false, arg("xorout") = 0, arg("name") = "")
        .def_property_readonly("name", [](ModelSelf h) { return name_of(h->get()); })
        .def_property_readonly("width", [](ModelSelf h) { return h->get().width; })
        .def_property_readonly("poly", [](ModelSelf h) { return h->get().poly; })
        .def_property_readonly("init", [](ModelSelf h) { return h->get().init; })
        .def_property_readonly("refin", [](ModelSelf h) { return h->get().refin; })
        .def_property_readonly("refout", [](ModelSelf h) { return h->get().refout; })
        .def_property_readonly("xorout", [](ModelSelf h) { return h->get().xorout; })
        .def_property_readonly("check", [](ModelSelf h) { return h->get().check; },
                               "CRC of the ASCII digits b'123456789'")
        .def_property_readonly("residue", [](ModelSelf h) { return h->get().residue; },
                               "register after a valid codeword, before xorout (reflected if refout)")
        .def("__repr__", [](ModelSelf h) { return repr(h->get()); })
        .def("__eq__", [](ModelSelf a, py::handle b) -> py::object {
            const ModelHolder *other = held<ModelHolder>(b);
            if (other == nullptr)
                return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(parameters(a->get()) == parameters(other->get()));
        })
        .def("__hash__", [](ModelSelf h) { return py::hash(py::cast(parameters(h->get()))); })
        .def("__reduce__", &reduce_model);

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
            dict[py::str(alias.name.data(), alias.name.size())] = py::str(alias.model.data(), alias.model.size());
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

    m.def("crc_bits", [names](py::handle model, py::handle data, py::handle bit_len, py::handle packed) {
        return crc_bits_of(*names, model, data, bit_len, packed);
    }, arg("model"), arg("data"), arg("bit_len"), py::kw_only(), arg("packed") = py::none(),
          R"(CRC of the first bit_len bits of data, packed 8 bits a byte: bit 0 the most significant bit of
data[0] (TS 38.212 numbering).  Models that do not reflect their input only; ValueError for bit_len beyond
the data.  Bit arrays of one bit per element go to zeley8.nr (or numpy.packbits first): data that reads
as one (bools, or at least bit_len elements each 0 or 1) is refused unless packed=True says it is packed.)");

    m.def("combine", [names](py::handle model, py::handle crc_a, py::handle crc_b, py::handle len_b) {
        return combine_of(*names, model, crc_a, crc_b, len_b);
    }, arg("model"), arg("crc_a"), arg("crc_b"), arg("len_b"),
          "CRC of A + B from crc(A), crc(B) and B's length in bytes.");

    m.def("append_crc", [names](py::handle model, py::handle data) { return append_crc(*names, model, data); },
          arg("model"), arg("data"), R"(The codeword of data: data followed by its CRC, least significant byte
first for a reflected model, most significant first otherwise (as the register shifts it out), so that
check_codeword holds.  ValueError for a model of a width that is not a multiple of 8 or with refin != refout.)");
    m.def("check_codeword", [names](py::handle model, py::handle codeword) {
        return check_codeword(*names, model, codeword);
    }, arg("model"), arg("codeword"), R"(Whether codeword (a message followed by its CRC, as append_crc makes
it) is intact: its CRC is the model's residue, seen through xorout.  The models of append_crc.)");

    using CrcSelf = Initialised<Crc>;
    py::class_<Crc> crc_class(m, "Crc", R"(A CRC over data that arrives in pieces, like a hashlib object.

c = zeley8.Crc('CRC-32'); c.update(b'1234'); c.update(b'56789'); c.value == 0xcbf43926
Crc(model, data) starts with data.  digest() is the CRC as (width + 7) // 8
bytes, most significant first; hexdigest() the same in hex; name the
model's name.  Threads may update one object at once: each piece goes in
whole, in the order the updates take the object.  A Crc pickles and copies
with its running value.)");
    crc_class
        .def(py::init([names](py::handle model, py::handle data) {
                 auto crc = std::make_unique<Crc>(names->shared(model));
                 if (!data.is_none()) {
                     const Buffer buffer(data, "data");
                     crc->update(buffer.bytes());
                 }
                 return crc;
             }),
             arg("model"), arg("data") = py::none())
        .def_property_readonly("value", [](CrcSelf crc) { return crc->value(); }, "CRC of everything so far.")
        .def_property_readonly("model", [](CrcSelf crc) { return crc->model(); })
        .def_property_readonly("name", [](CrcSelf crc) { return name_of(crc->model()->get()); },
                               "The model's name.")
        .def_property_readonly("digest_size", [](CrcSelf crc) { return digest_size(crc->model()->get()); },
                               "Bytes of digest().")
        .def("digest", [](CrcSelf crc) { return digest(*crc); },
             "CRC of everything so far as (width + 7) // 8 bytes, most significant first.")
        .def("hexdigest", [](CrcSelf crc) { return py::str(digest(*crc).attr("hex")()); },
             "digest() in lowercase hex.")
        .def("reset", [](CrcSelf crc) { crc->reset(); }, "Back to the empty message.")
        .def("copy", &copy_crc, "An independent copy of the running state.")
        .def("__copy__", &copy_crc)
        .def("__deepcopy__", [](py::handle self, py::handle) { return copy_crc(self); }, arg("memo"))
        .def("__reduce__", [](py::handle self) {
            const Crc &crc = initialised<Crc>(self);
            return py::make_tuple(self.get_type(), py::make_tuple(crc.model()), crc.value());
        })
        .def("__repr__", [](CrcSelf crc) {
            return "<zeley8.Crc " + std::string(std::string_view(crc->model()->get().name)) + " value=" +
                   hex(crc->value()) + ">";
        });
    static PyMethodDef update_method = {
        "update", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&crc_update_fastcall)),
        METH_METHOD | METH_FASTCALL | METH_KEYWORDS,
        "update($self, data)\n--\n\nAdds data (anything with the buffer protocol) to the message."};
    // pybind11 would take a __setstate__ of its own for a constructor, one
    // that does nothing on an object already made.
    static PyMethodDef setstate_method = {
        "__setstate__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&crc_setstate_fastcall)),
        METH_METHOD | METH_FASTCALL | METH_KEYWORDS,
        "__setstate__($self, state)\n--\n\nGoes on from state, the CRC of a message no longer at hand (unpickling)."};
    for (PyMethodDef *method : {&update_method, &setstate_method})
        crc_class.attr(method->ml_name) = py::reinterpret_steal<py::object>(
            PyDescr_NewMethod(reinterpret_cast<PyTypeObject *>(crc_class.ptr()), method));

    // The one record of the loaded library, held without being owned.
    using VersionSelf = Initialised<zelLibVersion>;
    py::class_<zelLibVersion, std::unique_ptr<zelLibVersion, py::nodelete>>(
        m, "Version", "The version record of the loaded libzeley8.")
        .def_property_readonly("major", [](VersionSelf v) { return v->major; })
        .def_property_readonly("minor", [](VersionSelf v) { return v->minor; })
        .def_property_readonly("update", [](VersionSelf v) { return v->update; })
        .def_property_readonly("revision", [](VersionSelf v) { return v->revision; })
        .def_property_readonly("cpu_code", [](VersionSelf v) {
            return std::string(v->cpuCode, strnlen(v->cpuCode, sizeof v->cpuCode));
        })
        .def_property_readonly("name", [](VersionSelf v) { return c_text(v->name); })
        .def_property_readonly("version", [](VersionSelf v) { return c_text(v->version); })
        .def_property_readonly("build_date", [](VersionSelf v) { return c_text(v->buildDate); })
        .def("__reduce__", [](VersionSelf) -> py::object {
            throw py::type_error("zeley8.Version describes the library loaded in this process; it does not pickle");
        })
        .def("__repr__", [](VersionSelf v) {
            return "<zeley8.Version " + c_text(v->version) + ", " + c_text(v->name) + ", " + c_text(v->buildDate) + ">";
        });
    m.def("version", [] { return &zel::library_version(); }, py::return_value_policy::take_ownership,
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
