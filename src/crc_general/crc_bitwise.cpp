// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Bitwise engine: one message bit per step, with the register of
// crc_fixed/shift_register.h.  The initial value is placed in the register
// as R = I mod x^n; two bytes enter per loop pass (the second byte sits
// eight bits lower and reaches the top bit only after the first byte's
// eight steps), then sixteen steps.  The loop compares the bytes left,
// len - i, which cannot overflow; i + 2 would at len = INT32_MAX - 1 and
// INT32_MAX.
#include "crc_fixed/shift_register.h"
#include "engines.h"

namespace zel {

zelResult ownCrcBitwise(const uint8_t *data, int32_t len, uint64_t poly, uint32_t init, uint32_t *crc)
{
    const int degree = 63 - __builtin_clzll(poly & 0x1FFFFFFFFull);
    const int shift = 32 - degree;
    const uint32_t feedback = register_feedback(poly, degree);
    uint32_t reg = static_cast<uint32_t>(uint64_t{init} << shift);

    int32_t i = 0;
    for (; len - i >= 2; i += 2) {
        reg ^= (uint32_t{data[i]} << 24) | (uint32_t{data[i + 1]} << 16);
        reg = shift_bits<16>(reg, feedback);
    }
    if (i < len)
        reg = feed_byte(reg, data[i], feedback);
    *crc = reg >> shift;
    return zelOk;
}

} // namespace zel
