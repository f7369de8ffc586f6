// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The carry-less multiplication rate, which bounds any folding CRC: a fold
// spends two 64x64 multiplications per 16 bytes, 8 bytes per
// multiplication.  PCLMULQDQ makes one; VPCLMULQDQ one per 128-bit lane,
// two on ymm (the 256-bit fold of v3) and four on zmm (the 512-bit fold of
// v4).  For each width the processor has:
//   probe/throughput/BITS  twelve independent chains; the rate is the fold
//                          bound in bytes per second;
//   probe/latency/BITS     one chain of dependent instructions; the rate is
//                          instructions per second.
#include <benchmark/benchmark.h>

#include "bench.h"

namespace bench {
namespace {

constexpr int rounds = 64;
constexpr int chains = 12;

// `rounds` times twelve multiplications by register 12: of registers 0-11,
// or all of register 0.  Legacy SSE on xmm, as the y8 fold; on ymm and zmm
// the upper state is cleaned after.  The assembler picks the instruction, so
// that no code of this file needs the wide instruction sets.
template <int Bits, bool Independent>
void multiply()
{
    asm volatile(".macro zel_clmul dst\n"
                 ".if %c[bits] == 128\n"
                 "pclmulqdq $0, %%xmm12, %%xmm\\dst\n"
                 ".elseif %c[bits] == 256\n"
                 "vpclmulqdq $0, %%ymm12, %%ymm\\dst, %%ymm\\dst\n"
                 ".else\n"
                 "vpclmulqdq $0, %%zmm12, %%zmm\\dst, %%zmm\\dst\n"
                 ".endif\n"
                 ".endm\n"
                 ".rept %c[rounds]\n"
                 ".if %c[independent]\n"
                 ".irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11\n"
                 "zel_clmul \\r\n"
                 ".endr\n"
                 ".else\n"
                 ".rept 12\n"
                 "zel_clmul 0\n"
                 ".endr\n"
                 ".endif\n"
                 ".endr\n"
                 ".if %c[bits] > 128\n"
                 "vzeroupper\n"
                 ".endif\n"
                 ".purgem zel_clmul\n"
                 :
                 : [bits] "i"(Bits), [rounds] "i"(rounds), [independent] "i"(Independent ? 1 : 0)
                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
                   "xmm12");
}

template <int Bits>
void throughput(benchmark::State &state)
{
    for (auto _ : state)
        multiply<Bits, true>();
    const int64_t multiplications = state.iterations() * rounds * chains * (Bits / 128);
    state.SetBytesProcessed(8 * multiplications);
}

template <int Bits>
void latency(benchmark::State &state)
{
    for (auto _ : state)
        multiply<Bits, false>();
    state.SetItemsProcessed(state.iterations() * rounds * chains);
}

template <int Bits>
void add()
{
    const std::string bits = std::to_string(Bits);
    benchmark::RegisterBenchmark(join("probe/throughput/", bits).c_str(), throughput<Bits>);
    benchmark::RegisterBenchmark(join("probe/latency/", bits).c_str(), latency<Bits>);
}

} // namespace

void register_clmul_probe()
{
    if (__builtin_cpu_supports("pclmul"))
        add<128>();
    if (__builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2"))
        add<256>();
    if (__builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f"))
        add<512>();
}

} // namespace bench
