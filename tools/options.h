// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The command line of zelcrc: what to compute, over which inputs, printed
// how.
#ifndef ZELCRC_OPTIONS_H
#define ZELCRC_OPTIONS_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench_mode.h"
#include "crc.h"
#include "presets.h"

namespace zelcrc {

enum class Mode { compute, help, version, list, check, bench };

enum class OutputFormat { hex, dec, raw };

struct Input {
    enum class Kind { file, standard_input, text };
    Kind kind;
    std::string value; // the file name, "-" for standard input, or the text
};

struct Options {
    Mode mode = Mode::compute;
    std::vector<Input> inputs; // in command-line order; none means standard input
    const Preset *preset = nullptr;
    std::optional<uint64_t> poly;
    std::optional<uint32_t> init;
    const FixedCrc *fixed = nullptr; // one fixed CRC; null with no CRC selected: all four
    std::optional<int32_t> bit_length;
    int32_t bit_offset = 0;
    OutputFormat format = OutputFormat::hex;
    double bench_seconds = default_bench_seconds;
};

// The options of argv[1..]; throws UsageError for anything it cannot accept.
Options parse_arguments(std::span<char *const> args);

void print_usage(std::FILE *stream);

} // namespace zelcrc

#endif
