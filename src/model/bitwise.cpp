// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Bit-serial path, for processors without carry-less multiplication: one
// step of the register per message bit, in the engine's domain.  msb: the
// register at the top of the word, shifted up with G's low part XORed in
// when x^63 leaves; lsb: reflected, shifted down.
#include "paths.h"

namespace zel::model::bitwise {

uint64_t update_msb(const Bound &b, uint64_t reg, const uint8_t *p, size_t len)
{
    for (size_t i = 0; i < len; i++) {
        reg ^= uint64_t{p[i]} << 56;
        for (int bit = 0; bit < 8; bit++)
            reg = (reg << 1) ^ ((reg >> 63) ? b.serial_poly : 0);
    }
    return reg;
}

uint64_t update_lsb(const Bound &b, uint64_t reg, const uint8_t *p, size_t len)
{
    for (size_t i = 0; i < len; i++) {
        reg ^= p[i];
        for (int bit = 0; bit < 8; bit++)
            reg = (reg >> 1) ^ ((reg & 1) ? b.serial_poly : 0);
    }
    return reg;
}

uint64_t update_crc32c(const Bound &b, uint64_t reg, const uint8_t *p, size_t len)
{
    return update_lsb(b, reg, p, len);
}

zelResult crc_msb(const Bound &b, const uint8_t *p, size_t len, uint64_t *crc)
{
    *crc = output(b, update_msb(b, b.init_reg, p, len));
    return zelOk;
}

zelResult crc_lsb(const Bound &b, const uint8_t *p, size_t len, uint64_t *crc)
{
    *crc = output(b, update_lsb(b, b.init_reg, p, len));
    return zelOk;
}

zelResult crc_crc32c(const Bound &b, const uint8_t *p, size_t len, uint64_t *crc)
{
    return crc_lsb(b, p, len, crc);
}

} // namespace zel::model::bitwise
