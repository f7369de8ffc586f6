// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zeley8_bench: zeley8's CRCs beside ISA-L, libdeflate, zlib and
// hand-written CRCs, and the carry-less multiplication rate that bounds
// folding.  Every peer is related to zeley8 on samples before any timing;
// a mismatch ends the run with status 1.  bench/report runs it pinned to one
// core and writes docs/performance/.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdio>
#include <string>

#include "clmul_probe.h"
#include "crc_benchmarks.h"
#include "cross_check.h"
#include "vector_state.h"

namespace {

bool make_records(bench::CallerRecords &records)
{
    return zelsGenCRCOptPoly_8u(bench::caller_poly24, &records.poly24) == zelOk &&
           zelsGenCRCOptPoly_8u(bench::caller_poly32, &records.poly32) == zelOk;
}

std::string affinity()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return "unknown";
    std::string cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
        if (CPU_ISSET(cpu, &set)) {
            if (!cpus.empty())
                cpus += ',';
            cpus += std::to_string(cpu);
        }
    return cpus;
}

// "CRC16=0x11023,CRC24A=0x1864CFB,...": the polynomial of each fixed
// function, for the report's naive-loop comparisons.
std::string fixed_polys()
{
    char text[160];
    int used = 0;
    for (const zel::FixedCrc &fixed : zel::fixed_crcs)
        used += std::snprintf(text + used, sizeof text - static_cast<size_t>(used), "%s%.*s=0x%llX",
                              used == 0 ? "" : ",", static_cast<int>(fixed.name().size()), fixed.name().data(),
                              static_cast<unsigned long long>(fixed.poly()));
    return text;
}

void add_context()
{
    bench::add_tsc_context();
    benchmark::AddCustomContext("cpu_affinity", affinity());
    benchmark::AddCustomContext("zeley8_version", zeleGetLibVersion()->version);
    benchmark::AddCustomContext("zeley8_name", zeleGetLibVersion()->name);
    benchmark::AddCustomContext("fixed_polys", fixed_polys());
    const char *dirtying = bench::dirtying_instruction();
    benchmark::AddCustomContext("dirty_state_by", dirtying != nullptr ? dirtying : "none (no AVX)");
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    static bench::CallerRecords records;
    if (!make_records(records)) {
        std::fprintf(stderr, "zelsGenCRCOptPoly_8u failed\n");
        return 1;
    }
    if (!bench::cross_check(records))
        return 1;
    add_context();
    bench::register_clmul_probe();
    bench::register_crc_benchmarks(records);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
