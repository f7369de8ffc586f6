// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The C++ call the Python module is measured against: zel::crc of one model
// over a buffer of each given size, printed as "bytes ns_per_call", the
// median of timed runs.
//   zeley8_crc_call MODEL BYTES...
#include <zeley8.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds per call of one run of `calls` calls.
double run_ns(const zel::Model &model, const std::vector<uint8_t> &data, long calls)
{
    uint64_t sink = 0;
    const auto start = Clock::now();
    for (long i = 0; i < calls; i++) {
        sink ^= zel::crc(model, data);
        asm volatile("" : "+r"(sink));   // keeps each call
    }
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    return took.count() / static_cast<double>(calls);
}

double median_ns(const zel::Model &model, std::size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    for (std::size_t i = 0; i < bytes; i++)
        data[i] = static_cast<uint8_t>(i * 131 + 7);
    long calls = 1;
    while (run_ns(model, data, calls) * static_cast<double>(calls) < 2e7)   // runs of 20 ms at least
        calls *= 2;
    std::vector<double> runs(15);
    for (double &run : runs)
        run = run_ns(model, data, calls);
    std::nth_element(runs.begin(), runs.begin() + 7, runs.end());
    return runs[7];
}

} // namespace

int main(int argc, char **argv)
{
    const zel::Model *model = argc > 2 ? zel::find_model(argv[1]) : nullptr;
    if (model == nullptr) {
        std::fprintf(stderr, "usage: zeley8_crc_call MODEL BYTES...\n");
        return 2;
    }
    for (int i = 2; i < argc; i++) {
        const std::size_t bytes = std::strtoul(argv[i], nullptr, 10);
        std::printf("%zu %.2f\n", bytes, median_ns(*model, bytes));
    }
    return 0;
}
