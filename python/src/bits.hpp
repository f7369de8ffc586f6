// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Bit arrays, one bit per element (0 or 1), to bytes in the 38.212 order
// (element i is bit 7 - i % 8 of byte i / 8, most significant first) and
// back, and parity fields from bytes and to elements.
#ifndef ZELEY8_PYTHON_BITS_HPP
#define ZELEY8_PYTHON_BITS_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <smmintrin.h>   // SSE4.1 and SSSE3, in the project's baseline

namespace zelpy {

// Packs `n` elements into (n + 7) / 8 bytes, the bits after n in the last
// byte cleared.  False if an element is neither 0 nor 1 (`out` then holds
// garbage).
template <class T>
bool pack_bits(const T *bits, std::size_t n, uint8_t *out) noexcept
{
    T stray = 0;   // every bit other than bit 0 seen in any element
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < 8; k++) {
            stray |= static_cast<T>(bits[i + k] & ~T{1});
            byte = byte << 1 | static_cast<unsigned>(bits[i + k] & 1);
        }
        *out++ = static_cast<uint8_t>(byte);
    }
    if (i < n) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < 8; k++) {
            const T bit = i + k < n ? bits[i + k] : T{0};
            stray |= static_cast<T>(bit & ~T{1});
            byte = byte << 1 | static_cast<unsigned>(bit & 1);
        }
        *out = static_cast<uint8_t>(byte);
    }
    return stray == 0;
}

// One-byte elements.  Eight at a time: with b0..b7 (each 0 or 1) in the
// bytes of x from the lowest, x * 0x8040201008040201 carries b_i from bit 8i
// to bit 63 - i (the multiplier's bit 63 - 9i), and no other product lands
// in the top byte, so it holds b0..b7 most significant first.
inline bool pack_bytes_by_multiply(const uint8_t *bits, std::size_t n, uint8_t *out) noexcept
{
    constexpr uint64_t high_bits = 0xFEFEFEFEFEFEFEFEull;
    uint64_t stray = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, bits + i, 8);
        stray |= x & high_bits;
        *out++ = static_cast<uint8_t>((x * 0x8040201008040201ull) >> 56);
    }
    if (i < n) {
        uint64_t x = 0;
        std::memcpy(&x, bits + i, n - i);
        stray |= x & high_bits;
        *out = static_cast<uint8_t>((x * 0x8040201008040201ull) >> 56);
    }
    return stray == 0;
}

// Sixteen at a time: each half of the vector reversed puts element 8j + k at
// byte 8j + 7 - k, a shift by 7 moves bit 0 of each byte to bit 7, and the
// byte mask of those bits is the two output bytes.  The rest by multiply.
inline bool pack_bits(const uint8_t *bits, std::size_t n, uint8_t *out) noexcept
{
    const __m128i reverse_halves = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    __m128i seen = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16, out += 2) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bits + i));
        seen = _mm_or_si128(seen, v);
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(_mm_shuffle_epi8(v, reverse_halves), 7)));
        const uint8_t two[2] = {static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8)};
        std::memcpy(out, two, 2);
    }
    const __m128i stray = _mm_andnot_si128(_mm_set1_epi8(1), seen);
    return _mm_testz_si128(stray, stray) && pack_bytes_by_multiply(bits + i, n - i, out);
}

// The `width` bits of `bytes` from bit `first` on, the first the most
// significant of the result.
inline uint64_t field_at(const uint8_t *bytes, std::size_t first, std::size_t width) noexcept
{
    uint64_t field = 0;
    for (std::size_t pos = first; pos < first + width; pos++)
        field = field << 1 | uint64_t{bytes[pos / 8] >> (7 - pos % 8) & 1u};
    return field;
}

// Writes the first `n` bits of `bytes` (packed as pack_bits packs them) as
// `n` elements of 0 or 1.
template <class T>
void unpack_bits(const uint8_t *bytes, std::size_t n, T *bits) noexcept
{
    for (std::size_t i = 0; i < n; i++)
        bits[i] = static_cast<T>(bytes[i / 8] >> (7 - i % 8) & 1);
}

// Writes the low `width` bits of `field` as `width` elements of 0 or 1,
// the most significant first.
template <class T>
void write_field(uint64_t field, std::size_t width, T *bits) noexcept
{
    for (std::size_t k = 0; k < width; k++)
        bits[k] = static_cast<T>(field >> (width - 1 - k) & 1);
}

} // namespace zelpy

#endif // ZELEY8_PYTHON_BITS_HPP
