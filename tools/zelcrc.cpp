// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zelcrc: CRCs of files, standard input and strings through the zeley8
// library's C++ layer, in the formats of sha256sum and its kin: print,
// --tag, -c.  See print_usage (options.cpp) for the command line.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "compute.h"
#include "output.h"
#include "platform.h"

namespace zelcrc {
namespace {

void print_version()
{
    const zelLibVersion &version = zel::library_version();
    const char *cpu_end = std::find(std::begin(version.cpuCode), std::end(version.cpuCode), '\0');
    const auto text = [](const char *value) { return value != nullptr ? value : "(none)"; };
    std::printf("zelcrc, version record of the loaded zeley8 library:\n");
    std::printf("  release     %" PRId32 ".%" PRId32 ".%" PRId32 "\n", version.major, version.minor, version.update);
    std::printf("  revision    0x%" PRIx32 "\n", static_cast<uint32_t>(version.revision));
    std::printf("  cpu code    %s\n", std::string(std::begin(version.cpuCode), cpu_end).c_str());
    std::printf("  name        %s\n", text(version.name));
    std::printf("  version     %s\n", text(version.version));
    std::printf("  build date  %s\n", text(version.buildDate));
}

// One line per model: name, aliases (or -), parameters, check and residue.
void print_list()
{
    for (const zel::Model &model : zel::models()) {
        std::string aliases;
        for (const zel::Alias &alias : zel::aliases())
            if (alias.model == model.name)
                aliases.append(aliases.empty() ? "" : ",").append(alias.name);
        std::printf("%-24s %s  %s check=0x%s residue=0x%s\n", std::string(model.name).c_str(),
                    aliases.empty() ? "-" : aliases.c_str(), notation(model).c_str(),
                    hex_digits(model.check, model.width).c_str(), hex_digits(model.residue, model.width).c_str());
    }
}

std::vector<Input> inputs_or_standard_input(const Options &options)
{
    if (options.inputs.empty())
        return {Input{Input::Kind::standard_input, "-"}};
    return options.inputs;
}

Status compute(const Options &options)
{
    Status status = status_ok;
    for (const Input &input : inputs_or_standard_input(options)) {
        const bool done = done_or_reported(name_of(input), [&] {
            Reader reader(input, options.extent.max_bytes);
            const uint64_t value = crc_of_input(reader, options.crc, options.extent, options.jobs);
            std::fputs(sum_line(options.crc, options.extent, value, reader.name(), options.tag).c_str(), stdout);
        });
        status = done ? status : status_failed;
    }
    return status;
}

Status run(const Options &options)
{
    switch (options.mode) {
    case Mode::help: print_usage(); return status_ok;
    case Mode::version: print_version(); return status_ok;
    case Mode::list: print_list(); return status_ok;
    case Mode::self_test: return self_test();
    case Mode::check: return check_lists(options);
    case Mode::compute: break;
    }
    return compute(options);
}

int run_main(std::vector<std::string> args)
{
    set_binary_mode(stdout); // the same lines on every system
    try {
        const Status status = run(parse_arguments(std::move(args)));
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            report(std::string("cannot write to standard output: ") + std::strerror(errno));
            return status_failed;
        }
        return status;
    } catch (const UsageError &error) {
        report(error.what());
        std::fputs("Try 'zelcrc --help' for more information.\n", stderr);
        return status_usage;
    } catch (const std::exception &error) {
        report(error.what());
        return status_failed;
    }
}

} // namespace
} // namespace zelcrc

#ifdef _WIN32
// The C runtime expands wildcards in the command line, as a POSIX shell
// does: cmd and PowerShell pass *.txt on as it is written.
extern "C" {
int _dowildcard = -1;
}

int wmain(int argc, wchar_t **argv)
{
    return zelcrc::run_main(zelcrc::utf8_arguments(argc, argv));
}
#else
int main(int argc, char **argv)
{
    return zelcrc::run_main({argv, argv + argc});
}
#endif
