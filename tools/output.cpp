// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "output.h"

#include <cstdio>

namespace zelcrc {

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

std::string unescape(std::string_view text)
{
    std::string name;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            name += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            name += text[i];
        }
    }
    return name;
}

std::string sum_line(const Selection &crc, uint32_t value, std::string_view name, bool tag)
{
    const EscapedName escaped = escape(name);
    const std::string digits = hex_digits(value, crc.width());
    std::string line = escaped.escaped ? "\\" : "";
    line += tag ? crc.label + " (" + escaped.text + ") = " + digits : digits + "  " + escaped.text;
    return line += '\n';
}

void report(const std::string &message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "zelcrc: %s\n", message.c_str());
    std::fflush(stderr);
}

} // namespace zelcrc
