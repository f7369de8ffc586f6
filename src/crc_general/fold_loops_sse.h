// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The two hot loops of the folding engines, written out register by register
// for the legacy-SSE encoding.
//
// Why assembly: after code that leaves the upper halves of the vector
// registers dirty (any VEX-256 or EVEX instruction not followed by
// vzeroupper), a legacy-SSE instruction that writes an xmm register waits
// for that register's previous value.  A temporary shared by several lanes
// then chains the lanes together.  Here every temporary belongs to one lane
// (both loops' products) or to one block of a group (the block loop's
// loads), and its previous value is one its own lane already waited for, so
// the chains are those of the arithmetic alone, whatever the caller's vector
// state and whatever registers a compiler would have picked.  The registers
// are named as clobbers, so the compiler saves xmm6-xmm15 where the Windows
// x64 convention asks for it.  GNU assembler syntax inside the C++ source:
// the same text builds the ELF library and the Windows DLL.
//
// Each step is F_d(S) ^ D of fold_steps.h: the low product into the
// temporary, the high product in place, the next block D byte-reversed.
#ifndef ZEL_FOLD_LOOPS_SSE_H
#define ZEL_FOLD_LOOPS_SSE_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace zel::fold {

// Lane step (lane register, its temporary, block offset): the temporary
// takes the low product, then the lane's next block.  Its previous value is
// the block the lane has already absorbed.
#define ZEL_LANE_STEP(lane, tmp, offset)              \
    "movdqa     %[k], %%" tmp "\n\t"                  \
    "pclmulqdq  $0x00, %[" lane "], %%" tmp "\n\t"    \
    "pclmulqdq  $0x11, %[k], %[" lane "]\n\t"         \
    "pxor       %%" tmp ", %[" lane "]\n\t"           \
    "movdqu     " offset "(%[p]), %%" tmp "\n\t"      \
    "pshufb     %[reverse], %%" tmp "\n\t"            \
    "pxor       %%" tmp ", %[" lane "]\n\t"

// Folds `passes` (>= 1) 128-byte passes into the eight lanes, each lane by
// 1024 bits per pass; `k` is the pair of F_1024.  Returns p advanced.
inline const uint8_t *fold_lanes_sse(const uint8_t *p, size_t passes, __m128i &v0, __m128i &v1, __m128i &v2,
                                      __m128i &v3, __m128i &v4, __m128i &v5, __m128i &v6, __m128i &v7,
                                      const __m128i &k, const __m128i &reverse)
{
    asm("1:\n\t"
        ZEL_LANE_STEP("v0", "xmm8", "0")
        ZEL_LANE_STEP("v1", "xmm9", "16")
        ZEL_LANE_STEP("v2", "xmm10", "32")
        ZEL_LANE_STEP("v3", "xmm11", "48")
        ZEL_LANE_STEP("v4", "xmm12", "64")
        ZEL_LANE_STEP("v5", "xmm13", "80")
        ZEL_LANE_STEP("v6", "xmm14", "96")
        ZEL_LANE_STEP("v7", "xmm15", "112")
        "add        $128, %[p]\n\t"
        "dec        %[passes]\n\t"
        "jnz        1b\n\t"
        : [p] "+r"(p), [passes] "+r"(passes), [v0] "+x"(v0), [v1] "+x"(v1), [v2] "+x"(v2), [v3] "+x"(v3),
          [v4] "+x"(v4), [v5] "+x"(v5), [v6] "+x"(v6), [v7] "+x"(v7)
        : [k] "m"(k), [reverse] "m"(reverse)
        : "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "cc", "memory");
    return p;
}

#undef ZEL_LANE_STEP

// Block load (data register, offset) and block step (lane, its product
// temporary, data register): the group's blocks are loaded first, each into
// a register of its own, then folded into the two lanes in turn; the low
// product and the block meet before the high product joins them.
#define ZEL_LOAD_BLOCK(data, offset)                  \
    "movdqu     " offset "(%[p]), %%" data "\n\t"     \
    "pshufb     %[reverse], %%" data "\n\t"
#define ZEL_BLOCK_STEP(lane, tmp, data)               \
    "movdqa     %[k], %%" tmp "\n\t"                  \
    "pclmulqdq  $0x00, %[" lane "], %%" tmp "\n\t"    \
    "pclmulqdq  $0x11, %[k], %[" lane "]\n\t"         \
    "pxor       %%" data ", %%" tmp "\n\t"            \
    "pxor       %%" tmp ", %[" lane "]\n\t"
#define ZEL_PAIR_STEP(data_a, data_b) ZEL_BLOCK_STEP("a", "xmm7", data_a) ZEL_BLOCK_STEP("b", "xmm6", data_b)

// Two lanes in message order, for the state earlier * x^128 + later.
struct LanePair {
    __m128i earlier, later;
};

// Folds `blocks` (>= 0) 16-byte blocks into the two lanes, which start as
// the state's pair.  The blocks go to the two lanes in turn, each lane
// folding by 256 bits (`k256` the pair of F_256) per block it takes, so
// that the chain is half as long; eight blocks to a group, then groups of
// four, two and one.  Returns the lanes in message order.
inline LanePair fold_blocks_sse(const uint8_t *p, size_t blocks, LanePair lanes, __m128i k256, __m128i reverse)
{
    __m128i a = lanes.earlier, b = lanes.later;
    size_t rest = blocks;
    const bool a_last = (rest & 1) != 0;
    asm("cmp        $8, %[rest]\n\t"
        "jb         2f\n\t"
        "1:\n\t"
        ZEL_LOAD_BLOCK("xmm8", "0") ZEL_LOAD_BLOCK("xmm9", "16")
        ZEL_LOAD_BLOCK("xmm10", "32") ZEL_LOAD_BLOCK("xmm11", "48")
        ZEL_LOAD_BLOCK("xmm12", "64") ZEL_LOAD_BLOCK("xmm13", "80")
        ZEL_LOAD_BLOCK("xmm14", "96") ZEL_LOAD_BLOCK("xmm15", "112")
        ZEL_PAIR_STEP("xmm8", "xmm9") ZEL_PAIR_STEP("xmm10", "xmm11")
        ZEL_PAIR_STEP("xmm12", "xmm13") ZEL_PAIR_STEP("xmm14", "xmm15")
        "add        $128, %[p]\n\t"
        "sub        $8, %[rest]\n\t"
        "cmp        $8, %[rest]\n\t"
        "jae        1b\n\t"
        "2:\n\t"
        "test       $4, %[rest]\n\t"
        "jz         3f\n\t"
        ZEL_LOAD_BLOCK("xmm8", "0") ZEL_LOAD_BLOCK("xmm9", "16")
        ZEL_LOAD_BLOCK("xmm10", "32") ZEL_LOAD_BLOCK("xmm11", "48")
        ZEL_PAIR_STEP("xmm8", "xmm9") ZEL_PAIR_STEP("xmm10", "xmm11")
        "add        $64, %[p]\n\t"
        "3:\n\t"
        "test       $2, %[rest]\n\t"
        "jz         4f\n\t"
        ZEL_LOAD_BLOCK("xmm12", "0") ZEL_LOAD_BLOCK("xmm13", "16")
        ZEL_PAIR_STEP("xmm12", "xmm13")
        "add        $32, %[p]\n\t"
        "4:\n\t"
        "test       $1, %[rest]\n\t"
        "jz         5f\n\t"
        ZEL_LOAD_BLOCK("xmm14", "0")
        ZEL_BLOCK_STEP("a", "xmm7", "xmm14")
        "5:\n\t"
        : [p] "+r"(p), [rest] "+r"(rest), [a] "+x"(a), [b] "+x"(b)
        : [k] "x"(k256), [reverse] "x"(reverse)
        : "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "cc",
          "memory");
    return a_last ? LanePair{b, a} : LanePair{a, b};
}

#undef ZEL_LOAD_BLOCK
#undef ZEL_BLOCK_STEP
#undef ZEL_PAIR_STEP

} // namespace zel::fold

#endif
