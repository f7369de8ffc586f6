// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Carry-less folding, the step code of both folding engines.
//
// Notation: n is the degree, s = 32 - n, P' = P * x^s (bit 32 set), and a
// 16-byte block is read as a 128-bit polynomial with its first byte highest.
// A constant k = x^e mod P' enters a 64x64 carry-less product as m = k * x^32,
// so for any 64-bit h
//     h (x) m  ==  h * x^(e+32)   (mod P' * x^32)
// and is a multiple of x^32.  Folding a 128-bit state S forward by d bits,
//     F_d(S) = hi(S) (x) m(d+32)  ^  lo(S) (x) m(d-32)  ==  S * x^d,
// keeps every value congruent modulo P' * x^32 and the final division by
// x^32 exact, for every polynomial of the four degrees (also those without
// an x^0 term, where x has no inverse).
//
// Invariant: with p bytes read, S == M[0..p) + I' * x^(8p-32), where
// I' = init * 2^s puts the initial value on the first 32 message bits.
//
// Plan by length L:
//   L >= 256   eight lanes, one block each, folded by 1024 bits per 128-byte
//              pass, merged in one step (lane j carried by 128 * (7 - j) bits);
//   L >= 32    then the remaining 16-byte blocks in two lanes (from the
//              first two blocks, or the merged state and the next block),
//              each folded by 256 bits per block it takes: the pair
//              (earlier, later), S = earlier * x^128 + later; from 256 bytes
//              the earlier is carried by 128 bits into the later there;
//   L >= 16    a tail of T < 16 bytes: the last 16 bytes are loaded as one
//              block ending at the message end, and S * x^(8T) + tail =
//              A * x^128 + U, with A the top T bytes of S and U the rest of S
//              shifted up with the tail blended in (a pair's earlier lane is
//              carried into the later by 128 bits first).  Either pair,
//              (earlier, later) without a tail or (A, U), goes to the final
//              reduction, whose first step folds the one and reduces the
//              other at once;
//   9..15      S built in general registers from two overlapping loads;
//   5..8       the same S, below x^64, so X1 = S * x^64 without a product;
//   1..4       A = S * x^32 below x^64, straight to the Barrett step.
// Final reduction: X1 = hi(S) (x) m96 ^ lo(S) * x^64  == S * x^64
//                  (for a pair, S = A * x^128 + U: final_reduce_pair),
//                  X2 = X1 mod x^96 ^ (X1 >> 96) (x) m64 == X1, below x^96;
// Barrett with mu = floor(x^64 / P'):  Q = ((X2 >> 64) (x) mu) >> 32,
//                  R32 = (X2 >> 32) ^ Q (x) P'  (mod x^32) = S * x^32 mod P',
// and the CRC is R32 >> s.
//
// The message is read only inside its bounds: short messages by loads that
// end at or before the last byte, the tail by re-reading folded bytes.
//
// The two loops that carry long messages (the eight-lane passes and the
// two-lane block groups) are fold_loops_sse.h, with every register named, so
// that their speed does not depend on the caller's vector state; the steps
// here are the same arithmetic for the setup, the merge, the tail and the
// final reduction, and the loops' counterparts for any other vector width.
#ifndef ZEL_FOLD_STEPS_H
#define ZEL_FOLD_STEPS_H

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "fold_loops_sse.h"

namespace zel::fold {

#define ZEL_FOLD_INLINE [[gnu::always_inline]] inline

// Constant pair for F_128j or the final reduction: m(lo) in the low half,
// m(hi) in the high half.
struct ConstPair {
    __m128i v;
};

ZEL_FOLD_INLINE uint64_t load64(const uint8_t *p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

ZEL_FOLD_INLINE uint32_t load32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

ZEL_FOLD_INLINE __m128i byte_reverse()
{
    return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

ZEL_FOLD_INLINE __m128i load_block(const uint8_t *p)
{
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), byte_reverse());
}

ZEL_FOLD_INLINE __m128i fold(__m128i s, ConstPair k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(s, k.v, 0x00), _mm_clmulepi64_si128(s, k.v, 0x11));
}

// F(S) + addend.  The two products are ready a cycle apart (one multiplier
// port): the addend joins the first, so only one XOR follows the second.
ZEL_FOLD_INLINE __m128i fold_add(__m128i s, ConstPair k, __m128i addend)
{
    const __m128i lo = _mm_clmulepi64_si128(s, k.v, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(s, k.v, 0x11);
    return _mm_xor_si128(hi, _mm_xor_si128(lo, addend));
}

// Byte shifts by T (1..15): the window at 16 - T shuffles a state left by T
// bytes; XORed with 0x80 it shuffles right by 16 - T bytes and, as a blend
// mask, picks bytes T..15 from its first operand.
alignas(32) inline constexpr uint8_t shift_table[32] = {
    0x00, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x00,
};

// S * x^(8T) + (last T bytes) = A * x^128 + U, with `last_block` the block
// ending at the message end: A (the top T bytes of S) in `top`, U in `rest`.
ZEL_FOLD_INLINE void split_tail(__m128i s, const uint8_t *last_block, int t, __m128i &top, __m128i &rest)
{
    const __m128i shl = _mm_loadu_si128(reinterpret_cast<const __m128i *>(shift_table + 16 - t));
    const __m128i shr = _mm_xor_si128(shl, _mm_set1_epi8(static_cast<char>(0x80)));
    top = _mm_shuffle_epi8(s, shr);
    rest = _mm_blendv_epi8(load_block(last_block), _mm_shuffle_epi8(s, shl), shr);
}

// (A mod P') >> s for A below x^64 given as the low half of `a` (X2 / x^32
// of the final reduction; the high half is not read); `barrett` holds mu
// low, P' high.
ZEL_FOLD_INLINE uint32_t barrett_reduce(__m128i a, __m128i barrett, int s)
{
    const __m128i q = _mm_srli_epi64(_mm_clmulepi64_si128(_mm_srli_epi64(a, 32), barrett, 0x00), 32);
    const __m128i qp = _mm_clmulepi64_si128(q, barrett, 0x10);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_xor_si128(a, qp))) >> s;
}

// CRC from X1 == S * x^64 (below x^128, a multiple of x^32); `reduce` holds
// m64 low, m96 high.  X1 ^ (X1 >> 96) (x) m64 agrees with X2 in bits 32..95,
// the only ones the Barrett step reads, so X1's top word needs no clearing.
ZEL_FOLD_INLINE uint32_t reduce_x1(__m128i x1, ConstPair reduce, __m128i barrett, int shift)
{
    const __m128i x2 = _mm_xor_si128(x1, _mm_clmulepi64_si128(_mm_srli_si128(x1, 12), reduce.v, 0x00));
    return barrett_reduce(_mm_srli_si128(x2, 4), barrett, shift);
}

// CRC from the 128-bit state.
ZEL_FOLD_INLINE uint32_t final_reduce(__m128i s, ConstPair reduce, __m128i barrett, int shift)
{
    const __m128i x1 = _mm_xor_si128(_mm_clmulepi64_si128(s, reduce.v, 0x11), _mm_slli_si128(s, 8));
    return reduce_x1(x1, reduce, barrett, shift);
}

// CRC of A * x^128 + B: the fold of A into B and the first step of the
// final reduction in one, X1 = hi(A) (x) m224 ^ lo(A) (x) m160
//                            ^ hi(B) (x) m96 ^ lo(B) * x^64  == (A * x^128 + B) * x^64,
// one product deep instead of two.
ZEL_FOLD_INLINE uint32_t final_reduce_pair(__m128i a, __m128i b, ConstPair k128, ConstPair k256,
                                           ConstPair reduce, __m128i barrett, int shift)
{
    const __m128i from_a = _mm_xor_si128(_mm_clmulepi64_si128(a, k256.v, 0x01), _mm_clmulepi64_si128(a, k128.v, 0x10));
    const __m128i from_b = _mm_xor_si128(_mm_clmulepi64_si128(b, k128.v, 0x01), _mm_slli_si128(b, 8));
    return reduce_x1(_mm_xor_si128(from_a, from_b), reduce, barrett, shift);
}

// 5 <= L <= 8: S = M + I' * x^(8L-32), below x^64, from two overlapping
// loads that both stay inside the message (their common bytes coincide, so
// OR joins them; I' joins after, as it changes some of them).
ZEL_FOLD_INLINE uint64_t small_state(const uint8_t *p, int32_t len, uint32_t init_top)
{
    const int up = 8 * len - 32;
    const uint64_t first = __builtin_bswap32(load32(p)), last = __builtin_bswap32(load32(p + len - 4));
    return ((first << up) | last) ^ (uint64_t{init_top} << up);
}

// 9 <= L <= 15: the same S, below x^120, in two halves.  I' joins the first
// eight bytes, and the last eight give only the bytes the first lack.
ZEL_FOLD_INLINE __m128i medium_state(const uint8_t *p, int32_t len, uint32_t init_top)
{
    const int up = 8 * len - 64, down = 64 - up; // both 8..56
    const uint64_t first = __builtin_bswap64(load64(p)) ^ (uint64_t{init_top} << 32);
    const uint64_t last = __builtin_bswap64(load64(p + len - 8)) << down >> down;
    return _mm_set_epi64x(static_cast<int64_t>(first >> down), static_cast<int64_t>((first << up) | last));
}

// 1 <= L <= 4: A = M * x^32 + I' * x^(8L), below x^64.
ZEL_FOLD_INLINE __m128i tiny_dividend(const uint8_t *p, int32_t len, uint32_t init_top)
{
    uint64_t m;
    if (len == 4) {
        m = __builtin_bswap32(load32(p));
    } else {
        m = p[0];
        if (len >= 2)
            m = (m << 8) | p[1];
        if (len == 3)
            m = (m << 8) | p[2];
    }
    return _mm_cvtsi64_si128(static_cast<int64_t>((m << 32) ^ (uint64_t{init_top} << (8 * len))));
}

// Eight lanes from L >= 256: returns the merged state; p advances past the
// last whole 128-byte pass.
template <class Constants>
ZEL_FOLD_INLINE __m128i fold_eight_lanes(const uint8_t *&p, const uint8_t *end, __m128i init_block,
                                         const Constants &c)
{
    __m128i v0 = _mm_xor_si128(load_block(p), init_block);
    __m128i v1 = load_block(p + 16), v2 = load_block(p + 32), v3 = load_block(p + 48);
    __m128i v4 = load_block(p + 64), v5 = load_block(p + 80), v6 = load_block(p + 96);
    __m128i v7 = load_block(p + 112);
    p += 128;
    const __m128i k1024 = c.fold_by(8).v;
    const __m128i reverse = byte_reverse();
    p = fold_lanes_sse(p, static_cast<size_t>(end - p) / 128, v0, v1, v2, v3, v4, v5, v6, v7, k1024, reverse);
    __m128i s = _mm_xor_si128(fold(v0, c.fold_by(7)), fold(v1, c.fold_by(6)));
    s = _mm_xor_si128(s, _mm_xor_si128(fold(v2, c.fold_by(5)), fold(v3, c.fold_by(4))));
    s = _mm_xor_si128(s, _mm_xor_si128(fold(v4, c.fold_by(3)), fold(v5, c.fold_by(2))));
    return _mm_xor_si128(s, _mm_xor_si128(fold(v6, c.fold_by(1)), v7));
}

// The blocks from p to end in two lanes that start as `lanes`.
template <class Constants>
ZEL_FOLD_INLINE LanePair fold_two_lanes(const uint8_t *p, const uint8_t *end, LanePair lanes, const Constants &c)
{
    return fold_blocks_sse(p, static_cast<size_t>(end - p) / 16, lanes, c.fold_by(2).v, byte_reverse());
}

// State after every whole block of a message of L >= 256 bytes, S ==
// M[0..L - L mod 16) + I' * x^(...).  Out of line, so that the eight lanes'
// register use stays out of the shorter messages' code (measured: with it
// inlined, the dirty upper state cost 256-byte messages a tenth more).
template <class Constants>
[[gnu::noinline]] __m128i fold_long_blocks(const uint8_t *p, int32_t len, __m128i init_block, const Constants &c)
{
    const uint8_t *const end = p + len;
    const __m128i state = fold_eight_lanes(p, end, init_block, c);
    if (end - p < 16)
        return state;
    const LanePair lanes = fold_two_lanes(p + 16, end, {state, load_block(p)}, c);
    return fold_add(lanes.earlier, c.fold_by(1), lanes.later);
}

// The pair after every whole block of a message of 32 <= L < 256 bytes.
// Under the Windows x64 convention the loop's registers xmm6-xmm15 must be
// saved and restored: kept out of line there, so that shorter messages do
// not pay for it.
#if defined(_WIN32)
#define ZEL_FOLD_BULK [[gnu::noinline]]
#else
#define ZEL_FOLD_BULK ZEL_FOLD_INLINE
#endif
template <class Constants>
ZEL_FOLD_BULK LanePair fold_short_blocks(const uint8_t *p, int32_t len, __m128i init_block, const Constants &c)
{
    return fold_two_lanes(p + 32, p + len, {_mm_xor_si128(load_block(p), init_block), load_block(p + 16)}, c);
}
#undef ZEL_FOLD_BULK

// The whole blocks in this file's legacy-SSE loops: under 256 bytes as the
// pair of the two lanes, whose earlier lane the final reduction takes in its
// first step.  The VEX-encoded targets fold them in lanes of their vector
// width instead (fold_lanes.h).
struct SseBlocks {
    template <class Constants>
    ZEL_FOLD_INLINE static __m128i whole_blocks(const uint8_t *p, int32_t len, __m128i init_block,
                                                const Constants &c)
    {
        return fold_long_blocks(p, len, init_block, c);
    }
    template <class Constants>
    ZEL_FOLD_INLINE static LanePair short_blocks(const uint8_t *p, int32_t len, __m128i init_block,
                                                 const Constants &c)
    {
        return fold_short_blocks(p, len, init_block, c);
    }
};

// CRC from the state after the whole blocks of the L >= 16 bytes at p: a
// tail joins the final reduction's first step, and so does the earlier
// lane of a pair without one.
template <class Constants>
ZEL_FOLD_INLINE uint32_t finish(__m128i state, const uint8_t *p, int32_t len, const Constants &c, int shift)
{
    const int tail = len % 16;
    if (tail == 0)
        return final_reduce(state, c.reduce(), c.barrett(shift), shift);
    __m128i top, rest;
    split_tail(state, p + len - 16, tail, top, rest);
    return final_reduce_pair(top, rest, c.fold_by(1), c.fold_by(2), c.reduce(), c.barrett(shift), shift);
}

template <class Constants>
ZEL_FOLD_INLINE uint32_t finish(LanePair lanes, const uint8_t *p, int32_t len, const Constants &c, int shift)
{
    if (len % 16 == 0)
        return final_reduce_pair(lanes.earlier, lanes.later, c.fold_by(1), c.fold_by(2), c.reduce(),
                                 c.barrett(shift), shift);
    return finish(fold_add(lanes.earlier, c.fold_by(1), lanes.later), p, len, c, shift);
}

// The whole engine.  Constants supplies fold_by(j) (the pair for F_128j,
// j = 1..8, and 16 for 256-bit lanes), reduce() and barrett(s); Blocks
// folds the whole blocks of a message from 32 bytes into a state, and may
// also fold those of one under 256 bytes into a pair (short_blocks).
template <class Blocks = SseBlocks, class Constants>
ZEL_FOLD_INLINE uint32_t fold_crc(const uint8_t *p, uint32_t init, int32_t len, int32_t degree,
                                  const Constants &c)
{
    const int s = 32 - degree;
    const uint32_t init_top = init << s;
    if (len <= 4)
        return barrett_reduce(tiny_dividend(p, len, init_top), c.barrett(s), s);
    if (len <= 8) {
        const __m128i x1 = _mm_slli_si128(_mm_cvtsi64_si128(static_cast<int64_t>(small_state(p, len, init_top))), 8);
        return reduce_x1(x1, c.reduce(), c.barrett(s), s);
    }
    if (len < 16)
        return final_reduce(medium_state(p, len, init_top), c.reduce(), c.barrett(s), s);

    const __m128i init_block = _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(init_top)), 12);
    if (len < 32)
        return finish(_mm_xor_si128(load_block(p), init_block), p, len, c, s);
    if constexpr (requires { Blocks::short_blocks(p, len, init_block, c); })
        if (len < 256)
            return finish(Blocks::short_blocks(p, len, init_block, c), p, len, c, s);
    return finish(Blocks::whole_blocks(p, len, init_block, c), p, len, c, s);
}

#undef ZEL_FOLD_INLINE

} // namespace zel::fold

#endif
