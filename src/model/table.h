// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Short messages through the bound model's nibble table, four message bits
// per step in the engine's domain (bound.h): for a message of a few bytes a
// chain of table loads ends before the fold's fixed cost of products.
//
// msb: with the register R = N * x^60 + L (N its top four bits), the step
// R * x^4 == (L * x^4) + N * x^64 (mod G), the second term nibble[N].  In the
// reflected domain the same step shifts down and reads the low four bits.
#ifndef ZEL_MODEL_TABLE_H
#define ZEL_MODEL_TABLE_H

#include <cstddef>
#include <cstdint>

#include "bound.h"

namespace zel::model {

template <bool Reflected>
inline uint64_t nibble_step(const Bound &b, uint64_t reg)
{
    if constexpr (Reflected)
        return (reg >> 4) ^ b.nibble[reg & 15];
    else
        return (reg << 4) ^ b.nibble[reg >> 60];
}

// The register after the len bytes at p, from `reg`.
template <bool Reflected>
inline uint64_t table_update(const Bound &b, uint64_t reg, const uint8_t *p, size_t len)
{
    for (size_t i = 0; i < len; i++) {
        reg ^= Reflected ? uint64_t{p[i]} : uint64_t{p[i]} << 56;
        reg = nibble_step<Reflected>(b, nibble_step<Reflected>(b, reg));
    }
    return reg;
}

} // namespace zel::model

#endif
