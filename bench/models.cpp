// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Catalogue models through zel::crc and a bound zel::Crc beside the peers
// that compute the same CRC, at sizes from 1 B to 1 MiB:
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
// peer is checked against zel::crc at each size before it is timed.
#include <benchmark/benchmark.h>
#include <isa-l/crc.h>
#include <isa-l/crc64.h>
#include <libdeflate.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench.h"

namespace bench {
namespace {

const size_t sizes[] = {1, 2, 3, 4, 7, 8, 9, 12, 15, 16, 64, 256, 1056, 4096, 65536, 1048576};

std::span<const uint8_t> first(size_t n)
{
    return {message(), n};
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

// The label of a model's own benchmarks: its peers.
std::string peers_of(const std::string &model)
{
    std::string names;
    for (const PeerOf &p : peers)
        if (model == p.model)
            names.append(names.empty() ? "" : ",").append(p.name);
    return names;
}

void one_shot(benchmark::State &state, const zel::Model *m, size_t n, const std::string &label)
{
    const uint8_t *p = message();
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(zel::crc(*m, std::span(p, n)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
    state.SetLabel(label);
}

void bound(benchmark::State &state, const zel::Model *m, size_t n, const std::string &label)
{
    zel::Crc crc(*m);
    const uint8_t *p = message();
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        crc.reset();
        benchmark::DoNotOptimize(crc.update(std::span(p, n)).value());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
    state.SetLabel(label);
}

void peer(benchmark::State &state, Peer f, size_t n)
{
    const uint8_t *p = message();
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
        messages.push_back(std::span(message() + (i * 997) % (max_message - n), n));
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
    state.SetLabel(n <= 3 ? "t10dif-calls,table" : "t10dif-calls");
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

// CRC-24/NR-B one byte at a time through 256 entries.
using NrbTable = ByteTable<catalogue_poly("CRC-24/NR-B")>;

void table(benchmark::State &state, size_t n)
{
    const auto messages = batch_of(n);
    std::vector<uint64_t> results(batch_count);
    for (auto _ : state) {
        for (size_t i = 0; i < batch_count; i++)
            results[i] = NrbTable{}(messages[i].data(), static_cast<int32_t>(n), 0);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch_count));
}

void check(bool agrees, const std::string &what)
{
    if (!agrees)
        throw std::runtime_error(what);
}

} // namespace

void register_model_benchmarks()
{
    for (size_t n : {size_t{1}, size_t{3}, size_t{16}, size_t{64}, size_t{128}, size_t{1056}}) {
        const std::string bytes = join("/", std::to_string(n));
        benchmark::RegisterBenchmark(join("CRC-24/NR-B/batch", bytes).c_str(), batch, n);
        benchmark::RegisterBenchmark(join("CRC-24/NR-B/t10dif-calls", bytes).c_str(), t10dif_calls, n);
        if (n > 3)
            continue;
        check(NrbTable{}(message(), static_cast<int32_t>(n), 0) == zel::crc(zel::model("CRC-24/NR-B"), first(n)),
              "the byte table disagrees on CRC-24/NR-B");
        benchmark::RegisterBenchmark(join("CRC-24/NR-B/table", bytes).c_str(), table, n);
    }
    for (size_t n : sizes) {
        const std::string bytes = join("/", std::to_string(n));
        for (const char *name : models) {
            const zel::Model *m = &zel::model(name);
            benchmark::RegisterBenchmark(join(name, "/crc", bytes).c_str(), one_shot, m, n, peers_of(name));
            benchmark::RegisterBenchmark(join(name, "/bound", bytes).c_str(), bound, m, n, peers_of(name));
        }
        for (const PeerOf &p : peers) {
            check(p.peer(message(), n) == zel::crc(zel::model(p.model), first(n)),
                  join(p.name, " disagrees on ", p.model));
            benchmark::RegisterBenchmark(join(p.model, "/", p.name, bytes).c_str(), peer, p.peer, n);
        }
    }
}

} // namespace bench
