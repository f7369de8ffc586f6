// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// A CRC model in the notation of the public CRC catalogue.
#ifndef ZELEY8_MODEL_HPP
#define ZELEY8_MODEL_HPP

#include <cstdint>
#include <string_view>

#include "zeley8/error.hpp"
#include "zeley8/gf2.hpp"

namespace zel {

// The register starts at `init`; each message byte enters most significant
// bit first, or least significant first when `refin`; the register is
// reflected when `refout`, then XORed with `xorout`.  In the library's terms
// (zeley8.h) a model that reflects nothing is the CRC of polynomial
// x^width + poly from initial value init, XORed with xorout.
struct Model {
    std::string_view name;
    int width;        // 1..32 (the catalogue's run from 3 to 32)
    uint32_t poly;    // WITHOUT the x^width term (CRC-24/LTE-A: 0x864CFB); zeley8.h's functions take it with
    uint32_t init;    // register before the first bit, not reflected
    bool refin;
    bool refout;
    uint32_t xorout;
    uint32_t check;   // CRC of the nine ASCII digits "123456789"
    uint32_t residue; // register (reflected as the output is) after a message and its CRC, before xorout
};

// Another name of a catalogue model.
struct Alias {
    std::string_view name;
    std::string_view model;
};

// Throws Error(zelErrPolyDegree) unless 1 <= width <= 32 and poly, init
// and xorout lie below x^width: the models every call of this layer computes.
inline void validate(const Model &m)
{
    const bool fits = m.width >= 1 && m.width <= 32 && ((m.poly | m.init | m.xorout) & ~detail::low_mask(m.width)) == 0;
    if (!fits)
        throw Error(zelErrPolyDegree);
}

} // namespace zel

#endif
