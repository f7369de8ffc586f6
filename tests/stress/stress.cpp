// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Every export at once: sixteen threads call all eleven functions on shared
// inputs and a shared record, and compare each result with the answer
// computed before the threads started.  Built with ThreadSanitizer, the run
// also shows the calls free of data races.
//   zeley8_stress [rounds]
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "crc_general/opt_poly.h"
#include "reference.h"
#include "zelcore_double.h"
#include "zeley8.h"
#include "zeley8/fixed.hpp"

namespace {

// Runs the exported functions from many threads at once and counts each result that differs from a
// stored answer. Before a thread exists, precompute fills one Shared with inputs, expected
// statuses and expected output; the workers then hold it by const reference and read it without a
// lock. Each worker waits at a latch, replays the stored cases for the given rounds through the
// run_ functions, and reports through two atomics and a mutex. main joins the threads before it
// reads the totals, and a single mismatch makes the exit code 1.
constexpr int thread_count = 16;
constexpr int default_rounds = 200;
constexpr uint64_t custom_poly = 0x1ABCDEF;  // outside the seven: folds with the shared record

using ByteCrc = zelResult (*)(const uint8_t *, int32_t, uint32_t *);
using BitCrc = zelResult (*)(const uint8_t *, int32_t, uint8_t *, int32_t, int32_t);

struct ByteCase {
    ByteCrc fn;
    int32_t len;
    zelResult status;
    uint32_t crc;
};

struct BitCase {
    BitCrc fn;
    int32_t src_off, dst_off, bit_len;
    zelResult status;
    // The CRC is written from byte 2 of these eight, so the bytes on both sides of it show a stray
    // write when the whole array is compared.
    std::array<uint8_t, 8> before, after;
};

struct GeneralCase {
    uint64_t poly;
    // Null, or a pointer to a record inside the same Shared, so that Shared must stay where it is
    // once precompute has run.
    const CrcOptPoly *rec;
    uint32_t init;
    int32_t len;
    zelResult status;
    uint32_t crc;
};

struct GenCase {
    uint64_t poly;
    zelResult status;
    // The record's memory byte by byte, filled with 0x5A before the call, so bytes the call leaves
    // alone compare equal too.
    std::array<uint8_t, sizeof(CrcOptPoly)> bytes;
};

// Inputs and answers, complete before any thread starts and only read after.
struct Shared {
    std::vector<uint8_t> msg;
    CrcOptPoly record;        // for custom_poly
    CrcOptPoly other_record;  // for another polynomial: a mismatch
    // The pointer checks that each call returns the same address, the copy that the contents
    // behind it have not changed. Comparing the record with itself would show nothing.
    const zelLibVersion *version;
    zelLibVersion version_copy;
    std::vector<ByteCase> bytes;
    std::vector<BitCase> bits;
    std::vector<GeneralCase> general;
    std::vector<GenCase> gens;
};

std::atomic<long> mismatches{0};
std::atomic<long> calls{0};
std::mutex report_mutex;

std::string hex(uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

void mismatch(int thread, const std::string &what)
{
    // fetch_add returns the count before this one, so counts 0 to 19 are printed and later
    // mismatches are counted without a line.
    if (mismatches.fetch_add(1) < 20) {
        std::lock_guard<std::mutex> lock(report_mutex);
        std::fprintf(stderr, "thread %d: %s\n", thread, what.c_str());
    }
}

const ByteCrc byte_fns[] = {zelsCRC16_8u, zelsCRC24a_8u, zelsCRC24b_8u, zelsCRC24c_8u};
// Index f selects the same CRC here, in byte_fns and in bit_fns, so the three arrays must keep one
// order.
const uint64_t byte_polys[] = {zel::crc16.generator(), zel::crc24a.generator(), zel::crc24b.generator(), zel::crc24c.generator()};
const BitCrc bit_fns[] = {zelsCRC16_1u, zelsCRC24a_1u, zelsCRC24b_1u, zelsCRC24c_1u};
const auto &builtin_polys = zel::builtin_polys;
// No length may exceed the 4096 bytes that precompute puts into msg.
const int32_t lengths[] = {1, 3, 4, 15, 16, 17, 255, 256, 383, 384, 1000, 4096};

// The answers, from single-threaded calls; CRCs also checked against the
// reference, so that a wrong answer cannot pass as a shared mistake.
bool precompute(Shared &s)
{
    // The fixed seed gives the same message, offsets and initial values on each run.
    std::mt19937_64 rng(16);
    s.msg.resize(4096);
    for (uint8_t &b : s.msg)
        b = static_cast<uint8_t>(rng());
    if (zelsGenCRCOptPoly_8u(custom_poly, &s.record) != zelOk ||
        zelsGenCRCOptPoly_8u(0x1000000AF, &s.other_record) != zelOk)
        return false;
    s.version = zeleGetLibVersion();
    s.version_copy = *s.version;

    // Failures are gathered with &= instead of returning at once, so the remaining cases are still
    // computed.
    bool exact = true;
    for (int f = 0; f < 4; f++) {
        for (int32_t len : lengths) {
            uint32_t crc = 0;
            const zelResult st = byte_fns[f](s.msg.data(), len, &crc);
            exact &= st == zelOk && crc == ref::crc(s.msg.data(), static_cast<size_t>(len), byte_polys[f], 0);
            s.bytes.push_back({byte_fns[f], len, st, crc});
        }
        // The longest string, 8 * 4096 bits, uses the message to its last byte.
        for (int32_t bit_len : {1, 7, 8, 72, 1001, 8 * 4096}) {
            for (int32_t dst_off : {0, 5, 32, 47}) {
                BitCase c{bit_fns[f], static_cast<int32_t>(rng() % 40), dst_off, bit_len, 0, {}, {}};
                for (uint8_t &b : c.before)
                    b = static_cast<uint8_t>(rng());
                c.after = c.before;
                c.status = c.fn(s.msg.data(), c.src_off, c.after.data() + 2, dst_off, bit_len);
                exact &= c.status == zelOk;
                s.bits.push_back(c);
            }
        }
        // The length and destination offset are valid here, so the error can come from the source
        // offset of -1 alone. The destination stays at its initial zeros.
        BitCase bad{bit_fns[f], -1, 3, 9, 0, {}, {}};
        bad.status = bad.fn(s.msg.data(), bad.src_off, bad.after.data() + 2, bad.dst_off, bad.bit_len);
        exact &= bad.status == zelErrBitOffset;
        s.bits.push_back(bad);
    }

    // Must come before the general cases: with the feature absent, custom_poly without a record
    // would return zelOk and not the fallback warning wanted below.
    zelcoreDoubleSetAnswer(1);
    auto add_general = [&](uint64_t poly, const CrcOptPoly *rec, zelResult want) {
        for (int32_t len : lengths) {
            GeneralCase c{poly, rec, static_cast<uint32_t>(rng()), len, 0, 0xC0FFEE};
            c.status = zelsCRC_8u(s.msg.data(), len, poly, rec, c.init, &c.crc);
            exact &= c.status == want;
            // A warning is positive and still delivers a CRC, so it is checked like zelOk. After
            // an error c.crc keeps its filler 0xC0FFEE.
            if (want >= 0)
                exact &= c.crc == ref::crc(s.msg.data(), static_cast<size_t>(len), poly, c.init);
            s.general.push_back(c);
        }
    };
    for (uint64_t poly : builtin_polys)
        add_general(poly, nullptr, zelOk);
    add_general(custom_poly, &s.record, zelOk);
    add_general(custom_poly, nullptr, zelWarnBitwiseFallback);
    add_general(custom_poly, &s.other_record, zelErrPolyMismatch);
    // The highest set bit of 0x3FFFF is bit 17, a degree that is refused even though a record is
    // passed.
    add_general(0x3FFFF, &s.record, zelErrPolyDegree);

    for (uint64_t poly : {custom_poly, uint64_t{0x104C11DB7}, uint64_t{0x107}, uint64_t{0x8005}}) {
        GenCase g{poly, 0, {}};
        g.bytes.fill(0x5A);
        g.status = zelsGenCRCOptPoly_8u(poly, reinterpret_cast<CrcOptPoly *>(g.bytes.data()));
        s.gens.push_back(g);
    }
    return exact;
}

void run_version(const Shared &s, int t)
{
    const zelLibVersion *v = zeleGetLibVersion();
    if (v != s.version || std::memcmp(v, &s.version_copy, sizeof *v) != 0)
        mismatch(t, "version record");
}

void run_bytes(const ByteCase &c, const Shared &s, int t)
{
    // precompute accepts byte cases with zelOk alone, so this filler has to be overwritten; a CRC
    // of 24 bits or fewer can never equal it.
    uint32_t crc = 0xDEADBEEF;
    if (c.fn(s.msg.data(), c.len, &crc) != c.status || crc != c.crc)
        mismatch(t, "byte CRC, length " + std::to_string(c.len));
}

void run_bits(const BitCase &c, const Shared &s, int t)
{
    std::array<uint8_t, 8> dst = c.before;
    if (c.fn(s.msg.data(), c.src_off, dst.data() + 2, c.dst_off, c.bit_len) != c.status || dst != c.after)
        mismatch(t, "bit-string CRC, " + std::to_string(c.bit_len) + " bits to offset " +
                        std::to_string(c.dst_off));
}

void run_general(const GeneralCase &c, const Shared &s, int t)
{
    // Must be the filler precompute used, because the error cases expect to find it unchanged.
    uint32_t crc = 0xC0FFEE;
    if (zelsCRC_8u(s.msg.data(), c.len, c.poly, c.rec, c.init, &crc) != c.status || crc != c.crc)
        mismatch(t, "general CRC, poly " + hex(c.poly) + " length " + std::to_string(c.len));
}

void run_gen(const GenCase &g, int t)
{
    std::array<uint8_t, sizeof(CrcOptPoly)> bytes;
    bytes.fill(0x5A);
    if (zelsGenCRCOptPoly_8u(g.poly, reinterpret_cast<CrcOptPoly *>(bytes.data())) != g.status ||
        bytes != g.bytes)
        mismatch(t, "record of poly " + hex(g.poly));
}

// One thread: every case each round, starting at a thread-dependent case so
// that the threads are in different functions at any moment.
void worker(const Shared &s, int t, int rounds, std::latch &start)
{
    // The latch counts down from thread_count, so no thread passes before the last one has
    // arrived; with fewer threads than that they would wait for ever.
    start.arrive_and_wait();
    long n = 0;
    for (int r = 0; r < rounds; r++) {
        run_version(s, t);
        for (size_t i = 0; i < s.bytes.size(); i++)
            run_bytes(s.bytes[(i + t) % s.bytes.size()], s, t);
        for (size_t i = 0; i < s.bits.size(); i++)
            run_bits(s.bits[(i + t) % s.bits.size()], s, t);
        for (size_t i = 0; i < s.gens.size(); i++)
            run_gen(s.gens[(i + t) % s.gens.size()], t);
        // The modulo turns the list without skipping or repeating a case. There are twelve cases
        // to a polynomial, so steps of three start thread 15 at case 45, in the fourth polynomial.
        for (size_t i = 0; i < s.general.size(); i++)
            run_general(s.general[(i + 3 * t) % s.general.size()], s, t);
        // With seven built-in polynomials a round makes 1 + 48 + 100 + 4 + 132 = 285 calls. They
        // are summed locally and added once, which keeps the threads off a shared counter while
        // they run.
        n += 1 + static_cast<long>(s.bytes.size() + s.bits.size() + s.gens.size() + s.general.size());
    }
    calls.fetch_add(n);
}

} // namespace

int main(int argc, char **argv)
{
    // atoi gives 0 for text that is not a number, which the test for rounds < 1 then rejects.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : default_rounds;
    Shared shared;
    if (rounds < 1 || !precompute(shared)) {
        std::fprintf(stderr, "the single-threaded answers are not exact (or rounds < 1)\n");
        return 1;
    }
    std::latch start(thread_count);
    std::vector<std::thread> threads;
    // std::thread copies its arguments unless they are wrapped. The latch cannot be copied, and
    // the threads are meant to read one and the same Shared.
    for (int t = 0; t < thread_count; t++)
        threads.emplace_back(worker, std::cref(shared), t, rounds, std::ref(start));
    for (std::thread &th : threads)
        th.join();
    std::printf("%d threads x %d rounds: %ld calls, %ld mismatches\n", thread_count, rounds,
                calls.load(), mismatches.load());
    return mismatches.load() == 0 ? 0 : 1;
}
