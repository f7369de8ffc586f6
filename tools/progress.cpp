// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "progress.h"

#include <algorithm>
#include <cstdio>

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

} // namespace

ProgressBar::ProgressBar(const std::string &name, std::optional<uint64_t> total)
    : name_(name), total_(total.value_or(0))
{
    if (!total || *total <= progress_threshold || !is_terminal(stderr))
        return;
    const int columns = terminal_columns(stderr);
    columns_ = columns == 0 ? default_columns : columns >= min_columns ? columns : 0;
}

ProgressBar::~ProgressBar()
{
    if (drawn_width_ > 0)
        std::fprintf(stderr, "\r%*s\r", drawn_width_, "");
}

void ProgressBar::advance(uint64_t bytes)
{
    if (columns_ == 0)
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
    const int room = columns_ - fixed_columns;
    const int cells = std::clamp(room - columns_of(name_), min_cells, max_cells);
    const std::string name = shortened(name_, std::max(room - cells, 3));
    const int filled = percent * cells / 100;
    const std::string line = std::string(prefix) + name + " [" + std::string(static_cast<size_t>(filled), '#') +
                             std::string(static_cast<size_t>(cells - filled), ' ') + "] " + std::to_string(percent) +
                             "%";
    std::fflush(stdout);
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    drawn_width_ = std::max(drawn_width_, columns_of(line));
    shown_percent_ = percent;
}

} // namespace zelcrc
