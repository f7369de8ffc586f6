// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// CRCs of any model at folding speed, over the library's general entry.
//
// A model of width w runs on the engine degree d, the smallest of 8, 16, 24
// and 32 not below w: with P_d = P * x^(d-w) and a register held as
// R_d = R * x^(d-w),
//     (M * x^d + I * x^(d-w) * x^(8L)) mod P_d = ((M * x^w + I * x^(8L)) mod P) * x^(d-w),
// so the engine's CRC shifted right by d - w is the model's register.  A
// model that reflects its input has each byte's bits reversed on the way in
// (through a small stack buffer); output reflection and the final XOR touch
// only the result.  Polynomials outside builtin_polys fold with a record: the
// catalogue's are made at compile time, any other once per zel::Crc (or per
// call of zel::crc(Model, ...)).
#ifndef ZELEY8_MODEL_CRC_HPP
#define ZELEY8_MODEL_CRC_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "zeley8/catalogue.hpp"
#include "zeley8/gf2.hpp"
#include "zeley8/record.hpp"
#include "zeley8/reflect.hpp"

namespace zel {
namespace detail {

constexpr int engine_degree(int width) noexcept
{
    return width <= 8 ? 8 : (width + 7) / 8 * 8;
}

// P_d with its x^d term, the polynomial passed to zelsCRC_8u.
constexpr uint64_t engine_poly(const Model &m) noexcept
{
    return ((uint64_t{1} << m.width) | m.poly) << (engine_degree(m.width) - m.width);
}

inline const CrcOptPoly *catalogue_record(uint64_t poly) noexcept
{
    const auto *end = std::end(catalogue_records);
    const auto *at = std::lower_bound(std::begin(catalogue_records), end, poly,
                                      [](const CrcOptPoly &r, uint64_t p) { return r.poly < p; });
    return at != end && at->poly == poly ? at : nullptr;
}

inline std::span<const uint8_t> as_u8(std::string_view s) noexcept
{
    return {reinterpret_cast<const uint8_t *>(s.data()), s.size()};
}

// The model register (width w, before output reflection and xorout) and the CRC.
constexpr uint32_t output(const Model &m, uint32_t reg) noexcept
{
    return (m.refout ? reflect(reg, m.width) : reg) ^ m.xorout;
}

constexpr uint32_t register_of(const Model &m, uint32_t crc) noexcept
{
    const uint32_t reg = (crc ^ m.xorout) & low_mask(m.width);
    return m.refout ? reflect(reg, m.width) : reg;
}

inline const Model &validated(const Model &m)
{
    validate(m);
    return m;
}

// A model bound to its engine: degree, polynomial and record.  A copyable value.
class Engine {
public:
    // Bytes of a reflected-input model pass through a buffer of this size.
    static constexpr std::size_t reflect_buffer = 8192;

    explicit Engine(const Model &m)
        : model_(validated(m)), shift_(engine_degree(m.width) - m.width), poly_(engine_poly(m))
    {
        if (is_builtin(poly_))
            return;
        const CrcOptPoly *known = catalogue_record(poly_);
        record_ = known ? *known : make_record(poly_);
        has_record_ = true;
    }

    const Model &model() const noexcept { return model_; }

    // Engine registers: the model register times x^(d-w).
    uint32_t initial() const noexcept { return model_.init << shift_; }
    uint32_t model_register(uint32_t engine_reg) const noexcept { return engine_reg >> shift_; }

    uint32_t update(uint32_t engine_reg, std::span<const uint8_t> data) const
    {
        if (!model_.refin)
            return fold(data, poly_, record(), engine_reg);
        uint8_t reflected[reflect_buffer];
        while (!data.empty()) {
            const std::size_t n = std::min(data.size(), reflect_buffer);
            reflect_bytes(data.data(), reflected, n);
            engine_reg = fold({reflected, n}, poly_, record(), engine_reg);
            data = data.subspan(n);
        }
        return engine_reg;
    }

private:
    const CrcOptPoly *record() const noexcept { return has_record_ ? &record_ : nullptr; }

    Model model_;
    int shift_;
    uint64_t poly_;
    bool has_record_ = false;
    CrcOptPoly record_{};
};

} // namespace detail

// CRC of `data` under the model.  Throws Error(zelErrPolyDegree) for a model
// validate() refuses.
[[nodiscard]] inline uint32_t crc(const Model &m, std::span<const uint8_t> data)
{
    const detail::Engine engine(m);
    return detail::output(m, engine.model_register(engine.update(engine.initial(), data)));
}

[[nodiscard]] inline uint32_t crc(const Model &m, std::span<const std::byte> data)
{
    return crc(m, detail::as_u8(data));
}

[[nodiscard]] inline uint32_t crc(const Model &m, std::string_view data)
{
    return crc(m, detail::as_u8(data));
}

// A CRC over a message that arrives in pieces: update() with each piece in
// order; value() gives the CRC of everything so far.  Holds the model's
// record, made once.
class Crc {
public:
    explicit Crc(const Model &m) : engine_(m), reg_(engine_.initial()) {}

    Crc &update(std::span<const uint8_t> piece)
    {
        reg_ = engine_.update(reg_, piece);
        return *this;
    }
    Crc &update(std::span<const std::byte> piece) { return update(detail::as_u8(piece)); }
    Crc &update(std::string_view piece) { return update(detail::as_u8(piece)); }

    uint32_t value() const noexcept { return detail::output(model(), engine_.model_register(reg_)); }
    void reset() noexcept { reg_ = engine_.initial(); }
    const Model &model() const noexcept { return engine_.model(); }

private:
    detail::Engine engine_;
    uint32_t reg_;
};

// The CRC of A followed by B, from crc_a = crc(m, A), crc_b = crc(m, B) and
// B's length in bytes.  The register is linear in its start value:
//     R(B, from R_A) = R(B, from init) + (R_A + init) * x^(8 len_b)  mod P,
// with x^(8 len_b) mod P by squaring, O(log len_b).
[[nodiscard]] inline uint32_t combine(const Model &m, uint32_t crc_a, uint32_t crc_b, std::uint64_t len_b)
{
    validate(m);
    const uint32_t shift = detail::x_pow_8n_mod(len_b, m.width, m.poly);
    const uint32_t carried = detail::mul_mod(detail::register_of(m, crc_a) ^ m.init, shift, m.width, m.poly);
    return detail::output(m, detail::register_of(m, crc_b) ^ carried);
}

// The register (reflected as the output is) that any message followed by its
// CRC leaves, before xorout: the CRC field brings X = xorout as the register
// sees it, so the register ends at x^width * X mod P, X's bits shifted in
// from zero.
[[nodiscard]] constexpr uint32_t residue(const Model &m) noexcept
{
    const uint32_t x = m.refout ? detail::reflect(m.xorout, m.width) : m.xorout;
    const uint32_t reg = detail::shift_in(0, m.width, m.poly, x, m.width);
    return m.refout ? detail::reflect(reg, m.width) : reg;
}

// A model from the catalogue's six parameters, with its check and residue
// derived.  Error(zelErrPolyDegree) for parameters no call can compute.
[[nodiscard]] inline Model make_model(std::string_view name, int width, uint32_t poly, uint32_t init, bool refin,
                                      bool refout, uint32_t xorout)
{
    Model m{name, width, poly, init, refin, refout, xorout, 0, 0};
    validate(m);
    m.check = crc(m, std::string_view("123456789"));
    m.residue = residue(m);
    return m;
}

} // namespace zel

#endif
