// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zeley8.hpp, general CRC: records, the incremental CRC, empty and
// over-long messages, and errors, against the bit-serial reference.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

#include "cxx_test_util.h"
#include "reference.h"
#include "test_util.h"
#include "zeley8.hpp"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <sys/mman.h>
#endif

namespace {

// The answers given to FeatureAnswer, so that each comparison below runs once under either one.
constexpr int32_t present = 1, absent = 0;

std::span<const std::byte> as_bytes(std::span<const uint8_t> s)
{
    return std::as_bytes(s);
}

// The model of zeley8.h's convention: polynomial with its x^n term, init, nothing reflected.
zel::Model plain_model(uint64_t poly, uint32_t init)
{
    // The generator carries its x^n term but the model's poly does not: 0x11021 gives n = 16 and
    // poly 0x1021. Width 32 has its own mask because shifting a 32-bit value by 32 is undefined.
    // The check and residue fields stay 0 and are not the model's real values.
    const int n = ref::degree(poly);
    const uint32_t mask = n == 32 ? 0xFFFFFFFFu : (1u << n) - 1;
    return {"plain", n, static_cast<uint32_t>(poly) & mask, init & mask, false, false, 0, 0, 0};
}

// Polynomials of every degree, inside and outside the built-in seven.
const uint64_t polys[] = {0x107, 0x1AB, 0x11021, 0x18BB7, 0x1ABCD, 0x1864CFB,
                          0x1000000, 0x104C11DB7, 0x1F4ACFB13};

TEST(CxxGeneral, MatchesReferenceOnEveryEngine)
{
    std::mt19937_64 rng(21);
    const std::vector<uint8_t> data = random_bytes(rng, 5000);
    for (uint64_t poly : polys) {
        const zel::Record record = zel::Record::from_generator(poly);
        EXPECT_EQ(record.generator(), poly);
        for (size_t len : {1, 2, 3, 4, 15, 16, 17, 100, 255, 256, 257, 1000, 5000}) {
            const std::span<const uint8_t> msg(data.data(), len);
            const uint32_t init = static_cast<uint32_t>(rng());
            const uint32_t want = ref::crc(msg.data(), len, poly, init);
            // The expected value is computed once, outside this loop, so both answers are held to
            // the same CRC. The same record also serves both.
            for (int32_t answer : {present, absent}) {
                FeatureAnswer a(answer);
                EXPECT_EQ(zel::crc(record, msg, init), want) << std::hex << poly << std::dec << " " << len;
                EXPECT_EQ(zel::crc(record, as_bytes(msg), init), want);
                // The same CRC from the bare generator, without a record from the caller.
                EXPECT_EQ(zel::crc_generator(poly, msg, init), want) << std::hex << poly << std::dec << " " << len;
                EXPECT_EQ(zel::crc_generator(poly, as_bytes(msg), init), want);
            }
        }
    }
}

TEST(CxxGeneral, EmptyMessageGivesInitModuloTwoToTheN)
{
    const std::span<const uint8_t> empty;
    for (uint64_t poly : polys) {
        const zel::Record record = zel::Record::from_generator(poly);
        const int n = record.width();
        for (uint32_t init : {0u, 1u, 0xB704CEu, 0xFFFFFFFFu}) {
            // With no message bits, only the low n bits of init remain: 0xB704CE gives 0x04CE for
            // 0x11021. Degree 32 keeps init whole, since the shift would be undefined.
            const uint32_t want = n == 32 ? init : init % (uint32_t{1} << n);
            EXPECT_EQ(zel::crc_generator(poly, empty, init), want) << std::hex << poly;
            EXPECT_EQ(zel::crc(record, std::span<const std::byte>(), init), want);
            zel::Crc running(plain_model(poly, init));
            EXPECT_EQ(running.value(), want);
            EXPECT_EQ(running.update(empty).value(), want);
        }
    }
    EXPECT_EQ(zel::crc(catalogue("CRC-16/CCITT-FALSE"), empty), 0xFFFFu);
}

// A message in pieces, empty pieces among them, gives the CRC of the whole.
TEST(CxxIncremental, PiecesGiveTheWholeCrc)
{
    std::mt19937_64 rng(22);
    const std::vector<uint8_t> msg = random_bytes(rng, 6000);
    for (uint64_t poly : polys) {
        const uint32_t init = static_cast<uint32_t>(rng());
        const uint32_t want = ref::crc(msg.data(), msg.size(), poly, init);
        zel::Crc running(plain_model(poly, init));
        // The second round starts after reset() and must reach the same CRC, which shows that
        // reset() restores init and not zero.
        for (int round = 0; round < 2; round++) {
            size_t at = 0;
            while (at < msg.size()) {
                // Lengths run from 0 to 699, so an empty piece can turn up anywhere; the loop then
                // simply draws again.
                const size_t n = std::min(msg.size() - at, static_cast<size_t>(rng() % 700));
                const std::span<const uint8_t> piece(msg.data() + at, n);
                // Odd lengths take the uint8_t overload and even ones the std::byte overload,
                // mixing both within one running CRC.
                if (n % 2)
                    running.update(piece);
                else
                    running.update(as_bytes(piece));
                at += n;
            }
            EXPECT_EQ(running.value(), want) << std::hex << poly << " round " << round;
            running.reset();
        }
    }
}

// A zero-filled mapping of `size` bytes, backed only where written.
class SparseBuffer {
public:
    explicit SparseBuffer(size_t size) : size_(size)
    {
#if defined(_WIN32)
        data_ = static_cast<uint8_t *>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        ok_ = data_ != nullptr;
#else
        // MAP_NORESERVE asks for no swap to be set aside, so a mapping of over 2 GiB does not need
        // that much memory up front.
        void *m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // A failed mmap returns MAP_FAILED, which is not null, so success is kept in ok_ and
        // callers must test ok() before using data().
        ok_ = m != MAP_FAILED;
        data_ = static_cast<uint8_t *>(m);
#endif
    }
    ~SparseBuffer()
    {
        if (!ok_)
            return;
#if defined(_WIN32)
        VirtualFree(data_, 0, MEM_RELEASE);
#else
        munmap(data_, size_);
#endif
    }
    // The destructor releases the mapping, so a copy would release it twice.
    SparseBuffer(const SparseBuffer &) = delete;
    SparseBuffer &operator=(const SparseBuffer &) = delete;

    bool ok() const { return ok_; }
    uint8_t *data() { return data_; }
    std::span<const uint8_t> span() const { return {data_, size_}; }

private:
    size_t size_;
    uint8_t *data_ = nullptr;
    bool ok_ = false;
};

// Beyond INT32_MAX bytes the message is cut into blocks: random bytes around
// the cut and at the end, zeros elsewhere.
TEST(CxxGeneral, LongerThanInt32MaxIsCutIntoBlocks)
{
#if defined(ZEL_TSAN_BUILD)
    GTEST_SKIP() << "ThreadSanitizer records every byte read in its shadow: 2 GiB of reads exceed memory";
#endif
    // The largest length an int32_t can hold is 2147483647; len goes 4173 bytes past it.
    const size_t cut = INT32_MAX, len = cut + 4096 + 77;
    SparseBuffer buf(len);
    ASSERT_TRUE(buf.ok()) << "cannot map " << len << " bytes";
    std::mt19937_64 rng(23);
    struct Run {
        size_t at, n;
    };
    // The first run puts 40 bytes before the cut and 60 after it. Runs must be ascending and
    // disjoint, or r.at - at below would wrap, and the last must end at len, because expected()
    // adds no trailing zeros.
    const Run runs[] = {{cut - 40, 100}, {len - 50, 50}};
    for (const Run &r : runs)
        for (size_t i = 0; i < r.n; i++)
            buf.data()[r.at + i] = static_cast<uint8_t>(rng());

    // Computes the CRC without walking 2 GiB of zeros. A zero byte multiplies the remainder by
    // x^8, so a gap of k bytes is one multiplication by x^(8k) mod poly; the 4063 bytes between
    // the runs become x^32504. Each run then continues with that remainder as its init.
    auto expected = [&](uint64_t poly, uint32_t init) {
        uint64_t rem = ref::crc(nullptr, 0, poly, init);
        size_t at = 0;
        for (const Run &r : runs) {
            rem = ref::mul_mod(rem, ref::x_pow_mod(8 * (r.at - at), poly), poly);
            rem = ref::crc(buf.data() + r.at, r.n, poly, static_cast<uint32_t>(rem));
            at = r.at + r.n;
        }
        return static_cast<uint32_t>(rem);
    };

    const zel::Record record = zel::Record::from_generator(0x1F4ACFB13);
    // Both catalogue models used here are unreflected with no final XOR, so the plain remainder is
    // their CRC. The four calls cover a model, a record, the running CRC and a fixed CRC.
    EXPECT_EQ(zel::crc(catalogue("CRC-32/MPEG-2"), buf.span()), expected(0x104C11DB7, 0xFFFFFFFF));
    EXPECT_EQ(zel::crc(record, buf.span(), 0x12345678), expected(0x1F4ACFB13, 0x12345678));
    EXPECT_EQ(zel::Crc(catalogue("CRC-16/CCITT-FALSE")).update(buf.span()).value(), expected(0x11021, 0xFFFF));
    EXPECT_EQ(zel::crc24a(buf.span()), expected(0x1864CFB, 0));
}

TEST(CxxErrors, CarryTheStatus)
{
    const std::span<const uint8_t> digits(check_digits), empty;
    uint8_t frame[5] = {1, 2, 3, 4, 5};
    const uint8_t frame_before[5] = {1, 2, 3, 4, 5};
    struct Case {
        const char *what;
        std::function<void()> call;
        zelResult status;
    };
    // The limits are missed by one: 0x3FFFF has degree 17 and 0x8005, lacking its x^16 term,
    // degree 15; nine digits hold 72 bits, not 73; in the 40-bit frame, 17 + 24 and 25 + 16 both
    // need 41.
    const Case cases[] = {
        {"record of degree 17", [] { (void)zel::Record::from_generator(0x3FFFF); }, zelErrPolyDegree},
        {"record of degree 33", [] { (void)zel::Record::from_generator(0x200000000); }, zelErrPolyDegree},
        {"crc of degree 15", [&] { (void)zel::crc_generator(0x8005, digits); }, zelErrPolyDegree},
        {"empty crc of degree 15", [&] { (void)zel::crc_generator(0x8005, empty); }, zelErrPolyDegree},
        {"zero polynomial", [&] { (void)zel::crc_generator(0, empty); }, zelErrPolyDegree},
        {"bits beyond the buffer", [&] { (void)zel::crc24a.bits_lsb_first(digits, 73); }, zelErrLength},
        {"field beyond the frame", [&] { zel::nr::attach(frame, 17, catalogue("gCRC24B")); }, zelErrLength},
        {"check beyond", [&] { (void)zel::nr::check(frame, 25, catalogue("gCRC16")); }, zelErrLength},
    };
    for (const Case &c : cases)
        expect_error(c.call, c.status, c.what);
    // The refused attach must leave the caller's frame as it was.
    EXPECT_EQ(std::memcmp(frame, frame_before, sizeof frame), 0);
    static_assert(std::is_base_of_v<std::runtime_error, zel::Error>);
}

// A polynomial outside the seven without a record goes bit-serial with a
// warning status: the C++ layer returns the correct CRC.
TEST(CxxGeneral, WarningIsNoError)
{
    // The C call returns a warning yet still stores a CRC, so the C++ call must return that value
    // and not throw.
    uint32_t c_crc = 0;
    ASSERT_EQ(zelsCRC_8u(check_digits, 9, 0x1ABCD, nullptr, 7, &c_crc), zelWarnBitwiseFallback);
    EXPECT_EQ(zel::crc_generator(0x1ABCD, check_digits, 7), c_crc);
    EXPECT_EQ(c_crc, ref::crc(check_digits, 9, 0x1ABCD, 7));
}

} // namespace
