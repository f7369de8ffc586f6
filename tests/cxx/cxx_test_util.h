// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Helpers shared by the C++ layer's tests.
#ifndef ZEL_CXX_TEST_UTIL_H
#define ZEL_CXX_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

#include "model_reference.h"
#include "zeley8.hpp"

// The catalogue model of that name; throws (failing the test) if there is none.
inline const zel::Model &catalogue(const char *name)
{
    const zel::Model *m = zel::find_model(name);
    if (!m)
        throw std::runtime_error(std::string("no catalogue model ") + name);
    return *m;
}

// `call` throws zel::Error with `status`, and its message names the status.
inline void expect_error(const std::function<void()> &call, zelResult status, const std::string &what)
{
    try {
        call();
        ADD_FAILURE() << what << ": no exception";
    } catch (const zel::Error &e) {
        EXPECT_EQ(e.status(), status) << what;
        EXPECT_NE(std::string(e.what()).find(zel::Error::describe(status)), std::string::npos) << e.what();
    }
}

// A hand-filled model (not an element of zel::models()) of that width.
inline zel::Model random_model(std::mt19937_64 &rng, int width)
{
    const uint64_t mask = mref::mask(width);
    return {"random", width, rng() & mask, rng() & mask, (rng() & 1) != 0, (rng() & 1) != 0, rng() & mask, 0, 0};
}

inline std::string describe(const zel::Model &m)
{
    char text[160];
    std::snprintf(text, sizeof text, "width %d poly %#llx init %#llx refin %d refout %d xorout %#llx", m.width,
                  static_cast<unsigned long long>(m.poly), static_cast<unsigned long long>(m.init), m.refin,
                  m.refout, static_cast<unsigned long long>(m.xorout));
    return text;
}

#endif
