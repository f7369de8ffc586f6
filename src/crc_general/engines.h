// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The three CRC engines of the general entry.  None tests its arguments
// (the entry passes non-null pointers, len >= 1 and an admitted degree) and
// none can fail: each returns zelOk, so that the entry hands the call over
// with a jump instead of a call and a return of its own.
#ifndef ZEL_CRC_ENGINES_H
#define ZEL_CRC_ENGINES_H

#include <cstdint>

#include "zeley8.h"

namespace zel {

// Bit-serial CRC of any admitted polynomial.
zelResult ownCrcBitwise(const uint8_t *data, int32_t len, uint64_t poly, uint32_t init, uint32_t *crc);

// Carry-less folding with the constants of `record` (made for a polynomial
// of degree `degree`).
zelResult ownCrcFold(const uint8_t *data, uint32_t init, int32_t len, int32_t degree,
                     const CrcOptPoly *record, uint32_t *crc);

// Carry-less folding for 0x18BB7 with built-in constants; `record` is unused.
zelResult ownCrcFoldT10Dif(const uint8_t *data, uint32_t init, int32_t len, int32_t degree,
                           const CrcOptPoly *record, uint32_t *crc);

#if ZEL_FOLD_VECTOR_BITS >= 256
// The same two, folding with the build's widest vectors (VPCLMULQDQ on ymm,
// or on zmm in the builds with AVX-512).
zelResult ownCrcFoldWide(const uint8_t *data, uint32_t init, int32_t len, int32_t degree,
                         const CrcOptPoly *record, uint32_t *crc);
zelResult ownCrcFoldT10DifWide(const uint8_t *data, uint32_t init, int32_t len, int32_t degree,
                               const CrcOptPoly *record, uint32_t *crc);
#endif

} // namespace zel

#endif
