// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// A CRC model in the notation of the public CRC catalogue: plain constexpr
// data, shared by the C++ layer and the model library's own catalogue.
#ifndef ZELEY8_MODEL_HPP
#define ZELEY8_MODEL_HPP

#include <cstdint>
#include <string_view>

namespace zel {

// The register starts at `init`; each message byte enters most significant
// bit first, or least significant first when `refin`; the register is
// reflected when `refout`, then XORed with `xorout`.  Every value is held in
// a 64-bit word, the model's `width` bits at the bottom.
struct Model {
    std::string_view name;
    int width;         // 1..64
    uint64_t poly;     // without the x^width term (CRC-24/LTE-A: 0x864CFB)
    uint64_t init;     // register before the first bit, not reflected
    bool refin;
    bool refout;
    uint64_t xorout;
    uint64_t check;    // CRC of the nine ASCII digits "123456789"
    uint64_t residue;  // register (reflected as the output is) after a message and its CRC, before xorout
};

// Another name of a catalogue model.
struct Alias {
    std::string_view name;
    std::string_view model;
};

} // namespace zel

#endif
