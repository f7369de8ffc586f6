// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Every code path of libzelmodel against the bit-serial reference: the test
// double reports each path's features before zelmBind, and the bound model
// must report that path.  Random models of every width and reflection,
// every length across the short-message code and the fold thresholds,
// every alignment, messages pressed against guard pages on both sides, and
// each call of the interface: whole messages, pieces, combination, bit
// strings, batches, check and residue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "guarded.h"
#include "model_test_util.h"

namespace {

using namespace model_test;

class ModelPath : public OnPath {};

INSTANTIATE_TEST_SUITE_P(Paths, ModelPath, ::testing::ValuesIn(paths), path_test_name);

constexpr size_t longest = 70000;

// The lengths of the one-shot differential: every one to 600, each side of
// the fold's thresholds and of powers of two to 4096, and a few long ones.
std::vector<size_t> differential_lengths()
{
    std::vector<size_t> lengths;
    for (size_t len = 0; len <= 600; len++)
        lengths.push_back(len);
    for (size_t power = 1024; power <= 4096; power *= 2)
        for (size_t len = power - 1; len <= power + 1; len++)
            lengths.push_back(len);
    for (size_t len : {size_t{8191}, size_t{16400}, size_t{65537}, longest})
        lengths.push_back(len);
    return lengths;
}

// The thresholds of the fold (and the lengths around them) that every
// alignment sees.
constexpr size_t threshold_lengths[] = {1,   2,   3,   4,   5,   6,   7,    8,    9,    10,   11,   12,   13,
                                        14,  15,  16,  31,  32,  33,  63,   64,   65,   127,  128,  129,  255,
                                        256, 257, 511, 512, 513, 1023, 1024, 1025, 2047, 2048, 2049, 4095, 4096, 4097};

// One copy of a message at each of the 64 alignments of a cache line.
class AlignedCopies {
public:
    explicit AlignedCopies(const std::vector<uint8_t> &msg)
        : stride_((msg.size() + 127) / 64 * 64), storage_(64 * stride_ + 64)
    {
        for (size_t a = 0; a < 64; a++)
            std::copy(msg.begin(), msg.end(), storage_.begin() + static_cast<ptrdiff_t>(offset(a)));
    }
    const uint8_t *at(size_t alignment) const { return storage_.data() + offset(alignment); }

private:
    // Copy a at a * stride + a bytes after the first 64-byte boundary.
    size_t offset(size_t alignment) const
    {
        const size_t first_line = (64 - reinterpret_cast<uintptr_t>(storage_.data()) % 64) % 64;
        return first_line + alignment * stride_ + alignment;
    }
    size_t stride_;
    std::vector<uint8_t> storage_;
};

struct Reflection {
    bool refin, refout;
    const char *name;
};

constexpr Reflection reflections[] = {
    {false, false, "Plain"}, {true, false, "Refin"}, {false, true, "Refout"}, {true, true, "RefinRefout"}};

void PrintTo(const Reflection &r, std::ostream *os)
{
    *os << r.name;
}

class ModelDifferential : public ::testing::TestWithParam<std::tuple<Path, Reflection>> {
protected:
    void SetUp() override { skip_unless_present(path()); }
    const Path &path() const { return std::get<0>(GetParam()); }
    const Reflection &reflection() const { return std::get<1>(GetParam()); }

private:
    FeatureSet features_{std::get<0>(GetParam()).features};
};

std::string differential_test_name(const ::testing::TestParamInfo<std::tuple<Path, Reflection>> &info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Paths, ModelDifferential,
                         ::testing::Combine(::testing::ValuesIn(paths), ::testing::ValuesIn(reflections)),
                         differential_test_name);

// zelmCRC_8u against the reference for a random model of every width: each
// length starting right after a guard page and ending right before one (so
// that a read outside the message faults; the start then takes every
// alignment as the length varies), and at a further alignment, which
// cycles with the length; the lengths about the thresholds at 16 of the 64
// alignments for each width, all 64 over every four widths.
TEST_P(ModelDifferential, OneShotEveryWidthLengthAndAlignment)
{
    const uint64_t seed = test_seed();
    SCOPED_TRACE(seed_note(seed));
    std::mt19937_64 rng(seed);
    const std::vector<size_t> lengths = differential_lengths();
    const std::vector<uint8_t> data = random_bytes(rng, longest);
    GuardedRegion front(longest), back(longest);
    const uint8_t *const at_front = front.at_start(data.data(), data.size());
    const AlignedCopies aligned(data);
    for (int width = 1; width <= 64; width++) {
        const Model m = random_model(rng, width, reflection().refin, reflection().refout);
        const zelmModel model = bind_on(m, path());
        const std::vector<uint64_t> want = model_ref::prefix_crcs(m, data.data(), data.size());
        for (size_t len : lengths) {
            const size_t alignment = (len + static_cast<size_t>(width)) % 64;
            ASSERT_EQ(crc_8u(model, at_front, len), ok(want[len])) << describe(m) << " len " << len << " after a guard";
            ASSERT_EQ(crc_8u(model, back.at_end(data.data(), len), len), ok(want[len]))
                << describe(m) << " len " << len << " before a guard";
            ASSERT_EQ(crc_8u(model, aligned.at(alignment), len), ok(want[len]))
                << describe(m) << " len " << len << " alignment " << alignment;
        }
        for (size_t len : threshold_lengths)
            for (size_t alignment = static_cast<size_t>(width) % 4; alignment < 64; alignment += 4)
                ASSERT_EQ(crc_8u(model, aligned.at(alignment), len), ok(want[len]))
                    << describe(m) << " len " << len << " alignment " << alignment;
    }
}

// Start, Update with random pieces (empty ones included, some with a null
// pointer), Finish: the CRC of the whole.  Finish midway gives the prefix's
// CRC and leaves the state to go on; a copy of the state goes on alike.
// Each piece lies in a block of its own exact size.
TEST_P(ModelPath, PiecesGiveTheCrcOfTheWhole)
{
    const uint64_t seed = test_seed();
    SCOPED_TRACE(seed_note(seed));
    std::mt19937_64 rng(seed);
    for (int trial = 0; trial < 256; trial++) {
        const int width = 1 + trial % 64;
        const Model m = random_model(rng, width, rng() & 1, rng() & 1);
        const zelmModel model = bind_on(m, GetParam());
        const size_t len = random_length(rng, longest);
        const std::vector<uint8_t> data = random_bytes(rng, len);
        const std::vector<uint64_t> want = model_ref::prefix_crcs(m, data.data(), len);

        zelmState states[2];
        int cur = 0;
        ASSERT_EQ(zelmStart(&model, &states[cur]), zelOk);
        ASSERT_EQ(finish(model, states[cur]), ok(want[0])) << describe(m) << " nothing given";
        size_t pos = 0;
        while (pos < len) {
            const size_t bounds[] = {0, 1, 16, 300, len};
            const size_t piece = std::min(len - pos, static_cast<size_t>(rng() % (bounds[rng() % 5] + 1)));
            const std::vector<uint8_t> copy(data.begin() + static_cast<ptrdiff_t>(pos),
                                            data.begin() + static_cast<ptrdiff_t>(pos + piece));
            const uint8_t *src = piece == 0 && rng() % 2 ? nullptr : copy.data();
            ASSERT_EQ(zelmUpdate_8u(&model, &states[cur], src, piece), zelOk) << describe(m);
            pos += piece;
            if (rng() % 4 == 0) {
                ASSERT_EQ(finish(model, states[cur]), ok(want[pos]))
                    << describe(m) << " after " << pos << " of " << len;
            }
            if (rng() % 8 == 0) {  // the state moves, the old place is overwritten
                std::memcpy(&states[1 - cur], &states[cur], sizeof(zelmState));
                std::memset(&states[cur], 0xA5, sizeof(zelmState));
                cur = 1 - cur;
            }
        }
        ASSERT_EQ(finish(model, states[cur]), ok(want[len])) << describe(m) << " len " << len;
    }
}

// zelmCombine of the CRCs of A and B is the CRC of A followed by B, B empty
// included.
TEST_P(ModelPath, CombineGivesTheCrcOfTheConcatenation)
{
    const uint64_t seed = test_seed();
    SCOPED_TRACE(seed_note(seed));
    std::mt19937_64 rng(seed);
    for (int trial = 0; trial < 512; trial++) {
        const int width = 1 + trial % 64;
        const Model m = random_model(rng, width, rng() & 1, rng() & 1);
        const zelmModel model = bind_on(m, GetParam());
        const size_t len_a = random_length(rng, 5000);
        const size_t len_b = trial % 8 == 0 ? 0 : random_length(rng, longest);
        const std::vector<uint8_t> a = random_bytes(rng, len_a), b = random_bytes(rng, len_b);
        const uint64_t crc_a = model_ref::crc(m, a.data(), len_a), crc_b = model_ref::crc(m, b.data(), len_b);
        const uint64_t want = model_ref::crc_of_concatenation(m, a.data(), len_a, b.data(), len_b);
        ASSERT_EQ(combine(model, crc_a, crc_b, len_b), ok(want))
            << describe(m) << " lengths " << len_a << " + " << len_b;
    }
}

// Lengths too long for any message: combining A, B, C either way round
// agrees, as it must for messages (every CRC value is some message's).
TEST_P(ModelPath, CombineOfHugeLengthsIsAssociative)
{
    const uint64_t seed = test_seed();
    SCOPED_TRACE(seed_note(seed));
    std::mt19937_64 rng(seed);
    for (int trial = 0; trial < 256; trial++) {
        const Model m = random_model(rng, 1 + trial % 64, rng() & 1, rng() & 1);
        const zelmModel model = bind_on(m, GetParam());
        const uint64_t mask = model_ref::mask(m.width);
        const uint64_t c1 = rng() & mask, c2 = rng() & mask, c3 = rng() & mask;
        const uint64_t len_b = 8 + (rng() >> (1 + rng() % 63)), len_c = 8 + (rng() >> (1 + rng() % 63));
        const Outcome bc = combine(model, c2, c3, len_c);
        const Outcome ab = combine(model, c1, c2, len_b);
        ASSERT_EQ(bc.status, zelOk);
        ASSERT_EQ(ab.status, zelOk);
        ASSERT_EQ(combine(model, ab.crc, c3, len_c), combine(model, c1, bc.crc, len_b + len_c))
            << describe(m) << " lengths " << len_b << " + " << len_c;
    }
}

// Bit strings in the order of TS 38.212 on models without refin: every bit
// length to 300, then random ones to 70 KB; the bytes start right after a
// guard page and end right before one, so that reading more than
// ceil(bits / 8) bytes faults; the unused low bits of the last byte random.
TEST_P(ModelPath, BitStringsInTs38212Order)
{
    const uint64_t seed = test_seed();
    SCOPED_TRACE(seed_note(seed));
    std::mt19937_64 rng(seed);
    GuardedRegion front(longest + 1), back(longest + 1);
    const std::vector<uint8_t> data = random_bytes(rng, longest + 1);
    const uint8_t *const at_front = front.at_start(data.data(), data.size());
    const auto check = [&](const Model &m, const zelmModel &model, uint64_t bits) {
        const size_t bytes = static_cast<size_t>((bits + 7) / 8);
        const Outcome want = ok(model_ref::crc_bits(m, data.data(), bits));
        ASSERT_EQ(crc_1u(model, at_front, bits), want) << describe(m) << " bits " << bits << " after a guard";
        ASSERT_EQ(crc_1u(model, back.at_end(data.data(), bytes), bits), want)
            << describe(m) << " bits " << bits << " before a guard";
    };
    int k = 0;
    for (int width : {1, 3, 6, 8, 11, 16, 24, 31, 32, 40, 63, 64}) {
        const Model m = random_model(rng, width, false, k++ & 1);
        const zelmModel model = bind_on(m, GetParam());
        for (uint64_t bits = 0; bits <= 300; bits++)
            ASSERT_NO_FATAL_FAILURE(check(m, model, bits));
    }
    for (int width = 1; width <= 64; width++) {
        const Model m = random_model(rng, width, false, rng() & 1);
        const zelmModel model = bind_on(m, GetParam());
        for (int i = 0; i < 4; i++)
            ASSERT_NO_FATAL_FAILURE(check(m, model, uint64_t{random_length(rng, longest)} * 8 + rng() % 8));
    }
}

// Packs bits (one per element) a0 first, most significant bit first.
std::vector<uint8_t> pack_bits(const std::vector<bool> &bits)
{
    std::vector<uint8_t> bytes((bits.size() + 7) / 8);
    for (size_t i = 0; i < bits.size(); i++)
        bytes[i / 8] |= static_cast<uint8_t>(bits[i] << (7 - i % 8));
    return bytes;
}

// The model's check value and residue from zelmCheck; a message followed
// by its CRC, as bytes (width a multiple of 8, refin == refout) or as bits
// (no refin), leaves the residue.
TEST_P(ModelPath, CheckAndResidueOfEveryWidth)
{
    const uint64_t seed = test_seed();
    SCOPED_TRACE(seed_note(seed));
    std::mt19937_64 rng(seed);
    for (int width = 1; width <= 64; width++) {
        for (int reflection = 0; reflection < 4; reflection++) {
            const Model m = random_model(rng, width, reflection & 1, reflection & 2);
            const zelmModel model = bind_on(m, GetParam());
            const uint64_t residue = model_ref::residue(m);
            uint64_t check = untouched, got_residue = untouched;
            ASSERT_EQ(zelmCheck(&model, &check, &got_residue), zelOk);
            EXPECT_EQ(check, model_ref::crc(m, check_digits, 9)) << describe(m);
            EXPECT_EQ(got_residue, residue) << describe(m);

            std::vector<uint8_t> msg = random_bytes(rng, random_length(rng, 3000));
            const uint64_t crc = model_ref::crc(m, msg.data(), msg.size());
            if (width % 8 == 0 && m.refin == m.refout) {
                const std::vector<uint8_t> sent = model_ref::crc_bytes(m, crc);
                msg.insert(msg.end(), sent.begin(), sent.end());
                EXPECT_EQ(crc_8u(model, msg.data(), msg.size()), ok(residue ^ m.xorout)) << describe(m);
            }
            if (!m.refin) {
                std::vector<bool> bits;
                const uint64_t bit_len = msg.size() * 8 - rng() % 8 * (msg.empty() ? 0 : 1);
                for (uint64_t i = 0; i < bit_len; i++)
                    bits.push_back((msg[i / 8] >> (7 - i % 8)) & 1);
                const uint64_t bits_crc = model_ref::crc_bits(m, msg.data(), bit_len);
                for (int i = 0; i < width; i++)
                    bits.push_back((bits_crc >> (m.refout ? i : width - 1 - i)) & 1);
                const std::vector<uint8_t> packed = pack_bits(bits);
                EXPECT_EQ(crc_1u(model, packed.data(), bits.size()), ok(residue ^ m.xorout)) << describe(m);
            }
        }
    }
}

// Batches of messages of different lengths, empty ones among them (some
// with a null pointer), each in a block of its own exact size: the CRCs of
// the reference and of one zelmCRC_8u per message; nothing
// written past the last CRC, nothing at all for an empty batch.
TEST_P(ModelPath, ManyMessagesOfDifferentLengths)
{
    const uint64_t seed = test_seed();
    SCOPED_TRACE(seed_note(seed));
    std::mt19937_64 rng(seed);
    for (int trial = 0; trial < 128; trial++) {
        const Model m = random_model(rng, 1 + trial % 64, rng() & 1, rng() & 1);
        const zelmModel model = bind_on(m, GetParam());
        const size_t count = trial % 16 == 0 ? 0 : 1 + rng() % 40;
        std::vector<std::vector<uint8_t>> msgs(count);
        std::vector<const uint8_t *> src(count + 1);
        std::vector<size_t> len(count + 1);
        std::vector<uint64_t> crc(count + 1, untouched);
        for (size_t i = 0; i < count; i++) {
            msgs[i] = random_bytes(rng, rng() % 4 == 0 ? 0 : random_length(rng, 20000));
            len[i] = msgs[i].size();
            src[i] = len[i] == 0 && rng() % 2 ? nullptr : msgs[i].data();
        }
        ASSERT_EQ(zelmCRCMany_8u(&model, src.data(), len.data(), count, crc.data()), zelOk) << describe(m);
        for (size_t i = 0; i < count; i++) {
            ASSERT_EQ(crc[i], model_ref::crc(m, msgs[i].data(), len[i]))
                << describe(m) << " message " << i << " of " << count << ", len " << len[i];
            ASSERT_EQ(crc_8u(model, src[i], len[i]), ok(crc[i])) << describe(m) << " message " << i << " alone";
        }
        ASSERT_EQ(crc[count], untouched) << describe(m) << " written past the last of " << count;
    }
}

// Batches made of runs of messages of one length (runs of four and more are
// computed side by side on the fold paths), CRC-32/ISCSI among the models:
// every run length 1..9, the lengths about the block and fold thresholds;
// in one run of each batch every message starts right after a guard page
// of its own, in another every one ends right before one.
TEST_P(ModelPath, ManyMessagesInRunsOfOneLength)
{
    const uint64_t seed = test_seed();
    SCOPED_TRACE(seed_note(seed));
    std::mt19937_64 rng(seed);
    constexpr size_t max_len = 4200, longest_run = 9;
    std::vector<std::unique_ptr<GuardedRegion>> after_guard, before_guard;
    for (size_t i = 0; i < longest_run; i++) {
        after_guard.push_back(std::make_unique<GuardedRegion>(max_len));
        before_guard.push_back(std::make_unique<GuardedRegion>(max_len));
    }
    const Model crc32c{32, 0x1EDC6F41, 0xFFFFFFFF, true, true, 0xFFFFFFFF};
    for (int trial = 0; trial < 192; trial++) {
        const Model m = trial % 8 == 0 ? crc32c : random_model(rng, 1 + trial % 64, rng() & 1, rng() & 1);
        const zelmModel model = bind_on(m, GetParam());
        std::vector<std::vector<uint8_t>> msgs;
        std::vector<const uint8_t *> src;
        std::vector<size_t> lengths;
        const size_t runs = 1 + rng() % 6;
        for (size_t r = 0; r < runs; r++) {
            const size_t run = 1 + (static_cast<size_t>(trial) + r) % longest_run;
            const size_t len = r % 3 == 0 ? threshold_lengths[rng() % std::size(threshold_lengths)]
                               : r % 3 == 1 ? rng() % 80
                                            : rng() % (max_len + 1);
            for (size_t i = 0; i < run; i++) {
                msgs.push_back(random_bytes(rng, len));
                lengths.push_back(len);
                const uint8_t *p = msgs.back().data();
                if (r == 0)
                    p = after_guard[i]->at_start(p, len);
                else if (r == 1)
                    p = before_guard[i]->at_end(p, len);
                src.push_back(len == 0 && rng() % 2 ? nullptr : p);
            }
        }
        std::vector<uint64_t> crc(msgs.size() + 1, untouched);
        ASSERT_EQ(zelmCRCMany_8u(&model, src.data(), lengths.data(), msgs.size(), crc.data()), zelOk);
        for (size_t i = 0; i < msgs.size(); i++)
            ASSERT_EQ(crc[i], model_ref::crc(m, msgs[i].data(), lengths[i]))
                << describe(m) << " message " << i << " of " << msgs.size() << ", len " << lengths[i];
        ASSERT_EQ(crc[msgs.size()], untouched) << describe(m) << " written past the last";
    }
}

// Short messages take the nibble table, alone below 3 bytes and side by
// side below 2: for every width and reflection, batches of runs of 1..9
// messages, each run of one length about those thresholds and the short
// fold's, or of any length to 100, so that table, short fold and block
// fold follow one another within a batch.
TEST_P(ModelDifferential, ManyMessagesAboutTheTableThresholds)
{
    const uint64_t seed = test_seed();
    SCOPED_TRACE(seed_note(seed));
    std::mt19937_64 rng(seed);
    constexpr size_t near_thresholds[] = {0, 1, 2, 3, 4, 8, 9, 15, 16, 17};
    for (int width = 1; width <= 64; width++) {
        const Model m = random_model(rng, width, reflection().refin, reflection().refout);
        const zelmModel model = bind_on(m, path());
        std::vector<std::vector<uint8_t>> msgs;
        while (msgs.size() < 48) {
            const size_t run = 1 + rng() % 9;
            const size_t len = rng() % 4 != 0 ? near_thresholds[rng() % std::size(near_thresholds)] : rng() % 101;
            for (size_t i = 0; i < run; i++)
                msgs.push_back(random_bytes(rng, len));
        }
        std::vector<const uint8_t *> src;
        std::vector<size_t> lengths;
        for (const std::vector<uint8_t> &msg : msgs) {
            src.push_back(msg.data());
            lengths.push_back(msg.size());
        }
        std::vector<uint64_t> crc(msgs.size(), untouched);
        ASSERT_EQ(zelmCRCMany_8u(&model, src.data(), lengths.data(), msgs.size(), crc.data()), zelOk);
        for (size_t i = 0; i < msgs.size(); i++)
            ASSERT_EQ(crc[i], model_ref::crc(m, msgs[i].data(), lengths[i]))
                << describe(m) << " message " << i << " of " << msgs.size() << ", len " << lengths[i];
    }
}

// CRC-32/ISCSI takes the crc32 instruction for short messages on the fold
// paths: every length to 600 against both guards and at 8 alignments; beside it the models that
// share its polynomial with other parameters, which must not be taken for it.
TEST_P(ModelPath, Crc32cAndItsNeighboursEveryLengthTo600)
{
    const uint64_t seed = test_seed();
    SCOPED_TRACE(seed_note(seed));
    std::mt19937_64 rng(seed);
    constexpr uint64_t poly = 0x1EDC6F41, ones = 0xFFFFFFFF;
    const uint64_t r = rng() & ones, s = rng() & ones;
    const Model models[] = {
        {32, poly, ones, true, true, ones}, {32, poly, 0, true, true, 0},      {32, poly, r, true, true, s},
        {32, poly, ones, true, false, ones}, {32, poly, ones, false, true, ones}, {32, poly, ones, false, false, ones},
    };
    constexpr size_t max_len = 600;
    const std::vector<uint8_t> data = random_bytes(rng, max_len);
    GuardedRegion front(max_len), back(max_len);
    const uint8_t *const at_front = front.at_start(data.data(), data.size());
    const AlignedCopies aligned(data);
    for (const Model &m : models) {
        const zelmModel model = bind_on(m, GetParam());
        const std::vector<uint64_t> want = model_ref::prefix_crcs(m, data.data(), max_len);
        for (size_t len = 0; len <= max_len; len++) {
            ASSERT_EQ(crc_8u(model, at_front, len), ok(want[len])) << describe(m) << " len " << len << " after a guard";
            ASSERT_EQ(crc_8u(model, back.at_end(data.data(), len), len), ok(want[len]))
                << describe(m) << " len " << len << " before a guard";
            for (size_t alignment = len % 8; alignment < 64; alignment += 8)
                ASSERT_EQ(crc_8u(model, aligned.at(alignment), len), ok(want[len]))
                    << describe(m) << " len " << len << " alignment " << alignment;
        }
        zelmState state;
        ASSERT_EQ(zelmStart(&model, &state), zelOk);
        for (size_t pos = 0; pos < max_len; pos += 7)
            ASSERT_EQ(zelmUpdate_8u(&model, &state, data.data() + pos, std::min<size_t>(7, max_len - pos)), zelOk);
        EXPECT_EQ(finish(model, state), ok(want[max_len])) << describe(m) << " in pieces of 7";
    }
}

// A bound model decides everything at zelmBind: with the double then
// reporting no features, no call queries it and the path stays.  A copy of
// the model's bytes computes the same.
TEST_P(ModelPath, BoundModelAsksNothingMoreAndCopies)
{
    const uint64_t seed = test_seed();
    SCOPED_TRACE(seed_note(seed));
    std::mt19937_64 rng(seed);
    const Model m = random_model(rng, 1 + static_cast<int>(rng() % 64), false, rng() & 1);
    const zelmModel model = bind_on(m, GetParam());
    const std::vector<uint8_t> msg = random_bytes(rng, 5000);
    const uint64_t want = model_ref::crc(m, msg.data(), msg.size());
    zelcoreDoubleSetFeatures(0);
    const int64_t queries = zelcoreDoubleCalls();

    auto copy = std::make_unique<zelmModel>();
    std::memcpy(copy.get(), &model, sizeof model);
    for (const zelmModel *bound : {&model, static_cast<const zelmModel *>(copy.get())}) {
        EXPECT_EQ(crc_8u(*bound, msg.data(), msg.size()), ok(want));
        EXPECT_EQ(crc_1u(*bound, msg.data(), msg.size() * 8), ok(want));
        zelmState state;
        EXPECT_EQ(zelmStart(bound, &state), zelOk);
        EXPECT_EQ(zelmUpdate_8u(bound, &state, msg.data(), msg.size()), zelOk);
        EXPECT_EQ(finish(*bound, state), ok(want));
        const uint8_t *src = msg.data();
        const size_t len = msg.size();
        uint64_t many = untouched;
        EXPECT_EQ(zelmCRCMany_8u(bound, &src, &len, 1, &many), zelOk);
        EXPECT_EQ(many, want);
        const uint64_t head = model_ref::crc(m, msg.data(), 1000), tail = model_ref::crc(m, msg.data() + 1000, 4000);
        EXPECT_EQ(combine(*bound, head, tail, 4000), ok(want));
        uint64_t check = untouched, residue = untouched;
        EXPECT_EQ(zelmCheck(bound, &check, &residue), zelOk);
        EXPECT_EQ(check, model_ref::crc(m, check_digits, 9));
        EXPECT_EQ(residue, model_ref::residue(m));
        EXPECT_EQ(path_of(*bound), GetParam().id);
    }
    EXPECT_EQ(zelcoreDoubleCalls(), queries) << "feature queries after zelmBind";
}

// Processor generations and the path each must get: the least features of
// a path, and sets that lack one of them.
struct Choice {
    const char *processor;
    uint64_t features;
    int32_t path;
};

const Choice choices[] = {
    {"NoFeatures", 0, zelmPathBitwise},
    {"Nehalem", sse42, zelmPathBitwise},
    {"ClmulWithoutSse42", westmere & ~ZEL_FEATURE_SSE42, zelmPathBitwise},
    {"Westmere", westmere, zelmPathFold128Sse},
    {"SandyBridge", sandy_bridge, zelmPathFold128Sse},
    {"Avx2WithoutBmi1", haswell & ~ZEL_FEATURE_BMI1, zelmPathFold128Sse},
    {"Avx2WithoutBmi2", haswell & ~ZEL_FEATURE_BMI2, zelmPathFold128Sse},
    {"VpclmulqdqWithoutAvx2", sandy_bridge | ZEL_FEATURE_VPCLMULQDQ, zelmPathFold128Sse},
    {"Haswell", haswell, zelmPathFold128Avx},
    {"SkylakeX", skylake_x, zelmPathFold128Avx},
    {"AlderLake", alder_lake, zelmPathFold256},
    {"Avx512FOnly", alder_lake | ZEL_FEATURE_AVX512F, zelmPathFold256},
    {"Avx512WithoutBw", ice_lake & ~ZEL_FEATURE_AVX512BW, zelmPathFold256},
    {"Avx512WithoutVl", ice_lake & ~ZEL_FEATURE_AVX512VL, zelmPathFold256},
    {"Avx512WithoutDq", ice_lake & ~ZEL_FEATURE_AVX512DQ, zelmPathFold256},
    {"IceLake", ice_lake, zelmPathFold512},
};

void PrintTo(const Choice &c, std::ostream *os)
{
    *os << c.processor;
}

class PathChoice : public ::testing::TestWithParam<Choice> {};

std::string choice_test_name(const ::testing::TestParamInfo<Choice> &info)
{
    return std::string(info.param.processor) + "_" + paths[info.param.path].name;
}

INSTANTIATE_TEST_SUITE_P(Processors, PathChoice, ::testing::ValuesIn(choices), choice_test_name);

// The path chosen, its name (the same as for the path's least features),
// and the right CRC on it; skipped when the double cannot report the
// processor's features here.
TEST_P(PathChoice, FeaturesGiveThePath)
{
    const Choice &c = GetParam();
    const std::string missing = missing_features(c.features);
    if (!missing.empty())
        GTEST_SKIP() << c.processor << " has " << missing << ", which this processor lacks";
    const uint64_t seed = test_seed();
    SCOPED_TRACE(seed_note(seed));
    std::mt19937_64 rng(seed);
    const Model models[] = {{32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF},
                            {32, 0x1EDC6F41, 0xFFFFFFFF, true, true, 0xFFFFFFFF},
                            random_model(rng)};
    const char *least_name = nullptr;
    {
        FeatureSet least(paths[c.path].features);
        const zelmModel model = bind(models[0]);
        int32_t path = -1;
        ASSERT_EQ(zelmPath(&model, &path, &least_name), zelOk);
        ASSERT_EQ(path, c.path);
    }
    FeatureSet features(c.features);
    const std::vector<uint8_t> msg = random_bytes(rng, 5000);
    for (const Model &m : models) {
        const zelmModel model = bind(m);
        int32_t path = -1;
        const char *name = nullptr;
        ASSERT_EQ(zelmPath(&model, &path, &name), zelOk);
        EXPECT_EQ(path, c.path) << describe(m);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, least_name);
        for (size_t len : {size_t{0}, size_t{3}, size_t{64}, size_t{5000}})
            EXPECT_EQ(crc_8u(model, msg.data(), len), ok(model_ref::crc(m, msg.data(), len)))
                << describe(m) << " len " << len;
    }
}

// With the double claiming every feature the processor has, zelmBind takes
// the best path whose features are all present; the five paths have five
// different names.
TEST(PathNames, BestPathOfThisProcessorAndDistinctNames)
{
    int32_t best = zelmPathBitwise;
    for (const Path &p : paths)
        if (missing_features(p.features).empty())
            best = p.id;
    const zelmModel model = bind({16, 0x1021, 0xFFFF, false, false, 0});
    EXPECT_EQ(path_of(model), best);

    std::vector<std::string> names;
    for (const Path &p : paths) {
        if (!missing_features(p.features).empty())
            continue;
        FeatureSet features(p.features);
        const zelmModel on_path = bind({16, 0x1021, 0xFFFF, false, false, 0});
        int32_t path = -1;
        const char *name = nullptr;
        ASSERT_EQ(zelmPath(&on_path, &path, &name), zelOk);
        ASSERT_EQ(path, p.id);
        ASSERT_NE(name, nullptr);
        EXPECT_NE(std::strlen(name), 0u);
        EXPECT_EQ(std::find(names.begin(), names.end(), name), names.end()) << name << " twice";
        names.emplace_back(name);
    }
}

} // namespace
