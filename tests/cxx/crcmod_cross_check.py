#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
"""Holds zel::crc of every catalogue model crcmod can express (widths 8, 16, 24, 32 and 64, input
and output reflected alike) against Debian's python3-crcmod.  Argument: the catalogue_crcs
program.  Exit 77 (skipped) without crcmod."""
import subprocess
import sys

try:
    import crcmod
except ImportError:
    print("crcmod_cross_check: python3-crcmod is not installed; skipped")
    sys.exit(77)

SAMPLE_LENGTHS = [0, 1, 3, 9, 16, 100, 1000, 5000]


def message(k):
    return bytes((31 * j + 7 * k + 1) % 256 for j in range(SAMPLE_LENGTHS[k]))


def reflect(value, width):
    return int(format(value, f"0{width}b")[::-1], 2)


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    messages = [message(k) for k in range(len(SAMPLE_LENGTHS))]
    compared, failures = 0, []
    for line in out.splitlines():
        name, width, poly, init, refin, refout, xorout, *crcs = line.split()
        width, poly, init, xorout = int(width), int(poly, 16), int(init, 16), int(xorout, 16)
        if width not in (8, 16, 24, 32, 64) or refin != refout:
            continue
        rev = refin == "1"
        # crcmod starts from the register value as its own algorithm holds it, XOR the final XOR.
        start = (reflect(init, width) if rev else init) ^ xorout
        fn = crcmod.mkCrcFun((1 << width) | poly, initCrc=start, rev=rev, xorOut=xorout)
        for k, ours in enumerate(crcs):
            want = fn(messages[k])
            if int(ours, 16) != want:
                failures.append(f"{name} message {k}: zeley8 {ours}, crcmod {want:#x}")
        compared += 1
    for f in failures:
        print(f)
    print(f"crcmod_cross_check: {compared} models compared, {len(failures)} differences")
    if compared < 70 or failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
