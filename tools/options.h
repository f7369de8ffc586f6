// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The command line of zelcrc.
#ifndef ZELCRC_OPTIONS_H
#define ZELCRC_OPTIONS_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "selection.h"

namespace zelcrc {

// Bad arguments: exit status 2, with a pointer to --help.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Mode { compute, check, list, self_test, version, help };

struct Input {
    enum class Kind { file, standard_input, text };
    Kind kind;
    std::string value; // the file name, "-", or the text
};

// How much of each input counts.
struct Extent {
    std::optional<uint64_t> max_bytes;
    std::optional<uint64_t> bits; // the first N bits only
    bool bits_lsb_first = false;  // numbered as the fixed functions' bit-string exports do
};

// What -c prints: --status nothing, --quiet no OK lines, --warn also a
// message for each line it cannot read.  The last of them given counts.
enum class Verbosity { status, quiet, normal, warn };

// -j: at most this many threads for one input.
inline constexpr unsigned max_jobs = 1024;

struct Options {
    Mode mode = Mode::compute;
    Selection crc = default_selection();
    bool crc_chosen = false; // -m, --poly or --fixed given
    std::vector<Input> inputs; // in command-line order; none: standard input
    Extent extent;
    bool tag = false;
    unsigned jobs = 0; // -j; 0: chosen for each input from its size
    // -c only
    Verbosity verbosity = Verbosity::normal;
    bool strict = false;         // a line that cannot be read fails the list
    bool ignore_missing = false; // a listed file that does not exist is passed over
};

// Why `extent` cannot apply to `crc`, named `crc_name` in the message; none
// when it can.  --bits takes models that are not reflected, --bits-lsb-first
// fixed functions.
std::optional<std::string> extent_refusal(const Selection &crc, const Extent &extent, const std::string &crc_name);

// The options of args[1..]; throws UsageError.
Options parse_arguments(std::vector<std::string> args);

void print_usage();

} // namespace zelcrc

#endif
