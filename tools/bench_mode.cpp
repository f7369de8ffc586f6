// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "bench_mode.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "crc.h"
#include "output.h"

namespace zelcrc {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// CRC-24/FlexRay's polynomial: outside the built-in seven, it folds only
// with the caller's record and runs bitwise without one.
constexpr uint64_t caller_poly = 0x15D6DCB;

constexpr int32_t fold_sizes[] = {16, 256, 4096, 65536, 1 << 20};
// The bit-serial engines are far slower: smaller sizes keep them quick.
constexpr int32_t serial_sizes[] = {16, 256, 4096};

// The last line compares folding with the record to bitwise, on the same
// polynomial, at the largest size both run.
constexpr int32_t ratio_size = serial_sizes[std::size(serial_sizes) - 1];
static_assert(std::ranges::find(fold_sizes, ratio_size) != std::end(fold_sizes));

// Each rate is the median of this many timed runs, after one untimed run.
constexpr int timed_runs = 5;

// Calls made between two readings of the clock: about this many bytes, so
// that reading it costs little beside the calls.
constexpr int32_t batch_bytes = 16384;

struct Engine {
    const char *name;
    uint64_t poly;
    const CrcOptPoly *record;  // given to zelsCRC_8u; may be null
    const FixedCrc *fixed;     // called instead of zelsCRC_8u when not null
    bool needs_clmul;
    zelResult folding_status;  // of each call when the library folds (zelOk when it does not)
    std::span<const int32_t> sizes;

    zelResult operator()(const uint8_t *src, int32_t len, uint32_t *crc) const
    {
        return fixed != nullptr ? fixed->bytes(src, len, crc) : zelsCRC_8u(src, len, poly, record, 0, crc);
    }
    const char *function() const { return fixed != nullptr ? fixed->bytes_name : "zelsCRC_8u"; }
};

enum Row { fold_builtin, fold_t10dif, fold_record, bitwise, fixed_crc24a, row_count };

std::array<Engine, row_count> bench_engines(const CrcOptPoly &record)
{
    std::array<Engine, row_count> engines{};
    engines[fold_builtin] = {"fold built-in", 0x104C11DB7, nullptr, nullptr, true, zelOk, fold_sizes};
    engines[fold_t10dif] = {"fold T10-DIF", 0x18BB7, nullptr, nullptr, true, zelOk, fold_sizes};
    engines[fold_record] = {"fold record", caller_poly, &record, nullptr, true, zelOk, fold_sizes};
    engines[bitwise] = {"bitwise", caller_poly, nullptr, nullptr, false, zelWarnBitwiseFallback,
                        serial_sizes};
    engines[fixed_crc24a] = {"fixed", 0x1864CFB, nullptr, find_fixed_crc("crc24a"), false, zelOk,
                             serial_sizes};
    return engines;
}

// Bytes per second, by message size.  Empty for an engine not run.
using Rates = std::map<int32_t, double>;

bool runs_here(const Engine &engine, bool folds)
{
    return folds || !engine.needs_clmul;
}

// "zelsCRC_8u 0x15D6DCB, no record": the call timed.
std::string call_text(const Engine &engine)
{
    if (engine.fixed != nullptr)
        return engine.function();
    std::string text = "zelsCRC_8u " + format_hex(engine.poly);
    if (!is_builtin_poly(engine.poly))
        text += engine.record != nullptr ? ", its record" : ", no record";
    return text;
}

std::string size_text(int32_t size)
{
    if (size >= 1 << 20)
        return std::to_string(size >> 20) + " MiB";
    if (size >= 1 << 10)
        return std::to_string(size >> 10) + " KiB";
    return std::to_string(size) + " B";
}

std::vector<uint8_t> pseudo_random_message(size_t size)
{
    std::mt19937 generator(0x5EED);
    std::vector<uint8_t> message(size);
    for (uint8_t &byte : message)
        byte = static_cast<uint8_t>(generator());
    return message;
}

// The least time of one run: `seconds` shared among all runs of the engines
// that run here.
Seconds run_time(std::span<const Engine> engines, bool folds, double seconds)
{
    size_t runs = 0;
    for (const Engine &engine : engines)
        if (runs_here(engine, folds))
            runs += engine.sizes.size() * (timed_runs + 1);
    return Seconds(seconds / static_cast<double>(runs));
}

// The status of a first call tells which engine the library took; any other
// than the row's would time the wrong engine.
void check_engine(const Engine &engine, std::span<const uint8_t> message, bool folds)
{
    uint32_t crc = 0;
    const zelResult status = engine(message.data(), static_cast<int32_t>(message.size()), &crc);
    require_success(status, engine.function());
    const zelResult expected = folds ? engine.folding_status : zelOk;
    if (status != expected)
        throw ToolError(exit_library, std::string(engine.function()) + " returned " + result_name(status) +
                                          " for the " + engine.name + " engine, which returns " +
                                          result_name(expected));
}

// Bytes per second of calls on `len` bytes, made in batches until `least`
// has passed.
double run_rate(const Engine &engine, const uint8_t *message, int32_t len, Seconds least)
{
    const int32_t batch = std::max(1, batch_bytes / len);
    uint32_t crc = 0;
    int64_t calls = 0;
    const Clock::time_point start = Clock::now();
    Seconds elapsed{};
    do {
        for (int32_t i = 0; i < batch; i++)
            engine(message, len, &crc);
        calls += batch;
        elapsed = Clock::now() - start;
    } while (elapsed < least);
    return static_cast<double>(calls) * len / elapsed.count();
}

double median_rate(const Engine &engine, const uint8_t *message, int32_t len, Seconds least)
{
    run_rate(engine, message, len, least); // warms caches and clock frequency
    std::array<double, timed_runs> rates;
    for (double &rate : rates)
        rate = run_rate(engine, message, len, least);
    std::ranges::sort(rates);
    return rates[timed_runs / 2];
}

void print_header(bool folds, Seconds least)
{
    std::printf("zelcrc --bench: the zeley8 engines on this processor, in MB/s (10^6 bytes per second)\n"
                "carry-less multiplication: %s\n"
                "each rate: median of %d timed runs of at least %.2f ms, after an untimed one\n\n",
                folds ? "yes" : "no", timed_runs, 1e3 * least.count());
    std::printf("%-13s  %-32s  %6s  %10s\n", "engine", "call", "size", "MB/s");
}

Rates bench_engine(const Engine &engine, bool folds, std::span<const uint8_t> message, Seconds least)
{
    const std::string call = call_text(engine);
    if (!runs_here(engine, folds)) {
        std::printf("%-13s  %-32s  not run: no carry-less multiplication\n", engine.name, call.c_str());
        return {};
    }
    check_engine(engine, message.first(static_cast<size_t>(engine.sizes.front())), folds);
    Rates rates;
    for (int32_t size : engine.sizes) {
        rates[size] = median_rate(engine, message.data(), size, least);
        std::printf("%-13s  %-32s  %6s  %10.1f\n", engine.name, call.c_str(), size_text(size).c_str(),
                    rates[size] / 1e6);
        std::fflush(stdout);
    }
    return rates;
}

void print_ratio(const Rates &fold, const Rates &serial)
{
    std::printf("\nfold record / bitwise at %s: ", size_text(ratio_size).c_str());
    if (fold.empty())
        std::printf("not measured, no carry-less multiplication\n");
    else
        std::printf("%.1f\n", fold.at(ratio_size) / serial.at(ratio_size));
}

} // namespace

ExitCode run_bench(double seconds)
{
    const bool folds = library_folds();
    CrcOptPoly record{};
    require_success(zelsGenCRCOptPoly_8u(caller_poly, &record), "zelsGenCRCOptPoly_8u");
    const std::array<Engine, row_count> engines = bench_engines(record);
    const std::vector<uint8_t> message =
        pseudo_random_message(static_cast<size_t>(std::ranges::max(fold_sizes)));
    const Seconds least = run_time(engines, folds, seconds);
    print_header(folds, least);
    std::array<Rates, row_count> rates;
    for (size_t row = 0; row < row_count; row++)
        rates[row] = bench_engine(engines[row], folds, message, least);
    print_ratio(rates[fold_record], rates[bitwise]);
    return exit_ok;
}

} // namespace zelcrc
