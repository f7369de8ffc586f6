// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Bit-string fixed CRCs: the worked examples, a model of the source and
// destination rules, argument order, and a source that is only read.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "guarded.h"
#include "reference.h"
#include "test_util.h"
#include "zeley8.h"
#include "zeley8/fixed.hpp"  // the fixed polynomials, read from the catalogue

namespace {

using BitCrc = zelResult (*)(const uint8_t *, int32_t, uint8_t *, int32_t, int32_t);

// Checks the four bit-string CRC functions against fixed examples and against a model written out
// bit by bit. model_message builds the bytes that enter the CRC, ref::crc computes it, and
// model_place puts it into a copy of the destination; the tests then compare whole buffers, so a
// changed neighbouring byte fails as well. The BitFn table lets one loop serve the functions, with
// k giving the width of the stored CRC. Further tests cover the order of error checks, guard pages
// around source and destination, and a destination that lies over the source.
struct BitFn {
    const char *name;
    BitCrc fn;
    uint64_t poly;
    int k;  // CRC bytes
};

const BitFn crc16_1u{"CRC16", zelsCRC16_1u, zel::crc16.generator(), 2};
const BitFn crc24a_1u{"CRC24A", zelsCRC24a_1u, zel::crc24a.generator(), 3};
const BitFn crc24b_1u{"CRC24B", zelsCRC24b_1u, zel::crc24b.generator(), 3};
const BitFn crc24c_1u{"CRC24C", zelsCRC24c_1u, zel::crc24c.generator(), 3};
const BitFn bit_fns[] = {crc16_1u, crc24a_1u, crc24b_1u, crc24c_1u};

struct Example {
    const BitFn *f;
    int32_t src_off, bit_len, dst_off;
    // An example that lists three values leaves the fourth byte zero, and the comparison then
    // requires it to stay zero.
    std::array<uint8_t, 4> before, after;
};

TEST(FixedBits, WorkedExamples)
{
    // The CRC16 of the nine digits is 0x9867. At offset 4 it becomes 0x98670, stored low byte
    // first as 70 86 09. Over FF bytes the result is FF 86 FF: the middle byte is replaced, while
    // the outer two are ORed. At offset 12 the top digit 9 would need a fourth byte and is
    // dropped, leaving 00 70 86.
    const Example examples[] = {
        {&crc16_1u, 0, 72, 0, {0xAA, 0xAA, 0xAA}, {0x67, 0x98, 0xAA}},
        {&crc16_1u, 0, 72, 4, {0x00, 0x00, 0x00}, {0x70, 0x86, 0x09}},
        {&crc16_1u, 0, 72, 4, {0xFF, 0xFF, 0xFF}, {0xFF, 0x86, 0xFF}},
        {&crc16_1u, 0, 72, 1, {0x01, 0x00, 0x00}, {0xCF, 0x30, 0x01}},
        {&crc16_1u, 0, 72, 8, {0x00, 0x00, 0x00}, {0x00, 0x67, 0x98}},
        {&crc16_1u, 0, 72, 12, {0x00, 0x00, 0x00}, {0x00, 0x70, 0x86}},
        {&crc16_1u, 0, 72, 32, {0x0F, 0x0F, 0x0F}, {0x6F, 0x98, 0x0F}},
        {&crc16_1u, 0, 68, 0, {0x00, 0x00, 0x00}, {0x52, 0xAE, 0x00}},
        {&crc16_1u, 3, 72, 0, {0x00, 0x00, 0x00}, {0x29, 0x0D, 0x00}},
        {&crc16_1u, 8, 72, 0, {0x00, 0x00, 0x00}, {0x67, 0x53, 0x00}},
        {&crc24a_1u, 0, 72, 0, {0x00, 0x00, 0x00, 0x00}, {0x03, 0xE7, 0xCD, 0x00}},
        {&crc24a_1u, 0, 72, 4, {0x00, 0x00, 0x00, 0x00}, {0x30, 0x70, 0xDE, 0x0C}},
        {&crc24a_1u, 0, 72, 4, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0x70, 0xDE, 0xFF}},
        {&crc24a_1u, 0, 72, 8, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x03, 0xE7, 0xCD}},
        {&crc24b_1u, 0, 72, 0, {0x00, 0x00, 0x00}, {0x52, 0xEF, 0x23}},
        {&crc24c_1u, 0, 72, 0, {0x00, 0x00, 0x00}, {0x79, 0x82, 0xF4}},
    };
    for (const Example &e : examples) {
        uint8_t src[9];
        std::memcpy(src, check_digits, 9);
        std::array<uint8_t, 4> dst = e.before;
        ASSERT_EQ(e.f->fn(src, e.src_off, dst.data(), e.dst_off, e.bit_len), zelOk);
        EXPECT_EQ(dst, e.after) << e.f->name << " src_off " << e.src_off << " len " << e.bit_len
                                << " dst_off " << e.dst_off;
        EXPECT_EQ(std::memcmp(src, check_digits, 9), 0);
    }
}

TEST(FixedBits, ShortBitStrings)
{
    uint8_t dst[3] = {0, 0, 0};
    const uint8_t ff = 0xFF;
    // Length 5 keeps the low bits 0x1F and offset 2 clears the lowest two of them, which leaves
    // 0x1C.
    ASSERT_EQ(zelsCRC16_1u(&ff, 2, dst, 0, 5), zelOk);  // enters as 0x1C
    EXPECT_EQ(dst[0], 0x87);
    EXPECT_EQ(dst[1], 0xD3);
    // Filling with 0x55 shows that the zeros expected next were really written.
    dst[0] = dst[1] = 0x55;
    // Length 3 keeps bits 0 to 2 and offset 6 clears bits 0 to 5, so nothing is left and the CRC
    // of a zero byte is zero.
    ASSERT_EQ(zelsCRC16_1u(&ff, 6, dst, 0, 3), zelOk);  // every bit cleared
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[1], 0);
}

// Independent model of the two rules: which bits enter, and where the CRC lands.
std::vector<uint8_t> model_message(const uint8_t *src, int32_t src_off, int32_t bit_len)
{
    // Rounds up to whole bytes: 9 bits take 2. The source offset does not move this start, it just
    // clears bits of the first byte. bit_len must be at least 1, as the first and last byte are
    // accessed below.
    std::vector<uint8_t> msg(src, src + (bit_len + 7) / 8);
    // Remainders from 8 to 31 clear the whole first byte; nothing beyond it is affected.
    const int s = src_off % 32;
    for (int b = 0; b < 8; b++)
        if (b < s)
            msg[0] = static_cast<uint8_t>(msg[0] & ~(1u << b));
    // Keeps the low bits of the last byte, so for 9 bits bit 0 of the second byte remains. In a
    // message of one byte both masks act on the same byte.
    if (bit_len % 8 != 0)
        msg.back() = static_cast<uint8_t>(msg.back() & ((1u << (bit_len % 8)) - 1));
    return msg;
}

void model_place(uint32_t crc, int k, uint8_t *dst, int32_t dst_off)
{
    // Offset 0 is a case of its own and overwrites k bytes. Offset 32 has the remainder 0 too, but
    // goes on below, where the first byte is ORed and not replaced.
    if (dst_off == 0) {
        for (int j = 0; j < k; j++)
            dst[j] = static_cast<uint8_t>(crc >> (8 * j));
        return;
    }
    const int t = dst_off % 32;
    // Bytes 1 to k - 1 are cleared first, while byte 0 and byte k keep their old bits and just
    // gain those of the CRC.
    for (int j = 1; j < k; j++)
        dst[j] = 0;
    for (int bit = 0; bit < 8 * k; bit++) {
        const int pos = t + bit;  // CRC bit `bit` lands at destination position `pos`
        // CRC bits past the k + 1 bytes are lost. For k = 2 the window is 24 bits, so at offset 12
        // CRC bits 12 to 15 fall out.
        if (((crc >> bit) & 1) && pos < 32 && pos < 8 * (k + 1))
            dst[pos / 8] = static_cast<uint8_t>(dst[pos / 8] | (1u << (pos % 8)));
    }
}

TEST(FixedBits, MatchesModelWithCanaries)
{
    std::mt19937_64 rng(11);
    for (const BitFn &f : bit_fns) {
        for (int trial = 0; trial < 3000; trial++) {
            // The first half of the trials stays at 40 bits or fewer, where the masks of the first
            // and last byte often meet; the rest go up to 400.
            const int32_t bit_len = 1 + static_cast<int32_t>(rng() % (trial < 1500 ? 40 : 400));
            // Offsets run to 70, so the remainder by 32 wraps twice.
            const int32_t src_off = static_cast<int32_t>(rng() % 71);
            const int32_t dst_off = static_cast<int32_t>(rng() % 71);
            const std::vector<uint8_t> src = random_bytes(rng, static_cast<size_t>((bit_len + 7) / 8));
            // Both buffers start with the same random bytes. The CRC begins at byte 2 and reaches
            // byte 5 at most, so bytes 0, 1, 6 and 7 are the canaries.
            std::vector<uint8_t> dst = random_bytes(rng, 8), want = dst;

            const std::vector<uint8_t> msg = model_message(src.data(), src_off, bit_len);
            model_place(ref::crc(msg.data(), msg.size(), f.poly, 0), f.k, want.data() + 2, dst_off);
            ASSERT_EQ(f.fn(src.data(), src_off, dst.data() + 2, dst_off, bit_len), zelOk);
            ASSERT_EQ(dst, want) << f.name << " bit_len " << bit_len << " src_off " << src_off
                                 << " dst_off " << dst_off;
        }
    }
}

TEST(FixedBits, WholeBytesEqualByteStreamCrc)
{
    std::mt19937_64 rng(5);
    const std::vector<uint8_t> msg = random_bytes(rng, 50);
    for (int j = 1; j <= 50; j++) {
        uint32_t word = 0;
        uint8_t dst[3] = {};
        ASSERT_EQ(zelsCRC24a_8u(msg.data(), j, &word), zelOk);
        ASSERT_EQ(zelsCRC24a_1u(msg.data(), 0, dst, 0, 8 * j), zelOk);
        // The bit-string form stores its low byte first, so the three bytes are put together in
        // that order to match the word.
        EXPECT_EQ(dst[0] | dst[1] << 8 | dst[2] << 16, static_cast<int>(word)) << j;
    }
}

TEST(FixedBits, SourceOffsetsActModulo32)
{
    std::mt19937_64 rng(3);
    const std::vector<uint8_t> src = random_bytes(rng, 20);
    auto crc_at = [&](int32_t off) {
        uint8_t dst[2];
        // This is EXPECT because the ASSERT macros return without a value, which a lambda
        // returning the CRC does not allow.
        EXPECT_EQ(zelsCRC16_1u(src.data(), off, dst, 0, 150), zelOk);
        return dst[0] | dst[1] << 8;
    };
    // From 8 to 31 the offset clears the whole first byte, so the results agree. At 32 the
    // remainder is 0 and that byte counts again.
    for (int32_t off = 8; off < 32; off++)
        EXPECT_EQ(crc_at(off), crc_at(8)) << off;
    EXPECT_EQ(crc_at(32), crc_at(0));
    EXPECT_EQ(crc_at(33), crc_at(1));
    EXPECT_EQ(crc_at(64 + 5), crc_at(5));
}

TEST(FixedBits, ErrorOrderTouchesNothing)
{
    for (const BitFn &f : bit_fns) {
        uint8_t src[4] = {1, 2, 3, 4}, dst[4] = {9, 9, 9, 9};
        // The calls break several rules at once, and the status shows which check comes first:
        // pointers, then length, then offsets.
        EXPECT_EQ(f.fn(nullptr, -1, dst, -1, 0), zelErrNullPointer);
        EXPECT_EQ(f.fn(src, -1, nullptr, -1, 0), zelErrNullPointer);
        EXPECT_EQ(f.fn(src, -1, dst, 0, 0), zelErrLength);
        EXPECT_EQ(f.fn(src, 0, dst, 0, -8), zelErrLength);
        EXPECT_EQ(f.fn(src, -1, dst, 0, 5), zelErrBitOffset);
        EXPECT_EQ(f.fn(src, 0, dst, -1, 5), zelErrBitOffset);
        // INT32_MIN % 32 is 0, so a check made on the remainder would let this offset through.
        EXPECT_EQ(f.fn(src, INT32_MIN, dst, 3, 5), zelErrBitOffset);
        const uint8_t src_want[4] = {1, 2, 3, 4}, dst_want[4] = {9, 9, 9, 9};
        EXPECT_EQ(std::memcmp(src, src_want, 4), 0);
        EXPECT_EQ(std::memcmp(dst, dst_want, 4), 0);
    }
}

// The source is only read: a read-only page works, exactly sized at its end.
TEST(FixedBits, ReadOnlySourceAgainstGuardPage)
{
    GuardedRegion region(4096);
    uint8_t *src = region.at_end(check_digits, 9);
    // The digits have to be copied in before the page becomes read-only, or the copy itself would
    // fault.
    region.set_read_only(true);
    for (const BitFn &f : bit_fns) {
        for (int32_t bits : {1, 7, 8, 9, 68, 72}) {
            // Moves the start so that the last byte needed is the last one before the guard page:
            // 9 bits take 2 bytes and begin at src + 7.
            uint8_t *p = src + 9 - (bits + 7) / 8;
            uint8_t dst[4] = {};
            ASSERT_EQ(f.fn(p, 1, dst, 3, bits), zelOk) << f.name << " " << bits;
        }
    }
    region.set_read_only(false);
}

// The destination is touched only where the CRC lands: k bytes at offset 0,
// k + 1 bytes at any other offset.  Pressed against a guard page on either
// side, a read or write of one byte more faults; the bits around the CRC
// field keep their values.
TEST(FixedBits, DestinationAgainstGuardPages)
{
    std::mt19937_64 rng(13);
    GuardedRegion region(4096);
    for (const BitFn &f : bit_fns) {
        for (int32_t dst_off = 0; dst_off < 72; dst_off++) {
            for (int32_t bit_len : {1, 8, 13, 72}) {
                const std::vector<uint8_t> src = random_bytes(rng, 9);
                const size_t touched = static_cast<size_t>(dst_off == 0 ? f.k : f.k + 1);
                const std::vector<uint8_t> before = random_bytes(rng, touched);
                std::vector<uint8_t> want = before;
                const std::vector<uint8_t> msg = model_message(src.data(), 0, bit_len);
                model_place(ref::crc(msg.data(), msg.size(), f.poly, 0), f.k, want.data(), dst_off);
                for (bool at_end : {false, true}) {
                    // Each placement copies the old bytes in afresh, so the second call does not
                    // start from the result of the first.
                    uint8_t *dst = at_end ? region.at_end(before.data(), touched)
                                          : region.at_start(before.data(), touched);
                    ASSERT_EQ(f.fn(src.data(), 0, dst, dst_off, bit_len), zelOk);
                    ASSERT_EQ(std::vector<uint8_t>(dst, dst + touched), want)
                        << f.name << " dst_off " << dst_off << " bit_len " << bit_len
                        << (at_end ? " at the end" : " at the start");
                }
            }
        }
    }
}

// A destination over the source gets the CRC of the source as it was.
TEST(FixedBits, OverlappingDestination)
{
    std::mt19937_64 rng(9);
    for (const BitFn &f : bit_fns) {
        for (int trial = 0; trial < 400; trial++) {
            const int32_t bit_len = 1 + static_cast<int32_t>(rng() % 120);
            const int32_t nbytes = (bit_len + 7) / 8;
            const int32_t src_off = static_cast<int32_t>(rng() % 40);
            const int32_t dst_off = static_cast<int32_t>(rng() % 40);
            const int32_t at = static_cast<int32_t>(rng() % static_cast<uint64_t>(nbytes));
            // The CRC can start at the last source byte and cover three bytes after it, so the
            // buffer needs room behind the message.
            std::vector<uint8_t> buf = random_bytes(rng, static_cast<size_t>(nbytes + 4));

            std::vector<uint8_t> want = buf;
            // The model has to read buf before the call, which may overwrite part of the source.
            const std::vector<uint8_t> msg = model_message(buf.data(), src_off, bit_len);
            model_place(ref::crc(msg.data(), msg.size(), f.poly, 0), f.k, want.data() + at, dst_off);
            ASSERT_EQ(f.fn(buf.data(), src_off, buf.data() + at, dst_off, bit_len), zelOk);
            ASSERT_EQ(buf, want) << f.name << " bit_len " << bit_len << " at " << at;
        }
    }
}

} // namespace
