// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "progress.h"

#include <algorithm>
#include <cstdio>

#include "platform.h"

namespace zelcrc {
namespace {

constexpr int bar_cells = 40;
constexpr size_t max_name_length = 30;

// The tail of a long name: its end tells files apart best.
std::string shortened(const std::string &name)
{
    if (name.size() <= max_name_length)
        return name;
    return "..." + name.substr(name.size() - (max_name_length - 3));
}

} // namespace

ProgressBar::ProgressBar(const std::string &name, std::optional<uint64_t> total)
    : name_(shortened(name)), total_(total.value_or(0)),
      active_(total && *total > progress_threshold && is_terminal(stderr))
{
}

ProgressBar::~ProgressBar()
{
    if (drawn_width_ > 0)
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(drawn_width_), "");
}

void ProgressBar::advance(uint64_t bytes)
{
    if (!active_)
        return;
    done_ += bytes;
    const int percent = static_cast<int>(std::min<uint64_t>(done_ * 100 / total_, 100)); // a file may grow
    if (percent != shown_percent_)
        draw(percent);
}

void ProgressBar::draw(int percent)
{
    const int filled = percent * bar_cells / 100;
    const std::string line = "zelcrc: " + name_ + " [" + std::string(static_cast<size_t>(filled), '#') +
                             std::string(static_cast<size_t>(bar_cells - filled), ' ') + "] " +
                             std::to_string(percent) + "%";
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    drawn_width_ = line.size();
    shown_percent_ = percent;
}

} // namespace zelcrc
