// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The library's own convention (zeley8.h): a generator polynomial, written
// with its x^n term (0x11021, where a Model's poly is 0x1021), of degree 8,
// 16, 24 or 32, an initial value, no reflection, no final XOR.  Optimisation
// records, and the general CRC over a record or a generator.
#ifndef ZELEY8_RECORD_HPP
#define ZELEY8_RECORD_HPP

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "zeley8.h"
#include "zeley8/bytes.hpp"
#include "zeley8/error.hpp"

namespace zel {
namespace detail {

// The C functions take int32_t lengths.
inline constexpr std::size_t max_block = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());

// n of a polynomial with its x^n term; whether n is admitted is the C functions' to judge.
constexpr int degree_of(uint64_t poly) noexcept
{
    return static_cast<int>(std::bit_width(poly)) - 1;
}

// The CRC of the empty message: init's low n bits (n of an admitted degree).
constexpr uint32_t empty_crc(uint64_t poly, uint32_t init) noexcept
{
    const int n = degree_of(poly);
    return n >= 32 ? init : init & ((uint32_t{1} << n) - 1);
}

// CRC of a non-empty `data` from `init`, block by block; `record` may be null.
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

} // namespace detail

// The optimisation record of one polynomial: make it once, keep it, and
// pass it with every CRC of that polynomial.  Any polynomial of degree 8,
// 16, 24 or 32 then folds by carry-less multiplication when the processor
// has it.
class Record {
public:
    // The record of `generator`, written with its x^n term.
    [[nodiscard]] static Record from_generator(uint64_t generator) { return Record(generator); }

    uint64_t generator() const noexcept { return record_.poly; }
    int width() const noexcept { return detail::degree_of(record_.poly); }
    const CrcOptPoly &c_record() const noexcept { return record_; }

private:
    explicit Record(uint64_t generator) { detail::check(zelsGenCRCOptPoly_8u(generator, &record_)); }

    CrcOptPoly record_;
};

// General CRC of `data` from `init` (low n bits count).  Beyond the C
// function: an empty message gives init mod 2^n, and a message longer than
// INT32_MAX bytes is cut into blocks.
[[nodiscard]] inline uint32_t crc(const Record &record, std::span<const uint8_t> data, uint32_t init = 0)
{
    if (data.empty())
        return detail::empty_crc(record.generator(), init);
    return detail::fold(data, record.generator(), &record.c_record(), init);
}

[[nodiscard]] inline uint32_t crc(const Record &record, std::span<const std::byte> data, uint32_t init = 0)
{
    return crc(record, detail::as_u8(data), init);
}

// Without a record: zelsCRC_8u folds its built-in generators and goes
// bit-serial for any other.  An empty message has no call to judge the
// degree: the record generator judges it.
[[nodiscard]] inline uint32_t crc_generator(uint64_t generator, std::span<const uint8_t> data, uint32_t init = 0)
{
    if (data.empty())
        return crc(Record::from_generator(generator), data, init);
    return detail::fold(data, generator, nullptr, init);
}

[[nodiscard]] inline uint32_t crc_generator(uint64_t generator, std::span<const std::byte> data, uint32_t init = 0)
{
    return crc_generator(generator, detail::as_u8(data), init);
}

} // namespace zel

#endif
