// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zel::nr::attach and zel::nr::check: the field written after bit a_bits - 1,
// most significant parity bit first, masked, and nothing else touched; every
// flipped bit caught; positions near overflow refused with nothing written;
// the DCI CRC against its definition over 24 ones and the payload.
#include <gtest/gtest.h>

#include <cstring>

#include <limits>
#include <string>

#include "cxx_test_util.h"
#include "model_reference.h"
#include "test_util.h"
#include "zeley8.hpp"

namespace {

// Runs attach and check on small random frames and compares the outcome with the mref reference or
// a copy taken beforehand. Positions count bits from the top bit of the first byte, and a field is
// as wide as its model. Most tests attach first and then check the same frame with the same mask.
// The refusal tests send both calls through one loop, expect the same status from each and then
// confirm that the frame has not changed.
const char *const nr_models[] = {"gCRC24A", "gCRC24B", "gCRC24C", "gCRC16", "gCRC11", "gCRC6", "CRC-24/NR-DCI"};

// Bit 0 is the top bit of byte 0. Position 10 is in byte 1, shifted down by 5. The caller keeps
// pos inside the frame.
bool bit_at(const std::vector<uint8_t> &frame, size_t pos)
{
    return (frame[pos / 8] >> (7 - pos % 8)) & 1;
}

TEST(CxxNr, AttachWritesTheMaskedFieldAndNothingElse)
{
    std::mt19937_64 rng(61);
    for (const char *name : nr_models) {
        const zel::Model &m = catalogue(name);
        const size_t L = static_cast<size_t>(m.width);
        for (int trial = 0; trial < 400; trial++) {
            // The first 200 trials keep the payload under 64 bits, where the field often starts or
            // ends inside a byte, and the rest go up to 1999 bits.
            const size_t a_bits = rng() % (trial < 200 ? 64 : 2000);
            const size_t spare = rng() % 3;
            // The size is the smallest that holds payload and field, plus up to two spare bytes
            // that attach must leave alone.
            std::vector<uint8_t> frame = random_bytes(rng, (a_bits + L + 7) / 8 + spare);
            const std::vector<uint8_t> before = frame;
            // Every third trial has no mask. Other masks are cut to the model's width, since a
            // wider one is refused.
            const uint32_t mask = trial % 3 == 0 ? 0 : static_cast<uint32_t>(rng()) & mref::mask(m.width);
            const uint32_t field = mref::crc_msb_bits(m, before.data(), a_bits) ^ mask;

            zel::nr::attach(frame, a_bits, m, mask);
            for (size_t pos = 0; pos < 8 * frame.size(); pos++) {
                const bool in_field = pos >= a_bits && pos < a_bits + L;
                // The first field position takes bit L - 1 of the value and the last takes bit 0.
                // With a 6-bit model and 10 payload bits, positions 10 to 15 carry bits 5 to 0.
                const bool want = in_field ? (field >> (L - 1 - (pos - a_bits))) & 1 : bit_at(before, pos);
                ASSERT_EQ(bit_at(frame, pos), want) << name << " a_bits " << a_bits << " bit " << pos;
            }
            EXPECT_TRUE(zel::nr::check(frame, a_bits, m, mask)) << name << " a_bits " << a_bits;
            // Leaving out the mask means a mask of 0, so this can fail only when the frame was
            // masked with something else.
            if (mask != 0) {
                EXPECT_FALSE(zel::nr::check(frame, a_bits, m)) << name << " unmasked";
            }
        }
    }
}

TEST(CxxNr, EveryFlippedBitFailsTheCheck)
{
    std::mt19937_64 rng(62);
    for (const char *name : nr_models) {
        const zel::Model &m = catalogue(name);
        const size_t L = static_cast<size_t>(m.width);
        for (size_t a_bits : {0, 1, 7, 13, 40, 101, 1001}) {
            // The value has at most 16 bits and is cut further for narrower models, down to 6 bits
            // for gCRC6.
            const uint32_t rnti = static_cast<uint32_t>(rng()) & 0xFFFF & mref::mask(m.width);
            std::vector<uint8_t> frame = random_bytes(rng, (a_bits + L + 7) / 8);
            zel::nr::attach(frame, a_bits, m, rnti);
            ASSERT_TRUE(zel::nr::check(frame, a_bits, m, rnti));
            // The flips cover payload and field. Padding bits after the field belong to neither,
            // so they are left out.
            for (size_t pos = 0; pos < a_bits + L; pos++) {
                frame[pos / 8] ^= static_cast<uint8_t>(0x80u >> (pos % 8));
                EXPECT_FALSE(zel::nr::check(frame, a_bits, m, rnti)) << name << " a_bits " << a_bits << " flip " << pos;
                // The same XOR puts the bit back, so each turn tests exactly one wrong bit. The
                // check after the loop confirms the frame is whole again.
                frame[pos / 8] ^= static_cast<uint8_t>(0x80u >> (pos % 8));
            }
            EXPECT_TRUE(zel::nr::check(frame, a_bits, m, rnti));
        }
    }
}

// The DCI CRC of TS 38.212 section 7.3.2: 24 ones, then the payload, through gCRC24C from 0.
TEST(CxxNr, DciCrcIsGcrc24cOverOnesAndPayload)
{
    std::mt19937_64 rng(63);
    const zel::Model &dci = catalogue("CRC-24/NR-DCI");
    const zel::Model &c = catalogue("gCRC24C");
    for (size_t a_bits : {1, 12, 39, 40, 64, 100, 140}) {
        const std::vector<uint8_t> payload = random_bytes(rng, (a_bits + 7) / 8);
        // Three whole bytes of ones leave the payload on a byte boundary, so it can be appended
        // without shifting.
        std::vector<uint8_t> prefixed = {0xFF, 0xFF, 0xFF};
        prefixed.insert(prefixed.end(), payload.begin(), payload.end());
        EXPECT_EQ(zel::crc_bits(dci, payload, a_bits), mref::crc_msb_bits(c, prefixed.data(), 24 + a_bits))
            << "a_bits " << a_bits;
        // Not the same as starting the register at 0xFFFFFF.
        zel::Model all_ones = c;
        // Feeding 24 ones into a zero register does not leave all ones in it. Two different
        // registers stay different when the same payload bits follow, so the results differ at
        // every length.
        all_ones.init = 0xFFFFFF;
        EXPECT_NE(zel::crc_bits(dci, payload, a_bits), zel::crc_bits(all_ones, payload, a_bits));
    }
}

TEST(CxxNr, FieldsBeyondTheFrameThrowAndWriteNothing)
{
    constexpr size_t max = std::numeric_limits<size_t>::max();
    struct Case {
        size_t frame_bytes, a_bits;
        uint32_t mask;
        zelResult status;
    };
    const zel::Model &a = catalogue("gCRC24A");
    // The 24-bit field is what makes these positions fail. Adding 24 to max - 23 wraps to 0, which
    // would seem to fit, while max - 24 gives max without wrapping. In 8 bytes, 41 + 24 = 65 is
    // one bit too many. The last two cases fit, so only their masks, wider than 24 bits, are at
    // fault.
    const Case cases[] = {
        {8, max, 0, zelErrLength},        {8, max - 3, 0, zelErrLength},  {8, max - 23, 0, zelErrLength},
        {8, max - 24, 0, zelErrLength},   {8, 64 - 23, 0, zelErrLength},  {8, 64, 0, zelErrLength},
        {8, 65, 0, zelErrLength},         {2, 0, 0, zelErrLength},        {3, 1, 0, zelErrLength},
        {0, 0, 0, zelErrLength},          {8, 0, 0x1000000, zelmErrParameter}, {8, 40, 0x1FFFFFF, zelmErrParameter},
    };
    std::mt19937_64 rng(64);
    for (const Case &c : cases) {
        std::vector<uint8_t> frame = random_bytes(rng, c.frame_bytes);
        const std::vector<uint8_t> before = frame;
        const std::string what = "frame " + std::to_string(c.frame_bytes) + " a_bits " + std::to_string(c.a_bits);
        // The first turn calls attach and the second check, and both must refuse with the same
        // status.
        for (int call = 0; call < 2; call++) {
            try {
                if (call == 0)
                    zel::nr::attach(frame, c.a_bits, a, c.mask);
                else
                    (void)zel::nr::check(frame, c.a_bits, a, c.mask);
                // Reached only if the call returned. It records the failure without leaving the
                // test, so the frame is still compared.
                ADD_FAILURE() << what << ": no exception";
            } catch (const zel::Error &e) {
                EXPECT_EQ(e.status(), c.status) << what;
            }
            EXPECT_EQ(frame, before) << what;
        }
    }
    // The last position that fits, on the same frame.
    std::vector<uint8_t> frame = random_bytes(rng, 8);
    // 40 + 24 = 64 bits fill the 8 bytes exactly, so the limit itself is allowed.
    EXPECT_NO_THROW(zel::nr::attach(frame, 64 - 24, a));
    EXPECT_TRUE(zel::nr::check(frame, 64 - 24, a));
}

// Frames of std::byte and char give what frames of uint8_t give.
TEST(CxxNr, FramesOfEveryByteType)
{
    const zel::Model &a = catalogue("gCRC24A");
    std::mt19937_64 rng(65);
    std::vector<uint8_t> bytes = random_bytes(rng, 40);
    // Both copies are made before anything is attached, so the three frames start out equal and
    // must end equal.
    std::vector<char> chars(bytes.begin(), bytes.end());
    std::vector<std::byte> raw(bytes.size());
    std::memcpy(raw.data(), bytes.data(), bytes.size());
    zel::nr::attach(bytes, 100, a, 0x1234);
    zel::nr::attach(chars, 100, a, 0x1234);
    zel::nr::attach(std::span(raw), 100, a, 0x1234);
    EXPECT_EQ(std::memcmp(chars.data(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(std::memcmp(raw.data(), bytes.data(), bytes.size()), 0);
    EXPECT_TRUE(zel::nr::check(chars, 100, a, 0x1234));
    EXPECT_TRUE(zel::nr::check(std::span<const std::byte>(raw), 100, a, 0x1234));
    // At 99 bits the message ends inside a byte, so the char frame's last byte is used only in
    // part.
    EXPECT_EQ(zel::crc_bits(a, chars, 99), zel::crc_bits(a, bytes, 99));
}

TEST(CxxNr, ReflectedModelsAreRefused)
{
    // 8 payload bits and a 32-bit field fit in the 64 bits, so the reflection is the only reason
    // to refuse.
    std::vector<uint8_t> frame(8, 0x5A);
    const std::vector<uint8_t> before = frame;
    const zel::Model &crc32 = catalogue("CRC-32");
    for (int call = 0; call < 2; call++) {
        try {
            if (call == 0)
                zel::nr::attach(frame, 8, crc32);
            else
                (void)zel::nr::check(frame, 8, crc32);
            ADD_FAILURE() << "no exception";
        } catch (const zel::Error &e) {
            EXPECT_EQ(e.status(), zel::errReflectedModel);
        }
    }
    // The refused attach must leave the frame as it was.
    EXPECT_EQ(frame, before);
}

} // namespace
