// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zeley8_model_bench: zel::crc(Model) for each kind of catalogue model beside
// the folding rate of a built-in polynomial through zelsCRC_8u, at 64 KiB:
//   fold/builtin        zelsCRC_8u, 0x104C11DB7, no record (the yardstick)
//   fold/record         zelsCRC_8u with a record, CRC-32/AIXM's polynomial
//   model/builtin       non-reflected, polynomial built in    (CRC-32/MPEG-2)
//   model/other         non-reflected, catalogue record       (CRC-32/AIXM)
//   model/reflected     reflected, polynomial built in        (CRC-32/ISO-HDLC)
//   model/reflected-rec reflected, catalogue record           (CRC-32/ISCSI)
//   model/width6, /11   raised to degree 8 and 16             (CRC-6/NR, CRC-11/NR)
//   bits/width24        crc_bits, 38.212 order, not whole bytes (gCRC24A)
// Run pinned, the kinds interleaved, and take the best of each:
//   taskset -c 2 zeley8_model_bench --benchmark_repetitions=20 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "zeley8.hpp"

namespace {

constexpr size_t message_size = 64 * 1024;

const std::vector<uint8_t> &message()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> v(message_size);
        uint32_t state = 2463534242u;
        for (auto &b : v) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            b = static_cast<uint8_t>(state);
        }
        return v;
    }();
    return bytes;
}

const zel::Model &model(const char *name)
{
    const zel::Model *m = zel::find_model(name);
    if (!m)
        throw std::runtime_error(name);
    return *m;
}

uint64_t with_top(const zel::Model &m)
{
    return (uint64_t{1} << m.width) | m.poly;
}

void fold(benchmark::State &state, uint64_t poly, bool with_record)
{
    const zel::Record record(poly);
    const std::vector<uint8_t> &msg = message();
    for (auto _ : state) {
        uint32_t crc = 0;
        benchmark::DoNotOptimize(zelsCRC_8u(msg.data(), static_cast<int32_t>(msg.size()), poly,
                                            with_record ? &record.c_record() : nullptr, 0x5A5A5A5A, &crc));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
}

void model_crc(benchmark::State &state, const char *name)
{
    const zel::Model &m = model(name);
    const std::vector<uint8_t> &msg = message();
    for (auto _ : state)
        benchmark::DoNotOptimize(zel::crc(m, msg));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
}

void model_bits(benchmark::State &state, const char *name)
{
    const zel::Model &m = model(name);
    const std::vector<uint8_t> &msg = message();
    const size_t bit_len = 8 * msg.size() - 3;
    for (auto _ : state)
        benchmark::DoNotOptimize(zel::crc_bits(m, msg, bit_len));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
}

const int registered = [] {
    benchmark::RegisterBenchmark("fold/builtin", fold, with_top(model("CRC-32/MPEG-2")), false);
    benchmark::RegisterBenchmark("fold/record", fold, with_top(model("CRC-32/AIXM")), true);
    benchmark::RegisterBenchmark("model/builtin", model_crc, "CRC-32/MPEG-2");
    benchmark::RegisterBenchmark("model/other", model_crc, "CRC-32/AIXM");
    benchmark::RegisterBenchmark("model/reflected", model_crc, "CRC-32/ISO-HDLC");
    benchmark::RegisterBenchmark("model/reflected-rec", model_crc, "CRC-32/ISCSI");
    benchmark::RegisterBenchmark("model/width6", model_crc, "CRC-6/NR");
    benchmark::RegisterBenchmark("model/width11", model_crc, "CRC-11/NR");
    benchmark::RegisterBenchmark("bits/width24", model_bits, "gCRC24A");
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
