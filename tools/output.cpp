// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "output.h"

#include <cstdio>

namespace zelcrc {

// Turns a CRC value into a result line and takes such lines apart again. sum_line escapes the name
// through escape, formats the digits and, for a tagged line, puts the text from tag_label before
// the name. Going back, split_label peels the extent fields off that label and unescape restores
// the name. The two directions share the field names and their order, so a change to one must be
// matched in the other.
EscapedName escape(std::string_view name)
{
    EscapedName result{{}, false};
    for (const char c : name) {
        const char *escaped = c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
        result.text += escaped != nullptr ? escaped : std::string(1, c);
        result.escaped |= escaped != nullptr;
    }
    return result;
}

// Each backslash is consumed together with the character after it, so two backslashes followed by
// n give one backslash and a plain n, not a newline.
std::optional<std::string> unescape(std::string_view text, std::string_view literal)
{
    std::string name;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\') {
            name += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        const char next = text[i];
        if (next == 'n' || next == 'r')
            name += next == 'n' ? '\n' : '\r';
        else if (next == '\\' || literal.find(next) != std::string_view::npos)
            name += next;
        else
            return std::nullopt;
    }
    return name;
}

namespace {

// The fields of a label that record the extent, named as the options.
constexpr std::string_view bits_field = "bits=";
// Differs from "bits=" right after "bits", so starts_with cannot take one field for the other.
constexpr std::string_view bits_lsb_first_field = "bits-lsb-first=";
constexpr std::string_view max_bytes_field = "max-bytes=";

std::string tag_label(const Selection &crc, const Extent &extent)
{
    std::string label = crc.label;
    if (extent.bits)
        label.append(" ")
            .append(extent.bits_lsb_first ? bits_lsb_first_field : bits_field)
            .append(std::to_string(*extent.bits));
    if (extent.max_bytes)
        label.append(" ").append(max_bytes_field).append(std::to_string(*extent.max_bytes));
    return label;
}

// Takes " FIELDnumber" off the end of `label`.
std::optional<uint64_t> take_field(std::string_view &label, std::string_view field)
{
    // The last blank marks the final field; blanks further left stay in the label for the next
    // call.
    const size_t blank = label.rfind(' ');
    if (blank == std::string_view::npos || !label.substr(blank + 1).starts_with(field))
        return std::nullopt;
    // A field without a readable number is left in `label`, so it stays part of the CRC's name.
    const std::optional<uint64_t> value = parse_unsigned(label.substr(blank + 1 + field.size()), 10);
    if (value)
        label = label.substr(0, blank);
    return value;
}

} // namespace

std::string sum_line(const Selection &crc, const Extent &extent, uint64_t value, std::string_view name, bool tag)
{
    const EscapedName escaped = escape(name);
    const std::string digits = hex_digits(value, crc.width());
    std::string line = escaped.escaped ? "\\" : "";
    line += tag ? tag_label(crc, extent) + " (" + escaped.text + ") = " + digits : digits + "  " + escaped.text;
    return line += '\n';
}

// The fields in the order tag_label writes them, taken from the end.
Label split_label(std::string_view label)
{
    Extent extent;
    // For "CRC-24/LTE-A bits=68 max-bytes=9" this removes max-bytes=9, which makes bits=68 the
    // last field for the next call. Taken the other way round, bits would not be found.
    extent.max_bytes = take_field(label, max_bytes_field);
    extent.bits = take_field(label, bits_field);
    if (!extent.bits) {
        extent.bits = take_field(label, bits_lsb_first_field);
        extent.bits_lsb_first = extent.bits.has_value();
    }
    const bool recorded = extent.max_bytes || extent.bits;
    return {label, recorded ? std::optional<Extent>(extent) : std::nullopt};
}

void report(const std::string &message)
{
    // Standard output may be buffered, so it is flushed first; otherwise a message could appear
    // ahead of result lines printed before it.
    std::fflush(stdout);
    std::fprintf(stderr, "zelcrc: %s\n", message.c_str());
    std::fflush(stderr);
}

} // namespace zelcrc
