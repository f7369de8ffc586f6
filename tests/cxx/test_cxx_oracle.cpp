// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// TS 38.212 CRCs against vectors Boost.CRC computed bit by bit
// (tests/data/nr_crc_vectors.inc): crc_bits for every bit length in the
// table, and the parity bits nr::attach writes, p0 first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zeley8.hpp"

#include "../data/nr_crc_vectors.inc"

namespace {

TEST(CxxOracle, CrcBitsAndAttachGiveBoostsVectors)
{
    size_t lengths_not_whole_bytes = 0;
    for (const NrVector &v : nr_vectors) {
        const zel::Model *m = zel::find_model(v.model);
        ASSERT_NE(m, nullptr) << v.model;
        const std::string what = std::string(v.model) + " bit_len " + std::to_string(v.bit_len);
        ASSERT_EQ(zel::crc_bits(*m, nr_message, v.bit_len), v.crc) << what;
        if (v.bit_len % 8 == 0) {
            EXPECT_EQ(zel::crc(*m, std::span(nr_message, v.bit_len / 8)), v.crc) << what;
        } else {
            lengths_not_whole_bytes++;
        }

        const size_t width = static_cast<size_t>(m->width);
        std::vector<uint8_t> frame((v.bit_len + width + 7) / 8);
        std::copy_n(nr_message, (v.bit_len + 7) / 8, frame.begin());
        zel::nr::attach(frame, v.bit_len, *m);
        uint32_t field = 0;
        for (size_t i = 0; i < width; i++) {
            const size_t pos = v.bit_len + i;
            field = field << 1 | ((frame[pos / 8] >> (7 - pos % 8)) & 1u);
        }
        EXPECT_EQ(field, v.crc) << what;
    }
    EXPECT_GT(lengths_not_whole_bytes, std::size(nr_vectors) / 2);
}

} // namespace
