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

zelResult crc_msb(const Bound &b, const uint8_t *p, size_t len, uint64_t *crc)
{
    *crc = output(b, fold::update<fold::ZELM_VECTOR, fold::Msb>(b, b.init_reg, p, len));
    return zelOk;
}

zelResult crc_lsb(const Bound &b, const uint8_t *p, size_t len, uint64_t *crc)
{
    *crc = output(b, fold::update<fold::ZELM_VECTOR, fold::Lsb>(b, b.init_reg, p, len));
    return zelOk;
}

zelResult crc_crc32c(const Bound &b, const uint8_t *p, size_t len, uint64_t *crc)
{
    *crc = output(b, update_crc32c(b, b.init_reg, p, len));
    return zelOk;
}

void lockstep_msb(const Bound &b, const uint8_t *const *src, size_t len, uint64_t *regs)
{
    fold::update_lockstep<fold::Msb, lockstep_lanes>(b, b.init_reg, src, len, regs);
}

void lockstep_lsb(const Bound &b, const uint8_t *const *src, size_t len, uint64_t *regs)
{
    fold::update_lockstep<fold::Lsb, lockstep_lanes>(b, b.init_reg, src, len, regs);
}

void lockstep_copy_msb(const Bound &b, const uint8_t *const *src, size_t len, uint64_t *regs, uint8_t *const *dst)
{
    fold::update_lockstep<fold::Msb, lockstep_lanes>(b, b.init_reg, src, len, regs, fold::CopyTo<lockstep_lanes>(dst));
}

// The crc32 instruction's chains interleave by themselves below the fold's length.
void lockstep_crc32c(const Bound &b, const uint8_t *const *src, size_t len, uint64_t *regs)
{
    if (len >= crc32c_fold_from) {
        lockstep_lsb(b, src, len, regs);
        return;
    }
    for (int i = 0; i < lockstep_lanes; i++)
        regs[i] = crc32c_instruction(b.init_reg, src[i], len);
}

} // namespace zel::model::ZELM_PATH
