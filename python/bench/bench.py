#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
"""Speed of the zeley8 module beside the C++ call, zlib and crcmod.

    taskset -c 3 /usr/bin/python3 python/bench/bench.py build/ci

BUILD is a CMake build directory with ZEL_PYTHON on (the ci preset that
scripts/test builds has it): the module is imported from BUILD/python and
the C++ peer run from BUILD/bin, both on the baseline libzeley8;
LD_LIBRARY_PATH=BUILD/lib/targets/v3 puts the v3 target's in its place for
both.  Each figure is the best of ROUNDS rounds, interleaved across the
cases, of the median of RUNS timed runs of at least 20 ms each; a call is
timed as a statement in timeit's loop (its cost is the empty statement's).
"""
import os
import statistics
import subprocess
import sys
import timeit
import zlib
from pathlib import Path

BUILD = Path(sys.argv[1] if len(sys.argv) > 1 else "build/ci").resolve()
sys.path.insert(0, str(BUILD / "python"))

import crcmod.predefined  # noqa: E402
import numpy as np  # noqa: E402

import zeley8  # noqa: E402

RUNS = 15
ROUNDS = 5


def median_ns(timer):
    """Median nanoseconds per call over RUNS runs of a timeit.Timer, each
    of at least 20 ms."""
    calls_per_run = 1
    while timer.timeit(calls_per_run) < 0.02:
        calls_per_run *= 2
    return statistics.median(timer.timeit(calls_per_run) / calls_per_run * 1e9 for _ in range(RUNS))


def call_ns(statement, **names):
    """The figure of a statement: what a program's own loop would pay."""
    return median_ns(timeit.Timer(statement, globals=names))


def best_of_rounds(cases):
    """The least over ROUNDS rounds of each case's figure, the cases taking
    turns so that a noisy moment of the machine spoils one round of each."""
    rounds = [[measure() for measure in cases] for _ in range(ROUNDS)]
    return [min(figures) for figures in zip(*rounds)]


def cpu_name():
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return "unknown"


def cpp_ns(model, sizes):
    out = subprocess.run([BUILD / "bin" / "zeley8_crc_call", model, *map(str, sizes)],
                         check=True, capture_output=True, text=True).stdout
    return {int(n): float(ns) for n, ns in (line.split() for line in out.splitlines())}


def call_rows():
    """One CRC-32 of a short message by each way there is, against zlib."""
    name = "CRC-32"
    model = zeley8.model(name)
    made = zeley8.Model(width=model.width, poly=model.poly, init=model.init, refin=model.refin,
                        refout=model.refout, xorout=model.xorout)
    running = zeley8.Crc(model)
    names = dict(zeley8=zeley8, zlib=zlib, model=model, made=made, running=running,
                 peer=crcmod.predefined.mkCrcFun("crc-32"), name=name)
    cases = [("zlib.crc32(data)", "zlib.crc32(data)"),
             (f"zeley8.crc('{name}', data)", "zeley8.crc(name, data)"),
             ("zeley8.crc(model, data), catalogue Model", "zeley8.crc(model, data)"),
             ("zeley8.crc(made, data), hand-made Model", "zeley8.crc(made, data)"),
             ("Crc.update(data)", "running.update(data)"),
             ("crcmod.predefined 'crc-32'", "peer(data)"),
             ("an empty statement", "pass")]
    for n in (16, 1024):
        data = os.urandom(n)
        assert zlib.crc32(data) == zeley8.crc(name, data) == zeley8.crc(made, data) == names["peer"](data)
        figures = best_of_rounds([lambda s=statement: call_ns(s, data=data, **names) for _, statement in cases])
        print(f"\nCRC-32 of {n} bytes: ns per call (C++ zel::crc {cpp_ns(name, [n])[n]:.1f})")
        for (label, _), ns in zip(cases, figures):
            print(f"  {label:44} {ns:8.1f}  {ns / figures[0]:5.2f} x zlib")


def bytes_rows():
    model_name = "CRC-32/ISO-HDLC"
    model = zeley8.model(model_name)
    peer = crcmod.predefined.mkCrcFun("crc-32")
    sizes = [16, 65536]
    print(f"\nzeley8.crc('{model_name}', data): ns per call (GB/s)")
    print(f"{'bytes':>8} {'C++ zel::crc':>16} {'zeley8, Model':>16} {'zeley8, name':>16} {'crcmod':>16}"
          f" {'Model / C++':>12}")
    for n in sizes:
        data = os.urandom(n)
        names = dict(zeley8=zeley8, model=model, model_name=model_name, peer=peer, data=data)
        row = best_of_rounds([lambda: cpp_ns(model_name, [n])[n],
                              lambda: call_ns("zeley8.crc(model, data)", **names),
                              lambda: call_ns("zeley8.crc(model_name, data)", **names),
                              lambda: call_ns("peer(data)", **names)])
        cells = " ".join(f"{ns:9.1f} ({n / ns:4.1f})" for ns in row)
        print(f"{n:>8} {cells} {row[1] / row[0]:12.3f}")


def batch_rows():
    blocks, block_bytes = 1000, 1056
    model = zeley8.model("gCRC24B")
    a = 8 * block_bytes - model.width
    bits = np.random.default_rng(1).integers(0, 2, size=(blocks, a), dtype=np.uint8)
    framed = zeley8.nr.attach(model, bits)
    peer = crcmod.mkCrcFun((1 << 24) | model.poly, initCrc=0, rev=False, xorOut=0)
    assert zeley8.nr.check(model, framed).all()

    def python_loop():
        for row in framed:
            zeley8.nr.check(model, row)

    def crcmod_loop():   # packs each block into bytes; a valid block divides to 0
        for row in np.packbits(framed, axis=1):
            peer(row.tobytes())

    cases = [("zeley8.nr.check, one 2-D call", lambda: zeley8.nr.check(model, framed)),
             ("zeley8.nr.check, Python loop of rows", python_loop),
             ("numpy.packbits + crcmod loop", crcmod_loop)]
    print(f"\n{blocks} code blocks of {block_bytes} bytes ({8 * block_bytes} bits, one uint8 per bit), gCRC24B check")
    times = best_of_rounds([lambda call=call: median_ns(timeit.Timer(call)) for _, call in cases])
    for (label, _), ns in zip(cases, times):
        print(f"  {label:40} {ns / 1e6:8.3f} ms  {ns / blocks:8.1f} ns/block  {ns / times[0]:6.1f} x")


def bit_array_rows():
    """zeley8.nr.check of 1000 code blocks of 8448 bits, one element per bit,
    against numpy's way to the same verdicts: numpy.packbits of the rows (of
    their hard decisions, for LLRs) and one zeley8.crc_many call.  The goal:
    uint8 bits in at most 1.2 x numpy's time."""
    blocks, n = 1000, 8448
    model = zeley8.model("CRC-24/NR-B")
    gen = np.random.default_rng(2)
    framed = zeley8.nr.attach(model, gen.integers(0, 2, size=(blocks, n - model.width), dtype=np.uint8))
    llrs = (np.where(framed == 1, 1.0, -1.0) * gen.exponential(4.0, size=framed.shape)).astype(np.float32)
    inputs = [("uint8 bits", framed, {}, lambda bits: bits),
              ("bool bits", framed.astype(bool), {}, lambda bits: bits),
              ("float32 LLRs, floats='llr-positive-is-1'", llrs, {"floats": "llr-positive-is-1"}, lambda llr: llr > 0)]
    print(f"\n{blocks} code blocks of {n} bits (one element per bit), {model.name} check: zeley8.nr.check against "
          f"numpy.packbits(axis=1) + zeley8.crc_many")
    print(f"  {'input':42} {'nr.check':>11} {'numpy + crc_many':>17} {'ratio':>7}")
    for label, bits, keywords, decide in inputs:
        def ours(bits=bits, keywords=keywords):
            return zeley8.nr.check(model, bits, **keywords)

        def peer(bits=bits, decide=decide):
            return zeley8.crc_many(model, np.packbits(decide(bits), axis=1)) == 0

        assert ours().all() and np.array_equal(ours(), peer())
        ours_ns, peer_ns = best_of_rounds([lambda: median_ns(timeit.Timer(ours)), lambda: median_ns(timeit.Timer(peer))])
        print(f"  {label:42} {ours_ns / 1e6:8.3f} ms {peer_ns / 1e6:14.3f} ms {ours_ns / peer_ns:7.2f}")


print(f"CPU: {cpu_name()}; cores allowed: {sorted(os.sched_getaffinity(0))}; Python {sys.version.split()[0]}")
print(f"libzeley8 {zeley8.version().version}, {zeley8.version().name}\n")
call_rows()
bytes_rows()
batch_rows()
bit_array_rows()
