// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zeley8_bench: the exports of the processor target's libzeley8 beside
// ISA-L, libdeflate, zlib, a byte table and the naive bit-serial loop; the
// catalogue models and batches (models.cpp); the carry-less multiplication
// rate (clmul_probe.cpp).  Each peer's CRC is checked against zeley8's
// before any timing: a mismatch ends the run with status 1.
//
// Library benchmarks are MODE/IMPLEMENTATION/BYTES.  MODE "single" times
// independent calls on the same message, "chained" calls that each wait for
// the previous result, which enters as the initial value or, for functions
// without one, as a one-byte shift of the message address.  "single-dirty"
// and "chained-dirty" are the same with the upper vector state dirty (below).
#include <benchmark/benchmark.h>
#include <isa-l/crc.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "bench.h"
#include "crc_general/opt_poly.h"

// ISA-L's SSE kernels (PCLMULQDQ on xmm, the class of zeley8's y8 build),
// exported but not declared in its header; crc16_t10dif and crc32_ieee take
// the widest kernel the processor has.
extern "C" uint16_t crc16_t10dif_01(uint16_t seed, const uint8_t *buf, uint64_t len);
extern "C" uint32_t crc32_ieee_01(uint32_t seed, const uint8_t *buf, uint64_t len);

namespace bench {
namespace {

constexpr int64_t sizes[] = {1,   2,   3,   4,   8,   15,   16,   17,    31,    32,     64,
                             128, 255, 256, 384, 768, 1056, 4096, 16384, 65536, 1 << 20};

// The caller's vector state.  After AVX or AVX-512 code that returns without
// vzeroupper the upper halves of the vector registers are dirty, and on many
// processors every legacy-SSE instruction then waits for its destination's
// previous value.  One instruction dirties them with non-zero contents (so
// that no state save and restore of the kernel cleans them): an AVX-512 one
// where the processor has AVX-512, a 256-bit AVX one where it has only AVX.
enum class Upper { clean, dirty };

const char *dirtying_instruction()
{
    if (__builtin_cpu_supports("avx512f"))
        return "vpternlogd $0xff, %zmm15, %zmm15, %zmm15";
    return __builtin_cpu_supports("avx") ? "vcmpps $0x0f, %ymm15, %ymm15, %ymm15" : nullptr;
}

void enter(Upper upper)
{
    if (dirtying_instruction() == nullptr)
        return;
    if (upper == Upper::clean)
        asm volatile("vzeroupper" ::: "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",
                     "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
    else if (__builtin_cpu_supports("avx512f"))
        asm volatile("vpternlogd $0xff, %%zmm15, %%zmm15, %%zmm15" ::: "xmm15");
    else
        asm volatile("vcmpps $0x0f, %%ymm15, %%ymm15, %%ymm15" ::: "xmm15");
}

// Every timed CRC has the call shape crc(p, len, init) -> CRC; `TakesInit`
// tells whether init enters the CRC or is ignored (the fixed functions).
template <bool TakesInit, class Crc>
void time_calls(benchmark::State &state, Crc crc, Upper upper, bool chained)
{
    const auto len = static_cast<int32_t>(state.range(0));
    const uint8_t *const msg = message();
    constexpr uint32_t first_init = 0x5A5A5A5A;
    enter(upper);
    if (!chained) {
        for (auto _ : state) {
            const uint8_t *p = msg;
            uint32_t init = first_init;
            benchmark::DoNotOptimize(p);
            benchmark::DoNotOptimize(init);
            benchmark::DoNotOptimize(crc(p, len, init));
        }
    } else {
        uint32_t previous = first_init;
        for (auto _ : state) {
            const uint8_t *p = msg;
            benchmark::DoNotOptimize(p);
            if constexpr (TakesInit)
                previous = crc(p, len, previous);
            else
                previous = crc(p + (previous & 1), len, 0);
        }
        benchmark::DoNotOptimize(previous);
    }
    state.SetBytesProcessed(state.iterations() * len);
}

// Both call patterns in the clean state, and in the dirty state too where
// `dirty` asks for it and the processor has AVX; `peers` is the label.
template <bool TakesInit = true, class Crc>
void add(const std::string &name, Crc crc, bool dirty, const std::string &peers = "")
{
    for (Upper upper : {Upper::clean, Upper::dirty}) {
        if (upper == Upper::dirty && (!dirty || dirtying_instruction() == nullptr))
            continue;
        for (bool chained : {false, true}) {
            const std::string mode = join(chained ? "chained" : "single", upper == Upper::dirty ? "-dirty/" : "/");
            auto *b = benchmark::RegisterBenchmark(join(mode, name).c_str(), [=](benchmark::State &state) {
                time_calls<TakesInit>(state, crc, upper, chained);
                state.SetLabel(peers);
            });
            for (int64_t size : sizes)
                b->Arg(size);
        }
    }
}

// A peer's CRC equals `ours` at every size, or the run ends.
template <class Peer, class Ours>
void check(const std::string &name, Peer peer, Ours ours)
{
    for (int64_t len : sizes)
        if (peer(message(), static_cast<int32_t>(len), 0) != ours(message(), static_cast<int32_t>(len), 0))
            throw std::runtime_error(join(name, " disagrees with zeley8 at ", std::to_string(len), " bytes"));
}

template <class Peer, class Ours>
void add_peer(const std::string &name, Peer peer, Ours ours, bool dirty)
{
    check(name, peer, ours);
    add(name, peer, dirty);
}

std::string hex(uint64_t poly)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(poly));
    return text;
}

struct General {
    uint64_t poly;
    const CrcOptPoly *record;
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t init) const
    {
        uint32_t crc = 0;
        zelsCRC_8u(p, len, poly, record, init, &crc);
        return crc;
    }
};

template <zelResult (*Fn)(const uint8_t *, int32_t, uint32_t *)>
struct FixedBytes {
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t) const
    {
        uint32_t crc = 0;
        Fn(p, len, &crc);
        return crc;
    }
};

// The bit-string function over whole bytes; the CRC comes out least
// significant byte first.
template <zelResult (*Fn)(const uint8_t *, int32_t, uint8_t *, int32_t, int32_t)>
struct FixedBits {
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t) const
    {
        uint8_t dst[4] = {};
        Fn(p, 0, dst, 0, 8 * len);
        return dst[0] | uint32_t{dst[1]} << 8 | uint32_t{dst[2]} << 16;
    }
};

// One message bit per step, MSB-first: the baseline of the bit-serial
// functions.
template <uint64_t Poly>
struct Naive {
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t init) const
    {
        constexpr int n = std::bit_width(Poly) - 1;
        constexpr auto low_terms = static_cast<uint32_t>(Poly);
        constexpr auto mask = static_cast<uint32_t>((uint64_t{1} << n) - 1);
        uint32_t r = init & mask;
        for (int32_t i = 0; i < len; i++) {
            r ^= uint32_t{p[i]} << (n - 8);
            for (int bit = 0; bit < 8; bit++)
                r = (r << 1) ^ (low_terms & -(r >> (n - 1) & 1));
        }
        return r & mask;
    }
};

// Polynomials of the caller outside the built-in seven: folded with their
// record, and bit-serially without one.
constexpr uint64_t caller16 = catalogue_poly("CRC-16/ARC");
constexpr uint64_t caller24 = catalogue_poly("CRC-24/FLEXRAY-A");
constexpr uint64_t caller32 = catalogue_poly("CRC-32/ISCSI");
// The built-in polynomials that have peers or are the fixed functions'.
constexpr uint64_t crc16_poly = zel::builtin_polys[zel::builtin_crc16];
constexpr uint64_t t10dif_poly = zel::builtin_polys[zel::builtin_t10dif];
constexpr uint64_t crc24a_poly = zel::builtin_polys[zel::builtin_crc24a];
constexpr uint64_t crc24b_poly = zel::builtin_polys[zel::builtin_crc24b];
constexpr uint64_t crc24c_poly = zel::builtin_polys[zel::builtin_crc24c];
constexpr uint64_t crc32_poly = zel::builtin_polys[zel::builtin_crc32];

std::string peers_of(uint64_t poly)
{
    if (poly == t10dif_poly)
        return "isal-sse:crc16_t10dif_01,isal:crc16_t10dif";
    if (poly == crc32_poly)
        return "isal-sse:crc32_ieee_01,isal:crc32_ieee,libdeflate:crc32,zlib:crc32";
    return poly == crc24a_poly ? "table:crc24a" : "";
}

std::string naive_of(uint64_t poly)
{
    return join("naive:", hex(poly));
}

void add_zeley8(const CrcOptPoly *record24, const CrcOptPoly *record32)
{
    for (uint64_t poly : zel::builtin_polys)
        add(join("zeley8:", hex(poly)), General{poly, nullptr}, true, peers_of(poly));
    add(join("zeley8:record:", hex(caller24)), General{caller24, record24}, true);
    add(join("zeley8:record:", hex(caller32)), General{caller32, record32}, true);
    for (uint64_t poly : {caller16, caller24, caller32})
        add(join("zeley8:bitwise:", hex(poly)), General{poly, nullptr}, false, naive_of(poly));
    add<false>("zelsCRC16_8u", FixedBytes<zelsCRC16_8u>{}, false, naive_of(crc16_poly));
    add<false>("zelsCRC24a_8u", FixedBytes<zelsCRC24a_8u>{}, false, naive_of(crc24a_poly));
    add<false>("zelsCRC24b_8u", FixedBytes<zelsCRC24b_8u>{}, false, naive_of(crc24b_poly));
    add<false>("zelsCRC24c_8u", FixedBytes<zelsCRC24c_8u>{}, false, naive_of(crc24c_poly));
    add<false>("zelsCRC16_1u", FixedBits<zelsCRC16_1u>{}, false, naive_of(crc16_poly));
    add<false>("zelsCRC24a_1u", FixedBits<zelsCRC24a_1u>{}, false, naive_of(crc24a_poly));
    add<false>("zelsCRC24b_1u", FixedBits<zelsCRC24b_1u>{}, false, naive_of(crc24b_poly));
    add<false>("zelsCRC24c_1u", FixedBits<zelsCRC24c_1u>{}, false, naive_of(crc24c_poly));
}

template <uint64_t Poly>
void add_naive()
{
    add_peer(naive_of(Poly), Naive<Poly>{}, General{Poly, nullptr}, false);
}

void add_peers()
{
    const auto isal_t10dif = [](const uint8_t *p, int32_t len, uint32_t init) -> uint32_t {
        return crc16_t10dif(static_cast<uint16_t>(init), p, static_cast<uint64_t>(len));
    };
    const auto isal_sse_t10dif = [](const uint8_t *p, int32_t len, uint32_t init) -> uint32_t {
        return crc16_t10dif_01(static_cast<uint16_t>(init), p, static_cast<uint64_t>(len));
    };
    // crc32_ieee inverts the seed on entry and the CRC on exit.
    const auto isal_crc32 = [](const uint8_t *p, int32_t len, uint32_t init) {
        return crc32_ieee(init, p, static_cast<uint64_t>(len));
    };
    const auto isal_sse_crc32 = [](const uint8_t *p, int32_t len, uint32_t init) {
        return crc32_ieee_01(init, p, static_cast<uint64_t>(len));
    };
    const auto inverted_crc32 = [](const uint8_t *p, int32_t len, uint32_t init) {
        return ~General{crc32_poly, nullptr}(p, len, ~init);
    };
    // libdeflate and zlib compute the reflected CRC-32, the model engine's
    // CRC-32/ISO-HDLC; checked from their initial value 0.
    const auto libdeflate = [](const uint8_t *p, int32_t len, uint32_t init) {
        return libdeflate_crc32(init, p, static_cast<size_t>(len));
    };
    const auto zlib = [](const uint8_t *p, int32_t len, uint32_t init) {
        return static_cast<uint32_t>(::crc32(init, p, static_cast<uInt>(len)));
    };
    const auto iso_hdlc = [](const uint8_t *p, int32_t len, uint32_t) {
        return static_cast<uint32_t>(zel::crc(zel::model("CRC-32/ISO-HDLC"), std::span(p, static_cast<size_t>(len))));
    };
    add_peer("isal-sse:crc16_t10dif_01", isal_sse_t10dif, General{t10dif_poly, nullptr}, true);
    add_peer("isal-sse:crc32_ieee_01", isal_sse_crc32, inverted_crc32, true);
    add_peer("isal:crc16_t10dif", isal_t10dif, General{t10dif_poly, nullptr}, true);
    add_peer("isal:crc32_ieee", isal_crc32, inverted_crc32, true);
    add_peer("libdeflate:crc32", libdeflate, iso_hdlc, false);
    add_peer("zlib:crc32", zlib, iso_hdlc, false);
    add_peer("table:crc24a", ByteTable<crc24a_poly>{}, General{crc24a_poly, nullptr}, true);
    add_naive<crc16_poly>();
    add_naive<crc24a_poly>();
    add_naive<crc24b_poly>();
    add_naive<crc24c_poly>();
    add_naive<caller16>();
    add_naive<caller24>();
    add_naive<caller32>();
}

} // namespace
} // namespace bench

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CrcOptPoly record24, record32;
    if (zelsGenCRCOptPoly_8u(bench::caller24, &record24) != zelOk ||
        zelsGenCRCOptPoly_8u(bench::caller32, &record32) != zelOk) {
        std::fprintf(stderr, "zelsGenCRCOptPoly_8u failed\n");
        return 1;
    }
    try {
        bench::add_zeley8(&record24, &record32);
        bench::add_peers();
        bench::register_model_benchmarks();
        bench::register_nr_chain_benchmarks();
        bench::register_clmul_probe();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cross-check failed: %s\n", e.what());
        return 1;
    }
    benchmark::AddCustomContext("zeley8", zeleGetLibVersion()->name);
    const char *dirtying = bench::dirtying_instruction();
    benchmark::AddCustomContext("dirty_upper_state_by", dirtying != nullptr ? dirtying : "none (no AVX)");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
