// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "crc_general/opt_poly.h"
#include "cross_check.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "message.h"

namespace bench {
namespace {

// Compares the CRC implementations pairwise on the shared message and reports whether they all
// agree. agree runs two callables over the same lengths and initial values and stops at the first
// difference; small adapters convert initial values, bit order and inversion where two conventions
// differ. The general CRC is held against the naive loop first, then serves as the reference for
// the fixed functions and, directly or through another peer, for the external CRCs. The checks are
// joined with &&, so the first failure ends the run and is the only one printed.
std::vector<int32_t> sample_lengths()
{
    std::vector<int32_t> lengths;
    for (int32_t len = 1; len <= 300; len++)
        lengths.push_back(len);
    for (int32_t len : {384, 768, 1056, 4095, 4096, 4097, 16384, 65537})
        lengths.push_back(len);
    lengths.push_back(static_cast<int32_t>(max_message));
    return lengths;
}

// Passed at full 32-bit width to narrower CRCs too, so both sides of a relation must treat the
// excess high bits alike.
constexpr uint32_t sample_inits[] = {0, 0xFFFFFFFF, 0x9E3779B9};

// a(M, I) == b(M, I) on every sample.
template <class A, class B>
bool agree(const char *relation, A a, B b)
{
    // Both sides get pointers into message() itself; ReflectedCrc32ByZeley8 depends on that to
    // find its offset.
    const uint8_t *sample = message();
    for (int32_t len : sample_lengths()) {
        for (uint32_t init : sample_inits) {
            const uint32_t got = a(sample, len, init), want = b(sample, len, init);
            if (got != want) {
                std::fprintf(stderr, "cross-check failed: %s at %d bytes, init 0x%08X: 0x%08X != 0x%08X\n",
                             relation, len, init, got, want);
                return false;
            }
        }
    }
    return true;
}

// The call operator of Zeley8General drops the status, and the bitwise fallback yields the same
// CRC as folding. Only this check notices a polynomial that was meant to fold but fell back.
bool status_is(const char *what, Zeley8General crc, zelResult expected)
{
    uint32_t value;
    const zelResult status = crc.status(message(), 64, 0, &value);
    if (status != expected)
        std::fprintf(stderr, "cross-check failed: %s returned status %d, expected %d\n", what, status, expected);
    return status == expected;
}

// Checks the status once, then the values; a wrong status skips the comparison.
template <uint64_t Poly>
bool general_matches_naive(const char *what, const CrcOptPoly *record, zelResult expected)
{
    char relation[96];
    std::snprintf(relation, sizeof relation, "%s, 0x%llX", what, static_cast<unsigned long long>(Poly));
    const Zeley8General crc{Poly, record};
    return status_is(relation, crc, expected) && agree(relation, crc, NaiveCrc<Poly>{});
}

template <size_t... I>
bool builtins_match_naive(std::index_sequence<I...>)
{
    return (general_matches_naive<zel::builtin_polys[I]>("zeley8 built-in polynomial vs naive", nullptr, zelOk) &&
            ...);
}

// The 24- and 32-bit caller polynomials appear twice: with a record zelOk is expected, without one
// the fallback warning, and the CRC must match the naive loop both times.
bool general_crcs(const CallerRecords &records)
{
    return builtins_match_naive(std::make_index_sequence<zel::builtin_polys.size()>{}) &&
           general_matches_naive<caller_poly24>("zeley8 record 24 vs naive", &records.poly24, zelOk) &&
           general_matches_naive<caller_poly32>("zeley8 record 32 vs naive", &records.poly32, zelOk) &&
           general_matches_naive<caller_poly16>("zeley8 bitwise 16 vs naive", nullptr, zelWarnBitwiseFallback) &&
           general_matches_naive<caller_poly24>("zeley8 bitwise 24 vs naive", nullptr, zelWarnBitwiseFallback) &&
           general_matches_naive<caller_poly32>("zeley8 bitwise 32 vs naive", nullptr, zelWarnBitwiseFallback);
}

// The general CRC of `Poly` from initial value 0, the fixed functions' CRC.
template <uint64_t Poly>
struct FromZero {
    // Ignores the initial value as the fixed functions do, so agree's three values repeat the same
    // comparison here.
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t) const
    {
        return Zeley8General{Poly, nullptr}(p, len, 0);
    }
};

// The byte and bit-string forms of a CRC are checked against the same polynomial.
bool fixed_crcs()
{
    return agree("zelsCRC16_8u", Zeley8FixedBytes<zelsCRC16_8u>{}, FromZero<0x11023>{}) &&
           agree("zelsCRC24a_8u", Zeley8FixedBytes<zelsCRC24a_8u>{}, FromZero<0x1864CFB>{}) &&
           agree("zelsCRC24b_8u", Zeley8FixedBytes<zelsCRC24b_8u>{}, FromZero<0x1800063>{}) &&
           agree("zelsCRC24c_8u", Zeley8FixedBytes<zelsCRC24c_8u>{}, FromZero<0x1B2B117>{}) &&
           agree("zelsCRC16_1u", Zeley8FixedBits<zelsCRC16_1u>{}, FromZero<0x11023>{}) &&
           agree("zelsCRC24a_1u", Zeley8FixedBits<zelsCRC24a_1u>{}, FromZero<0x1864CFB>{}) &&
           agree("zelsCRC24b_1u", Zeley8FixedBits<zelsCRC24b_1u>{}, FromZero<0x1800063>{}) &&
           agree("zelsCRC24c_1u", Zeley8FixedBits<zelsCRC24c_1u>{}, FromZero<0x1B2B117>{});
}

constexpr Zeley8General crc32_msb_first{0x104C11DB7, nullptr};

// Moves bit i to bit 31 - i: 0x00000001 becomes 0x80000000.
uint32_t reverse_bits32(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 32; i++)
        r |= ((v >> i) & 1) << (31 - i);
    return r;
}

// The low byte lands reversed in the top byte of the 32-bit result, and the shift brings it down:
// 0x06 gives 0x60000000, then 0x60.
uint8_t reverse_bits8(uint8_t v)
{
    return static_cast<uint8_t>(reverse_bits32(v) >> 24);
}

// The reflected CRC-32 of zlib's crc32(running, M), from zeley8's MSB-first
// one: the register ~running, bit-reversed, is the initial value of the
// message with every byte bit-reversed, and the result is bit-reversed back
// and inverted.
struct ReflectedCrc32ByZeley8 {
    // Borrowed: the vector must outlive this object and hold message() with the bits of each byte
    // reversed.
    const std::vector<uint8_t> *reversed;
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t running) const
    {
        // Maps p to the same offset in the reversed copy, so p must point into message().
        const uint8_t *q = reversed->data() + (p - message());
        // A running value of 0 becomes the register 0xFFFFFFFF, which reversal leaves unchanged;
        // 0xFFFFFFFF becomes 0.
        return ~reverse_bits32(crc32_msb_first(q, len, reverse_bits32(~running)));
    }
};

// Covers max_message bytes, exactly enough for the longest sample when it starts at offset 0.
std::vector<uint8_t> bit_reversed_message()
{
    std::vector<uint8_t> reversed(max_message);
    for (size_t i = 0; i < max_message; i++)
        reversed[i] = reverse_bits8(message()[i]);
    return reversed;
}

// ISA-L's crc32_ieee inverts the seed on entry and the CRC on exit.
struct InvertedCrc32ByZeley8 {
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t seed) const
    {
        // A seed of 0 starts the register at 0xFFFFFFFF, so the relation printed for this check
        // holds with I = ~seed.
        return ~crc32_msb_first(p, len, ~seed);
    }
};

bool peers()
{
    // Built once for both reflected comparisons, and declared before `reflected`, which points to
    // it.
    const std::vector<uint8_t> reversed = bit_reversed_message();
    const ReflectedCrc32ByZeley8 reflected{&reversed};
    // The _01 kernels and slicing-by-8 are compared with peers that earlier lines have already
    // tied to zeley8, so the order makes those relations carry over.
    return agree("ISA-L crc16_t10dif(I) == zeley8 0x18BB7(I)", IsalT10Dif{}, Zeley8General{0x18BB7, nullptr}) &&
           agree("ISA-L crc32_ieee(~I) == ~zeley8 0x104C11DB7(I)", IsalCrc32Ieee{}, InvertedCrc32ByZeley8{}) &&
           agree("ISA-L crc16_t10dif_01 == crc16_t10dif", IsalSseT10Dif{}, IsalT10Dif{}) &&
           agree("ISA-L crc32_ieee_01 == crc32_ieee", IsalSseCrc32Ieee{}, IsalCrc32Ieee{}) &&
           agree("libdeflate_crc32 == reflected zeley8 0x104C11DB7", LibdeflateCrc32{}, reflected) &&
           agree("zlib crc32 == reflected zeley8 0x104C11DB7", ZlibCrc32{}, reflected) &&
           agree("slicing-by-8 == zlib crc32", Slice8Crc32{}, ZlibCrc32{}) &&
           agree("table CRC-24 == zeley8 0x1864CFB", TableCrc24a{}, Zeley8General{0x1864CFB, nullptr});
}

} // namespace

// The general CRCs come first because the later groups use them as their reference.
bool cross_check(const CallerRecords &records)
{
    return general_crcs(records) && fixed_crcs() && peers();
}

} // namespace bench
