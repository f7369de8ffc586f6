// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The TS 38.212 chain of the largest transport block of one slot (TBS
// 1277992 bits: 152 code blocks of base graph 1) beside one fold over the
// same bytes: `nr-chain/segment` (TB CRC, segmentation and every code
// block's CRC24B), `nr-chain/desegment` (every CRC checked, the blocks
// joined) and `nr-chain/fold` (gCRC24A over a).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench.h"
#include "zelmodel.h"

namespace bench {
namespace {

// Times segmentation, its reverse and a plain CRC over one message size, so that their byte rates
// can be compared. Each benchmark builds its own Chain, which derives the code-block layout and
// sizes the buffers before the timed loop starts. The reverse direction needs filled blocks, so it
// segments once, untimed, and after timing checks that the message came back.
constexpr uint32_t largest_tbs = 1277992;

struct Chain {
    zelmNrSegmentation seg{};
    size_t row_bytes = 0;
    std::vector<uint8_t> blocks;
    std::vector<uint8_t> a;
    std::vector<uint64_t> syndromes;

    Chain()
    {
        if (zelmNrSegmentationOf(largest_tbs, 948, 1024, &seg) != zelOk)
            throw std::runtime_error("no segmentation of the largest TBS");
        // Rounds K up to whole bytes so that each block starts on a byte boundary: 8448 bits give
        // 1056 bytes.
        row_bytes = (seg.K + 7) / 8;
        blocks.resize(seg.C * row_bytes);
        a.assign(message(), message() + seg.A / 8);
        syndromes.resize(seg.C);
    }
};

void segment(benchmark::State &state)
{
    Chain c;
    for (auto _ : state) {
        zelmNrSegment(&c.seg, c.a.data(), c.a.size(), c.blocks.data(), c.blocks.size(), c.row_bytes);
        benchmark::DoNotOptimize(c.blocks.data());
        // Makes the compiler treat the written rows as read, so the stores cannot be dropped.
        benchmark::ClobberMemory();
    }
    // Counts message bytes only, without CRC or filler bytes, which keeps the three rates on one
    // scale.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.a.size()));
    state.SetLabel("fold");
}

void desegment(benchmark::State &state)
{
    Chain c;
    zelmNrSegment(&c.seg, c.a.data(), c.a.size(), c.blocks.data(), c.blocks.size(), c.row_bytes);
    std::vector<uint8_t> joined(c.a.size());
    zelmNrVerdict verdict{};
    for (auto _ : state) {
        zelmNrDesegment(&c.seg, c.blocks.data(), c.blocks.size(), c.row_bytes, joined.data(), joined.size(),
                        c.syndromes.data(), c.syndromes.size(), &verdict);
        benchmark::DoNotOptimize(verdict);
        benchmark::ClobberMemory();
    }
    // Sees the last iteration's result, since each pass reuses verdict and joined.
    if (!verdict.passed || joined != c.a)
        throw std::runtime_error("the chain does not come back");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.a.size()));
    state.SetLabel("fold");
}

void fold(benchmark::State &state)
{
    Chain c;
    const std::string_view name = "gCRC24A";
    const zelmModel *crc24a = nullptr;
    size_t index = 0;
    // The lookup by name must come first: it supplies the index that the second call takes.
    if (zelmFindModel(name.data(), name.size(), &index) != zelOk || zelmCatalogueModel(index, &crc24a) != zelOk)
        throw std::runtime_error("no gCRC24A in the catalogue");
    for (auto _ : state) {
        uint64_t crc = 0;
        zelmCRC_8u(crc24a, c.a.data(), c.a.size(), &crc);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.a.size()));
}

} // namespace

void register_nr_chain_benchmarks()
{
    // The suffix is the message size in bytes: 1277992 / 8 = 159749.
    const std::string bytes = join("/", std::to_string(largest_tbs / 8));
    benchmark::RegisterBenchmark(join("nr-chain/segment", bytes).c_str(), segment);
    benchmark::RegisterBenchmark(join("nr-chain/desegment", bytes).c_str(), desegment);
    benchmark::RegisterBenchmark(join("nr-chain/fold", bytes).c_str(), fold);
}

} // namespace bench
