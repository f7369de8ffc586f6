// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Small helpers shared by the tests.
#ifndef ZEL_TEST_UTIL_H
#define ZEL_TEST_UTIL_H

#include <cstdint>
#include <random>
#include <vector>

#include "zelcore_double.h"

inline const uint8_t check_digits[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

inline std::vector<uint8_t> random_bytes(std::mt19937_64 &rng, size_t len)
{
    std::vector<uint8_t> v(len);
    for (auto &b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

// Sets the test double's feature answer for the life of the object.
class FeatureAnswer {
public:
    explicit FeatureAnswer(int32_t answer) { zelcoreDoubleSetAnswer(answer); }
    ~FeatureAnswer() { zelcoreDoubleSetAnswer(1); }
    FeatureAnswer(const FeatureAnswer &) = delete;
    FeatureAnswer &operator=(const FeatureAnswer &) = delete;
};

// Sets the test double's features present (the answer to a mask is 1 when
// they include all of it) for the life of the object.
class FeatureSet {
public:
    explicit FeatureSet(uint64_t present) { zelcoreDoubleSetFeatures(present); }
    ~FeatureSet() { zelcoreDoubleSetAnswer(1); }
    FeatureSet(const FeatureSet &) = delete;
    FeatureSet &operator=(const FeatureSet &) = delete;
};

#endif
