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
// standard error is a terminal, on one line narrower than the terminal (the
// name shortened to fit), so that it never wraps.  Erased when it goes.
class ProgressBar {
public:
    ProgressBar(const std::string &name, std::optional<uint64_t> total);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    void advance(uint64_t bytes);

private:
    void draw(int percent);

    std::string name_;
    uint64_t total_ = 0;
    uint64_t done_ = 0;
    int columns_ = 0; // 0: no bar
    int shown_percent_ = -1;
    int drawn_width_ = 0; // columns to erase
};

} // namespace zelcrc

#endif
