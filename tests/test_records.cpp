// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Optimisation records: the generator against literal values and an
// independent derivation, the built-in table, and the record's bounds.
#include <gtest/gtest.h>

#include <cstring>

#include "crc_general/opt_poly.h"
#include "reference.h"
#include "test_util.h"
#include "zeley8.h"
#include "zeley8/record.hpp"

namespace {

const auto &builtin_polys = zel::builtin_polys;

uint32_t x_power_mod(int e, uint64_t q)
{
    ref::Divider d(q);
    d.push(1);
    d.push_zeros(static_cast<uint64_t>(e));
    return static_cast<uint32_t>(d.remainder());
}

CrcOptPoly generated(uint64_t poly)
{
    CrcOptPoly rec;
    EXPECT_EQ(zelsGenCRCOptPoly_8u(poly, &rec), zelOk) << std::hex << poly;
    return rec;
}

TEST(Records, LiteralSampleValues)
{
    const CrcOptPoly crc32 = generated(0x104C11DB7);
    EXPECT_EQ(crc32.poly, 0x104C11DB7u);
    EXPECT_EQ(crc32.mu, 0x104D101DFu);
    EXPECT_EQ(crc32.k[0], 0x490D678Du);
    const CrcOptPoly t10 = generated(0x18BB7);
    EXPECT_EQ(t10.mu, 0x1F65A57F8u);
    EXPECT_EQ(t10.k[0], 0x13680000u);
    EXPECT_EQ(generated(0x11021).k[0], 0xAA510000u);

    const CrcOptPoly x8 = generated(0x100);
    EXPECT_EQ(x8.mu, 0x100000000u);
    for (uint32_t k : x8.k)
        EXPECT_EQ(k, 0u);
}

// The exponents of the folding plan, derived by hand: a 128-bit block
// H * x^64 + L carried forward by D bits becomes H * x^(D+64) + L * x^D, and
// a 32-bit constant in the upper half of a 64-bit multiplicand stands for
// x^(e+32), so the pair for distance D is e = D - 32 (for L) and D + 32 (for
// H).  The engine carries blocks by 128j bits for j = 1 to 8 (16-byte folds,
// lane merges, 1024-bit folds) and the record keeps the pair for j = 16.
// First comes 64: its multiplier, x^96, folds the top 32 bits of a 128-bit
// value into the low 96 in the final reduction.
const int plan_exponents[19] = {64,  96,  160, 224, 288, 352, 416,  480,  544, 608,
                                672, 736, 800, 864, 928, 992, 1056, 2016, 2080};

TEST(Records, MatchIndependentDerivation)
{
    std::mt19937_64 rng(21);
    std::vector<uint64_t> polys(std::begin(builtin_polys), std::end(builtin_polys));
    for (int degree : {8, 16, 24, 32})
        for (int i = 0; i < 6; i++)
            polys.push_back((uint64_t{1} << degree) | (rng() & ((uint64_t{1} << degree) - 1)));
    polys.insert(polys.end(), {0x1FF, 0x1FFFFFFFF, 0x10000, 0x1000000, 0x100000000, 0x1000000FE});

    for (uint64_t poly : polys) {
        const int n = ref::degree(poly);
        const uint64_t scaled = poly << (32 - n);
        const CrcOptPoly rec = generated(poly);
        EXPECT_EQ(rec.poly, poly);
        EXPECT_EQ(rec.mu, ref::x64_quotient(scaled)) << std::hex << poly;
        for (int i = 0; i < 19; i++) {
            EXPECT_EQ(rec.k[i], x_power_mod(plan_exponents[i], scaled)) << std::hex << poly << " k" << i;
            EXPECT_EQ(rec.k[i] & ((uint64_t{1} << (32 - n)) - 1), 0u);
        }
    }
}

TEST(Records, ExponentTableFollowsItsRule)
{
    EXPECT_EQ(zel::fold_exponents[0], 64);
    for (int j = 1; j <= 8; j++) {
        EXPECT_EQ(zel::fold_exponents[2 * j - 1], 128 * j - 32);
        EXPECT_EQ(zel::fold_exponents[2 * j], 128 * j + 32);
    }
    EXPECT_EQ(zel::fold_exponents[17], 128 * 16 - 32);
    EXPECT_EQ(zel::fold_exponents[18], 128 * 16 + 32);
}

TEST(Records, BuiltinTableIsWhatTheGeneratorWrites)
{
    for (size_t i = 0; i < 7; i++) {
        const CrcOptPoly rec = generated(builtin_polys[i]);
        EXPECT_EQ(std::memcmp(&rec, &zel::builtin_records[i], 92), 0) << i;
    }
}

// The T10-DIF engine folds with its built-in record's constants; these are
// the published values r_e = x^(e-16) mod 0x18BB7 for the record's exponents.
TEST(Records, T10DifRecordHoldsTheLiteralConstants)
{
    const uint16_t remainders[19] = {0x1368, 0x2D56, 0x06DF, 0x6EE3, 0xE7B5, 0xAD18, 0xA497,
                                     0x044C, 0xE658, 0xF7F9, 0x80A6, 0x1E16, 0x713C, 0xCEAE,
                                     0xBFD6, 0x9D9D, 0x7CF5, 0xDCCF, 0x4B0B};
    const CrcOptPoly &rec = zel::builtin_records[zel::builtin_t10dif];
    EXPECT_EQ(rec.poly, 0x18BB7u);
    EXPECT_EQ(rec.mu, 0x1F65A57F8u);
    for (size_t i = 0; i < 19; i++)
        EXPECT_EQ(uint32_t{remainders[i]} << 16, rec.k[i]) << "position " << i;
}

TEST(Records, WritesExactly92BytesAtAnyAddress)
{
    for (size_t offset = 0; offset < 8; offset++) {
        uint8_t buf[128];
        std::memset(buf, 0xA5, sizeof buf);
        auto *rec = reinterpret_cast<CrcOptPoly *>(buf + offset);
        ASSERT_EQ(zelsGenCRCOptPoly_8u(0x1864CFB, rec), zelOk);
        for (size_t i = 0; i < sizeof buf; i++) {
            if (i < offset || i >= offset + 92) {
                ASSERT_EQ(buf[i], 0xA5) << "offset " << offset << " byte " << i;
            }
        }
        EXPECT_EQ(std::memcmp(buf + offset, &zel::builtin_records[zel::builtin_crc24a], 92), 0);
    }
}

TEST(Records, RejectsBadDegreesAndNullWritingNothing)
{
    for (uint64_t poly : {0x7Full, 0x8000ull, 0x3FFFFull, 0x8005ull, 0x200000000ull,
                          0x1000000000000ull, 0x8000000000000000ull, 0ull, 0x1ull}) {
        uint8_t buf[92];
        std::memset(buf, 0x5A, sizeof buf);
        EXPECT_EQ(zelsGenCRCOptPoly_8u(poly, reinterpret_cast<CrcOptPoly *>(buf)), zelErrPolyDegree)
            << std::hex << poly;
        for (uint8_t b : buf)
            ASSERT_EQ(b, 0x5A);
    }
    EXPECT_EQ(zelsGenCRCOptPoly_8u(0x7F, nullptr), zelErrNullPointer);
    EXPECT_EQ(zelsGenCRCOptPoly_8u(0x11021, nullptr), zelErrNullPointer);
}

} // namespace
