// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Bit arrays, one bit per element (0 or 1), to bytes in the 38.212 order
// (element i is bit 7 - i % 8 of byte i / 8, most significant first) and
// back, parity fields from bytes and to elements, and the hard decisions of
// float elements (bits as 0.0 and 1.0, or LLRs) into bytes of 0 or 1.
#ifndef ZELEY8_PYTHON_BITS_HPP
#define ZELEY8_PYTHON_BITS_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

// Writes the low `width` bits of `field` as `width` elements, `one` for a
// 1 (the pattern of 1.0 in a float element) and 0 for a 0, the most
// significant first.
template <class T>
void write_field(uint64_t field, std::size_t width, T *bits, T one = 1) noexcept
{
    for (std::size_t k = 0; k < width; k++)
        bits[k] = static_cast<T>(field >> (width - 1 - k) & 1 ? one : 0);
}

// How float elements give bits: exactly 0.0 or 1.0 each; or an LLR, its
// sign the decision, as LLR = ln(P(bit = 1) / P(bit = 0)) or its negative.
// An LLR of +0.0 or -0.0 decides 0 either way.
enum class FloatBits { exact, llr_positive_is_1, llr_positive_is_0 };

// The IEEE 754 binary16, binary32 and binary64 formats, read as unsigned
// integers of their width: the sign bit, the pattern of +infinity (every
// magnitude above it a NaN) and that of 1.0.
template <class U>
struct FloatFormat;
template <>
struct FloatFormat<uint16_t> {
    static constexpr uint16_t infinity = 0x7C00, one = 0x3C00;
};
template <>
struct FloatFormat<uint32_t> {
    static constexpr uint32_t infinity = 0x7F800000, one = 0x3F800000;
};
template <>
struct FloatFormat<uint64_t> {
    static constexpr uint64_t infinity = 0x7FF0000000000000, one = 0x3FF0000000000000;
};

// Writes the bit each of `n` floats (as their patterns) gives, 0 or 1, one
// byte each.  False for an element that gives none (`bits` then holds
// garbage): a NaN, or under FloatBits::exact anything but +-0.0 and 1.0.
// Integer comparisons of the patterns alone, which the compiler vectorises
// for each width: x > 0 when the sign is clear and the magnitude is not 0,
// and x < 0 is -x > 0.
template <class U>
bool decide_bits(const U *floats, std::size_t n, FloatBits reading, uint8_t *bits) noexcept
{
    using S = std::make_signed_t<U>;
    constexpr U sign = U{1} << (8 * sizeof(U) - 1), magnitude = static_cast<U>(~sign);
    constexpr U infinity = FloatFormat<U>::infinity, one = FloatFormat<U>::one;
    uint8_t stray = 0;
    if (reading == FloatBits::exact) {
        for (std::size_t i = 0; i < n; i++) {
            bits[i] = floats[i] == one;
            stray |= static_cast<uint8_t>((floats[i] & magnitude) != 0 && floats[i] != one);
        }
        return stray == 0;
    }
    const U flip = reading == FloatBits::llr_positive_is_0 ? sign : 0;
    for (std::size_t i = 0; i < n; i++) {
        const U llr = floats[i] ^ flip;
        bits[i] = static_cast<S>(llr) > 0;
        stray |= static_cast<uint8_t>(static_cast<S>(llr & magnitude) > static_cast<S>(infinity));
    }
    return stray == 0;
}

} // namespace zelpy

#endif // ZELEY8_PYTHON_BITS_HPP
