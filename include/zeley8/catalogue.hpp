// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The catalogue: every model of the public CRC catalogue with its aliases,
// and the CRCs of 3GPP TS 38.212 with their 3GPP names (gCRC24A ... gCRC6,
// aliases of CRC-24/LTE-A, CRC-24/LTE-B, CRC-24/NR-C, CRC-16/XMODEM,
// CRC-11/NR, CRC-6/NR) and the DCI CRC, CRC-24/NR-DCI.  Plain constexpr data
// and lookups without throwing code, so that the model library reads them too.
#ifndef ZELEY8_CATALOGUE_HPP
#define ZELEY8_CATALOGUE_HPP

#include <algorithm>
#include <cstddef>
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

inline constexpr std::size_t none = static_cast<std::size_t>(-1);

// Index of the model of that name in models(), or none.  Indices, not
// pointers, so that constant evaluation never compares an address with null.
constexpr std::size_t model_index(std::string_view name) noexcept
{
    for (std::size_t i = 0; i < models().size(); i++)
        if (same_name(models()[i].name, name))
            return i;
    for (const Alias &a : aliases())
        if (same_name(a.name, name))
            return model_index(a.model);
    return none;
}

} // namespace detail

// The model of that name or alias, in any case (ASCII); nullptr if none.
constexpr const Model *find_model(std::string_view name_or_alias) noexcept
{
    const std::size_t i = detail::model_index(name_or_alias);
    return i == detail::none ? nullptr : &models()[i];
}

} // namespace zel

#endif
