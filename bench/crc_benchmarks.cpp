// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "crc_general/opt_poly.h"
#include "crc_benchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "message.h"
#include "vector_state.h"

namespace bench {
namespace {

// Registers the timed CRCs with Google Benchmark and holds the loops that time them. The add_*
// helpers pass a name and a callable to add, which registers an independent and a chained variant
// of it at the shared message sizes, in one or two vector states. When a benchmark runs, its loop
// brings the upper vector state to the wanted condition, calls the CRC repeatedly, then records
// that state and the bytes processed. Registration only stores the callables, so what they point
// to must live until the benchmarks have run.
constexpr uint32_t single_init = 0x5A5A5A5A;

// Vector state of a timed batch: cleaned, or dirtied, once before the
// batch (whatever the batch before it left).  Each batch reports whether
// the state was dirty at its end: a peer's AVX code may dirty it itself.
enum class State { clean, dirty };

// Called before the timed loop, so the cost of the state change stays out of the measured time.
void enter(State vector_state)
{
    if (vector_state == State::dirty)
        dirty_upper_state();
    else
        clean_upper_state();
}

// Reads the state right after the loop, before other code can change it.
void leave(benchmark::State &state)
{
    state.counters["upper_dirty_at_end"] = upper_state_in_use();
}

template <class Crc>
void time_single(benchmark::State &state, Crc crc, State vector_state)
{
    const auto len = static_cast<int32_t>(state.range(0));
    const uint8_t *const msg = message();
    enter(vector_state);
    for (auto _ : state) {
        const uint8_t *p = msg;
        uint32_t init = single_init;
        // Makes the address and the initial value opaque in each iteration; otherwise the compiler
        // could hoist the call out of the loop or reuse an earlier CRC.
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(init);
        benchmark::DoNotOptimize(crc(p, len, init));
    }
    leave(state);
    state.SetBytesProcessed(state.iterations() * len);
}

template <class Crc>
void time_chained(benchmark::State &state, Crc crc, State vector_state)
{
    const auto len = static_cast<int32_t>(state.range(0));
    const uint8_t *const msg = message();
    // Carries each result into the next call, so the calls cannot overlap and the loop measures
    // latency.
    uint32_t previous = single_init;
    enter(vector_state);
    for (auto _ : state) {
        const uint8_t *p = msg;
        benchmark::DoNotOptimize(p);
        // Without an initial value the dependency goes through the address: an odd result starts
        // the next call at msg + 1, an even one at msg. The buffer therefore needs one readable
        // byte beyond the longest size.
        if constexpr (Crc::takes_init)
            previous = crc(p, len, previous);
        else
            previous = crc(p + (previous & 1), len, 0);
    }
    leave(state);
    // Keeps the last result alive, and through it the whole chain of calls.
    benchmark::DoNotOptimize(previous);
    state.SetBytesProcessed(state.iterations() * len);
}

// Both call patterns in the clean state, and in the dirty state too where
// `dirty` asks for it and the processor can dirty its upper state.
template <class Crc>
void add(const std::string &name, Crc crc, bool dirty = false)
{
    // Where no instruction can dirty the state, the dirty variants are left out rather than timed
    // as clean ones.
    const bool with_dirty = dirty && dirtying_instruction() != nullptr;
    for (State vector_state : {State::clean, State::dirty}) {
        if (vector_state == State::dirty && !with_dirty)
            continue;
        const std::string suffix = vector_state == State::dirty ? "-dirty/" : "/";
        // Google Benchmark appends the size, giving names such as
        // "single-dirty/isal:crc16_t10dif/4096".
        auto *single = benchmark::RegisterBenchmark(("single" + suffix + name).c_str(), time_single<Crc>, crc,
                                                    vector_state);
        auto *chained = benchmark::RegisterBenchmark(("chained" + suffix + name).c_str(), time_chained<Crc>,
                                                     crc, vector_state);
        for (int64_t size : message_sizes) {
            single->Arg(size);
            chained->Arg(size);
        }
    }
}

std::string hex(uint64_t poly)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(poly));
    return text;
}

void add_folding(const CallerRecords &records)
{
    // Built-in polynomials need no record; the cross-check expects zelOk for them with a null one.
    for (uint64_t poly : zel::builtin_polys)
        add("zeley8:" + hex(poly), Zeley8General{poly, nullptr}, true);
    // The callable keeps a pointer into `records`, not a copy.
    add("zeley8:record:" + hex(caller_poly24), Zeley8General{caller_poly24, &records.poly24}, true);
    add("zeley8:record:" + hex(caller_poly32), Zeley8General{caller_poly32, &records.poly32}, true);
}

void add_bit_serial()
{
    // With a null record these polynomials take the bitwise fallback, so the 24- and 32-bit ones
    // are timed both with and without folding.
    for (uint64_t poly : {caller_poly16, caller_poly24, caller_poly32})
        add("zeley8:bitwise:" + hex(poly), Zeley8General{poly, nullptr});
    add("zelsCRC16_8u", Zeley8FixedBytes<zelsCRC16_8u>{});
    add("zelsCRC24a_8u", Zeley8FixedBytes<zelsCRC24a_8u>{});
    add("zelsCRC24b_8u", Zeley8FixedBytes<zelsCRC24b_8u>{});
    add("zelsCRC24c_8u", Zeley8FixedBytes<zelsCRC24c_8u>{});
    add("zelsCRC16_1u", Zeley8FixedBits<zelsCRC16_1u>{});
    add("zelsCRC24a_1u", Zeley8FixedBits<zelsCRC24a_1u>{});
    add("zelsCRC24b_1u", Zeley8FixedBits<zelsCRC24b_1u>{});
    add("zelsCRC24c_1u", Zeley8FixedBits<zelsCRC24c_1u>{});
}

// The naive loop of each fixed function's polynomial.
template <size_t... I>
void add_naive_of_fixed(std::index_sequence<I...>)
{
    (add("naive:" + hex(zel::fixed_crcs[I].poly()), NaiveCrc<zel::fixed_crcs[I].poly()>{}), ...);
}

void add_peers()
{
    add("isal-sse:crc16_t10dif_01", IsalSseT10Dif{}, true);
    add("isal-sse:crc32_ieee_01", IsalSseCrc32Ieee{}, true);
    add("isal:crc16_t10dif", IsalT10Dif{}, true);
    add("isal:crc32_ieee", IsalCrc32Ieee{}, true);
    add("libdeflate:crc32", LibdeflateCrc32{});
    add("zlib:crc32", ZlibCrc32{});
    add("table:crc24a", TableCrc24a{}, true);
    add("slice8:crc32", Slice8Crc32{});
    // The polynomial is a template argument, so the table is walked by a compile-time index
    // sequence instead of a loop.
    add_naive_of_fixed(std::make_index_sequence<std::size(zel::fixed_crcs)>{});
    add("naive:" + hex(caller_poly16), NaiveCrc<caller_poly16>{});
    add("naive:" + hex(caller_poly24), NaiveCrc<caller_poly24>{});
    add("naive:" + hex(caller_poly32), NaiveCrc<caller_poly32>{});
}

} // namespace

// `records` must be filled beforehand and outlive the benchmark run.
void register_crc_benchmarks(const CallerRecords &records)
{
    add_folding(records);
    add_bit_serial();
    add_peers();
}

} // namespace bench
