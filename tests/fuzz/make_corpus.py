#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
"""Writes the seed corpus of the four fuzz targets into corpus/<target>/.

The seeds follow the input layouts described at the top of each target's
source.  The general target's messages have the lengths where the folding
engine changes path (1..3 Barrett only, 4..15 registers, 16 and up single
lane with a tail, 256 and up eight lanes, multiples of 128 and 16 on either
side) on each engine; the bit-string seeds cover the offset and length
classes of the rules; the generator seeds every kind of polynomial; the
model seeds the fold's threshold lengths on every path, with catalogue and
edge-case models of widths 1 to 64.
Deterministic: running it again rewrites the same files.
"""
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BUILTIN = [0x11023, 0x11021, 0x18BB7, 0x1864CFB, 0x1800063, 0x1B2B117, 0x104C11DB7]
FOLD_LENGTHS = [1, 3, 4, 15, 16, 17, 31, 32, 255, 256, 271, 272, 383, 384, 1039, 2048, 4111]


def admitted_v(degree, low):
    """v for admitted_poly(v): degree from bits 56..57, coefficients below."""
    return ((degree // 8 - 1) << 56) | (low & ((1 << degree) - 1))


def general(kind, v, init, rec, w, answer_kind, raw_answer, call, align, msg):
    return (struct.pack('<BQIBQBiBB', kind, v, init, rec, w, answer_kind, raw_answer, call, align)
            + bytes(msg))


def general_seeds(rng):
    seeds = {}
    for n, length in enumerate(FOLD_LENGTHS):
        msg = rng.randbytes(length)
        init = rng.getrandbits(32)
        degree = 8 * (1 + n % 4)
        other = admitted_v(8 * (1 + (n + 1) % 4), rng.getrandbits(32))
        custom = admitted_v(degree, rng.getrandbits(32) | 1)
        seeds[f'len{length:04d}-builtin-fold'] = general(
            0, n % 7, init, n % 3, other, 1, 0, 4, n % 64, msg)
        seeds[f'len{length:04d}-deg{degree}-record-fold'] = general(
            5, custom, init, 1, other, 1, 0, 4, (7 * n) % 64, msg)
        seeds[f'len{length:04d}-deg{degree}-bitwise'] = general(
            5, custom, init, n % 2, other, 0, 0, 4, (3 * n) % 64, msg)
    digits = b'123456789'
    crc32 = 0x104C11DB7
    seeds['digits-fallback'] = general(5, admitted_v(16, 0x8005), 0, 0, 0, 1, 0, 4, 0, digits)
    seeds['digits-raw-answer'] = general(13, crc32, 0xFFFFFFFF, 2, admitted_v(32, 0xAF), 2, -7, 4, 5, digits)
    seeds['digits-no-x0-deg8'] = general(5, admitted_v(8, 0x06), 0xFF, 1, 0, 1, 0, 4, 1, digits)
    seeds['err-bad-degree'] = general(13, 0x3FFFF, 0, 1, 0, 1, 0, 4, 0, digits)
    seeds['err-degree-above-32'] = general(13, 0x1000000000011021, 0, 0, 0, 0, 0, 4, 0, digits)
    seeds['err-mismatch'] = general(5, admitted_v(24, 0xABCDEF), 0, 2, admitted_v(24, 0x123), 1, 0, 4, 0, digits)
    seeds['err-mismatch-absent'] = general(0, 6, 0, 2, admitted_v(32, 0x11), 0, 0, 4, 0, digits)
    seeds['err-null-message'] = general(0, 0, 0, 0, 0, 1, 0, 0, 0, digits)
    seeds['err-null-result'] = general(0, 0, 0, 0, 0, 1, 0, 1, 0, digits)
    seeds['err-zero-length'] = general(0, 0, 0, 0, 0, 1, 0, 2, 0, digits)
    seeds['err-negative-length'] = general(0, 0, 0, 0, 0, 1, -0x80000000, 3, 0, digits)
    return seeds


def offset_field(value):
    """Mode and raw value that decode to `value` (see offset() in fuzz_bits.cpp)."""
    if value == 0:
        return 4, 0
    if 0 < value < 72:
        return 0, value
    if value < 0:
        return 5, value & 0xFFFFFFFF
    return 5, value


def bits(fn, src_off, dst_off, bit_len, call, overlap, overlap_at, area, src):
    src_mode, src_raw = offset_field(src_off)
    dst_mode, dst_raw = offset_field(dst_off)
    if bit_len >= 1:
        len_mode, len_raw = 2, bit_len - 1
    else:
        len_mode, len_raw = (1, 0) if bit_len == 0 else (0, bit_len & 0xFFFFFFFF)
    return (struct.pack('<BBIBIBIBBH', fn, src_mode, src_raw, dst_mode, dst_raw, len_mode, len_raw,
                        call, 0 if overlap else 1, overlap_at)
            + bytes(area) + bytes(src))


def bits_seeds(rng):
    seeds = {}
    names = ['crc16', 'crc24a', 'crc24b', 'crc24c']
    cases = [(0, 0, 72), (0, 4, 72), (3, 0, 72), (8, 12, 68), (31, 32, 1), (32, 1, 5), (70, 47, 9),
             (1, 8, 1000), (5, 31, 7), (0x7FFFFFFF, 0x7FFFFFF0, 16)]
    for fn, name in enumerate(names):
        for n, (src_off, dst_off, bit_len) in enumerate(cases):
            src = rng.randbytes((bit_len + 7) // 8)
            call = 2 | (16 if n % 2 else 0) | ((n % 4) << 5)
            seeds[f'{name}-s{src_off}-d{dst_off}-b{bit_len}'] = bits(
                fn, src_off, dst_off, bit_len, call, False, 0, rng.randbytes(16), src)
        for at in (0, 3, 8):
            src = rng.randbytes(12)
            seeds[f'{name}-overlap-{at}'] = bits(
                fn, 3 * at, 5 * at, 90, 2, True, at + 4, rng.randbytes(16), src)
    src = rng.randbytes(4)
    seeds['err-null-source'] = bits(0, 0, 0, 8, 0, False, 0, rng.randbytes(16), src)
    seeds['err-null-destination'] = bits(1, 0, 0, 8, 1, False, 0, rng.randbytes(16), src)
    seeds['err-zero-length'] = bits(2, -1, 0, 0, 2, False, 0, rng.randbytes(16), src)
    seeds['err-negative-length'] = bits(3, 0, 0, -0x80000000, 2, False, 0, rng.randbytes(16), src)
    seeds['err-negative-source-offset'] = bits(0, -1, 0, 9, 2, False, 0, rng.randbytes(16), src)
    seeds['err-negative-destination-offset'] = bits(1, 0, -0x80000000, 9, 2, True, 4, rng.randbytes(16), src)
    return seeds


def generator(kind, v, misalign, canary, null=False):
    return struct.pack('<BQBBB', kind, v, misalign, canary, 0 if null else 1)


def generator_seeds(rng):
    seeds = {}
    for i, poly in enumerate(BUILTIN):
        seeds[f'builtin-{poly:x}'] = generator(0, i, i, 0xA5)
    for degree in (8, 16, 24, 32):
        seeds[f'deg{degree}-random'] = generator(2, admitted_v(degree, rng.getrandbits(32)), degree + 1, 0x5A)
        seeds[f'deg{degree}-no-x0'] = generator(6, admitted_v(degree, rng.getrandbits(32)), degree + 3, 0x00)
        seeds[f'deg{degree}-alone'] = generator(7, 1 << degree, 63, 0xFF)
        seeds[f'deg{degree}-all-ones'] = generator(7, (2 << degree) - 1, 7, 0x3C)
    for poly in (0, 1, 0x7F, 0x8000, 0x3FFFF, 0x8005, 0x200000000, 1 << 63, 0xFFFFFFFFFFFFFFFF):
        seeds[f'bad-degree-{poly:x}'] = generator(7, poly, 11, 0xC3)
    seeds['null-record'] = generator(2, admitted_v(16, 0x1021), 0, 0, null=True)
    return seeds


# width, poly, init, refin, refout, xorout
MODEL_SEED_MODELS = [
    (32, 0x04C11DB7, 0xFFFFFFFF, 1, 1, 0xFFFFFFFF),
    (32, 0x1EDC6F41, 0xFFFFFFFF, 1, 1, 0xFFFFFFFF),
    (64, 0x42F0E1EBA9EA3693, 0, 0, 0, 0),
    (64, 0x1B, 2**64 - 1, 1, 1, 2**64 - 1),
    (16, 0x1021, 0xFFFF, 0, 0, 0),
    (24, 0x864CFB, 0, 0, 0, 0),
    (3, 0x3, 0, 0, 0, 0x7),
    (1, 0x1, 0, 0, 1, 1),
    (63, 0x3, 2**63 - 1, 1, 0, 0),
    (12, 0x80F, 0, 0, 1, 0),
]
MODEL_LENGTHS = [0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256, 257,
                 511, 512, 513, 1023, 1025, 2049, 4097]


def model(width, flags, poly, init, xorout, split_seed, align, dropped_bits, msg):
    return struct.pack('<BBQQQHBB', width - 1, flags, poly, init, xorout, split_seed, align,
                       dropped_bits) + bytes(msg)


def model_seeds(rng):
    """Each length on one path, from 128 bytes on two; split seed 0 (one piece) every fourth."""
    seeds = {}
    k = 0
    for n, length in enumerate(MODEL_LENGTHS):
        for path in [n % 5] if length < 128 else [n % 5, (n + 2) % 5]:
            width, poly, init, refin, refout, xorout = MODEL_SEED_MODELS[k % len(MODEL_SEED_MODELS)]
            k += 1
            split_seed = 0 if k % 4 == 0 else rng.getrandbits(16)
            seeds[f'len{length:04d}-w{width}-path{path}'] = model(
                width, refin | refout << 1 | path << 2, poly, init, xorout, split_seed, (7 * k) % 64, k % 8,
                rng.randbytes(length))
    return seeds


def write(target, seeds):
    directory = os.path.join(HERE, 'corpus', target)
    os.makedirs(directory, exist_ok=True)
    for old in os.listdir(directory):
        os.remove(os.path.join(directory, old))
    for name, data in seeds.items():
        with open(os.path.join(directory, name), 'wb') as f:
            f.write(data)
    print(f'{target}: {len(seeds)} seeds')


def main():
    rng = random.Random(8)
    write('general', general_seeds(rng))
    write('bits', bits_seeds(rng))
    write('generator', generator_seeds(rng))
    write('model', model_seeds(rng))
    return 0


if __name__ == '__main__':
    sys.exit(main())
