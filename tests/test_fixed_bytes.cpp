// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Byte-stream fixed CRCs against published values, the reference and their
// argument rules.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "reference.h"
#include "test_util.h"
#include "zeley8.h"
#include "zeley8.hpp"

namespace {

using ByteCrc = zelResult (*)(const uint8_t *, int32_t, uint32_t *);

// Runs the four byte-stream CRC functions through the same three tests, once for each row of
// fixed_crcs. A row joins a function with its generator, its degree and known results for three
// short messages. The tests compare with those values and with the reference, check that a message
// followed by its own CRC gives zero, and check that refused calls leave the output alone.
struct Fixed {
    const char *name;
    ByteCrc fn;
    uint64_t poly;
    int degree;
    // one_crc is the generator without its top bit, because a single 1 bit is reduced just once:
    // 0x11023 gives 0x1023.
    uint32_t digits_crc, one_crc, ff_crc;
};

// Polynomials and the 24-bit CRCs' check values from the C++ layer's catalogue.
const Fixed fixed_crcs[] = {
    {"CRC16", zelsCRC16_8u, zel::crc16.generator(), 16, 0x9867, 0x1023, 0x1F10},
    {"CRC24A", zelsCRC24a_8u, zel::crc24a.generator(), 24, zel::find_model("gCRC24A")->check, 0x864CFB, 0xDD8538},
    {"CRC24B", zelsCRC24b_8u, zel::crc24b.generator(), 24, zel::find_model("gCRC24B")->check, 0x800063, 0x3E3E},
    {"CRC24C", zelsCRC24c_8u, zel::crc24c.generator(), 24, zel::find_model("gCRC24C")->check, 0xB2B117, 0x7AF4F4},
};

// GoogleTest finds this overload by the argument's type and prints the name in place of raw bytes.
void PrintTo(const Fixed &f, std::ostream *os)
{
    *os << f.name;
}

class FixedBytes : public ::testing::TestWithParam<Fixed> {};

TEST_P(FixedBytes, PublishedValuesAndWholeWordStore)
{
    const Fixed &f = GetParam();
    const uint8_t one = 0x01, ff = 0xFF;
    // The filler sets the high bits, so a function that stored just two or three bytes would leave
    // 0xCC in the word.
    uint32_t crc = 0xCCCCCCCC;
    ASSERT_EQ(f.fn(check_digits, 9, &crc), zelOk);
    EXPECT_EQ(crc, f.digits_crc);
    ASSERT_EQ(f.fn(&one, 1, &crc), zelOk);
    EXPECT_EQ(crc, f.one_crc);
    ASSERT_EQ(f.fn(&ff, 1, &crc), zelOk);
    EXPECT_EQ(crc, f.ff_crc);
}

TEST_P(FixedBytes, MatchesReferenceAndChecksToZero)
{
    const Fixed &f = GetParam();
    std::mt19937_64 rng(7);
    for (int len : {1, 2, 3, 7, 16, 63, 100, 1000, 4099}) {
        std::vector<uint8_t> msg = random_bytes(rng, static_cast<size_t>(len));
        uint32_t crc = 0;
        ASSERT_EQ(f.fn(msg.data(), len, &crc), zelOk);
        ASSERT_EQ(crc, ref::crc(msg.data(), msg.size(), f.poly, 0)) << f.name << " len " << len;

        // The CRC is appended highest byte first, 98 then 67 for 0x9867; in the other order the
        // remainder would not be zero.
        for (int b = f.degree / 8 - 1; b >= 0; b--)
            msg.push_back(static_cast<uint8_t>(crc >> (8 * b)));
        uint32_t again = 1;
        ASSERT_EQ(f.fn(msg.data(), static_cast<int32_t>(msg.size()), &again), zelOk);
        EXPECT_EQ(again, 0u) << f.name << ": message with its CRC appended";
    }
    const std::vector<uint8_t> zeros(333, 0);
    uint32_t crc = 1;
    ASSERT_EQ(f.fn(zeros.data(), 333, &crc), zelOk);
    EXPECT_EQ(crc, 0u);
}

TEST_P(FixedBytes, ErrorsInOrderWriteNothing)
{
    const Fixed &f = GetParam();
    uint32_t crc = 0xCAFEF00D;
    EXPECT_EQ(f.fn(nullptr, 9, &crc), zelErrNullPointer);
    // Both arguments are wrong here, and the null pointer is reported before the length.
    EXPECT_EQ(f.fn(nullptr, 0, &crc), zelErrNullPointer);
    EXPECT_EQ(f.fn(check_digits, 9, nullptr), zelErrNullPointer);
    EXPECT_EQ(f.fn(check_digits, -1, nullptr), zelErrNullPointer);
    for (int32_t len : {0, -1, INT32_MIN})
        EXPECT_EQ(f.fn(check_digits, len, &crc), zelErrLength) << len;
    EXPECT_EQ(crc, 0xCAFEF00Du);
}

INSTANTIATE_TEST_SUITE_P(All, FixedBytes, ::testing::ValuesIn(fixed_crcs),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
