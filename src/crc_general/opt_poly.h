// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Optimisation records: the Barrett constant and the folding constants of a
// polynomial, derived bit-serially.
//
// With P' = P * x^(32-n) = x^32 + d, the step s -> s * x mod P' on a 32-bit
// register is: shift left by one, XOR d if the bit shifted out was set.
// Starting from s = 1:
//   - after e steps, s = x^e mod P'               (folding constant k[i], e = e[i]);
//   - recording bit 31 of s before each of 64 steps gives, from the top,
//     the bits of floor(x^64 / P')                 (Barrett constant mu):
//     bit 31 of x^j mod P' is the coefficient of x^(63-j) in the quotient
//     of long division of x^64 by P'.
// The same constexpr code fills the built-in table at compile time and the
// caller's record at run time.
#ifndef ZEL_OPT_POLY_H
#define ZEL_OPT_POLY_H

#include <array>
#include <bit>
#include <cstdint>

#include "zeley8.h"

namespace zel {

// Distances of the folding constants: 64, then 128j -/+ 32 for j = 1..8,
// then the pair for j = 16.
inline constexpr std::array<int, 19> fold_exponents = {
    64, 96, 160, 224, 288, 352, 416, 480, 544, 608,
    672, 736, 800, 864, 928, 992, 1056, 2016, 2080,
};

// Record position of the lower multiplier of F_128j (x^(128j-32); the
// higher, x^(128j+32), follows it): j = 1..8, and 16 for 256-bit lanes.
constexpr int fold_position(int j)
{
    return j == 16 ? 17 : 2 * j - 1;
}

// Index of the highest set bit of `poly`, or -1 for the zero polynomial.
constexpr int poly_degree(uint64_t poly)
{
    return 63 - std::countl_zero(poly);
}

// Degrees 8, 16, 24 and 32 in one comparison: (n - 8) rotated right by 3
// leaves any low bit at the top, so only 0, 8, 16 and 24 come out at most 3.
constexpr bool degree_admitted(int degree)
{
    return std::rotr(static_cast<uint32_t>(degree - 8), 3) <= 3;
}

struct OptConstants {
    uint64_t mu;
    std::array<uint32_t, 19> k;
};

constexpr uint32_t times_x(uint32_t s, uint32_t d)
{
    return (s << 1) ^ ((s >> 31) ? d : 0);
}

constexpr uint64_t barrett_mu(uint32_t d)
{
    uint64_t mu = 0;
    uint32_t s = 1;
    for (int j = 63; j >= 0; j--) {
        mu |= uint64_t{s >> 31} << j;
        s = times_x(s, d);
    }
    return mu;
}

constexpr uint32_t x_pow_mod(int e, uint32_t d)
{
    uint32_t s = 1;
    for (int pass = 0; pass < e / 8; pass++)
        for (int step = 0; step < 8; step++)
            s = times_x(s, d);
    return s;
}

// Constants of an admitted polynomial of degree `degree`.
constexpr OptConstants derive_constants(uint64_t poly, int degree)
{
    const uint32_t d = static_cast<uint32_t>(poly << (32 - degree));
    OptConstants c{barrett_mu(d), {}};
    for (std::size_t i = 0; i < fold_exponents.size(); i++)
        c.k[i] = x_pow_mod(fold_exponents[i], d);
    return c;
}

constexpr CrcOptPoly make_record(uint64_t poly)
{
    OptConstants c = derive_constants(poly, poly_degree(poly));
    CrcOptPoly r{poly, c.mu, {}};
    for (std::size_t i = 0; i < c.k.size(); i++)
        r.k[i] = c.k[i];
    return r;
}

// The built-in records, in table order.
enum BuiltinIndex { builtin_crc16, builtin_gcrc16, builtin_t10dif, builtin_crc24a,
                    builtin_crc24b, builtin_crc24c, builtin_crc32 };

inline constexpr std::array<CrcOptPoly, 7> builtin_records = {
    make_record(0x11023),   make_record(0x11021),   make_record(0x18BB7),
    make_record(0x1864CFB), make_record(0x1800063), make_record(0x1B2B117),
    make_record(0x104C11DB7),
};

} // namespace zel

#endif
