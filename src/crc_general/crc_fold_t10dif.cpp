// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Folding engine for 0x18BB7 (CRC-16/T10-DIF), with the constants of its
// built-in record as immediates of the engine and the step code of
// fold_steps.h.
//
// n = 16, so P' = 0x18BB7 * x^16 and x^e mod P' = r_e * x^16 with
// r_e = x^(e-16) mod 0x18BB7; the multiplier is r_e * x^48.
#include "engines.h"
#include "fold_lanes.h"
#include "fold_steps.h"
#include "opt_poly.h"

namespace zel {
namespace {

constexpr const CrcOptPoly &t10dif = builtin_records[builtin_t10dif];

// r_e * x^48 = (r_e * x^16) * x^32, from the record's k[position].
constexpr int64_t multiplier(int position)
{
    return static_cast<int64_t>(uint64_t{t10dif.k[position]} << 32);
}

struct T10DifConstants {
    static __m128i pair(int position) { return _mm_set_epi64x(multiplier(position + 1), multiplier(position)); }
    fold::ConstPair fold_by(int j) const { return {pair(fold_position(j))}; }
    fold::ConstPair reduce() const { return {pair(0)}; }
#if defined(__AVX512F__)
    // The pairs of F_128j for j = top .. top - 3 in the quarters of a zmm,
    // zero for j = 0.
    template <int top>
    __m512i fold_by_four() const
    {
        const auto half = [](int j, int high) {
            return j > 0 ? multiplier(fold_position(j) + high) : 0;
        };
        return _mm512_set_epi64(half(top - 3, 1), half(top - 3, 0), half(top - 2, 1), half(top - 2, 0),
                                half(top - 1, 1), half(top - 1, 0), half(top, 1), half(top, 0));
    }
#endif
    __m128i barrett(int) const
    {
        return _mm_set_epi64x(static_cast<int64_t>(t10dif.poly << 16), static_cast<int64_t>(t10dif.mu));
    }
};

} // namespace

zelResult ownCrcFoldT10Dif(const uint8_t *data, uint32_t init, int32_t len, int32_t degree,
                           const CrcOptPoly *, uint32_t *crc)
{
    *crc = fold::fold_crc<fold::NarrowBlocks>(data, init, len, degree, T10DifConstants{});
    return zelOk;
}

#if ZEL_FOLD_VECTOR_BITS >= 256
zelResult ownCrcFoldT10DifWide(const uint8_t *data, uint32_t init, int32_t len, int32_t degree,
                               const CrcOptPoly *, uint32_t *crc)
{
    *crc = fold::fold_crc<fold::WideBlocks>(data, init, len, degree, T10DifConstants{});
    return zelOk;
}
#endif

} // namespace zel
