// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Optimisation records: the Barrett constant and the folding constants of a
// polynomial of degree n, derived with the degree-64 arithmetic of gf2.h.
//
// With P' = P * x^(32-n) = x^32 + d and G = P' * x^32 (g = d * x^32):
//   - x^e mod P' = (x^(e+32) mod G) / x^32      (folding constant k[i], e = e[i]);
//   - floor(x^64 / P') = floor(x^96 / G)        (Barrett constant mu, 33 bits).
// The same constexpr code fills the built-in table at compile time and the
// caller's record at run time.
#ifndef ZEL_OPT_POLY_H
#define ZEL_OPT_POLY_H

#include <array>
#include <bit>
#include <cstdint>

#include "common/gf2.h"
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

// Constants of an admitted polynomial of degree `degree`.
constexpr OptConstants derive_constants(uint64_t poly, int degree)
{
    const uint64_t g = poly << (64 - degree);  // x^64 drops out of the word
    std::array<int, fold_exponents.size()> shifted{};
    for (std::size_t i = 0; i < shifted.size(); i++)
        shifted[i] = fold_exponents[i] + 32;
    std::array<uint64_t, fold_exponents.size()> remainders{};
    gf2::x_pow_mod(shifted.data(), remainders.data(), shifted.size(), g);
    OptConstants c{gf2::quotient_low(96, g), {}};
    for (std::size_t i = 0; i < c.k.size(); i++)
        c.k[i] = static_cast<uint32_t>(remainders[i] >> 32);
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

// The built-in polynomials (with their x^n term), which zelsCRC_8u folds
// without a record, and their records in the same order.
enum BuiltinIndex { builtin_crc16, builtin_gcrc16, builtin_t10dif, builtin_crc24a,
                    builtin_crc24b, builtin_crc24c, builtin_crc32 };

inline constexpr std::array<uint64_t, 7> builtin_polys = {
    0x11023, 0x11021, 0x18BB7, 0x1864CFB, 0x1800063, 0x1B2B117, 0x104C11DB7,
};

inline constexpr std::array<CrcOptPoly, builtin_polys.size()> builtin_records = [] {
    std::array<CrcOptPoly, builtin_polys.size()> records{};
    for (std::size_t i = 0; i < records.size(); i++)
        records[i] = make_record(builtin_polys[i]);
    return records;
}();

} // namespace zel

#endif
