// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "output.h"

#include <cinttypes>
#include <cstdio>

namespace zelcrc {

std::string format_crc(uint32_t crc, int degree, OutputFormat format)
{
    char text[16];
    if (format == OutputFormat::dec)
        std::snprintf(text, sizeof text, "%" PRIu32, crc);
    else
        std::snprintf(text, sizeof text, "0x%0*" PRIX32, degree / 4, crc);
    return text;
}

std::string format_hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIX64, value);
    return text;
}

ResultPrinter::ResultPrinter(OutputFormat format, std::span<const CrcAlgorithm> algorithms)
    : format_(format), algorithms_(algorithms)
{
}

void ResultPrinter::print(std::span<const uint32_t> crcs, const std::string &name) const
{
    if (format_ == OutputFormat::raw) {
        print_raw(crcs);
        return;
    }
    std::string line;
    for (size_t i = 0; i < crcs.size(); i++) {
        const CrcAlgorithm &algorithm = algorithms_[i];
        if (i > 0)
            line += ' ';
        if (crcs.size() > 1)
            line += algorithm.label() + "=";
        line += format_crc(crcs[i], algorithm.degree(), format_);
    }
    line += "  " + name + "\n";
    std::fputs(line.c_str(), stdout);
}

void ResultPrinter::print_raw(std::span<const uint32_t> crcs) const
{
    for (size_t i = 0; i < crcs.size(); i++)
        for (int shift = algorithms_[i].degree() - 8; shift >= 0; shift -= 8)
            std::fputc(static_cast<int>((crcs[i] >> shift) & 0xFF), stdout);
}

} // namespace zelcrc
