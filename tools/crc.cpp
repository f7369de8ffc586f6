// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "crc.h"

#include <algorithm>
#include <array>
#include <utility>

#include "errors.h"

namespace zelcrc {
namespace {

// Runs the library's CRC calls for the tool. An algorithm holds the polynomial, the initial value
// and the generated record; a register points at an algorithm, starts from the CRC of the empty
// message and carries its value from one call to the next. The record is generated while the
// algorithm is constructed, so a polynomial the library rejects throws before any data is fed. The
// register keeps only a pointer, so the algorithm must outlive it.
constexpr FixedCrc fixed_table[] = {
    {"crc16", "CRC16", 0x11023, zelsCRC16_8u, "zelsCRC16_8u", zelsCRC16_1u, "zelsCRC16_1u"},
    {"crc24a", "CRC24A", 0x1864CFB, zelsCRC24a_8u, "zelsCRC24a_8u", zelsCRC24a_1u, "zelsCRC24a_1u"},
    {"crc24b", "CRC24B", 0x1800063, zelsCRC24b_8u, "zelsCRC24b_8u", zelsCRC24b_1u, "zelsCRC24b_1u"},
    {"crc24c", "CRC24C", 0x1B2B117, zelsCRC24c_8u, "zelsCRC24c_8u", zelsCRC24c_1u, "zelsCRC24c_1u"},
};

// The x^n term is part of each entry, so 0x104C11DB7 has bit 32 set and needs 64 bits.
constexpr uint64_t builtin_polys[] = {0x11023, 0x11021, 0x18BB7, 0x1864CFB,
                                      0x1800063, 0x1B2B117, 0x104C11DB7};

// Largest block handed to one library call (lengths are int32).
constexpr size_t max_call_length = size_t{1} << 30;

uint32_t low_bits(uint32_t value, int count)
{
    // Shifting a 32-bit value by 32 is undefined, so that width returns early. For 8 bits the mask
    // is 0xFF.
    return count >= 32 ? value : value & ((uint32_t{1} << count) - 1);
}

CrcOptPoly generate_record(uint64_t poly)
{
    CrcOptPoly record{};
    require_success(zelsGenCRCOptPoly_8u(poly, &record), "zelsGenCRCOptPoly_8u");
    return record;
}

} // namespace

std::span<const FixedCrc> fixed_crcs()
{
    return fixed_table;
}

const FixedCrc *find_fixed_crc(std::string_view name)
{
    for (const FixedCrc &fixed : fixed_table)
        if (fixed.name == name)
            return &fixed;
    return nullptr;
}

int poly_degree(uint64_t poly)
{
    // The scan goes upwards and the last set bit wins: 0x11023 gives 16. With no bit set, -1
    // stays.
    int degree = -1;
    for (int bit = 0; bit < 64; bit++)
        if ((poly >> bit) & 1)
            degree = bit;
    return degree;
}

bool is_builtin_poly(uint64_t poly)
{
    return std::ranges::find(builtin_polys, poly) != std::end(builtin_polys);
}

// A polynomial outside the built-in seven, given without a record, runs
// bitwise and says so with zelWarnBitwiseFallback when the library folds;
// without the feature every call is bitwise and that call returns zelOk.
bool library_folds()
{
    const uint8_t byte = 0x5A;
    uint32_t crc = 0;
    // Only the status matters here; the CRC of the byte is dropped.
    const zelResult status = zelsCRC_8u(&byte, 1, 0x107, nullptr, 0, &crc);
    require_success(status, "zelsCRC_8u");
    return status == zelWarnBitwiseFallback;
}

CrcAlgorithm::CrcAlgorithm(std::string label, uint64_t poly, uint32_t init)
    : label_(std::move(label)), poly_(poly), init_(init), degree_(poly_degree(poly)),
      record_(generate_record(poly))
{
}

CrcAlgorithm::CrcAlgorithm(const FixedCrc &fixed) : CrcAlgorithm(std::string(fixed.label), fixed.poly, 0)
{
    // A delegating constructor cannot initialise members itself, so the pointer is set here.
    // `fixed` must outlive the algorithm.
    fixed_ = &fixed;
}

uint32_t CrcAlgorithm::empty_message_crc() const
{
    return low_bits(init_, degree_);
}

CrcRegister::CrcRegister(const CrcAlgorithm &algorithm)
    : algorithm_(&algorithm), value_(algorithm.empty_message_crc())
{
}

void CrcRegister::feed(std::span<const uint8_t> block)
{
    // An empty block makes no call, so the value stays and the register does not count as started.
    while (!block.empty()) {
        // A block of 2.5 GiB goes out as two calls of 2^30 bytes and one of 2^29.
        const size_t len = std::min(block.size(), max_call_length);
        feed_call(block.data(), static_cast<int32_t>(len));
        block = block.subspan(len);
    }
}

void CrcRegister::feed_call(const uint8_t *src, int32_t len)
{
    const FixedCrc *fixed = algorithm_->fixed();
    if (!started_ && fixed != nullptr)
        require_success(fixed->bytes(src, len, &value_), fixed->bytes_name);
    else
        require_success(zelsCRC_8u(src, len, algorithm_->poly(), &algorithm_->record(), value_, &value_),
                        "zelsCRC_8u");
    // Reached only when the call did not throw; from here on value_ is passed as the initial
    // value.
    started_ = true;
}

uint32_t crc_of(const CrcAlgorithm &algorithm, std::span<const uint8_t> message)
{
    CrcRegister crc(algorithm);
    crc.feed(message);
    return crc.value();
}

zelResult fixed_crc_of_bits(const FixedCrc &fixed, std::span<const uint8_t> message, int32_t bit_offset,
                            int32_t bit_length, uint32_t *crc)
{
    std::array<uint8_t, 4> destination{};
    const zelResult status = fixed.bits(message.data(), bit_offset, destination.data(), 0, bit_length);
    // On an error *crc is left as it was; a warning goes on to the result.
    if (status < 0)
        return status;
    *crc = 0;
    // Degree 24 reads three bytes: 01 02 03 become 0x030201.
    for (int i = 0; i < poly_degree(fixed.poly) / 8; i++)
        *crc |= uint32_t{destination[static_cast<size_t>(i)]} << (8 * i);
    return status;
}

} // namespace zelcrc
