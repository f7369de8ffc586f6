// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// What the tests of libzelmodel share: forcing a path (model_paths.h), random
// models and lengths, and the outcome of a call.
#ifndef ZEL_TEST_MODEL_TEST_UTIL_H
#define ZEL_TEST_MODEL_TEST_UTIL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>

#include "model_paths.h"
#include "model_reference.h"
#include "test_util.h"
#include "zelcore/zelcore.h"
#include "zelmodel.h"

namespace model_test {

using model_ref::Model;
using model_paths::Path;
using model_paths::paths;
using model_paths::params_of;
using namespace model_paths::generations;

// The features of `wanted` this processor lacks, by name ("" when none):
// the double reports none of them, so a path that needs one cannot be forced.
inline std::string missing_features(uint64_t wanted)
{
    static constexpr struct {
        uint64_t bit;
        const char *name;
    } names[] = {
        {ZEL_FEATURE_SSE2, "SSE2"},         {ZEL_FEATURE_SSE3, "SSE3"},         {ZEL_FEATURE_SSSE3, "SSSE3"},
        {ZEL_FEATURE_SSE41, "SSE4.1"},      {ZEL_FEATURE_SSE42, "SSE4.2"},      {ZEL_FEATURE_POPCNT, "POPCNT"},
        {ZEL_FEATURE_AES, "AES"},           {ZEL_FEATURE_PCLMULQDQ, "PCLMULQDQ"}, {ZEL_FEATURE_AVX, "AVX"},
        {ZEL_FEATURE_AVX2, "AVX2"},         {ZEL_FEATURE_BMI1, "BMI1"},         {ZEL_FEATURE_BMI2, "BMI2"},
        {ZEL_FEATURE_LZCNT, "LZCNT"},       {ZEL_FEATURE_VPCLMULQDQ, "VPCLMULQDQ"},
        {ZEL_FEATURE_AVX512F, "AVX512F"},   {ZEL_FEATURE_AVX512BW, "AVX512BW"},
        {ZEL_FEATURE_AVX512VL, "AVX512VL"}, {ZEL_FEATURE_AVX512DQ, "AVX512DQ"},
    };
    const uint64_t missing = wanted & ~zelcoreDoubleProcessorFeatures();
    std::string text;
    for (const auto &n : names) {
        if (missing & n.bit) {
            if (!text.empty())
                text += ' ';
            text += n.name;
        }
    }
    return text;
}

// Skips the running test when this processor lacks a feature the double
// would have to report for `path`.
inline void skip_unless_present(const Path &path)
{
    const std::string missing = missing_features(path.features);
    if (!missing.empty())
        GTEST_SKIP() << "the " << path.name << " path needs " << missing << ", which this processor lacks";
}

// A test run once per path, the double reporting that path's features.
class OnPath : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override { skip_unless_present(GetParam()); }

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
