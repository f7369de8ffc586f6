// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Test double of libzelcore: same library name and soname, so the shipped
// libzeley8 binds its ownGetFeature import to this one when a test loads it
// first.  The answer is set by the test, as one value for every mask or as
// a set of features present; every call is counted and the mask of the last
// call kept.  It never claims a feature this processor lacks (a mask with
// one is answered 0), so a test that forces every path runs on any machine
// and tests the paths this one can run.
#include <cpuid.h>

#include <atomic>
#include <cstdint>

#include "zelcore.h"
#include "zelcore_double.h"

namespace {

// This processor's features, in zelcore's bits.
uint64_t processor_features()
{
    __builtin_cpu_init();
    uint64_t f = 0;
    auto add = [&f](int has, uint64_t bits) { f |= has ? bits : 0; };
    add(__builtin_cpu_supports("sse2"), ZEL_FEATURE_SSE2);
    add(__builtin_cpu_supports("sse3"), ZEL_FEATURE_SSE3);
    add(__builtin_cpu_supports("ssse3"), ZEL_FEATURE_SSSE3);
    add(__builtin_cpu_supports("sse4.1"), ZEL_FEATURE_SSE41);
    add(__builtin_cpu_supports("sse4.2"), ZEL_FEATURE_SSE42);
    add(__builtin_cpu_supports("popcnt"), ZEL_FEATURE_POPCNT);
    add(__builtin_cpu_supports("avx"), ZEL_FEATURE_AVX);
    add(__builtin_cpu_supports("avx2"), ZEL_FEATURE_AVX2);
    add(__builtin_cpu_supports("bmi"), ZEL_FEATURE_BMI1);
    add(__builtin_cpu_supports("bmi2"), ZEL_FEATURE_BMI2);
    add(__builtin_cpu_supports("aes"), ZEL_FEATURE_AES);
    add(__builtin_cpu_supports("pclmul"), ZEL_FEATURE_PCLMULQDQ);
    add(__builtin_cpu_supports("vpclmulqdq"), ZEL_FEATURE_VPCLMULQDQ);
    add(__builtin_cpu_supports("avx512f"), ZEL_FEATURE_AVX512F);
    add(__builtin_cpu_supports("avx512bw"), ZEL_FEATURE_AVX512BW);
    add(__builtin_cpu_supports("avx512vl"), ZEL_FEATURE_AVX512VL);
    add(__builtin_cpu_supports("avx512dq"), ZEL_FEATURE_AVX512DQ);
    unsigned eax, ebx, ecx = 0, edx;
    add(__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & bit_LZCNT), ZEL_FEATURE_LZCNT);
    return f;
}

const uint64_t present_here = processor_features();

std::atomic<int32_t> answer{1};
std::atomic<bool> by_features{false};
std::atomic<uint64_t> features{0};
std::atomic<int64_t> calls{0};
std::atomic<uint64_t> last_mask{0};

} // namespace

extern "C" {

ZELCORE_DOUBLE_API int32_t ownGetFeature(uint64_t mask)
{
    calls.fetch_add(1, std::memory_order_relaxed);
    last_mask.store(mask, std::memory_order_relaxed);
    if ((mask & ~present_here) != 0)
        return 0;
    if (by_features.load(std::memory_order_relaxed))
        return (features.load(std::memory_order_relaxed) & mask) == mask;
    return answer.load(std::memory_order_relaxed);
}

ZELCORE_DOUBLE_API void zelcoreDoubleSetAnswer(int32_t value)
{
    answer.store(value, std::memory_order_relaxed);
    by_features.store(false, std::memory_order_relaxed);
}

ZELCORE_DOUBLE_API void zelcoreDoubleSetFeatures(uint64_t present)
{
    features.store(present, std::memory_order_relaxed);
    by_features.store(true, std::memory_order_relaxed);
}

ZELCORE_DOUBLE_API int64_t zelcoreDoubleCalls(void)
{
    return calls.load(std::memory_order_relaxed);
}

ZELCORE_DOUBLE_API uint64_t zelcoreDoubleLastMask(void)
{
    return last_mask.load(std::memory_order_relaxed);
}

ZELCORE_DOUBLE_API uint64_t zelcoreDoubleProcessorFeatures(void)
{
    return present_here;
}

} // extern "C"
