// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Carry-less folding of any bound model, one template over the bit order
// (Msb, Lsb) and the vector width (Xmm, Ymm, Zmm); derive.h has the
// identities and bound.h the domains.
//
// A 16-byte block is a 128-bit polynomial, its first message bit the
// highest coefficient: Msb loads it byte-reversed (coefficient x^i at bit
// i), Lsb as it lies (x^(127-i) at bit i).  Either way the low 64 bits of
// the register are the half that the constants' low word multiplies, so a
// fold by d is the same two products and XOR in both orders.
//
// Invariant: after p >= 16 bytes the 128-bit state S == M[0..p) * x^0 +
// R' * x^(8p-64), R' the register on entry (the model's register * x^s),
// modulo G.  Plan by length L:
//   L >= 32    lanes of the vector width (N lanes of W bytes, N the most the
//              message fills, at most 8 or 4), each folded by 8NW bits per
//              pass while N * W bytes remain, then halved down to one lane,
//              which becomes S; the whole blocks left, one at a time;
//   L >= 16    the first block, the initial register on its first 8 bytes;
//              a tail of T < 16 bytes re-reads the last 16 bytes:
//              S * x^(8T) + tail = A * x^128 + U, then S = F_128(A) + U;
//   9..15      S built in general registers from two overlapping loads;
//   2..8       A = M * x^64 + R' * x^(8L), below x^128, straight to Barrett;
//   0..1       the nibble table (table.h), from the register as it is (one
//              message alone takes it at 2 bytes too).
// The result, A = S * x^64 mod G by the final multiplier and Barrett, is the
// next register.  Every load lies inside the message.
#ifndef ZEL_MODEL_FOLD_H
#define ZEL_MODEL_FOLD_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bound.h"
#include "table.h"

namespace zel::model::fold {

// Messages shorter than these go through the nibble table (table.h): below
// them the chain of table loads ends before the short fold's two products,
// which overlap from lane to lane in lockstep.
inline constexpr size_t table_below = 3;
inline constexpr size_t lockstep_table_below = 2;

#define ZELM_INLINE [[gnu::always_inline]] inline

using u128 = unsigned __int128;

ZELM_INLINE uint64_t load64(const uint8_t *p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

ZELM_INLINE uint32_t load32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The 2..8 bytes at p as a little-endian number, reading only them.
ZELM_INLINE uint64_t load_le(const uint8_t *p, size_t len)
{
    if (len == 8)
        return load64(p);
    if (len >= 4)
        return load32(p) | uint64_t{load32(p + len - 4)} << (8 * (len - 4));
    const uint64_t v = p[0] | uint64_t{p[1]} << 8;
    return len == 3 ? v | uint64_t{p[2]} << 16 : v;
}
static_assert(table_below >= 2 && lockstep_table_below >= 2, "shorter messages never reach load_le");

ZELM_INLINE __m128i reverse16()
{
    return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

ZELM_INLINE __m128i from_u128(u128 v)
{
    return _mm_set_epi64x(static_cast<int64_t>(v >> 64), static_cast<int64_t>(v));
}

// Byte windows: at 16 - k a shuffle control shifting up by k bytes, at 16 + k
// one shifting down by k; masks keeping the low (at 16 - k) or high (at
// 16 + k) k bytes.
alignas(64) inline constexpr uint8_t shift_table[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
};
alignas(64) inline constexpr uint8_t mask_table[48] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

ZELM_INLINE __m128i window(const uint8_t *table, size_t at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(table + at));
}

ZELM_INLINE __m128i bytes_up(__m128i v, size_t k) { return _mm_shuffle_epi8(v, window(shift_table, 16 - k)); }
ZELM_INLINE __m128i bytes_down(__m128i v, size_t k) { return _mm_shuffle_epi8(v, window(shift_table, 16 + k)); }

// F(S) + addend for the pair of multipliers k; the addend joins the first
// product, so that one XOR follows the second.
ZELM_INLINE __m128i fold_add(__m128i s, __m128i k, __m128i addend)
{
    const __m128i lo = _mm_clmulepi64_si128(s, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(s, k, 0x11);
    return _mm_xor_si128(hi, _mm_xor_si128(lo, addend));
}

// The constants of a bound model as the engine loads them.
struct Constants {
    const Bound &b;

    ZELM_INLINE __m128i fold_by(int j) const
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(b.fold[fold_slot(j)]));
    }
#if defined(__AVX512F__)
    // The pairs of F_128j for j = top .. top - 3 in the quarters of a zmm
    // (j = 0 is the zero slot).
    template <int top>
    ZELM_INLINE __m512i fold_by_four() const
    {
        static_assert(top >= 3 && top <= 8);
        const __m512i run = _mm512_loadu_si512(b.fold[top - 3]);
        return _mm512_maskz_shuffle_i64x2(0xFF, run, run, 0x1B);  // zero-masked: see Zmm
    }
#endif
    ZELM_INLINE __m128i reduce() const { return _mm_cvtsi64_si128(static_cast<int64_t>(b.reduce)); }
    ZELM_INLINE __m128i barrett() const
    {
        return _mm_set_epi64x(static_cast<int64_t>(b.barrett_poly), static_cast<int64_t>(b.barrett_mu));
    }
};

// Most significant bit first: coefficient x^i at bit i of a block.
struct Msb {
    static constexpr bool reversed = true;

    ZELM_INLINE static __m128i arrange(__m128i bytes) { return _mm_shuffle_epi8(bytes, reverse16()); }
    ZELM_INLINE static __m128i load(const uint8_t *p)
    {
        return arrange(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    }
    // R' on the first 64 message bits: the high half.
    ZELM_INLINE static __m128i init_block(uint64_t reg) { return _mm_set_epi64x(static_cast<int64_t>(reg), 0); }

    // 2..8 bytes: A = M * x^64 + R' * x^(8L).
    ZELM_INLINE static u128 short_dividend(const uint8_t *p, size_t len, uint64_t reg)
    {
        const uint64_t m = __builtin_bswap64(load_le(p, len)) >> (64 - 8 * len);
        return (u128{m} << 64) ^ (u128{reg} << (8 * len));
    }
    // 9..15 bytes: S = M + R' * x^(8L-64).
    ZELM_INLINE static u128 medium_state(const uint8_t *p, size_t len, uint64_t reg)
    {
        const int up = static_cast<int>(8 * len - 64);
        const uint64_t first = __builtin_bswap64(load64(p)), last = __builtin_bswap64(load64(p + len - 8));
        return ((u128{first} << up) | last) ^ (u128{reg} << up);
    }
    // S * x^(8t) + tail = A * x^128 + U, `last` the block ending at the message end.
    ZELM_INLINE static void split_tail(__m128i s, __m128i last, size_t t, __m128i &a, __m128i &u)
    {
        a = bytes_down(s, 16 - t);
        u = _mm_or_si128(bytes_up(s, t), _mm_and_si128(last, window(mask_table, 16 - t)));
    }
    // S * x^64 = H * (x^128 mod G) + L * x^64.
    ZELM_INLINE static __m128i times_x64(__m128i s, __m128i k)
    {
        return _mm_xor_si128(_mm_clmulepi64_si128(s, k, 0x01), _mm_slli_si128(s, 8));
    }
    // A mod G: Q = Ah + hi(Ah * mu_l), then Al + lo(Q * G_l).
    ZELM_INLINE static uint64_t barrett(__m128i a, __m128i c, uint64_t)
    {
        const __m128i q = _mm_xor_si128(_mm_clmulepi64_si128(a, c, 0x01), a);
        return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_xor_si128(_mm_clmulepi64_si128(q, c, 0x11), a)));
    }
};

// Least significant bit first, the reflected domain: x^(127-i) at bit i.
struct Lsb {
    static constexpr bool reversed = false;

    ZELM_INLINE static __m128i arrange(__m128i bytes) { return bytes; }
    ZELM_INLINE static __m128i load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
    ZELM_INLINE static __m128i init_block(uint64_t reg) { return _mm_cvtsi64_si128(static_cast<int64_t>(reg)); }

    ZELM_INLINE static u128 short_dividend(const uint8_t *p, size_t len, uint64_t reg)
    {
        return u128{load_le(p, len) ^ reg} << (64 - 8 * len);
    }
    ZELM_INLINE static u128 medium_state(const uint8_t *p, size_t len, uint64_t reg)
    {
        const u128 m = u128{load64(p)} | u128{load64(p + len - 8)} << (8 * len - 64);
        return (m ^ reg) << (128 - 8 * len);
    }
    ZELM_INLINE static void split_tail(__m128i s, __m128i last, size_t t, __m128i &a, __m128i &u)
    {
        a = bytes_up(s, 16 - t);
        u = _mm_or_si128(bytes_down(s, t), _mm_and_si128(last, window(mask_table, 16 + t)));
    }
    ZELM_INLINE static __m128i times_x64(__m128i s, __m128i k)
    {
        return _mm_xor_si128(_mm_clmulepi64_si128(s, k, 0x00), _mm_srli_si128(s, 8));
    }
    // Q = lo(Ah * mu'), then the high half of A + Q * floor(G / x) * x, and
    // g0 * Q undone by the fix.
    ZELM_INLINE static uint64_t barrett(__m128i a, __m128i c, uint64_t fix)
    {
        const __m128i q = _mm_clmulepi64_si128(a, c, 0x00);
        const __m128i r = _mm_xor_si128(_mm_clmulepi64_si128(q, c, 0x10), a);
        return static_cast<uint64_t>(_mm_extract_epi64(r, 1)) ^ (static_cast<uint64_t>(_mm_cvtsi128_si64(q)) & fix);
    }
};

// Vector widths.  Each folds lanes of its width; state() turns one lane
// into the 128-bit S.
template <class O>
struct Xmm {
    using Order = O;
    using Reg = __m128i;
    static constexpr int bytes = 16;
    static constexpr int max_lanes = 8;

    ZELM_INLINE static Reg load(const uint8_t *p) { return O::load(p); }
    ZELM_INLINE static Reg constant(__m128i k) { return k; }
    ZELM_INLINE static Reg add_init(Reg v, __m128i init) { return _mm_xor_si128(v, init); }
    ZELM_INLINE static Reg fold_add(Reg v, Reg k, Reg addend) { return fold::fold_add(v, k, addend); }
    ZELM_INLINE static __m128i state(Reg v, const Constants &) { return v; }
};

#if defined(__VPCLMULQDQ__)
template <class O>
struct Ymm {
    using Order = O;
    using Reg = __m256i;
    static constexpr int bytes = 32;
    static constexpr int max_lanes = 8;

    ZELM_INLINE static Reg load(const uint8_t *p)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        if constexpr (O::reversed)
            return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(reverse16()));
        else
            return v;
    }
    ZELM_INLINE static Reg constant(__m128i k) { return _mm256_broadcastsi128_si256(k); }
    ZELM_INLINE static Reg add_init(Reg v, __m128i init) { return _mm256_xor_si256(v, _mm256_zextsi128_si256(init)); }
    ZELM_INLINE static Reg fold_add(Reg v, Reg k, Reg addend)
    {
        const __m256i lo = _mm256_clmulepi64_epi128(v, k, 0x00);
        const __m256i hi = _mm256_clmulepi64_epi128(v, k, 0x11);
        return _mm256_xor_si256(hi, _mm256_xor_si256(lo, addend));
    }
    // The earlier block is the low half.
    ZELM_INLINE static __m128i state(Reg v, const Constants &c)
    {
        return fold::fold_add(_mm256_castsi256_si128(v), c.fold_by(1), _mm256_extracti128_si256(v, 1));
    }
};
#endif

#if defined(__AVX512F__) && defined(__VPCLMULQDQ__)
template <class O>
struct Zmm {
    using Order = O;
    using Reg = __m512i;
    using Narrower = Ymm<O>;
    static constexpr int bytes = 64;
    static constexpr int max_lanes = 4;

    // Zero-masked forms: GCC 12's plain broadcast and extracts start from an
    // undefined register, which -Wmaybe-uninitialized reports.
    ZELM_INLINE static Reg broadcast(__m128i v) { return _mm512_maskz_broadcast_i32x4(0xFFFF, v); }
    ZELM_INLINE static Reg load(const uint8_t *p)
    {
        const __m512i v = _mm512_loadu_si512(p);
        if constexpr (O::reversed)
            return _mm512_shuffle_epi8(v, broadcast(reverse16()));
        else
            return v;
    }
    ZELM_INLINE static Reg load_masked(__mmask8 quarters, const uint8_t *p)
    {
        const __m512i v = _mm512_maskz_loadu_epi64(quarters, p);
        if constexpr (O::reversed)
            return _mm512_shuffle_epi8(v, broadcast(reverse16()));
        else
            return v;
    }
    ZELM_INLINE static Reg constant(__m128i k) { return broadcast(k); }
    ZELM_INLINE static Reg add_init(Reg v, __m128i init) { return _mm512_xor_si512(v, _mm512_zextsi128_si512(init)); }
    ZELM_INLINE static Reg fold_add(Reg v, Reg k, Reg addend)
    {
        const __m512i lo = _mm512_clmulepi64_epi128(v, k, 0x00);
        const __m512i hi = _mm512_clmulepi64_epi128(v, k, 0x11);
        return _mm512_ternarylogic_epi64(hi, lo, addend, 0x96);  // three-way XOR
    }
    ZELM_INLINE static Reg last_block(Reg v) { return _mm512_maskz_mov_epi64(0xC0, v); }
    ZELM_INLINE static __m128i sum_blocks(Reg v)
    {
        const __m256i halves = _mm256_xor_si256(__builtin_shufflevector(v, v, 0, 1, 2, 3),
                                                __builtin_shufflevector(v, v, 4, 5, 6, 7));
        return _mm_xor_si128(_mm256_castsi256_si128(halves), _mm256_extracti128_si256(halves, 1));
    }

    // One lane and the r < 4 whole blocks after it, in one step: the lane's
    // blocks folded by 128 (3 + r - q) bits, the r blocks by 128 (r - 1 - i)
    // bits (the last kept), the quarters summed.  The r blocks come in the
    // last r quarters of the vector ending with them, by a masked load that
    // reads nothing before them.
    ZELM_INLINE static __m128i state(Reg v, const uint8_t *&p, const uint8_t *end, const Constants &c)
    {
        const int r = static_cast<int>(end - p) / 16;
        if (r == 0)
            return sum_blocks(fold_add(v, c.fold_by_four<3>(), last_block(v)));
        const __mmask8 quarters = static_cast<__mmask8>(0xFF << (8 - 2 * r));
        const __m512i rest = load_masked(quarters, p + 16 * r - 64);
        p += 16 * r;
        const __m512i k = r == 1 ? c.fold_by_four<4>() : r == 2 ? c.fold_by_four<5>() : c.fold_by_four<6>();
        const __m512i k_rest = c.fold_by_four<3>();
        const __m512i lane = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(v, k, 0x00),
                                                       _mm512_clmulepi64_epi128(v, k, 0x11),
                                                       _mm512_clmulepi64_epi128(rest, k_rest, 0x00), 0x96);
        return sum_blocks(_mm512_ternarylogic_epi64(lane, _mm512_clmulepi64_epi128(rest, k_rest, 0x11),
                                                    last_block(rest), 0x96));
    }
    // Two adjacent lanes with no whole block after them: eight blocks by
    // 896 .. 128 bits and the last kept, in one step.
    ZELM_INLINE static __m128i state(Reg v0, Reg v1, const Constants &c)
    {
        const __m512i k0 = c.fold_by_four<7>(), k1 = c.fold_by_four<3>();
        const __m512i first = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(v0, k0, 0x00),
                                                        _mm512_clmulepi64_epi128(v0, k0, 0x11),
                                                        _mm512_clmulepi64_epi128(v1, k1, 0x00), 0x96);
        return sum_blocks(_mm512_ternarylogic_epi64(first, _mm512_clmulepi64_epi128(v1, k1, 0x11),
                                                    last_block(v1), 0x96));
    }
};
#endif

// The n 16-byte lanes at once, each folded by its distance from the last
// and summed pairwise: one product deep, where halving is log2 n.
template <int n>
ZELM_INLINE __m128i merge_lanes(const __m128i (&v)[8], const Constants &c)
{
    __m128i x[n];
#pragma GCC unroll 8
    for (int j = 0; j < n - 1; j++)
        x[j] = fold_add(v[j], c.fold_by(n - 1 - j), _mm_setzero_si128());
    x[n - 1] = v[n - 1];
    for (int width = n; width > 1; width /= 2)
        for (int i = 0; i < width / 2; i++)
            x[i] = _mm_xor_si128(x[2 * i], x[2 * i + 1]);
    return x[0];
}

// The lanes from `n` down to one, then S; p advances past every whole block.
template <class V, int n>
ZELM_INLINE __m128i fold_lanes(const uint8_t *&p, const uint8_t *end, typename V::Reg (&v)[8], const Constants &c)
{
    constexpr int stride = n * V::bytes;
    const typename V::Reg k = V::constant(c.fold_by(stride / 16));
    for (; end - p >= stride; p += stride) {
#pragma GCC unroll 8
        for (int j = 0; j < n; j++)
            v[j] = V::fold_add(v[j], k, V::load(p + j * V::bytes));
    }
    if constexpr (n == 1) {
        if constexpr (requires { V::state(v[0], p, end, c); }) {
            return V::state(v[0], p, end, c);
        } else {
            __m128i s = V::state(v[0], c);
            for (; end - p >= 16; p += 16)
                s = fold_add(s, c.fold_by(1), V::Order::load(p));
            return s;
        }
    } else {
        if constexpr (n == 2 && requires { V::state(v[0], v[1], c); }) {
            if (end - p < 16)
                return V::state(v[0], v[1], c);
        }
        if constexpr (V::bytes == 16) {
            if (end - p < stride / 2) {  // no pass at n / 2 lanes: merge them all
                __m128i s = merge_lanes<n>(v, c);
                for (; end - p >= 16; p += 16)
                    s = fold_add(s, c.fold_by(1), V::Order::load(p));
                return s;
            }
        }
        const typename V::Reg half = V::constant(c.fold_by(stride / 32));
#pragma GCC unroll 4
        for (int j = 0; j < n / 2; j++)
            v[j] = V::fold_add(v[j], half, v[j + n / 2]);
        return fold_lanes<V, n / 2>(p, end, v, c);
    }
}

template <class V, int n>
ZELM_INLINE __m128i start_lanes(const uint8_t *&p, const uint8_t *end, __m128i init, const Constants &c)
{
    typename V::Reg v[8];
#pragma GCC unroll 8
    for (int j = 0; j < n; j++)
        v[j] = V::load(p + j * V::bytes);
    v[0] = V::add_init(v[0], init);
    p += n * V::bytes;
    return fold_lanes<V, n>(p, end, v, c);
}

// S after every whole block of the len >= 32 bytes at p: the most lanes of
// V the message fills; a message shorter than one vector in the next
// narrower width.  p advances past the whole blocks.
template <class V>
ZELM_INLINE __m128i whole_blocks(const uint8_t *&p, size_t len, __m128i init, const Constants &c)
{
    const uint8_t *const end = p + len;
    if constexpr (V::max_lanes >= 8) {
        if (len >= 8 * V::bytes)
            return start_lanes<V, 8>(p, end, init, c);
    }
    if (len >= 4 * V::bytes)
        return start_lanes<V, 4>(p, end, init, c);
    if (len >= 2 * V::bytes)
        return start_lanes<V, 2>(p, end, init, c);
    if constexpr (V::bytes > 32) {
        if (len < V::bytes)
            return whole_blocks<typename V::Narrower>(p, len, init, c);
    }
    return start_lanes<V, 1>(p, end, init, c);
}

template <class O>
ZELM_INLINE uint64_t reduce_state(__m128i s, const Constants &c, uint64_t fix)
{
    return O::barrett(O::times_x64(s, c.reduce()), c.barrett(), fix);
}

// The register after the len < 16 bytes at p, from `reg`: no fold.
template <class O, size_t table_below>
ZELM_INLINE uint64_t short_update(const Bound &b, const Constants &c, uint64_t reg, const uint8_t *p, size_t len)
{
    if (len < table_below)
        return table_update<!O::reversed>(b, reg, p, len);
    if (len <= 8)
        return O::barrett(from_u128(O::short_dividend(p, len, reg)), c.barrett(), b.barrett_fix);
    return reduce_state<O>(from_u128(O::medium_state(p, len, reg)), c, b.barrett_fix);
}

// The register after the len bytes at p, from `reg`.  V is the widest
// vector of the path, given its bit order.
template <template <class> class V, class O>
ZELM_INLINE uint64_t update(const Bound &b, uint64_t reg, const uint8_t *p, size_t len)
{
    const Constants c{b};
    if (len < 16)
        return short_update<O, table_below>(b, c, reg, p, len);

    const __m128i init = O::init_block(reg);
    const uint8_t *q = p;
    __m128i s;
    if (len < 32) {
        s = _mm_xor_si128(O::load(q), init);
        q += 16;
    } else {
        s = whole_blocks<V<O>>(q, len, init, c);
    }
    const size_t tail = len % 16;
    if (tail != 0) {
        __m128i a, u;
        O::split_tail(s, O::load(p + len - 16), tail, a, u);
        s = fold_add(a, c.fold_by(1), u);
    }
    return reduce_state<O>(s, c, b.barrett_fix);
}

// Where a lockstep fold puts the bytes it reads: nowhere, or at the same
// offsets of the messages' destinations, so that a copy costs a store per
// load beside the products instead of a pass of its own.
struct NoCopy {
    ZELM_INLINE void store(int, size_t, __m128i) const {}
    ZELM_INLINE void copy(int, const uint8_t *, size_t) const {}
};

// The destinations held by value: a byte store could change an array the
// caller passed, so that its pointers would be loaded again after each.
template <int n>
struct CopyTo {
    uint8_t *dst[n];

    ZELM_INLINE explicit CopyTo(uint8_t *const *to)
    {
        for (int i = 0; i < n; i++)
            dst[i] = to[i];
    }
    ZELM_INLINE void store(int i, size_t at, __m128i bytes) const
    {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst[i] + at), bytes);
    }
    ZELM_INLINE void copy(int i, const uint8_t *p, size_t len) const { std::memcpy(dst[i], p, len); }
};

template <class O, class Sink>
ZELM_INLINE __m128i load_block(const uint8_t *p, size_t at, int i, const Sink &sink)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
    sink.store(i, at, bytes);
    return O::arrange(bytes);
}

// The registers after each of n messages of the same len bytes at
// messages[0..n), from reg: each message one 16-byte lane folded block by block,
// the lanes in lockstep, so that the multiplier takes a product of every
// message's chain in turn while each waits for its own; messages shorter
// than a block side by side, without a call each.
template <class O, int n, class Sink = NoCopy>
ZELM_INLINE void update_lockstep(const Bound &b, uint64_t reg, const uint8_t *const *messages, size_t len,
                                 uint64_t *regs, const Sink &sink = {})
{
    const Constants c{b};
    const uint8_t *from[n];  // by value, as CopyTo's
#pragma GCC unroll 8
    for (int i = 0; i < n; i++)
        from[i] = messages[i];
    if (len < 16) {
#pragma GCC unroll 8
        for (int i = 0; i < n; i++) {
            sink.copy(i, from[i], len);
            regs[i] = short_update<O, lockstep_table_below>(b, c, reg, from[i], len);
        }
        return;
    }
    const __m128i init = O::init_block(reg), k = c.fold_by(1);
    __m128i s[n];
#pragma GCC unroll 8
    for (int i = 0; i < n; i++)
        s[i] = _mm_xor_si128(load_block<O>(from[i], 0, i, sink), init);
    for (size_t at = 16; at + 16 <= len; at += 16) {
#pragma GCC unroll 8
        for (int i = 0; i < n; i++)
            s[i] = fold_add(s[i], k, load_block<O>(from[i], at, i, sink));
    }
    const size_t tail = len % 16;
    if (tail != 0) {
#pragma GCC unroll 8
        for (int i = 0; i < n; i++) {
            __m128i a, u;
            O::split_tail(s[i], load_block<O>(from[i], len - 16, i, sink), tail, a, u);
            s[i] = fold_add(a, k, u);
        }
    }
#pragma GCC unroll 8
    for (int i = 0; i < n; i++)
        regs[i] = reduce_state<O>(s[i], c, b.barrett_fix);
}

#undef ZELM_INLINE

} // namespace zel::model::fold

#endif
