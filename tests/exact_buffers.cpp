// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Every length 1..1100 in an exactly sized heap buffer, on every engine, for
// running under valgrind memcheck or AddressSanitizer: a load that strays
// past the message but stays inside its page is invisible to guard pages,
// not to them.  The engines: every feature present, carry-less
// multiplication without VPCLMULQDQ (the wide targets' 128-bit fold), none.
//   exact_buffers [--without-vpclmulqdq]   leaves out the first, for
//                                          valgrind on the wide targets
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "reference.h"
#include "target.h"
#include "zelcore_double.h"
#include "zeley8.h"

namespace {

struct Features {
    const char *name;
    bool all;
    uint64_t present;
};

const Features feature_sets[] = {
    {"all", true, 0},
    {"clmul only", false, target::clmul},
    {"none", false, 0},
};

void set_features(const Features &f)
{
    if (f.all)
        zelcoreDoubleSetAnswer(1);
    else
        zelcoreDoubleSetFeatures(f.present);
}

} // namespace

int main(int argc, char **argv)
{
    const bool without_wide = argc > 1 && std::strcmp(argv[1], "--without-vpclmulqdq") == 0;
    std::vector<Features> sets;
    for (const Features &f : feature_sets)
        if (!(without_wide && f.all))
            sets.push_back(f);
    std::mt19937_64 rng(600);
    int failures = 0;
    for (uint64_t poly : {0x18BB7ull, 0x104C11DB7ull, 0x107ull, 0x1ABCDEFull}) {
        CrcOptPoly rec;
        zelsGenCRCOptPoly_8u(poly, &rec);
        for (int32_t len = 1; len <= 1100; len++) {
            std::unique_ptr<uint8_t[]> msg(new uint8_t[static_cast<size_t>(len)]);
            for (int32_t i = 0; i < len; i++)
                msg[i] = static_cast<uint8_t>(rng());
            const uint32_t init = static_cast<uint32_t>(rng());
            const uint32_t want = ref::crc(msg.get(), static_cast<size_t>(len), poly, init);
            for (const Features &f : sets) {
                set_features(f);
                uint32_t got = 0;
                const zelResult st = zelsCRC_8u(msg.get(), len, poly, &rec, init, &got);
                if (st != zelOk || got != want) {
                    std::printf("poly 0x%llx len %d features %s: status %d crc 0x%x, want 0x%x\n",
                                static_cast<unsigned long long>(poly), len, f.name, st, got, want);
                    failures++;
                }
            }
        }
    }
    std::printf("%s\n", failures ? "FAILED" : "all lengths exact");
    return failures != 0;
}
