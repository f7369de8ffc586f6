// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Literal folding constants of 0x18BB7: r_e = x^(e-16) mod 0x18BB7 for the
// exponents e = 64, 96, 160, ..., 1056, 2016, 2080 of the optimisation record.
#ifndef ZEL_T10DIF_CONSTANTS_H
#define ZEL_T10DIF_CONSTANTS_H

#include <array>
#include <cstdint>

namespace zel::t10dif {

inline constexpr uint64_t scaled_poly = 0x18BB70000;  // P' = 0x18BB7 * x^16
inline constexpr uint64_t barrett_mu = 0x1F65A57F8;   // floor(x^64 / P')

inline constexpr std::array<uint16_t, 19> fold_remainders = {
    0x1368,  // x^64:   final reduction, top 32 bits
    0x2D56,  // x^96:   F_128 low half; final reduction, high half
    0x06DF,  // x^160:  F_128 high half
    0x6EE3,  // x^224:  F_256 low
    0xE7B5,  // x^288:  F_256 high
    0xAD18,  // x^352:  F_384 low
    0xA497,  // x^416:  F_384 high
    0x044C,  // x^480:  F_512 low
    0xE658,  // x^544:  F_512 high
    0xF7F9,  // x^608:  F_640 low
    0x80A6,  // x^672:  F_640 high
    0x1E16,  // x^736:  F_768 low
    0x713C,  // x^800:  F_768 high
    0xCEAE,  // x^864:  F_896 low
    0xBFD6,  // x^928:  F_896 high
    0x9D9D,  // x^992:  F_1024 low
    0x7CF5,  // x^1056: F_1024 high
    0xDCCF,  // x^2016: F_2048 low (256-bit lanes)
    0x4B0B,  // x^2080: F_2048 high
};

} // namespace zel::t10dif

#endif
