// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Bit reversal of every byte of a buffer, for models with reflected input.
#ifndef ZELEY8_REFLECT_HPP
#define ZELEY8_REFLECT_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

// The library runs on x86-64 processors with SSE4.2, so SSSE3's byte
// shuffle may reverse the bits of reflected input wherever it runs; AVX2's
// where the processor has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#  include <immintrin.h>
#  define ZEL_REFLECT_SIMD 1
#else
#  define ZEL_REFLECT_SIMD 0
#endif

#include "zeley8/gf2.hpp"

namespace zel::detail {

inline void reflect_words(const uint8_t *in, uint8_t *out, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; i += 8) {
        uint64_t v;
        std::memcpy(&v, in + i, 8);
        v = reflect_each_byte(v);
        std::memcpy(out + i, &v, 8);
    }
}

#if ZEL_REFLECT_SIMD
// Each byte's low nibble looked up reversed and moved up, its high nibble
// looked up reversed: 16 bytes per SSSE3 shuffle pair, 32 per AVX2 pair.
#  define ZEL_NIBBLES_REVERSED 0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF

__attribute__((target("ssse3"))) inline void reflect_16s(const uint8_t *in, uint8_t *out, std::size_t n) noexcept
{
    const __m128i reversed = _mm_setr_epi8(ZEL_NIBBLES_REVERSED);
    const __m128i reversed_up = _mm_slli_epi16(reversed, 4);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    for (std::size_t i = 0; i < n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i low = _mm_shuffle_epi8(reversed_up, _mm_and_si128(v, nibble));
        const __m128i high = _mm_shuffle_epi8(reversed, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_or_si128(low, high));
    }
}

__attribute__((target("avx2"))) inline void reflect_32s(const uint8_t *in, uint8_t *out, std::size_t n) noexcept
{
    const __m256i reversed = _mm256_setr_epi8(ZEL_NIBBLES_REVERSED, ZEL_NIBBLES_REVERSED);
    const __m256i reversed_up = _mm256_slli_epi16(reversed, 4);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    for (std::size_t i = 0; i < n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        const __m256i low = _mm256_shuffle_epi8(reversed_up, _mm256_and_si256(v, nibble));
        const __m256i high = _mm256_shuffle_epi8(reversed, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_or_si256(low, high));
    }
}
#  undef ZEL_NIBBLES_REVERSED

// Reflects the first n / 16 * 16 bytes; returns how many that is.
inline std::size_t reflect_blocks(const uint8_t *in, uint8_t *out, std::size_t n) noexcept
{
    if (__builtin_cpu_supports("avx2")) {
        reflect_32s(in, out, n / 32 * 32);
        const std::size_t done = n / 32 * 32;
        reflect_16s(in + done, out + done, (n - done) / 16 * 16);
    } else {
        reflect_16s(in, out, n / 16 * 16);
    }
    return n / 16 * 16;
}
#else
inline std::size_t reflect_blocks(const uint8_t *, uint8_t *, std::size_t) noexcept
{
    return 0;
}
#endif

// out[i] = in[i] with its bits in reverse order.
inline void reflect_bytes(const uint8_t *in, uint8_t *out, std::size_t n) noexcept
{
    const std::size_t blocks = reflect_blocks(in, out, n), words = n / 8 * 8;
    reflect_words(in + blocks, out + blocks, words - blocks);
    for (std::size_t i = words; i < n; i++)
        out[i] = static_cast<uint8_t>(reflect_each_byte(in[i]));
}

} // namespace zel::detail

#endif
