// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The library's four fixed CRCs (initial value 0), as its C exports compute
// them: zelsCRC16_8u ... zelsCRC24c_8u over bytes, and the bit-string
// convention of zelsCRC16_1u ... zelsCRC24c_1u, which is not TS 38.212's
// (for that, zel::crc_bits and zel::nr).
#ifndef ZELEY8_FIXED_HPP
#define ZELEY8_FIXED_HPP

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "zeley8/catalogue.hpp"
#include "zeley8/error.hpp"
#include "zeley8/record.hpp"

namespace zel {

class FixedCrc {
public:
    constexpr FixedCrc(std::string_view name, uint64_t generator) noexcept : name_(name), generator_(generator) {}

    constexpr std::string_view name() const noexcept { return name_; }
    constexpr uint64_t generator() const noexcept { return generator_; }  // with its x^n term
    constexpr int width() const noexcept { return detail::degree_of(generator_); }

    // CRC of whole bytes, through the general entry: it folds these
    // polynomials where the byte exports go bit by bit; the value is the same.
    [[nodiscard]] uint32_t operator()(std::span<const uint8_t> data) const { return crc_generator(generator_, data); }
    [[nodiscard]] uint32_t operator()(std::span<const std::byte> data) const { return crc_generator(generator_, data); }

    // The bit-string exports' convention, source offset 0: bit i of the
    // string is bit i % 8 (weight 2^(i % 8)) of byte i / 8; the CRC is that of
    // the ceil(bit_len / 8) bytes, each read most significant bit first, with
    // the bits at and above bit_len % 8 of a partial last byte taken as 0.
    // Throws Error(zelErrLength) when bit_len exceeds 8 * data.size().
    [[nodiscard]] uint32_t bits_lsb_first(std::span<const uint8_t> data, std::size_t bit_len) const
    {
        const std::size_t whole = bit_len / 8;
        const int tail = static_cast<int>(bit_len % 8);
        if (whole > data.size() || (whole == data.size() && tail != 0))
            throw Error(zelErrLength);
        const uint32_t value = crc_generator(generator_, data.first(whole));
        if (tail == 0)
            return value;
        const uint8_t last = static_cast<uint8_t>(data[whole] & ((1u << tail) - 1));
        return crc_generator(generator_, std::span<const uint8_t>(&last, 1), value);
    }

private:
    std::string_view name_;
    uint64_t generator_;
};

namespace detail {

constexpr uint64_t catalogue_generator(std::string_view name) noexcept
{
    const Model &m = models()[model_index(name)];
    return (uint64_t{1} << m.width) | m.poly;
}

} // namespace detail

inline constexpr FixedCrc crc16{"CRC16", 0x11023};  // the library's own, not gCRC16's 0x11021
inline constexpr FixedCrc crc24a{"CRC24A", detail::catalogue_generator("gCRC24A")};
inline constexpr FixedCrc crc24b{"CRC24B", detail::catalogue_generator("gCRC24B")};
inline constexpr FixedCrc crc24c{"CRC24C", detail::catalogue_generator("gCRC24C")};
inline constexpr FixedCrc fixed_crcs[] = {crc16, crc24a, crc24b, crc24c};

} // namespace zel

#endif
