// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Processor-feature query.  The CPUID answer is computed on first use and
// kept in one word; concurrent first calls compute the same value, so the
// relaxed race is benign.
#include "zelcore.h"

#include <atomic>
#include <cpuid.h>

namespace {

constexpr uint64_t known_bit = uint64_t{1} << 63;

uint64_t xcr0()
{
    uint32_t lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (uint64_t{hi} << 32) | lo;
}

uint64_t read_features()
{
    unsigned a, b, c, d;
    uint64_t f = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return known_bit;
    if (d & bit_SSE2) f |= ZEL_FEATURE_SSE2;
    if (c & bit_SSE3) f |= ZEL_FEATURE_SSE3;
    if (c & bit_SSSE3) f |= ZEL_FEATURE_SSSE3;
    if (c & bit_SSE4_1) f |= ZEL_FEATURE_SSE41;
    if (c & bit_SSE4_2) f |= ZEL_FEATURE_SSE42;
    if (c & bit_POPCNT) f |= ZEL_FEATURE_POPCNT;
    if (c & bit_AES) f |= ZEL_FEATURE_AES;
    if (c & bit_PCLMUL) f |= ZEL_FEATURE_PCLMULQDQ;

    // The AVX family needs the OS to save the YMM (and ZMM) state.
    bool ymm = (c & bit_OSXSAVE) && (xcr0() & 0x6) == 0x6;
    bool zmm = ymm && (xcr0() & 0xE0) == 0xE0;
    if (ymm && (c & bit_AVX)) f |= ZEL_FEATURE_AVX;

    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        if (ymm && (b & bit_AVX2)) f |= ZEL_FEATURE_AVX2;
        if (b & bit_BMI) f |= ZEL_FEATURE_BMI1;
        if (b & bit_BMI2) f |= ZEL_FEATURE_BMI2;
        if (zmm && (b & bit_AVX512F)) f |= ZEL_FEATURE_AVX512F;
        if (zmm && (b & bit_AVX512BW)) f |= ZEL_FEATURE_AVX512BW;
        if (zmm && (b & bit_AVX512VL)) f |= ZEL_FEATURE_AVX512VL;
        if (zmm && (b & bit_AVX512DQ)) f |= ZEL_FEATURE_AVX512DQ;
        if (ymm && (c & bit_VPCLMULQDQ)) f |= ZEL_FEATURE_VPCLMULQDQ;
    }
    if (__get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_LZCNT))
        f |= ZEL_FEATURE_LZCNT;
    return f | known_bit;
}

std::atomic<uint64_t> cached_features{0};

} // namespace

extern "C" int32_t ownGetFeature(uint64_t mask)
{
    uint64_t f = cached_features.load(std::memory_order_relaxed);
    if (f == 0) {
        f = read_features();
        cached_features.store(f, std::memory_order_relaxed);
    }
    return (f & mask) == mask;
}
