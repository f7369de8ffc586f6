// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zeley8_model_bench: catalogue models through zel::crc and a bound zel::Crc
// beside the peers that compute the same CRC, at sizes from 16 B to 1 MiB:
//   CRC-32/ISO-HDLC   ISA-L crc32_gzip_refl, libdeflate_crc32
//   CRC-32/ISCSI      ISA-L crc32_iscsi
//   CRC-64/XZ         ISA-L crc64_ecma_refl
//   CRC-64/GO-ISO     ISA-L crc64_iso_refl
//   CRC-64/WE         ISA-L crc64_ecma_norm
//   CRC-32/BZIP2      CRC-32/ISO-HDLC's polynomial, not reflected
// and batches of 1,000 messages under CRC-24/NR-B (`batch/bytes`) beside
// 1,000 ISA-L crc16_t10dif calls on the same messages (`t10dif-calls`) and
// a 256-entry byte table (`table`, 1 and 3 B).
// Names are `model/caller/bytes`, caller one of crc, bound or a peer; each
// peer call is checked against zel::crc once before it is timed.  Run
// pinned, interleaved, and compare medians:
//   taskset -c 2 zeley8_model_bench --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <isa-l/crc.h>
#include <isa-l/crc64.h>
#include <libdeflate.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "zeley8.hpp"

namespace {

const size_t sizes[] = {16, 64, 256, 1056, 4096, 65536, 1048576};

const std::vector<uint8_t> &message()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> v(1048576);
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

// A peer's CRC of a whole message, from its own initial value.
using Peer = uint64_t (*)(const uint8_t *, size_t);

uint64_t gzip_refl(const uint8_t *p, size_t n) { return crc32_gzip_refl(0, p, n); }
uint64_t deflate(const uint8_t *p, size_t n) { return libdeflate_crc32(0, p, n); }
// crc32_iscsi takes the register (init 0xFFFFFFFF) and leaves the final XOR to the caller.
uint64_t iscsi(const uint8_t *p, size_t n) { return ~crc32_iscsi(const_cast<uint8_t *>(p), static_cast<int>(n), ~0u) & 0xFFFFFFFF; }
uint64_t ecma_refl(const uint8_t *p, size_t n) { return crc64_ecma_refl(0, p, n); }
uint64_t iso_refl(const uint8_t *p, size_t n) { return crc64_iso_refl(0, p, n); }
uint64_t ecma_norm(const uint8_t *p, size_t n) { return crc64_ecma_norm(0, p, n); }

struct PeerOf {
    const char *model;
    const char *name;
    Peer peer;
};

const PeerOf peers[] = {
    {"CRC-32/ISO-HDLC", "isal", gzip_refl},  {"CRC-32/ISO-HDLC", "libdeflate", deflate},
    {"CRC-32/ISCSI", "isal", iscsi},         {"CRC-64/XZ", "isal", ecma_refl},
    {"CRC-64/GO-ISO", "isal", iso_refl},     {"CRC-64/WE", "isal", ecma_norm},
};

const char *const models[] = {"CRC-32/ISO-HDLC", "CRC-32/BZIP2", "CRC-32/ISCSI", "CRC-64/XZ", "CRC-64/GO-ISO",
                              "CRC-64/WE"};

void one_shot(benchmark::State &state, const zel::Model *m, size_t n)
{
    const uint8_t *p = message().data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(zel::crc(*m, std::span(p, n)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

void bound(benchmark::State &state, const zel::Model *m, size_t n)
{
    zel::Crc crc(*m);
    const uint8_t *p = message().data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        crc.reset();
        benchmark::DoNotOptimize(crc.update(std::span(p, n)).value());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

void peer(benchmark::State &state, Peer f, size_t n)
{
    const uint8_t *p = message().data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(f(p, n));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

constexpr size_t batch_count = 1000;

std::vector<std::span<const uint8_t>> batch_of(size_t n)
{
    std::vector<std::span<const uint8_t>> messages;
    for (size_t i = 0; i < batch_count; i++)
        messages.push_back(std::span(message().data() + (i * 997) % (message().size() - n), n));
    return messages;
}

void batch(benchmark::State &state, size_t n)
{
    const zel::Model &m = zel::model("CRC-24/NR-B");
    const auto messages = batch_of(n);
    std::vector<uint64_t> results(batch_count);
    for (auto _ : state) {
        zel::crc(m, messages, results);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch_count));
}

void t10dif_calls(benchmark::State &state, size_t n)
{
    const auto messages = batch_of(n);
    std::vector<uint64_t> results(batch_count);
    for (auto _ : state) {
        for (size_t i = 0; i < batch_count; i++)
            results[i] = crc16_t10dif(0, messages[i].data(), messages[i].size());
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch_count));
}

// CRC-24/NR-B one byte at a time through 256 entries, the table made from the
// model by the reference definition.
void table(benchmark::State &state, size_t n)
{
    const zel::Model &m = zel::model("CRC-24/NR-B");
    uint32_t entries[256];
    for (uint32_t byte = 0; byte < 256; byte++) {
        uint32_t reg = byte << 16;
        for (int bit = 0; bit < 8; bit++)
            reg = (reg << 1) ^ ((reg & 0x800000) ? static_cast<uint32_t>(m.poly) : 0);
        entries[byte] = reg & 0xFFFFFF;
    }
    const auto messages = batch_of(n);
    std::vector<uint64_t> results(batch_count);
    for (auto _ : state) {
        for (size_t i = 0; i < batch_count; i++) {
            uint32_t reg = 0;
            for (uint8_t byte : messages[i])
                reg = ((reg << 8) & 0xFFFFFF) ^ entries[(reg >> 16) ^ byte];
            results[i] = reg;
        }
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch_count));
}

const int registered = [] {
    for (size_t n : {size_t{1}, size_t{3}, size_t{16}, size_t{64}, size_t{128}, size_t{1056}}) {
        const std::string bytes = "/" + std::to_string(n);
        benchmark::RegisterBenchmark(("CRC-24/NR-B/batch" + bytes).c_str(), batch, n);
        benchmark::RegisterBenchmark(("CRC-24/NR-B/t10dif-calls" + bytes).c_str(), t10dif_calls, n);
        if (n <= 3)
            benchmark::RegisterBenchmark(("CRC-24/NR-B/table" + bytes).c_str(), table, n);
    }
    for (size_t n : sizes) {
        const std::string bytes = "/" + std::to_string(n);
        for (const char *name : models) {
            const zel::Model *m = zel::find_model(name);
            if (!m)
                throw std::runtime_error(name);
            const std::string model = name;
            benchmark::RegisterBenchmark((model + "/crc" + bytes).c_str(), one_shot, m, n);
            benchmark::RegisterBenchmark((model + "/bound" + bytes).c_str(), bound, m, n);
        }
        for (const PeerOf &p : peers) {
            if (p.peer(message().data(), n) != zel::crc(*zel::find_model(p.model), std::span(message().data(), n)))
                throw std::runtime_error(std::string(p.name) + " disagrees on " + p.model);
            const std::string label = std::string(p.model) + "/" + p.name + bytes;
            benchmark::RegisterBenchmark(label.c_str(), peer, p.peer, n);
        }
    }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
