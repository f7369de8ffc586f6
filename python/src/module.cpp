// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The zeley8 Python module: the CRC catalogue, CRCs of bytes and of bit
// strings, and the 38.212 CRC attachment over numpy bit arrays, all through
// zeley8.hpp.  Data is read in place through the buffer protocol; long
// inputs are computed with the GIL released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <zeley8.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bits.hpp"
#include "buffer.hpp"

namespace zelpy {
namespace {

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

// A model that owns the storage of its name; shared by the Python Model
// object and every Crc made from it.
class ModelHolder {
public:
    explicit ModelHolder(const zel::Model &m) : name_(m.name), model_(m) { model_.name = name_; }
    ModelHolder(const ModelHolder &) = delete;
    ModelHolder &operator=(const ModelHolder &) = delete;

    const zel::Model &get() const noexcept { return model_; }

private:
    std::string name_;
    zel::Model model_;
};
using ModelPtr = std::shared_ptr<ModelHolder>;

// A value in 0 .. 2^width - 1, or ValueError naming it.
uint32_t below_width(int64_t value, int width, const char *what)
{
    if (value < 0 || static_cast<uint64_t>(value) >> width != 0)
        throw py::value_error(std::string(what) + " must be in 0 .. 2**" + std::to_string(width) + " - 1");
    return static_cast<uint32_t>(value);
}

ModelPtr make_model(int width, int64_t poly, int64_t init, bool refin, bool refout, int64_t xorout,
                    const std::string &name)
{
    if (width < 1 || width > 32)
        throw py::value_error("width must be in 1 .. 32");
    return std::make_shared<ModelHolder>(zel::make_model(name, width,
                                                         below_width(poly, width, "poly (without the x**width term)"),
                                                         below_width(init, width, "init"), refin, refout,
                                                         below_width(xorout, width, "xorout")));
}

const zel::Model &named_model(std::string_view name)
{
    const zel::Model *m = zel::find_model(name);
    if (m == nullptr)
        throw py::value_error("unknown CRC model '" + std::string(name) + "' (zeley8.models() lists them)");
    return *m;
}

// The model an argument names: a catalogue name or alias (any case), or a
// Model.  The reference lives as long as the argument.
const zel::Model &resolve(py::handle model)
{
    if (PyUnicode_Check(model.ptr()))
        return named_model(model.cast<std::string_view>());
    py::detail::make_caster<ModelHolder> holder;   // one type lookup, where isinstance and cast make two
    if (holder.load(model, false))
        return py::detail::cast_op<const ModelHolder &>(holder).get();
    throw py::type_error("model must be a CRC name or a zeley8.Model");
}

ModelPtr shared_model(py::handle model)
{
    if (py::isinstance<ModelHolder>(model))
        return model.cast<ModelPtr>();
    return std::make_shared<ModelHolder>(resolve(model));
}

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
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

uint32_t crc_of(py::handle model, py::handle data)
{
    const zel::Model &m = resolve(model);
    const Buffer buffer(data, "data");
    const auto bytes = buffer.bytes();
    return gil_released_if(bytes.size() >= gil_release_bytes, [&] { return zel::crc(m, bytes); });
}

void raise_value_error(const zel::Error &e)
{
    PyErr_SetString(PyExc_ValueError, e.what());
}

// zeley8.crc(model, data) as a fast-call C function: pybind11's general
// dispatcher costs about 150 ns a call, more than the CRC of a short message.
PyObject *crc_fastcall(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    try {
        constexpr const char *names[] = {"model", "data"};
        PyObject *given[2] = {};
        if (nargs > 2)
            throw py::type_error("crc() takes 2 arguments (model, data)");
        std::copy(args, args + nargs, given);
        const Py_ssize_t keywords = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
        for (Py_ssize_t k = 0; k < keywords; k++) {
            const std::string_view name = py::handle(PyTuple_GET_ITEM(kwnames, k)).cast<std::string_view>();
            const auto slot = std::find(std::begin(names), std::end(names), name) - std::begin(names);
            if (slot == 2 || given[slot] != nullptr)
                throw py::type_error("crc() got an unexpected or repeated argument '" + std::string(name) + "'");
            given[slot] = args[nargs + k];
        }
        if (given[0] == nullptr || given[1] == nullptr)
            throw py::type_error("crc() takes 2 arguments (model, data)");
        return PyLong_FromUnsignedLong(crc_of(given[0], given[1]));
    } catch (py::error_already_set &e) {
        e.restore();
    } catch (const py::builtin_exception &e) {
        e.set_error();
    } catch (const zel::Error &e) {
        raise_value_error(e);
    } catch (const std::bad_alloc &) {
        PyErr_NoMemory();
    }
    return nullptr;
}

uint32_t crc_bits_of(const py::object & model, const py::object & data, int64_t bit_len)
{
    const zel::Model &m = resolve(model);
    if (bit_len < 0)
        throw py::value_error("bit_len must not be negative");
    const Buffer buffer(data, "data");
    const auto bytes = buffer.bytes();
    if (static_cast<uint64_t>(bit_len) > 8 * static_cast<uint64_t>(bytes.size()))
        throw py::value_error("bit_len " + std::to_string(bit_len) + " is beyond the data's " +
                              std::to_string(8 * bytes.size()) + " bits");
    return gil_released_if(bytes.size() >= gil_release_bytes,
                           [&] { return zel::crc_bits(m, bytes, static_cast<std::size_t>(bit_len)); });
}

uint32_t combine_of(const py::object & model, int64_t crc_a, int64_t crc_b, int64_t len_b)
{
    const zel::Model &m = resolve(model);
    if (len_b < 0)
        throw py::value_error("len_b must not be negative");
    return zel::combine(m, below_width(crc_a, m.width, "crc_a"), below_width(crc_b, m.width, "crc_b"),
                        static_cast<uint64_t>(len_b));
}

// The incremental CRC, shaped like a hashlib object.
class Crc {
public:
    explicit Crc(ModelPtr model) : model_(std::move(model)), crc_(model_->get()) {}

    void update(const py::object &data)
    {
        const Buffer buffer(data, "data");
        const auto bytes = buffer.bytes();
        // The CRC runs on a copy, so that another thread updating this object
        // meanwhile never sees a half-written state.
        zel::Crc next = crc_;
        gil_released_if(bytes.size() >= gil_release_bytes, [&] { next.update(bytes); return 0; });
        crc_ = next;
    }

    uint32_t value() const noexcept { return crc_.value(); }
    void reset() noexcept { crc_.reset(); }
    const ModelPtr &model() const noexcept { return model_; }

private:
    ModelPtr model_;
    zel::Crc crc_;
};

// A 1-D bit array (one code block) or a 2-D one (a block per row), read
// through the buffer protocol.
class BitRows {
public:
    explicit BitRows(py::handle bits) : buffer_(bits, "bits")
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

std::size_t parity_bits(const zel::Model &m) { return static_cast<std::size_t>(m.width); }

py::object nr_check(const py::object & model, const py::object & bits, int64_t mask)
{
    const zel::Model &m = resolve(model);
    const uint32_t parity_mask = below_width(mask, m.width, "mask");
    const BitRows in(bits);
    const std::size_t n = in.length(), l = parity_bits(m);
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
                verdict[r] = zel::nr::check(frame, n - l, m, parity_mask);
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

py::array nr_attach(const py::object & model, const py::object & bits, int64_t mask)
{
    const zel::Model &m = resolve(model);
    const uint32_t parity_mask = below_width(mask, m.width, "mask");
    const BitRows in(bits);
    const std::size_t a = in.length(), l = parity_bits(m);
    py::array out = in.like(a + l);
    auto *out_bytes = static_cast<uint8_t *>(out.mutable_data());
    std::vector<uint8_t> frame((a + l + 7) / 8);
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
                zel::nr::attach(frame, a, m, parity_mask);
                std::memcpy(out_row, row, a * sizeof(T));
                unpack_bits(frame.data(), a, l, out_row + a);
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

    m.doc() = "Exact CRCs: every model of the public CRC catalogue and 3GPP's, over bytes, bit strings and "
              "numpy bit arrays.";

    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const zel::Error &e) {
            raise_value_error(e);
        }
    });

    py::class_<ModelHolder, ModelPtr>(m, "Model", R"(A CRC model in the catalogue's notation.

Model(width, poly, init=0, refin=False, refout=False, xorout=0, name='')
makes one: poly is written without its x**width term (CRC-32: 0x04c11db7),
init is the register's start, refin/refout reflect input bytes / the
result, xorout is XORed onto the result.  check (the CRC of b'123456789')
and residue are derived.  Models compare equal when their parameters are
equal, whatever their names.  ValueError for parameters of no CRC.)")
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

    m.def("models", [] {
        py::list list;
        for (const zel::Model &model : zel::models())
            list.append(std::make_shared<ModelHolder>(model));
        return list;
    }, "Every model of the catalogue and 3GPP's, as a list of Model.");

    m.def("aliases", [] {
        py::dict dict;
        for (const zel::Alias &alias : zel::aliases())
            dict[py::str(std::string(alias.name))] = std::string(alias.model);
        return dict;
    }, "Other names of catalogue models: a dict alias -> model name.");

    m.def("model", [](std::string_view name) { return std::make_shared<ModelHolder>(named_model(name)); },
          arg("name"), "The catalogue model of this name or alias, in any case; ValueError if there is none.");

    static PyMethodDef crc_method = {"crc", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&crc_fastcall)),
                                     METH_FASTCALL | METH_KEYWORDS, R"(crc(model, data)
--

CRC of data under model.

model is a name or alias ('CRC-32', 'crc-24/lte-a', 'gCRC24A') or a Model;
data is anything with the buffer protocol (bytes, bytearray, memoryview, a
C-contiguous numpy array), its bytes read in place in memory order.
For many calls, pass a Model rather than a name: it skips the lookup.)"};
    m.add_object("crc", py::reinterpret_steal<py::object>(PyCFunction_NewEx(&crc_method, nullptr, m.attr("__name__").ptr())));

    m.def("crc_bits", &crc_bits_of, arg("model"), arg("data"), arg("bit_len"),
          R"(CRC of the first bit_len bits of data, bit 0 the most significant bit of data[0] (TS 38.212
numbering).  Models that do not reflect only; ValueError for bit_len beyond the data.)");

    m.def("combine", &combine_of, arg("model"), arg("crc_a"), arg("crc_b"), arg("len_b"),
          "CRC of A + B from crc(A), crc(B) and B's length in bytes.");

    py::class_<Crc>(m, "Crc", R"(A CRC over data that arrives in pieces, like a hashlib object.

c = zeley8.Crc('CRC-32'); c.update(b'1234'); c.update(b'56789'); c.value == 0xcbf43926)")
        .def(py::init([](const py::object &model, const py::object &data) {
                 Crc crc(shared_model(model));
                 if (!data.is_none())
                     crc.update(data);
                 return crc;
             }),
             arg("model"), arg("data") = py::none())
        .def("update", &Crc::update, arg("data"), "Adds data (anything with the buffer protocol) to the message.")
        .def_property_readonly("value", &Crc::value, "CRC of everything so far.")
        .def_property_readonly("model", &Crc::model)
        .def("reset", &Crc::reset, "Back to the empty message.")
        .def("copy", [](const Crc &crc) { return Crc(crc); }, "An independent copy of the running state.")
        .def("__copy__", [](const Crc &crc) { return Crc(crc); })
        .def("__repr__", [](const Crc &crc) {
            return "<zeley8.Crc " + std::string(crc.model()->get().name) + " value=" + hex(crc.value()) + ">";
        });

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
    nr.def("attach", &nr_attach, arg("model"), arg("bits"), arg("mask") = 0,
           "The bits with the model's L parity bits appended: a new array, L more elements per row.");
    nr.def("check", &nr_check, arg("model"), arg("bits"), arg("mask") = 0,
           "Whether each block's last L bits are the parity bits of the others: a bool for a 1-D "
           "array, an array of bools for a 2-D one.");
}
