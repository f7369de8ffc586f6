// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Messages as the C functions take them: views of uint8_t.
#ifndef ZELEY8_BYTES_HPP
#define ZELEY8_BYTES_HPP

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zel::detail {

inline std::span<const uint8_t> as_u8(std::span<const std::byte> s) noexcept
{
    return {reinterpret_cast<const uint8_t *>(s.data()), s.size()};
}

inline std::span<const uint8_t> as_u8(std::string_view s) noexcept
{
    return {reinterpret_cast<const uint8_t *>(s.data()), s.size()};
}

inline std::span<uint8_t> as_u8(std::span<std::byte> s) noexcept
{
    return {reinterpret_cast<uint8_t *>(s.data()), s.size()};
}

inline std::span<uint8_t> as_u8(std::span<char> s) noexcept
{
    return {reinterpret_cast<uint8_t *>(s.data()), s.size()};
}

} // namespace zel::detail

#endif
