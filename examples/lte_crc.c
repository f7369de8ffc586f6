/* SPDX-License-Identifier: BSD-3-Clause */
/* SPDX-FileCopyrightText: the zeley8 authors */
/*
 * The CRCs of an NR downlink chain (TS 38.212) with zeley8.h: the transmitter
 * attaches CRC24A to a transport block, cuts it into code blocks and attaches
 * CRC24B to each, and sends a DCI with its CRC24C scrambled by the RNTI; the
 * receiver checks them all.  A flipped bit must fail its checks.  It prints
 * what lte_crc.cpp prints, CRC values included.
 *
 * Bit order of TS 38.212: bit 0 of a frame (a0) is the most significant bit
 * of byte 0, and the parity bits p0 .. p23 follow the message, p0 the CRC's
 * highest coefficient.  zelsCRC_8u reads each byte most significant bit
 * first, so it takes the whole bytes; the last len % 8 bits, at the top of
 * the next byte, go through the register one at a time.  (The _1u functions
 * number bits the other way: bit i is bit i % 8, weight 2^(i % 8), of byte
 * i / 8; they are not for this.)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zeley8.h"

enum {
    tb_bits = 15000,     /* A: a transport block size of TS 38.214 */
    crc_len = 24,        /* L of CRC24A, and L' of each code block's CRC24B */
    max_cb_bits = 8448,  /* K_cb of LDPC base graph 1, which 7.2.2 gives this A at R = 658/1024 */
    bg1_columns = 22,    /* the systematic columns of base graph 1: K = 22 Zc */
    max_lifting = 384,
    dci_bits = 43,       /* a DCI payload */
    rnti = 0x4601        /* C-RNTI of the receiving UE */
};

/* Polynomials with their x^24 term; zelsCRC_8u folds all three without a record. */
static const uint64_t crc24a = 0x1864CFB, crc24b = 0x1800063, crc24c = 0x1B2B117;

static int get_bit(const uint8_t *buf, int32_t pos)
{
    return (buf[pos / 8] >> (7 - pos % 8)) & 1;
}

static void put_bit(uint8_t *buf, int32_t pos, int bit)
{
    const unsigned mask = 0x80u >> (pos % 8);
    buf[pos / 8] = (uint8_t)(bit ? buf[pos / 8] | mask : buf[pos / 8] & ~mask);
}

static void copy_bits(uint8_t *dst, int32_t dst_pos, const uint8_t *src, int32_t src_pos, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        put_bit(dst, dst_pos + i, get_bit(src, src_pos + i));
}

static uint8_t *zeroed_bits(int32_t bits)
{
    uint8_t *p = calloc((size_t)(bits + 7) / 8, 1);
    if (p == NULL) {
        perror("calloc");
        exit(2);
    }
    return p;
}

/* CRC of bits 0 .. len-1 of buf from register value init: whole bytes by
 * zelsCRC_8u, then each remaining bit XORed into the register's top bit,
 * which is shifted out and, when 1, brings the polynomial's low terms in. */
static uint32_t crc_of_bits(const uint8_t *buf, int32_t len, uint64_t poly, uint32_t init)
{
    uint32_t reg = init;
    if (len >= 8 && zelsCRC_8u(buf, len / 8, poly, NULL, init, &reg) < 0) {
        fprintf(stderr, "zelsCRC_8u failed\n");
        exit(2);
    }
    for (int32_t i = 0; i < len % 8; i++) {
        const unsigned feedback = ((reg >> (crc_len - 1)) & 1) ^ (unsigned)get_bit(buf, len / 8 * 8 + i);
        reg = (reg << 1) & 0xFFFFFF;
        if (feedback)
            reg ^= (uint32_t)poly & 0xFFFFFF;
    }
    return reg;
}

/* Writes p0 .. p23 (the CRC XOR mask) at bits len .. len+23, p0 first. */
static void attach_crc(uint8_t *buf, int32_t len, uint64_t poly, uint32_t init, uint32_t mask)
{
    const uint32_t field = crc_of_bits(buf, len, poly, init) ^ mask;
    for (int32_t i = 0; i < crc_len; i++)
        put_bit(buf, len + i, (int)(field >> (crc_len - 1 - i)) & 1);
}

/* The 24 bits at pos, the first the most significant. */
static uint32_t field_at(const uint8_t *buf, int32_t pos)
{
    uint32_t field = 0;
    for (int32_t i = 0; i < crc_len; i++)
        field = field << 1 | (uint32_t)get_bit(buf, pos + i);
    return field;
}

/* Do bits len .. len+23 hold the CRC of bits 0 .. len-1, XOR mask? */
static int crc_holds(const uint8_t *buf, int32_t len, uint64_t poly, uint32_t init, uint32_t mask)
{
    const uint32_t field = crc_of_bits(buf, len, poly, init) ^ mask;
    for (int32_t i = 0; i < crc_len; i++)
        if (get_bit(buf, len + i) != (int)((field >> (crc_len - 1 - i)) & 1))
            return 0;
    return 1;
}

typedef struct {
    int count;         /* C */
    int32_t k_prime;   /* K': the block's share of b (a and its CRC24A), then its CRC24B */
    int32_t k;         /* K = 22 Zc: K' bits, then K - K' filler bits */
    uint8_t *blocks[(tb_bits + crc_len) / (max_cb_bits - crc_len) + 1];
} CodeBlocks;

/* The least lifting size Zc of Table 5.3.2-1 (a 2^j for a in 2, 3, 5, 7, 9,
 * 11, 13, 15, up to 384) with 22 Zc >= K'. */
static int32_t lifting_size(int32_t k_prime)
{
    static const int32_t bases[] = {2, 3, 5, 7, 9, 11, 13, 15};
    int32_t least = max_lifting;
    for (size_t i = 0; i < sizeof bases / sizeof bases[0]; i++)
        for (int32_t z = bases[i]; z <= max_lifting; z *= 2)
            if (bg1_columns * z >= k_prime && z < least)
                least = z;
    return least;
}

/* 5.2.2: b (a with its CRC24A) cut into C code blocks of the same K' bits,
 * each K' - L' bits of b and their CRC24B, then the filler bits (zeros
 * here; the LDPC encoder takes them as known). */
static void transmit(const uint8_t *payload, CodeBlocks *cbs)
{
    const int32_t b = tb_bits + crc_len;
    uint8_t *tb = zeroed_bits(b);
    copy_bits(tb, 0, payload, 0, tb_bits);
    attach_crc(tb, tb_bits, crc24a, 0, 0);
    printf("transport block %d bits + CRC24A 0x%06X", tb_bits, (unsigned)crc_of_bits(tb, tb_bits, crc24a, 0));

    cbs->count = (b + max_cb_bits - crc_len - 1) / (max_cb_bits - crc_len);
    if ((b + cbs->count * crc_len) % cbs->count != 0) {
        fprintf(stderr, "\nno segmentation of %d bits: B' is not a multiple of C\n", tb_bits);
        exit(2);
    }
    cbs->k_prime = (b + cbs->count * crc_len) / cbs->count;
    cbs->k = bg1_columns * lifting_size(cbs->k_prime);
    const int32_t share = cbs->k_prime - crc_len;
    for (int r = 0; r < cbs->count; r++) {
        cbs->blocks[r] = zeroed_bits(cbs->k);
        copy_bits(cbs->blocks[r], 0, tb, r * share, share);
        attach_crc(cbs->blocks[r], share, crc24b, 0, 0);
    }
    free(tb);
}

/* Returns the number of code blocks that fail CRC24B; *tb_ok tells whether
 * the joined transport block passes CRC24A. */
static int receive(const CodeBlocks *cbs, int *tb_ok)
{
    const int32_t share = cbs->k_prime - crc_len;
    uint8_t *tb = zeroed_bits(cbs->count * share);
    int failed = 0;
    for (int r = 0; r < cbs->count; r++) {
        if (!crc_holds(cbs->blocks[r], share, crc24b, 0, 0))
            failed++;
        copy_bits(tb, r * share, cbs->blocks[r], 0, share);
    }
    *tb_ok = crc_holds(tb, tb_bits, crc24a, 0, 0);
    free(tb);
    return failed;
}

/* The DCI CRC is CRC24C over 24 ones followed by the payload: the register
 * starts where 24 ones leave it.  The RNTI goes onto the last 16 parity bits. */
static int dci_as_expected(uint32_t *state)
{
    static const uint8_t ones[3] = {0xFF, 0xFF, 0xFF};
    const uint32_t preset = crc_of_bits(ones, 24, crc24c, 0);
    uint8_t dci[(dci_bits + crc_len + 7) / 8] = {0};
    for (int32_t i = 0; i < dci_bits; i++) {
        *state = *state * 1103515245u + 12345u;
        put_bit(dci, i, (int)(*state >> 30) & 1);
    }
    attach_crc(dci, dci_bits, crc24c, preset, rnti);
    const int ours = crc_holds(dci, dci_bits, crc24c, preset, rnti);
    const int others = crc_holds(dci, dci_bits, crc24c, preset, rnti ^ 1);
    printf("DCI of %d bits + CRC24C 0x%06X scrambled by RNTI 0x%04X: %s for it, %s for RNTI 0x%04X\n",
           dci_bits, (unsigned)crc_of_bits(dci, dci_bits, crc24c, preset), rnti, ours ? "passes" : "fails",
           others ? "passes" : "fails", rnti ^ 1);
    return ours && !others;
}

int main(void)
{
    uint8_t *payload = zeroed_bits(tb_bits);
    uint32_t state = 12345;
    for (int32_t i = 0; i < tb_bits; i++) {
        state = state * 1103515245u + 12345u;
        put_bit(payload, i, (int)(state >> 30) & 1);
    }

    CodeBlocks cbs;
    transmit(payload, &cbs);
    printf(" -> %d code blocks of K' = %d bits (%d of the block, CRC24B), K = %d with the filler\n", cbs.count,
           (int)cbs.k_prime, (int)(cbs.k_prime - crc_len), (int)cbs.k);
    printf("their CRC24B fields:");
    for (int r = 0; r < cbs.count; r++)
        printf(" 0x%06X", (unsigned)field_at(cbs.blocks[r], cbs.k_prime - crc_len));
    printf("\n");

    int tb_ok;
    int failed = receive(&cbs, &tb_ok);
    printf("received as sent: %d code blocks fail CRC24B, transport block %s CRC24A\n", failed,
           tb_ok ? "passes" : "fails");
    int status = failed == 0 && tb_ok ? 0 : 1;

    const int32_t flip = (cbs.k_prime - crc_len) / 3;
    cbs.blocks[1][flip / 8] ^= (uint8_t)(0x80u >> (flip % 8));
    failed = receive(&cbs, &tb_ok);
    printf("bit %d of block 1 flipped: %d code blocks fail CRC24B, transport block %s CRC24A\n",
           (int)flip, failed, tb_ok ? "passes" : "fails");
    if (failed != 1 || tb_ok)
        status = 1;
    if (!dci_as_expected(&state))
        status = 1;

    for (int r = 0; r < cbs.count; r++)
        free(cbs.blocks[r]);
    free(payload);
    puts(status == 0 ? "all checks as expected" : "a check went wrong");
    return status;
}
