// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "progress.h"

#include <algorithm>
#include <cstdio>

#include "output.h"
#include "platform.h"

namespace zelcrc {
namespace {

constexpr int default_columns = 80;
constexpr int max_cells = 40;
constexpr int min_cells = 10;
constexpr int min_columns = 40; // narrower terminals get no bar

// Columns a UTF-8 text takes at most: two for a character from U+1100 up
// (where the wide ones begin), one below; continuation bytes take none.
int columns_of(std::string_view text)
{
    int columns = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80)
            continue;
        columns += byte >= 0xE1 ? 2 : 1; // U+1000 and up
    }
    return columns;
}

// The tail of `name` in at most `columns` columns, "..." marking a cut: its
// end tells files apart best.
std::string shortened(const std::string &name, int columns)
{
    if (columns_of(name) <= columns)
        return name;
    size_t start = 0;
    while (start < name.size() && ((static_cast<unsigned char>(name[start]) & 0xC0) == 0x80 ||
                                   columns_of(name.substr(start)) > columns - 3))
        start++;
    return "..." + name.substr(start);
}

// The name as the result lines show it, and no control character raw.
std::string printable(const std::string &name)
{
    std::string text;
    for (const char c : escape(name).text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            text += hex;
        } else {
            text += c;
        }
    }
    return text;
}

// The terminal's columns now.
int columns_now()
{
    const int columns = terminal_columns(stderr);
    return columns == 0 ? default_columns : columns;
}

} // namespace

ProgressBar::ProgressBar(const std::string &name, std::optional<uint64_t> total)
    : name_(printable(name)), total_(total.value_or(0)),
      shown_(total && *total > progress_threshold && is_terminal(stderr))
{
}

ProgressBar::~ProgressBar()
{
    if (drawn_width_ > 0)
        erase(columns_now());
}

// Blanks over what was drawn, short of the last column.
void ProgressBar::erase(int columns)
{
    const int blanks = std::min(drawn_width_, columns - 1);
    std::fprintf(stderr, "\r%*s\r", blanks, "");
    drawn_width_ = 0;
}

void ProgressBar::advance(uint64_t bytes)
{
    if (!shown_)
        return;
    done_ += bytes;
    const int percent = static_cast<int>(std::min<uint64_t>(done_ * 100 / total_, 100)); // a file may grow
    if (percent != shown_percent_)
        draw(percent);
}

// "zelcrc: NAME [#####     ]  42%" in fewer columns than the terminal has:
// the last column would wrap on some terminals.
void ProgressBar::draw(int percent)
{
    constexpr std::string_view prefix = "zelcrc: ";
    constexpr int fixed_columns = static_cast<int>(prefix.size()) + 2 + 3 + 5; // " [", "] ", "100%", margin
    std::fflush(stdout); // before the width is read: the write may wait
    const int columns = columns_now();
    shown_percent_ = percent;
    if (columns < min_columns) {
        if (drawn_width_ > 0)
            erase(columns);
        return;
    }
    const int room = columns - fixed_columns;
    const int cells = std::clamp(room - columns_of(name_), min_cells, max_cells);
    const std::string name = shortened(name_, std::max(room - cells, 3));
    const int filled = percent * cells / 100;
    const std::string line = std::string(prefix) + name + " [" + std::string(static_cast<size_t>(filled), '#') +
                             std::string(static_cast<size_t>(cells - filled), ' ') + "] " + std::to_string(percent) +
                             "%";
    // Blanks over the rest of a wider line drawn before, short of the last column.
    const int width = columns_of(line);
    const int blanks = std::max(std::min(drawn_width_, columns - 1) - width, 0);
    std::fprintf(stderr, "\r%s%*s", line.c_str(), blanks, "");
    std::fflush(stderr);
    drawn_width_ = width + blanks;
}

} // namespace zelcrc
