// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "options.h"

#include <getopt.h>

#include <cstdio>
#include <string_view>

namespace zelcrc {
namespace {

// Turns the command line into checked Options. getopt_long splits the arguments, and a Parser
// takes them one at a time, refusing at once what already clashes with an earlier option. Checks
// that depend on the whole line wait for finish, because options may come in any order. Bad usage
// leaves as a UsageError that in most cases names the option, so nothing is computed from a line
// that was refused.
constexpr std::string_view usage_text = R"(Usage: zelcrc [OPTION]... [FILE]...
  or:  zelcrc -c [OPTION]... [LIST]...
Print or check CRCs of files, computed by the zeley8 library.  With no FILE,
or when FILE is -, read standard input.

Which CRC (default: CRC-32, the CRC-32/ISO-HDLC of zip, gzip, PNG and
rhash --crc32):
  -m, --model=MODEL      a model of the CRC catalogue by name or alias, in
                           any case (see --list), or its parameters in the
                           catalogue's notation, fields in any order, width
                           1 to 64: 'width=24 poly=0x864cfb init=0
                           refin=false refout=false xorout=0'; name=, check=
                           and residue= are accepted and check= is verified;
                           in a "quoted value", \" is a quote and \\ a
                           backslash
      --poly=HEX         the library's own convention: a polynomial of
                           degree 8, 16, 24 or 32 WITH its x^n term (0x11021
                           is x^16+x^12+x^5+1), most significant bit first,
                           no reflection, no final XOR
      --init=HEX         the initial value for --poly (default 0)
      --fixed=NAME       one of the library's fixed functions: crc16
                           (0x11023), crc24a (0x1864CFB), crc24b (0x1800063)
                           or crc24c (0x1B2B117)

Input:
  -j, --jobs=N           read a large file in N pieces at once, each by a
                           thread of its own (default: from the file's size
                           and the processor's cores; 1 for other inputs)
  -s, --string=TEXT      the bytes of TEXT, named "TEXT" (may be repeated)
      --max-bytes=N      at most N bytes of each input; N may end in K, M,
                           G or T (powers of 1024)
      --bits=N           the first N bits of each input, bit 0 being the
                           most significant bit of the first byte (the order
                           of 3GPP TS 38.212); non-reflected models only
      --bits-lsb-first=N with --fixed: the first N bits as the library's
                           bit-string functions number them, bit i being
                           bit i mod 8 of byte i/8, from the least
                           significant

Output: one line per input, the CRC in hexadecimal (a digit per 4 bits of
the width), two blanks and the name, escaped as sha256sum escapes it.
      --tag              BSD-style lines naming the CRC, and --bits,
                           --bits-lsb-first and --max-bytes when given:
                           CRC-32/ISO-HDLC (FILE) = cbf43926
                           CRC-24/LTE-A bits=68 (FILE) = 479cc2
  -c, --check            read lists of CRCs (lines as printed, with or
                           without --tag) and check them; untagged lines
                           take the CRC chosen above, and lines that record
                           no --bits or --max-bytes those given here;
                           also reads rhash --bsd lines, 'CRC32 (FILE) =
                           CRC', and rhash's SFV lines, 'FILE CRC'; lines
                           starting with # or ; are comments

With -c (as sha256sum -c):
      --ignore-missing   pass over listed files that do not exist
      --quiet            print no OK lines
      --status           print nothing; the exit status tells
      --strict           fail a list holding lines that cannot be read
  -w, --warn             name each line that cannot be read

Other modes:
      --list             the catalogue: name, aliases, parameters, check
      --self-test        every model's check value through the library on
                           this processor
      --version          the version record of the library
  -h, --help             this text

Exit status: 0 all went well, 1 a CRC did not match or an input could not
be read or held in memory (the other inputs are still done), 2 bad usage.
)";

// The ids start above the range of a character, so none can be mistaken for a short option's
// letter or for the 1, '?' and ':' that getopt_long returns.
enum Id : int {
    id_poly = 256, id_init, id_fixed, id_max_bytes, id_bits, id_bits_lsb_first, id_tag, id_list, id_self_test,
    id_version, id_ignore_missing, id_quiet, id_status, id_strict,
};

// With a null flag, getopt_long returns the last field, so --model and -m arrive as the same id.
// The row of zeros ends the table.
constexpr option long_options[] = {
    {"model", required_argument, nullptr, 'm'},
    {"poly", required_argument, nullptr, id_poly},
    {"init", required_argument, nullptr, id_init},
    {"fixed", required_argument, nullptr, id_fixed},
    {"string", required_argument, nullptr, 's'},
    {"max-bytes", required_argument, nullptr, id_max_bytes},
    {"bits", required_argument, nullptr, id_bits},
    {"bits-lsb-first", required_argument, nullptr, id_bits_lsb_first},
    {"tag", no_argument, nullptr, id_tag},
    {"jobs", required_argument, nullptr, 'j'},
    {"check", no_argument, nullptr, 'c'},
    {"ignore-missing", no_argument, nullptr, id_ignore_missing},
    {"quiet", no_argument, nullptr, id_quiet},
    {"status", no_argument, nullptr, id_status},
    {"strict", no_argument, nullptr, id_strict},
    {"warn", no_argument, nullptr, 'w'},
    {"list", no_argument, nullptr, id_list},
    {"self-test", no_argument, nullptr, id_self_test},
    {"version", no_argument, nullptr, id_version},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

std::string option_name(int id)
{
    // The null test matters for id 0, which equals the end row's value: without it a string would
    // be built from a null name. Id 0 does get here, from messages built before any option was
    // recorded.
    for (const option &entry : long_options)
        if (entry.name != nullptr && entry.val == id)
            return "--" + std::string(entry.name);
    // An id without a row is shown as a dash and its character.
    return {'-', static_cast<char>(id)};
}

uint64_t parse_hex(int id, std::string_view text, int max_bits)
{
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X"))
        digits.remove_prefix(2);
    const std::optional<uint64_t> value = parse_unsigned(digits, 16);
    // Shifting 64 bits by 64 is undefined, so the width is tested first. With max_bits 32,
    // 0x1FFFFFFFF leaves 1 after the shift and is refused.
    if (!value || (max_bits < 64 && *value >> max_bits != 0))
        throw UsageError(option_name(id) + " needs a hexadecimal number of at most " + std::to_string(max_bits) +
                         " bits, not " + quoted(text));
    return *value;
}

// A count of at most `most` with an optional binary suffix: 1G is 2^30.
uint64_t parse_count(int id, std::string_view text, bool suffixes, uint64_t most = UINT64_MAX)
{
    constexpr std::string_view units = "KMGT";
    std::string_view digits = text;
    int shift = 0;
    if (suffixes && !digits.empty()) {
        const size_t unit = units.find(static_cast<char>(digits.back()));
        if (unit != std::string_view::npos) {
            // Each unit is ten bits more than the one before: K is at index 0 and gives 10, G at
            // index 2 gives 30. So "3K" becomes the digits "3" and a shift of 10.
            shift = 10 * static_cast<int>(unit + 1);
            digits.remove_suffix(1);
        }
    }
    const std::optional<uint64_t> value = parse_unsigned(digits, 10);
    // A number that is merely too large is let through to the next test, so that it is reported as
    // out of range and not as no number.
    if (!value && !out_of_range(digits, 10))
        throw UsageError(option_name(id) + " needs a whole number" + (suffixes ? ", with K, M, G or T after it," : "") +
                         " not " + quoted(text));
    // Comparing before the shift keeps the result from overflowing. With T and the default limit,
    // most >> 40 is 16777215, so 16777215T passes and 16777216T is refused.
    if (!value || *value > (most >> shift))
        throw UsageError(option_name(id) + " " + quoted(text) + " is out of range: the most is " +
                         std::to_string(most));
    return *value << shift;
}

bool means_something_only_when_checking(int id)
{
    // take notes the first of these it meets, and finish refuses it unless the mode is check.
    return id == id_ignore_missing || id == id_quiet || id == id_status || id == id_strict || id == 'w';
}

// Why the option `second` cannot follow `first`.
std::string conflict(int first, int second)
{
    // Both ids are the same when one option is repeated, which gets a message of its own.
    return first == second ? option_name(first) + " given twice"
                           : option_name(first) + " and " + option_name(second) + " exclude each other";
}

// Gathers the options in the order given; finish comes last, once all are taken. In the fields
// ending in _id_, 0 means that no such option was seen, and another value is the id to name in an
// error message.
class Parser {
public:
    void take(int id, const char *value);
    void take_operand(const std::string &arg);
    Options finish();

private:
    void set_mode(Mode mode, int id);
    void choose(Selection selection, int id);
    // The caller builds the message before the condition is tested, so building it must work even
    // when nothing is wrong.
    void require(bool condition, const std::string &message) const
    {
        if (!condition)
            throw UsageError(message);
    }

    Options options_;
    int mode_id_ = 0;
    int chosen_id_ = 0;
    // The polynomial as typed, kept because finish passes it on together with the parsed value.
    std::string poly_text_;
    std::optional<uint64_t> poly_;
    std::optional<uint32_t> init_;
    bool help_ = false;
    bool has_text_ = false;
    int extent_id_ = 0;
    int check_only_id_ = 0; // the first option that means something with -c only
};

void Parser::set_mode(Mode mode, int id)
{
    // The mode leaves compute only here, so mode_id_ names a real option whenever this fails. A
    // second mode option is refused even if it repeats the first.
    require(options_.mode == Mode::compute, conflict(mode_id_, id));
    options_.mode = mode;
    mode_id_ = id;
}

void Parser::choose(Selection selection, int id)
{
    // Also fails after --poly, which records its id without going through here.
    require(chosen_id_ == 0, conflict(chosen_id_, id));
    options_.crc = std::move(selection);
    options_.crc_chosen = true;
    chosen_id_ = id;
}

void Parser::take(int id, const char *value)
{
    try {
        switch (id) {
        case 'm': choose(select_model(value), id); break;
        case id_fixed: choose(select_fixed(value), id); break;
        case id_poly:
            poly_text_ = value;
            poly_ = parse_hex(id, value, 64);
            // The selection needs --init, which may still follow, so only the id is noted. An
            // earlier --model or --fixed keeps its id, and finish reports the clash from that.
            chosen_id_ = chosen_id_ == 0 ? id : chosen_id_;
            break;
        // parse_hex has refused more than 32 bits, so the cast loses nothing.
        case id_init: init_ = static_cast<uint32_t>(parse_hex(id, value, 32)); break;
        case 's':
            options_.inputs.push_back({Input::Kind::text, value});
            has_text_ = true;
            break;
        case id_max_bytes: options_.extent.max_bytes = parse_count(id, value, true); break;
        case id_bits:
        case id_bits_lsb_first:
            // Both spellings share one id, so giving either twice or the two together is refused.
            require(extent_id_ == 0, conflict(extent_id_, id));
            options_.extent.bits = parse_count(id, value, false);
            options_.extent.bits_lsb_first = id == id_bits_lsb_first;
            extent_id_ = id;
            break;
        case id_tag: options_.tag = true; break;
        case 'j':
            options_.jobs = static_cast<unsigned>(parse_count(id, value, false, max_jobs));
            // Zero in the options stands for no -j, so it cannot also be a value the user gives.
            require(options_.jobs > 0, "--jobs needs 1 thread or more");
            break;
        case 'c': set_mode(Mode::check, id); break;
        case id_ignore_missing: options_.ignore_missing = true; break;
        case id_strict: options_.strict = true; break;
        // --quiet, --status and --warn write the same field, so the last one given wins.
        case id_quiet: options_.verbosity = Verbosity::quiet; break;
        case id_status: options_.verbosity = Verbosity::status; break;
        case 'w': options_.verbosity = Verbosity::warn; break;
        case id_list: set_mode(Mode::list, id); break;
        case id_self_test: set_mode(Mode::self_test, id); break;
        case id_version: set_mode(Mode::version, id); break;
        // Only noted here: parsing goes on, and a bad option elsewhere on the line still throws.
        case 'h': help_ = true; break;
        }
    } catch (const BadValue &error) {
        // The selecting functions do not know which option the value came from, so its name is put
        // in front here.
        throw UsageError(option_name(id) + ": " + error.what());
    }
    // Only the first is kept, as the one the message will name.
    if (check_only_id_ == 0 && means_something_only_when_checking(id))
        check_only_id_ = id;
}

void Parser::take_operand(const std::string &arg)
{
    // The argument is stored for both kinds, so standard input keeps "-" as its name.
    options_.inputs.push_back({arg == "-" ? Input::Kind::standard_input : Input::Kind::file, arg});
}

Options Parser::finish()
{
    // Help returns before the checks below, so options that would clash there do not hide the
    // text.
    if (help_) {
        options_.mode = Mode::help;
        return options_;
    }
    if (poly_) {
        // Another id here means that --model or --fixed came before --poly.
        require(chosen_id_ == id_poly, conflict(chosen_id_, id_poly));
        try {
            // Done only now so that --init works on either side of --poly; without it the initial
            // value is 0.
            options_.crc = select_library_poly(*poly_, poly_text_, init_.value_or(0));
        } catch (const BadValue &error) {
            throw UsageError(error.what());
        }
        options_.crc_chosen = true;
    }
    // This also refuses --init next to --model or --fixed, since neither sets poly_.
    require(!init_ || poly_, "--init needs --poly");
    const Mode mode = options_.mode;
    // These modes read no input and use no chosen CRC, so anything else on the line is refused
    // rather than silently ignored.
    if (mode == Mode::list || mode == Mode::self_test || mode == Mode::version)
        require(options_.inputs.empty() && !options_.crc_chosen && !options_.tag && !extent_id_ &&
                    !options_.extent.max_bytes && options_.jobs == 0 && check_only_id_ == 0,
                option_name(mode_id_) + " takes no other arguments");
    if (mode == Mode::check) {
        require(!options_.tag, "--tag means nothing when checking");
        require(!has_text_, "--string means nothing when checking: give the lists as files");
    } else {
        // option_name runs even when the id is 0 and the condition holds; its result is then
        // unused.
        require(check_only_id_ == 0, option_name(check_only_id_) + " means nothing without -c");
    }
    // When checking, the CRC chosen is for untagged lines only; each line's
    // CRC is judged as it is read.
    if (mode != Mode::check || options_.crc_chosen) {
        // Must come after the --poly selection above, because it judges the CRC finally chosen.
        const auto refusal = extent_refusal(options_.crc, options_.extent,
                                            options_.crc_chosen ? options_.crc.label : "the default CRC-32");
        // value_or is needed because the message is built even when there is no refusal; value()
        // would throw then.
        require(!refusal, refusal.value_or(""));
    }
    return options_;
}

} // namespace

// Gives the reason why this CRC cannot take the bit count asked for, or nothing when it can. A
// byte limit alone is never refused.
std::optional<std::string> extent_refusal(const Selection &crc, const Extent &extent, const std::string &crc_name)
{
    if (!extent.bits)
        return std::nullopt;
    // The computation calls through crc.fixed for this bit order, so a selection without one has
    // to be stopped here.
    if (extent.bits_lsb_first)
        return crc.fixed != nullptr ? std::nullopt : std::optional<std::string>("--bits-lsb-first needs --fixed");
    if (crc.fixed != nullptr)
        return "--bits takes a model; a fixed function's bit strings: --bits-lsb-first";
    // Either flag alone is enough to refuse: a model with refin=true and refout=false is turned
    // down too.
    if (crc.model.refin || crc.model.refout)
        return "--bits needs a model that is not reflected (refin=false refout=false), not " + crc_name;
    return std::nullopt;
}

// args starts with the program's name, which is skipped. It must keep its size until parsing ends,
// because argv points into its strings.
Options parse_arguments(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    // The closing null follows the convention of main's argv; argc, taken from args, does not
    // count it.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    Parser parser;
    // Stops getopt_long from printing messages of its own; the errors are thrown below instead.
    opterr = 0;
    // optind is global, so it is set back to let the scan begin at the first argument after the
    // name.
    optind = 1;
    int id;
    // "-": operands come back in place (as 1), so inputs keep their order
    // among --string; ":": a missing value is told apart from an unknown option.
    while ((id = getopt_long(argc, argv.data(), "-:m:s:j:chw", long_options, nullptr)) != -1) {
        // For an unknown letter optopt holds that letter. For an unknown or ambiguous long option
        // it is 0, and optind has already moved past the argument, hence the - 1.
        if (id == '?')
            throw UsageError(optopt != 0 ? "unknown option -- " + quoted(std::string(1, static_cast<char>(optopt)))
                                         : "unknown or ambiguous option " + quoted(argv[optind - 1]));
        // optopt is the id of the option that lacks its value, for long options too.
        if (id == ':')
            throw UsageError(option_name(optopt) + " needs a value");
        if (id == 1)
            parser.take_operand(optarg);
        else
            parser.take(id, optarg);
    }
    // The scan stops at "--"; what follows is taken as operands even when it starts with a dash,
    // so "-- -s" names a file "-s".
    for (int i = optind; i < argc; i++)
        parser.take_operand(argv[static_cast<size_t>(i)]);
    return parser.finish();
}

void print_usage()
{
    // Written by length and not as a format string, so no character in the text has a special
    // meaning.
    std::fwrite(usage_text.data(), 1, usage_text.size(), stdout);
}

} // namespace zelcrc
