// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// A progress bar on standard error while one large input is read.
#ifndef ZELCRC_PROGRESS_H
#define ZELCRC_PROGRESS_H

#include <cstdint>
#include <optional>
#include <string>

namespace zelcrc {

// Inputs above this size get a bar.
inline constexpr uint64_t progress_threshold = uint64_t{64} << 20;

// Drawn only for an input of known size above progress_threshold, when
// standard error is a terminal, on one line narrower than the terminal as
// wide as it is at each redraw (the name shortened to fit), so that it never
// wraps.  The name is escaped as in the result lines, and any other control
// character written as \xHH.  Erased when it goes.
class ProgressBar {
public:
    ProgressBar(const std::string &name, std::optional<uint64_t> total);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    void advance(uint64_t bytes);

private:
    void draw(int percent);
    void erase(int columns);

    std::string name_; // printable
    uint64_t total_ = 0;
    uint64_t done_ = 0;
    bool shown_ = false; // an input for a bar
    int shown_percent_ = -1;
    int drawn_width_ = 0; // columns to erase
};

} // namespace zelcrc

#endif
