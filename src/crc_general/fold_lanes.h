// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The folding engine over lanes of one vector width, for the VEX-encoded
// processor targets: Xmm (one 16-byte block per register, PCLMULQDQ), Ymm
// (two blocks per register, VPCLMULQDQ folding each 128-bit half) or Zmm
// (four blocks per register, VPCLMULQDQ on AVX-512 registers).  The
// mathematics, the short paths, the tail and the final reduction are those
// of fold_steps.h's fold_crc; what differs is how the whole blocks of a
// message from 32 bytes are folded (LaneBlocks, its Blocks parameter).
//
// Plan, with W the vector width in bytes and N lanes of W bytes each
// (N = the width's most lanes, or the largest power of two with N * W <= L
// for shorter messages, L >= 32; a message shorter than W goes to the next
// narrower width):
//   - lane j takes the W bytes at j * W; the initial value joins lane 0;
//   - passes: while N * W bytes remain, every lane folds forward by N * W
//     bytes (8NW bits) and absorbs the next W bytes of its own;
//   - halving: lanes j and j + N/2 lie N/2 * W bytes apart, so
//         V_j = F(V_j by N/2 * W bytes) ^ V_(j+N/2)
//     leaves N/2 lanes in message order; then at most one pass of those;
//     down to one lane (Zmm: two lanes with no whole block left go
//     straight to the state, their eight blocks folded in one step);
//   - one lane of B blocks, the earliest in its lowest 128 bits, becomes
//     the 128-bit state S = sum of F_128(B-1-i)(block i); then the fewer
//     than W / 16 whole blocks left, one at a time (Zmm: in the same step);
//   - under 16 bytes remain after the lanes: fold_crc's tail and reduction.
// Folding distances used: 128 * j bits for j = 1, 2, 4, 8 (Xmm, eight
// lanes), j = 1, 2, 4, 8, 16 (Ymm, eight lanes) and j = 1..8, 16 (Zmm,
// four lanes: F_2048 is the widest pair of the record, x^2016 and x^2080).
#ifndef ZEL_FOLD_LANES_H
#define ZEL_FOLD_LANES_H

#include <immintrin.h>

#include <cstdint>

#include "fold_steps.h"

namespace zel::fold {

#define ZEL_LANES_INLINE [[gnu::always_inline]] inline
#if defined(_WIN32)
#define ZEL_LANES_BULK [[gnu::noinline]]
#else
#define ZEL_LANES_BULK ZEL_LANES_INLINE
#endif

struct Xmm {
    using Reg = __m128i;
    static constexpr int bytes = 16;
    static constexpr int max_lanes = 8;

    ZEL_LANES_INLINE static Reg load(const uint8_t *p) { return load_block(p); }
    ZEL_LANES_INLINE static Reg constant(ConstPair k) { return k.v; }
    ZEL_LANES_INLINE static Reg add_init(Reg v, __m128i init_block) { return _mm_xor_si128(v, init_block); }
    ZEL_LANES_INLINE static Reg fold_add(Reg v, Reg k, Reg addend) { return fold::fold_add(v, {k}, addend); }
    template <class Constants>
    ZEL_LANES_INLINE static __m128i state(Reg v, const Constants &) { return v; }
};

#if defined(__VPCLMULQDQ__)
struct Ymm {
    using Reg = __m256i;
    static constexpr int bytes = 32;
    static constexpr int max_lanes = 8;

    // Two blocks, each byte-reversed within its 128-bit half.
    ZEL_LANES_INLINE static Reg load(const uint8_t *p)
    {
        return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)),
                                   _mm256_broadcastsi128_si256(byte_reverse()));
    }
    ZEL_LANES_INLINE static Reg constant(ConstPair k) { return _mm256_broadcastsi128_si256(k.v); }
    ZEL_LANES_INLINE static Reg add_init(Reg v, __m128i init_block)
    {
        return _mm256_xor_si256(v, _mm256_zextsi128_si256(init_block));
    }
    ZEL_LANES_INLINE static Reg fold_add(Reg v, Reg k, Reg addend)
    {
        const __m256i lo = _mm256_clmulepi64_epi128(v, k, 0x00);
        const __m256i hi = _mm256_clmulepi64_epi128(v, k, 0x11);
        return _mm256_xor_si256(hi, _mm256_xor_si256(lo, addend));
    }
    template <class Constants>
    ZEL_LANES_INLINE static __m128i state(Reg v, const Constants &c)
    {
        return fold::fold_add(_mm256_castsi256_si128(v), c.fold_by(1), _mm256_extracti128_si256(v, 1));
    }
};
#endif

#if defined(__AVX512F__) && defined(__VPCLMULQDQ__)
struct Zmm {
    using Reg = __m512i;
    using Narrower = Ymm;
    static constexpr int bytes = 64;
    static constexpr int max_lanes = 4;

    // The zero-masked broadcast, and halves by __builtin_shufflevector: GCC
    // 12's plain broadcast and extracts start from an undefined register,
    // which -Wmaybe-uninitialized reports.
    ZEL_LANES_INLINE static Reg broadcast(__m128i v) { return _mm512_maskz_broadcast_i32x4(0xFFFF, v); }

    // Four blocks, each byte-reversed within its 128-bit quarter.
    ZEL_LANES_INLINE static Reg load(const uint8_t *p)
    {
        return _mm512_shuffle_epi8(_mm512_loadu_si512(p), broadcast(byte_reverse()));
    }
    ZEL_LANES_INLINE static Reg constant(ConstPair k) { return broadcast(k.v); }
    ZEL_LANES_INLINE static Reg add_init(Reg v, __m128i init_block)
    {
        return _mm512_xor_si512(v, _mm512_zextsi128_si512(init_block));
    }
    ZEL_LANES_INLINE static Reg fold_add(Reg v, Reg k, Reg addend)
    {
        const __m512i lo = _mm512_clmulepi64_epi128(v, k, 0x00);
        const __m512i hi = _mm512_clmulepi64_epi128(v, k, 0x11);
        return _mm512_ternarylogic_epi64(hi, lo, addend, 0x96);  // three-way XOR
    }
    // The multipliers of a lane's four blocks for F_128j, j = top .. top - 3;
    // zero for j = 0, whose products then vanish.
    template <int top, class Constants>
    ZEL_LANES_INLINE static Reg block_constants(const Constants &c)
    {
        return c.template fold_by_four<top>();
    }
    ZEL_LANES_INLINE static Reg last_block(Reg v) { return _mm512_maskz_mov_epi64(0xC0, v); }
    ZEL_LANES_INLINE static __m128i sum_blocks(Reg v)
    {
        const __m256i halves = _mm256_xor_si256(__builtin_shufflevector(v, v, 0, 1, 2, 3),
                                                __builtin_shufflevector(v, v, 4, 5, 6, 7));
        return _mm_xor_si128(_mm256_castsi256_si128(halves), _mm256_extracti128_si256(halves, 1));
    }

    // One lane and the r < 4 whole blocks after it at p, in one step: the
    // lane's blocks 0..3 folded by 128 (3 + r - q) bits, the r blocks by
    // 128 (r - 1 - i) bits and the last as it is, then the quarters summed.
    // The r blocks come in the last r quarters of the vector that ends with
    // them, by a masked load: the quarters before them are not read.
    template <class Constants>
    ZEL_LANES_INLINE static __m128i state(Reg v, const uint8_t *&p, const uint8_t *end, const Constants &c)
    {
        const int r = static_cast<int>(end - p) / 16;
        if (r == 0)
            return sum_blocks(fold_add(v, block_constants<3>(c), last_block(v)));
        const __mmask8 quarters = static_cast<__mmask8>(0xFF << (8 - 2 * r));
        const __m512i rest = _mm512_shuffle_epi8(_mm512_maskz_loadu_epi64(quarters, p + 16 * r - 64),
                                                 broadcast(byte_reverse()));
        p += 16 * r;
        const __m512i k = r == 1 ? block_constants<4>(c) : r == 2 ? block_constants<5>(c) : block_constants<6>(c);
        const __m512i k_rest = block_constants<3>(c);
        const __m512i lane = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(v, k, 0x00),
                                                       _mm512_clmulepi64_epi128(v, k, 0x11),
                                                       _mm512_clmulepi64_epi128(rest, k_rest, 0x00), 0x96);
        return sum_blocks(_mm512_ternarylogic_epi64(lane, _mm512_clmulepi64_epi128(rest, k_rest, 0x11),
                                                    last_block(rest), 0x96));
    }
    // Two adjacent lanes with no whole block after them: eight blocks folded
    // by 896 .. 128 bits and the last as it is, in one step instead of
    // halving first.
    template <class Constants>
    ZEL_LANES_INLINE static __m128i state(Reg v0, Reg v1, const Constants &c)
    {
        const __m512i k0 = block_constants<7>(c), k1 = block_constants<3>(c);
        const __m512i first = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(v0, k0, 0x00),
                                                        _mm512_clmulepi64_epi128(v0, k0, 0x11),
                                                        _mm512_clmulepi64_epi128(v1, k1, 0x00), 0x96);
        return sum_blocks(_mm512_ternarylogic_epi64(first, _mm512_clmulepi64_epi128(v1, k1, 0x11),
                                                    last_block(v1), 0x96));
    }
};
#endif

// The whole blocks after the lanes (fewer than one vector's), one by one.
template <class Constants>
ZEL_LANES_INLINE __m128i fold_remaining_blocks(__m128i s, const uint8_t *&p, const uint8_t *end,
                                               const Constants &c)
{
    for (; end - p >= 16; p += 16)
        s = fold_add(s, c.fold_by(1), load_block(p));
    return s;
}

// The lanes from `n` down to one, then the 128-bit state; p advances past
// every byte folded (fewer than 16 remain).
template <class V, int n, class Constants>
ZEL_LANES_INLINE __m128i fold_lanes(const uint8_t *&p, const uint8_t *end, typename V::Reg (&v)[8],
                                    const Constants &c)
{
    constexpr int stride = n * V::bytes;
    const typename V::Reg k = V::constant(c.fold_by(stride / 16));
    for (; end - p >= stride; p += stride) {
#pragma GCC unroll 8
        for (int j = 0; j < n; j++)
            v[j] = V::fold_add(v[j], k, V::load(p + j * V::bytes));
    }
    if constexpr (n == 1) {
        if constexpr (requires { V::state(v[0], p, end, c); })
            return V::state(v[0], p, end, c);
        else
            return fold_remaining_blocks(V::state(v[0], c), p, end, c);
    } else {
        if constexpr (n == 2 && requires { V::state(v[0], v[1], c); }) {
            if (end - p < 16)
                return V::state(v[0], v[1], c);
        }
        const typename V::Reg half = V::constant(c.fold_by(stride / 32));
#pragma GCC unroll 4
        for (int j = 0; j < n / 2; j++)
            v[j] = V::fold_add(v[j], half, v[j + n / 2]);
        return fold_lanes<V, n / 2>(p, end, v, c);
    }
}

// n lanes loaded from p, the initial value on the first.
template <class V, int n, class Constants>
ZEL_LANES_INLINE __m128i start_lanes(const uint8_t *&p, const uint8_t *end, __m128i init_block,
                                     const Constants &c)
{
    typename V::Reg v[8];
#pragma GCC unroll 8
    for (int j = 0; j < n; j++)
        v[j] = V::load(p + j * V::bytes);
    v[0] = V::add_init(v[0], init_block);
    p += n * V::bytes;
    return fold_lanes<V, n>(p, end, v, c);
}

// Every whole block of a message of L >= 32 bytes in lanes of V, for
// fold_crc: the largest number of lanes the message fills, at most
// V::max_lanes; a message shorter than one vector in the next narrower width.
// Out of line on Windows, where the lanes' registers xmm6-xmm15 are saved.
template <class V>
struct LaneBlocks {
    template <class Constants>
    ZEL_LANES_BULK static __m128i whole_blocks(const uint8_t *p, int32_t len, __m128i init_block,
                                               const Constants &c)
    {
        const uint8_t *const end = p + len;
        if constexpr (V::max_lanes >= 8) {
            if (len >= 8 * V::bytes)
                return start_lanes<V, 8>(p, end, init_block, c);
        }
        if (len >= 4 * V::bytes)
            return start_lanes<V, 4>(p, end, init_block, c);
        if (len >= 2 * V::bytes)
            return start_lanes<V, 2>(p, end, init_block, c);
        if constexpr (V::bytes > 32) {
            if (len < V::bytes)
                return LaneBlocks<typename V::Narrower>::whole_blocks(p, len, init_block, c);
        }
        return start_lanes<V, 1>(p, end, init_block, c);
    }
};

// The 128-bit fold of this build: the legacy-SSE loops of the baseline, or
// Xmm lanes where the code generation is VEX.
#if defined(__AVX__)
using NarrowBlocks = LaneBlocks<Xmm>;
#else
using NarrowBlocks = SseBlocks;
#endif

// The wide fold of this build, where it has one: the widest vectors its
// code generation folds with.
#if ZEL_FOLD_VECTOR_BITS >= 512
using WideBlocks = LaneBlocks<Zmm>;
#elif ZEL_FOLD_VECTOR_BITS >= 256
using WideBlocks = LaneBlocks<Ymm>;
#endif

#undef ZEL_LANES_INLINE
#undef ZEL_LANES_BULK

} // namespace zel::fold

#endif
