// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The bit-serial CRC register shared by the fixed CRCs and the bitwise
// engine.
//
// A CRC of degree n is kept in the top n bits of a 32-bit word: reg = R * 2^(32-n).
// Multiplying by x modulo P is then a shift left by one and, when bit 31 was
// set, an XOR with feedback = (P * 2^(32-n)) mod 2^32; the condition is one
// arithmetic shift.  The x^n term of P is the bit shifted out, so the low
// 32-n bits stay zero and R is reg >> (32-n) at any time.
#ifndef ZEL_SHIFT_REGISTER_H
#define ZEL_SHIFT_REGISTER_H

#include <cstdint>

namespace zel {

// Feedback word of polynomial `poly` of degree `degree` (the x^n term dropped).
constexpr uint32_t register_feedback(uint64_t poly, int degree)
{
    return static_cast<uint32_t>(poly << (32 - degree));
}

[[gnu::always_inline]] inline uint32_t shift_bit(uint32_t reg, uint32_t feedback)
{
    uint32_t top = static_cast<uint32_t>(static_cast<int32_t>(reg) >> 31);
    return (reg << 1) ^ (feedback & top);
}

// reg * x^Bits mod P', the steps written out one after another.
template <int Bits>
[[gnu::always_inline]] inline uint32_t shift_bits(uint32_t reg, uint32_t feedback)
{
#pragma GCC unroll 16
    for (int i = 0; i < Bits; i++)
        reg = shift_bit(reg, feedback);
    return reg;
}

// The byte step: the byte's most significant bit meets the register's top
// bit, then eight steps.
[[gnu::always_inline]] inline uint32_t feed_byte(uint32_t reg, uint8_t byte, uint32_t feedback)
{
    return shift_bits<8>(reg ^ (uint32_t{byte} << 24), feedback);
}

} // namespace zel

#endif
