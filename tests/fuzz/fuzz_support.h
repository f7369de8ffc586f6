// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// What the fuzz targets share: the fuzzer's bytes read as fields, and the
// failure that libFuzzer records as a finding (a message, then abort()).
#ifndef ZEL_FUZZ_SUPPORT_H
#define ZEL_FUZZ_SUPPORT_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Fields little-endian, in order; past the end of the input every field
// reads as zero.  Each target's header is a fixed number of bytes, so the
// rest of the input (the message or the source) starts at a fixed place.
class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : p_(data), left_(size) {}

    uint8_t u8()
    {
        if (left_ == 0)
            return 0;
        left_--;
        return *p_++;
    }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= uint32_t{u8()} << (8 * i);
        return v;
    }
    uint64_t u64()
    {
        const uint64_t lo = u32();
        return lo | uint64_t{u32()} << 32;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }

    const uint8_t *rest() const { return p_; }
    size_t rest_size() const { return left_; }

private:
    const uint8_t *p_;
    size_t left_;
};

// A finding: the library disagreed with the model.
[[noreturn, gnu::format(printf, 1, 2)]] inline void fuzz_fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::abort();
}

#define FUZZ_EXPECT(cond, ...)          \
    do {                                \
        if (!(cond))                    \
            fuzz_fail(__VA_ARGS__);     \
    } while (0)

// An admitted polynomial from 64 fuzzer bits: degree 8, 16, 24 or 32 from
// bits 56..57, the lower coefficients from the low bits.
inline uint64_t admitted_poly(uint64_t v)
{
    const int n = 8 * (1 + static_cast<int>((v >> 56) & 3));
    const uint64_t top = uint64_t{1} << n;
    return top | (v & (top - 1));
}

#endif
