// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "presets.h"

#include <algorithm>
#include <cctype>

namespace zelcrc {
namespace {

// Looks up a CRC by name in a fixed table. find_preset goes through the entries in order and
// returns the first that is_called accepts, so an earlier entry wins if two share a name. The
// pointers and the span refer to the static table and stay valid for the whole run. Each
// polynomial is written with its top term, as 0x11021 for a 16-bit CRC.
constexpr Preset preset_table[] = {
    {"CRC-24/LTE-A", "gCRC24A", 0x1864CFB, 0, 0xCDE703},
    {"CRC-24/LTE-B", "gCRC24B", 0x1800063, 0, 0x23EF52},
    {"CRC-24/LTE-C", "gCRC24C", 0x1B2B117, 0, 0xF48279},
    {"CRC-16/gCRC16", "", 0x11021, 0, 0x31C3},
    {"CRC-16/T10-DIF", "", 0x18BB7, 0, 0xD0DB},
    {"CRC-16/XMODEM", "", 0x11021, 0, 0x31C3},
    {"CRC-16/CCITT-FALSE", "", 0x11021, 0xFFFF, 0x29B1},
    {"CRC-32/MPEG-2", "", 0x104C11DB7, 0xFFFFFFFF, 0x0376E6E7},
    {"CRC-8/SMBUS", "", 0x107, 0, 0xF4},
    {"CRC-24/OPENPGP", "", 0x1864CFB, 0xB704CE, 0x21CF02},
    {"CRC16-zel", "", 0x11023, 0, 0x9867},
};

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

std::string_view after_slash(std::string_view name)
{
    // A name without a slash, such as "CRC16-zel", gives an empty view.
    const size_t slash = name.find('/');
    return slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
}

bool is_called(const Preset &preset, std::string_view name)
{
    // Without this an empty name would equal an empty alias, and find_preset would return
    // "CRC-16/gCRC16", the first entry without one.
    if (name.empty())
        return false;
    return same_ignoring_case(preset.name, name) || same_ignoring_case(preset.alias, name) ||
           same_ignoring_case(after_slash(preset.name), name);
}

} // namespace

std::span<const Preset> presets()
{
    return preset_table;
}

const Preset *find_preset(std::string_view name)
{
    for (const Preset &preset : preset_table)
        if (is_called(preset, name))
            return &preset;
    return nullptr;
}

} // namespace zelcrc
