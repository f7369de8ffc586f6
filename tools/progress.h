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

// Drawn only for an input of known size above progress_threshold, and only
// when standard error is a terminal, so that logs and pipes stay clean.
// The bar is erased when the object goes.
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
    int shown_percent_ = -1;
    size_t drawn_width_ = 0;
    bool active_ = false;
};

} // namespace zelcrc

#endif
