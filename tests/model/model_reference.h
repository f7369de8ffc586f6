// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// A CRC model in the public catalogue's notation computed one bit at a time
// from its definition, for widths 1 to 64, sharing no code with the library.
//
// A register of `width` bits starts at init.  Each message bit (a byte's
// bits from the most significant, or from the least when refin) is XORed
// into the register's top bit, which is shifted out; when it was 1, poly is
// XORed into the shifted register.  At the end the register is reflected
// when refout, then XORed with xorout.
#ifndef ZEL_TEST_MODEL_MODEL_REFERENCE_H
#define ZEL_TEST_MODEL_MODEL_REFERENCE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace model_ref {

struct Model {
    int width;  // 1..64
    uint64_t poly;
    uint64_t init;
    bool refin;
    bool refout;
    uint64_t xorout;
};

// The low `width` bits; a shift by 64 would be undefined.
constexpr uint64_t mask(int width)
{
    return width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
}

// The low `width` bits of v in reverse order.
constexpr uint64_t reflect(uint64_t v, int width)
{
    uint64_t r = 0;
    for (int i = 0; i < width; i++)
        r = r << 1 | ((v >> i) & 1);
    return r;
}

class Register {
public:
    constexpr explicit Register(const Model &m) : m_(m), reg_(m.init & mask(m.width)) {}

    constexpr void push(bool bit)
    {
        const bool feedback = ((reg_ >> (m_.width - 1)) & 1) != bit;
        reg_ = (reg_ << 1) & mask(m_.width);
        if (feedback)
            reg_ ^= m_.poly;
    }
    constexpr void push_byte(uint8_t byte)
    {
        for (int i = 0; i < 8; i++)
            push((byte >> (m_.refin ? i : 7 - i)) & 1);
    }
    constexpr void push_bytes(const uint8_t *data, size_t len)
    {
        for (size_t i = 0; i < len; i++)
            push_byte(data[i]);
    }
    // The register as the output sees it, before xorout.
    constexpr uint64_t output_register() const { return m_.refout ? reflect(reg_, m_.width) : reg_; }
    constexpr uint64_t crc() const { return output_register() ^ m_.xorout; }

private:
    Model m_;
    uint64_t reg_;
};

constexpr uint64_t crc(const Model &m, const uint8_t *data, size_t len)
{
    Register r(m);
    r.push_bytes(data, len);
    return r.crc();
}

// CRC of every prefix of data: element k is the CRC of the first k bytes.
inline std::vector<uint64_t> prefix_crcs(const Model &m, const uint8_t *data, size_t len)
{
    std::vector<uint64_t> crcs;
    crcs.reserve(len + 1);
    Register r(m);
    crcs.push_back(r.crc());
    for (size_t i = 0; i < len; i++) {
        r.push_byte(data[i]);
        crcs.push_back(r.crc());
    }
    return crcs;
}

// CRC of A followed by B, from the bytes themselves.
constexpr uint64_t crc_of_concatenation(const Model &m, const uint8_t *a, size_t len_a, const uint8_t *b,
                                        size_t len_b)
{
    Register r(m);
    r.push_bytes(a, len_a);
    r.push_bytes(b, len_b);
    return r.crc();
}

// CRC of the bits a0 .. a(bit_len - 1) in the order of 3GPP TS 38.212: a_i
// is bit 7 - i % 8 of byte i / 8, so a last partial byte gives its high bits.
// The bits enter as they come, whatever refin says about bytes.
constexpr uint64_t crc_bits(const Model &m, const uint8_t *data, uint64_t bit_len)
{
    Register r(m);
    for (uint64_t i = 0; i < bit_len; i++)
        r.push((data[i / 8] >> (7 - i % 8)) & 1);
    return r.crc();
}

// The CRC's bits in the order they are sent after the message: the
// register's top bit first, which is the CRC's lowest bit when refout.
constexpr void push_crc_bits(Register &r, const Model &m, uint64_t crc)
{
    for (int i = 0; i < m.width; i++)
        r.push((crc >> (m.refout ? i : m.width - 1 - i)) & 1);
}

// The residue from its definition: sending the CRC leaves the register at
// x^width * X mod P, X being xorout as the register sees it; reported
// reflected as the output is.
constexpr uint64_t residue(const Model &m)
{
    Model start = m;
    start.init = m.refout ? reflect(m.xorout, m.width) : m.xorout;
    Register r(start);
    for (int i = 0; i < m.width; i++)
        r.push(false);
    return r.output_register();
}

// The residue as a receiver finds it: the register after the message and
// then its CRC's bits in the order they are sent.
constexpr uint64_t residue_after_bits(const Model &m, const uint8_t *data, size_t len)
{
    Register r(m);
    r.push_bytes(data, len);
    push_crc_bits(r, m, r.crc());
    return r.output_register();
}

// A CRC of a whole number of bytes as transmitted after the message, for a
// model with refin == refout: least significant byte first when reflected,
// most significant first otherwise.
inline std::vector<uint8_t> crc_bytes(const Model &m, uint64_t crc)
{
    const int n = m.width / 8;
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * (m.refout ? i : n - 1 - i)));
    return bytes;
}

// The residue by byte transmission (width a multiple of 8, refin ==
// refout): the message and its CRC's bytes through the register.
inline uint64_t residue_after_bytes(const Model &m, const uint8_t *data, size_t len)
{
    Register r(m);
    r.push_bytes(data, len);
    const std::vector<uint8_t> sent = crc_bytes(m, r.crc());
    r.push_bytes(sent.data(), sent.size());
    return r.output_register();
}

} // namespace model_ref

#endif
