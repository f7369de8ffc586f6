// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zelcrc: CRCs of files, standard input and strings through the zeley8
// library, with named presets, bit strings, a self check of the library's
// engines and a measure of their speed.  See print_usage (options.cpp) for
// the command line.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "bench_mode.h"
#include "crc.h"
#include "errors.h"
#include "input.h"
#include "options.h"
#include "output.h"
#include "platform.h"
#include "progress.h"
#include "self_check.h"
#include "zeley8.h"

namespace zelcrc {
namespace {

// Large inputs are read and fed to the library in blocks of this size.
constexpr size_t block_size = size_t{1} << 20;

const char *text_or_none(const char *text)
{
    return text != nullptr ? text : "(none)";
}

void print_version()
{
    const zelLibVersion *version = zeleGetLibVersion();
    const char *cpu_end = std::find(std::begin(version->cpuCode), std::end(version->cpuCode), '\0');
    const std::string cpu_code(std::begin(version->cpuCode), cpu_end);
    std::printf("zelcrc, version record of the loaded zeley8 library:\n");
    std::printf("  release     %" PRId32 ".%" PRId32 ".%" PRId32 "\n", version->major, version->minor,
                version->update);
    std::printf("  revision    0x%" PRIx32 "\n", static_cast<uint32_t>(version->revision));
    std::printf("  cpu code    %s\n", cpu_code.c_str());
    std::printf("  name        %s\n", text_or_none(version->name));
    std::printf("  version     %s\n", text_or_none(version->version));
    std::printf("  build date  %s\n", text_or_none(version->buildDate));
}

// The CRCs the options ask for, each with its record generated.
std::vector<CrcAlgorithm> selected_algorithms(const Options &options)
{
    std::vector<CrcAlgorithm> algorithms;
    if (const Preset *preset = options.preset)
        algorithms.emplace_back(std::string(preset->name), preset->poly, preset->init);
    else if (options.poly)
        algorithms.emplace_back("CRC", *options.poly, options.init.value_or(0));
    else if (options.fixed != nullptr)
        algorithms.emplace_back(*options.fixed);
    else
        for (const FixedCrc &fixed : fixed_crcs())
            algorithms.emplace_back(fixed);
    return algorithms;
}

std::vector<uint32_t> crcs_of_stream(InputReader &input, std::span<const CrcAlgorithm> algorithms,
                                     std::vector<uint8_t> &block)
{
    std::vector<CrcRegister> registers;
    for (const CrcAlgorithm &algorithm : algorithms)
        registers.emplace_back(algorithm);
    ProgressBar progress(input.name(), input.size());
    size_t count;
    do {
        count = input.read(block);
        for (CrcRegister &crc : registers)
            crc.feed({block.data(), count});
        progress.advance(count);
    } while (count == block.size());

    std::vector<uint32_t> crcs;
    for (const CrcRegister &crc : registers)
        crcs.push_back(crc.value());
    return crcs;
}

std::vector<uint32_t> crcs_of_bits(InputReader &input, std::span<const CrcAlgorithm> algorithms,
                                   int32_t bit_length, int32_t bit_offset)
{
    std::vector<uint8_t> message((static_cast<size_t>(bit_length) + 7) / 8);
    const size_t count = input.read(message);
    if (count < message.size())
        throw ToolError(exit_usage, input.name() + " has " + std::to_string(count) + " bytes; --bits " +
                                        std::to_string(bit_length) + " needs " +
                                        std::to_string(message.size()));
    std::vector<uint32_t> crcs;
    for (const CrcAlgorithm &algorithm : algorithms) {
        const FixedCrc &fixed = *algorithm.fixed(); // --bits comes with fixed CRCs only
        uint32_t crc = 0;
        require_success(fixed_crc_of_bits(fixed, message, bit_offset, bit_length, &crc), fixed.bits_name);
        crcs.push_back(crc);
    }
    return crcs;
}

std::vector<Input> inputs_or_standard_input(const Options &options)
{
    if (options.inputs.empty())
        return {Input{Input::Kind::standard_input, "-"}};
    return options.inputs;
}

// One result per input.  An unreadable input is reported and skipped; the
// run then ends with exit_unreadable.
ExitCode compute(const Options &options)
{
    const std::vector<CrcAlgorithm> algorithms = selected_algorithms(options);
    const ResultPrinter printer(options.format, algorithms);
    if (options.format == OutputFormat::raw)
        set_binary_mode(stdout);
    std::vector<uint8_t> block(block_size);
    ExitCode result = exit_ok;
    for (const Input &input : inputs_or_standard_input(options)) {
        try {
            InputReader reader(input);
            const std::vector<uint32_t> crcs =
                options.bit_length ? crcs_of_bits(reader, algorithms, *options.bit_length, options.bit_offset)
                                   : crcs_of_stream(reader, algorithms, block);
            printer.print(crcs, reader.name());
        } catch (const InputError &error) {
            std::fprintf(stderr, "zelcrc: %s\n", error.what());
            result = exit_unreadable;
        }
    }
    return result;
}

ExitCode run(const Options &options)
{
    switch (options.mode) {
    case Mode::help: print_usage(stdout); return exit_ok;
    case Mode::version: print_version(); return exit_ok;
    case Mode::list: return list_presets();
    case Mode::check: return check_presets();
    case Mode::bench: return run_bench(options.bench_seconds);
    case Mode::compute: break;
    }
    return compute(options);
}

// Output goes through stdio buffers: a full disk or closed pipe shows only
// when they are flushed.
void flush_standard_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw ToolError(exit_unreadable, "cannot write to standard output");
}

} // namespace
} // namespace zelcrc

int main(int argc, char **argv)
{
    using namespace zelcrc;
    try {
        const Options options = parse_arguments({argv + 1, argv + argc});
        const ExitCode result = run(options);
        flush_standard_output();
        return result;
    } catch (const UsageError &error) {
        std::fprintf(stderr, "zelcrc: %s\nTry 'zelcrc --help' for more information.\n", error.what());
        return exit_usage;
    } catch (const ToolError &error) {
        std::fprintf(stderr, "zelcrc: %s\n", error.what());
        return error.code();
    }
}
