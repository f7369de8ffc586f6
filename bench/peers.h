// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// CRCs as users write them by hand, timed beside zeley8: the naive
// bit-serial loop (the baseline of the bit-serial functions), a byte-table
// CRC-24 and a slicing-by-8 CRC-32.
#ifndef ZEL_BENCH_PEERS_H
#define ZEL_BENCH_PEERS_H

#include <cstddef>
#include <cstdint>

namespace bench {

constexpr int degree_of(uint64_t poly)
{
    return 63 - __builtin_clzll(poly);
}

// One message bit per step, MSB-first, zeley8's convention:
// (M * x^n + init * x^(8L)) mod Poly.
template <uint64_t Poly>
uint32_t naive_crc(const uint8_t *p, size_t len, uint32_t init)
{
    constexpr int n = degree_of(Poly);
    constexpr uint32_t low_terms = static_cast<uint32_t>(Poly);
    constexpr uint32_t mask = static_cast<uint32_t>((uint64_t{1} << n) - 1);
    uint32_t r = init & mask;
    for (size_t i = 0; i < len; i++) {
        r ^= uint32_t{p[i]} << (n - 8);
        for (int bit = 0; bit < 8; bit++)
            r = (r << 1) ^ (low_terms & -(r >> (n - 1) & 1));
    }
    return r & mask;
}

// CRC-24 of 0x1864CFB with a 256-entry table, MSB-first, zeley8's convention.
uint32_t table_crc24a(const uint8_t *p, size_t len, uint32_t init);

// The reflected CRC-32 (0xEDB88320) of zlib's crc32(), eight bytes per step
// through eight tables.
uint32_t slice8_crc32(uint32_t crc, const uint8_t *p, size_t len);

} // namespace bench

#endif
