// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Codewords: a byte message followed by its CRC, in the order the field
// sends the CRC's bytes (least significant first for a reflected model,
// most significant first otherwise), so that the CRC over the whole
// codeword leaves the model's residue.
#ifndef ZELEY8_CODEWORD_HPP
#define ZELEY8_CODEWORD_HPP

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zelmodel.h"
#include "zeley8/error.hpp"
#include "zeley8/model.hpp"
#include "zeley8/model_crc.hpp"

namespace zel {
namespace detail {

// A CRC sent as whole bytes in one order: a width of whole bytes, and the
// input and output in the same bit order.
inline void require_byte_codewords(const Model &m)
{
    if (m.width % 8 != 0 || m.refin != m.refout)
        throw Error(zelmErrParameter, "a codeword needs a width of whole bytes and refin equal to refout");
}

} // namespace detail

// `data` followed by its CRC, bytes in the model's order.  Error(zelmErrParameter)
// for a model whose CRC is not sent as whole bytes in one order (CRC-12/UMTS).
[[nodiscard]] inline std::vector<uint8_t> append_crc(const Model &m, std::span<const uint8_t> data)
{
    detail::require_byte_codewords(m);
    const uint64_t value = crc(m, data);
    std::vector<uint8_t> codeword(data.begin(), data.end());
    const int bytes = m.width / 8;
    for (int i = 0; i < bytes; i++) {
        const int shift = m.refout ? 8 * i : 8 * (bytes - 1 - i);
        codeword.push_back(static_cast<uint8_t>(value >> shift));
    }
    return codeword;
}

// Whether `codeword` (a message and its CRC as append_crc writes them) is
// intact: the CRC over all of it is the residue, XORed with xorout.
[[nodiscard]] inline bool check_codeword(const Model &m, std::span<const uint8_t> codeword)
{
    detail::require_byte_codewords(m);
    if (codeword.size() < static_cast<std::size_t>(m.width / 8))
        throw Error(zelErrLength, "a codeword is at least as long as its CRC");
    zelmModel own;
    const zelmModel &bound = detail::bound_form(m, own);
    uint64_t value = 0, check = 0, residue = 0;
    detail::check(zelmCRC_8u(&bound, codeword.data(), codeword.size(), &value));
    detail::check(zelmCheck(&bound, &check, &residue));
    return value == (residue ^ m.xorout);
}

} // namespace zel

#endif
