// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zeley8.hpp, fixed CRCs: whole bytes, bit strings, and CRC fields attached
// to and checked in frames, against a model built on the reference.
#include <gtest/gtest.h>

#include "reference.h"
#include "test_util.h"
#include "zeley8.hpp"

namespace {

struct Fixed {
    const char *name;
    const zel::FixedCrc &crc;
    uint64_t poly;
};

const Fixed fixed_crcs[] = {
    {"CRC16", zel::crc16, 0x11023},
    {"CRC24A", zel::crc24a, 0x1864CFB},
    {"CRC24B", zel::crc24b, 0x1800063},
    {"CRC24C", zel::crc24c, 0x1B2B117},
};

bool bit_at(std::span<const uint8_t> buf, size_t pos)
{
    return (buf[pos / 8] >> (pos % 8)) & 1;
}

// The CRC of the first bit_len bits with the bits below first_bit cleared,
// from the reference over the masked bytes.
uint32_t model_bits_crc(std::span<const uint8_t> src, size_t bit_len, unsigned first_bit, uint64_t poly)
{
    std::vector<uint8_t> msg(src.begin(), src.begin() + static_cast<std::ptrdiff_t>((bit_len + 7) / 8));
    if (msg.empty())
        return 0;
    msg[0] = static_cast<uint8_t>(msg[0] & (0xFFu << first_bit));
    if (bit_len % 8 != 0)
        msg.back() = static_cast<uint8_t>(msg.back() & ((1u << (bit_len % 8)) - 1));
    return ref::crc(msg.data(), msg.size(), poly, 0);
}

TEST(CxxFixed, BytesMatchReference)
{
    std::mt19937_64 rng(31);
    const std::vector<uint8_t> data = random_bytes(rng, 600);
    for (const Fixed &f : fixed_crcs) {
        EXPECT_EQ(f.crc.poly(), f.poly) << f.name;
        EXPECT_EQ(f.crc.width(), ref::degree(f.poly)) << f.name;
        for (size_t len : {0, 1, 2, 3, 4, 9, 16, 17, 255, 256, 600}) {
            const std::span<const uint8_t> msg(data.data(), len);
            const uint32_t want = ref::crc(msg.data(), len, f.poly, 0);
            EXPECT_EQ(f.crc(msg), want) << f.name << " " << len;
            EXPECT_EQ(f.crc(std::as_bytes(msg)), want) << f.name << " " << len;
        }
    }
    EXPECT_EQ(zel::crc24a(check_digits), zel::crc24_lte_a.check);
    EXPECT_EQ(zel::crc24b(check_digits), zel::crc24_lte_b.check);
    EXPECT_EQ(zel::crc24c(check_digits), zel::gcrc24c.check);
    EXPECT_EQ(zel::crc16(check_digits), 0x9867u);
}

TEST(CxxFixed, BitsMatchModel)
{
    std::mt19937_64 rng(32);
    for (const Fixed &f : fixed_crcs) {
        for (int trial = 0; trial < 2000; trial++) {
            const size_t bit_len = rng() % (trial < 1000 ? 40 : 400);
            const unsigned first_bit = static_cast<unsigned>(rng() % 8);
            const std::vector<uint8_t> src = random_bytes(rng, (bit_len + 7) / 8);
            const uint32_t want = model_bits_crc(src, bit_len, first_bit, f.poly);
            ASSERT_EQ(f.crc.bits(src, bit_len, first_bit), want)
                << f.name << " bit_len " << bit_len << " first_bit " << first_bit;
            ASSERT_EQ(f.crc.bits(std::as_bytes(std::span(src)), bit_len, first_bit), want);
        }
    }
    EXPECT_EQ(zel::crc24a.bits(check_digits, 72), zel::crc24_lte_a.check);
}

// attach() writes the field at bit_len and no other bit; check() accepts it.
TEST(CxxFixed, AttachWritesOnlyTheField)
{
    std::mt19937_64 rng(33);
    for (const Fixed &f : fixed_crcs) {
        const size_t n = static_cast<size_t>(f.crc.width());
        for (int trial = 0; trial < 1000; trial++) {
            const size_t bit_len = rng() % 300;
            const size_t spare = rng() % 20;  // bytes after the field
            std::vector<uint8_t> frame = random_bytes(rng, (bit_len + n + 7) / 8 + spare);
            const std::vector<uint8_t> before = frame;
            const uint32_t want = model_bits_crc(before, bit_len, 0, f.poly);

            if (trial % 2)
                f.crc.attach(frame, bit_len);
            else
                f.crc.attach(std::as_writable_bytes(std::span(frame)), bit_len);
            for (size_t pos = 0; pos < 8 * frame.size(); pos++) {
                const bool in_field = pos >= bit_len && pos < bit_len + n;
                const bool expect = in_field ? (want >> (pos - bit_len)) & 1 : bit_at(before, pos);
                ASSERT_EQ(bit_at(frame, pos), expect) << f.name << " bit_len " << bit_len << " bit " << pos;
            }
            EXPECT_EQ(f.crc.field(frame, bit_len), want);
            EXPECT_TRUE(f.crc.check(frame, bit_len)) << f.name << " bit_len " << bit_len;
            EXPECT_TRUE(f.crc.check(std::as_bytes(std::span(frame)), bit_len));
        }
    }
}

// Any single flipped bit of the data or of the field is detected.
TEST(CxxFixed, CheckDetectsEveryFlippedBit)
{
    std::mt19937_64 rng(34);
    for (const Fixed &f : fixed_crcs) {
        const size_t n = static_cast<size_t>(f.crc.width());
        for (size_t bit_len : {0, 1, 7, 8, 13, 64, 101, 1001}) {
            std::vector<uint8_t> frame = random_bytes(rng, (bit_len + n + 7) / 8);
            f.crc.attach(frame, bit_len);
            ASSERT_TRUE(f.crc.check(frame, bit_len));
            for (size_t pos = 0; pos < bit_len + n; pos++) {
                frame[pos / 8] ^= static_cast<uint8_t>(1u << (pos % 8));
                EXPECT_FALSE(f.crc.check(frame, bit_len)) << f.name << " bit_len " << bit_len << " flip " << pos;
                frame[pos / 8] ^= static_cast<uint8_t>(1u << (pos % 8));
            }
            EXPECT_TRUE(f.crc.check(frame, bit_len));
        }
    }
}

} // namespace
