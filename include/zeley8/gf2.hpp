// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Arithmetic on polynomials over GF(2) of degree below `width` (1..32),
// modulo P = x^width + poly, and bit reflection.  constexpr throughout.
#ifndef ZELEY8_GF2_HPP
#define ZELEY8_GF2_HPP

#include <cstdint>

namespace zel::detail {

constexpr uint32_t low_mask(int width) noexcept
{
    return width >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << width) - 1;
}

// The bits of every byte of `v` in reverse order: swap neighbours, pairs, nibbles.
constexpr uint64_t reflect_each_byte(uint64_t v) noexcept
{
    v = (v >> 1 & 0x5555555555555555) | (v & 0x5555555555555555) << 1;
    v = (v >> 2 & 0x3333333333333333) | (v & 0x3333333333333333) << 2;
    return (v >> 4 & 0x0F0F0F0F0F0F0F0F) | (v & 0x0F0F0F0F0F0F0F0F) << 4;
}

// The low `width` bits of `v` in reverse order.
constexpr uint32_t reflect(uint32_t v, int width) noexcept
{
    uint64_t bytes = reflect_each_byte(v);  // then reverse the four bytes
    bytes = (bytes >> 24 & 0xFF) | (bytes >> 8 & 0xFF00) | (bytes << 8 & 0xFF0000) | (bytes << 24 & 0xFF000000);
    return static_cast<uint32_t>(bytes) >> (32 - width);
}

// r * x mod P.
constexpr uint32_t times_x(uint32_t r, int width, uint32_t poly) noexcept
{
    const bool carry = (r >> (width - 1)) & 1;
    r = (r << 1) & low_mask(width);
    return carry ? r ^ poly : r;
}

// The CRC register after `count` (0..32) more bits, the first of them the
// highest of the low `count` bits of `bits`: each bit XORs into the top of
// the register, which is then multiplied by x mod P.
constexpr uint32_t shift_in(uint32_t reg, int width, uint32_t poly, uint32_t bits, int count) noexcept
{
    for (int i = count - 1; i >= 0; i--)
        reg = times_x(reg ^ (((bits >> i) & 1u) << (width - 1)), width, poly);
    return reg;
}

// a * b mod P, b's coefficients from the highest down (Horner).
constexpr uint32_t mul_mod(uint32_t a, uint32_t b, int width, uint32_t poly) noexcept
{
    uint32_t r = 0;
    for (int i = width - 1; i >= 0; i--) {
        r = times_x(r, width, poly);
        if ((b >> i) & 1)
            r ^= a;
    }
    return r;
}

// x^(8 * bytes) mod P, by squaring: O(log bytes) products.
constexpr uint32_t x_pow_8n_mod(uint64_t bytes, int width, uint32_t poly) noexcept
{
    uint32_t base = shift_in(1, width, poly, 0, 8);  // x^8 mod P; P has degree >= 1, so 1 mod P = 1
    uint32_t result = 1;
    for (; bytes != 0; bytes >>= 1) {
        if (bytes & 1)
            result = mul_mod(result, base, width, poly);
        base = mul_mod(base, base, width, poly);
    }
    return result;
}

} // namespace zel::detail

#endif
