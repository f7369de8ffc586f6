// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zeley8.hpp, fixed CRCs: bytes and the bit-string exports' convention, each
// against the C export it stands for.
#include <gtest/gtest.h>

#include "reference.h"
#include "test_util.h"
#include "zeley8.hpp"

namespace {

using BytesFn = zelResult (*)(const uint8_t *, int32_t, uint32_t *);
using BitsFn = zelResult (*)(const uint8_t *, int32_t, uint8_t *, int32_t, int32_t);

// One row pairs a C++ fixed CRC with the two C exports it must equal. The CRC is held by
// reference, so the tests call the library's own object.
struct Fixed {
    const zel::FixedCrc &crc;
    const char *name;
    BytesFn bytes;
    BitsFn bits;
};

// Keep these rows in the order of zel::fixed_crcs, because the next test compares the two arrays
// index by index.
const Fixed fixed_crcs[] = {
    {zel::crc16, "CRC16", zelsCRC16_8u, zelsCRC16_1u},
    {zel::crc24a, "CRC24A", zelsCRC24a_8u, zelsCRC24a_1u},
    {zel::crc24b, "CRC24B", zelsCRC24b_8u, zelsCRC24b_1u},
    {zel::crc24c, "CRC24C", zelsCRC24c_8u, zelsCRC24c_1u},
};

TEST(CxxFixed, BytesAreTheByteExports)
{
    // A fatal check, since the loop below indexes both arrays with one counter and would run past
    // the shorter.
    ASSERT_EQ(std::size(zel::fixed_crcs), std::size(fixed_crcs));
    std::mt19937_64 rng(31);
    const std::vector<uint8_t> data = random_bytes(rng, 600);
    for (size_t i = 0; i < std::size(fixed_crcs); i++) {
        const Fixed &f = fixed_crcs[i];
        EXPECT_EQ(zel::fixed_crcs[i].name(), f.crc.name());
        EXPECT_EQ(f.crc.name(), f.name);
        EXPECT_EQ(f.crc.width(), ref::degree(f.crc.generator()));
        EXPECT_EQ(f.crc(std::span<const uint8_t>()), 0u);
        for (size_t len : {1, 2, 3, 4, 9, 16, 17, 255, 256, 600}) {
            const std::span<const uint8_t> msg(data.data(), len);
            uint32_t want = 0;
            ASSERT_EQ(f.bytes(msg.data(), static_cast<int32_t>(len), &want), zelOk);
            // Testing the export against the reference as well rules out the C and C++ results
            // agreeing on the same wrong value.
            EXPECT_EQ(want, ref::crc(msg.data(), len, f.crc.generator(), 0)) << f.name;
            EXPECT_EQ(f.crc(msg), want) << f.name << " " << len;
            EXPECT_EQ(f.crc(std::as_bytes(msg)), want) << f.name << " " << len;
        }
    }
}

// The C function writes its CRC least significant byte first at destination offset 0.
TEST(CxxFixed, BitsLsbFirstAreTheBitStringExports)
{
    std::mt19937_64 rng(32);
    for (const Fixed &f : fixed_crcs) {
        EXPECT_EQ(f.crc.bits_lsb_first(std::span<const uint8_t>(), 0), 0u);
        for (int trial = 0; trial < 2000; trial++) {
            // The first 1000 trials stay within 1 to 40 bits, the rest reach 400. The buffer is
            // rounded up to whole bytes, so 13 bits take 2.
            const size_t bit_len = 1 + rng() % (trial < 1000 ? 40 : 400);
            std::vector<uint8_t> src = random_bytes(rng, (bit_len + 7) / 8);
            // Cleared on every trial, so the third byte adds nothing to a 16-bit CRC. Bytes 26 39
            // F4 would assemble to 0xF43926.
            uint8_t field[3] = {};
            ASSERT_EQ(f.bits(src.data(), 0, field, 0, static_cast<int32_t>(bit_len)), zelOk);
            const uint32_t want = uint32_t{field[0]} | uint32_t{field[1]} << 8 | uint32_t{field[2]} << 16;
            ASSERT_EQ(f.crc.bits_lsb_first(src, bit_len), want) << f.name << " bit_len " << bit_len;
        }
    }
}

} // namespace
