// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The constants of a bound model, from its parameters (bound.h gives the
// domains).  With the state S = H * x^64 + L of 128 bits:
//
//   fold by d:  S * x^d == H * (x^(d+64) mod G) + L * (x^d mod G)    (mod G)
//   final:      S * x^64 == H * (x^128 mod G) + L * x^64 = A, below x^128
//   Barrett:    with mu = floor(x^128 / G) = x^64 + mu_l and A = Ah * x^64 + Al,
//               Q = floor(A / G) = Ah + floor(Ah * mu_l / x^64), and
//               A mod G = Al + (Q * (G - x^64) mod x^64).
//
// In the reflected domain a 64x64 carry-less product of reflected words is
// the reflected product times x, so each multiplier is x^(e-1) mod G where
// the other domain takes x^e; Barrett takes Q = floor(Ah * mu' / x^63) with
// mu' = floor(x^127 / G) (mu's x^0 term cannot reach x^64), and then
// Q * floor(G / x) * x = Q * G + g0 * Q, whose second term the fix undoes.
#ifndef ZEL_MODEL_DERIVE_H
#define ZEL_MODEL_DERIVE_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <cstdint>

#include "bound.h"
#include "common/gf2.h"

namespace zel::model {

// The fold distances 128j, in slot order (slot 0, j = 0, stays zero).
inline constexpr std::array<int, fold_slots> fold_j = {0, 1, 2, 3, 4, 5, 6, 7, 8, 16};

constexpr bool is_crc32c(const zelmParams &p)
{
    return p.width == 32 && p.poly == 0x1EDC6F41 && p.refin && p.refout;
}

// The parameters as zelmBind accepts them, or the status that refuses them.
constexpr zelResult validate(const zelmParams &p)
{
    if (p.width < 1 || p.width > 64)
        return zelmErrWidth;
    if (((p.poly | p.init | p.xorout) & ~gf2::low_mask(p.width)) != 0)
        return zelmErrParameter;
    return zelOk;
}

// The exponents of the fold multipliers, in slot order, low word then high
// word, and last the final multiplier: one ascending sweep of x^e mod G
// finds them all (for each order the list is ascending).
inline constexpr int multiplier_count = 2 * (fold_slots - 1) + 1;

constexpr std::array<int, multiplier_count> multiplier_exponents(bool lsb)
{
    std::array<int, multiplier_count> e{};
    e[0] = 128;  // final: x^128 (msb), x^127 (lsb) after the shift below
    for (int slot = 1; slot < fold_slots; slot++) {
        const int d = 128 * fold_j[slot];
        e[2 * slot - 1] = lsb ? d + 64 : d;
        e[2 * slot] = lsb ? d : d + 64;
    }
    for (int &x : e)
        x -= lsb ? 1 : 0;
    return e;
}

// N * x^64 mod G for each nibble N: four steps of x from N * x^60.  In the
// reflected domain the register's low four bits are the nibble's reflection
// and every entry is reflected.
constexpr std::array<uint64_t, 16> nibble_table(uint64_t g, bool lsb)
{
    std::array<uint64_t, 16> table{};
    for (uint64_t n = 0; n < 16; n++) {
        uint64_t r = (lsb ? gf2::reflect(n, 4) : n) << 60;
        for (int bit = 0; bit < 4; bit++)
            r = gf2::times_x(r, g);
        table[n] = lsb ? gf2::reflect64(r) : r;
    }
    return table;
}

// Everything but the path, for valid parameters.
constexpr Bound derive(const zelmParams &p)
{
    const int s = 64 - p.width;
    const uint64_t g = p.poly << s;
    const bool lsb = p.refin != 0;
    Bound b{};
    b.kind = !lsb ? Kind::msb : is_crc32c(p) ? Kind::crc32c : Kind::lsb;
    b.reflect_out = p.refin != p.refout;
    b.shift = static_cast<uint8_t>(s);
    b.out_shift = lsb ? 0 : b.shift;
    b.params = p;
    b.params.refin = lsb;
    b.params.refout = p.refout != 0;
    b.init_reg = lsb ? gf2::reflect(p.init, p.width) : p.init << s;
    b.xorout = p.xorout;
    b.serial_poly = lsb ? gf2::reflect64(g) : g;

    // Sorted for the sweep: slot order is ascending but for the final
    // multiplier, which sits between slots 1 and 2 (x^128 against 128j).
    std::array<int, multiplier_count> e = multiplier_exponents(lsb);
    std::array<int, multiplier_count> sorted = e;
    for (std::size_t i = 1; i < sorted.size(); i++)
        for (std::size_t k = i; k > 0 && sorted[k - 1] > sorted[k]; k--)
            std::swap(sorted[k - 1], sorted[k]);
    std::array<uint64_t, multiplier_count> value{};
    gf2::x_pow_mod(sorted.data(), value.data(), sorted.size(), g);
    auto power = [&](int exponent) {
        for (std::size_t i = 0; i < sorted.size(); i++)
            if (sorted[i] == exponent)
                return lsb ? gf2::reflect64(value[i]) : value[i];
        return uint64_t{0};
    };
    b.reduce = power(e[0]);
    for (int slot = 1; slot < fold_slots; slot++) {
        b.fold[slot][0] = power(e[2 * slot - 1]);
        b.fold[slot][1] = power(e[2 * slot]);
    }
    const std::array<uint64_t, 16> nibbles = nibble_table(g, lsb);
    std::copy(nibbles.begin(), nibbles.end(), b.nibble);
    if (lsb) {
        b.barrett_mu = gf2::reflect64(gf2::quotient_low(127, g));
        b.barrett_poly = gf2::reflect64((g >> 1) | uint64_t{1} << 63);
        b.barrett_fix = (g & 1) ? ~uint64_t{0} : 0;
    } else {
        b.barrett_mu = gf2::quotient_low(128, g);
        b.barrett_poly = g;
    }
    return b;
}

} // namespace zel::model

#endif
