// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Arithmetic modulo a polynomial of degree 64, G = x^64 + g, from which
// every engine's constants are derived: the optimisation records of zeley8
// (P' = P * x^(32-n) of degree 32 is G / x^32 for g = P' * x^32 - x^64)
// and the bound models of zelmodel (G = P * x^(64-w)).
//
// The step s -> s * x mod G on a 64-bit word is a shift and, when the bit
// shifted out was set, an XOR of g.  Long division of x^N by G brings down
// the dividend's coefficients one at a time; each step's shifted-out bit is
// the next quotient coefficient, highest first.  constexpr throughout, so
// that built-in tables are made at compile time by the code that serves
// callers at run time.
#ifndef ZEL_COMMON_GF2_H
#define ZEL_COMMON_GF2_H

#include <bit>
#include <cstddef>
#include <cstdint>

namespace zel::gf2 {

constexpr uint64_t times_x(uint64_t s, uint64_t g)
{
    return (s << 1) ^ ((s >> 63) ? g : 0);
}

// s * x^-1 mod G where G = P * x^t, P with an x^0 term (x^t the lowest
// term of g), s a multiple of x^t: when s holds P's x^0, G is added first,
// its x^64 coming in at the top.
constexpr uint64_t divided_by_x(uint64_t s, uint64_t g)
{
    const uint64_t x0 = g & (0 - g);
    return (s & x0) ? ((s ^ g) >> 1) | uint64_t{1} << 63 : s >> 1;
}

// x^e mod G for each of `count` exponents in ascending order.
constexpr void x_pow_mod(const int *exponents, uint64_t *out, std::size_t count, uint64_t g)
{
    uint64_t s = 1;
    int e = 0;
    for (std::size_t i = 0; i < count; i++) {
        for (; e < exponents[i]; e++)
            s = times_x(s, g);
        out[i] = s;
    }
}

constexpr uint64_t x_pow_mod(int e, uint64_t g)
{
    uint64_t out = 0;
    x_pow_mod(&e, &out, 1, g);
    return out;
}

// floor(x^n / G) mod x^64, for n >= 64.
constexpr uint64_t quotient_low(int n, uint64_t g)
{
    uint64_t rem = 1, q = 0;
    for (int i = n - 1; i >= 0; i--) {
        const bool out = rem >> 63;
        rem = (rem << 1) ^ (out ? g : 0);
        q = (q << 1) | uint64_t{out};
    }
    return q;
}

constexpr uint64_t reflect64(uint64_t v)
{
    v = (v >> 1 & 0x5555555555555555) | (v & 0x5555555555555555) << 1;
    v = (v >> 2 & 0x3333333333333333) | (v & 0x3333333333333333) << 2;
    v = (v >> 4 & 0x0F0F0F0F0F0F0F0F) | (v & 0x0F0F0F0F0F0F0F0F) << 4;
    return __builtin_bswap64(v);
}

// The low `width` (1..64) bits of v in reverse order.
constexpr uint64_t reflect(uint64_t v, int width)
{
    return reflect64(v) >> (64 - width);
}

constexpr uint64_t low_mask(int width)
{
    return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
}

} // namespace zel::gf2

#endif
