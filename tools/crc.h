// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The CRCs zelcrc computes, on top of the library calls: the four fixed
// CRCs, the general CRC of any polynomial and initial value, and a running
// register that takes a message block by block.
#ifndef ZELCRC_CRC_H
#define ZELCRC_CRC_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zeley8.h"

namespace zelcrc {

using FixedBytesFunction = zelResult (*)(const uint8_t *src, int32_t len, uint32_t *crc);
using FixedBitsFunction = zelResult (*)(const uint8_t *src, int32_t srcBitOffset, uint8_t *dst,
                                        int32_t dstBitOffset, int32_t bitLen);

// One of the four fixed CRCs: its polynomial and its byte and bit functions.
struct FixedCrc {
    std::string_view name;  // as given to --fixed: "crc16"
    std::string_view label; // as printed: "CRC16"
    uint64_t poly;
    FixedBytesFunction bytes;
    const char *bytes_name;
    FixedBitsFunction bits;
    const char *bits_name;
};

// CRC16, CRC24A, CRC24B, CRC24C in this order.
std::span<const FixedCrc> fixed_crcs();

// The fixed CRC of that --fixed name, or null.
const FixedCrc *find_fixed_crc(std::string_view name);

// Degree of a polynomial: its highest set bit, -1 for 0.
int poly_degree(uint64_t poly);

// True for the seven polynomials the library folds with its own constants.
bool is_builtin_poly(uint64_t poly);

// Whether zelsCRC_8u folds by carry-less multiplication on this processor.
bool library_folds();

// A CRC definition ready to run: polynomial, initial value, and the
// library's optimisation record for the polynomial, generated once.
class CrcAlgorithm {
public:
    // The general CRC; throws ToolError(exit_library) when the library
    // rejects the polynomial.
    CrcAlgorithm(std::string label, uint64_t poly, uint32_t init);
    // A fixed CRC (initial value 0).
    explicit CrcAlgorithm(const FixedCrc &fixed);

    const std::string &label() const { return label_; }
    uint64_t poly() const { return poly_; }
    int degree() const { return degree_; }
    uint32_t init() const { return init_; }
    const CrcOptPoly &record() const { return record_; }
    const FixedCrc *fixed() const { return fixed_; }

    // The CRC of the empty message: the initial value reduced to its low n
    // bits, (0 * x^n + I * x^0) mod P.  The library takes no empty message.
    uint32_t empty_message_crc() const;

private:
    std::string label_;
    uint64_t poly_;
    uint32_t init_;
    int degree_;
    CrcOptPoly record_;
    const FixedCrc *fixed_ = nullptr;
};

// The CRC of a message fed in blocks of any size.  The CRC of a block is the
// initial value of the next (the register carries on), so a message of any
// length goes through calls of at most int32 bytes.  A fixed CRC takes its
// first block through its own function, which has no initial value, and
// the rest through zelsCRC_8u.
class CrcRegister {
public:
    explicit CrcRegister(const CrcAlgorithm &algorithm);
    void feed(std::span<const uint8_t> block);
    uint32_t value() const { return value_; }

private:
    void feed_call(const uint8_t *src, int32_t len);

    const CrcAlgorithm *algorithm_;
    uint32_t value_;
    bool started_ = false;
};

// The CRC of a message given whole.
uint32_t crc_of(const CrcAlgorithm &algorithm, std::span<const uint8_t> message);

// A fixed CRC over a bit string of `bit_length` bits, through its _1u
// function with destination offset 0; `message` holds ceil(bit_length / 8)
// bytes.  The CRC is read back from the destination bytes, least
// significant first, into *crc.  Returns the library's status.
zelResult fixed_crc_of_bits(const FixedCrc &fixed, std::span<const uint8_t> message, int32_t bit_offset,
                            int32_t bit_length, uint32_t *crc);

} // namespace zelcrc

#endif
