// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// What the tests of libzelmodel share: the code paths and the processor
// features that make zelmBind choose each (set in the test double of
// zelcore), random models and lengths, and the outcome of a call.
#ifndef ZEL_TEST_MODEL_TEST_UTIL_H
#define ZEL_TEST_MODEL_TEST_UTIL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <random>
#include <string>

#include "model_reference.h"
#include "test_util.h"
#include "zelcore/zelcore.h"
#include "zelmodel.h"

namespace model_test {

using model_ref::Model;

// Feature sets of processor generations, each the least that reaches a path.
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

struct Path {
    int32_t id;        // zelmPath...
    const char *name;  // in test names
    uint64_t features; // what the test double reports
};

inline constexpr Path paths[] = {
    {zelmPathBitwise, "Bitwise", sse42},
    {zelmPathFold128Sse, "Fold128Sse", westmere},
    {zelmPathFold128Avx, "Fold128Avx", haswell},
    {zelmPathFold256, "Fold256", alder_lake},
    {zelmPathFold512, "Fold512", ice_lake},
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

// Whether this processor runs the instructions of a path (the test double
// may claim anything).
inline bool processor_runs(int32_t path)
{
    switch (path) {
    case zelmPathBitwise:
        return true;
    case zelmPathFold128Sse:
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.2");
    case zelmPathFold128Avx:
        return processor_runs(zelmPathFold128Sse) && __builtin_cpu_supports("avx2") &&
               __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    case zelmPathFold256:
        return processor_runs(zelmPathFold128Avx) && __builtin_cpu_supports("vpclmulqdq");
    default:
        return processor_runs(zelmPathFold256) && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512dq");
    }
}

// A test run once per path, the double reporting that path's features.
class OnPath : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override
    {
        if (!processor_runs(GetParam().id))
            GTEST_SKIP() << "this processor cannot run the " << GetParam().name << " path";
    }

private:
    FeatureSet features_{GetParam().features};
};

inline std::string path_test_name(const ::testing::TestParamInfo<Path> &info)
{
    return info.param.name;
}

// The seed of a randomised test: ZEL_TEST_SEED when set, to repeat a run.
inline uint64_t test_seed()
{
    if (const char *s = std::getenv("ZEL_TEST_SEED"))
        return std::strtoull(s, nullptr, 0);
    std::random_device device;
    return uint64_t{device()} << 32 | device();
}

inline std::string seed_note(uint64_t seed)
{
    return "seed " + std::to_string(seed) + " (ZEL_TEST_SEED=" + std::to_string(seed) + " repeats it)";
}

// A parameter value of `width` bits, biased to the edge cases: zero, all
// ones, x^0 and one other term, or random.
inline uint64_t random_value(std::mt19937_64 &rng, int width)
{
    const uint64_t mask = model_ref::mask(width);
    switch (rng() % 8) {
    case 0:
        return 0;
    case 1:
        return mask;
    case 2:
        return (1 | uint64_t{1} << (rng() % static_cast<uint64_t>(width))) & mask;
    default:
        return rng() & mask;
    }
}

inline Model random_model(std::mt19937_64 &rng, int width, bool refin, bool refout)
{
    return {width, random_value(rng, width), random_value(rng, width), refin, refout, random_value(rng, width)};
}

inline Model random_model(std::mt19937_64 &rng)
{
    const int width = 1 + static_cast<int>(rng() % 64);
    return random_model(rng, width, rng() & 1, rng() & 1);
}

// A length up to `longest`, mostly short: the short-message code, the fold
// thresholds, a few pages, and rarely the longest.
inline size_t random_length(std::mt19937_64 &rng, size_t longest)
{
    const uint64_t kind = rng() % 10;
    const size_t bound = kind < 4 ? 64 : kind < 7 ? 1100 : kind < 9 ? 8192 : longest;
    return static_cast<size_t>(rng() % (std::min(bound, longest) + 1));
}

inline zelmParams params_of(const Model &m)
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

inline Model model_of(const zelmParams &p)
{
    return {p.width, p.poly, p.init, p.refin != 0, p.refout != 0, p.xorout};
}

inline std::string describe(const Model &m)
{
    char text[160];
    std::snprintf(text, sizeof text, "width %d poly %#llx init %#llx refin %d refout %d xorout %#llx", m.width,
                  static_cast<unsigned long long>(m.poly), static_cast<unsigned long long>(m.init), m.refin,
                  m.refout, static_cast<unsigned long long>(m.xorout));
    return text;
}

inline bool same_params(const zelmParams &a, const zelmParams &b)
{
    return a.width == b.width && a.poly == b.poly && a.init == b.init && a.xorout == b.xorout &&
           a.refin == b.refin && a.refout == b.refout;
}

// The status and result of one call, compared as a pair so that a failure
// shows both.
struct Outcome {
    zelResult status;
    uint64_t crc;
    bool operator==(const Outcome &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const Outcome &o)
{
    return os << "{status " << o.status << ", crc 0x" << std::hex << o.crc << std::dec << "}";
}

inline Outcome ok(uint64_t crc)
{
    return {zelOk, crc};
}

// What an output holds before a call, to show that an error wrote nothing.
inline constexpr uint64_t untouched = 0x5A5A5A5A5A5A5A5Aull;

inline Outcome crc_8u(const zelmModel &model, const uint8_t *src, size_t len)
{
    Outcome o{0, untouched};
    o.status = zelmCRC_8u(&model, src, len, &o.crc);
    return o;
}

inline Outcome crc_1u(const zelmModel &model, const uint8_t *src, uint64_t bit_len)
{
    Outcome o{0, untouched};
    o.status = zelmCRC_1u(&model, src, bit_len, &o.crc);
    return o;
}

inline Outcome combine(const zelmModel &model, uint64_t crc_a, uint64_t crc_b, uint64_t len_b)
{
    Outcome o{0, untouched};
    o.status = zelmCombine(&model, crc_a, crc_b, len_b, &o.crc);
    return o;
}

inline Outcome finish(const zelmModel &model, const zelmState &state)
{
    Outcome o{0, untouched};
    o.status = zelmFinish(&model, &state, &o.crc);
    return o;
}

inline int32_t path_of(const zelmModel &model)
{
    int32_t path = -1;
    const char *name = nullptr;
    EXPECT_EQ(zelmPath(&model, &path, &name), zelOk);
    return path;
}

// The model bound under the features the double reports now.
inline zelmModel bind(const Model &m)
{
    const zelmParams p = params_of(m);
    zelmModel model;
    EXPECT_EQ(zelmBind(&p, &model), zelOk) << describe(m);
    return model;
}

// The model bound on `path`, which it must have taken.
inline zelmModel bind_on(const Model &m, const Path &path)
{
    const zelmModel model = bind(m);
    EXPECT_EQ(path_of(model), path.id) << describe(m);
    return model;
}

} // namespace model_test

#endif
