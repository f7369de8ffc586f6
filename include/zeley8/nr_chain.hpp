// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The transport-block chain of 3GPP TS 38.212 for LDPC over zelmodel.h's
// zelmNr functions: the segmentation of A bits at a code rate, the code
// blocks (a0 .. a(A-1) with the TB CRC, each block's share with its CRC24B
// and filler bits), and the receive side, which joins the blocks and checks
// every CRC.  Bits are packed as zel::crc_bits reads them, a0 the most
// significant bit of byte 0.
#ifndef ZELEY8_NR_CHAIN_HPP
#define ZELEY8_NR_CHAIN_HPP

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zelmodel.h"
#include "zeley8/bits.hpp"
#include "zeley8/error.hpp"

namespace zel::detail {

constexpr std::size_t bytes_for(std::size_t bits) noexcept
{
    return (bits + 7) / 8;
}

// `s` checked before any of its sizes is used; a buffer too short for A
// bits (an empty one included) is a length error.
inline void check_buffer(const zelmNrSegmentation &s, std::span<const uint8_t> buffer)
{
    check(zelmNrCheckSegmentation(&s));
    if (buffer.empty())
        throw Error(zelErrLength);
}

} // namespace zel::detail

namespace zel::nr {

// A, L, B, the base graph, C, L', K', K, Zc and F, as zelmodel.h names them.
using Segmentation = zelmNrSegmentation;

// The code rate R = num / den: {658, 1024} as the tables give R x 1024.
struct CodeRate {
    uint32_t num;
    uint32_t den;
};

// Throws Error(zelErrLength) for a_bits outside 1..ZELM_NR_MAX_TB_BITS,
// Error(zelmErrCodeRate) for a rate outside (0, 1], Error(zelmErrSegmentation)
// when B + 24 C is not a multiple of C.
[[nodiscard]] inline Segmentation segmentation(std::size_t a_bits, CodeRate rate)
{
    if (a_bits > ZELM_NR_MAX_TB_BITS)
        throw Error(zelErrLength);
    Segmentation s{};
    detail::check(zelmNrSegmentationOf(static_cast<uint32_t>(a_bits), rate.num, rate.den, &s));
    return s;
}

// The C code blocks, row r the K bits of block r packed into row_bytes
// bytes: its share of b, its CRC24B (C > 1), then filler bits held as zeros.
struct CodeBlocks {
    Segmentation params;
    std::size_t row_bytes;
    std::vector<uint8_t> packed;  // C rows of row_bytes

    std::size_t count() const noexcept { return params.C; }
    std::size_t filler() const noexcept { return params.F; }

    std::span<const uint8_t> row(std::size_t r) const
    {
        return std::span<const uint8_t>(packed).subspan(r * row_bytes, row_bytes);
    }
    std::span<uint8_t> row(std::size_t r)
    {
        return std::span<uint8_t>(packed).subspan(r * row_bytes, row_bytes);
    }

    // C x K bits, row by row: 0 or 1, and -1 for a filler bit.
    [[nodiscard]] std::vector<int8_t> bits() const
    {
        const std::size_t K = params.K, k_prime = params.Kprime;
        std::vector<int8_t> out(count() * K, -1);
        for (std::size_t r = 0; r < count(); r++)
            for (std::size_t i = 0; i < k_prime; i++)
                out[r * K + i] = static_cast<int8_t>(detail::bit_at(row(r), i));
        return out;
    }
};

// Throws Error(zelmErrSegmentation) for an `s` segmentation() did not give,
// Error(zelErrLength) when `a` holds fewer than s.A bits.
[[nodiscard]] inline CodeBlocks segment(const Segmentation &s, std::span<const uint8_t> a)
{
    detail::check_buffer(s, a);
    const std::size_t row_bytes = detail::bytes_for(s.K);
    CodeBlocks blocks{s, row_bytes, std::vector<uint8_t>(std::size_t{s.C} * row_bytes)};
    detail::check(zelmNrSegment(&s, a.data(), a.size(), blocks.packed.data(), blocks.packed.size(), row_bytes));
    return blocks;
}

// The joined transport block and its checks: syndromes[r] is block r's
// received CRC field XOR the CRC of the bits before it, 0 when it passed
// (its CRC24B when C > 1, the TB CRC when C = 1).
struct Desegmented {
    std::vector<uint8_t> a;  // ceil(A / 8) bytes
    std::vector<uint64_t> syndromes;
    uint64_t tb_syndrome;
    std::size_t failed_blocks;
    bool passed;  // every CRC

    bool block_passed(std::size_t r) const { return syndromes.at(r) == 0; }
    bool tb_passed() const noexcept { return tb_syndrome == 0; }
};

// Rows of row_bytes bytes, each starting with the K' bits of its block
// (the filler after them is not read).  Throws Error(zelmErrSegmentation)
// for an `s` segmentation() did not give, Error(zelErrLength) when a row is
// shorter than K' bits or `rows` holds fewer than C of them.
[[nodiscard]] inline Desegmented desegment(const Segmentation &s, std::span<const uint8_t> rows,
                                           std::size_t row_bytes)
{
    detail::check_buffer(s, rows);
    Desegmented out{std::vector<uint8_t>(detail::bytes_for(s.A)), std::vector<uint64_t>(s.C), 0, 0, false};
    zelmNrVerdict verdict{};
    detail::check(zelmNrDesegment(&s, rows.data(), rows.size(), row_bytes, out.a.data(), out.a.size(),
                                  out.syndromes.data(), out.syndromes.size(), &verdict));
    out.tb_syndrome = verdict.tbSyndrome;
    out.failed_blocks = verdict.failedBlocks;
    out.passed = verdict.passed != 0;
    return out;
}

[[nodiscard]] inline Desegmented desegment(const CodeBlocks &blocks)
{
    return desegment(blocks.params, blocks.packed, blocks.row_bytes);
}

} // namespace zel::nr

#endif
