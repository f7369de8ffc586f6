// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zeley8 for C++20: spans, a record type, presets, an incremental CRC and
// exceptions, over the C functions of zeley8.h.  Header only; it adds no
// export and links against the same libzeley8.
//
// The CRC convention is that of zeley8.h: for P of degree n and initial
// value I, the CRC of a message M of L bytes is (M * x^n + I * x^(8L)) mod P,
// most significant bit first, no reflection, no final inversion.
//
// Beyond the C functions:
//   - an empty message is accepted, and its CRC is I mod 2^n (the C
//     functions reject length 0 and are not called for it);
//   - a message longer than INT32_MAX bytes is cut into blocks, the CRC of
//     each block being the initial value of the next;
//   - errors are thrown as zel::Error, which carries the zelResult.  An
//     exception, not a result type, because a CRC call fails only on a
//     programming error (a polynomial of another degree, a bit length beyond
//     the buffer): a caller has nothing to branch on in normal operation, and
//     the return value stays the CRC itself.  Positive statuses are not
//     errors: the CRC is correct and is returned.  (zelWarnBitwiseFallback
//     means a polynomial outside the seven built-in ones went bit-serial
//     because no record was given; keep a zel::Record, or a zel::Crc, to fold
//     it.)
//
// Every function may be called from any number of threads at once; objects
// are plain values (a zel::Crc is one caller's running state).
#ifndef ZELEY8_HPP
#define ZELEY8_HPP

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>

#include "zeley8.h"

namespace zel {

// A negative zelResult from the library, or the same code for an argument
// the C++ layer rejects before calling it.
class Error : public std::runtime_error {
public:
    explicit Error(zelResult status)
        : std::runtime_error(std::string("zeley8: ") + describe(status)), status_(status) {}

    zelResult status() const noexcept { return status_; }

    static const char *describe(zelResult status) noexcept
    {
        switch (status) {
        case zelErrPolyMismatch: return "record made for another polynomial (zelErrPolyMismatch)";
        case zelErrLength: return "length out of range (zelErrLength)";
        case zelErrNullPointer: return "null pointer (zelErrNullPointer)";
        case zelErrBitOffset: return "bit offset out of range (zelErrBitOffset)";
        case zelErrPolyDegree: return "degree not 8, 16, 24 or 32 (zelErrPolyDegree)";
        default: return "unknown status";
        }
    }

private:
    zelResult status_;
};

namespace detail {

// The C functions take int32_t lengths.
inline constexpr std::size_t max_block = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());

inline void check(zelResult status)
{
    if (status < 0)
        throw Error(status);
}

inline std::span<const uint8_t> as_u8(std::span<const std::byte> s) noexcept
{
    return {reinterpret_cast<const uint8_t *>(s.data()), s.size()};
}

inline std::span<uint8_t> as_u8(std::span<std::byte> s) noexcept
{
    return {reinterpret_cast<uint8_t *>(s.data()), s.size()};
}

constexpr int degree_of(uint64_t poly) noexcept
{
    return static_cast<int>(std::bit_width(poly)) - 1;
}

constexpr bool degree_admitted(int degree) noexcept
{
    return degree == 8 || degree == 16 || degree == 24 || degree == 32;
}

// Degree of `poly`, or Error(zelErrPolyDegree).
inline int checked_degree(uint64_t poly)
{
    const int degree = degree_of(poly);
    if (!degree_admitted(degree))
        throw Error(zelErrPolyDegree);
    return degree;
}

constexpr uint32_t low_bits(uint32_t value, int n) noexcept
{
    return n == 32 ? value : value & ((uint32_t{1} << n) - 1);
}

// CRC of `data` from `init`, block by block; `record` may be null.
inline uint32_t general_crc(std::span<const uint8_t> data, uint64_t poly, const CrcOptPoly *record,
                            uint32_t init)
{
    uint32_t value = low_bits(init, checked_degree(poly));
    while (!data.empty()) {
        const std::size_t n = std::min(data.size(), max_block);
        check(zelsCRC_8u(data.data(), static_cast<int32_t>(n), poly, record, value, &value));
        data = data.subspan(n);
    }
    return value;
}

} // namespace detail

// A CRC with its parameters and its check value, the CRC of "123456789".
struct Preset {
    const char *name;
    uint64_t poly;
    uint32_t init;
    uint32_t check;

    constexpr int width() const noexcept { return detail::degree_of(poly); }
};

inline constexpr Preset crc24_lte_a{"CRC-24/LTE-A", 0x1864CFB, 0, 0xCDE703};
inline constexpr Preset crc24_lte_b{"CRC-24/LTE-B", 0x1800063, 0, 0x23EF52};
inline constexpr Preset gcrc24c{"gCRC24C", 0x1B2B117, 0, 0xF48279};
inline constexpr Preset gcrc16{"gCRC16", 0x11021, 0, 0x31C3};
inline constexpr Preset crc16_t10dif{"CRC-16/T10-DIF", 0x18BB7, 0, 0xD0DB};
inline constexpr Preset crc16_xmodem{"CRC-16/XMODEM", 0x11021, 0, 0x31C3};
inline constexpr Preset crc16_ccitt_false{"CRC-16/CCITT-FALSE", 0x11021, 0xFFFF, 0x29B1};
inline constexpr Preset crc32_mpeg2{"CRC-32/MPEG-2", 0x104C11DB7, 0xFFFFFFFF, 0x0376E6E7};
inline constexpr Preset crc8_smbus{"CRC-8/SMBUS", 0x107, 0, 0xF4};
inline constexpr Preset crc24_openpgp{"CRC-24/OPENPGP", 0x1864CFB, 0xB704CE, 0x21CF02};

inline constexpr Preset presets[] = {
    crc24_lte_a, crc24_lte_b,       gcrc24c,     gcrc16,     crc16_t10dif,
    crc16_xmodem, crc16_ccitt_false, crc32_mpeg2, crc8_smbus, crc24_openpgp,
};

// The optimisation record of one polynomial: make it once, keep it, and
// pass it with every CRC of that polynomial.  Any polynomial of degree 8,
// 16, 24 or 32 then folds by carry-less multiplication when the processor
// has it.
class Record {
public:
    explicit Record(uint64_t poly) { detail::check(zelsGenCRCOptPoly_8u(poly, &record_)); }

    uint64_t poly() const noexcept { return record_.poly; }
    int width() const noexcept { return detail::degree_of(record_.poly); }
    const CrcOptPoly &c_record() const noexcept { return record_; }

private:
    CrcOptPoly record_;
};

// General CRC of `data` from `init`.
[[nodiscard]] inline uint32_t crc(const Record &record, std::span<const uint8_t> data, uint32_t init = 0)
{
    return detail::general_crc(data, record.poly(), &record.c_record(), init);
}

[[nodiscard]] inline uint32_t crc(const Record &record, std::span<const std::byte> data, uint32_t init = 0)
{
    return crc(record, detail::as_u8(data), init);
}

// Without a record: folds for the seven built-in polynomials, bit-serial
// for any other.
[[nodiscard]] inline uint32_t crc(uint64_t poly, std::span<const uint8_t> data, uint32_t init = 0)
{
    return detail::general_crc(data, poly, nullptr, init);
}

[[nodiscard]] inline uint32_t crc(uint64_t poly, std::span<const std::byte> data, uint32_t init = 0)
{
    return crc(poly, detail::as_u8(data), init);
}

[[nodiscard]] inline uint32_t crc(const Preset &preset, std::span<const uint8_t> data)
{
    return crc(preset.poly, data, preset.init);
}

[[nodiscard]] inline uint32_t crc(const Preset &preset, std::span<const std::byte> data)
{
    return crc(preset, detail::as_u8(data));
}

// A CRC over a message that arrives in pieces: update() with each piece in
// order, value() at any point gives the CRC of everything so far.
class Crc {
public:
    explicit Crc(const Record &record, uint32_t init = 0) : record_(record), init_(init), value_(normalised(init)) {}
    explicit Crc(const Preset &preset) : Crc(Record(preset.poly), preset.init) {}

    Crc &update(std::span<const uint8_t> piece)
    {
        value_ = crc(record_, piece, value_);
        return *this;
    }
    Crc &update(std::span<const std::byte> piece) { return update(detail::as_u8(piece)); }

    uint32_t value() const noexcept { return value_; }
    void reset() noexcept { value_ = normalised(init_); }
    const Record &record() const noexcept { return record_; }

private:
    uint32_t normalised(uint32_t init) const noexcept { return detail::low_bits(init, record_.width()); }

    Record record_;
    uint32_t init_;
    uint32_t value_;
};

// The four fixed CRCs (initial value 0) over bytes and over bit strings.
//
// Bit strings: bit i of a buffer is bit (i mod 8) of byte i / 8.  The CRC of
// the first `bit_len` bits is that of their ceil(bit_len / 8) bytes, each
// read whole, most significant bit first, with the bits at and above
// bit_len mod 8 of a partial last byte cleared, and the bits below
// `first_bit` (0..7) of the first byte cleared.  A CRC field is the n-bit
// CRC at bit positions p .. p+n-1, lowest bit at p.
class FixedCrc {
public:
    enum class Kind { crc16, crc24a, crc24b, crc24c };

    explicit constexpr FixedCrc(Kind kind) noexcept : kind_(kind) {}

    constexpr uint64_t poly() const noexcept
    {
        switch (kind_) {
        case Kind::crc16: return 0x11023;  // not gCRC16's 0x11021
        case Kind::crc24a: return 0x1864CFB;
        case Kind::crc24b: return 0x1800063;
        case Kind::crc24c: break;
        }
        return 0x1B2B117;
    }
    constexpr int width() const noexcept { return detail::degree_of(poly()); }

    // CRC of whole bytes, through the general entry: it folds these four
    // polynomials, where the C byte functions go bit by bit; the value is the
    // same.
    [[nodiscard]] uint32_t operator()(std::span<const uint8_t> data) const { return crc(poly(), data); }
    [[nodiscard]] uint32_t operator()(std::span<const std::byte> data) const { return crc(poly(), data); }

    // CRC of the first `bit_len` bits of `src` (at most INT32_MAX).
    [[nodiscard]] uint32_t bits(std::span<const uint8_t> src, std::size_t bit_len, unsigned first_bit = 0) const
    {
        if (first_bit > 7)
            throw Error(zelErrBitOffset);
        require_bits(src, bit_len);
        if (bit_len == 0)
            return 0;
        uint8_t field[3] = {};
        detail::check(bits_fn()(src.data(), static_cast<int32_t>(first_bit), field, 0,
                                static_cast<int32_t>(bit_len)));
        return uint32_t{field[0]} | uint32_t{field[1]} << 8 | uint32_t{field[2]} << 16;
    }
    [[nodiscard]] uint32_t bits(std::span<const std::byte> src, std::size_t bit_len, unsigned first_bit = 0) const
    {
        return bits(detail::as_u8(src), bit_len, first_bit);
    }

    // Writes the CRC of the first `bit_len` bits of `frame` as the field at
    // bit_len; every other bit of `frame` is kept.
    void attach(std::span<uint8_t> frame, std::size_t bit_len) const
    {
        require_bits(frame, bit_len + field_bits());
        uint8_t *at = frame.data() + bit_len / 8;
        const int shift = static_cast<int>(bit_len % 8);
        clear_field(at, shift);
        if (bit_len > 0)
            detail::check(bits_fn()(frame.data(), 0, at, shift, static_cast<int32_t>(bit_len)));
    }
    void attach(std::span<std::byte> frame, std::size_t bit_len) const { attach(detail::as_u8(frame), bit_len); }

    // The field at `bit_pos`.
    [[nodiscard]] uint32_t field(std::span<const uint8_t> frame, std::size_t bit_pos) const
    {
        require_bits(frame, bit_pos + field_bits());
        uint32_t value = 0;
        for (int i = 0; i < width(); i++) {
            const std::size_t pos = bit_pos + static_cast<std::size_t>(i);
            value |= (uint32_t{frame[pos / 8]} >> (pos % 8) & 1u) << i;
        }
        return value;
    }
    [[nodiscard]] uint32_t field(std::span<const std::byte> frame, std::size_t bit_pos) const
    {
        return field(detail::as_u8(frame), bit_pos);
    }

    // True when the field at bit_len holds the CRC of the first bit_len bits.
    [[nodiscard]] bool check(std::span<const uint8_t> frame, std::size_t bit_len) const
    {
        return field(frame, bit_len) == bits(frame, bit_len);
    }
    [[nodiscard]] bool check(std::span<const std::byte> frame, std::size_t bit_len) const
    {
        return check(detail::as_u8(frame), bit_len);
    }

private:
    using BitsFn = zelResult (*)(const uint8_t *, int32_t, uint8_t *, int32_t, int32_t);

    BitsFn bits_fn() const noexcept
    {
        switch (kind_) {
        case Kind::crc16: return zelsCRC16_1u;
        case Kind::crc24a: return zelsCRC24a_1u;
        case Kind::crc24b: return zelsCRC24b_1u;
        case Kind::crc24c: break;
        }
        return zelsCRC24c_1u;
    }

    // `bit_len` bits fit in `buf` and in an int32_t.
    static void require_bits(std::span<const uint8_t> buf, std::size_t bit_len)
    {
        if (bit_len > detail::max_block || (bit_len + 7) / 8 > buf.size())
            throw Error(zelErrLength);
    }

    // Zeros the field at bit `shift` (0..7) of `at`, the bits the C function ORs into.
    void clear_field(uint8_t *at, int shift) const noexcept
    {
        const int k = width() / 8;
        const auto below = static_cast<uint8_t>((1u << shift) - 1);
        at[0] = static_cast<uint8_t>(at[0] & below);
        std::fill(at + 1, at + k, uint8_t{0});
        if (shift != 0)
            at[k] = static_cast<uint8_t>(at[k] & ~below);
    }

    std::size_t field_bits() const noexcept { return static_cast<std::size_t>(width()); }

    Kind kind_;
};

inline constexpr FixedCrc crc16{FixedCrc::Kind::crc16};
inline constexpr FixedCrc crc24a{FixedCrc::Kind::crc24a};
inline constexpr FixedCrc crc24b{FixedCrc::Kind::crc24b};
inline constexpr FixedCrc crc24c{FixedCrc::Kind::crc24c};

// The version record of the loaded library.
inline const zelLibVersion &library_version() noexcept
{
    return *zeleGetLibVersion();
}

} // namespace zel

#endif // ZELEY8_HPP
