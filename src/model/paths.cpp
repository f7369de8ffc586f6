// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The table of paths and the choice among them: the widest fold whose
// instruction set zelcore reports, or bit by bit without carry-less
// multiplication.
#include "paths.h"
#include "zelcore/zelcore.h"

namespace zel::model {

#define ZELM_PATH_UPDATES(ns) ns::update_msb, ns::update_lsb, ns::update_crc32c
// Each path fills three consecutive entries, so the fold256 group starts at 9 and its lsb update
// sits at 10. The position is the index zelmBind stores in the model, so the groups must stay in
// the order update_index counts paths.
const Update updates[update_count] = {
    ZELM_PATH_UPDATES(bitwise),
    ZELM_PATH_UPDATES(fold128sse),
    ZELM_PATH_UPDATES(fold128avx),
    ZELM_PATH_UPDATES(fold256),
    ZELM_PATH_UPDATES(fold512),
};
#define ZELM_PATH_ONE_SHOTS(ns) ns::crc_msb, ns::crc_lsb, ns::crc_crc32c
// Shares its index with updates; a path added or moved there must be added or moved here too.
const OneShot one_shots[update_count] = {
    ZELM_PATH_ONE_SHOTS(bitwise),
    ZELM_PATH_ONE_SHOTS(fold128sse),
    ZELM_PATH_ONE_SHOTS(fold128avx),
    ZELM_PATH_ONE_SHOTS(fold256),
    ZELM_PATH_ONE_SHOTS(fold512),
};
#undef ZELM_PATH_ONE_SHOTS

#define ZELM_PATH_LOCKSTEPS(ns) ns::lockstep_msb, ns::lockstep_lsb, ns::lockstep_crc32c
// The three nulls hold the bitwise places so that one index serves all three tables;
// zelmCRCMany_8u tests for null and then takes messages one by one.
const Lockstep locksteps[update_count] = {
    nullptr, nullptr, nullptr,
    ZELM_PATH_LOCKSTEPS(fold128sse),
    ZELM_PATH_LOCKSTEPS(fold128avx),
    ZELM_PATH_LOCKSTEPS(fold256),
    ZELM_PATH_LOCKSTEPS(fold512),
};
#undef ZELM_PATH_LOCKSTEPS
// Indexed by path alone, since only msb has a copying form.
const LockstepCopy lockstep_copies[zelmPathCount] = {
    nullptr,
    fold128sse::lockstep_copy_msb,
    fold128avx::lockstep_copy_msb,
    fold256::lockstep_copy_msb,
    fold512::lockstep_copy_msb,
};
// All updates share one signature, so reordering Kind would still compile but pick another kind's
// function.
static_assert(static_cast<int>(Kind::msb) == 0 && static_cast<int>(Kind::lsb) == 1 &&
              static_cast<int>(Kind::crc32c) == 2, "each path's updates in kind order");
#undef ZELM_PATH_UPDATES

namespace {

// A features value of 0 asks nothing of the processor.
struct PathNeeds {
    int32_t path;
    uint64_t features;
    const char *name;
};

constexpr uint64_t sse_fold = ZEL_FEATURE_SSSE3 | ZEL_FEATURE_SSE41 | ZEL_FEATURE_SSE42 | ZEL_FEATURE_PCLMULQDQ;
constexpr uint64_t avx_fold = sse_fold | ZEL_FEATURE_AVX | ZEL_FEATURE_AVX2 | ZEL_FEATURE_BMI1 | ZEL_FEATURE_BMI2;
// PCLMULQDQ multiplies in 128-bit lanes only; VPCLMULQDQ extends that to wider vectors.
constexpr uint64_t wide_fold = avx_fold | ZEL_FEATURE_VPCLMULQDQ;
constexpr uint64_t zmm_fold = wide_fold | ZEL_FEATURE_AVX512F | ZEL_FEATURE_AVX512BW | ZEL_FEATURE_AVX512VL |
                              ZEL_FEATURE_AVX512DQ;

// Best first; the instruction sets match the options fold_path.cpp is
// compiled with for each (src/CMakeLists.txt).
constexpr PathNeeds paths[] = {
    {zelmPathFold512, zmm_fold, "fold512"},
    {zelmPathFold256, wide_fold, "fold256"},
    {zelmPathFold128Avx, avx_fold, "fold128-avx"},
    {zelmPathFold128Sse, sse_fold, "fold128-sse"},
    {zelmPathBitwise, 0, "bitwise"},
};

} // namespace

int32_t best_path()
{
    // The first match wins: with AVX2 but no VPCLMULQDQ, both wider rows fail and fold128-avx is
    // returned.
    for (const PathNeeds &p : paths)
        if (p.features == 0 || ownGetFeature(p.features) != 0)
            return p.path;
    return zelmPathBitwise;
}

// Returns a string literal, which the caller must not free.
const char *path_name(int32_t path)
{
    for (const PathNeeds &p : paths)
        if (p.path == path)
            return p.name;
    return "unknown";
}

} // namespace zel::model
