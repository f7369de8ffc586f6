// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Prints, for every catalogue model, its parameters and zel::crc over a few
// messages, for crcmod_cross_check.py:
//   name width poly init refin refout xorout crc(message 0) crc(message 1) ...
// Message k is sample_lengths[k] bytes, byte j = (31 * j + 7 * k + 1) mod 256.
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "zeley8.hpp"

int main()
{
    const size_t sample_lengths[] = {0, 1, 3, 9, 16, 100, 1000, 5000};
    std::vector<std::vector<uint8_t>> messages;
    for (size_t k = 0; k < std::size(sample_lengths); k++) {
        std::vector<uint8_t> msg(sample_lengths[k]);
        for (size_t j = 0; j < msg.size(); j++)
            msg[j] = static_cast<uint8_t>((31 * j + 7 * k + 1) % 256);
        messages.push_back(msg);
    }
    for (const zel::Model &m : zel::models()) {
        std::printf("%.*s %d 0x%" PRIX64 " 0x%" PRIX64 " %d %d 0x%" PRIX64, static_cast<int>(m.name.size()), m.name.data(), m.width, m.poly,
                    m.init, m.refin, m.refout, m.xorout);
        for (const auto &msg : messages)
            std::printf(" 0x%" PRIX64, zel::crc(m, msg));
        std::printf("\n");
    }
}
