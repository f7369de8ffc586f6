// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// A CRC model computed one bit at a time from its definition in the public
// CRC catalogue, sharing no code with the library: a width-bit register
// starts at init; each message bit (a byte's bits from the top, or from the
// bottom when refin) is XORed into the register's top bit, which is then
// shifted out, P's low terms XORed in when it was 1; at the end the register
// is reflected when refout, then XORed with xorout.  constexpr throughout.
#ifndef ZEL_TEST_MODEL_REFERENCE_H
#define ZEL_TEST_MODEL_REFERENCE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zeley8/model.hpp"

namespace mref {

constexpr uint64_t mask(int width)
{
    return width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
}

constexpr uint64_t reflect(uint64_t v, int width)
{
    uint64_t r = 0;
    for (int i = 0; i < width; i++)
        r = r << 1 | ((v >> i) & 1);
    return r;
}

class Register {
public:
    constexpr explicit Register(const zel::Model &m) : m_(m), reg_(m.init) {}

    constexpr void push(bool bit)
    {
        const bool top = ((reg_ >> (m_.width - 1)) & 1) != bit;
        reg_ = (reg_ << 1) & mask(m_.width);
        if (top)
            reg_ ^= m_.poly;
    }
    constexpr void push_byte(uint8_t byte)
    {
        for (int i = 0; i < 8; i++)
            push((byte >> (m_.refin ? i : 7 - i)) & 1);
    }
    // The register as the output sees it, before xorout.
    constexpr uint64_t reflected() const { return m_.refout ? reflect(reg_, m_.width) : reg_; }
    constexpr uint64_t crc() const { return reflected() ^ m_.xorout; }

private:
    zel::Model m_;
    uint64_t reg_;
};

constexpr uint64_t crc(const zel::Model &m, const uint8_t *data, size_t len)
{
    Register r(m);
    for (size_t i = 0; i < len; i++)
        r.push_byte(data[i]);
    return r.crc();
}

// CRC of the first bit_len bits, each byte's most significant bit first.
constexpr uint64_t crc_msb_bits(const zel::Model &m, const uint8_t *data, size_t bit_len)
{
    Register r(m);
    for (size_t i = 0; i < bit_len; i++)
        r.push((data[i / 8] >> (7 - i % 8)) & 1);
    return r.crc();
}

// The residue: the register (reflected as the output is) after a message and
// its CRC, sent least significant bit first when refout, most significant
// first otherwise.
constexpr uint64_t residue(const zel::Model &m, const uint8_t *data, size_t len)
{
    const uint64_t field = crc(m, data, len);
    Register r(m);
    for (size_t i = 0; i < len; i++)
        r.push_byte(data[i]);
    for (int i = 0; i < m.width; i++)
        r.push((field >> (m.refout ? i : m.width - 1 - i)) & 1);
    return r.reflected();
}

} // namespace mref

#endif
