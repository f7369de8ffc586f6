// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Fixed CRCs over whole bytes, from initial value 0: bit-serial, no tables.
// Each byte enters with the byte step of shift_register.h; the result is the
// register brought down to bits 0..n-1.
#include "fixed_crc.h"
#include "zeley8.h"

namespace zel {
namespace {

template <FixedPoly P>
zelResult crc_bytes(const uint8_t *src, int32_t len, uint32_t *crc)
{
    if (src == nullptr || crc == nullptr)
        return zelErrNullPointer;
    if (len < 1)
        return zelErrLength;
    uint32_t reg = 0;
    for (int32_t i = 0; i < len; i++)
        reg = feed_byte(reg, src[i], P.feedback());
    *crc = reg >> P.shift();
    return zelOk;
}

} // namespace
} // namespace zel

extern "C" {

ZEL_API zelResult zelsCRC16_8u(const uint8_t *src, int32_t len, uint32_t *crc)
{
    return zel::crc_bytes<zel::crc16_poly>(src, len, crc);
}

ZEL_API zelResult zelsCRC24a_8u(const uint8_t *src, int32_t len, uint32_t *crc)
{
    return zel::crc_bytes<zel::crc24a_poly>(src, len, crc);
}

ZEL_API zelResult zelsCRC24b_8u(const uint8_t *src, int32_t len, uint32_t *crc)
{
    return zel::crc_bytes<zel::crc24b_poly>(src, len, crc);
}

ZEL_API zelResult zelsCRC24c_8u(const uint8_t *src, int32_t len, uint32_t *crc)
{
    return zel::crc_bytes<zel::crc24c_poly>(src, len, crc);
}

} // extern "C"
