// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The catalogue: every model of the public CRC catalogue with its aliases,
// and the CRCs of 3GPP TS 38.212 with their 3GPP names (gCRC24A ... gCRC6,
// aliases of CRC-24/LTE-A, CRC-24/LTE-B, CRC-24/NR-C, CRC-16/XMODEM,
// CRC-11/NR, CRC-6/NR) and the DCI CRC, CRC-24/NR-DCI.
#ifndef ZELEY8_CATALOGUE_HPP
#define ZELEY8_CATALOGUE_HPP

#include <algorithm>
#include <span>
#include <string_view>

#include "zeley8/catalogue_data.hpp"
#include "zeley8/model.hpp"

namespace zel {

constexpr std::span<const Model> models() noexcept
{
    return detail::catalogue_models;
}

constexpr std::span<const Alias> aliases() noexcept
{
    return detail::catalogue_aliases;
}

namespace detail {

constexpr char ascii_upper(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool same_name(std::string_view a, std::string_view b) noexcept
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

constexpr const Model *model_named(std::string_view name) noexcept
{
    for (const Model &m : models())
        if (same_name(m.name, name))
            return &m;
    return nullptr;
}

} // namespace detail

// The model of that name or alias, in any case (ASCII); nullptr if none.
constexpr const Model *find_model(std::string_view name_or_alias) noexcept
{
    if (const Model *m = detail::model_named(name_or_alias))
        return m;
    for (const Alias &a : aliases())
        if (detail::same_name(a.name, name_or_alias))
            return detail::model_named(a.model);
    return nullptr;
}

} // namespace zel

#endif
