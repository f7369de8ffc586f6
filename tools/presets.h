// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Named CRCs of the library's convention (MSB first, no reflection, no
// final XOR), each with the CRC of the nine ASCII digits "123456789" it is
// expected to give.
#ifndef ZELCRC_PRESETS_H
#define ZELCRC_PRESETS_H

#include <cstdint>
#include <span>
#include <string_view>

namespace zelcrc {

struct Preset {
    std::string_view name;  // "CRC-16/CCITT-FALSE"
    std::string_view alias; // another accepted name, empty when none
    uint64_t poly;
    uint32_t init;
    uint32_t check;         // expected CRC of check_message
};

inline constexpr std::string_view check_message = "123456789";

std::span<const Preset> presets();

// The preset called `name`, ignoring case: its full name, its alias, or the
// part of its name after the slash ("ccitt-false").  Null when none.
const Preset *find_preset(std::string_view name);

} // namespace zelcrc

#endif
