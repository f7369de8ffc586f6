// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// A bound model: what zelmBind derives once from a model's parameters, laid
// out inside the caller's zelmModel.
//
// Every width w works at degree 64: with s = 64 - w and G = P * x^s,
//     (M * x^w + R * x^(8L)) mod P  =  ((M * x^64 + R' * x^(8L)) mod G) / x^s,
// R' = R * x^s, so one engine serves every width, its register the model's
// register times x^s.  A model with refin is computed in the reflected
// domain: the same polynomials with every word's bits in reverse order, so
// that bytes enter as they lie in memory and the register is the model's
// reflected, at the bottom of the word (bit i the coefficient of x^(63-i) of
// R * x^s).
//
// Folding constants (x^e mod G, derived in constants.h) are stored as the
// multipliers the engine uses, already reflected in the reflected domain.
#ifndef ZEL_MODEL_BOUND_H
#define ZEL_MODEL_BOUND_H

#include <cstddef>
#include <cstdint>

#include "common/gf2.h"
#include "zelmodel.h"

namespace zel::model {

// What a path computes with: the register ordering of the model.
enum class Kind : uint8_t {
    msb,     // refin = 0: message bits most significant first
    lsb,     // refin = 1
    crc32c,  // CRC-32/ISCSI's polynomial in the reflected domain: the crc32 instruction serves it too
};
inline constexpr int kind_count = 3;

// F_128j multipliers for j = 0 (zero, for the 512-bit fold's first quarter),
// 1..8 and 16, at these positions.
inline constexpr int fold_slots = 10;
constexpr int fold_slot(int j)
{
    return j == 16 ? 9 : j;
}

// The update a bound model calls: one per path and kind.
inline constexpr uint32_t update_count = zelmPathCount * kind_count;
constexpr uint32_t update_index(int32_t path, Kind kind)
{
    return static_cast<uint32_t>(path) * kind_count + static_cast<uint32_t>(kind);
}

constexpr int32_t path_of_update(uint32_t update)
{
    return static_cast<int32_t>(update / kind_count);
}

struct Bound {
    uint64_t tag;           // bound_tag ^ update: a zelmModel not made by zelmBind is refused
    uint32_t update;        // update_index(path, kind): the path is update / kind_count
    Kind kind;
    uint8_t reflect_out;    // refin != refout: the register is reflected before xorout
    uint8_t shift;          // s = 64 - width
    uint8_t out_shift;      // what the engine register is shifted right by: s (msb), 0 (reflected)
    zelmParams params;
    uint64_t init_reg;      // the engine register before the first byte
    uint64_t xorout;
    uint64_t serial_poly;   // bit-serial step: G without x^64 (msb), reflected (lsb)
    // Fold multipliers, two per distance d = 128j: the words the state's low and high
    // halves are multiplied by (msb: x^d, x^(d+64) mod G; lsb: x^(d+63), x^(d-1) reflected).
    uint64_t fold[fold_slots][2];
    uint64_t reduce;        // S * x^64 to 128 bits: x^128 mod G (msb), x^127 mod G reflected (lsb)
    uint64_t barrett_mu;    // msb: floor(x^128 / G) - x^64; lsb: floor(x^127 / G) reflected
    uint64_t barrett_poly;  // msb: G - x^64; lsb: floor(G / x) reflected
    uint64_t barrett_fix;   // lsb: all ones when G has an x^0 term (w = 64 with P's x^0)
    // Four message bits per step (table.h): N * x^64 mod G for each nibble N,
    // reflected in the reflected domain.
    uint64_t nibble[16];
};

// The CRC from the engine register after the message.
inline uint64_t output(const Bound &b, uint64_t reg)
{
    const uint64_t value = reg >> b.out_shift;
    if (__builtin_expect(b.reflect_out, 0))
        return gf2::reflect(value, b.params.width) ^ b.xorout;
    return value ^ b.xorout;
}

static_assert(sizeof(Bound) <= sizeof(zelmModel), "a bound model fits the caller's zelmModel");
static_assert(alignof(Bound) <= alignof(zelmModel), "and needs no more alignment");

inline constexpr uint64_t bound_tag = 0x7A656C6D6F64656CULL;

} // namespace zel::model

#endif
