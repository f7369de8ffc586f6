// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// One folding path: compiled once per vector width, ZELM_PATH naming the
// namespace and ZELM_VECTOR the widest vector (Xmm, Ymm or Zmm), each with
// its own instruction set.  CRC-32/ISCSI's short messages go to SSE4.2's
// crc32 instruction, which all paths have: one instruction per 8 bytes,
// fewer cycles than the fold's chain of products up to crc32c_fold_from.
#include <nmmintrin.h>

#include "fold.h"
#include "paths.h"

namespace zel::model::ZELM_PATH {
namespace {

constexpr size_t crc32c_fold_from = 64;

uint64_t crc32c_instruction(uint64_t reg, const uint8_t *p, size_t len)
{
    for (; len >= 8; p += 8, len -= 8)
        reg = _mm_crc32_u64(reg, fold::load64(p));
    for (; len > 0; p++, len--)
        reg = _mm_crc32_u8(static_cast<uint32_t>(reg), *p);
    return reg;
}

} // namespace

uint64_t update_msb(const Bound &b, uint64_t reg, const uint8_t *p, size_t len)
{
    return fold::update<fold::ZELM_VECTOR, fold::Msb>(b, reg, p, len);
}

uint64_t update_lsb(const Bound &b, uint64_t reg, const uint8_t *p, size_t len)
{
    return fold::update<fold::ZELM_VECTOR, fold::Lsb>(b, reg, p, len);
}

uint64_t update_crc32c(const Bound &b, uint64_t reg, const uint8_t *p, size_t len)
{
    if (len < crc32c_fold_from)
        return crc32c_instruction(reg, p, len);
    return fold::update<fold::ZELM_VECTOR, fold::Lsb>(b, reg, p, len);
}

} // namespace zel::model::ZELM_PATH
