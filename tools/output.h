// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// How zelcrc prints CRCs: one line per input, or raw bytes.
#ifndef ZELCRC_OUTPUT_H
#define ZELCRC_OUTPUT_H

#include <cstdint>
#include <span>
#include <string>

#include "crc.h"
#include "options.h"

namespace zelcrc {

// "0x29B1" (n/4 upper-case digits) or "10673"; not for OutputFormat::raw.
std::string format_crc(uint32_t crc, int degree, OutputFormat format);

// "0x1864CFB": a polynomial or value in hexadecimal with no padding.
std::string format_hex(uint64_t value);

// Prints the CRCs of each input to standard output.
class ResultPrinter {
public:
    ResultPrinter(OutputFormat format, std::span<const CrcAlgorithm> algorithms);

    // hex and dec: "<crc>  <name>" for one CRC, "<label>=<crc> ...  <name>"
    // for several; raw: the CRC bytes alone.
    void print(std::span<const uint32_t> crcs, const std::string &name) const;

private:
    void print_raw(std::span<const uint32_t> crcs) const;

    OutputFormat format_;
    std::span<const CrcAlgorithm> algorithms_;
};

} // namespace zelcrc

#endif
