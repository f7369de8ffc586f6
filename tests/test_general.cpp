// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The general CRC through the shipped library, on every engine: the
// test-double zelcore answers "present" (folding), "absent" (bitwise), or,
// for the targets that fold 256 bits wide, "carry-less multiplication
// without VPCLMULQDQ" (their 128-bit fold).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "crc_general/opt_poly.h"
#include "guarded.h"
#include "reference.h"
#include "target.h"
#include "test_util.h"
#include "zeley8.h"
#include "zeley8/record.hpp"

namespace {

// Drives zelsCRC_8u along each of its paths and compares the result with the bitwise reference.
// The path depends on three things: whether the polynomial is built in, whether a matching record
// is passed, and what the zelcore double says about the processor. Tests therefore set up a
// FeatureSet or FeatureAnswer first, make the record with record_for, and then call through
// crc_of, which checks the status and returns the output word. The later tests pin down the order
// of the checks, the number of feature queries and the full 64-bit comparison of polynomials.
constexpr int32_t present = 1, absent = 0;

const auto &table_polys = zel::builtin_polys;

constexpr uint64_t all_features = ~uint64_t{0}, no_features = 0;

struct Engine {
    const char *name;
    uint64_t features;
    // Whether the call gets a record made for its own polynomial or a null pointer.
    bool with_record;
    zelResult status;  // for a polynomial outside the table
};

// The ways a polynomial outside the table reaches each engine.
const Engine engines[] = {
    {"fold with record", all_features, true, zelOk},
    {"128-bit fold with record", target::clmul, true, zelOk},
    {"bitwise fallback", all_features, false, zelWarnBitwiseFallback},
    {"bitwise, no feature", no_features, true, zelOk},
};

std::string to_hex(uint64_t v)
{
    char text[17];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
    return text;
}

CrcOptPoly record_for(uint64_t poly)
{
    CrcOptPoly rec;
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. A
    // failure is recorded and the record is returned all the same.
    EXPECT_EQ(zelsGenCRCOptPoly_8u(poly, &rec), zelOk);
    return rec;
}

// Polynomials of every degree: random ones, ones without an x^0 term, x^n alone.
std::vector<uint64_t> other_polys(std::mt19937_64 &rng)
{
    std::vector<uint64_t> polys;
    for (int n : {8, 16, 24, 32}) {
        const uint64_t top = uint64_t{1} << n;
        // For n = 8 the top bit is 0x100 and the mask 0xFF, so the random part cannot change the
        // degree.
        polys.push_back(top | (rng() & (top - 1)) | 1);
        polys.push_back(top | ((rng() & (top - 1)) & ~uint64_t{1}));
        polys.push_back(top);
    }
    return polys;
}

uint32_t crc_of(const uint8_t *p, int32_t len, uint64_t poly, const CrcOptPoly *rec, uint32_t init,
                zelResult want_status)
{
    // After an error this filler comes back unchanged, and callers compare with 0xDEADBEEF to show
    // that nothing was written.
    uint32_t crc = 0xDEADBEEF;
    EXPECT_EQ(zelsCRC_8u(p, len, poly, rec, init, &crc), want_status);
    return crc;
}

// Every length to 1100 at every alignment, on every engine; the reference
// once per length.
TEST(General, AllLengthsAndAlignmentsMatchReference)
{
    std::mt19937_64 rng(1);
    std::vector<uint64_t> polys(std::begin(table_polys), std::end(table_polys));
    const std::vector<uint64_t> others = other_polys(rng);
    polys.insert(polys.end(), others.begin(), others.end());
    const std::vector<uint8_t> data = random_bytes(rng, 1100 + 16);

    for (uint64_t poly : polys) {
        // Looked up for each polynomial, so a random one that happens to equal a built-in one
        // still gets the right status.
        const bool in_table = std::find(std::begin(table_polys), std::end(table_polys), poly) !=
                              std::end(table_polys);
        const CrcOptPoly rec = record_for(poly);
        // The 16 extra bytes leave room for the longest message at the last start: 15 + 1100 =
        // 1115 bytes.
        std::vector<uint8_t> buf(1100 + 16);
        for (int32_t len = 1; len <= 1100; len++) {
            const uint32_t init = static_cast<uint32_t>(rng());
            const uint32_t want = ref::crc(data.data(), static_cast<size_t>(len), poly, init);
            for (const Engine &e : engines) {
                // Two ways lead to the bitwise engine: no processor feature at all, or a
                // polynomial outside the table that comes without a record.
                const bool bitwise = e.features == no_features || (!in_table && !e.with_record);
                if (bitwise && len > 300)
                    continue;  // the bitwise engine has no length-dependent paths
                FeatureSet features(e.features);
                // A built-in polynomial folds without a record, so it returns zelOk in the row
                // where others get the fallback warning. With no features the row's own status
                // holds for both kinds.
                const zelResult status = in_table && e.features != no_features ? zelOk : e.status;
                for (int align = 0; align < 16; align++) {
                    // The same bytes are moved to 16 consecutive starts, which cover each address
                    // remainder by 16 once, so one reference value serves them.
                    std::memcpy(buf.data() + align, data.data(), static_cast<size_t>(len));
                    const uint32_t got = crc_of(buf.data() + align, len, poly,
                                                e.with_record ? &rec : nullptr, init, status);
                    ASSERT_EQ(got, want) << e.name << " poly 0x" << std::hex << poly << std::dec
                                         << " len " << len << " align " << align << " init 0x"
                                         << std::hex << init;
                }
            }
        }
    }
}

TEST(General, RandomLongMessagesMatchReference)
{
    const uint64_t seed = std::random_device{}();
    std::mt19937_64 rng(seed);
    // The seed differs from run to run; the trace prints it with a failure so that the run can be
    // repeated.
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<uint64_t> others = other_polys(rng);
    for (int trial = 0; trial < 24; trial++) {
        // The first twelve trials take 1100 to 21099 bytes, the others 1 byte to 1 MiB.
        const size_t len = trial < 12 ? 1100 + rng() % 20000 : 1 + rng() % (1u << 20);
        const std::vector<uint8_t> msg = random_bytes(rng, len);
        const uint64_t poly = trial % 2 ? table_polys[rng() % 7] : others[rng() % others.size()];
        const CrcOptPoly rec = record_for(poly);
        const uint32_t init = static_cast<uint32_t>(rng());
        const uint32_t want = ref::crc(msg.data(), len, poly, init);
        uint32_t got = 0;
        // Zero and positive statuses both come with a CRC, so the test does not depend on which
        // path was taken.
        ASSERT_GE(zelsCRC_8u(msg.data(), static_cast<int32_t>(len), poly, &rec, init, &got), 0);
        EXPECT_EQ(got, want) << "poly 0x" << std::hex << poly << std::dec << " len " << len;
    }
}

TEST(General, PublishedCheckValuesOnEveryPath)
{
    struct Check {
        uint64_t poly;
        uint32_t init, crc;
    };
    const Check checks[] = {
        {0x104C11DB7, 0xFFFFFFFF, 0x0376E6E7}, {0x104C11DB7, 0, 0x89A1897F},
        {0x11021, 0xFFFF, 0x29B1},  {0x11021, 0, 0x31C3},  {0x18BB7, 0, 0xD0DB},
        {0x107, 0, 0xF4},           {0x1864CFB, 0xB704CE, 0x21CF02}, {0x11023, 0, 0x9867},
    };
    for (const Check &c : checks) {
        const CrcOptPoly rec = record_for(c.poly);
        for (int32_t answer : {present, absent}) {
            FeatureAnswer a(answer);
            // The cast gives both list entries the same pointer type, without which the list's
            // type could not be deduced.
            for (const CrcOptPoly *r : {&rec, static_cast<const CrcOptPoly *>(nullptr)}) {
                uint32_t crc = 0;
                const zelResult st = zelsCRC_8u(check_digits, 9, c.poly, r, c.init, &crc);
                EXPECT_GE(st, 0);
                EXPECT_EQ(crc, c.crc) << std::hex << c.poly << " answer " << answer;
            }
        }
    }
}

TEST(General, InitialValueContinuesTheRegister)
{
    std::mt19937_64 rng(4);
    const std::vector<uint8_t> msg = random_bytes(rng, 3000);
    std::vector<uint64_t> polys(std::begin(table_polys), std::end(table_polys));
    // Adds a polynomial of degree 16 from outside the table, which needs its record to fold.
    polys.push_back(0x1ABCD);
    for (uint64_t poly : polys) {
        const CrcOptPoly rec = record_for(poly);
        for (int32_t answer : {present, absent}) {
            FeatureAnswer a(answer);
            uint32_t whole = 0;
            ASSERT_GE(zelsCRC_8u(msg.data(), 3000, poly, &rec, 0x1234567, &whole), 0);
            for (int32_t cut : {1, 3, 15, 16, 17, 255, 256, 1000, 2999}) {
                uint32_t first = 0, second = 0;
                ASSERT_GE(zelsCRC_8u(msg.data(), cut, poly, &rec, 0x1234567, &first), 0);
                // The CRC of the first part goes in as the initial value of the second. This works
                // because neither end of the call inverts or reflects the register, and it has to
                // hold wherever the message is cut.
                ASSERT_GE(zelsCRC_8u(msg.data() + cut, 3000 - cut, poly, &rec, first, &second), 0);
                EXPECT_EQ(second, whole) << std::hex << poly << std::dec << " cut " << cut;
            }
        }
    }
}

TEST(General, InitialValueBitsAboveDegreeAreIgnored)
{
    const uint8_t zero = 0, zeros[2] = {0, 0};
    for (int32_t answer : {present, absent}) {
        FeatureAnswer a(answer);
        EXPECT_EQ(crc_of(&zero, 1, 0x11021, nullptr, 0xFFFFFFFF, zelOk), 0xE1F0u);
        // For degree 16 just the low 16 bits count, so 0xFFFFFFFF, 0xFFFF and, below, 0xABCDFFFF
        // all start the register at 0xFFFF.
        EXPECT_EQ(crc_of(&zero, 1, 0x11021, nullptr, 0xFFFF, zelOk), 0xE1F0u);
        EXPECT_EQ(crc_of(check_digits, 9, 0x11021, nullptr, 0xABCDFFFF, zelOk), 0x29B1u);
        const CrcOptPoly rec = record_for(0x107);
        EXPECT_EQ(crc_of(zeros, 2, 0x107, &rec, 0xFFFFFFFF, zelOk), 0xD7u);
    }
}

TEST(General, ZeroMessagesGiveZero)
{
    // A zero register fed with zero bits never changes, whatever the polynomial or the length.
    const std::vector<uint8_t> zeros(700, 0);
    for (uint64_t poly : table_polys)
        for (int32_t len : {1, 3, 4, 15, 16, 17, 255, 256, 700})
            EXPECT_EQ(crc_of(zeros.data(), len, poly, nullptr, 0, zelOk), 0u) << std::hex << poly;
}

// Any read outside the message faults: messages pressed against guard pages
// on both sides, on every engine.
TEST(General, NoReadOutsideTheMessage)
{
    std::mt19937_64 rng(8);
    const std::vector<uint8_t> data = random_bytes(rng, 70000);
    GuardedRegion region(70000);
    std::vector<int32_t> lengths;
    for (int32_t len = 1; len <= 300; len++)
        lengths.push_back(len);
    // Adds lengths at and next to larger block sizes; the longest, 69999, still fits the region of
    // 70000 bytes.
    lengths.insert(lengths.end(), {383, 384, 511, 512, 513, 767, 768, 1023, 1024, 1055, 1056, 4097, 65535, 69999});

    // Three built-in polynomials of degree 16, 32 and 24, and 0x1AB of degree 8, which is outside
    // the table and so depends on its record to fold.
    for (uint64_t poly : {0x18BB7ull, 0x104C11DB7ull, 0x1864CFBull, 0x1ABull}) {
        const CrcOptPoly rec = record_for(poly);
        for (int32_t len : lengths) {
            const uint32_t want = ref::crc(data.data(), static_cast<size_t>(len), poly, 0x9E3779B9);
            for (const Engine &e : engines) {
                FeatureSet features(e.features);
                // 0x1AB takes the status of the engine row; the built-in ones return zelOk as soon
                // as a feature is present.
                const zelResult status = poly != 0x1AB && e.features != no_features ? zelOk : e.status;
                for (bool at_end : {false, true}) {
                    const size_t n = static_cast<size_t>(len);
                    uint8_t *p = at_end ? region.at_end(data.data(), n) : region.at_start(data.data(), n);
                    ASSERT_EQ(crc_of(p, len, poly, e.with_record ? &rec : nullptr, 0x9E3779B9, status),
                              want)
                        << e.name << " poly 0x" << std::hex << poly << std::dec << " len " << len
                        << (at_end ? " at the end" : " at the start");
                }
            }
        }
    }
}

// Zero means absent; every other answer means present.
TEST(General, AnyNonZeroFeatureAnswerMeansPresent)
{
    const CrcOptPoly rec = record_for(0x1ABCD);
    for (int32_t answer : {1, 0x800, -1, 0x40000000}) {
        FeatureAnswer a(answer);
        // The warning is the evidence that the answer was taken as present: with an absent feature
        // the same call returns zelOk, as the last lines of this test show.
        EXPECT_EQ(crc_of(check_digits, 9, 0x1ABCD, nullptr, 0, zelWarnBitwiseFallback),
                  ref::crc(check_digits, 9, 0x1ABCD, 0));
        // The record belongs to 0x1ABCD. A built-in polynomial that folds does not consult it, but
        // on the bitwise path the mismatch is an error.
        EXPECT_EQ(crc_of(check_digits, 9, 0x11021, &rec, 0, zelOk), 0x31C3u);
    }
    FeatureAnswer a(0);
    crc_of(check_digits, 9, 0x1ABCD, nullptr, 0, zelOk);
    crc_of(check_digits, 9, 0x11021, &rec, 0, zelErrPolyMismatch);
}

// Which record a row passes: a null pointer, one for the row's own polynomial, or one made for
// 0x1000000AF.
enum class Rec { none, own, other };

struct StatusRow {
    int32_t answer;
    uint64_t poly;
    Rec rec;
    int32_t len;
    zelResult status;
};

// The entry's decisions, one row per case; on an error nothing is written.
TEST(General, StatusTable)
{
    // For a built-in polynomial a foreign record matters just when the feature is absent. For one
    // outside the table it is refused either way, and a missing record brings the warning only
    // when folding would have been possible. The last two rows show that the length is checked
    // before the polynomial.
    const StatusRow rows[] = {
        {present, 0x104C11DB7, Rec::none, 9, zelOk},
        {present, 0x104C11DB7, Rec::own, 9, zelOk},
        {present, 0x104C11DB7, Rec::other, 9, zelOk},
        {absent, 0x104C11DB7, Rec::none, 9, zelOk},
        {absent, 0x104C11DB7, Rec::own, 9, zelOk},
        {absent, 0x104C11DB7, Rec::other, 9, zelErrPolyMismatch},
        {present, 0x11021, Rec::other, 9, zelOk},
        {absent, 0x11021, Rec::other, 9, zelErrPolyMismatch},
        {present, 0x18BB7, Rec::other, 9, zelOk},
        {absent, 0x18BB7, Rec::other, 9, zelErrPolyMismatch},
        {present, 0x1ABCD, Rec::none, 9, zelWarnBitwiseFallback},
        {present, 0x1ABCD, Rec::own, 9, zelOk},
        {present, 0x1ABCD, Rec::other, 9, zelErrPolyMismatch},
        {absent, 0x1ABCD, Rec::none, 9, zelOk},
        {absent, 0x1ABCD, Rec::own, 9, zelOk},
        {absent, 0x1ABCD, Rec::other, 9, zelErrPolyMismatch},
        {present, 0x1ABCD, Rec::none, 0, zelErrLength},
        {absent, 0x3FFFF, Rec::none, -5, zelErrLength},
    };
    // The highest terms are 17, 15, 33 and 60, and 0 has none. The fourth has 0x11021 in its low
    // 32 bits, so a check that dropped the upper half would accept it.
    const uint64_t bad_degrees[] = {0x3FFFF, 0x8005, 0x200000000, 0x1000000000011021, 0};
    std::vector<StatusRow> all(std::begin(rows), std::end(rows));
    // Each bad value makes six rows, 30 in all. The rows with a foreign record show that the
    // degree is judged before the records are compared.
    for (uint64_t bad : bad_degrees)
        for (int32_t answer : {present, absent})
            for (Rec r : {Rec::none, Rec::own, Rec::other})
                all.push_back({answer, bad, r, 9, zelErrPolyDegree});

    const CrcOptPoly other = record_for(0x1000000AF);
    for (const StatusRow &row : all) {
        FeatureAnswer a(row.answer);
        // Starts as a valid record so that, when generation fails, the remaining fields still hold
        // usable values. With poly then set to match, the error has to come from the degree check
        // and not from a mismatch.
        CrcOptPoly own = other;
        if (zelsGenCRCOptPoly_8u(row.poly, &own) != zelOk)
            own.poly = row.poly;  // a record claiming an inadmissible polynomial
        const CrcOptPoly *rec = row.rec == Rec::none ? nullptr : row.rec == Rec::own ? &own : &other;
        uint32_t crc = 0xC0FFEE00;
        // The counter runs on across tests, so the difference is what counts.
        const int64_t calls = zelcoreDoubleCalls();
        const zelResult st = zelsCRC_8u(check_digits, row.len, row.poly, rec, 0, &crc);
        const std::string what = "answer " + std::to_string(row.answer) + " poly " +
                                 std::to_string(row.poly) + " rec " + std::to_string(int(row.rec)) +
                                 " len " + std::to_string(row.len);
        EXPECT_EQ(st, row.status) << what;
        // A bad length returns before the processor is asked. Degree and mismatch errors come
        // after the question, so they count one query, or two where a wide target is refused its
        // first mask.
        EXPECT_EQ(zelcoreDoubleCalls() - calls, row.status == zelErrLength ? 0 : target::queries(row.answer))
            << what;
        // Without a query in this call the last mask would still be that of an earlier one.
        if (row.status != zelErrLength) {
            EXPECT_EQ(zelcoreDoubleLastMask(), target::last_mask(row.answer)) << what;
        }
        // The reference is taken over 9 bytes because the rows with another length all end in an
        // error.
        if (st < 0)
            EXPECT_EQ(crc, 0xC0FFEE00u) << what;
        else
            EXPECT_EQ(crc, ref::crc(check_digits, 9, row.poly, 0)) << what;
    }
}

// Polynomials are compared in all 64 bits: a record made for a polynomial
// whose low 32 bits are another polynomial does not serve that one, and a
// built-in polynomial with a bit above x^32 added is no longer built in (bit
// 32 makes it a polynomial of degree 32 of its own, any higher bit an
// inadmissible degree).
TEST(General, PolynomialsAreComparedInAll64Bits)
{
    // 0x10001ABCD and 0x1ABCD agree in their low 32 bits and differ in bit 32, so a 32-bit
    // comparison would accept each record for the other polynomial.
    const CrcOptPoly wide = record_for(0x10001ABCD), narrow = record_for(0x1ABCD);
    for (int32_t answer : {present, absent}) {
        FeatureAnswer a(answer);
        EXPECT_EQ(crc_of(check_digits, 9, 0x1ABCD, &wide, 0, zelErrPolyMismatch), 0xDEADBEEFu);
        EXPECT_EQ(crc_of(check_digits, 9, 0x10001ABCD, &narrow, 0, zelErrPolyMismatch), 0xDEADBEEFu);

        for (uint64_t builtin : table_polys) {
            for (int bit = 32; bit < 64; bit++) {
                const uint64_t poly = builtin | uint64_t{1} << bit;
                // A built-in polynomial of degree 32, such as 0x104C11DB7, already has bit 32 set
                // and would be tested unchanged.
                if (poly == builtin)
                    continue;
                const std::string what = "0x" + to_hex(poly) + " answer " + std::to_string(answer);
                if (bit == 32) {
                    // The new polynomial has degree 32, is not in the table and gets no record, so
                    // it warns when folding is available and is plain bitwise otherwise.
                    const zelResult status = answer == present ? zelWarnBitwiseFallback : zelOk;
                    EXPECT_EQ(crc_of(check_digits, 9, poly, nullptr, 0, status),
                              ref::crc(check_digits, 9, poly, 0))
                        << what;
                } else {
                    // Setting bit 33 of 0x11021 gives 0x200011021, of degree 33. The call must
                    // fail and leave the filler in place, although the low half is still a
                    // built-in polynomial.
                    EXPECT_EQ(crc_of(check_digits, 9, poly, nullptr, 0, zelErrPolyDegree), 0xDEADBEEFu)
                        << what;
                }
            }
        }
    }
}

TEST(General, PointerAndLengthChecksComeFirstAndSkipTheQuery)
{
    uint32_t crc = 0x11111111;
    const int64_t calls = zelcoreDoubleCalls();
    // Pointer, length and polynomial are all wrong here, and the pointer is reported. Further
    // down, length 0 with polynomial 0 gives the length error.
    EXPECT_EQ(zelsCRC_8u(nullptr, 0, 0x3FFFF, nullptr, 0, &crc), zelErrNullPointer);
    EXPECT_EQ(zelsCRC_8u(check_digits, 9, 0x104C11DB7, nullptr, 0, nullptr), zelErrNullPointer);
    EXPECT_EQ(zelsCRC_8u(nullptr, 9, 0x104C11DB7, nullptr, 0, nullptr), zelErrNullPointer);
    EXPECT_EQ(zelsCRC_8u(check_digits, 0, 0, nullptr, 0, &crc), zelErrLength);
    EXPECT_EQ(zelsCRC_8u(check_digits, INT32_MIN, 0x104C11DB7, nullptr, 0, &crc), zelErrLength);
    // None of the five refused calls may have asked for a processor feature.
    EXPECT_EQ(zelcoreDoubleCalls(), calls);
    EXPECT_EQ(crc, 0x11111111u);
}

} // namespace
