# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
"""The zeley8 module against independent oracles (crcmod, the catalogue's
published check values and residues, a bit-serial long division written
here) and its handling of every kind of bad input."""
import ctypes
import mmap
import os
import random
import re
import threading
import time
from pathlib import Path

import crcmod
import numpy as np
import pytest

import zeley8

MODELS = zeley8.models()
NON_REFLECTED = [m for m in MODELS if not m.refin and not m.refout]
rng = random.Random(8)

# Lengths around the sizes where engines and the GIL handling change.
LENGTHS = [0, 1, 2, 7, 15, 16, 17, 31, 63, 64, 65, 255, 1000, 4095, 4096, 4097, 65536 + 3]


def random_bytes(n):
    return rng.randbytes(n)


def reflect(value, width):
    return int(f"{value:0{width}b}"[::-1], 2)


def crcmod_function(m):
    """crcmod's function for a model it can express (byte widths, refin ==
    refout): its initial value is the register's, reflected for a reflected
    model, XORed with the final XOR."""
    init = reflect(m.init, m.width) if m.refin else m.init
    return crcmod.mkCrcFun((1 << m.width) | m.poly, initCrc=init ^ m.xorout, rev=m.refin, xorOut=m.xorout)


CRCMOD_MODELS = [m for m in MODELS if m.width % 8 == 0 and m.refin == m.refout]


def bit_serial(m, bits):
    """CRC of a sequence of bits, first bit first, by long division (a model
    that does not reflect)."""
    top, mask = 1 << (m.width - 1), (1 << m.width) - 1
    register = m.init
    for bit in bits:
        register = ((register << 1) & mask) ^ (m.poly if (register & top) ^ (bit * top) else 0)
    return register ^ m.xorout


def bits_of(data, bit_len):
    return [data[i // 8] >> (7 - i % 8) & 1 for i in range(bit_len)]


# --- the catalogue -----------------------------------------------------------

@pytest.mark.parametrize("m", MODELS, ids=lambda m: m.name)
def test_catalogue_check_and_residue(m):
    assert zeley8.crc(m, b"123456789") == m.check
    assert zeley8.crc(data=b"123456789", model=m.name) == m.check
    # A model made from the parameters alone derives the published check and residue.
    made = zeley8.Model(width=m.width, poly=m.poly, init=m.init, refin=m.refin, refout=m.refout, xorout=m.xorout)
    assert (made.check, made.residue) == (m.check, m.residue)
    assert made == m and hash(made) == hash(m)


def test_names_any_case_and_aliases():
    assert zeley8.model("crc-32") == zeley8.model("CRC-32/ISO-HDLC")
    assert zeley8.model("CRC-32").name == "CRC-32/ISO-HDLC"
    aliases = zeley8.aliases()
    assert aliases["CRC-32C"] == "CRC-32/ISCSI"
    names = {m.name for m in MODELS}
    for alias, name in aliases.items():
        assert name in names and zeley8.model(alias.lower()).name == name
    for name in ["gCRC24A", "gCRC24B", "gCRC24C", "gCRC16", "gCRC11", "gCRC6"]:
        assert not zeley8.model(name).refin


# --- bytes ---------------------------------------------------------------------

@pytest.mark.parametrize("m", CRCMOD_MODELS, ids=lambda m: m.name)
def test_bytes_against_crcmod(m):
    reference = crcmod_function(m)
    for n in LENGTHS:
        data = random_bytes(n)
        assert zeley8.crc(m, data) == reference(data), n


def test_every_buffer_kind_read_in_place():
    m = zeley8.model("CRC-32C")
    reference = crcmod_function(m)
    data = random_bytes(70000)
    array = np.frombuffer(data, dtype=np.uint8)
    for start, end in [(0, 70000), (1, 70000), (3, 4100), (5, 6)]:
        want = reference(data[start:end])
        views = [data[start:end], bytearray(data[start:end]), memoryview(data)[start:end], array[start:end],
                 np.ascontiguousarray(array[start:end]).view(np.int8)]
        for view in views:
            assert zeley8.crc(m, view) == want, (type(view), start, end)
    # Wider elements: their bytes, in memory order, as hashlib reads them.
    words = np.arange(1000, dtype=np.uint32)
    assert zeley8.crc(m, words) == reference(words.tobytes())


@pytest.mark.parametrize("m", CRCMOD_MODELS[::3] + [zeley8.model("CRC-5/USB"), zeley8.model("CRC-12/UMTS")],
                         ids=lambda m: m.name)
def test_incremental_equals_one_call(m):
    data = random_bytes(20000)
    cuts = sorted(rng.sample(range(len(data)), 12))
    crc = zeley8.Crc(m.name)
    for a, b in zip([0] + cuts, cuts + [len(data)]):
        crc.update(data[a:b])
    assert crc.value == zeley8.crc(m, data)
    # copy() forks the state; reset() starts again.
    fork = crc.copy()
    fork.update(b"x")
    assert crc.value == zeley8.crc(m, data) and fork.value == zeley8.crc(m, data + b"x")
    crc.reset()
    assert crc.value == zeley8.crc(m, b"")
    assert zeley8.Crc(m, b"123456789").value == m.check


@pytest.mark.parametrize("m", MODELS, ids=lambda m: m.name)
def test_combine(m):
    for la, lb in [(0, 0), (1, 0), (0, 5), (9, 1), (100, 4097)]:
        a, b = random_bytes(la), random_bytes(lb)
        assert zeley8.combine(m, zeley8.crc(m, a), zeley8.crc(m, b), lb) == zeley8.crc(m, a + b), (la, lb)


def test_threads_agree():
    data = [random_bytes(1 << 20) for _ in range(4)]
    m = zeley8.model("CRC-32")
    want = [crcmod_function(m)(d) for d in data]
    got = [None] * 4

    def work(i):
        got[i] = zeley8.crc(m, data[i])

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert got == want


GIL_RELEASING_CALLS = {
    "crc": lambda data: zeley8.crc("CRC-32", data),
    "Crc.update": lambda data: zeley8.Crc("CRC-32").update(data),
    "crc_bits": lambda data: zeley8.crc_bits("gCRC24A", data, 8 * len(data)),
    "nr.check": lambda data: zeley8.nr.check("gCRC24A", data),
    "nr.attach": lambda data: zeley8.nr.attach("gCRC24A", data),
}


@pytest.mark.parametrize("call", GIL_RELEASING_CALLS.values(), ids=GIL_RELEASING_CALLS.keys())
def test_gil_released_for_large_inputs(call):
    """Python code runs in another thread while a long call holds its buffer:
    a bytearray cannot grow while exported, and with the GIL held throughout
    the call no other thread would ever see it so."""
    data = bytearray(16 << 20)
    stop = threading.Event()

    def work():
        while not stop.is_set():
            call(data)

    worker = threading.Thread(target=work)
    worker.start()
    seen_exported = False
    deadline = time.monotonic() + 30
    try:
        while not seen_exported and time.monotonic() < deadline:
            try:
                data.append(0)
                data.pop()
            except BufferError:
                seen_exported = True
    finally:
        stop.set()
        worker.join()
    assert seen_exported


# --- bit strings ---------------------------------------------------------------

@pytest.mark.parametrize("m", NON_REFLECTED, ids=lambda m: m.name)
def test_crc_bits_against_long_division(m):
    data = random_bytes(40)
    for bit_len in [0, 1, 7, 8, 9, 23, 24, 25, 100, 319, 320]:
        assert zeley8.crc_bits(m, data, bit_len) == bit_serial(m, bits_of(data, bit_len)), bit_len


@pytest.mark.parametrize("m", [m for m in CRCMOD_MODELS if not m.refin], ids=lambda m: m.name)
def test_crc_bits_whole_bytes_against_crcmod(m):
    data = random_bytes(300)
    assert zeley8.crc_bits(m, data, 8 * 300) == crcmod_function(m)(data)


# --- 38.212 attachment over numpy bit arrays ---------------------------------------

def nr_vector_table():
    """The C++ layer's table of 38.212 CRCs (made with Boost.CRC): one message
    and (model, bit_len, crc) rows."""
    text = (Path(__file__).resolve().parents[2] / "tests" / "data" / "nr_crc_vectors.inc").read_text()
    message = bytes(int(byte, 16) for byte in re.findall(r"0x([0-9A-F]{2}),", text.split("nr_message", 1)[1].split("};", 1)[0]))
    rows = [(name, int(bit_len), int(crc, 16)) for name, bit_len, crc in re.findall(r'\{"([^"]+)", (\d+), 0x([0-9A-F]+)\}', text)]
    return message, rows


def test_vector_table():
    message, rows = nr_vector_table()
    assert len(rows) > 1000 and len({name for name, _, _ in rows}) == 7
    bits = np.unpackbits(np.frombuffer(message, dtype=np.uint8))
    for name, bit_len, crc in rows:
        m = zeley8.model(name)
        assert zeley8.crc_bits(m, message, bit_len) == crc, (name, bit_len)
        parity = zeley8.nr.attach(m, bits[:bit_len])[bit_len:]
        assert parity.tolist() == [crc >> (m.width - 1 - i) & 1 for i in range(m.width)], (name, bit_len)


NR_MODELS = ["gCRC24A", "gCRC24B", "gCRC24C", "gCRC16", "gCRC11", "gCRC6"]


def random_bits(shape, dtype=np.uint8):
    return np.random.default_rng(212).integers(0, 2, size=shape).astype(dtype)


@pytest.mark.parametrize("name", NR_MODELS)
def test_attach_is_the_long_division(name):
    m = zeley8.model(name)
    for a in [1, 7, 8, 40, 101, 1056 * 8]:
        bits = random_bits(a)
        framed = zeley8.nr.attach(m, bits)
        assert framed.shape == (a + m.width,) and np.array_equal(framed[:a], bits)
        parity = bit_serial(m, bits.tolist())
        assert framed[a:].tolist() == [parity >> (m.width - 1 - i) & 1 for i in range(m.width)]
        assert zeley8.nr.check(m, framed) is True


def test_attach_whole_bytes_against_crcmod():
    m = zeley8.model("gCRC24A")
    data = random_bytes(1056)
    bits = np.unpackbits(np.frombuffer(data, dtype=np.uint8))
    parity = np.packbits(zeley8.nr.attach(m, bits)[-24:]).tobytes()
    assert int.from_bytes(parity, "big") == crcmod_function(m)(data)


def test_mask_goes_onto_the_last_parity_bits():
    m = zeley8.model("gCRC24C")
    bits = random_bits(200)
    rnti = 0xBEEF
    plain, masked = zeley8.nr.attach(m, bits), zeley8.nr.attach(m, bits, mask=rnti)
    xored = np.bitwise_xor(plain[-24:], masked[-24:]).tolist()
    assert xored == [rnti >> (23 - i) & 1 for i in range(24)]
    assert zeley8.nr.check(m, masked, mask=rnti) and not zeley8.nr.check(m, masked)


def test_every_single_bit_error_is_caught():
    m = zeley8.model("gCRC16")
    framed = zeley8.nr.attach(m, random_bits(120))
    for i in range(framed.size):
        corrupted = framed.copy()
        corrupted[i] ^= 1
        assert not zeley8.nr.check(m, corrupted), i


@pytest.mark.parametrize("dtype", [np.uint8, np.int8, np.bool_, np.int16, np.uint32, np.int64])
def test_batch_equals_rows(dtype):
    m = zeley8.model("gCRC24B")
    bits = random_bits((50, 333), dtype)
    framed = zeley8.nr.attach(m, bits)
    assert framed.dtype == np.dtype(dtype) and framed.shape == (50, 357)
    for r in range(50):
        assert np.array_equal(framed[r], zeley8.nr.attach(m, bits[r]))
    framed[::3, 5] = framed[::3, 5] == 0   # every third block corrupted
    verdicts = zeley8.nr.check(m, framed)
    assert verdicts.dtype == np.bool_ and verdicts.shape == (50,)
    assert verdicts.tolist() == [bool(zeley8.nr.check(m, framed[r])) for r in range(50)]
    assert verdicts.tolist() == [r % 3 != 0 for r in range(50)]
    empty = zeley8.nr.check(m, np.zeros((0, 24), dtype))
    assert empty.shape == (0,)


# --- reads within the buffer ------------------------------------------------------

class GuardedPage:
    """One page of memory between two inaccessible ones: a read beyond either
    end of a view placed against a guard crashes the test."""

    def __init__(self):
        libc = ctypes.CDLL(None, use_errno=True)
        libc.mprotect.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int]
        self.size = mmap.PAGESIZE
        self.map = mmap.mmap(-1, 3 * self.size)
        base = ctypes.addressof(ctypes.c_char.from_buffer(self.map))
        for guard in (base, base + 2 * self.size):
            assert libc.mprotect(guard, self.size, 0) == 0, ctypes.get_errno()   # PROT_NONE

    def views(self, content):
        """`content` (a page at most) copied against the leading guard, then
        against the trailing one (the two may overlap: one at a time)."""
        n = len(content)
        assert n <= self.size
        for start in (self.size, 2 * self.size - n):
            view = np.frombuffer(self.map, dtype=np.uint8, count=n, offset=start)
            view[:] = np.frombuffer(content, dtype=np.uint8)
            yield view


def test_reads_stay_within_the_buffer():
    page = GuardedPage()
    m, nr = zeley8.model("CRC-32C"), zeley8.model("gCRC24A")
    for n in list(range(0, 80)) + [4095, 4096]:
        data = random_bytes(n)
        for view in page.views(data):
            assert zeley8.crc(m, view) == zeley8.crc(m, data)
            assert zeley8.crc_bits(nr, view, 8 * n) == zeley8.crc_bits(nr, data, 8 * n)
        bits = random_bits(min(n + 24, page.size)).tobytes()
        for view in page.views(bits):
            assert np.array_equal(zeley8.nr.attach(nr, view), zeley8.nr.attach(nr, np.frombuffer(bits, np.uint8)))
            assert zeley8.nr.check(nr, view) == zeley8.nr.check(nr, np.frombuffer(bits, np.uint8))


# --- bad input: an exception, never a crash ---------------------------------------

good_bits = random_bits(64)
BAD_INPUTS = [
    ("unknown model", lambda: zeley8.crc("CRC-99/NONE", b""), ValueError),
    ("model of another type", lambda: zeley8.crc(32, b""), TypeError),
    ("no data", lambda: zeley8.crc("CRC-32"), TypeError),
    ("unknown keyword", lambda: zeley8.crc("CRC-32", bytes=b""), TypeError),
    ("model given twice", lambda: zeley8.crc("CRC-32", data=b"", model="CRC-32"), TypeError),
    ("str data", lambda: zeley8.crc("CRC-32", "123456789"), TypeError),
    ("list data", lambda: zeley8.crc("CRC-32", [1, 2, 3]), TypeError),
    ("non-contiguous data", lambda: zeley8.crc("CRC-32", np.zeros(100, np.uint8)[::2]), TypeError),
    ("Crc update with no buffer", lambda: zeley8.Crc("CRC-32").update(12), TypeError),
    ("width 0", lambda: zeley8.Model(width=0, poly=1), ValueError),
    ("width 33", lambda: zeley8.Model(width=33, poly=1), ValueError),
    ("poly with its x^width term", lambda: zeley8.Model(width=32, poly=0x104C11DB7), ValueError),
    ("init beyond width", lambda: zeley8.Model(width=8, poly=7, init=0x100), ValueError),
    ("negative xorout", lambda: zeley8.Model(width=8, poly=7, xorout=-1), ValueError),
    ("bit length beyond the data", lambda: zeley8.crc_bits("gCRC24A", b"ab", 17), ValueError),
    ("negative bit length", lambda: zeley8.crc_bits("gCRC24A", b"ab", -1), ValueError),
    ("crc_bits of a reflected model", lambda: zeley8.crc_bits("CRC-32", b"ab", 16), ValueError),
    ("negative len_b", lambda: zeley8.combine("CRC-32", 0, 0, -1), ValueError),
    ("crc_a beyond width", lambda: zeley8.combine("CRC-16/XMODEM", 0x10000, 0, 1), ValueError),
    ("float bits", lambda: zeley8.nr.attach("gCRC24A", good_bits.astype(np.float32)), TypeError),
    ("big-endian bits", lambda: zeley8.nr.check("gCRC24A", good_bits.astype(">i4")), TypeError),
    ("bits of a list", lambda: zeley8.nr.check("gCRC24A", good_bits.tolist()), TypeError),
    ("bit value 2", lambda: zeley8.nr.attach("gCRC24A", np.where(good_bits == 1, 2, 0).astype(np.uint8)), ValueError),
    ("bit value 2 last of 70", lambda: zeley8.nr.check("gCRC24A", np.append(np.zeros(69, np.uint8), 2)), ValueError),
    ("bit value 3 first of 70", lambda: zeley8.nr.check("gCRC24A", np.append(np.uint8(3), np.zeros(69, np.uint8))), ValueError),
    ("bit value -1", lambda: zeley8.nr.check("gCRC24A", -good_bits.astype(np.int32)), ValueError),
    ("bool bit byte 2", lambda: zeley8.nr.check("gCRC24A", np.full(64, 2, np.uint8).view(np.bool_)), ValueError),
    ("non-contiguous bit rows", lambda: zeley8.nr.check("gCRC24A", np.zeros((4, 64), np.uint8)[:, ::2]), TypeError),
    ("3-D bits", lambda: zeley8.nr.check("gCRC24A", np.zeros((2, 2, 64), np.uint8)), ValueError),
    ("fewer bits than parity", lambda: zeley8.nr.check("gCRC24A", good_bits[:23]), ValueError),
    ("mask beyond the parity", lambda: zeley8.nr.attach("gCRC16", good_bits, mask=0x10000), ValueError),
    ("nr with a reflected model", lambda: zeley8.nr.attach("CRC-32", good_bits), ValueError),
]


@pytest.mark.parametrize("call,error", [case[1:] for case in BAD_INPUTS], ids=[case[0] for case in BAD_INPUTS])
def test_bad_input_raises(call, error):
    with pytest.raises(error):
        call()


def test_version_record():
    v = zeley8.version()
    assert v.version.startswith(f"{v.major}.{v.minor}.{v.update}") and zeley8.__version__ in v.version
    assert v.cpu_code and v.build_date
    # The processor target under test, when the test command names one.
    assert v.name == os.environ.get("ZEL_EXPECTED_TARGET", v.name)


def test_readme_example():
    readme = (Path(__file__).resolve().parents[2] / "README.md").read_text()
    code = readme.split("## Python: the zeley8 module", 1)[1].split("```python\n", 1)[1].split("```", 1)[0]
    exec(code, {})
