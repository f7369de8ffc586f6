// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Every length 1..600 in an exactly sized heap buffer, on every engine, for
// running under valgrind memcheck: a load that strays past the message but
// stays inside its page is invisible to guard pages, not to memcheck.
#include <cstdio>
#include <memory>
#include <random>

#include "reference.h"
#include "zelcore_double.h"
#include "zeley8.h"

int main()
{
    std::mt19937_64 rng(600);
    int failures = 0;
    for (uint64_t poly : {0x18BB7ull, 0x104C11DB7ull, 0x107ull, 0x1ABCDEFull}) {
        CrcOptPoly rec;
        zelsGenCRCOptPoly_8u(poly, &rec);
        for (int32_t len = 1; len <= 600; len++) {
            std::unique_ptr<uint8_t[]> msg(new uint8_t[static_cast<size_t>(len)]);
            for (int32_t i = 0; i < len; i++)
                msg[i] = static_cast<uint8_t>(rng());
            const uint32_t init = static_cast<uint32_t>(rng());
            const uint32_t want = ref::crc(msg.get(), static_cast<size_t>(len), poly, init);
            for (int32_t answer : {1, 0}) {
                zelcoreDoubleSetAnswer(answer);
                uint32_t got = 0;
                const zelResult st = zelsCRC_8u(msg.get(), len, poly, &rec, init, &got);
                if (st != zelOk || got != want) {
                    std::printf("poly 0x%llx len %d answer %d: status %d crc 0x%x, want 0x%x\n",
                                static_cast<unsigned long long>(poly), len, answer, st, got, want);
                    failures++;
                }
            }
        }
    }
    std::printf("%s\n", failures ? "FAILED" : "all lengths exact");
    return failures != 0;
}
