// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "options.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <limits>
#include <set>
#include <string_view>

#include "errors.h"

namespace zelcrc {
namespace {

enum class OptionId {
    help, version, list, check, bench, bench_time, string, preset, poly, init, fixed, bits, offset, format
};

struct OptionEntry {
    std::string_view long_name;
    std::string_view short_name; // empty when none
    OptionId id;
    bool takes_value;
};

constexpr OptionEntry option_table[] = {
    {"--help", "-h", OptionId::help, false},
    {"--version", "", OptionId::version, false},
    {"--list", "", OptionId::list, false},
    {"--check", "", OptionId::check, false},
    {"--bench", "", OptionId::bench, false},
    {"--bench-time", "", OptionId::bench_time, true},
    {"--string", "-s", OptionId::string, true},
    {"--preset", "-p", OptionId::preset, true},
    {"--poly", "", OptionId::poly, true},
    {"--init", "", OptionId::init, true},
    {"--fixed", "", OptionId::fixed, true},
    {"--bits", "", OptionId::bits, true},
    {"--offset", "", OptionId::offset, true},
    {"--format", "", OptionId::format, true},
};

constexpr std::string_view usage_text = R"(Usage: zelcrc [OPTION]... [FILE]...
Print CRCs of files, of standard input or of strings, computed by the zeley8
library: most significant bit first, no reflection, no final XOR.  The CRC of
a message M of L bytes for a polynomial P of degree n and initial value I is
(M * x^n + I * x^(8L)) mod P.

Inputs, in the order given (none: standard input):
  FILE                 the bytes of the file; "-" is standard input
  -s, --string TEXT    the bytes of TEXT (may be repeated)
  --                   ends the options: the arguments after it are files

Which CRC (with none of these: the four fixed CRCs CRC16, CRC24A, CRC24B
and CRC24C of the library, each line holding all four):
  -p, --preset NAME    a named CRC, see --list; the name is matched ignoring
                       case, also by its part after the slash ("xmodem")
      --poly HEX       any polynomial of degree 8, 16, 24 or 32, with its x^n
                       term: 0x11021 is x^16 + x^12 + x^5 + 1
      --init HEX       initial value for --poly (default 0); only its low n
                       bits count
      --fixed NAME     one fixed CRC: crc16 (polynomial 0x11023), crc24a
                       (0x1864CFB), crc24b (0x1800063) or crc24c (0x1B2B117)

Bit strings (fixed CRCs only):
      --bits LEN       the CRC of a bit string of LEN bits: the first
                       ceil(LEN / 8) bytes of each input, the last of them
                       keeping only its low LEN mod 8 bits when that is not 0
      --offset N       source bit offset (default 0): the first byte loses
                       its bits below N mod 32 (all of them for 8 to 31)

Output, one line per input: the CRC, two blanks and the input's name (the
file name, "-" for standard input, a string in double quotes):
      --format FORMAT  hex (default: 0x and n/4 digits), dec, or raw (the n/8
                       CRC bytes, most significant first, and nothing else)

Other modes:
      --list           the presets: polynomial, degree, initial value and the
                       CRC of "123456789", computed now and compared with the
                       expected value
      --check          compute every preset's check value through every
                       engine the library offers on this processor
      --bench          time each engine the library offers on this processor
                       (folding for a built-in polynomial, for 0x18BB7 and
                       with a caller's record; bitwise; a fixed function) at
                       a few message sizes and print its rate in MB/s, the
                       median of several runs, then how many times faster
                       folding is than bitwise
      --bench-time SECONDS
                       the time --bench takes in all, from 0.1 to 3600
                       (default 4)
      --version        the version record of the loaded library
  -h, --help           this text

An empty input has the CRC I mod 2^n (its initial value reduced to n bits):
0 for the fixed CRCs.  The library takes no empty message, so zelcrc gives
this value without calling it.

Exit status: 0 success, 1 a check value differs, 2 bad arguments, 3 an input
could not be read (the other inputs are still processed) or the output not
written, 4 the library returned an error.
)";

// "--poly=0x107" -> "--poly" and "0x107"
struct SplitArgument {
    std::string_view name;
    std::optional<std::string_view> value;
};

SplitArgument split_argument(std::string_view arg)
{
    const size_t equals = arg.find('=');
    if (!arg.starts_with("--") || equals == std::string_view::npos)
        return {arg, std::nullopt};
    return {arg.substr(0, equals), arg.substr(equals + 1)};
}

const OptionEntry *find_option(std::string_view name)
{
    for (const OptionEntry &entry : option_table)
        if (entry.long_name == name || (!entry.short_name.empty() && entry.short_name == name))
            return &entry;
    return nullptr;
}

std::string quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// A hexadecimal number with an optional 0x, at most `max`.
uint64_t parse_hex(std::string_view option, std::string_view text, uint64_t max)
{
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X"))
        digits.remove_prefix(2);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || value > max)
        throw UsageError(std::string(option) + " needs a hexadecimal number of at most " +
                         std::to_string(std::bit_width(max)) + " bits, not " + quoted(text));
    return value;
}

// A decimal number from `min` to INT32_MAX.
int32_t parse_count(std::string_view option, std::string_view text, int32_t min)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < min)
        throw UsageError(std::string(option) + " needs a whole number from " + std::to_string(min) +
                         " to " + std::to_string(std::numeric_limits<int32_t>::max()) + ", not " +
                         quoted(text));
    return value;
}

std::string number_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A number of seconds for --bench-time.
double parse_seconds(std::string_view option, std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        !(value >= min_bench_seconds && value <= max_bench_seconds))
        throw UsageError(std::string(option) + " needs a number of seconds from " +
                         number_text(min_bench_seconds) + " to " + number_text(max_bench_seconds) + ", not " +
                         quoted(text));
    return value;
}

OutputFormat parse_format(std::string_view text)
{
    if (text == "hex")
        return OutputFormat::hex;
    if (text == "dec")
        return OutputFormat::dec;
    if (text == "raw")
        return OutputFormat::raw;
    throw UsageError("unknown format " + quoted(text) + ": choose hex, dec or raw");
}

const Preset &parse_preset(std::string_view name)
{
    if (const Preset *preset = find_preset(name))
        return *preset;
    throw UsageError("unknown preset " + quoted(name) + " (zelcrc --list shows them)");
}

const FixedCrc &parse_fixed(std::string_view name)
{
    if (const FixedCrc *fixed = find_fixed_crc(name))
        return *fixed;
    throw UsageError("unknown fixed CRC " + quoted(name) + ": choose crc16, crc24a, crc24b or crc24c");
}

// Collects the options one by one, then checks how they combine.
class Parser {
public:
    void take(const OptionEntry &entry, std::string_view value);
    void take_input(std::string_view arg);
    Options finish();

private:
    bool given(OptionId id) const { return given_.contains(id); }
    void set_mode(Mode mode, std::string_view name);
    void check_combination() const;

    Options options_;
    std::set<OptionId> given_;
    bool help_ = false;
    std::string_view mode_name_;
};

void Parser::take(const OptionEntry &entry, std::string_view value)
{
    if (entry.id != OptionId::string && given(entry.id))
        throw UsageError(std::string(entry.long_name) + " given more than once");
    given_.insert(entry.id);
    switch (entry.id) {
    case OptionId::help: help_ = true; break;
    case OptionId::version: set_mode(Mode::version, entry.long_name); break;
    case OptionId::list: set_mode(Mode::list, entry.long_name); break;
    case OptionId::check: set_mode(Mode::check, entry.long_name); break;
    case OptionId::bench: set_mode(Mode::bench, entry.long_name); break;
    case OptionId::bench_time: options_.bench_seconds = parse_seconds(entry.long_name, value); break;
    case OptionId::string: options_.inputs.push_back({Input::Kind::text, std::string(value)}); break;
    case OptionId::preset: options_.preset = &parse_preset(value); break;
    case OptionId::poly: options_.poly = parse_hex(entry.long_name, value, UINT64_MAX); break;
    case OptionId::init:
        options_.init = static_cast<uint32_t>(parse_hex(entry.long_name, value, UINT32_MAX));
        break;
    case OptionId::fixed: options_.fixed = &parse_fixed(value); break;
    case OptionId::bits: options_.bit_length = parse_count(entry.long_name, value, 1); break;
    case OptionId::offset: options_.bit_offset = parse_count(entry.long_name, value, 0); break;
    case OptionId::format: options_.format = parse_format(value); break;
    }
}

void Parser::take_input(std::string_view arg)
{
    if (arg == "-")
        options_.inputs.push_back({Input::Kind::standard_input, "-"});
    else
        options_.inputs.push_back({Input::Kind::file, std::string(arg)});
}

void Parser::set_mode(Mode mode, std::string_view name)
{
    if (options_.mode != Mode::compute)
        throw UsageError(std::string(mode_name_) + " and " + std::string(name) + " exclude each other");
    options_.mode = mode;
    mode_name_ = name;
}

void Parser::check_combination() const
{
    const bool selects_crc = given(OptionId::preset) || given(OptionId::poly) || given(OptionId::fixed);
    if (given(OptionId::bench_time) && options_.mode != Mode::bench)
        throw UsageError("--bench-time needs --bench");
    const size_t mode_options = given(OptionId::bench_time) ? 2 : 1;
    if (options_.mode != Mode::compute && (given_.size() > mode_options || !options_.inputs.empty()))
        throw UsageError(std::string(mode_name_) + " takes no other arguments");
    if (given(OptionId::preset) && (given(OptionId::poly) || given(OptionId::init) || given(OptionId::fixed)))
        throw UsageError("--preset excludes --poly, --init and --fixed");
    if (given(OptionId::fixed) && given(OptionId::poly))
        throw UsageError("--fixed excludes --poly and --init");
    if (given(OptionId::init) && !given(OptionId::poly))
        throw UsageError("--init needs --poly");
    if (given(OptionId::offset) && !given(OptionId::bits))
        throw UsageError("--offset needs --bits");
    if (given(OptionId::bits) && selects_crc && !given(OptionId::fixed))
        throw UsageError("--bits computes the fixed CRCs only (choose one with --fixed)");
}

Options Parser::finish()
{
    if (help_) {
        Options help;
        help.mode = Mode::help;
        return help;
    }
    check_combination();
    return options_;
}

} // namespace

Options parse_arguments(std::span<char *const> args)
{
    Parser parser;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string_view arg = args[i];
        if (arg == "--") {
            for (i++; i < args.size(); i++)
                parser.take_input(args[i]);
            break;
        }
        if (arg == "-" || !arg.starts_with("-")) {
            parser.take_input(arg);
            continue;
        }
        const SplitArgument split = split_argument(arg);
        const OptionEntry *entry = find_option(split.name);
        if (entry == nullptr)
            throw UsageError("unknown option " + quoted(split.name));
        if (!entry->takes_value && split.value)
            throw UsageError(std::string(entry->long_name) + " takes no value");
        std::string_view value;
        if (entry->takes_value) {
            if (split.value)
                value = *split.value;
            else if (i + 1 < args.size())
                value = args[++i];
            else
                throw UsageError(std::string(entry->long_name) + " needs a value");
        }
        parser.take(*entry, value);
    }
    return parser.finish();
}

void print_usage(std::FILE *stream)
{
    std::fwrite(usage_text.data(), 1, usage_text.size(), stream);
}

} // namespace zelcrc
