// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// What zelcrc prints: result lines in the checksum tools' formats, and
// messages on standard error in order with them.
#ifndef ZELCRC_OUTPUT_H
#define ZELCRC_OUTPUT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "options.h"
#include "selection.h"

namespace zelcrc {

// A name with \ as \\, newline as \n and carriage return as \r, and whether
// anything was escaped; a line holding an escaped name starts with \.
struct EscapedName {
    std::string text;
    bool escaped;
};
EscapedName escape(std::string_view name);

// The inverse of escape, for a line that started with \: none for a
// backslash before anything but \, n, r and the characters of `literal`
// (which stand for themselves), or at the end.
std::optional<std::string> unescape(std::string_view text, std::string_view literal = {});

// "cbf43926  NAME", or with --tag "CRC-32/ISO-HDLC (NAME) = cbf43926", the
// label followed by what of the input counted when not all of it:
// "CRC-24/LTE-A bits=68 (NAME) = ...", "... max-bytes=4 (NAME) = ...".
std::string sum_line(const Selection &crc, const Extent &extent, uint64_t value, std::string_view name, bool tag);

// A --tag label read back: the CRC's label, and the extent when the label
// records one.
struct Label {
    std::string_view crc;
    std::optional<Extent> extent;
};
Label split_label(std::string_view label);

// "zelcrc: MESSAGE" on standard error, after what standard output holds.
void report(const std::string &message);

} // namespace zelcrc

#endif
