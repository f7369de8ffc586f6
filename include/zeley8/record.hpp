// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The library's own convention (zeley8.h): polynomials with the x^n term, of
// degree 8, 16, 24 or 32, an initial value, no reflection, no final XOR.
// Optimisation records, and the general CRC over a record or a polynomial.
#ifndef ZELEY8_RECORD_HPP
#define ZELEY8_RECORD_HPP

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "zeley8/error.hpp"

namespace zel {

// The polynomials zelsCRC_8u folds without a record.
inline constexpr std::array<uint64_t, 7> builtin_polys = {
    0x11023, 0x11021, 0x18BB7, 0x1864CFB, 0x1800063, 0x1B2B117, 0x104C11DB7,
};

namespace detail {

// The C functions take int32_t lengths.
inline constexpr std::size_t max_block = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());

inline std::span<const uint8_t> as_u8(std::span<const std::byte> s) noexcept
{
    return {reinterpret_cast<const uint8_t *>(s.data()), s.size()};
}

constexpr int degree_of(uint64_t poly) noexcept
{
    return static_cast<int>(std::bit_width(poly)) - 1;
}

constexpr bool degree_admitted(int degree) noexcept
{
    return degree == 8 || degree == 16 || degree == 24 || degree == 32;
}

constexpr bool is_builtin(uint64_t poly) noexcept
{
    return std::find(builtin_polys.begin(), builtin_polys.end(), poly) != builtin_polys.end();
}

// Degree of `poly`, or Error(zelErrPolyDegree).
inline int checked_degree(uint64_t poly)
{
    const int degree = degree_of(poly);
    if (!degree_admitted(degree))
        throw Error(zelErrPolyDegree);
    return degree;
}

// The record zelsGenCRCOptPoly_8u writes for `poly` (admitted degree n).
// With P' = P * x^(32-n) = x^32 + d, one step s -> s * x mod P' is a shift
// and a conditional XOR of d.  From s = 1, bit 31 of s before each of 64
// steps is the next quotient bit of x^64 / P' (mu); the steps go on to
// x^e mod P' for each folding exponent e, in ascending order.
constexpr CrcOptPoly make_record(uint64_t poly) noexcept
{
    constexpr int fold_exponents[19] = {64,  96,  160, 224, 288, 352, 416, 480, 544, 608,
                                        672, 736, 800, 864, 928, 992, 1056, 2016, 2080};
    const uint32_t d = static_cast<uint32_t>(poly << (32 - degree_of(poly)));
    auto step = [d](uint32_t s) { return (s << 1) ^ ((s >> 31) ? d : 0); };
    CrcOptPoly record{poly, 0, {}};
    uint32_t s = 1;
    int e = 0;
    for (; e < 64; e++) {
        record.mu |= uint64_t{s >> 31} << (63 - e);
        s = step(s);
    }
    for (int i = 0; i < 19; i++) {
        for (; e < fold_exponents[i]; e++)
            s = step(s);
        record.k[i] = s;
    }
    return record;
}

// CRC of `data` from `init` (already below 2^n), block by block; `record` may be null.
inline uint32_t fold(std::span<const uint8_t> data, uint64_t poly, const CrcOptPoly *record, uint32_t init)
{
    uint32_t value = init;
    while (!data.empty()) {
        const std::size_t n = std::min(data.size(), max_block);
        check(zelsCRC_8u(data.data(), static_cast<int32_t>(n), poly, record, value, &value));
        data = data.subspan(n);
    }
    return value;
}

inline uint32_t general_crc(std::span<const uint8_t> data, uint64_t poly, const CrcOptPoly *record, uint32_t init)
{
    const int n = checked_degree(poly);
    return fold(data, poly, record, n == 32 ? init : init & ((uint32_t{1} << n) - 1));
}

} // namespace detail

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

// General CRC of `data` from `init` (low n bits count).  Beyond the C
// function: an empty message gives init mod 2^n, and a message longer than
// INT32_MAX bytes is cut into blocks.
[[nodiscard]] inline uint32_t crc(const Record &record, std::span<const uint8_t> data, uint32_t init = 0)
{
    return detail::general_crc(data, record.poly(), &record.c_record(), init);
}

[[nodiscard]] inline uint32_t crc(const Record &record, std::span<const std::byte> data, uint32_t init = 0)
{
    return crc(record, detail::as_u8(data), init);
}

// Without a record: folds for builtin_polys, bit-serial for any other.
[[nodiscard]] inline uint32_t crc(uint64_t poly, std::span<const uint8_t> data, uint32_t init = 0)
{
    return detail::general_crc(data, poly, nullptr, init);
}

[[nodiscard]] inline uint32_t crc(uint64_t poly, std::span<const std::byte> data, uint32_t init = 0)
{
    return crc(poly, detail::as_u8(data), init);
}

} // namespace zel

#endif
