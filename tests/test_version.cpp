// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The version record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "target.h"
#include "zeley8.h"

// Checks the loaded library's version record against fixed literals, against the code and name in
// namespace target, and against itself by rebuilding the version text from the numbers. A new
// version number means editing the literals here, while the last test still passes as long as text
// and numbers change together.
TEST(Version, Record)
{
    const zelLibVersion *v = zeleGetLibVersion();
    ASSERT_NE(v, nullptr);
    // A repeated call must return the same address, so the record is one shared object.
    EXPECT_EQ(zeleGetLibVersion(), v);
    EXPECT_EQ(v->major, 2022);
    EXPECT_EQ(v->minor, 0);
    EXPECT_EQ(v->update, 0);
    EXPECT_EQ(v->revision, 0x131E93B0);
    char code[4] = {};
    // Leaves out the terminator, so a four-character code still fits; shorter ones keep zero
    // padding, which the four-byte compare also checks.
    std::memcpy(code, target::code, sizeof target::code - 1);
    EXPECT_EQ(std::memcmp(v->cpuCode, code, 4), 0) << "loaded target " << v->name;
    EXPECT_STREQ(v->name, target::name);
    EXPECT_STREQ(v->version, "2022.0.0 (r0x131e93b0)");
    EXPECT_STREQ(v->buildDate, "Sep  4 2024");
}

// The baseline's code and name as published; every other target states its
// instruction set and code the same way.
TEST(Version, TargetCodeAndName)
{
    if (std::strcmp(target::code, "y8") == 0) {
        EXPECT_EQ(std::memcmp(zeleGetLibVersion()->cpuCode, "y8\0\0", 4), 0);
        EXPECT_STREQ(zeleGetLibVersion()->name, "zelE SSE4.2 (y8)");
    }
    const std::string name = zeleGetLibVersion()->name;
    EXPECT_EQ(name.rfind("zelE ", 0), 0u);
    // The size of the code array includes its terminator, so adding 1 covers both parentheses: for
    // "y8", 3 + 1 = 4 characters, "(y8)".
    EXPECT_EQ(name.substr(name.size() - (sizeof target::code + 1)), std::string("(") + target::code + ")");
}

TEST(Version, TextAgreesWithNumbers)
{
    const zelLibVersion *v = zeleGetLibVersion();
    char text[64];
    // %x prints lowercase digits, so 0x131E93B0 becomes r0x131e93b0.
    std::snprintf(text, sizeof text, "%d.%d.%d (r0x%x)", v->major, v->minor, v->update,
                  static_cast<unsigned>(v->revision));
    EXPECT_STREQ(v->version, text);
}
