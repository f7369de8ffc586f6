// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The code paths of libzelmodel and, for each, the features of a processor
// generation that make zelmBind choose it when the test double of zelcore
// reports them: shared by the tests and the fuzz target.
#ifndef ZEL_TEST_MODEL_PATHS_H
#define ZEL_TEST_MODEL_PATHS_H

#include <cstdint>
#include <iterator>
#include <ostream>

#include "model/model_reference.h"
#include "zelcore/zelcore.h"
#include "zelmodel.h"

namespace model_paths {

// The C interface's form of a reference model.
inline zelmParams params_of(const model_ref::Model &m)
{
    zelmParams p{};
    p.poly = m.poly;
    p.init = m.init;
    p.xorout = m.xorout;
    p.width = m.width;
    p.refin = m.refin;
    p.refout = m.refout;
    return p;
}

// Feature sets of processor generations, each the least that reaches a path.
namespace generations {
inline constexpr uint64_t sse42 = ZEL_FEATURE_SSE2 | ZEL_FEATURE_SSE3 | ZEL_FEATURE_SSSE3 | ZEL_FEATURE_SSE41 |
                                  ZEL_FEATURE_SSE42 | ZEL_FEATURE_POPCNT;
inline constexpr uint64_t westmere = sse42 | ZEL_FEATURE_AES | ZEL_FEATURE_PCLMULQDQ;
inline constexpr uint64_t sandy_bridge = westmere | ZEL_FEATURE_AVX;
inline constexpr uint64_t haswell =
    sandy_bridge | ZEL_FEATURE_AVX2 | ZEL_FEATURE_BMI1 | ZEL_FEATURE_BMI2 | ZEL_FEATURE_LZCNT;
inline constexpr uint64_t avx512 =
    ZEL_FEATURE_AVX512F | ZEL_FEATURE_AVX512BW | ZEL_FEATURE_AVX512VL | ZEL_FEATURE_AVX512DQ;
inline constexpr uint64_t skylake_x = haswell | avx512;
inline constexpr uint64_t alder_lake = haswell | ZEL_FEATURE_VPCLMULQDQ;
inline constexpr uint64_t ice_lake = skylake_x | ZEL_FEATURE_VPCLMULQDQ;
} // namespace generations

struct Path {
    int32_t id;        // zelmPath...
    const char *name;  // in test names
    uint64_t features; // what the test double reports
};

inline constexpr Path paths[] = {
    {zelmPathBitwise, "Bitwise", generations::sse42},
    {zelmPathFold128Sse, "Fold128Sse", generations::westmere},
    {zelmPathFold128Avx, "Fold128Avx", generations::haswell},
    {zelmPathFold256, "Fold256", generations::alder_lake},
    {zelmPathFold512, "Fold512", generations::ice_lake},
};
static_assert(std::size(paths) == zelmPathCount);

// paths[id] is the path numbered id.
constexpr bool paths_in_order()
{
    for (int32_t i = 0; i < zelmPathCount; i++)
        if (paths[i].id != i)
            return false;
    return true;
}
static_assert(paths_in_order());

// A path as GoogleTest shows a parameter: by its name.
inline void PrintTo(const Path &path, std::ostream *os)
{
    *os << path.name;
}

} // namespace model_paths

#endif
