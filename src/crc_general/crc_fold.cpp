// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Folding engine with the constants of a caller's or a built-in record.
// The steps and the mathematics are in fold_steps.h; this file says where the
// constants come from: the record's folding constant k_e = x^e mod P' at
// byte 16 + 4i becomes the multiplier k_e * x^32, and P' = poly * x^s.
#include <cstring>

#include "engines.h"
#include "fold_lanes.h"
#include "fold_steps.h"
#include "opt_poly.h"

namespace zel {
namespace {

class RecordConstants {
public:
    explicit RecordConstants(const CrcOptPoly *record)
        : bytes_(reinterpret_cast<const uint8_t *>(record)) {}

    // Multipliers of F_128j: x^(128j-32) and x^(128j+32).
    fold::ConstPair fold_by(int j) const { return pair_at(fold_position(j)); }

    // Final reduction: positions 0 (x^64) and 1 (x^96).
    fold::ConstPair reduce() const { return pair_at(0); }

#if defined(__AVX512F__)
    // The pairs of F_128j for j = top .. top - 3 in the four quarters of a
    // zmm, zero for j = 0.  The record holds them in one run of eight
    // constants from position 2 top - 7 (the pair of j = top - 3 first; for
    // top = 3 the run starts inside mu, whose quarter is zeroed): one load,
    // one shift, one reversal of the quarters.
    template <int top>
    __m512i fold_by_four() const
    {
        static_assert(top >= 3 && top <= 8);
        const __m256i run = _mm256_loadu_si256(
            reinterpret_cast<const __m256i *>(bytes_ + offsetof(CrcOptPoly, k) + 4 * (2 * top - 7)));
        // Zero-masked forms, for GCC 12 (see Zmm in fold_lanes.h).
        const __mmask8 present = top == 3 ? 0xFC : 0xFF;
        const __m512i pairs = _mm512_maskz_slli_epi64(0xFF, _mm512_maskz_cvtepu32_epi64(present, run), 32);
        return _mm512_maskz_shuffle_i64x2(0xFF, pairs, pairs, 0x1B);
    }
#endif

    __m128i barrett(int s) const
    {
        uint64_t poly, mu;
        std::memcpy(&poly, bytes_ + offsetof(CrcOptPoly, poly), sizeof poly);
        std::memcpy(&mu, bytes_ + offsetof(CrcOptPoly, mu), sizeof mu);
        return _mm_set_epi64x(static_cast<int64_t>(poly << s), static_cast<int64_t>(mu));
    }

private:
    // Two adjacent 32-bit constants, each moved to the top of its 64-bit half.
    fold::ConstPair pair_at(int position) const
    {
        const __m128i two = _mm_loadl_epi64(
            reinterpret_cast<const __m128i *>(bytes_ + offsetof(CrcOptPoly, k) + 4 * position));
        return {_mm_slli_epi64(_mm_cvtepu32_epi64(two), 32)};
    }

    const uint8_t *bytes_;
};

} // namespace

zelResult ownCrcFold(const uint8_t *data, uint32_t init, int32_t len, int32_t degree,
                     const CrcOptPoly *record, uint32_t *crc)
{
    *crc = fold::fold_crc<fold::NarrowBlocks>(data, init, len, degree, RecordConstants(record));
    return zelOk;
}

#if ZEL_FOLD_VECTOR_BITS >= 256
zelResult ownCrcFoldWide(const uint8_t *data, uint32_t init, int32_t len, int32_t degree,
                         const CrcOptPoly *record, uint32_t *crc)
{
    *crc = fold::fold_crc<fold::WideBlocks>(data, init, len, degree, RecordConstants(record));
    return zelOk;
}
#endif

} // namespace zel
