// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Bit-granular CRCs in the order of 3GPP TS 38.212 section 5.1: message bit
// a0 is the most significant bit of data[0], a7 its least, a8 the most
// significant bit of data[1], and so on; parity bits p0 ... p(L-1) follow in
// the same order, p0 the highest coefficient of the CRC.
#ifndef ZELEY8_BITS_HPP
#define ZELEY8_BITS_HPP

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "zelmodel.h"
#include "zeley8/bytes.hpp"
#include "zeley8/error.hpp"
#include "zeley8/model.hpp"
#include "zeley8/model_crc.hpp"

namespace zel {
namespace detail {

// Bits held by `bytes` bytes, without overflow.
constexpr std::size_t bits_in(std::size_t bytes) noexcept
{
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    return bytes > most / 8 ? most : bytes * 8;
}

constexpr uint64_t low_mask(int width) noexcept
{
    return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
}

inline uint64_t bits_crc(const zelmModel &bound, std::span<const uint8_t> data, std::size_t bit_len)
{
    if (bit_len > bits_in(data.size()))
        throw Error(zelErrLength);
    uint64_t value = 0;
    check(zelmCRC_1u(&bound, data.data(), bit_len, &value));
    return value;
}

inline bool bit_at(std::span<const uint8_t> frame, std::size_t pos) noexcept
{
    return (frame[pos / 8] >> (7 - pos % 8)) & 1;
}

// The field the frame must hold after bit a_bits - 1: the CRC of the bits
// before it, masked.  The model is bound first, then the field's place and
// the mask are checked (the mask must fit in the field).
inline uint64_t masked_field(std::span<const uint8_t> frame, std::size_t a_bits, const Model &m, uint64_t mask)
{
    zelmModel own;
    const zelmModel &bound = bound_form(m, own);
    const std::size_t frame_bits = bits_in(frame.size());
    if (a_bits > frame_bits || static_cast<std::size_t>(m.width) > frame_bits - a_bits)
        throw Error(zelErrLength);
    if ((mask & ~low_mask(m.width)) != 0)
        throw Error(zelmErrParameter, "mask wider than the CRC");
    return bits_crc(bound, frame, a_bits) ^ mask;
}

} // namespace detail

// CRC of message bits a0 .. a(bit_len-1) of `data` (bit a0 the most
// significant of data[0]); the last 1 to 7 bits come from the top of the
// last byte.  Throws Error(zelErrLength) when bit_len exceeds
// 8 * data.size(), Error(errReflectedModel) for a model with refin.
[[nodiscard]] inline uint64_t crc_bits(const Model &m, std::span<const uint8_t> data, std::size_t bit_len)
{
    zelmModel own;
    return detail::bits_crc(detail::bound_form(m, own), data, bit_len);
}

[[nodiscard]] inline uint64_t crc_bits(const Model &m, std::span<const std::byte> data, std::size_t bit_len)
{
    return crc_bits(m, detail::as_u8(data), bit_len);
}

[[nodiscard]] inline uint64_t crc_bits(const Model &m, std::span<const char> data, std::size_t bit_len)
{
    return crc_bits(m, detail::as_u8(std::string_view(data.data(), data.size())), bit_len);
}

// CRC attachment of TS 38.212: the message is bits 0 .. a_bits-1 of the
// frame, the parity bits p0 .. p(L-1) (L = model width) follow it.  `mask`
// is XORed onto the field, its lowest bit onto p(L-1): the RNTI scrambling of
// TS 38.212 section 7.3.2 passes the 16-bit RNTI, which lands on the last 16
// parity bits.  A field beyond the frame (positions are checked without
// overflow) throws Error(zelErrLength), a mask wider than the field
// Error(zelmErrParameter), a model with refin Error(errReflectedModel), before
// anything is written.  Frames of uint8_t, std::byte or char.
namespace nr {

// Writes the field; no other bit of the frame changes.
inline void attach(std::span<uint8_t> frame, std::size_t a_bits, const Model &m, uint64_t mask = 0)
{
    const uint64_t field = detail::masked_field(frame, a_bits, m, mask);
    for (int i = 0; i < m.width; i++) {
        const std::size_t pos = a_bits + static_cast<std::size_t>(i);
        const auto bit = static_cast<uint8_t>(0x80u >> (pos % 8));
        if ((field >> (m.width - 1 - i)) & 1)
            frame[pos / 8] |= bit;
        else
            frame[pos / 8] &= static_cast<uint8_t>(~bit);
    }
}

// Whether the field after bit a_bits - 1 holds the CRC of the bits before it, masked.
[[nodiscard]] inline bool check(std::span<const uint8_t> frame, std::size_t a_bits, const Model &m, uint64_t mask = 0)
{
    const uint64_t want = detail::masked_field(frame, a_bits, m, mask);
    uint64_t held = 0;
    for (int i = 0; i < m.width; i++)
        held = held << 1 | uint64_t{detail::bit_at(frame, a_bits + static_cast<std::size_t>(i))};
    return held == want;
}

inline void attach(std::span<std::byte> frame, std::size_t a_bits, const Model &m, uint64_t mask = 0)
{
    attach(detail::as_u8(frame), a_bits, m, mask);
}

inline void attach(std::span<char> frame, std::size_t a_bits, const Model &m, uint64_t mask = 0)
{
    attach(detail::as_u8(frame), a_bits, m, mask);
}

[[nodiscard]] inline bool check(std::span<const std::byte> frame, std::size_t a_bits, const Model &m,
                                uint64_t mask = 0)
{
    return check(detail::as_u8(frame), a_bits, m, mask);
}

[[nodiscard]] inline bool check(std::span<const char> frame, std::size_t a_bits, const Model &m, uint64_t mask = 0)
{
    return check(detail::as_u8(std::string_view(frame.data(), frame.size())), a_bits, m, mask);
}

} // namespace nr
} // namespace zel

#endif
