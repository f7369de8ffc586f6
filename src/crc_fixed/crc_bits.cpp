// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Fixed CRCs over bit strings.
//
// The message is the ceil(bitLen / 8) bytes from src, each consumed whole,
// most significant bit first, with two masks applied on the way in: the
// first byte loses its bits below (srcBitOffset mod 32), and a partial last
// byte keeps only its low bitLen mod 8 bits.  The source is only read; the
// masked first byte lives in a local.  The CRC is complete before the first
// destination byte is touched, so a destination overlapping the source gets
// the CRC of the source as it was before the call.
#include "fixed_crc.h"
#include "zeley8.h"

namespace zel {
namespace {

template <FixedPoly P>
uint32_t bit_string_crc(const uint8_t *src, int32_t srcBitOffset, int32_t bitLen)
{
    const int32_t whole = bitLen / 8;
    const int32_t rest = bitLen % 8;
    const uint8_t first = src[0] & static_cast<uint8_t>(0xFFFFFFFFu << (srcBitOffset & 31));
    const uint8_t last_mask = rest == 0 ? 0xFF : static_cast<uint8_t>((1u << rest) - 1);
    if (whole == 0)
        return feed_byte(0, first & last_mask, P.feedback()) >> P.shift();
    uint32_t reg = feed_byte(0, first, P.feedback());
    for (int32_t i = 1; i < whole; i++)
        reg = feed_byte(reg, src[i], P.feedback());
    if (rest != 0)
        reg = feed_byte(reg, src[whole] & last_mask, P.feedback());
    return reg >> P.shift();
}

// Offset 0: k bytes, least significant first.  Any other offset: W = CRC << t
// (t = offset mod 32) OR-ed into bytes 0 and k, replacing bytes 1..k-1.
template <int K>
void place_crc(uint32_t crc, uint8_t *dst, int32_t dstBitOffset)
{
    if (dstBitOffset == 0) {
        for (int j = 0; j < K; j++)
            dst[j] = static_cast<uint8_t>(crc >> (8 * j));
        return;
    }
    const uint32_t w = crc << (dstBitOffset & 31);
    const uint8_t first = dst[0];
    dst[K] = static_cast<uint8_t>(dst[K] | (w >> (8 * K)));
    dst[0] = static_cast<uint8_t>(first | w);
    for (int j = 1; j < K; j++)
        dst[j] = static_cast<uint8_t>(w >> (8 * j));
}

template <FixedPoly P>
zelResult crc_bits(const uint8_t *src, int32_t srcBitOffset, uint8_t *dst, int32_t dstBitOffset,
                   int32_t bitLen)
{
    if (src == nullptr || dst == nullptr)
        return zelErrNullPointer;
    if (bitLen < 1)
        return zelErrLength;
    if (srcBitOffset < 0 || dstBitOffset < 0)
        return zelErrBitOffset;
    place_crc<P.degree / 8>(bit_string_crc<P>(src, srcBitOffset, bitLen), dst, dstBitOffset);
    return zelOk;
}

} // namespace
} // namespace zel

extern "C" {

ZEL_API zelResult zelsCRC16_1u(const uint8_t *src, int32_t srcBitOffset, uint8_t *dst,
                               int32_t dstBitOffset, int32_t bitLen)
{
    return zel::crc_bits<zel::crc16_poly>(src, srcBitOffset, dst, dstBitOffset, bitLen);
}

ZEL_API zelResult zelsCRC24a_1u(const uint8_t *src, int32_t srcBitOffset, uint8_t *dst,
                                int32_t dstBitOffset, int32_t bitLen)
{
    return zel::crc_bits<zel::crc24a_poly>(src, srcBitOffset, dst, dstBitOffset, bitLen);
}

ZEL_API zelResult zelsCRC24b_1u(const uint8_t *src, int32_t srcBitOffset, uint8_t *dst,
                                int32_t dstBitOffset, int32_t bitLen)
{
    return zel::crc_bits<zel::crc24b_poly>(src, srcBitOffset, dst, dstBitOffset, bitLen);
}

ZEL_API zelResult zelsCRC24c_1u(const uint8_t *src, int32_t srcBitOffset, uint8_t *dst,
                                int32_t dstBitOffset, int32_t bitLen)
{
    return zel::crc_bits<zel::crc24c_poly>(src, srcBitOffset, dst, dstBitOffset, bitLen);
}

} // extern "C"
