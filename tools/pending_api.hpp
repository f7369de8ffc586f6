// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// TEMPORARY stand-in for the catalogue part of zeley8.hpp until it is on
// this branch; deleted then.  Bit-serial, a few models only.
#ifndef ZELCRC_PENDING_API_HPP
#define ZELCRC_PENDING_API_HPP

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <string_view>

#include "zeley8.hpp"

namespace zelx {

using zel::Error;

// Computes CRCs one bit at a time from a table of parameter sets. find_model resolves a name or
// alias to a table entry, and Crc runs a shift register with it: update or bit feed the register,
// value reads the result out. crc and crc_bits wrap that for a whole buffer or its first bits.
// FixedCrc stands apart and forwards to the library's own functions, adding a name.
struct Model {
    std::string_view name;
    int width;
    // Without the top term: a 16-bit polynomial 0x11021 is held as 0x1021.
    uint32_t poly;
    // Loaded into the register as it stands, before any input bit; it is not reflected even when
    // refin is set.
    uint32_t init;
    bool refin;
    bool refout;
    uint32_t xorout;
    // The CRC of the nine digits "123456789"; like the residue, it plays no part in the
    // calculation.
    uint32_t check;
    uint32_t residue;
};
struct Alias {
    std::string_view name;
    std::string_view model;
};

inline constexpr Model model_table[] = {
    {"CRC-32/ISO-HDLC", 32, 0x04c11db7, 0xffffffff, true, true, 0xffffffff, 0xcbf43926, 0xdebb20e3},
    {"CRC-32/ISCSI", 32, 0x1edc6f41, 0xffffffff, true, true, 0xffffffff, 0xe3069283, 0xb798b438},
    {"CRC-32/MPEG-2", 32, 0x04c11db7, 0xffffffff, false, false, 0, 0x0376e6e7, 0},
    {"CRC-16/ARC", 16, 0x8005, 0, true, true, 0, 0xbb3d, 0},
    {"CRC-16/XMODEM", 16, 0x1021, 0, false, false, 0, 0x31c3, 0},
    {"CRC-24/LTE-A", 24, 0x864cfb, 0, false, false, 0, 0xcde703, 0},
    {"CRC-24/LTE-B", 24, 0x800063, 0, false, false, 0, 0x23ef52, 0},
    {"CRC-8/SMBUS", 8, 0x07, 0, false, false, 0, 0xf4, 0},
    {"CRC-5/USB", 5, 0x05, 0x1f, true, true, 0x1f, 0x19, 0x06},
    {"CRC-11/NR", 11, 0x621, 0, false, false, 0, 0x5ca, 0},
};
inline constexpr Alias alias_table[] = {
    {"CRC-32", "CRC-32/ISO-HDLC"}, {"CRC-32C", "CRC-32/ISCSI"}, {"ARC", "CRC-16/ARC"},
    {"XMODEM", "CRC-16/XMODEM"},   {"gCRC24A", "CRC-24/LTE-A"}, {"gCRC24B", "CRC-24/LTE-B"},
};

constexpr std::span<const Model> models() noexcept { return model_table; }
constexpr std::span<const Alias> aliases() noexcept { return alias_table; }

inline bool same_name(std::string_view a, std::string_view b)
{
    // The characters are taken as unsigned char because std::tolower is undefined for negative
    // values. Names of different length compare unequal.
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

inline const Model *find_model(std::string_view name) noexcept
{
    // An alias only replaces the name searched for: "crc-32c" becomes "CRC-32/ISCSI", which the
    // second loop then finds.
    for (const Alias &alias : alias_table)
        if (same_name(alias.name, name))
            name = alias.model;
    for (const Model &model : model_table)
        if (same_name(model.name, name))
            return &model;
    return nullptr;
}

inline void validate(const Model &m)
{
    // Held in 64 bits so that width 32 gives 2^32, which a uint32_t could not hold. For width 5
    // the limit is 32, so values up to 0x1f pass.
    const uint64_t limit = uint64_t{1} << m.width;
    if (m.width < 1 || m.width > 32 || m.poly >= limit || m.init >= limit || m.xorout >= limit)
        throw Error(zelErrPolyDegree);
}

// Keeps a pointer to the model, not a copy, so the model must outlive the object.
class Crc {
public:
    explicit Crc(const Model &m) : m_(&m) { reset(); }
    Crc &update(std::span<const uint8_t> data)
    {
        // With refin the lowest bit of each byte goes first: 0x01 feeds a one and then seven
        // zeros, otherwise seven zeros and then the one.
        for (uint8_t byte : data)
            for (int i = 0; i < 8; i++)
                bit(m_->refin ? byte >> i & 1 : byte >> (7 - i) & 1);
        return *this;
    }
    uint32_t value() const noexcept
    {
        // Works on a copy of the register, so more data can be added after the value has been
        // read.
        uint32_t v = reg_;
        if (m_->refout) {
            uint32_t r = 0;
            // Reverses only the model's width: for width 5, 11110 becomes 01111. The final XOR
            // comes after the reversal.
            for (int i = 0; i < m_->width; i++)
                r |= (v >> i & 1) << (m_->width - 1 - i);
            v = r;
        }
        return v ^ m_->xorout;
    }
    void reset() noexcept { reg_ = m_->init; }
    const Model &model() const noexcept { return *m_; }
    void bit(unsigned b)
    {
        // The bit about to be shifted out, combined with the input bit, decides whether the
        // polynomial is applied. For CRC-5/USB, register 0x1f and input 0 give 1: the shift leaves
        // 0x1e, and XOR with 0x05 gives 0x1b.
        const uint32_t top = (reg_ >> (m_->width - 1) & 1) ^ b;
        // The mask is built in 64 bits because shifting a 32-bit one by 32 would be undefined.
        reg_ = static_cast<uint32_t>((uint64_t{reg_} << 1) & ((uint64_t{1} << m_->width) - 1));
        if (top)
            reg_ ^= m_->poly;
    }

private:
    const Model *m_;
    uint32_t reg_ = 0;
};

inline uint32_t crc(const Model &m, std::span<const uint8_t> data) { return Crc(m).update(data).value(); }

inline uint32_t crc_bits(const Model &m, std::span<const uint8_t> data, std::size_t bit_len)
{
    // Bits are taken from the top of each byte below, which is not the order a reflected model
    // reads them in.
    if (m.refin || m.refout)
        throw Error(zelErrPolyMismatch);
    if (bit_len > 8 * data.size())
        throw Error(zelErrLength);
    Crc c(m);
    // With bit_len 12 this feeds all of byte 0 and then the upper four bits of byte 1.
    for (std::size_t i = 0; i < bit_len; i++)
        c.bit(data[i / 8] >> (7 - i % 8) & 1);
    return c.value();
}

class FixedCrc {
public:
    constexpr FixedCrc(const zel::FixedCrc &f, std::string_view name) : f_(f), name_(name) {}
    std::string_view name() const noexcept { return name_; }
    uint64_t poly() const noexcept { return f_.poly(); }
    uint32_t operator()(std::span<const uint8_t> data) const { return f_(data); }
    uint32_t bits_lsb_first(std::span<const uint8_t> data, std::size_t bit_len) const { return f_.bits(data, bit_len); }

private:
    // A reference, so the wrapped function object must outlive this one.
    const zel::FixedCrc &f_;
    std::string_view name_;
};
inline constexpr FixedCrc crc16{zel::crc16, "CRC16"}, crc24a{zel::crc24a, "CRC24A"}, crc24b{zel::crc24b, "CRC24B"},
    crc24c{zel::crc24c, "CRC24C"};
using zel::library_version;

} // namespace zelx

#endif
