// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zel::nr::segmentation, segment and desegment: the vectors through the C++
// layer (the C x K bit matrix with its filler marked -1, the packed rows),
// the verdicts of a damaged block, zel::Error for every bad input, and many
// threads at once.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "cxx/cxx_test_util.h"
#include "nr_test_util.h"
#include "zeley8.hpp"

namespace {

using namespace nr_test;

zel::nr::CodeRate rate_of(const Vector &v)
{
    return {v.rate.num, v.rate.den};
}

TEST(CxxNrChain, VectorsAsBitMatrices)
{
    // ASSERT stops the whole test at the first mismatch while EXPECT goes on, so the trace names
    // the vector at fault, cut to its first 120 characters.
    for (const Vector &v : read_vectors()) {
        SCOPED_TRACE(v.line.substr(0, 120));
        // A refused vector must fail at the sizing step, so there are no blocks to compare and the
        // loop moves on.
        if (v.refused) {
            expect_error([&] { (void)zel::nr::segmentation(v.A, rate_of(v)); }, zelmErrSegmentation, "refused");
            continue;
        }
        const zel::nr::Segmentation s = zel::nr::segmentation(v.A, rate_of(v));
        ASSERT_EQ(s.baseGraph, static_cast<int32_t>(v.bg));
        ASSERT_EQ(s.K, v.K);
        ASSERT_EQ(s.Kprime, v.Kp);
        const std::vector<uint8_t> a = transport_block(v.A);
        const zel::nr::CodeBlocks blocks = zel::nr::segment(s, a);
        EXPECT_EQ(blocks.count(), v.C);
        EXPECT_EQ(blocks.filler(), v.F);
        EXPECT_EQ(blocks.row_bytes, (v.K + 7) / 8);

        const std::vector<int8_t> bits = blocks.bits();
        // The size is asserted before the row pointers below index into the matrix; C is widened
        // first so that the product is formed in size_t.
        ASSERT_EQ(bits.size(), size_t{v.C} * v.K);
        // With several blocks, the last 24 of the K' bits are the block's own CRC24B and the rest
        // is its share of the payload followed by the TB CRC. A single block has no CRC24B, so its
        // share is all K' bits.
        const size_t share = v.C > 1 ? v.Kp - 24 : v.Kp;
        for (size_t r = 0; r < v.C; r++) {
            const int8_t *row = bits.data() + r * v.K;
            for (size_t i = 0; i < share; i++) {
                const size_t p = r * share + i;
                // Bit p counts through the shares of all blocks in order. Below A it is a payload
                // bit; from there on it is a TB CRC bit, highest first: p = A reads bit L - 1 and
                // p = A + L - 1 reads bit 0.
                const bool want = p < v.A ? bit_at(a, p) : (v.tb_crc >> (v.L - 1 - (p - v.A))) & 1;
                ASSERT_EQ(row[i], want ? 1 : 0) << "block " << r << " bit " << i;
            }
            uint64_t cb_crc = 0;
            // Gathers the CRC24B highest bit first. For a single block share equals K', so nothing
            // is read. A stray -1 here would widen to all ones and spoil the comparison.
            for (size_t i = share; i < v.Kp; i++)
                cb_crc = cb_crc << 1 | static_cast<uint64_t>(row[i]);
            if (v.C > 1) {
                EXPECT_EQ(cb_crc, v.cb_crc[r]) << "block " << r;
            }
            for (size_t i = v.Kp; i < v.K; i++)
                ASSERT_EQ(row[i], -1) << "block " << r << " filler bit " << i;
        }

        const zel::nr::Desegmented back = zel::nr::desegment(blocks);
        EXPECT_EQ(back.a, a);
        EXPECT_TRUE(back.passed);
        EXPECT_TRUE(back.tb_passed());
        EXPECT_EQ(back.failed_blocks, 0u);
        for (size_t r = 0; r < v.C; r++)
            EXPECT_TRUE(back.block_passed(r));
    }
}

// One bit flipped in the share of one block, then one in another block's
// CRC24B: the verdicts follow the blocks.
TEST(CxxNrChain, VerdictsNameTheDamagedBlocks)
{
    const zel::nr::Segmentation s = zel::nr::segmentation(19992, {1, 2});  // bg 1, C = 3
    ASSERT_EQ(s.C, 3u);
    zel::nr::CodeBlocks blocks = zel::nr::segment(s, transport_block(s.A));
    // Mask 0x04 in byte 10 is bit 85 of the row, counted from the highest bit. It lies in the
    // share, so both block 1's CRC24B and the TB CRC over the joined shares must fail.
    blocks.row(1)[10] ^= 0x04;
    zel::nr::Desegmented back = zel::nr::desegment(blocks);
    EXPECT_FALSE(back.passed);
    EXPECT_FALSE(back.tb_passed());
    EXPECT_EQ(back.failed_blocks, 1u);
    EXPECT_TRUE(back.block_passed(0));
    EXPECT_FALSE(back.block_passed(1));
    EXPECT_TRUE(back.block_passed(2));

    // The same XOR restores block 1, leaving only the next flip as damage.
    blocks.row(1)[10] ^= 0x04;
    // Here K' = (19992 + 24 + 3 * 24) / 3 = 6696, so the last CRC bit is 6695: byte 836, mask
    // 0x01.
    const size_t crc_bit = s.Kprime - 1;  // p23 of block 2's CRC24B
    blocks.row(2)[crc_bit / 8] ^= static_cast<uint8_t>(0x80u >> (crc_bit % 8));
    back = zel::nr::desegment(blocks);
    EXPECT_FALSE(back.passed);
    // The CRC24B is not part of the joined transport block, so the TB CRC still holds while passed
    // is false because of the failed block.
    EXPECT_TRUE(back.tb_passed());
    EXPECT_EQ(back.failed_blocks, 1u);
    // Flipping the lowest CRC bit alone leaves a syndrome of exactly 1.
    EXPECT_EQ(back.syndromes, (std::vector<uint64_t>{0, 0, 1}));
    EXPECT_THROW((void)back.block_passed(3), std::out_of_range);

    // One block, no CRC24B: the TB CRC is its check.
    const zel::nr::Segmentation one = zel::nr::segmentation(100, {1, 2});
    zel::nr::CodeBlocks single = zel::nr::segment(one, transport_block(100));
    single.row(0)[0] ^= 0x80;
    back = zel::nr::desegment(single);
    EXPECT_FALSE(back.block_passed(0));
    EXPECT_EQ(back.syndromes[0], back.tb_syndrome);
    EXPECT_EQ(back.failed_blocks, 1u);
}

TEST(CxxNrChain, BadInputThrows)
{
    // Where size_t has 32 bits this sum wraps to 0, which the guard below skips because A = 0 is
    // already covered.
    const size_t too_long = size_t{std::numeric_limits<uint32_t>::max()} + 1;
    expect_error([] { (void)zel::nr::segmentation(0, {1, 2}); }, zelErrLength, "A 0");
    expect_error([] { (void)zel::nr::segmentation(ZELM_NR_MAX_TB_BITS + size_t{1}, {1, 2}); }, zelErrLength,
                 "A above the largest");
    if (too_long != 0) {
        expect_error([&] { (void)zel::nr::segmentation(too_long, {1, 2}); }, zelErrLength, "A beyond 32 bits");
    }
    expect_error([] { (void)zel::nr::segmentation(100, {0, 2}); }, zelmErrCodeRate, "rate 0");
    expect_error([] { (void)zel::nr::segmentation(100, {1, 0}); }, zelmErrCodeRate, "denominator 0");
    expect_error([] { (void)zel::nr::segmentation(100, {3, 2}); }, zelmErrCodeRate, "rate 3/2");
    // Rate 1/5 selects base graph 2, so 8432 + 24 bits need 3 blocks, and (8456 + 72) / 3 is not
    // whole.
    expect_error([] { (void)zel::nr::segmentation(8432, {1, 5}); }, zelmErrSegmentation, "K' not an integer");

    const zel::nr::Segmentation s = zel::nr::segmentation(9000, {1, 2});
    const std::vector<uint8_t> a = transport_block(s.A);
    const zel::nr::CodeBlocks blocks = zel::nr::segment(s, a);
    const std::span<const uint8_t> whole(a);
    expect_error([&] { (void)zel::nr::segment(s, whole.first(a.size() - 1)); }, zelErrLength, "a short");
    expect_error([&] { (void)zel::nr::segment(s, {}); }, zelErrLength, "a empty");
    zel::nr::Segmentation changed = s;
    // Only C changes, so it no longer agrees with the other fields. Both directions must report
    // that as a segmentation error.
    changed.C = 1u << 30;
    expect_error([&] { (void)zel::nr::segment(changed, a); }, zelmErrSegmentation, "C changed");
    expect_error([&] { (void)zel::nr::desegment(changed, blocks.packed, blocks.row_bytes); }, zelmErrSegmentation,
                 "C changed, way back");

    const std::span<const uint8_t> rows(blocks.packed);
    expect_error([&] { (void)zel::nr::desegment(s, rows.first(rows.size() - 1), blocks.row_bytes); }, zelErrLength,
                 "rows short");
    expect_error([&] { (void)zel::nr::desegment(s, {}, blocks.row_bytes); }, zelErrLength, "rows empty");
    // K' is 4536 for this block, or 567 bytes, so a row of 566 bytes cannot hold it.
    expect_error([&] { (void)zel::nr::desegment(s, rows, (s.Kprime + 7) / 8 - 1); }, zelErrLength,
                 "row shorter than K'");
    // The untouched arguments still decode, which ties each error above to the one argument that
    // was altered.
    EXPECT_EQ(zel::nr::desegment(s, rows, blocks.row_bytes).a, a);
}

// Threads segment and join blocks of their own at once; each finds what one
// thread found alone.
TEST(CxxNrChain, ThreadsAtOnce)
{
    // At rate 1/2 these run from a single block to 152 blocks. 9002 gives K' = 4537, so its shares
    // do not end on byte boundaries.
    const uint32_t sizes[] = {24, 293, 3825, 9002, 19992, 100008, 400008, 1277992};
    std::vector<zel::nr::CodeBlocks> alone;
    for (uint32_t A : sizes)
        alone.push_back(zel::nr::segment(zel::nr::segmentation(A, {1, 2}), transport_block(A)));
    // Each thread writes only its own element and the vector is never resized, so no lock is
    // needed.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; round++)
                for (size_t i = 0; i < std::size(sizes); i++) {
                    // Starting each thread at a different size makes different sizes overlap:
                    // thread 3 begins with 9002 and wraps round after 1277992.
                    const size_t k = (i + t) % std::size(sizes);
                    const zel::nr::CodeBlocks blocks =
                        zel::nr::segment(zel::nr::segmentation(sizes[k], {1, 2}), transport_block(sizes[k]));
                    const zel::nr::Desegmented back = zel::nr::desegment(blocks);
                    mismatches[t] += blocks.packed != alone[k].packed || !back.passed;
                }
        });
    // The threads hold references to these locals, so all must be joined before the counts are
    // read or the vectors go out of scope.
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < 8; t++)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace
