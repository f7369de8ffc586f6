// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Reference arithmetic for the tests, written from the definitions and
// sharing no code with the library: the CRC of M (L bytes) for P of degree n
// and initial value I is (M * x^n + I * x^(8L)) mod P, computed as two long
// divisions; the Barrett quotient floor(x^64 / q) by long division too; and
// for messages too long to divide bit by bit, products and powers of x
// modulo P by shift and add.
#ifndef ZEL_TEST_REFERENCE_H
#define ZEL_TEST_REFERENCE_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace ref {

inline int degree(uint64_t poly)
{
    int n = -1;
    for (int b = 0; b < 64; b++)
        if ((poly >> b) & 1)
            n = b;
    return n;
}

// Remainder of a polynomial fed one coefficient at a time, highest first.
// A divisor of degree below 1 has no remainder to keep: refused, so that a
// library fault letting such a polynomial through fails the test instead of
// dividing forever.
class Divider {
public:
    explicit Divider(uint64_t poly) : poly_(poly), n_(degree(poly))
    {
        if (n_ < 1)
            throw std::invalid_argument("reference: divisor of degree below 1");
    }
    void push(unsigned bit)
    {
        rem_ = (rem_ << 1) | bit;
        if ((rem_ >> n_) & 1)
            rem_ ^= poly_;
    }
    void push_zeros(uint64_t count)
    {
        for (uint64_t i = 0; i < count; i++)
            push(0);
    }
    uint64_t remainder() const { return rem_; }
    int n() const { return n_; }

private:
    uint64_t poly_;
    int n_;
    uint64_t rem_ = 0;
};

// floor(x^64 / q) for q of degree 32, by schoolbook long division.
inline uint64_t x64_quotient(uint64_t q)
{
    unsigned __int128 rem = static_cast<unsigned __int128>(1) << 64;
    uint64_t quotient = 0;
    for (int shift = 32; shift >= 0; shift--) {
        if ((rem >> (32 + shift)) & 1) {
            rem ^= static_cast<unsigned __int128>(q) << shift;
            quotient |= uint64_t{1} << shift;
        }
    }
    return quotient;
}

inline uint32_t crc(const uint8_t *msg, size_t len, uint64_t poly, uint32_t init)
{
    Divider m(poly);  // M * x^n
    for (size_t i = 0; i < len; i++)
        for (int b = 7; b >= 0; b--)
            m.push((msg[i] >> b) & 1);
    m.push_zeros(static_cast<uint64_t>(m.n()));

    Divider i(poly);  // I * x^(8L), I reduced to its low n bits
    for (int b = m.n() - 1; b >= 0; b--)
        i.push((init >> b) & 1);
    i.push_zeros(8 * static_cast<uint64_t>(len));
    return static_cast<uint32_t>(m.remainder() ^ i.remainder());
}

// a * b mod P, for a and b of degree below n.
inline uint64_t mul_mod(uint64_t a, uint64_t b, uint64_t poly)
{
    const int n = Divider(poly).n();
    uint64_t r = 0;
    for (int bit = n - 1; bit >= 0; bit--) {
        r <<= 1;
        if ((r >> n) & 1)
            r ^= poly;
        if ((b >> bit) & 1)
            r ^= a;
    }
    return r;
}

// x^e mod P by square and multiply.
inline uint64_t x_pow_mod(uint64_t e, uint64_t poly)
{
    uint64_t result = 1, base = 2 % poly;
    for (; e != 0; e >>= 1) {
        if (e & 1)
            result = mul_mod(result, base, poly);
        base = mul_mod(base, base, poly);
    }
    return result;
}

} // namespace ref

#endif
