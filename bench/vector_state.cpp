// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "vector_state.h"

#include <cpuid.h>

#include <cstdint>

namespace bench {
namespace {

enum class Width { none, avx, avx512 };

Width widest()
{
    if (__builtin_cpu_supports("avx512f"))
        return Width::avx512;
    return __builtin_cpu_supports("avx") ? Width::avx : Width::none;
}

bool has_xgetbv1()
{
    unsigned eax, ebx, ecx, edx;
    return __get_cpuid_count(0xD, 1, &eax, &ebx, &ecx, &edx) && (eax & (1u << 2)) != 0;
}

} // namespace

const char *dirtying_instruction()
{
    switch (widest()) {
    case Width::avx512:
        return "vpternlogd $0xff, %zmm15, %zmm15, %zmm15 (AVX-512, all ones)";
    case Width::avx:
        return "vcmpps $0x0f, %ymm15, %ymm15, %ymm15 (AVX, all ones)";
    case Width::none:
        break;
    }
    return nullptr;
}

void dirty_upper_state()
{
    switch (widest()) {
    case Width::avx512:
        asm volatile("vpternlogd $0xff, %%zmm15, %%zmm15, %%zmm15" ::: "xmm15");
        break;
    case Width::avx:
        asm volatile("vcmpps $0x0f, %%ymm15, %%ymm15, %%ymm15" ::: "xmm15");
        break;
    case Width::none:
        break;
    }
}

void clean_upper_state()
{
    if (widest() != Width::none)
        asm volatile("vzeroupper" ::: "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",
                     "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}

int upper_state_in_use()
{
    if (!has_xgetbv1())
        return -1;
    uint32_t lo, hi;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    // Bit 2: the upper halves of ymm0-15; bit 6: the upper halves of
    // zmm0-15.  Bit 7, zmm16-31, is left out: legacy SSE cannot name those
    // registers, so their state does not slow it (and glibc's EVEX string
    // functions use them, without vzeroupper).
    return (lo & ((1u << 2) | (1u << 6))) != 0 ? 1 : 0;
}

} // namespace bench
