/* SPDX-License-Identifier: BSD-3-Clause */
/* SPDX-FileCopyrightText: the zeley8 authors */
/*
 * CRCs of an LTE/NR downlink chain with zeley8.h: the transmitter attaches
 * CRC24A to a transport block, cuts it into code blocks and attaches CRC24B
 * to each; the receiver checks every code block, joins them, and checks the
 * transport block.  A flipped bit must fail both checks.
 *
 * Lengths are in bits and are not whole bytes.  Bit i of a buffer is bit
 * i % 8 of byte i / 8, the convention of the bit-string functions: a CRC of
 * the first `len` bits attached with destination dst + len / 8 and bit offset
 * len % 8 occupies bits len .. len + 23, lowest CRC bit first.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zeley8.h"

enum {
    tb_bits = 15003,  /* A: transport block payload */
    crc_bits = 24,
    max_cb_bits = 6144 /* Z: largest code block, CRC24B included */
};

typedef zelResult (*BitCrc)(const uint8_t *, int32_t, uint8_t *, int32_t, int32_t);

static int get_bit(const uint8_t *buf, int32_t pos)
{
    return (buf[pos / 8] >> (pos % 8)) & 1;
}

static void put_bit(uint8_t *buf, int32_t pos, int bit)
{
    buf[pos / 8] = (uint8_t)((buf[pos / 8] & ~(1u << (pos % 8))) | ((unsigned)bit << (pos % 8)));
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

/* Writes the CRC of bits 0..len-1 at bit len; those 24 bits must be zero,
 * as the function ORs into the bytes it shares with its neighbours. */
static void attach_crc(BitCrc crc, uint8_t *buf, int32_t len)
{
    if (crc(buf, 0, buf + len / 8, len % 8, len) != zelOk) {
        fprintf(stderr, "attaching a CRC failed\n");
        exit(2);
    }
}

/* Does the field at bit len hold the CRC of bits 0..len-1? */
static int crc_holds(BitCrc crc, const uint8_t *buf, int32_t len)
{
    uint8_t computed[3];
    if (crc(buf, 0, computed, 0, len) != zelOk) {
        fprintf(stderr, "computing a CRC failed\n");
        exit(2);
    }
    for (int32_t i = 0; i < crc_bits; i++)
        if (get_bit(computed, i) != get_bit(buf, len + i))
            return 0;
    return 1;
}

typedef struct {
    int count;         /* C */
    int32_t data_bits; /* transport block bits per code block, its CRC24B not counted */
    uint8_t *blocks[(tb_bits + crc_bits) / (max_cb_bits - crc_bits) + 1];
} CodeBlocks;

/* Transport block with CRC24A -> code blocks with CRC24B. */
static void transmit(const uint8_t *payload, CodeBlocks *cbs)
{
    const int32_t b = tb_bits + crc_bits;
    uint8_t *tb = zeroed_bits(b);
    copy_bits(tb, 0, payload, 0, tb_bits);
    attach_crc(zelsCRC24a_1u, tb, tb_bits);

    cbs->count = (b + max_cb_bits - crc_bits - 1) / (max_cb_bits - crc_bits);
    cbs->data_bits = (b + cbs->count - 1) / cbs->count;
    for (int r = 0; r < cbs->count; r++) {
        const int32_t start = r * cbs->data_bits;
        const int32_t n = start + cbs->data_bits <= b ? cbs->data_bits : b - start;
        cbs->blocks[r] = zeroed_bits(cbs->data_bits + crc_bits);
        copy_bits(cbs->blocks[r], 0, tb, start, n);
        attach_crc(zelsCRC24b_1u, cbs->blocks[r], cbs->data_bits);
    }
    free(tb);
}

/* Returns the number of code blocks that fail CRC24B; *tb_ok tells whether
 * the joined transport block passes CRC24A. */
static int receive(const CodeBlocks *cbs, int *tb_ok)
{
    uint8_t *tb = zeroed_bits(cbs->count * cbs->data_bits);
    int failed = 0;
    for (int r = 0; r < cbs->count; r++) {
        if (!crc_holds(zelsCRC24b_1u, cbs->blocks[r], cbs->data_bits))
            failed++;
        copy_bits(tb, r * cbs->data_bits, cbs->blocks[r], 0, cbs->data_bits);
    }
    *tb_ok = crc_holds(zelsCRC24a_1u, tb, tb_bits);
    free(tb);
    return failed;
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
    printf("transport block %d bits + CRC24A -> %d code blocks of %d bits + CRC24B\n",
           tb_bits, cbs.count, (int)cbs.data_bits);

    int tb_ok;
    int failed = receive(&cbs, &tb_ok);
    printf("received as sent:  %d code blocks fail CRC24B, transport block %s CRC24A\n", failed,
           tb_ok ? "passes" : "fails");
    int status = failed == 0 && tb_ok ? 0 : 1;

    const int32_t flip = cbs.data_bits / 3;
    cbs.blocks[1][flip / 8] ^= (uint8_t)(1u << (flip % 8));
    failed = receive(&cbs, &tb_ok);
    printf("bit %d of block 1 flipped: %d code blocks fail CRC24B, transport block %s CRC24A\n",
           (int)flip, failed, tb_ok ? "passes" : "fails");
    if (failed != 1 || tb_ok)
        status = 1;

    for (int r = 0; r < cbs.count; r++)
        free(cbs.blocks[r]);
    free(payload);
    puts(status == 0 ? "all checks as expected" : "a check went wrong");
    return status;
}
