// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The TS 38.212 chain of zelmodel.h: base graph, segmentation, TB CRC and
// every code block's CRC24B against OpenAirInterface's vectors, the
// segmentation against the rules over every small A and random large ones,
// the round trip, every flipped bit found in its block with the syndrome
// the polynomial gives, and the statuses with nothing written on an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "guarded.h"
#include "nr_test_util.h"
#include "zeley8/catalogue.hpp"
#include "zelmodel.h"

namespace {

using namespace nr_test;

// Checks the 5G NR transport block chain of the library by comparing it with three sources: a
// stored set of vectors, a segmentation computed by separate test code, and CRCs of single bits
// stepped from the polynomial. The small helpers wrap the library calls with exactly sized buffers
// and a status check, so a test passes from A and a rate to a segmentation, to rows of code
// blocks, and back to the block with its syndromes and verdict. A segmentation must come first, as
// the later calls take their sizes from it. The vectors are read once and shared by the tests that
// loop over them.
zelmNrSegmentation segmentation_of(uint32_t A, Rate rate)
{
    zelmNrSegmentation seg{};
    EXPECT_EQ(zelmNrSegmentationOf(A, rate.num, rate.den, &seg), zelOk) << "A " << A;
    return seg;
}

size_t bytes_for(uint64_t bits)
{
    // Rounds up, so 9 bits need 2 bytes and 0 bits need none.
    return static_cast<size_t>((bits + 7) / 8);
}

// The code blocks of `a` in rows of ceil(K / 8) bytes.
std::vector<uint8_t> segment(const zelmNrSegmentation &seg, const std::vector<uint8_t> &a)
{
    // The row is sized by K, not K', so the filler bits have room too: for A 9000 at rate 1/2, K
    // is 4576 and a row takes 572 bytes, though K' is 4536 and would fit in 567.
    const size_t row_bytes = bytes_for(seg.K);
    std::vector<uint8_t> rows(seg.C * row_bytes);
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand in a
    // function that returns one. After a failure the caller still gets the rows, zero wherever
    // nothing was written.
    EXPECT_EQ(zelmNrSegment(&seg, a.data(), a.size(), rows.data(), rows.size(), row_bytes), zelOk);
    return rows;
}

struct Joined {
    std::vector<uint8_t> a;
    std::vector<uint64_t> syndromes;
    zelmNrVerdict verdict;
};

Joined desegment(const zelmNrSegmentation &seg, const std::vector<uint8_t> &rows, size_t row_bytes)
{
    // Both vectors have just the length the segmentation calls for, ceil(A / 8) bytes and C
    // syndromes, and start at zero like the verdict.
    Joined j{std::vector<uint8_t>(bytes_for(seg.A)), std::vector<uint64_t>(seg.C), {}};
    EXPECT_EQ(zelmNrDesegment(&seg, rows.data(), rows.size(), row_bytes, j.a.data(), j.a.size(),
                              j.syndromes.data(), j.syndromes.size(), &j.verdict),
              zelOk);
    return j;
}

// a with the bits after a(A-1) in its last byte cleared, as the library writes it.
std::vector<uint8_t> cleared_tail(std::vector<uint8_t> a, uint32_t A)
{
    // The low byte of the shifted mask keeps the first A % 8 bits: for A % 8 = 3, 0xFF00 >> 3 is
    // 0x1FE0 and its low byte 0xE0 keeps the top three. When A is a multiple of 8 the mask's low
    // byte would be 0 and wipe a full byte of data, hence the condition.
    if (A % 8 != 0)
        a.back() = static_cast<uint8_t>(a.back() & (0xFF00u >> (A % 8)));
    return a;
}

bool all_zero(const std::vector<uint64_t> &v)
{
    // True for an empty vector as well.
    return std::all_of(v.begin(), v.end(), [](uint64_t x) { return x == 0; });
}

const std::vector<Vector> &vectors()
{
    // Initialised on the first call and kept for the rest of the program. If reading throws, the
    // static stays uninitialised and the next call tries again.
    static const std::vector<Vector> all = read_vectors();
    return all;
}

TEST(NrVectors, TheTransportBlockIsTheHeadersStream)
{
    // Pins the generator itself before other tests build on it; the first bit of the stream is the
    // most significant bit of the constant.
    const std::vector<uint8_t> a = transport_block(64);
    EXPECT_EQ(field_at(a, 0, 64), 0xc7c56954d039ac25u);
    // The tests that loop over the vectors would pass on an empty or shortened file, so the number
    // of lines is fixed here.
    ASSERT_EQ(vectors().size(), 773u) << "data lines of " ZEL_NR_SEGMENTATION;
}

// Every line: the parameters, or the refusal with nothing written; the
// rules as written in the test agree with the file too.
TEST(NrVectors, SegmentationAgreesWithOpenAirInterface)
{
    for (const Vector &v : vectors()) {
        // A line holds one CRC for each code block and can grow long, so only its start goes into
        // the failure message.
        SCOPED_TRACE(v.line.substr(0, 120));
        const Expected e = expected_segmentation(v.A, v.rate);
        // Compares the test's own rules with the file, without the library, so that a disagreement
        // can be told apart from a library error.
        EXPECT_EQ(e.defined, !v.refused);
        zelmNrSegmentation seg;
        // A known byte pattern rather than zeros, so that a field written as 0 on a refusal shows
        // up too.
        std::memset(&seg, 0x5A, sizeof seg);
        const zelResult status = zelmNrSegmentationOf(v.A, v.rate.num, v.rate.den, &seg);
        if (v.refused) {
            EXPECT_EQ(status, zelmErrSegmentation);
            zelmNrSegmentation pattern;
            std::memset(&pattern, 0x5A, sizeof pattern);
            EXPECT_EQ(std::memcmp(&seg, &pattern, sizeof seg), 0) << "written on a refusal";
            // A refusal leaves only the pattern in seg, so there are no fields to compare.
            continue;
        }
        ASSERT_EQ(status, zelOk);
        EXPECT_EQ(seg.A, v.A);
        EXPECT_EQ(seg.L, v.L);
        EXPECT_EQ(seg.B, v.B);
        EXPECT_EQ(seg.baseGraph, static_cast<int32_t>(v.bg));
        EXPECT_EQ(seg.C, v.C);
        // A single block carries no CRC24B of its own; its Lcb is 0.
        EXPECT_EQ(seg.Lcb, v.C > 1 ? 24u : 0u);
        EXPECT_EQ(seg.Kprime, v.Kp);
        EXPECT_EQ(seg.K, v.K);
        EXPECT_EQ(seg.Zc, v.Zc);
        EXPECT_EQ(seg.F, v.F);
        // Confirms that the line lists one CRC per block, which the test of the code blocks relies
        // on when it indexes cb_crc by block.
        EXPECT_EQ(v.cb_crc.size(), v.C > 1 ? v.C : 0u);
    }
}

// Every line: the TB CRC; on the segmentable ones every code block's bits
// (its share of b, its CRC24B, zero filler and padding), then the way back.
TEST(NrVectors, CrcsAndCodeBlocksAgreeWithOpenAirInterface)
{
    for (const Vector &v : vectors()) {
        SCOPED_TRACE(v.line.substr(0, 120));
        const std::vector<uint8_t> a = transport_block(v.A);
        // One byte more than the result needs. The call is told the full size, so its length check
        // does not keep it off the last byte; the 0xA5 there shows whether it wrote more than
        // ceil(B / 8) bytes.
        std::vector<uint8_t> b(bytes_for(v.A + v.L) + 1, 0xA5);
        uint64_t tb_crc = 0;
        ASSERT_EQ(zelmNrAttachTbCrc(a.data(), a.size(), v.A, b.data(), b.size(), &tb_crc), zelOk);
        EXPECT_EQ(tb_crc, v.tb_crc);
        for (uint32_t i = 0; i < v.A; i++)
            ASSERT_EQ(bit_at(b, i), bit_at(a, i)) << "b bit " << i;
        EXPECT_EQ(field_at(b, v.A, v.L), v.tb_crc);
        // The bits between B and the end of the last byte: for A 9 and L 16, B is 25 and bits 25
        // to 31 must be zero.
        for (size_t i = v.A + v.L; i < 8 * bytes_for(v.A + v.L); i++)
            ASSERT_FALSE(bit_at(b, i)) << "padding bit " << i;
        EXPECT_EQ(b.back(), 0xA5) << "beyond ceil(B / 8) bytes";
        // The TB CRC does not depend on the segmentation, so refused lines are checked up to here
        // and go no further.
        if (v.refused)
            continue;

        const zelmNrSegmentation seg = segmentation_of(v.A, v.rate);
        const std::vector<uint8_t> rows = segment(seg, a);
        // The share is the part of b that one block carries, K' less its CRC24B. Block r starts at
        // bit r * share of b, and C shares make up B exactly: for A 9000 at rate 1/2 there are two
        // of 4512 bits in a b of 9024.
        const size_t row_bytes = bytes_for(seg.K), share = seg.Kprime - seg.Lcb;
        for (uint32_t r = 0; r < seg.C; r++) {
            const std::vector<uint8_t> row(rows.begin() + r * row_bytes, rows.begin() + (r + 1) * row_bytes);
            for (size_t i = 0; i < share; i++)
                ASSERT_EQ(bit_at(row, i), bit_at(b, r * share + i)) << "block " << r << " bit " << i;
            // With one block the line lists no block CRCs, and cb_crc[r] would read past an empty
            // vector.
            if (seg.C > 1) {
                EXPECT_EQ(field_at(row, share, 24), v.cb_crc[r]) << "block " << r;
            }
            // Runs to the end of the row's last byte, so it takes in the F filler bits from K' to
            // K and whatever bits are left over when K is not a multiple of 8.
            for (size_t i = seg.Kprime; i < 8 * row_bytes; i++)
                ASSERT_FALSE(bit_at(row, i)) << "block " << r << " filler or padding bit " << i;
        }
        const Joined j = desegment(seg, rows, row_bytes);
        // Whole bytes can be compared without clearing a tail, because transport_block leaves the
        // bits after a(A-1) at zero.
        EXPECT_EQ(j.a, a);
        EXPECT_TRUE(all_zero(j.syndromes));
        EXPECT_EQ(j.verdict.tbSyndrome, 0u);
        EXPECT_EQ(j.verdict.failedBlocks, 0u);
        EXPECT_EQ(j.verdict.passed, 1u);
    }
}

// 7.2.2 at its edges, R compared exactly.
TEST(NrChain, BaseGraphAtTheEdges)
{
    struct Case {
        uint32_t A, num, den;
        int32_t bg;
    };
    // The entries come mostly in pairs around a limit. At A 3824, 1372/2048 gives 137200 <= 137216
    // and base graph 2, while 1373/2048 gives 137300 and base graph 1. The rate 1/4 is tried at A
    // 3826 and not 3825: there B would be 3849 in two blocks, which is odd, and the library would
    // refuse it instead of naming a graph.
    const Case cases[] = {
        {292, 1, 1, 2},          {293, 1, 1, 1},         {293, 67, 100, 2},       {293, 671, 1000, 1},
        {3824, 67, 100, 2},      {3824, 6701, 10000, 1}, {3824, 1372, 2048, 2},   {3824, 1373, 2048, 1},
        {3825, 67, 100, 1},      {3826, 1, 4, 2},        {3825, 2501, 10000, 1},  {1001480, 1, 4, 2},
        {1001480, 1, 5, 2},      {1001480, 257, 1024, 1}, {1, 1, 1, 2},           {24, 948, 1024, 2},
    };
    for (const Case &c : cases) {
        zelmNrSegmentation seg{};
        ASSERT_EQ(zelmNrSegmentationOf(c.A, c.num, c.den, &seg), zelOk) << c.A;
        EXPECT_EQ(seg.baseGraph, c.bg) << "A " << c.A << " R " << c.num << "/" << c.den;
    }
}

void expect_rules(uint32_t A, Rate rate)
{
    // The expected values come from the test's own rules, so any A and rate can be checked without
    // a stored vector. The assertions are fatal to this helper only: it returns, and the caller's
    // loop goes on with the next A.
    const Expected e = expected_segmentation(A, rate);
    zelmNrSegmentation seg{};
    const zelResult status = zelmNrSegmentationOf(A, rate.num, rate.den, &seg);
    const zelResult want_status = e.defined ? zelResult{zelOk} : zelResult{zelmErrSegmentation};
    ASSERT_EQ(status, want_status) << "A " << A << " R " << rate.num << "/" << rate.den;
    if (!e.defined)
        return;
    // The initialiser is positional and the comparison takes the whole struct at once, so the
    // order here must follow the declaration of zelmNrSegmentation.
    const zelmNrSegmentation want{A, e.L, e.B, static_cast<int32_t>(e.bg), e.C, e.Lcb, e.Kp, e.K, e.Zc, e.F};
    ASSERT_EQ(std::memcmp(&seg, &want, sizeof seg), 0) << "A " << A << " R " << rate.num << "/" << rate.den;
    // What the library derives it must also accept, since its other functions refuse a
    // segmentation that fails this check.
    EXPECT_EQ(zelmNrCheckSegmentation(&seg), zelOk);
}

// Every A up to four bg 2 blocks at both sides of each rate threshold, and
// random A up to the largest.
TEST(NrChain, SegmentationFollowsTheRules)
{
    // 67/100 lies on the upper threshold and 68/100 just above it; 1/4 lies on the lower one, with
    // 1/5 below and 1/2 above.
    const Rate rates[] = {{1, 5}, {1, 4}, {1, 2}, {67, 100}, {68, 100}, {9, 10}, {1, 1}};
    for (uint32_t A = 1; A <= 4 * 3840; A++)
        for (const Rate &r : rates)
            expect_rules(A, r);
    std::mt19937_64 rng(38212);
    for (int i = 0; i < 200000; i++) {
        // The inner modulus is a random power of two, which spreads A over the orders of magnitude
        // instead of leaving nearly every draw large. Adding 1 after the last modulus keeps A
        // between 1 and ZELM_NR_MAX_TB_BITS.
        const uint32_t A = 1 + static_cast<uint32_t>(rng() % (uint64_t{1} << (rng() % 32))) % ZELM_NR_MAX_TB_BITS;
        const uint32_t den = 1 + static_cast<uint32_t>(rng() % 4096);
        // The numerator falls between 1 and den, so the rate is above 0 and at most 1 and the call
        // cannot fail on the rate.
        expect_rules(A, {1 + static_cast<uint32_t>(rng() % den), den});
    }
    // The last A tried is the maximum itself.
    for (uint32_t A = ZELM_NR_MAX_TB_BITS - 2000; A != ZELM_NR_MAX_TB_BITS + 1; A++)
        expect_rules(A, {1, 2});
}

// A segmentable A near `A`, for rate r.
uint32_t segmentable_near(uint32_t A, Rate r)
{
    // Only goes upwards, and ends soon: a single block is always segmentable, and with C blocks B
    // reaches a multiple of C within a few steps. At rate 1/4, 3825 gives B 3849 for two blocks
    // and is passed over, and 3826 with B 3850 is returned. There is no upper limit here, so the
    // caller must start well below the largest A.
    while (!expected_segmentation(A, r).defined)
        A++;
    return A;
}

// Random blocks, bits beyond a(A-1) random too: rows at a wider stride
// leave the bytes between them alone; the way back reads rows of K' bits
// or rows whose filler is ones.
TEST(NrChain, RoundTrip)
{
    std::mt19937_64 rng(5022);
    for (int trial = 0; trial < 300; trial++) {
        const Rate rate{1 + static_cast<uint32_t>(rng() % 10), 10};
        // The first 200 trials stay at a few blocks; the others may reach dozens.
        const uint32_t A = segmentable_near(1 + static_cast<uint32_t>(rng() % (trial < 200 ? 12000 : 200000)), rate);
        SCOPED_TRACE("A " + std::to_string(A) + " R " + std::to_string(rate.num) + "/10");
        const zelmNrSegmentation seg = segmentation_of(A, rate);
        std::vector<uint8_t> a(bytes_for(A));
        for (auto &byte : a)
            byte = static_cast<uint8_t>(rng());

        // The stride is 0 to 3 bytes wider than a row, so the tight case is drawn as well.
        const size_t k_bytes = bytes_for(seg.K), stride = k_bytes + rng() % 4;
        // Prefilled so that a write between the rows can be seen.
        std::vector<uint8_t> wide(seg.C * stride, 0xC3);
        ASSERT_EQ(zelmNrSegment(&seg, a.data(), a.size(), wide.data(), wide.size(), stride), zelOk);
        const std::vector<uint8_t> rows = segment(seg, a);
        for (uint32_t r = 0; r < seg.C; r++) {
            ASSERT_TRUE(std::equal(rows.begin() + r * k_bytes, rows.begin() + (r + 1) * k_bytes,
                                   wide.begin() + r * stride));
            for (size_t i = k_bytes; i < stride; i++)
                ASSERT_EQ(wide[r * stride + i], 0xC3) << "between rows";
        }

        // The random bits after a(A-1) are not part of the block and do not come back.
        const std::vector<uint8_t> want = cleared_tail(a, A);
        for (const auto &[stride_used, blocks] : {std::pair{stride, wide}, std::pair{k_bytes, rows}}) {
            const Joined j = desegment(seg, blocks, stride_used);
            EXPECT_EQ(j.a, want);
            EXPECT_TRUE(all_zero(j.syndromes));
            EXPECT_EQ(j.verdict.passed, 1u);
        }

        // For reading, a row need only hold K' bits, since the filler carries nothing. Both
        // layouts built below must therefore give the same block as the full rows.
        const size_t kp_bytes = bytes_for(seg.Kprime);
        std::vector<uint8_t> short_rows(seg.C * kp_bytes), filled = rows;
        for (uint32_t r = 0; r < seg.C; r++) {
            std::vector<uint8_t> row(kp_bytes);
            // Copied bit by bit from the row's start at bit r * 8 * k_bytes; what is left of the
            // last byte after K' stays zero.
            for (size_t i = 0; i < seg.Kprime; i++)
                set_bit(row, i, bit_at(rows, r * 8 * k_bytes + i));
            std::copy(row.begin(), row.end(), short_rows.begin() + r * kp_bytes);
            // Filler turned to ones must not change the result, which shows that the way back
            // takes no notice of it.
            for (size_t i = seg.Kprime; i < seg.K; i++)
                set_bit(filled, r * 8 * k_bytes + i, true);
        }
        for (const auto &[stride_used, blocks] : {std::pair{kp_bytes, short_rows}, std::pair{k_bytes, filled}}) {
            const Joined j = desegment(seg, blocks, stride_used);
            EXPECT_EQ(j.a, want);
            EXPECT_EQ(j.verdict.passed, 1u);
        }
    }
}

// Every buffer against a guard page at its start and at its end: the way
// out and back read and write nothing beyond a, the rows and the syndromes,
// for one to nine blocks (every remainder of the blocks that go four at a
// time), shares of whole bytes or not, both base graphs.
TEST(NrChain, StaysInsideItsBuffers)
{
    std::mt19937_64 rng(9);
    for (const Rate rate : {Rate{9, 10}, Rate{1, 5}}) {
        // The largest code block of the base graph meant for the rate. With one block A is below
        // 293, so rate 9/10 takes base graph 2 there too; from two blocks on it takes base graph
        // 1.
        const uint32_t kcb = rate.num == 9 ? 8448 : 3840;
        for (uint32_t blocks = 1; blocks <= 9; blocks++) {
            for (uint32_t extra : {0u, 1u, 5u, 77u}) {
                // A full code block carries kcb - 24 bits of b, so this fills blocks - 1 of them
                // and puts a little over 100 bits in one more. For two blocks at rate 9/10 it
                // starts at A 8524, where B is 8548 and C is 2. The extras vary whether the share
                // is a whole number of bytes.
                const uint32_t A = segmentable_near((kcb - 24) * (blocks - 1) + 100 + extra, rate);
                SCOPED_TRACE("A " + std::to_string(A) + " R " + std::to_string(rate.num) + "/" +
                             std::to_string(rate.den));
                const zelmNrSegmentation seg = segmentation_of(A, rate);
                std::vector<uint8_t> a(bytes_for(A));
                for (auto &byte : a)
                    byte = static_cast<uint8_t>(rng());
                const std::vector<uint8_t> rows = segment(seg, a);
                // The run in ordinary memory gives the values that the guarded runs must repeat.
                const Joined want = desegment(seg, rows, bytes_for(seg.K));
                // A buffer laid against the end shows accesses past its last byte, and one laid
                // against the start shows those before its first.
                for (bool at_end : {false, true}) {
                    const auto place = [at_end](GuardedRegion &region, const std::vector<uint8_t> &v) {
                        return at_end ? region.at_end(v.data(), v.size()) : region.at_start(v.data(), v.size());
                    };
                    // Each buffer has a region of its own with its exact size, so running out of
                    // one cannot land unseen in another.
                    GuardedRegion a_region(a.size()), rows_region(rows.size()), back_region(a.size()),
                        syndromes_region(seg.C * sizeof(uint64_t));
                    const uint8_t *guarded_a = place(a_region, a);
                    uint8_t *guarded_rows = place(rows_region, std::vector<uint8_t>(rows.size()));
                    ASSERT_EQ(zelmNrSegment(&seg, guarded_a, a.size(), guarded_rows, rows.size(), bytes_for(seg.K)),
                              zelOk);
                    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), guarded_rows));

                    uint8_t *back = place(back_region, std::vector<uint8_t>(a.size()));
                    // The size is a multiple of 8, so a buffer that ends on a page boundary is
                    // still aligned for uint64_t.
                    auto *syndromes = reinterpret_cast<uint64_t *>(
                        place(syndromes_region, std::vector<uint8_t>(seg.C * sizeof(uint64_t))));
                    zelmNrVerdict verdict{};
                    ASSERT_EQ(zelmNrDesegment(&seg, guarded_rows, rows.size(), bytes_for(seg.K), back, a.size(),
                                              syndromes, seg.C, &verdict),
                              zelOk);
                    EXPECT_TRUE(std::equal(want.a.begin(), want.a.end(), back));
                    EXPECT_TRUE(std::equal(want.syndromes.begin(), want.syndromes.end(), syndromes));
                    EXPECT_EQ(verdict.passed, 1u);
                }
            }
        }
    }
}

TEST(NrChain, AttachInPlace)
{
    std::mt19937_64 rng(721);
    // Lengths on both sides of a byte boundary, and 3824 and 3825, between which the CRC grows
    // from 16 to 24 bits.
    for (uint32_t A : {1u, 7u, 8u, 9u, 291u, 3824u, 3825u, 3831u, 100001u}) {
        // Four bytes beyond a: a 24-bit CRC takes three of them and a 16-bit one two, so at least
        // one is left to show that nothing past the result is touched.
        std::vector<uint8_t> a(bytes_for(A) + 4);
        for (auto &byte : a)
            byte = static_cast<uint8_t>(rng());
        std::vector<uint8_t> b(a.size()), in_place = a;
        // Different starting values, so that the two cannot agree merely because neither was
        // written.
        uint64_t crc = 0, crc_in_place = 1;
        ASSERT_EQ(zelmNrAttachTbCrc(a.data(), bytes_for(A), A, b.data(), b.size(), &crc), zelOk);
        ASSERT_EQ(zelmNrAttachTbCrc(in_place.data(), bytes_for(A), A, in_place.data(), in_place.size(),
                                    &crc_in_place),
                  zelOk);
        EXPECT_EQ(crc_in_place, crc) << A;
        const size_t written = bytes_for(A + (A > 3824 ? 24 : 16));
        EXPECT_TRUE(std::equal(b.begin(), b.begin() + written, in_place.begin())) << A;
        // Compared with the original a, as the bytes after the result must keep their old
        // contents.
        EXPECT_TRUE(std::equal(a.begin() + written, a.end(), in_place.begin() + written)) << A;
    }
}

const zel::Model &catalogue_model(const char *name)
{
    // Throws on an unknown name, so that a misspelling ends the test with the name in the message
    // instead of a null dereference.
    const zel::Model *m = zel::find_model(name);
    if (m == nullptr)
        throw std::runtime_error(std::string("no catalogue model ") + name);
    return *m;
}

// Flips bit i of code block r and checks what the way back finds: a data
// bit (of a or of the TB CRC) fails the block by the CRC24B of that single
// bit and the TB CRC by its own single-bit CRC or that field bit; a CRC24B
// bit fails the block by that bit alone; a filler bit is not read.
class Flips {
public:
    // Prepares the unflipped rows and two tables of expected syndromes, so that each check costs
    // only one pass back. The CRC of two blocks XORed is the XOR of their CRCs when the register
    // starts at 0, so one flipped bit gives the same syndrome whatever the data. The TB table
    // covers the A bits of a, and the CRC24B table the share bits of one block.
    Flips(const zelmNrSegmentation &seg, const std::vector<uint8_t> &a)
        : seg_(seg), a_(a), rows_(segment(seg, a)), row_bytes_(bytes_for(seg.K)), share_(seg.Kprime - seg.Lcb),
          tb_single_(single_bit_crcs(catalogue_model(seg.L == 24 ? "gCRC24A" : "gCRC16"), seg.A)),
          cb_single_(single_bit_crcs(catalogue_model("gCRC24B"), share_))
    {
    }

    void check(uint32_t r, size_t i) const
    {
        SCOPED_TRACE("block " + std::to_string(r) + " bit " + std::to_string(i));
        // Works on a copy, so checks do not add up and may come in any order.
        std::vector<uint8_t> rows = rows_;
        flip_bit(rows, r * 8 * row_bytes_ + i);
        const Joined j = desegment(seg_, rows, row_bytes_);

        std::vector<uint8_t> want_a = a_;
        uint64_t block = 0, tb = 0;
        if (i < share_) {
            // The position in b of the flipped bit, which tells a bit of a from one of the TB CRC
            // field behind it.
            const size_t p = r * share_ + i;
            // The CRC24B covers the whole share, so a bit of the TB CRC that lies in it fails the
            // block just as a data bit does.
            block = seg_.C > 1 ? cb_single_[i] : 0;
            if (p < seg_.A) {
                tb = tb_single_[p];
                // The way back reports the error but does not mend it: the flipped bit is expected
                // in a.
                flip_bit(want_a, p);
            } else {
                // The field is held with its highest bit first, so a flip there shows as that bit
                // alone: for L 24, position A gives 1 << 23 and the last position gives 1.
                tb = uint64_t{1} << (seg_.L - 1 - (p - seg_.A));
            }
        } else if (i < seg_.Kprime) {
            // Reached only with several blocks. With one block the share equals K', so Lcb is not
            // 0 when it is used in this shift.
            block = uint64_t{1} << (seg_.Lcb - 1 - (i - share_));
        }
        // A lone block has no CRC24B, and its syndrome is that of the TB CRC.
        if (seg_.C == 1)
            block = tb;
        EXPECT_EQ(j.a, want_a);
        EXPECT_EQ(j.verdict.tbSyndrome, tb);
        for (uint32_t q = 0; q < seg_.C; q++)
            ASSERT_EQ(j.syndromes[q], q == r ? block : 0) << "syndrome of block " << q;
        // From K' on the bits are filler, and the result must be that of an untouched block.
        const bool found = i < seg_.Kprime;
        EXPECT_EQ(j.verdict.failedBlocks, found ? 1u : 0u);
        EXPECT_EQ(j.verdict.passed, found ? 0u : 1u);
    }

    // Every bit of a few blocks' edges: first, last of the share, the
    // CRC24B, the filler; and of the TB CRC field.
    void check_edges(uint32_t r) const
    {
        // Some of these may coincide: with one block the share ends at K', and without filler K'
        // equals K and is dropped by the bound below. Checking a bit twice does no harm.
        for (size_t i : {size_t{0}, size_t{1}, share_ - 1, share_, size_t{seg_.Kprime} - 1, size_t{seg_.Kprime},
                         size_t{seg_.K} - 1})
            if (i < seg_.K)
                check(r, i);
    }

    uint32_t count() const { return seg_.C; }
    size_t bits() const { return seg_.K; }
    size_t share() const { return share_; }

private:
    // Members are initialised in the order of their declaration, so share_ must stay ahead of
    // cb_single_, which takes its length from it.
    zelmNrSegmentation seg_;
    std::vector<uint8_t> a_, rows_;
    size_t row_bytes_, share_;
    std::vector<uint64_t> tb_single_, cb_single_;
};

// Every bit of every block of small segmentations, both base graphs, one
// to four blocks, K' - 24 a multiple of 8 or not.
TEST(NrChain, EveryFlippedBitIsFoundInItsBlock)
{
    struct Case {
        uint32_t A;
        Rate rate;
    };
    // 4000 at rate 1/5 gives two shares of 2012 bits, not whole bytes, and 9000 two of 4512, which
    // are. 11424 at rate 1/5 fills its three blocks completely: B is 11448, K' and K are both
    // 3840, and there is no filler.
    const Case cases[] = {{24, {1, 2}}, {291, {9, 10}}, {293, {9, 10}}, {1000, {1, 2}}, {3825, {9, 10}},
                          {4000, {1, 5}}, {9000, {1, 2}}, {9002, {1, 2}}, {11424, {1, 5}}, {15000, {1, 5}}};
    for (const Case &c : cases) {
        SCOPED_TRACE("A " + std::to_string(c.A));
        const zelmNrSegmentation seg = segmentation_of(c.A, c.rate);
        const Flips flips(seg, transport_block(c.A));
        for (uint32_t r = 0; r < flips.count(); r++)
            for (size_t i = 0; i < flips.bits(); i++)
                flips.check(r, i);
    }
}

// On every segmentable line of the vectors: the edges of the first two and
// last two blocks, and bits at random.
TEST(NrVectors, FlippedBitsAreFound)
{
    std::mt19937_64 rng(1107);
    for (const Vector &v : vectors()) {
        if (v.refused)
            continue;
        SCOPED_TRACE(v.line.substr(0, 120));
        const zelmNrSegmentation seg = segmentation_of(v.A, v.rate);
        const Flips flips(seg, transport_block(v.A));
        // With one block, seg.C - 2 wraps round to a huge unsigned value and the bound drops it;
        // with two, the same blocks are simply checked twice.
        for (uint32_t r : {0u, 1u, seg.C - 2, seg.C - 1})
            if (r < seg.C)
                flips.check_edges(r);
        // The bit may fall in the filler; check expects no failure then.
        for (int i = 0; i < 16; i++)
            flips.check(static_cast<uint32_t>(rng() % seg.C), rng() % seg.K);
    }
}

// Every argument wrong in turn, the outputs filled with a pattern first and
// compared after.
TEST(NrChain, StatusesAndNothingWritten)
{
    const zelmNrSegmentation seg = segmentation_of(9000, {1, 2});  // bg 1, C = 2
    ASSERT_EQ(seg.C, 2u);
    const std::vector<uint8_t> a = transport_block(seg.A);
    const size_t a_bytes = bytes_for(seg.A), k_bytes = bytes_for(seg.K), kp_bytes = bytes_for(seg.Kprime);
    const std::vector<uint8_t> rows = segment(seg, a);

    // Larger than any output needs, so that a refusal comes from the argument under test and not
    // from this buffer.
    std::vector<uint8_t> out(2 * k_bytes + 64, 0x5A);
    const std::vector<uint8_t> pattern = out;
    // One syndrome more than the two blocks need.
    uint64_t crc = 0x5A5A, syndromes[3] = {0x5A, 0x5A, 0x5A};
    zelmNrVerdict verdict{0x5A, 0x5A, 0x5A};
    zelmNrSegmentation filled;
    std::memset(&filled, 0x5A, sizeof filled);
    // Captures by reference, so every call sees the outputs as they are at that moment.
    const auto untouched = [&] {
        return out == pattern && crc == 0x5A5A && syndromes[0] == 0x5A && syndromes[1] == 0x5A &&
               verdict.tbSyndrome == 0x5A && verdict.failedBlocks == 0x5A && filled.A == 0x5A5A5A5Au;
    };
    const auto segment_into = [&](const zelmNrSegmentation *s, const uint8_t *src, size_t src_len, uint8_t *dst,
                                  size_t dst_len, size_t stride) {
        return zelmNrSegment(s, src, src_len, dst, dst_len, stride);
    };
    const auto desegment_into = [&](const zelmNrSegmentation *s, const uint8_t *src, size_t src_len, size_t stride,
                                    uint8_t *dst, size_t dst_len, uint64_t *syn, size_t count, zelmNrVerdict *ver) {
        return zelmNrDesegment(s, src, src_len, stride, dst, dst_len, syn, count, ver);
    };

    // The call is kept as a function and run later in the loop, where the outputs can be compared
    // straight after each one.
    struct Call {
        const char *what;
        zelResult want;
        std::function<zelResult()> call;
    };
    const zelmNrSegmentation *s = &seg;
    const uint8_t *ap = a.data(), *rp = rows.data();
    uint8_t *o = out.data();
    const size_t o_len = out.size(), r_len = rows.size();
    // Each entry spoils one argument of a call that is otherwise good. For A above the maximum the
    // lengths are given as all ones, so that only A can be at fault. A 7616 at 2/10 is refused
    // because B 7640 needs three blocks and does not divide by 3. The overflowing stride is half
    // the range of size_t: two rows of it wrap to 0, which a plain product would take for a size
    // that fits. Reading asks only for rows of ceil(K' / 8) bytes, hence kp_bytes in its short
    // cases.
    const std::vector<Call> calls = {
        {"SegmentationOf null", zelErrNullPointer, [&] { return zelmNrSegmentationOf(100, 1, 2, nullptr); }},
        {"SegmentationOf A 0", zelErrLength, [&] { return zelmNrSegmentationOf(0, 1, 2, &filled); }},
        {"SegmentationOf A max + 1", zelErrLength,
         [&] { return zelmNrSegmentationOf(ZELM_NR_MAX_TB_BITS + 1, 1, 2, &filled); }},
        {"SegmentationOf A all ones", zelErrLength, [&] { return zelmNrSegmentationOf(~0u, 1, 2, &filled); }},
        {"SegmentationOf rate 0", zelmErrCodeRate, [&] { return zelmNrSegmentationOf(100, 0, 2, &filled); }},
        {"SegmentationOf den 0", zelmErrCodeRate, [&] { return zelmNrSegmentationOf(100, 1, 0, &filled); }},
        {"SegmentationOf rate above 1", zelmErrCodeRate,
         [&] { return zelmNrSegmentationOf(100, 1025, 1024, &filled); }},
        {"SegmentationOf refused", zelmErrSegmentation, [&] { return zelmNrSegmentationOf(7616, 2, 10, &filled); }},
        {"Check null", zelErrNullPointer, [&] { return zelmNrCheckSegmentation(nullptr); }},
        {"Attach a null", zelErrNullPointer, [&] { return zelmNrAttachTbCrc(nullptr, a_bytes, seg.A, o, o_len, &crc); }},
        {"Attach b null", zelErrNullPointer,
         [&] { return zelmNrAttachTbCrc(ap, a_bytes, seg.A, nullptr, o_len, &crc); }},
        {"Attach crc null", zelErrNullPointer,
         [&] { return zelmNrAttachTbCrc(ap, a_bytes, seg.A, o, o_len, nullptr); }},
        {"Attach A 0", zelErrLength, [&] { return zelmNrAttachTbCrc(ap, a_bytes, 0, o, o_len, &crc); }},
        {"Attach A max + 1", zelErrLength,
         [&] { return zelmNrAttachTbCrc(ap, ~size_t{0}, ZELM_NR_MAX_TB_BITS + 1, o, ~size_t{0}, &crc); }},
        {"Attach a short", zelErrLength, [&] { return zelmNrAttachTbCrc(ap, a_bytes - 1, seg.A, o, o_len, &crc); }},
        {"Attach b short", zelErrLength,
         [&] { return zelmNrAttachTbCrc(ap, a_bytes, seg.A, o, bytes_for(seg.B) - 1, &crc); }},
        {"Segment seg null", zelErrNullPointer, [&] { return segment_into(nullptr, ap, a_bytes, o, o_len, k_bytes); }},
        {"Segment a null", zelErrNullPointer, [&] { return segment_into(s, nullptr, a_bytes, o, o_len, k_bytes); }},
        {"Segment blocks null", zelErrNullPointer,
         [&] { return segment_into(s, ap, a_bytes, nullptr, o_len, k_bytes); }},
        {"Segment a short", zelErrLength, [&] { return segment_into(s, ap, a_bytes - 1, o, o_len, k_bytes); }},
        {"Segment row short", zelErrLength, [&] { return segment_into(s, ap, a_bytes, o, o_len, k_bytes - 1); }},
        {"Segment blocks short", zelErrLength,
         [&] { return segment_into(s, ap, a_bytes, o, 2 * k_bytes - 1, k_bytes); }},
        {"Segment stride overflows", zelErrLength,
         [&] { return segment_into(s, ap, a_bytes, o, o_len, ~size_t{0} / 2 + 1); }},
        {"Desegment seg null", zelErrNullPointer,
         [&] { return desegment_into(nullptr, rp, r_len, k_bytes, o, o_len, syndromes, 3, &verdict); }},
        {"Desegment blocks null", zelErrNullPointer,
         [&] { return desegment_into(s, nullptr, r_len, k_bytes, o, o_len, syndromes, 3, &verdict); }},
        {"Desegment a null", zelErrNullPointer,
         [&] { return desegment_into(s, rp, r_len, k_bytes, nullptr, o_len, syndromes, 3, &verdict); }},
        {"Desegment syndromes null", zelErrNullPointer,
         [&] { return desegment_into(s, rp, r_len, k_bytes, o, o_len, nullptr, 3, &verdict); }},
        {"Desegment verdict null", zelErrNullPointer,
         [&] { return desegment_into(s, rp, r_len, k_bytes, o, o_len, syndromes, 3, nullptr); }},
        {"Desegment row short", zelErrLength,
         [&] { return desegment_into(s, rp, r_len, kp_bytes - 1, o, o_len, syndromes, 3, &verdict); }},
        {"Desegment blocks short", zelErrLength,
         [&] { return desegment_into(s, rp, 2 * kp_bytes - 1, kp_bytes, o, o_len, syndromes, 3, &verdict); }},
        {"Desegment a short", zelErrLength,
         [&] { return desegment_into(s, rp, r_len, k_bytes, o, a_bytes - 1, syndromes, 3, &verdict); }},
        {"Desegment syndromes short", zelErrLength,
         [&] { return desegment_into(s, rp, r_len, k_bytes, o, o_len, syndromes, 1, &verdict); }},
    };
    for (const Call &c : calls) {
        EXPECT_EQ(c.call(), c.want) << c.what;
        // The calls share their outputs, so the first message names the call that wrote, and later
        // ones may only repeat it.
        EXPECT_TRUE(untouched()) << c.what << " wrote";
    }

    // The exact lengths are enough.
    EXPECT_EQ(segment_into(s, ap, a_bytes, o, 2 * k_bytes, k_bytes), zelOk);
    std::vector<uint8_t> joined(a_bytes);
    EXPECT_EQ(desegment_into(s, rp, 2 * k_bytes, k_bytes, joined.data(), a_bytes, syndromes, 2, &verdict), zelOk);
    EXPECT_EQ(joined, a);
    EXPECT_EQ(verdict.passed, 1u);
}

// The two statuses of the chain are zelmodel's and no other status's.
TEST(NrChain, StatusesAreDistinct)
{
    const zelResult others[] = {zelOk,          zelWarnBitwiseFallback, zelErrPolyMismatch, zelErrLength,
                                zelErrNullPointer, zelErrBitOffset,     zelErrPolyDegree,   zelmErrWidth,
                                zelmErrParameter, zelmErrModel,         zelmErrReflected,   zelmErrName,
                                zelmErrIndex};
    for (zelResult ours : {zelResult{zelmErrSegmentation}, zelResult{zelmErrCodeRate}}) {
        // Together the bounds hold both statuses between -1199 and -1107.
        EXPECT_LE(ours, -1107);
        EXPECT_GT(ours, -1200);
        for (zelResult other : others)
            EXPECT_NE(ours, other);
    }
    EXPECT_NE(zelResult{zelmErrSegmentation}, zelResult{zelmErrCodeRate});
}

// A segmentation changed in any field, or of another base graph's sizes,
// is refused by every function that takes one.
TEST(NrChain, ChangedSegmentationsAreRefused)
{
    const zelmNrSegmentation seg = segmentation_of(9000, {1, 2});
    const std::vector<uint8_t> a = transport_block(seg.A), rows = segment(seg, a);
    std::vector<zelmNrSegmentation> changed;
    // Treats the struct as a row of 4-byte fields, so a field added later is covered without a
    // change here. The copies through memcpy avoid reading one type through a pointer to another.
    for (size_t field = 0; field < sizeof seg / sizeof(uint32_t); field++)
        for (int32_t delta : {-1, 1, 8}) {
            zelmNrSegmentation s = seg;
            uint32_t value;
            std::memcpy(&value, reinterpret_cast<const char *>(&s) + 4 * field, 4);
            // Unsigned addition, so -1 wraps to a decrement. A step of 8 leaves a bit count's
            // remainder modulo 8 unchanged, which a check of byte alignment alone would not
            // notice.
            value += static_cast<uint32_t>(delta);
            std::memcpy(reinterpret_cast<char *>(&s) + 4 * field, &value, 4);
            changed.push_back(s);
        }
    // At rate 1/5 the same A gives three blocks with K 3200 on base graph 2. The fields fit one
    // another until the graph is relabelled as 1.
    zelmNrSegmentation other_graph = segmentation_of(9000, {1, 5});
    other_graph.baseGraph = 1;
    changed.push_back(other_graph);
    // A struct that was never filled in, with C at 0.
    zelmNrSegmentation zero{};
    changed.push_back(zero);

    // Big enough even for the changed block counts: C + 8 makes ten rows, and at the stride of
    // 4096 used below they take 40960 of the 65536 bytes. The status can then only come from the
    // segmentation.
    std::vector<uint8_t> out(1 << 16, 0x5A);
    const std::vector<uint8_t> pattern = out;
    std::vector<uint64_t> syndromes(64, 0x5A);
    zelmNrVerdict verdict{0x5A, 0x5A, 0x5A};
    for (const zelmNrSegmentation &s : changed) {
        EXPECT_EQ(zelmNrCheckSegmentation(&s), zelmErrSegmentation);
        EXPECT_EQ(zelmNrSegment(&s, a.data(), a.size(), out.data(), out.size(), 4096), zelmErrSegmentation);
        EXPECT_EQ(zelmNrDesegment(&s, rows.data(), rows.size(), bytes_for(seg.K), out.data(), out.size(),
                                  syndromes.data(), syndromes.size(), &verdict),
                  zelmErrSegmentation);
        EXPECT_EQ(out, pattern);
        EXPECT_EQ(verdict.tbSyndrome, 0x5Au);
    }
    // The unchanged original still passes, so the refusals above come from the changes.
    EXPECT_EQ(zelmNrCheckSegmentation(&seg), zelOk);
}

} // namespace
