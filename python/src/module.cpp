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
#include <deque>
#include <memory>
#include <mutex>
#include <numeric>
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

// --- batches ----------------------------------------------------------------------

// The CRCs of messages src[i] of len[i] bytes in one call of the library,
// the GIL released when they come to gil_release_bytes or more.
void crcs_of(const ModelHolder &m, const std::vector<const uint8_t *> &src, const std::vector<std::size_t> &len,
             std::size_t total_bytes, uint64_t *crcs)
{
    gil_released_if(total_bytes >= gil_release_bytes, [&] {
        check(zelmCRCMany_8u(&m.bound(), src.data(), len.data(), src.size(), crcs));
        return 0;
    });
}

// The rows of a 2-D buffer, each a message of its bytes in memory order.
py::array_t<uint64_t> crcs_of_rows(const ModelHolder &m, const Buffer &rows)
{
    const std::size_t count = rows.extent(0), row_bytes = rows.extent(1) * rows.item_size();
    std::vector<const uint8_t *> src(count);
    for (std::size_t r = 0; r < count; r++)
        src[r] = rows.bytes().data() + r * row_bytes;
    py::array_t<uint64_t> crcs(static_cast<py::ssize_t>(count));
    crcs_of(m, src, std::vector<std::size_t>(count, row_bytes), rows.bytes().size(), crcs.mutable_data());
    return crcs;
}

// The messages of a sequence (any iterable), taken into a tuple first so
// that a list changing meanwhile changes nothing here; each buffer is held
// until the CRCs are done (a bytes object, immutable, by the tuple alone).
py::list crcs_of_sequence(const ModelHolder &m, py::handle messages)
{
    const auto items = py::reinterpret_steal<py::tuple>(PySequence_Tuple(messages.ptr()));
    if (!items) {
        if (!PyErr_ExceptionMatches(PyExc_TypeError))
            throw py::error_already_set();
        PyErr_Clear();
        throw py::type_error("messages must be a sequence of bytes-like objects or a 2-D buffer (one message per "
                             "row), not " + type_name(messages));
    }
    const std::size_t count = items.size();
    std::deque<Buffer> held_buffers;
    std::vector<const uint8_t *> src(count);
    std::vector<std::size_t> len(count);
    std::size_t total_bytes = 0;
    for (std::size_t i = 0; i < count; i++) {
        PyObject *item = PyTuple_GET_ITEM(items.ptr(), static_cast<Py_ssize_t>(i));
        if (PyBytes_Check(item)) {
            src[i] = reinterpret_cast<const uint8_t *>(PyBytes_AS_STRING(item));
            len[i] = static_cast<std::size_t>(PyBytes_GET_SIZE(item));
        } else {
            const std::string what = "messages[" + std::to_string(i) + "]";
            const auto bytes = held_buffers.emplace_back(item, what.c_str()).bytes();
            src[i] = bytes.data();
            len[i] = bytes.size();
        }
        total_bytes += len[i];
    }
    std::vector<uint64_t> crcs(count);
    crcs_of(m, src, len, total_bytes, crcs.data());
    py::list out(count);
    for (std::size_t i = 0; i < count; i++)
        out[i] = py::int_(crcs[i]);
    return out;
}

// A 2-D buffer is a batch of rows, a buffer of Python objects (a numpy
// object array) a sequence; a buffer of another number of dimensions is
// refused, one message being zeley8.crc's.
py::object crc_many(Names &names, py::handle model, py::handle messages)
{
    const ModelHolder &m = names.resolve(model);
    if (PyObject_CheckBuffer(messages.ptr())) {
        const Buffer rows(messages, "messages", Buffer::elements);
        if (rows.format() != "O") {
            if (rows.ndim() != 2)
                throw py::type_error("messages must be a sequence of bytes-like objects or a 2-D buffer (one "
                                     "message per row), not a " + std::to_string(rows.ndim()) + "-D buffer "
                                     "(zeley8.crc takes one message)");
            return crcs_of_rows(m, rows);
        }
    }
    return crcs_of_sequence(m, messages);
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
    const bool integers = kind == ElementKind::signed_integer || kind == ElementKind::unsigned_integer;
    if (!integers || bit_len == 0 || data.item_count() < bit_len)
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

// The values of zeley8.nr's keyword floats=: how float elements give bits.
struct FloatReading {
    std::string_view name;
    FloatBits reading;
    std::string_view meaning;
};
constexpr std::array<FloatReading, 3> float_readings = {{
    {"bits", FloatBits::exact, "each exactly 0.0 or 1.0"},
    {"llr-positive-is-1", FloatBits::llr_positive_is_1, "LLRs ln(P(1) / P(0)), Sionna's"},
    {"llr-positive-is-0", FloatBits::llr_positive_is_0, "LLRs ln(P(0) / P(1)), MATLAB's"},
}};

const FloatReading &reading_entry(FloatBits reading)
{
    return *std::find_if(float_readings.begin(), float_readings.end(),
                         [&](const FloatReading &entry) { return entry.reading == reading; });
}

// floats=: nullopt when left out (None); ValueError listing the values for
// a str that is none of them.
std::optional<FloatBits> float_reading(py::handle floats)
{
    if (floats.is_none())
        return std::nullopt;
    if (!PyUnicode_Check(floats.ptr()))
        throw py::type_error("floats must be a str, not " + type_name(floats));
    const std::string_view name = utf8(floats, "floats");
    std::string names;
    for (const FloatReading &entry : float_readings) {
        if (name == entry.name)
            return entry.reading;
        names += (names.empty() ? "'" : ", '") + std::string(entry.name) + "'";
    }
    throw py::value_error("floats must be one of " + names + ", not " + std::string(py::repr(floats)));
}

// The values of floats= with their meanings, for an error.
std::string float_choices()
{
    std::string choices;
    for (const FloatReading &entry : float_readings) {
        if (!choices.empty())
            choices += "; ";
        choices.append("floats='").append(entry.name).append("': ").append(entry.meaning);
    }
    return choices;
}

// floats= of a call that sends bits (attach, segment): 'bits' alone, an LLR
// being no bit to send.
std::optional<FloatBits> sent_reading(py::handle floats, const char *call)
{
    const std::optional<FloatBits> reading = float_reading(floats);
    if (reading && *reading != FloatBits::exact)
        throw py::value_error(std::string(call) + " takes bits to send: floats='bits' alone, not '" +
                              std::string(reading_entry(*reading).name) +
                              "' (LLRs are decided where bits are received: check, detach, desegment)");
    return reading;
}

// Bit arrays of blocks, [..., n]: a 1-D array is one block of n bits, one
// of more dimensions a batch of them, one per row of its last axis.  Read
// through the buffer protocol: integers or bools in the machine's byte
// order, or floats that the call's floats= says how to read.
class BitRows {
public:
    // `what` names the argument in errors.
    BitRows(py::handle bits, const char *what, std::optional<FloatBits> reading)
        : buffer_(bits, what, Buffer::elements), kind_(buffer_.element_kind()), what_(what), reading_(reading)
    {
        const std::string format(buffer_.format());
        if (kind_ == ElementKind::other)
            throw py::type_error(what_ + " must hold integers or bools in the machine's byte order, one bit (0 or 1) "
                                 "per element, or floats with floats=, not format '" + format + "' (" + what_ +
                                 ".astype(numpy.uint8) converts them)");
        if (kind_ == ElementKind::floating && !reading_)
            throw py::type_error(what_ + " holds floats (format '" + format + "'): pass floats= to say what they "
                                 "are (" + float_choices() + ")");
        if (kind_ != ElementKind::floating && reading_)
            throw py::type_error("floats='" + std::string(reading_entry(*reading_).name) + "' reads float elements, "
                                 "but " + what_ + " holds integers or bools (format '" + format +
                                 "'): leave floats out");
        if (buffer_.ndim() < 1)
            throw py::value_error(what_ + " must be blocks of bits [..., n], 1-D for one block, not 0-D");
        for (int axis = 0; axis + 1 < buffer_.ndim(); axis++)
            batch_shape_.push_back(static_cast<py::ssize_t>(buffer_.extent(axis)));
    }

    bool batch() const noexcept { return buffer_.ndim() >= 2; }
    // The batch's shape, the blocks' own axis left out: () for one block.
    const std::vector<py::ssize_t> &batch_shape() const noexcept { return batch_shape_; }
    std::size_t rows() const noexcept
    {
        return std::accumulate(batch_shape_.begin(), batch_shape_.end(), std::size_t{1},
                               [](std::size_t product, py::ssize_t extent) {
                                   return product * static_cast<std::size_t>(extent);
                               });
    }
    std::size_t length() const noexcept { return buffer_.extent(buffer_.ndim() - 1); }
    std::size_t item_size() const noexcept { return buffer_.item_size(); }
    std::size_t total_bytes() const noexcept { return buffer_.bytes().size(); }
    const uint8_t *row(std::size_t r) const noexcept { return buffer_.bytes().data() + r * length() * item_size(); }

    // A new numpy array of this one's element type and batch shape, `length`
    // elements per row.
    py::array like(std::size_t length) const
    {
        const char kind = kind_ == ElementKind::boolean          ? 'b'
                          : kind_ == ElementKind::signed_integer ? 'i'
                          : kind_ == ElementKind::floating       ? 'f'
                                                                 : 'u';
        const py::dtype type(std::string(1, kind) + std::to_string(item_size()));
        std::vector<py::ssize_t> shape = batch_shape_;
        shape.push_back(static_cast<py::ssize_t>(length));
        return py::array(type, shape);
    }

    // The element of a bit 1 in this array's type, as an unsigned integer
    // of its size: 1, or the pattern of 1.0.
    uint64_t one() const noexcept
    {
        if (kind_ != ElementKind::floating)
            return 1;
        switch (item_size()) {
        case 2: return FloatFormat<uint16_t>::one;
        case 4: return FloatFormat<uint32_t>::one;
        default: return FloatFormat<uint64_t>::one;
        }
    }

    // Calls compute(pack), pack(row, n, out) packing the first n elements of
    // a row into (n + 7) / 8 bytes as pack_bits packs them, float elements
    // decided first; false for an element that gives no bit.
    template <class F>
    void with_packer(F &&compute) const
    {
        if (!reading_) {
            with_element_type(item_size(), [&](auto element) {
                using T = decltype(element);
                compute([](const uint8_t *row, std::size_t n, uint8_t *out) {
                    return pack_bits(reinterpret_cast<const T *>(row), n, out);
                });
            }, what_.c_str());
            return;
        }
        std::vector<uint8_t> decided(length());   // a row's bits, one byte each: L1-sized for a code block
        with_element_type(item_size(), [&](auto element) {
            using T = decltype(element);
            if constexpr (sizeof(T) > 1) {   // floats have 2, 4 or 8 bytes
                compute([&](const uint8_t *row, std::size_t n, uint8_t *out) {
                    return decide_bits(reinterpret_cast<const T *>(row), n, *reading_, decided.data()) &&
                           pack_bits(decided.data(), n, out);
                });
            }
        }, what_.c_str());
    }

    // The error for row `row` holding an element that gives no bit, `where`
    // saying which elements of a row are read.
    [[noreturn]] void throw_not_bits(std::size_t row, const std::string &where) const
    {
        const std::string at = where + "; row " + std::to_string(row);
        if (!reading_)
            throw py::value_error(what_ + " must be 0 or 1" + at + " holds another value");
        if (*reading_ == FloatBits::exact)
            throw py::value_error(what_ + " must be 0.0 or 1.0 (floats='bits')" + at + " holds another value");
        throw py::value_error(what_ + " must be LLRs, not NaN" + at + " holds a NaN");
    }

private:
    Buffer buffer_;
    ElementKind kind_;
    std::string what_;
    std::optional<FloatBits> reading_;
    std::vector<py::ssize_t> batch_shape_;
};

// Packs the first n elements of each row, as pack_bits packs them, and
// calls use(r, packed) on each while it is hot, the GIL released for large
// inputs.  ValueError for the first row holding an element that gives no
// bit, `where` saying which elements of a row are read.
template <class F>
void pack_each_row(const BitRows &in, std::size_t n, F &&use, const std::string &where = "")
{
    std::vector<uint8_t> packed(zel::detail::bytes_for(n));
    std::size_t bad_row = in.rows();
    in.with_packer([&](auto pack) {
        gil_released_if(in.total_bytes() >= gil_release_bytes, [&] {
            for (std::size_t r = 0; r < in.rows(); r++) {
                if (!pack(in.row(r), n, packed.data())) {
                    bad_row = r;
                    break;
                }
                use(r, packed.data());
            }
            return 0;
        });
    });
    if (bad_row != in.rows())
        in.throw_not_bits(bad_row, where);
}

// The parity field of 38.212 for the first `a_bits` bits of `frame`: their
// CRC with `mask` XORed on.
uint64_t parity_field(const ModelHolder &m, const uint8_t *frame, std::size_t a_bits, uint64_t mask)
{
    uint64_t value = 0;
    check(zelmCRC_1u(&m.bound(), frame, a_bits, &value));
    return value ^ mask;
}

uint64_t parity_mask(const ModelHolder &m, py::handle mask)
{
    return within_width(word(mask, "mask"), m.get().width, "mask");
}

// Each block's syndrome: its last L bits, the parity field received, XOR
// the parity field of the bits before them; 0 when the block passes.
std::vector<uint64_t> syndromes_of(const ModelHolder &m, const BitRows &in, uint64_t mask)
{
    const std::size_t n = in.length(), l = static_cast<std::size_t>(m.get().width);
    if (n < l)
        throw py::value_error("bits must hold at least the " + std::to_string(l) + " parity bits in each block");
    std::vector<uint64_t> syndromes(in.rows());
    pack_each_row(in, n, [&](std::size_t r, const uint8_t *frame) {
        syndromes[r] = field_at(frame, n - l, l) ^ parity_field(m, frame, n - l, mask);
    });
    return syndromes;
}

// One block answers with a scalar, a batch with an array of the batch's shape.
template <class T, class F>
py::object per_block(const BitRows &in, const std::vector<uint64_t> &syndromes, F &&answer)
{
    if (!in.batch())
        return py::cast(answer(syndromes[0]));
    py::array_t<T> answers(in.batch_shape());
    std::transform(syndromes.begin(), syndromes.end(), answers.mutable_data(), answer);
    return answers;
}

py::object nr_check(Names &names, py::handle model, py::handle bits, py::handle mask, py::handle floats)
{
    const ModelHolder &m = bit_model(names, model);
    const uint64_t masked = parity_mask(m, mask);
    const BitRows in(bits, "bits", float_reading(floats));
    return per_block<bool>(in, syndromes_of(m, in, masked), [](uint64_t syndrome) { return syndrome == 0; });
}

// The receive side of attach: the elements before each block's parity
// bits, as they are, and each block's syndrome.
py::tuple nr_detach(Names &names, py::handle model, py::handle bits, py::handle mask, py::handle floats)
{
    const ModelHolder &m = bit_model(names, model);
    const uint64_t masked = parity_mask(m, mask);
    const BitRows in(bits, "bits", float_reading(floats));
    const std::vector<uint64_t> syndromes = syndromes_of(m, in, masked);
    const std::size_t info_bytes = (in.length() - static_cast<std::size_t>(m.get().width)) * in.item_size();
    py::array info = in.like(info_bytes / in.item_size());
    auto *out = static_cast<uint8_t *>(info.mutable_data());
    for (std::size_t r = 0; r < in.rows(); r++)
        std::memcpy(out + r * info_bytes, in.row(r), info_bytes);
    return py::make_tuple(info, per_block<uint64_t>(in, syndromes, [](uint64_t syndrome) { return syndrome; }));
}

py::array nr_attach(Names &names, py::handle model, py::handle bits, py::handle mask, py::handle floats)
{
    const ModelHolder &m = bit_model(names, model);
    const uint64_t masked = parity_mask(m, mask);
    const BitRows in(bits, "bits", sent_reading(floats, "attach"));
    const std::size_t a = in.length(), l = static_cast<std::size_t>(m.get().width);
    const std::size_t item = in.item_size(), out_row_bytes = (a + l) * item;
    py::array out = in.like(a + l);
    auto *out_bytes = static_cast<uint8_t *>(out.mutable_data());
    std::vector<uint64_t> parity(in.rows());
    pack_each_row(in, a, [&](std::size_t r, const uint8_t *frame) {
        std::memcpy(out_bytes + r * out_row_bytes, in.row(r), a * item);
        parity[r] = parity_field(m, frame, a, masked);
    });
    with_element_type(item, [&](auto element) {
        using T = decltype(element);
        const auto one = static_cast<T>(in.one());
        for (std::size_t r = 0; r < in.rows(); r++)
            write_field(parity[r], l, reinterpret_cast<T *>(out_bytes + r * out_row_bytes) + a, one);
    }, "bits");
    return out;
}

// --- the 38.212 transport-block chain -------------------------------------------------

// The named tuples of zeley8.nr: Segmentation (the fields of
// zelmNrSegmentation) and Desegmented (what desegment finds).
struct NrTypes {
    py::object segmentation;
    py::object desegmented;
};

constexpr std::array<const char *, 10> segmentation_fields = {"A", "L", "B", "base_graph", "C", "Lcb", "Kprime", "K",
                                                              "Zc", "F"};
constexpr std::array<const char *, 4> desegmented_fields = {"bits", "block_ok", "tb_ok", "syndromes"};

py::object named_tuple(py::module_ &module, const char *name, std::span<const char *const> fields, const char *doc)
{
    py::tuple names(fields.size());
    for (std::size_t i = 0; i < fields.size(); i++)
        names[i] = py::str(fields[i]);
    py::object type =
        py::module_::import("collections").attr("namedtuple")(name, names, py::arg("module") = "zeley8.nr");
    type.attr("__doc__") = doc;
    module.attr(name) = type;
    return type;
}

// A Python int as a value of at most 32 bits; nullopt beyond, or for a
// negative one.
std::optional<uint32_t> uint32_of(py::handle number)
{
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (value == -1 && PyErr_Occurred())
        throw py::error_already_set();
    if (overflow != 0 || value < 0 || value > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

// The code rate R = num / den: a (num, den) pair of ints, exact; or a float
// (or an int) read as the decimal its repr prints, so that 0.67 is 67 / 100
// and not the binary fraction nearest it.  The fraction is reduced.
zel::nr::CodeRate code_rate(py::handle rate)
{
    const py::object fraction = py::module_::import("fractions").attr("Fraction");
    py::object exact;
    try {
        if (PyTuple_Check(rate.ptr()) && PyTuple_GET_SIZE(rate.ptr()) == 2)
            exact = fraction(integer(PyTuple_GET_ITEM(rate.ptr(), 0), "rate's numerator"),
                             integer(PyTuple_GET_ITEM(rate.ptr(), 1), "rate's denominator"));
        else if (PyFloat_Check(rate.ptr()))
            exact = fraction(py::repr(py::float_(PyFloat_AS_DOUBLE(rate.ptr()))));   // numpy.float64 too
        else if (PyLong_Check(rate.ptr()) && !PyBool_Check(rate.ptr()))
            exact = fraction(rate);
        else
            throw py::type_error("rate must be a float or a (num, den) pair of ints, not " + type_name(rate));
    } catch (py::error_already_set &e) {
        if (!e.matches(PyExc_ValueError) && !e.matches(PyExc_ZeroDivisionError))
            throw;
        exact = py::none();   // nan, inf, or a denominator of 0
    }
    const auto not_in_range = [&] {
        return py::value_error("rate must be in (0, 1], not " + std::string(py::repr(rate)));
    };
    if (exact.is_none() || !(exact > py::int_(0)) || exact > py::int_(1))
        throw not_in_range();
    const auto num = uint32_of(exact.attr("numerator")), den = uint32_of(exact.attr("denominator"));
    if (!num || !den)
        throw py::value_error("rate " + std::string(py::repr(rate)) + " is " + std::string(py::str(exact)) +
                              ": the library takes a fraction of terms in 0 .. 2**32 - 1");
    return {*num, *den};
}

py::object segmentation_tuple(const NrTypes &types, const zel::nr::Segmentation &s)
{
    return types.segmentation(s.A, s.L, s.B, s.baseGraph, s.C, s.Lcb, s.Kprime, s.K, s.Zc, s.F);
}

py::object nr_segmentation(const NrTypes &types, py::handle a_bits, py::handle rate)
{
    const uint64_t A = word(a_bits, "A");
    const zel::nr::CodeRate r = code_rate(rate);
    if (A < 1 || A > ZELM_NR_MAX_TB_BITS)
        throw py::value_error("A must be in 1 .. " + std::to_string(ZELM_NR_MAX_TB_BITS) + ", not " +
                              std::to_string(A));
    zel::nr::Segmentation s{};
    const zelResult status = zelmNrSegmentationOf(static_cast<uint32_t>(A), r.num, r.den, &s);
    if (status == zelmErrSegmentation)
        throw py::value_error("A = " + std::to_string(A) + " at rate " + std::to_string(r.num) + "/" +
                              std::to_string(r.den) + " has no code-block segmentation: K' = B' / C is not whole "
                              "(TS 38.212 5.2.2)");
    check(status);
    return segmentation_tuple(types, s);
}

// The segmentation a Segmentation stands for; ValueError for one that is
// not what zeley8.nr.segmentation gives.
zel::nr::Segmentation segmentation_of(const NrTypes &types, py::handle seg)
{
    if (PyObject_IsInstance(seg.ptr(), types.segmentation.ptr()) != 1 ||
        PyTuple_GET_SIZE(seg.ptr()) != static_cast<Py_ssize_t>(segmentation_fields.size()))
        throw py::type_error("seg must be a zeley8.nr.Segmentation (zeley8.nr.segmentation makes one), not " +
                             type_name(seg));
    std::array<uint32_t, segmentation_fields.size()> values{};
    bool fits = true;
    for (std::size_t i = 0; i < values.size(); i++) {
        const auto value = uint32_of(integer(PyTuple_GET_ITEM(seg.ptr(), i),
                                             (std::string("seg.") + segmentation_fields[i]).c_str()));
        fits = fits && value.has_value();
        values[i] = value.value_or(0);
    }
    const auto [A, L, B, base_graph, C, Lcb, Kprime, K, Zc, F] = values;
    const zel::nr::Segmentation s{A, L, B, static_cast<int32_t>(base_graph), C, Lcb, Kprime, K, Zc, F};
    if (!fits || zelmNrCheckSegmentation(&s) != zelOk)
        throw py::value_error("seg " + std::string(py::repr(seg)) + " is not what zeley8.nr.segmentation gives for "
                              "its A and base graph");
    return s;
}

py::array nr_segment(const NrTypes &types, py::handle seg, py::handle bits, py::handle floats)
{
    const zel::nr::Segmentation s = segmentation_of(types, seg);
    const BitRows in(bits, "bits", sent_reading(floats, "segment"));
    if (in.batch() || in.length() != s.A)
        throw py::value_error("bits must be 1-D, the transport block's A = " + std::to_string(s.A) + " bits");
    const std::size_t row_bytes = zel::detail::bytes_for(s.K), C = s.C, K = s.K;
    py::array_t<int8_t> blocks({static_cast<py::ssize_t>(C), static_cast<py::ssize_t>(K)});
    int8_t *out = blocks.mutable_data();
    std::vector<uint8_t> a(zel::detail::bytes_for(s.A)), packed(C * row_bytes);
    pack_each_row(in, s.A, [&](std::size_t, const uint8_t *frame) { std::memcpy(a.data(), frame, a.size()); });
    gil_released_if(in.total_bytes() >= gil_release_bytes, [&] {
        check(zelmNrSegment(&s, a.data(), a.size(), packed.data(), packed.size(), row_bytes));
        // The filler bits, as MATLAB's nrCodeBlockSegmentLDPC marks them.
        std::fill(out, out + C * K, int8_t{-1});
        for (std::size_t r = 0; r < C; r++)
            unpack_bits(packed.data() + r * row_bytes, s.Kprime, out + r * K);
        return 0;
    });
    return blocks;
}

py::object nr_desegment(const NrTypes &types, py::handle seg, py::handle blocks, py::handle floats)
{
    const zel::nr::Segmentation s = segmentation_of(types, seg);
    const BitRows in(blocks, "blocks", float_reading(floats));
    if (!in.batch() || in.rows() != s.C || (in.length() != s.K && in.length() != s.Kprime))
        throw py::value_error("blocks must be 2-D, C = " + std::to_string(s.C) + " rows of K = " +
                              std::to_string(s.K) + " or K' = " + std::to_string(s.Kprime) + " bits");
    const std::size_t row_bytes = zel::detail::bytes_for(s.Kprime), C = s.C;
    std::vector<uint8_t> packed(C * row_bytes), a(zel::detail::bytes_for(s.A));
    py::array_t<int8_t> a_bits(static_cast<py::ssize_t>(s.A));
    py::array_t<uint64_t> syndromes(static_cast<py::ssize_t>(C));
    int8_t *a_out = a_bits.mutable_data();
    uint64_t *syndromes_out = syndromes.mutable_data();
    // Only the first K' bits of a row are read: the filler may hold anything.
    pack_each_row(in, s.Kprime, [&](std::size_t r, const uint8_t *frame) {
        std::memcpy(packed.data() + r * row_bytes, frame, row_bytes);
    }, " in the first K' = " + std::to_string(s.Kprime) + " bits of each row");
    zelmNrVerdict verdict{};
    gil_released_if(in.total_bytes() >= gil_release_bytes, [&] {
        check(zelmNrDesegment(&s, packed.data(), packed.size(), row_bytes, a.data(), a.size(), syndromes_out, C,
                              &verdict));
        unpack_bits(a.data(), s.A, a_out);
        return 0;
    });
    py::array_t<bool> block_ok(static_cast<py::ssize_t>(C));
    for (std::size_t r = 0; r < C; r++)
        block_ok.mutable_data()[r] = syndromes_out[r] == 0;
    return types.desegmented(a_bits, block_ok, verdict.tbSyndrome == 0, syndromes);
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

    m.def("crc_many", [names](py::handle model, py::handle messages) { return crc_many(*names, model, messages); },
          arg("model"), arg("messages"), R"(CRCs of many messages under model in one call: as many zeley8.crc calls.

messages is a sequence (any iterable) of bytes-like objects, giving a list of
ints; or a 2-D C-contiguous buffer (a numpy array of uint8, say), each row a
message of its bytes in memory order, giving a numpy uint64 array.  A buffer
that is not C-contiguous is refused, not copied (numpy.ascontiguousarray
copies it); one of another number of dimensions is refused too.  Every
buffer is held until the CRCs are done, computed with the GIL released for
a batch of 4096 bytes or more.)");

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

    py::module_ nr = m.def_submodule("nr", R"(TS 38.212 over numpy bit arrays: CRC attachment, and the LDPC chain.

bits hold one bit per element, 0 or 1, of an integer or bool dtype: a 1-D
array is one block, one of more dimensions [..., n] a batch of blocks, one
per row of its last axis.  The parity
bits p0 .. p(L-1) follow the block's A bits, most significant first; mask
(an RNTI, say) is XORed onto the last parity bits.

Float arrays (float16, float32, float64) are read when the keyword floats
says what they hold, and refused (TypeError) without it:
  floats='bits'               each element exactly 0.0 or 1.0 (Sionna's bit
                              tensors); anything else is a ValueError;
  floats='llr-positive-is-1'  LLRs ln(P(bit = 1) / P(bit = 0)): a positive
                              one decides 1 (Sionna's LLRs, its hard_decisions);
  floats='llr-positive-is-0'  LLRs ln(P(bit = 0) / P(bit = 1)): a positive
                              one decides 0 (MATLAB's, nrLDPCDecode's).
An LLR of 0.0 or -0.0 decides 0 under either; +-inf decide by their sign; a
NaN is a ValueError.  floats with integer or bool bits is a TypeError.  attach
and segment take bits to send: floats='bits' alone.

segmentation, segment and desegment are the chain of 5.2.2 with the TB CRC
(7.2.1, 6.2.1) and the base graph (7.2.2, 6.2.2), as the library computes it.)");
    nr.def("attach", [names](py::handle model, py::handle bits, py::handle mask, py::handle floats) {
        return nr_attach(*names, model, bits, mask, floats);
    }, arg("model"), arg("bits"), arg("mask") = 0, py::kw_only(), arg("floats") = py::none(),
           "The bits with the model's L parity bits appended: a new array of bits' type, L more elements per "
           "row (0.0 and 1.0 in a float array, floats='bits').");
    nr.def("check", [names](py::handle model, py::handle bits, py::handle mask, py::handle floats) {
        return nr_check(*names, model, bits, mask, floats);
    }, arg("model"), arg("bits"), arg("mask") = 0, py::kw_only(), arg("floats") = py::none(),
           "Whether each block's last L bits are the parity bits of the others: a bool for a 1-D "
           "array, an array of bools of the batch's shape for one of more dimensions.  floats= reads "
           "float bits or LLRs (see zeley8.nr).");
    nr.def("detach", [names](py::handle model, py::handle bits, py::handle mask, py::handle floats) {
        return nr_detach(*names, model, bits, mask, floats);
    }, arg("model"), arg("bits"), arg("mask") = 0, py::kw_only(), arg("floats") = py::none(),
           R"(The receive side of attach: (information bits, syndrome).

The elements before each block's last L, as they are (a new array of bits'
type, L fewer per row: LLRs stay LLRs), and each block's syndrome: its
received parity field XOR the one computed (mask XORed on), 0 when the block
passes, p0 the most significant bit; an int for a 1-D array, a uint64 array
of the batch's shape for one of more dimensions (bits[..., n]), as MATLAB's
nrCRCDecode gives them.  floats= reads float bits or LLRs (see zeley8.nr).)");

    const auto nr_types = std::make_shared<NrTypes>();
    nr_types->segmentation = named_tuple(nr, "Segmentation", segmentation_fields,
                                         R"(The code-block segmentation of a transport block of A bits.

A: transport block bits; L: TB CRC bits (24 when A > 3824, else 16); B = A + L;
base_graph: LDPC base graph, 1 or 2; C: code blocks; Lcb: CRC24B bits per block
(24 when C > 1, else 0); Kprime: K' = (B + C Lcb) / C, bits of b and CRC24B per
block; K: bits per block with filler (22 Zc or 10 Zc); Zc: lifting size;
F = K - K': filler bits per block.  zeley8.nr.segmentation makes one.)");
    nr_types->desegmented = named_tuple(nr, "Desegmented", desegmented_fields,
                                        R"(What zeley8.nr.desegment finds.

bits: the joined transport block a0 .. a(A-1), an int8 array of 0 and 1
(whatever the checks found); block_ok: a bool per code block, its CRC24B
passed (C > 1) or the TB CRC (C = 1); tb_ok: the TB CRC passed; syndromes:
a uint64 per block, its received CRC field XOR the CRC computed, 0 when it
passed.)");
    nr.def("segmentation", [nr_types](py::handle A, py::handle rate) {
        return nr_segmentation(*nr_types, A, rate);
    }, arg("A"), arg("rate"), R"(The Segmentation of a transport block of A bits coded at rate R.

rate is R exactly: a (num, den) pair of ints, (658, 1024) as the tables
give R x 1024; or a float, read as the decimal it prints as (0.67 is
67/100, not the binary fraction nearest it).  R picks the base graph: 2
when A <= 292, or A <= 3824 and R <= 0.67, or R <= 0.25, else 1.
ValueError naming A for a size 5.2.2 gives no segmentation (K' = B' / C not
whole), or a rate outside (0, 1].)");
    nr.def("segment", [nr_types](py::handle seg, py::handle bits, py::handle floats) {
        return nr_segment(*nr_types, seg, bits, floats);
    }, arg("seg"), arg("bits"), py::kw_only(), arg("floats") = py::none(),
           R"(The code blocks of the transport block bits (A elements, 0 or 1; 0.0 or 1.0 with floats='bits').

A C x K int8 array: row r holds block r's share of b (the bits followed by
their TB CRC), then its CRC24B (C > 1), then F filler bits marked -1.)");
    nr.def("desegment", [nr_types](py::handle seg, py::handle blocks, py::handle floats) {
        return nr_desegment(*nr_types, seg, blocks, floats);
    }, arg("seg"), arg("blocks"), py::kw_only(), arg("floats") = py::none(),
           R"(The receive side of segment: a Desegmented (bits, block_ok, tb_ok, syndromes).

blocks is C x K (as segment gives) or C x K' bits, or their floats with
floats= (see zeley8.nr); only the first K' of a row are read, so the filler
may hold -1, a NaN or anything.)");
}
