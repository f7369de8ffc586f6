// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Fuzz target of the record generator, zelsGenCRCOptPoly_8u: every 64-bit
// polynomial, the record against an independent derivation, and the record's
// bounds at any misalignment.
//
// Input (fuzz_support.h reads it; make_corpus.py writes it):
//   byte 0        polynomial kind: 0..1 built-in (v mod 7), 2..5 admitted
//                 degree (admitted_poly(v)), 6 the same without its x^0
//                 term, 7 v itself (any degree)
//   bytes 1..8    v
//   byte 9        misalignment of the record (mod 64)
//   byte 10       canary byte
//   byte 11       mod 32 == 0: a null record pointer
//
// With P' = P * x^(32-n), the record must hold P, mu = floor(x^64 / P') by
// long division, and k[i] = x^e[i] mod P' by square-and-multiply with a
// carry-less product, for e = 64, then 128j - 32 and 128j + 32 for
// j = 1..8, then 2016 and 2080.  The bytes around it must keep their canary.
#include <array>
#include <cstring>

#include "crc_general/opt_poly.h"
#include "fuzz_support.h"
#include "reference.h"
#include "zeley8.h"
#include "zeley8/record.hpp"

namespace {

const auto &builtin_polys = zel::builtin_polys;

constexpr size_t record_size = 92;
constexpr size_t before = 16, buffer_size = before + 64 + record_size + 32;

std::array<int, 19> exponents()
{
    std::array<int, 19> e{};
    e[0] = 64;
    for (int j = 1; j <= 8; j++) {
        e[2 * j - 1] = 128 * j - 32;
        e[2 * j] = 128 * j + 32;
    }
    e[17] = 128 * 16 - 32;
    e[18] = 128 * 16 + 32;
    return e;
}

// a * b mod q, for a and b below x^32 and q of degree 32.
uint32_t mul_mod(uint32_t a, uint32_t b, uint64_t q)
{
    uint64_t product = 0;
    for (int i = 0; i < 32; i++)
        if ((b >> i) & 1)
            product ^= uint64_t{a} << i;
    for (int bit = 63; bit >= 32; bit--)
        if ((product >> bit) & 1)
            product ^= q << (bit - 32);
    return static_cast<uint32_t>(product);
}

// x^e mod q by squaring.
uint32_t x_pow_mod(int e, uint64_t q)
{
    uint32_t result = 1, square = 2;  // x, already below q
    for (; e != 0; e >>= 1) {
        if (e & 1)
            result = mul_mod(result, square, q);
        square = mul_mod(square, square, q);
    }
    return result;
}

uint64_t choose_poly(uint8_t kind, uint64_t v)
{
    switch (kind % 8) {
    case 0:
    case 1: return builtin_polys[v % builtin_polys.size()];
    case 6: return admitted_poly(v) & ~uint64_t{1};
    case 7: return v;
    default: return admitted_poly(v);
    }
}

bool degree_admitted(int n)
{
    return n == 8 || n == 16 || n == 24 || n == 32;
}

void check_record(uint64_t poly, const uint8_t *rec)
{
    const int n = ref::degree(poly);
    const uint64_t scaled = poly << (32 - n);
    uint64_t got_poly, got_mu;
    std::memcpy(&got_poly, rec, 8);
    std::memcpy(&got_mu, rec + 8, 8);
    FUZZ_EXPECT(got_poly == poly, "poly 0x%llx: record says 0x%llx", static_cast<unsigned long long>(poly),
                static_cast<unsigned long long>(got_poly));
    const uint64_t mu = ref::x64_quotient(scaled);
    FUZZ_EXPECT(got_mu == mu, "poly 0x%llx: mu 0x%llx, want 0x%llx", static_cast<unsigned long long>(poly),
                static_cast<unsigned long long>(got_mu), static_cast<unsigned long long>(mu));
    const std::array<int, 19> e = exponents();
    for (size_t i = 0; i < e.size(); i++) {
        uint32_t got_k;
        std::memcpy(&got_k, rec + 16 + 4 * i, 4);
        const uint32_t k = x_pow_mod(e[i], scaled);
        FUZZ_EXPECT(got_k == k, "poly 0x%llx: k[%zu] (x^%d) 0x%x, want 0x%x",
                    static_cast<unsigned long long>(poly), i, e[i], got_k, k);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t kind = in.u8();
    const uint64_t poly = choose_poly(kind, in.u64());
    const size_t at = before + in.u8() % 64;
    const uint8_t canary = in.u8();
    const bool null_record = in.u8() % 32 == 0;

    std::array<uint8_t, buffer_size> buf;
    buf.fill(canary);
    const std::array<uint8_t, buffer_size> untouched = buf;
    CrcOptPoly *rec = null_record ? nullptr : reinterpret_cast<CrcOptPoly *>(buf.data() + at);
    const zelResult st = zelsGenCRCOptPoly_8u(poly, rec);

    const zelResult want = null_record ? zelErrNullPointer
                           : degree_admitted(ref::degree(poly)) ? zelOk
                                                                : zelErrPolyDegree;
    FUZZ_EXPECT(st == want, "poly 0x%llx: status %d, want %d", static_cast<unsigned long long>(poly), st, want);
    for (size_t i = 0; i < buffer_size; i++)
        FUZZ_EXPECT(buf[i] == untouched[i] || (st == zelOk && i >= at && i < at + record_size),
                    "poly 0x%llx, record at +%zu: byte %zu written", static_cast<unsigned long long>(poly),
                    at, i);
    if (st == zelOk)
        check_record(poly, buf.data() + at);
    return 0;
}
