// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zel::crc(Model), zel::Crc, zel::combine and zel::crc_bits against the
// bit-at-a-time model reference: random models of every width 1..32, both
// reflections, lengths across the folding engine's thresholds and the
// reflection buffer's, with and without carry-less multiplication.
#include <gtest/gtest.h>

#include <cinttypes>

#include <functional>
#include <string>

#include "cxx_test_util.h"
#include "guarded.h"
#include "model_reference.h"
#include "test_util.h"
#include "zeley8.hpp"

namespace {

// Checks the zel CRC calls by computing each expected value a second way, mostly with the mref
// reference over the same bytes, and comparing. The tests draw their models from a generator or
// look them up in the catalogue. A test that uses random data seeds its own generator with a fixed
// number, so a failure comes back on the next run and no test depends on another. Later tests
// cover the refusals, with the status expected for each, and the ownership of model names.
const size_t lengths[] = {0, 1, 2, 7, 8, 15, 16, 17, 63, 64, 127, 128, 129, 255, 256, 1023, 1056, 4095, 4096, 4097, 9000};

TEST(CxxModel, RandomModelsMatchTheReference)
{
    std::mt19937_64 rng(51);
    // The longest length is 9000 and the start moves by at most 15, so 9016 bytes cover every
    // read.
    const std::vector<uint8_t> data = random_bytes(rng, 9016);
    // The generator is not reseeded between the two answers, so the second pass meets different
    // models.
    for (int32_t answer : {1, 0}) {
        FeatureAnswer feature(answer);
        for (int width = 1; width <= 64; width++) {
            for (int trial = 0; trial < 3; trial++) {
                const zel::Model m = random_model(rng, width);
                for (size_t len : lengths) {
                    // The random start lets the message begin at any of 16 alignments.
                    const uint8_t *msg = data.data() + rng() % 16;
                    const uint64_t want = mref::crc(m, msg, len);
                    ASSERT_EQ(zel::crc(m, std::span(msg, len)), want) << describe(m) << " len " << len;
                }
            }
        }
    }
}

// A batch gives what one call per message gives: runs of one length (the
// lockstep), mixed and empty messages, more than one chunk of the C call.
TEST(CxxModel, BatchesGiveTheCrcOfEachMessage)
{
    std::mt19937_64 rng(57);
    // A message starts at 17999 at most and is at most 1099 bytes long, so it ends by byte 19098.
    const std::vector<uint8_t> data = random_bytes(rng, 20000);
    for (int width = 1; width <= 64; width++) {
        const zel::Model m = random_model(rng, width);
        // The count may be 0, which makes the batch empty, and the common length may be 0 too.
        const size_t count = rng() % 150, common = rng() % 1100;
        std::vector<std::span<const uint8_t>> messages;
        for (size_t i = 0; i < count; i++) {
            // About two draws in three take the common length, so neighbours often form runs of
            // equal length, broken by messages of other lengths.
            const size_t len = rng() % 3 ? common : rng() % 1100;
            messages.push_back(std::span(data.data() + rng() % 18000, len));
        }
        // The extra last slot holds a marker. It shows that a results span longer than the batch
        // is accepted and that the surplus is left alone.
        std::vector<uint64_t> results(count + 1, 0x5A5A);
        zel::crc(m, messages, results);
        for (size_t i = 0; i < count; i++)
            ASSERT_EQ(results[i], mref::crc(m, messages[i].data(), messages[i].size())) << describe(m) << " #" << i;
        EXPECT_EQ(results[count], 0x5A5Au);
        // With an empty batch, count - 1 would wrap to the largest size_t, and first() requires a
        // count within the span.
        if (count > 0)
            expect_error([&] { zel::crc(m, messages, std::span(results).first(count - 1)); }, zelErrLength,
                         "short results");
    }
}

// Pieces of every size, empty ones among them, give the CRC of the whole.
TEST(CxxModel, PiecesGiveTheWholeCrc)
{
    std::mt19937_64 rng(52);
    const std::vector<uint8_t> msg = random_bytes(rng, 12000);
    for (int width : {3, 8, 11, 16, 24, 31, 32}) {
        const zel::Model m = random_model(rng, width);
        const uint64_t want = mref::crc(m, msg.data(), msg.size());
        zel::Crc running(m);
        // The second round runs on the same object after reset(), so it passes only if reset()
        // brings back the starting state in full.
        for (int round = 0; round < 2; round++) {
            // The loop advances only by the piece taken. A draw of 0 gives an empty update and
            // another turn, and the minimum trims the last piece to what is left.
            for (size_t at = 0; at < msg.size();) {
                const size_t n = std::min(msg.size() - at, static_cast<size_t>(rng() % 5000));
                running.update(std::span(msg.data() + at, n));
                at += n;
            }
            EXPECT_EQ(running.value(), want) << describe(m) << " round " << round;
            // The copy is taken before the reset, so it must keep the finished value while the
            // original goes back to the CRC of no bytes.
            const zel::Crc copy = running;
            running.reset();
            EXPECT_EQ(copy.value(), want);
            EXPECT_EQ(running.value(), mref::crc(m, msg.data(), 0));
        }
    }
}

TEST(CxxModel, CombineGivesTheCrcOfTheJoinedMessage)
{
    std::mt19937_64 rng(53);
    const std::vector<uint8_t> msg = random_bytes(rng, 3000);
    for (int width = 1; width <= 64; width++) {
        const zel::Model m = random_model(rng, width);
        for (int trial = 0; trial < 6; trial++) {
            // The first trial joins an empty second message. The two lengths sum to at most 2998,
            // within the 3000 bytes drawn.
            const size_t len_a = rng() % 1500, len_b = trial == 0 ? 0 : rng() % 1500;
            const uint64_t crc_a = mref::crc(m, msg.data(), len_a);
            const uint64_t crc_b = mref::crc(m, msg.data() + len_a, len_b);
            EXPECT_EQ(zel::combine(m, crc_a, crc_b, len_b), mref::crc(m, msg.data(), len_a + len_b))
                << describe(m) << " lengths " << len_a << " " << len_b;
        }
        // Lengths far beyond memory: (A B) C = A (B C), with B and C of 2^40 and 2^61 + 5 bytes.
        const uint64_t a = rng() & mref::mask(width);
        const uint64_t b = rng() & mref::mask(width);
        const uint64_t c = rng() & mref::mask(width);
        // The second length is 2^64 + 40 when counted in bits, so a 64-bit bit count would wrap to
        // 40. The sum of both byte lengths still fits in 64 bits.
        const uint64_t len_b = uint64_t{1} << 40, len_c = (uint64_t{1} << 61) + 5;
        const uint64_t left = zel::combine(m, zel::combine(m, a, b, len_b), c, len_c);
        const uint64_t right = zel::combine(m, a, zel::combine(m, b, c, len_c), len_b + len_c);
        EXPECT_EQ(left, right) << describe(m);
    }
}

TEST(CxxModel, CrcBitsMatchesTheReferenceAtEveryBitLength)
{
    std::mt19937_64 rng(54);
    const std::vector<uint8_t> data = random_bytes(rng, 300);
    for (int width = 1; width <= 64; width++) {
        zel::Model m = random_model(rng, width);
        // crc_bits refuses a reflected model, so the random choice is overridden here.
        m.refin = false;
        // The step is 1 up to bit 40, then 2, and 3 from bit 80 on: short lengths are all tried
        // and long ones are sampled.
        for (size_t bit_len = 0; bit_len <= 8 * data.size(); bit_len += 1 + bit_len / 40) {
            const uint64_t want = mref::crc_msb_bits(m, data.data(), bit_len);
            ASSERT_EQ(zel::crc_bits(m, data, bit_len), want) << describe(m) << " bit_len " << bit_len;
            // Bits after bit_len are never read.
            std::vector<uint8_t> cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>((bit_len + 7) / 8));
            // This flips just the unused low bits of the last byte. For 11 bits, two bytes are
            // kept and the mask is 0xFF >> 3 = 0x1F, so the top three bits stay. The condition
            // also keeps back() from being called on the empty vector of length 0.
            if (bit_len % 8)
                cut.back() = static_cast<uint8_t>(cut.back() ^ (0xFFu >> (bit_len % 8)));
            ASSERT_EQ(zel::crc_bits(m, std::as_bytes(std::span(cut)), bit_len), want);
        }
    }
}

// Messages pressed against inaccessible, read-only pages: nothing is read
// outside them and nothing is written to them.
TEST(CxxModel, ReadsOnlyTheMessage)
{
    std::mt19937_64 rng(55);
    const std::vector<uint8_t> data = random_bytes(rng, 20000);
    GuardedRegion region(data.size());
    const char *const names[] = {"CRC-32/MPEG-2", "CRC-32/ISO-HDLC", "CRC-32/ISCSI", "CRC-6/NR", "CRC-11/NR"};
    for (int side = 0; side < 2; side++) {
        // At the region's start a read before the message faults, and at its end a read past it
        // does.
        const uint8_t *msg = side == 0 ? region.at_start(data.data(), data.size()) : region.at_end(data.data(), data.size());
        region.set_read_only(true);
        for (const char *name : names) {
            const zel::Model &m = catalogue(name);
            // Every length up to 300 is tried, then steps of 997 reach into the long ones.
            for (size_t len = 0; len <= data.size(); len += len < 300 ? 1 : 997) {
                const uint8_t *p = side == 0 ? msg : msg + data.size() - len;
                ASSERT_EQ(zel::crc(m, std::span(p, len)), mref::crc(m, p, len)) << name << " len " << len;
                if (!m.refin && len < 40) {
                    // Each byte length tests the bit lengths that end in its last byte: 9 to 16
                    // for two bytes. One byte takes 0 to 8, so no length from 0 to 312 is skipped.
                    for (size_t bit_len = 8 * len > 8 ? 8 * len - 7 : 0; bit_len <= 8 * len; bit_len++)
                        ASSERT_EQ(zel::crc_bits(m, std::span(p, len), bit_len), mref::crc_msb_bits(m, p, bit_len));
                }
            }
        }
        const zel::Model &a = catalogue("gCRC24A");
        for (size_t bit_len = 1; bit_len <= 64; bit_len++) {
            // Both sizes round up to whole bytes. For 5 bits the message takes 1 byte and the
            // frame, with its 24 parity bits, takes 4.
            const size_t len = (bit_len + 7) / 8, frame_len = (bit_len + 24 + 7) / 8;
            const uint8_t *p = side == 0 ? msg : msg + data.size() - len;
            std::vector<uint8_t> copy(p, p + len);
            uint8_t field[3] = {};
            // With both offsets 0 the C call stores the CRC as three bytes, least significant
            // first, which is how they are put together below.
            ASSERT_EQ(zelsCRC24a_1u(copy.data(), 0, field, 0, static_cast<int32_t>(bit_len)), zelOk);
            EXPECT_EQ(zel::crc24a.bits_lsb_first(std::span(p, len), bit_len),
                      uint32_t{field[0]} | uint32_t{field[1]} << 8 | uint32_t{field[2]} << 16);

            const uint8_t *f = side == 0 ? msg : msg + data.size() - frame_len;
            // The 24 bits after the payload are read most significant first. They are random, so
            // check is expected to say whatever comparing them with the reference says, not simply
            // true.
            uint32_t held = 0;
            for (size_t i = 0; i < 24; i++)
                held = held << 1 | ((f[(bit_len + i) / 8] >> (7 - (bit_len + i) % 8)) & 1u);
            EXPECT_EQ(zel::nr::check(std::span(f, frame_len), bit_len, a), held == mref::crc_msb_bits(a, f, bit_len));
        }
        // The next side fills the region again, which needs it writable.
        region.set_read_only(false);
    }
}

TEST(CxxModel, ModelsTheLibraryCannotComputeThrow)
{
    const zel::Model good{"good", 12, 0x80F, 0, false, true, 0, 0, 0};
    // Returns a changed copy, so the good model stays as it is for the later checks.
    auto with = [&](auto change) {
        zel::Model m = good;
        change(m);
        return m;
    };
    // Each entry spoils one field of a valid 12-bit model, so the status can come from that field
    // alone. The value 0x1000, for instance, sets bit 12, just above the top bit of the width.
    const struct {
        zel::Model model;
        zelResult status;
    } bad[] = {
        {with([](zel::Model &m) { m.width = 0; }), zelmErrWidth},
        {with([](zel::Model &m) { m.width = 65; }), zelmErrWidth},
        {with([](zel::Model &m) { m.width = -1; }), zelmErrWidth},
        {with([](zel::Model &m) { m.poly = 0x1000; }), zelmErrParameter},
        {with([](zel::Model &m) { m.init = 0x1FFF; }), zelmErrParameter},
        {with([](zel::Model &m) { m.xorout = 0x8000; }), zelmErrParameter},
    };
    const uint8_t byte = 0x5A;
    for (const auto &[m, status] : bad) {
        // Each entry point has to check the model itself and report the same status as validate().
        expect_error([&] { zel::validate(m); }, status, describe(m));
        expect_error([&] { (void)zel::crc(m, std::span(&byte, 1)); }, status, describe(m));
        expect_error([&] { zel::Crc running(m); }, status, describe(m));
        expect_error([&] { (void)zel::combine(m, 0, 0, 1); }, status, describe(m));
        expect_error([&] { (void)zel::crc_bits(m, std::span(&byte, 1), 3); }, status, describe(m));
        expect_error([&] { (void)zel::residue(m); }, status, describe(m));
    }
    const zel::Model reflected = with([](zel::Model &m) { m.refin = true; });
    // Only the reflection differs from the good model, and 3 bits fit in the byte, so neither the
    // width nor the length can cause this refusal.
    expect_error([&] { (void)zel::crc_bits(reflected, std::span(&byte, 1), 3); }, zel::errReflectedModel, "refin");
    expect_error([&] { (void)zel::crc_bits(good, std::span(&byte, 1), 9); }, zelErrLength, "9 bits of 8");
    expect_error([&] { (void)zel::crc_bits(good, std::span(&byte, 0), 1); }, zelErrLength, "1 bit of 0");
    // Zero bits of an empty span are a valid message and give the CRC of no bytes.
    EXPECT_EQ(zel::crc_bits(good, std::span(&byte, 0), 0), mref::crc(good, &byte, 0));
    // A CRC wider than the model is refused, not cut to the width.
    expect_error([&] { (void)zel::combine(good, 0x1000, 0, 1); }, zelmErrParameter, "crc_a of 13 bits");
    // The second CRC is checked as well as the first.
    expect_error([&] { (void)zel::combine(good, 0, 0x1000, 1); }, zelmErrParameter, "crc_b of 13 bits");
}

// A Model owns its name: one made from a temporary string keeps it after
// the string is gone (AddressSanitizer would see a view of freed memory);
// a name longer than a Model holds is refused.
TEST(CxxModel, ModelsOwnTheirNames)
{
    // The name has 41 characters, more than common std::string implementations keep inside the
    // object, so a mere view of it would point to freed heap memory.
    const zel::Crc running(zel::make_model(std::string(40, 'n') + "x", 12, 0x80F, 0, false, true, 0));
    EXPECT_EQ(running.model().name, std::string(40, 'n') + "x");
    zel::Model copy = running.model();
    copy.name = std::string("short");
    EXPECT_EQ(std::string_view(copy.name), "short");
    EXPECT_EQ(running.model().name.size(), 41u);
    // One character over the limit is refused, and substr(1) below cuts the name to exactly the
    // limit, which is accepted.
    const std::string too_long(zel::ModelName::max_size + 1, 'L');
    expect_error([&] { (void)zel::make_model(too_long, 12, 0x80F, 0, false, true, 0); }, zelErrLength, "48 characters");
    // The constructor itself throws std::length_error, while make_model reports the same excess as
    // zelErrLength.
    EXPECT_THROW(zel::ModelName{too_long}, std::length_error);
    EXPECT_NO_THROW(zel::ModelName{too_long.substr(1)});
}

} // namespace
