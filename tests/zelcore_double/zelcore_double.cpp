// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Test double of libzelcore: same library name and soname, so the shipped
// libzeley8 binds its ownGetFeature import to this one when a test loads it
// first.  The answer is set by the test, as one value for every mask or as
// a set of features present; every call is counted and the mask of the last
// call kept.
#include <atomic>
#include <cstdint>

#include "zelcore_double.h"

namespace {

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

} // extern "C"
