// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "peers.h"

#include <array>
#include <cstring>

namespace bench {
namespace {

// Computes two CRCs from tables built at compile time and then only read, so calls share no
// mutable state. The CRC-24 shifts left, one byte per step; the CRC-32 shifts right, eight bytes
// per step, with single bytes at either end.
constexpr uint32_t crc24a_poly = 0x864CFB;
constexpr uint32_t crc24_mask = 0xFFFFFF;

constexpr std::array<uint32_t, 256> make_crc24a_table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < 256; byte++) {
        uint32_t r = byte << 16;
        // Bits above 23 may pile up, but only bit 23 is tested and the mask drops the rest. Byte 1
        // reaches 0x800000 after seven shifts, and the eighth leaves 0x864CFB.
        for (int bit = 0; bit < 8; bit++)
            r = (r << 1) ^ ((r & 0x800000) ? crc24a_poly : 0);
        table[byte] = r & crc24_mask;
    }
    return table;
}

constexpr auto crc24a_table = make_crc24a_table();

constexpr uint32_t crc32_reflected_poly = 0xEDB88320;

using Slice8Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Slice8Tables make_slice8_tables()
{
    Slice8Tables t{};
    for (uint32_t byte = 0; byte < 256; byte++) {
        uint32_t r = byte;
        for (int bit = 0; bit < 8; bit++)
            r = (r >> 1) ^ ((r & 1) ? crc32_reflected_poly : 0);
        t[0][byte] = r;
    }
    // t[k][byte] is the effect of byte followed by k zero bytes, so each table needs the one
    // before it.
    for (size_t k = 1; k < t.size(); k++)
        for (size_t byte = 0; byte < 256; byte++)
            t[k][byte] = (t[k - 1][byte] >> 8) ^ t[0][t[k - 1][byte] & 0xFF];
    return t;
}

constexpr Slice8Tables slice8 = make_slice8_tables();

uint32_t crc32_byte(uint32_t crc, uint8_t byte)
{
    return slice8[0][(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

uint32_t load32_le(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

uint32_t table_crc24a(const uint8_t *p, size_t len, uint32_t init)
{
    uint32_t r = init & crc24_mask;
    for (size_t i = 0; i < len; i++)
        r = ((r << 8) ^ crc24a_table[((r >> 16) ^ p[i]) & 0xFF]) & crc24_mask;
    return r;
}

uint32_t slice8_crc32(uint32_t crc, const uint8_t *p, size_t len)
{
    // Inverting on entry and exit lets a returned value be passed back in to continue a message.
    crc = ~crc;
    for (; len > 0 && reinterpret_cast<uintptr_t>(p) % 8 != 0; len--)
        crc = crc32_byte(crc, *p++);
    for (; len >= 8; len -= 8, p += 8) {
        // The register overlaps only the first four bytes. The first byte has seven after it,
        // hence table 7; the last has none, hence table 0.
        const uint32_t one = load32_le(p) ^ crc;
        const uint32_t two = load32_le(p + 4);
        crc = slice8[7][one & 0xFF] ^ slice8[6][(one >> 8) & 0xFF] ^ slice8[5][(one >> 16) & 0xFF] ^
              slice8[4][one >> 24] ^ slice8[3][two & 0xFF] ^ slice8[2][(two >> 8) & 0xFF] ^
              slice8[1][(two >> 16) & 0xFF] ^ slice8[0][two >> 24];
    }
    for (; len > 0; len--)
        crc = crc32_byte(crc, *p++);
    return ~crc;
}

} // namespace bench
