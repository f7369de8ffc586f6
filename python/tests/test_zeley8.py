# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
"""The zeley8 module against independent oracles (crcmod, hashlib's
behaviour, the catalogue's published check values and residues, a
bit-serial long division written here), its pickles, copies and type stubs,
and its handling of every kind of bad input."""
import ast
import copy
import ctypes
import hashlib
import inspect
import mmap
import os
import pickle
import random
import re
import struct
import threading
import time
from pathlib import Path

import crcmod
import numpy as np
import pytest

import zeley8

MODELS = zeley8.models()
BITWISE_MODELS = [m for m in MODELS if not m.refin]
rng = random.Random(8)

# Lengths around the sizes where engines and the GIL handling change.
LENGTHS = [0, 1, 2, 7, 15, 16, 17, 31, 63, 64, 65, 255, 1000, 4095, 4096, 4097, 65536 + 3]


def random_bytes(n):
    return rng.randbytes(n)


def reflect(value, width):
    return int(f"{value:0{width}b}"[::-1], 2)


def crcmod_function(m):
    """crcmod's function for a model it can express (widths 8, 16, 24, 32
    and 64, refin == refout).  Its initCrc is the register's initial value,
    reflected for a reflected model, XORed with the final XOR: the catalogue's
    check values prove it (test_crcmod_convention)."""
    init = reflect(m.init, m.width) if m.refin else m.init
    return crcmod.mkCrcFun((1 << m.width) | m.poly, initCrc=init ^ m.xorout, rev=m.refin, xorOut=m.xorout)


def crcmod_object(m):
    """crcmod's hashlib-like object for the model, as crcmod_function."""
    init = reflect(m.init, m.width) if m.refin else m.init
    return crcmod.Crc((1 << m.width) | m.poly, initCrc=init ^ m.xorout, rev=m.refin, xorOut=m.xorout)


CRCMOD_MODELS = [m for m in MODELS if m.width in (8, 16, 24, 32, 64) and m.refin == m.refout]


# --- a bit-serial reference ----------------------------------------------------

def long_division(m, bits, register=None):
    """The register after the bits, first bit first, from init (or the
    given register): the division of the message by the polynomial."""
    top, mask = 1 << (m.width - 1), (1 << m.width) - 1
    register = m.init if register is None else register
    for bit in bits:
        register = ((register << 1) & mask) ^ (m.poly if bool(register & top) != bool(bit) else 0)
    return register


def finish(m, register):
    return (reflect(register, m.width) if m.refout else register) ^ m.xorout


def bits_of_bytes(m, data):
    """The message bits of bytes, each byte least significant bit first when
    the model reflects its input."""
    order = range(8) if m.refin else range(7, -1, -1)
    return [byte >> i & 1 for byte in data for i in order]


def reference_crc(m, data):
    return finish(m, long_division(m, bits_of_bytes(m, data)))


def reference_residue(m):
    """After a message and its CRC the register holds xorout (as the
    register sees it) times x^width, modulo the polynomial; reported
    reflected as the output is."""
    xored = reflect(m.xorout, m.width) if m.refout else m.xorout
    register = long_division(m, [0] * m.width, register=xored)
    return reflect(register, m.width) if m.refout else register


def bits_of(data, bit_len):
    return [data[i // 8] >> (7 - i % 8) & 1 for i in range(bit_len)]


def random_model(width, refin, refout):
    return zeley8.Model(width=width, poly=rng.getrandbits(width), init=rng.getrandbits(width), refin=refin,
                        refout=refout, xorout=rng.getrandbits(width), name=f"random-{width}")


# --- the catalogue -----------------------------------------------------------

@pytest.mark.parametrize("m", MODELS, ids=lambda m: m.name)
def test_catalogue_check_and_residue(m):
    assert zeley8.crc(m, b"123456789") == m.check
    assert zeley8.crc(data=b"123456789", model=m.name) == m.check
    assert reference_crc(m, b"123456789") == m.check and reference_residue(m) == m.residue
    # A model made from the parameters alone derives the published check and residue.
    made = zeley8.Model(width=m.width, poly=m.poly, init=m.init, refin=m.refin, refout=m.refout, xorout=m.xorout)
    assert (made.check, made.residue) == (m.check, m.residue)
    assert made == m and hash(made) == hash(m)
    assert zeley8.crc(made, b"123456789") == m.check


@pytest.mark.parametrize("alias,name", zeley8.aliases().items())
def test_alias_gives_its_model(alias, name):
    m = zeley8.model(name)
    for spelling in (alias, alias.lower(), alias.upper()):
        assert zeley8.model(spelling) is m and (m.check, m.residue) == (reference_crc(m, b"123456789"),
                                                                        reference_residue(m))
        assert zeley8.crc(spelling, b"123456789") == m.check
        assert zeley8.Crc(spelling, b"123456789").value == m.check


def test_parameters_are_64_bit_words():
    xz = zeley8.model("CRC-64/XZ")
    made = zeley8.Model(width=64, poly=np.uint64(xz.poly), init=np.uint64(2**64 - 1), refin=True, refout=True,
                        xorout=2**64 - 1)
    assert made == xz and made.init == made.xorout == 2**64 - 1 and made.poly == 0x42F0E1EBA9EA3693
    assert zeley8.crc(made, b"123456789") == 0x995DC9BBDF1939FA


@pytest.mark.parametrize("m", [m for m in MODELS if m.width % 8 == 0 and m.refin == m.refout], ids=lambda m: m.name)
def test_residue_after_a_codeword(m):
    """A message followed by its CRC (bytes in the order the register
    shifts out) leaves the residue, seen through xorout."""
    data = random_bytes(37)
    codeword = data + zeley8.crc(m, data).to_bytes(m.width // 8, "little" if m.refout else "big")
    assert zeley8.crc(m, codeword) == m.residue ^ m.xorout


def test_names_any_case_and_aliases():
    assert zeley8.model("crc-32") == zeley8.model("CRC-32/ISO-HDLC")
    assert zeley8.model("CRC-32").name == "CRC-32/ISO-HDLC"
    assert zeley8.model("crc-32") is zeley8.model("CRC-32/ISO-HDLC") is MODELS[MODELS.index(zeley8.model("CRC-32"))]
    aliases = zeley8.aliases()
    assert aliases["CRC-32C"] == "CRC-32/ISCSI"
    assert len(MODELS) == 116 and len(aliases) == 118
    assert {m.width for m in MODELS} >= {3, 31, 40, 64}
    names = {m.name for m in MODELS}
    for alias, name in aliases.items():
        assert name in names and zeley8.model(alias.lower()).name == name
    for name in ["gCRC24A", "gCRC24B", "gCRC24C", "gCRC16", "gCRC11", "gCRC6"]:
        assert not zeley8.model(name).refin
    # Names in more spellings than the cache keeps are still found.
    for name in [m.name for m in MODELS] + list(aliases):
        target = zeley8.model(name)
        for _ in range(8):
            spelling = "".join(c.lower() if rng.getrandbits(1) else c for c in name)
            assert zeley8.crc(spelling, b"123456789") == target.check and zeley8.model(spelling) is target


@pytest.mark.parametrize("m", CRCMOD_MODELS, ids=lambda m: m.name)
def test_crcmod_convention(m):
    assert crcmod_function(m)(b"123456789") == m.check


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


def test_subclasses_compute_as_their_bases():
    class Model(zeley8.Model):
        pass

    class Crc(zeley8.Crc):
        pass

    xz = zeley8.model("CRC-64/XZ")
    m = Model(width=64, poly=xz.poly, init=xz.init, refin=True, refout=True, xorout=xz.xorout)
    assert zeley8.crc(m, b"123456789") == xz.check
    assert zeley8.combine(m, zeley8.crc(m, b"1234"), zeley8.crc(m, b"56789"), 5) == xz.check
    crc = Crc(m, b"1234")
    crc.update(b"56789")
    assert crc.value == xz.check and crc.model is m


@pytest.mark.parametrize("m", MODELS, ids=lambda m: m.name)
def test_combine(m):
    for la, lb in [(0, 0), (1, 0), (0, 5), (9, 1), (100, 4097)]:
        a, b = random_bytes(la), random_bytes(lb)
        assert zeley8.combine(m, zeley8.crc(m, a), zeley8.crc(m, b), lb) == zeley8.crc(m, a + b), (la, lb)


# --- the hashlib protocol, pickles and copies ----------------------------------------

@pytest.mark.parametrize("m", CRCMOD_MODELS, ids=lambda m: m.name)
def test_hashlib_protocol_against_crcmod(m):
    data = random_bytes(1000)
    crc, reference = zeley8.Crc(m.name, data[:300]), crcmod_object(m)
    reference.update(data[:300])
    fork, reference_fork = crc.copy(), reference.copy()
    for c, r in [(crc, reference), (fork, reference_fork)]:
        c.update(data[300:] if c is crc else b"forked")
        r.update(data[300:] if r is reference else b"forked")
        assert c.digest() == r.digest() and c.hexdigest() == r.hexdigest().lower() == c.digest().hex()
    assert crc.digest_size == reference.digest_size == len(crc.digest()) and crc.name == m.name


@pytest.mark.parametrize("name", ["CRC-3/GSM", "CRC-5/USB", "CRC-12/UMTS", "CRC-31/PHILIPS", "CRC-40/GSM"])
def test_digest_of_widths_between_bytes(name):
    """(width + 7) // 8 bytes, most significant first, the top bits zero."""
    m = zeley8.model(name)
    crc = zeley8.Crc(m, b"123456789")
    assert crc.digest_size == (m.width + 7) // 8 and crc.digest() == m.check.to_bytes(crc.digest_size, "big")
    assert crc.hexdigest() == f"{m.check:0{2 * crc.digest_size}x}"


class PickledModel(zeley8.Model):
    pass


class PickledCrc(zeley8.Crc):
    pass


PICKLED_MODELS = [zeley8.model("CRC-32"), zeley8.model("CRC-64/XZ"), random_model(13, True, False),
                  PickledModel(width=5, poly=0x15, init=0x1F, refin=False, refout=True, xorout=3, name="five")]


def copies(obj):
    """obj through pickle with every protocol, copy.copy and copy.deepcopy."""
    return [(f"pickle {protocol}", pickle.loads(pickle.dumps(obj, protocol)))
            for protocol in range(pickle.HIGHEST_PROTOCOL + 1)] + [("copy", copy.copy(obj)), ("deepcopy", copy.deepcopy(obj))]


def test_protocols_up_to_5():
    assert pickle.HIGHEST_PROTOCOL >= 5


@pytest.mark.parametrize("m", PICKLED_MODELS, ids=lambda m: m.name)
def test_models_pickle_and_copy(m):
    for how, made in copies(m):
        assert type(made) is type(m) and made == m and made.name == m.name, how
        assert (made.check, made.residue) == (m.check, m.residue) and zeley8.crc(made, b"123456789") == m.check, how


@pytest.mark.parametrize("m", PICKLED_MODELS, ids=lambda m: m.name)
@pytest.mark.parametrize("crc_type", [zeley8.Crc, PickledCrc])
def test_crcs_pickle_and_copy_with_their_register(m, crc_type):
    """A copy goes on from where the original was, and leaves it alone."""
    data = random_bytes(5000)
    for cut in [0, 1, 777]:
        original = crc_type(m, data[:cut])
        for how, made in copies(original):
            assert type(made) is crc_type and made.model == m and made.value == original.value, (how, cut)
            made.update(data[cut:])
            assert made.value == reference_crc(m, data), (how, cut)
            assert original.value == reference_crc(m, data[:cut]), (how, cut)
            made.reset()
            assert made.value == reference_crc(m, b""), (how, cut)


def test_version_refuses_to_pickle():
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        with pytest.raises(TypeError, match="does not pickle"):
            pickle.dumps(zeley8.version(), protocol)


# --- codewords -----------------------------------------------------------------------

def takes_codewords(m):
    return m.width % 8 == 0 and m.refin == m.refout


@pytest.mark.parametrize("m", MODELS, ids=lambda m: m.name)
def test_codeword_of_every_model(m):
    data = random_bytes(rng.choice([0, 1, 37]))
    if not takes_codewords(m):
        for call in (lambda: zeley8.append_crc(m, data), lambda: zeley8.check_codeword(m, bytes(8))):
            with pytest.raises(ValueError, match=f"model {re.escape(m.name)}.*(width {m.width}|refin != refout)"):
                call()
        return
    size = m.width // 8
    codeword = zeley8.append_crc(m, data)
    # The CRC as the bit-serial reference gives it, least significant byte first when reflected.
    assert codeword == data + reference_crc(m, data).to_bytes(size, "little" if m.refout else "big")
    assert reference_crc(m, codeword) == m.residue ^ m.xorout
    for kind in (bytes, bytearray, memoryview, lambda b: np.frombuffer(b, np.uint8)):
        assert zeley8.check_codeword(m.name, kind(codeword)) is True
    flips = {0, 8 * len(data), 8 * len(codeword) - 1} | set(rng.sample(range(8 * len(codeword)), min(16, 8 * len(codeword))))
    for bit in flips:
        corrupted = bytearray(codeword)
        corrupted[bit // 8] ^= 1 << (bit % 8)
        assert zeley8.check_codeword(m, corrupted) is False, bit


@pytest.mark.parametrize("m", [m for m in CRCMOD_MODELS if m.width % 8 == 0], ids=lambda m: m.name)
def test_codeword_against_crcmod(m):
    data = random_bytes(100)
    reference = crcmod_object(m)
    reference.update(data)
    crc_bytes = reference.digest()   # most significant first
    assert zeley8.append_crc(m, data) == data + (crc_bytes[::-1] if m.refout else crc_bytes)


# --- every width and reflection: random models against the bit-serial reference

# Lengths around the steps of the folding engines (16-byte blocks, two of
# them, lanes of 128 bytes, tails of 1 to 15), each at a random alignment.
REFERENCE_LENGTHS = list(range(34)) + [47, 48, 63, 64, 65, 127, 128, 129, 143, 144, 257]
REFLECTIONS = [(False, False), (True, True), (False, True), (True, False)]


@pytest.mark.parametrize("refin,refout", REFLECTIONS, ids=["msb", "reflected", "refout only", "refin only"])
@pytest.mark.parametrize("width", range(1, 65))
def test_random_model_against_reference(width, refin, refout):
    m = random_model(width, refin, refout)
    assert (m.check, m.residue) == (reference_crc(m, b"123456789"), reference_residue(m))
    buffer = random_bytes(max(REFERENCE_LENGTHS) + 16)
    for n in REFERENCE_LENGTHS:
        offset = rng.randrange(16)
        data = memoryview(buffer)[offset:offset + n]
        assert zeley8.crc(m, data) == reference_crc(m, data), (n, offset)
    data = random_bytes(300)
    whole = reference_crc(m, data)
    cuts = sorted(rng.sample(range(300), 4))
    crc = zeley8.Crc(m)
    for a, b in zip([0] + cuts, cuts + [300]):
        crc.update(data[a:b])
    assert crc.value == whole
    assert zeley8.combine(m, zeley8.crc(m, data[:cuts[0]]), zeley8.crc(m, data[cuts[0]:]), 300 - cuts[0]) == whole
    if not refin:
        for bit_len in [0, 1, 7, 9, 63, 64, 65, 129, 8 * 300 - 3]:
            assert zeley8.crc_bits(m, data, bit_len, packed=True) == finish(m, long_division(m, bits_of(data, bit_len))), bit_len


def test_threads_updating_one_crc_lose_no_piece():
    """Four threads update one Crc, each with the same piece: whatever their
    order, the CRC is that of the piece repeated, unless an update is lost;
    one hashlib object updated the same way alongside behaves alike."""
    m = zeley8.model("CRC-64/XZ")
    for piece, rounds in [(random_bytes(100), 2000), (random_bytes(64 << 10), 100)]:   # GIL held, GIL released
        crc, sha = zeley8.Crc(m), hashlib.sha256()
        start = threading.Barrier(4)

        def work():
            start.wait()
            for _ in range(rounds):
                crc.update(piece)
                sha.update(piece)

        threads = [threading.Thread(target=work) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        whole = piece * (4 * rounds)
        assert crc.value == zeley8.crc(m, whole), len(piece)
        reference = crcmod_object(m)
        reference.update(whole)
        assert crc.digest() == reference.digest() and sha.digest() == hashlib.sha256(whole).digest(), len(piece)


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
    "nr.detach": lambda data: zeley8.nr.detach("gCRC24A", data),
    "nr.check of LLRs": lambda data: zeley8.nr.check("gCRC24A", np.frombuffer(data, np.float32), floats="llr-positive-is-1"),
    "crc_many": lambda data: zeley8.crc_many("CRC-32", [data]),
    "crc_many of rows": lambda data: zeley8.crc_many("CRC-32", np.frombuffer(data, np.uint8).reshape(16, -1)),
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


# --- batches ---------------------------------------------------------------------

def test_crc_many_equals_one_crc_per_message():
    """Random models of every width and reflection, messages of random
    lengths (empty ones, and runs of equal lengths the library may take side
    by side), given as a list, a tuple, a generator or a numpy object array."""
    for width in range(1, 65):
        for refin, refout in REFLECTIONS:
            m = random_model(width, refin, refout)
            lengths = [0, 0] + [rng.randrange(300) for _ in range(8)] + [rng.randrange(100)] * 5
            rng.shuffle(lengths)
            messages = [random_bytes(n) for n in lengths]
            want = [zeley8.crc(m, data) for data in messages]
            assert zeley8.crc_many(m, messages) == want
            assert all(crc == reference_crc(m, data) for data, crc in zip(messages, want) if len(data) <= 16)
    kinds = [b"123456789", bytearray(b"abc"), memoryview(b"xyz123")[1:], np.arange(70, dtype=np.uint16), b""]
    want = [zeley8.crc("CRC-32C", data) for data in kinds]
    assert zeley8.crc_many("CRC-32C", tuple(kinds)) == want
    assert zeley8.crc_many("CRC-32C", (data for data in kinds)) == want
    assert zeley8.crc_many("CRC-32C", np.array(kinds[:3] + kinds[4:], dtype=object)) == want[:3] + want[4:]
    assert zeley8.crc_many("CRC-32C", []) == []


@pytest.mark.parametrize("shape", [(0, 8), (5, 0), (1, 1), (7, 64), (33, 100), (3, 5000)])
def test_crc_many_of_rows(shape):
    """Each row of a 2-D C-contiguous buffer is a message of its bytes in
    memory order, as zeley8.crc reads it."""
    rows = np.random.default_rng(8).integers(0, 256, size=shape, dtype=np.uint8)
    for m in [zeley8.model("CRC-32C"), zeley8.model("CRC-5/USB"), random_model(64, True, False), random_model(13, False, False)]:
        got = zeley8.crc_many(m, rows)
        assert got.dtype == np.uint64 and got.shape == (shape[0],)
        assert got.tolist() == [zeley8.crc(m, row.tobytes()) for row in rows]
        assert zeley8.crc_many(m, rows[1:]).tolist() == got.tolist()[1:]
        if shape[1] % 2 == 0:
            assert np.array_equal(zeley8.crc_many(m, rows.view(np.uint16)), got)
        if 0 not in shape:
            assert np.array_equal(zeley8.crc_many(m, memoryview(rows.tobytes()).cast("B", shape)), got)


# --- bit strings ---------------------------------------------------------------

@pytest.mark.parametrize("m", BITWISE_MODELS, ids=lambda m: m.name)
def test_crc_bits_against_long_division(m):
    data = random_bytes(40)
    for bit_len in [0, 1, 7, 8, 9, 23, 24, 25, 100, 319, 320]:
        assert zeley8.crc_bits(m, data, bit_len, packed=True) == finish(m, long_division(m, bits_of(data, bit_len))), bit_len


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
        assert zeley8.crc_bits(m, message, bit_len, packed=True) == crc, (name, bit_len)
        parity = zeley8.nr.attach(m, bits[:bit_len])[bit_len:]
        assert parity.tolist() == [crc >> (m.width - 1 - i) & 1 for i in range(m.width)], (name, bit_len)


NR_MODELS = ["gCRC24A", "gCRC24B", "gCRC24C", "gCRC16", "gCRC11", "gCRC6"]


def random_bits(shape, dtype=np.uint8):
    return np.random.default_rng(212).integers(0, 2, size=shape).astype(dtype)


@pytest.mark.parametrize("name", NR_MODELS + ["CRC-40/GSM", "CRC-64/WE", "CRC-3/GSM"])
def test_attach_is_the_long_division(name):
    m = zeley8.model(name)
    for a in [1, 7, 8, 40, 101, 1056 * 8]:
        bits = random_bits(a)
        framed = zeley8.nr.attach(m, bits)
        assert framed.shape == (a + m.width,) and np.array_equal(framed[:a], bits)
        parity = finish(m, long_division(m, bits.tolist()))
        assert framed[a:].tolist() == [parity >> (m.width - 1 - i) & 1 for i in range(m.width)]
        assert zeley8.nr.check(m, framed) is True


def test_attach_whole_bytes_against_crcmod():
    m = zeley8.model("gCRC24A")
    data = random_bytes(1056)
    bits = np.unpackbits(np.frombuffer(data, dtype=np.uint8))
    parity = np.packbits(zeley8.nr.attach(m, bits)[-24:]).tobytes()
    assert int.from_bytes(parity, "big") == crcmod_function(m)(data)


@pytest.mark.parametrize("name,mask", [("gCRC24C", 0xBEEF), ("CRC-64/ECMA-182", 0xFEDCBA9876543211)])
def test_mask_goes_onto_the_last_parity_bits(name, mask):
    m = zeley8.model(name)
    bits = random_bits(200)
    plain, masked = zeley8.nr.attach(m, bits), zeley8.nr.attach(m, bits, mask=mask)
    xored = np.bitwise_xor(plain[-m.width:], masked[-m.width:]).tolist()
    assert xored == [mask >> (m.width - 1 - i) & 1 for i in range(m.width)]
    assert zeley8.nr.check(m, masked, mask=mask) and not zeley8.nr.check(m, masked)


def test_every_single_bit_error_is_caught():
    m = zeley8.model("gCRC16")
    framed = zeley8.nr.attach(m, random_bits(120))
    for i in range(framed.size):
        corrupted = framed.copy()
        corrupted[i] ^= 1
        assert not zeley8.nr.check(m, corrupted), i


@pytest.mark.parametrize("shape", [(), (3,), (2, 3), (2, 1, 4), (0, 5), (4, 0)])
@pytest.mark.parametrize("name,mask", [("gCRC24A", 0), ("gCRC11", 0x5A5), ("CRC-64/WE", 0xFEDCBA9876543211)])
def test_detach_gives_the_information_bits_and_the_syndrome(shape, name, mask):
    """Blocks [..., n] with some bits flipped: the syndrome is the received
    parity field XOR the long division's (mask on), the information bits
    come back unchanged, and check and attach take the same shapes."""
    m = zeley8.model(name)
    info = random_bits(shape + (77,), np.int16)
    framed = zeley8.nr.attach(m, info, mask=mask)
    assert framed.shape == shape + (77 + m.width,) and framed.dtype == np.int16
    received = framed.copy()
    flips = np.random.default_rng(38).random(received.shape) < 0.02
    received[flips] ^= 1
    got_info, syndromes = zeley8.nr.detach(m, received, mask=mask)
    assert got_info.dtype == np.int16 and np.array_equal(got_info, received[..., :77])
    rows = received.reshape(-1, 77 + m.width)
    want = [field_value(row[77:]) ^ finish(m, long_division(m, row[:77].tolist())) ^ mask for row in rows]
    if shape == ():
        assert isinstance(syndromes, int) and syndromes == want[0]
        assert zeley8.nr.check(m, received, mask=mask) is (want[0] == 0)
    else:
        assert syndromes.dtype == np.uint64 and syndromes.shape == shape
        assert syndromes.reshape(-1).tolist() == want
        assert np.array_equal(zeley8.nr.check(m, received, mask=mask), syndromes == 0)
    assert np.array_equal(zeley8.nr.attach(m, info.reshape(-1, 77), mask=mask).reshape(framed.shape), framed)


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


# --- one bit convention per call: crc_bits packed, zeley8.nr one bit per element ---------

def test_crc_bits_reads_packed_bytes():
    m = zeley8.model("gCRC24A")
    bits = random_bits(100)
    want = finish(m, long_division(m, bits.tolist()))
    for packed in (np.packbits(bits), np.packbits(bits).tobytes(), bytearray(np.packbits(bits))):
        assert zeley8.crc_bits(m, packed, 100) == zeley8.crc_bits(m, packed, 100, packed=True) == want
    # Packed bytes that also read as a bit array are the caller's to state.
    data = random_bits(100).tobytes()
    with pytest.raises(ValueError, match="packed=True"):
        zeley8.crc_bits(m, data, 80)
    assert zeley8.crc_bits(m, data, 80, packed=True) == finish(m, long_division(m, bits_of(data, 80)))
    # Wider elements read as their bytes, as zeley8.crc reads them.
    words = np.arange(1, 7, dtype=np.uint32)
    assert zeley8.crc_bits(m, words, 8 * words.nbytes) == zeley8.crc_bits(m, words.tobytes(), 8 * words.nbytes)


STRUCT_FORMATS = list("bBhHiIlLqQnN?")


@pytest.mark.parametrize("fmt", STRUCT_FORMATS)
def test_bits_in_every_integer_format(fmt):
    """A memoryview of each integer or bool format, as numpy's uint8 bits."""
    m = zeley8.model("gCRC16")
    bits = random_bits((3, 77))
    view = memoryview(struct.pack(f"{bits.size}{fmt}", *bits.ravel().tolist())).cast(fmt, bits.shape)
    framed = zeley8.nr.attach(m, view)
    assert framed.tolist() == zeley8.nr.attach(m, bits).tolist() and framed.itemsize == view.itemsize
    assert framed.dtype.kind == ("b" if fmt == "?" else "i" if fmt.islower() else "u")
    assert zeley8.nr.check(m, memoryview(framed)).tolist() == [True] * 3


def test_bits_in_an_explicit_byte_order():
    m = zeley8.model("gCRC16")
    bits = random_bits(50)
    little = (ctypes.c_int16 * 50)(*bits.tolist())   # format '<h'
    assert memoryview(little).format == "<h"
    assert zeley8.nr.attach(m, little).tolist() == zeley8.nr.attach(m, bits).tolist()


# --- floats: bits as 0.0 and 1.0, and LLRs of either sign convention ------------------------

# Each convention and the hard decision numpy makes of it: Sionna's LLRs
# ln(P(1) / P(0)), 1 where llr > 0; MATLAB's ln(P(0) / P(1)), 1 where llr < 0.
LLR_CONVENTIONS = [("llr-positive-is-1", lambda llr: np.where(llr > 0, 1, 0).astype(np.uint8)),
                   ("llr-positive-is-0", lambda llr: np.where(llr < 0, 1, 0).astype(np.uint8))]
FLOAT_DTYPES = [np.float32, np.float64, np.float16]


def random_llrs(shape, seed):
    """LLRs of every kind: spread magnitudes, some of them +-0.0 and +-inf."""
    gen = np.random.default_rng(seed)
    llrs = gen.normal(scale=4.0, size=shape)
    extremes = np.array([0.0, -0.0, np.inf, -np.inf])
    picked = gen.random(shape) < 0.05
    llrs[picked] = gen.choice(extremes, size=int(picked.sum()))
    return llrs


def llrs_of(bits, convention, magnitude=3.0):
    """The LLRs of sure bits under the convention."""
    one_sign = 1.0 if convention == "llr-positive-is-1" else -1.0
    return np.where(bits == 1, one_sign, -one_sign) * magnitude


@pytest.mark.parametrize("convention,decide", LLR_CONVENTIONS, ids=[c for c, _ in LLR_CONVENTIONS])
@pytest.mark.parametrize("dtype", FLOAT_DTYPES)
def test_llrs_give_the_integer_results_of_their_hard_decisions(convention, decide, dtype):
    """Random LLRs over random leading shapes: check and detach give what
    they give for numpy's hard decisions, detach the elements unchanged."""
    gen = np.random.default_rng(50)
    m = zeley8.model("gCRC24C")
    for seed in range(6):
        shape = tuple(gen.integers(0, 4, size=gen.integers(0, 4)))
        n = int(gen.integers(24, 300))
        framed = zeley8.nr.attach(m, random_bits(shape + (n - 24,)))
        # Sure LLRs for most blocks (they pass), random ones over the rest.
        llrs = llrs_of(framed, convention)
        noisy = gen.random(shape + (1,)) < 0.5
        llrs = np.where(noisy, random_llrs(framed.shape, seed), llrs).astype(dtype)
        hard = decide(llrs)
        verdicts = zeley8.nr.check(m, llrs, floats=convention)
        assert np.array_equal(verdicts, zeley8.nr.check(m, hard)), (shape, n)
        assert np.all(np.asarray(verdicts)[~noisy[..., 0]]), (shape, n)   # the sure blocks pass
        info, syndromes = zeley8.nr.detach(m, llrs, floats=convention)
        assert info.dtype == dtype and np.array_equal(info, llrs[..., :-24])
        assert np.array_equal(syndromes, zeley8.nr.detach(m, hard)[1]), (shape, n)


@pytest.mark.parametrize("convention", [c for c, _ in LLR_CONVENTIONS])
@pytest.mark.parametrize("zero", [0.0, -0.0], ids=["+0.0", "-0.0"])
def test_an_llr_of_zero_decides_0(convention, zero):
    m = zeley8.model("gCRC16")
    framed = zeley8.nr.attach(m, random_bits(80))
    for dtype in FLOAT_DTYPES:
        llrs = llrs_of(framed, convention).astype(dtype)
        llrs[framed == 0] = zero   # the same bits
        assert zeley8.nr.check(m, llrs, floats=convention) is True
        first_one = int(np.argmax(framed == 1))
        llrs[first_one] = zero     # a 1 turned to 0
        flipped = framed.copy()
        flipped[first_one] = 0
        assert zeley8.nr.detach(m, llrs, floats=convention)[1] == zeley8.nr.detach(m, flipped)[1] != 0


@pytest.mark.parametrize("dtype", FLOAT_DTYPES)
def test_float_bits_equal_integer_bits(dtype):
    """floats='bits': 0.0 (or -0.0) and 1.0 are the integer bits, through
    attach (parity written as 0.0 and 1.0), check, detach and segment."""
    m = zeley8.model("gCRC24B")
    bits = random_bits((4, 5, 90))
    framed = zeley8.nr.attach(m, bits)
    floats = zeley8.nr.attach(m, bits.astype(dtype), floats="bits")
    assert floats.dtype == dtype and np.array_equal(floats, framed)
    floats[framed == 0] = -0.0
    floats[1, 2, 7] = 1 - floats[1, 2, 7]
    framed[1, 2, 7] ^= 1
    assert np.array_equal(zeley8.nr.check(m, floats, floats="bits"), zeley8.nr.check(m, framed))
    assert np.array_equal(zeley8.nr.detach(m, floats, floats="bits")[1], zeley8.nr.detach(m, framed)[1])
    seg = zeley8.nr.segmentation(5000, 0.5)
    a = random_bits(5000)
    assert np.array_equal(zeley8.nr.segment(seg, a.astype(dtype), floats="bits"), zeley8.nr.segment(seg, a))


@pytest.mark.parametrize("convention", [c for c, _ in LLR_CONVENTIONS] + ["bits"])
@pytest.mark.parametrize("dtype", FLOAT_DTYPES)
def test_desegment_decides_floats_and_never_reads_the_filler(convention, dtype):
    """Float blocks with a NaN in every filler position: the transport block
    comes back, and a bit flipped in block 1 fails block 1 alone."""
    seg = zeley8.nr.segmentation(9000, 0.5)
    a = random_bits(9000)
    blocks = zeley8.nr.segment(seg, a)
    assert seg.C > 1 and seg.F > 0
    received = (blocks if convention == "bits" else llrs_of(blocks, convention)).astype(dtype)
    received[:, seg.Kprime:] = np.nan
    got = zeley8.nr.desegment(seg, received, floats=convention)
    assert np.array_equal(got.bits, a) and got.tb_ok and got.block_ok.all()
    received[1, 3] = 1 - received[1, 3] if convention == "bits" else -received[1, 3]
    got = zeley8.nr.desegment(seg, received, floats=convention)
    assert got.block_ok.tolist() == [r != 1 for r in range(seg.C)] and not got.tb_ok


# --- objects never initialised, and models no entry point can use --------------------------

# Arguments for the methods that take some.
METHOD_ARGUMENTS = {"update": (b"",), "__eq__": (0,), "__deepcopy__": ({},), "__setstate__": (0,)}


@pytest.mark.parametrize("cls", [zeley8.Model, zeley8.Crc, zeley8.Version], ids=lambda cls: cls.__name__)
def test_objects_never_initialised_refuse_every_member(cls):
    obj = cls.__new__(cls)
    for name, member in vars(cls).items():
        if name in ("__init__", "__doc__", "__module__"):
            continue
        with pytest.raises(TypeError, match="not initialised"):
            if isinstance(member, property):
                getattr(obj, name)
            else:
                getattr(obj, name)(*METHOD_ARGUMENTS.get(name, ()))
    for use in (repr, copy.copy, copy.deepcopy, pickle.dumps):
        with pytest.raises(TypeError, match="not initialised"):
            use(obj)


def test_init_makes_an_object_never_initialised_whole():
    m = zeley8.Model.__new__(zeley8.Model)
    m.__init__(8, 7)
    crc = zeley8.Crc.__new__(zeley8.Crc)
    crc.__init__(m, b"123456789")
    assert m == zeley8.model("CRC-8/SMBUS") and crc.value == m.check == 0xF4


MODEL_ENTRY_POINTS = {
    "crc": lambda m: zeley8.crc(m, b""),
    "crc_bits": lambda m: zeley8.crc_bits(m, b"", 0),
    "combine": lambda m: zeley8.combine(m, 0, 0, 0),
    "Crc": lambda m: zeley8.Crc(m),
    "append_crc": lambda m: zeley8.append_crc(m, b""),
    "check_codeword": lambda m: zeley8.check_codeword(m, bytes(8)),
    "crc_many": lambda m: zeley8.crc_many(m, [b""]),
    "nr.attach": lambda m: zeley8.nr.attach(m, good_bits),
    "nr.detach": lambda m: zeley8.nr.detach(m, good_bits),
    "nr.check": lambda m: zeley8.nr.check(m, good_bits),
}


@pytest.mark.parametrize("call", MODEL_ENTRY_POINTS.values(), ids=MODEL_ENTRY_POINTS.keys())
def test_every_entry_point_names_a_bad_model(call):
    with pytest.raises(ValueError, match="CRC model name must be text that UTF-8 encodes"):
        call("\udc80")
    with pytest.raises(ValueError, match="unknown CRC model name 'CRC-99'"):
        call("CRC-99")
    with pytest.raises(TypeError, match="model must be a CRC model name or a zeley8.Model, not bytes"):
        call(b"CRC-32")
    with pytest.raises(TypeError, match="Model object not initialised"):
        call(zeley8.Model.__new__(zeley8.Model))


# --- the 38.212 transport-block chain -------------------------------------------------

NR_SEGMENTATION = Path(__file__).resolve().parents[2] / "tests" / "data" / "nr-segmentation.txt"


def oai_cases():
    """OpenAirInterface's lines of nr-segmentation.txt, each a dict of its columns."""
    lines = [line for line in NR_SEGMENTATION.read_text().splitlines() if line and not line.startswith("#")]
    return [dict(field.split("=", 1) for field in line.split()) for line in lines]


def oai_stream(n):
    """The file's transport block bits: xorshift32 from 0x12345678, the low
    bit of the state after each step."""
    x, bits = 0x12345678, np.empty(n, np.uint8)
    for i in range(n):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        bits[i] = x & 1
    return bits


def test_segmentation_against_openairinterface():
    """Every line: the sizes, the TB CRC and each code block's CRC24B of
    segment, and the round trip through desegment; the lines where K' =
    B' / C is not whole are refused naming A."""
    cases = oai_cases()
    assert {case["bg"] for case in cases} == {"1", "2"} and any(case["cb_crc"] == "n/a" for case in cases)
    stream = oai_stream(max(int(case["A"]) for case in cases))
    assert int("".join(map(str, stream[:64])), 2) == 0xc7c56954d039ac25
    for case in cases:
        A, rate = int(case["A"]), float(case["R"])
        if case["cb_crc"] == "n/a":
            with pytest.raises(ValueError, match=f"A = {A} at rate"):
                zeley8.nr.segmentation(A, rate)
            continue
        seg = zeley8.nr.segmentation(A, rate)
        assert (seg.A, seg.B, seg.L, seg.base_graph, seg.C, seg.Kprime, seg.K, seg.Zc, seg.F) == (
            A, int(case["B"]), 24 if case["tbcrc"] == "24A" else 16, int(case["bg"]), int(case["C"]), int(case["Kp"]),
            int(case["K"]), int(case["Zc"]), int(case["F"])), case
        a = stream[:A]
        blocks = zeley8.nr.segment(seg, a)
        assert blocks.shape == (seg.C, seg.K) and blocks.dtype == np.int8 and (blocks[:, seg.Kprime:] == -1).all()
        share = seg.Kprime - seg.Lcb
        b = blocks[:, :share].reshape(-1)
        assert np.array_equal(b[:A], a), case
        assert field_value(b[A:]) == int(case["tb_crc"], 16), case
        if seg.C > 1:
            assert [field_value(row[share:seg.Kprime]) for row in blocks] == [int(crc, 16) for crc in case["cb_crc"].split(",")], case
        joined = zeley8.nr.desegment(seg, blocks)
        assert np.array_equal(joined.bits, a) and joined.tb_ok and joined.block_ok.all() and not joined.syndromes.any()


def field_value(bits):
    return int("".join(map(str, bits.tolist())), 2)


# Rates and the base graph they give: R exact, a float read as its decimal.
RATE_CASES = [
    (3000, 0.67, 2), (3000, np.float64(0.67), 2), (3000, (67, 100), 2), (3000, (6701, 10000), 1), (3000, (686, 1024), 2),
    (3000, (687, 1024), 1), (3000, 0.5, 2),
    (292, 0.95, 2), (293, 0.95, 1), (3824, (2, 3), 2), (3825, (2, 3), 1), (100200, 0.25, 2), (100200, (1, 4), 2),
    (100200, (2501, 10000), 1), (100200, 1, 1), (100200, (2 * 2**32, 3 * 2**32), 1), (100200, (5, 5), 1),
]


@pytest.mark.parametrize("A,rate,base_graph", RATE_CASES)
def test_rate_picks_the_base_graph(A, rate, base_graph):
    assert zeley8.nr.segmentation(A, rate).base_graph == base_graph


@pytest.mark.parametrize("A,rate", [(100, 0.5), (3840, 0.2), (60000, 0.9), (100200, 0.2)])
def test_desegment_finds_a_flipped_bit_in_its_block(A, rate):
    """A bit flipped in block r fails block r alone, its syndrome the XOR of
    the received and the computed CRC field; the filler is never read."""
    seg = zeley8.nr.segmentation(A, rate)
    a = random_bits(A)
    blocks = zeley8.nr.segment(seg, a)
    tb_bits = seg.L if seg.C == 1 else seg.Lcb
    for r in sorted({0, seg.C // 2, seg.C - 1}):
        for position in [0, rng.randrange(seg.Kprime - tb_bits), seg.Kprime - 1]:
            received = blocks.copy()
            received[r, position] ^= 1
            received[:, seg.Kprime:] = 7
            for given in [received, np.ascontiguousarray(received[:, :seg.Kprime])]:
                got = zeley8.nr.desegment(seg, given)
                assert got.block_ok.tolist() == [i != r for i in range(seg.C)]
                assert [i for i, s in enumerate(got.syndromes) if s] == [r]
                if position == seg.Kprime - 1:   # the last bit of the block's CRC field
                    assert got.syndromes[r] == 1
                in_a = r * (seg.Kprime - seg.Lcb) + position
                assert got.tb_ok == (seg.C > 1 and position >= seg.Kprime - tb_bits)
                assert np.count_nonzero(got.bits != a) == (1 if position < seg.Kprime - tb_bits and in_a < A else 0)


@pytest.mark.parametrize("dtype", [np.uint8, np.int8, np.bool_, np.int32, np.uint64])
def test_segment_takes_every_bit_dtype(dtype):
    seg = zeley8.nr.segmentation(9000, 0.5)
    a = random_bits(9000)
    blocks = zeley8.nr.segment(seg, a)
    assert np.array_equal(zeley8.nr.segment(seg, a.astype(dtype)), blocks)
    joined = zeley8.nr.desegment(seg, np.where(blocks < 0, 0, blocks).astype(dtype))
    assert np.array_equal(joined.bits, a) and joined.tb_ok


def test_segmentation_is_a_named_tuple():
    seg = zeley8.nr.segmentation(3840, (1, 5))
    assert seg == zeley8.nr.Segmentation(**seg._asdict()) and all(copy == seg for _, copy in copies(seg))
    assert zeley8.nr.segment(zeley8.nr.Segmentation(*seg), random_bits(3840)).shape == (seg.C, seg.K)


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
            assert zeley8.crc_many(m, [view, view[1:]]) == [zeley8.crc(m, data), zeley8.crc(m, data[1:])]
            assert zeley8.crc_many(m, view.reshape(1, n)).tolist() == [zeley8.crc(m, data)]
        bits = random_bits(min(n + 24, page.size)).tobytes()
        for view in page.views(bits):
            assert np.array_equal(zeley8.nr.attach(nr, view), zeley8.nr.attach(nr, np.frombuffer(bits, np.uint8)))
            assert zeley8.nr.check(nr, view) == zeley8.nr.check(nr, np.frombuffer(bits, np.uint8))
        llrs = (random_bits(min(n + 24, page.size // 4)) * 2.0 - 1).astype(np.float32)
        for view in page.views(llrs.tobytes()):
            want = zeley8.nr.check(nr, (llrs > 0).astype(np.uint8))
            assert zeley8.nr.check(nr, view.view(np.float32), floats="llr-positive-is-1") == want


# --- bad input: an exception, never a crash ---------------------------------------

good_bits = random_bits(64)
never_initialised = zeley8.Model.__new__(zeley8.Model)
nr_seg = zeley8.nr.segmentation(3840, 0.2)
nr_bits = random_bits(3840)
nr_blocks = zeley8.nr.segment(nr_seg, nr_bits)
# Each bad argument: the call, the exception, and what its message must say
# (the argument's name and what was expected).
BAD_INPUTS = [
    ("unknown model", lambda: zeley8.crc("CRC-99/NONE", b""), ValueError, "unknown CRC model name 'CRC-99/NONE'"),
    ("model of another type", lambda: zeley8.crc(32, b""), TypeError, "model must be a CRC model name or a zeley8.Model, not int"),
    ("model() of another type", lambda: zeley8.model(32), TypeError, "CRC model name must be a str, not int"),
    ("model() with a lone surrogate", lambda: zeley8.model("CRC-32\udc80"), ValueError, "CRC model name must be text that UTF-8 encodes"),
    ("no data", lambda: zeley8.crc("CRC-32"), TypeError, r"takes 2 arguments \(model, data\)"),
    ("unknown keyword", lambda: zeley8.crc("CRC-32", bytes=b""), TypeError, "unexpected or repeated argument 'bytes'"),
    ("keyword with a lone surrogate", lambda: zeley8.crc("CRC-32", b"", **{"\udc80": 1}), TypeError, r"unexpected or repeated argument '\\udc80'"),
    ("model given twice", lambda: zeley8.crc("CRC-32", data=b"", model="CRC-32"), TypeError, "unexpected or repeated argument 'model'"),
    ("str data", lambda: zeley8.crc("CRC-32", "123456789"), TypeError, "data must support the buffer protocol .* not str"),
    ("list data", lambda: zeley8.crc("CRC-32", [1, 2, 3]), TypeError, "data must support the buffer protocol .* not list"),
    ("non-contiguous data", lambda: zeley8.crc("CRC-32", np.zeros(100, np.uint8)[::2]), TypeError, "data must be C-contiguous"),
    ("Crc update with no buffer", lambda: zeley8.Crc("CRC-32").update(12), TypeError, "data must support the buffer protocol"),
    ("Crc update with no data", lambda: zeley8.Crc("CRC-32").update(), TypeError, r"takes 1 argument \(data\)"),
    ("Crc update with two", lambda: zeley8.Crc("CRC-32").update(b"", b""), TypeError, r"takes 1 argument \(data\)"),
    ("Crc update with a keyword of another name", lambda: zeley8.Crc("CRC-32").update(bytes=b""), TypeError, "argument 'bytes'"),
    ("Crc update unbound on another object", lambda: zeley8.Crc.update(zeley8.model("CRC-32"), b""), TypeError, "descriptor 'update' for 'zeley8._zeley8.Crc' objects doesn't apply"),
    ("Crc data of another type", lambda: zeley8.Crc("CRC-32", "123"), TypeError, "data must support the buffer protocol"),
    ("Crc of an unknown model", lambda: zeley8.Crc("CRC-99/NONE"), ValueError, "unknown CRC model name"),
    ("Crc state beyond the width", lambda: zeley8.Crc("CRC-16/XMODEM").__setstate__(1 << 16), ValueError, r"state must be in 0 .. 2\*\*16 - 1"),
    ("Crc state of another type", lambda: zeley8.Crc("CRC-16/XMODEM").__setstate__("0"), TypeError, "state must be an int, not str"),
    ("Model never initialised", lambda: zeley8.crc(never_initialised, b""), TypeError, "Model object not initialised"),
    ("Model compared with one never initialised", lambda: zeley8.model("CRC-32") == never_initialised, TypeError, "not initialised"),
    ("Crc never initialised", lambda: zeley8.Crc.__new__(zeley8.Crc).update(b""), TypeError, "Crc object not initialised"),
    ("width 0", lambda: zeley8.Model(width=0, poly=1), ValueError, "width must be in 1 .. 64, not 0"),
    ("width 65", lambda: zeley8.Model(width=65, poly=1), ValueError, "width must be in 1 .. 64, not 65"),
    ("width 2**32 + 8", lambda: zeley8.Model(width=2**32 + 8, poly=1), ValueError, "width must be in 1 .. 64, not 4294967304"),
    ("width 2**64", lambda: zeley8.Model(width=2**64, poly=1), ValueError, "width must be in 1 .. 64"),
    ("float width", lambda: zeley8.Model(width=8.0, poly=7), TypeError, "width must be an int, not float"),
    ("poly with its x^width term", lambda: zeley8.Model(width=32, poly=0x104C11DB7), ValueError, r"poly \(written without its x\*\*width term\) must be in 0 .. 2\*\*32 - 1"),
    ("poly of 64 bits with its x^64 term", lambda: zeley8.Model(width=64, poly=(1 << 64) | 0x1B), ValueError, r"poly must be in 0 .. 2\*\*64 - 1"),
    ("poly of 2**200", lambda: zeley8.Model(width=64, poly=1 << 200), ValueError, r"poly must be in 0 .. 2\*\*64 - 1"),
    ("float poly", lambda: zeley8.Model(width=8, poly=7.0), TypeError, "poly must be an int, not float"),
    ("init beyond width", lambda: zeley8.Model(width=8, poly=7, init=0x100), ValueError, r"init must be in 0 .. 2\*\*8 - 1"),
    ("negative xorout", lambda: zeley8.Model(width=8, poly=7, xorout=-1), ValueError, r"xorout must be in 0 .. 2\*\*64 - 1"),
    ("xorout beyond width", lambda: zeley8.Model(width=8, poly=7, xorout=0x1FF), ValueError, r"xorout must be in 0 .. 2\*\*8 - 1"),
    ("refin of a str", lambda: zeley8.Model(width=8, poly=7, refin="yes"), TypeError, "refin must be a bool, not str"),
    ("refout 2", lambda: zeley8.Model(width=8, poly=7, refout=2), TypeError, "refout must be a bool, not int"),
    ("name of another type", lambda: zeley8.Model(width=8, poly=7, name=b"x"), TypeError, "name must be a str, not bytes"),
    ("name with a lone surrogate", lambda: zeley8.Model(width=8, poly=7, name="\udc80"), ValueError, "name must be text that UTF-8 encodes"),
    ("name of 48 bytes", lambda: zeley8.Model(width=8, poly=7, name="x" * 48), ValueError, "name must be at most 47 bytes of UTF-8, not 48"),
    ("bit length beyond the data", lambda: zeley8.crc_bits("gCRC24A", b"ab", 17), ValueError, "bit_len 17 is beyond the data's 16 bits"),
    ("negative bit length", lambda: zeley8.crc_bits("gCRC24A", b"ab", -1), ValueError, r"bit_len must be in 0 .. 2\*\*64 - 1"),
    ("bit length of 2**64", lambda: zeley8.crc_bits("gCRC24A", b"ab", 2**64), ValueError, r"bit_len must be in 0 .. 2\*\*64 - 1"),
    ("float bit length", lambda: zeley8.crc_bits("gCRC24A", b"ab", 8.0), TypeError, "bit_len must be an int, not float"),
    ("crc_bits of a reflected model", lambda: zeley8.crc_bits("CRC-32", b"ab", 16), ValueError, r"model CRC-32/ISO-HDLC reflects its input \(refin=True\)"),
    ("crc_bits of a reflected model, no bits", lambda: zeley8.crc_bits("CRC-32", b"", 0), ValueError, "model CRC-32/ISO-HDLC reflects its input"),
    ("crc_bits of a bit array", lambda: zeley8.crc_bits("gCRC24A", good_bits, 64), ValueError, "data holds at least bit_len elements, each 0 or 1.*packed=True"),
    ("crc_bits of a 16-bit bit array", lambda: zeley8.crc_bits("gCRC24A", good_bits.astype(np.int16), 64), ValueError, "data holds at least bit_len elements"),
    ("crc_bits of bools", lambda: zeley8.crc_bits("gCRC24A", good_bits.astype(bool), 64), TypeError, "data holds bools.*numpy.packbits"),
    ("crc_bits of fewer bools than bits", lambda: zeley8.crc_bits("gCRC24A", np.ones(10, bool), 80), TypeError, "data holds bools"),
    ("crc_bits packed=False", lambda: zeley8.crc_bits("gCRC24A", np.packbits(good_bits), 64, packed=False), ValueError, "packed must be True or left out"),
    ("crc_bits packed of a str", lambda: zeley8.crc_bits("gCRC24A", np.packbits(good_bits), 64, packed="yes"), TypeError, "packed must be a bool, not str"),
    ("crc_bits packed by position", lambda: zeley8.crc_bits("gCRC24A", np.packbits(good_bits), 64, True), TypeError, "crc_bits"),
    ("negative len_b", lambda: zeley8.combine("CRC-32", 0, 0, -1), ValueError, r"len_b must be in 0 .. 2\*\*64 - 1"),
    ("len_b of 2**64", lambda: zeley8.combine("CRC-32", 0, 0, 2**64), ValueError, r"len_b must be in 0 .. 2\*\*64 - 1"),
    ("len_b of 2**200", lambda: zeley8.combine("CRC-32", 0, 0, 2**200), ValueError, "len_b must be in"),
    ("float len_b", lambda: zeley8.combine("CRC-32", 0, 0, 1.0), TypeError, "len_b must be an int, not float"),
    ("crc_a beyond width", lambda: zeley8.combine("CRC-16/XMODEM", 0x10000, 0, 1), ValueError, r"crc_a must be in 0 .. 2\*\*16 - 1"),
    ("crc_a of 2**100", lambda: zeley8.combine("CRC-64/XZ", 2**100, 0, 1), ValueError, r"crc_a must be in 0 .. 2\*\*64 - 1"),
    ("crc_b beyond 64 bits", lambda: zeley8.combine("CRC-64/XZ", 0, 1 << 64, 1), ValueError, r"crc_b must be in 0 .. 2\*\*64 - 1"),
    ("float bits", lambda: zeley8.nr.attach("gCRC24A", good_bits.astype(np.float32)), TypeError, r"bits holds floats \(format 'f'\): pass floats= .*floats='bits'.*floats='llr-positive-is-1'.*floats='llr-positive-is-0'"),
    ("float64 bits to check", lambda: zeley8.nr.check("gCRC24A", good_bits.astype(np.float64)), TypeError, r"bits holds floats \(format 'd'\): pass floats="),
    ("float16 bits to detach", lambda: zeley8.nr.detach("gCRC24A", good_bits.astype(np.float16)), TypeError, r"bits holds floats \(format 'e'\): pass floats="),
    ("floats with integer bits", lambda: zeley8.nr.check("gCRC24A", good_bits, floats="bits"), TypeError, r"floats='bits' reads float elements, but bits holds integers or bools \(format 'B'\): leave floats out"),
    ("floats with bools", lambda: zeley8.nr.detach("gCRC24A", good_bits.astype(bool), floats="llr-positive-is-0"), TypeError, "floats='llr-positive-is-0' reads float elements, but bits holds integers or bools"),
    ("unknown floats", lambda: zeley8.nr.check("gCRC24A", good_bits.astype(np.float32), floats="llr"), ValueError, "floats must be one of 'bits', 'llr-positive-is-1', 'llr-positive-is-0', not 'llr'"),
    ("floats of a bool", lambda: zeley8.nr.check("gCRC24A", good_bits.astype(np.float32), floats=True), TypeError, "floats must be a str, not bool"),
    ("floats by position", lambda: zeley8.nr.check("gCRC24A", good_bits.astype(np.float32), 0, "bits"), TypeError, "incompatible function arguments"),
    ("long double bits", lambda: zeley8.nr.check("gCRC24A", good_bits.astype(np.longdouble), floats="bits"), TypeError, "or floats with floats=, not format 'g'"),
    ("big-endian float bits", lambda: zeley8.nr.check("gCRC24A", good_bits.astype(">f4"), floats="bits"), TypeError, "machine's byte order.*not format '>f'"),
    ("NaN LLR in row 1", lambda: zeley8.nr.check("gCRC24A", np.where(np.arange(128).reshape(2, 64) == 127, np.nan, 1.0), floats="llr-positive-is-1"), ValueError, "bits must be LLRs, not NaN; row 1 holds a NaN"),
    ("NaN LLR to detach", lambda: zeley8.nr.detach("gCRC24A", np.full(64, np.nan, np.float32), floats="llr-positive-is-0"), ValueError, "bits must be LLRs, not NaN; row 0"),
    ("negative NaN LLR", lambda: zeley8.nr.check("gCRC24A", -np.full(64, np.nan, np.float16), floats="llr-positive-is-1"), ValueError, "not NaN"),
    ("NaN under floats='bits'", lambda: zeley8.nr.check("gCRC24A", np.append(good_bits[:-1], np.nan), floats="bits"), ValueError, r"bits must be 0.0 or 1.0 \(floats='bits'\); row 0 holds another value"),
    ("0.5 under floats='bits'", lambda: zeley8.nr.check("gCRC24A", np.append(np.float32(0.5), good_bits[1:]), floats="bits"), ValueError, r"must be 0.0 or 1.0 \(floats='bits'\)"),
    ("-1.0 under floats='bits'", lambda: zeley8.nr.attach("gCRC24A", -good_bits.astype(np.float64) + 0.0 * good_bits, floats="bits"), ValueError, "must be 0.0 or 1.0"),
    ("inf under floats='bits'", lambda: zeley8.nr.detach("gCRC24A", np.append(np.float16(np.inf), good_bits[1:]), floats="bits"), ValueError, "must be 0.0 or 1.0"),
    ("attach of LLRs", lambda: zeley8.nr.attach("gCRC24A", good_bits.astype(np.float32), floats="llr-positive-is-1"), ValueError, "attach takes bits to send: floats='bits' alone, not 'llr-positive-is-1'"),
    ("segment of LLRs", lambda: zeley8.nr.segment(nr_seg, nr_bits.astype(np.float32), floats="llr-positive-is-0"), ValueError, "segment takes bits to send: floats='bits' alone"),
    ("desegment of a NaN before the filler", lambda: zeley8.nr.desegment(nr_seg, np.where(np.arange(2080) == 1955, np.nan, nr_blocks).astype(np.float32), floats="llr-positive-is-1"), ValueError, "blocks must be LLRs, not NaN in the first K' = 1956 bits of each row; row 0 holds a NaN"),
    ("desegment of 0.5 before the filler", lambda: zeley8.nr.desegment(nr_seg, np.where(np.arange(2080) == 0, 0.5, np.abs(nr_blocks)), floats="bits"), ValueError, r"blocks must be 0.0 or 1.0 \(floats='bits'\) in the first K' = 1956 bits of each row; row 0"),
    ("big-endian bits", lambda: zeley8.nr.check("gCRC24A", good_bits.astype(">i4")), TypeError, "bits must hold integers or bools in the machine's byte order.*not format '>i'"),
    ("big-endian 2-byte bits", lambda: zeley8.nr.attach("gCRC24A", good_bits.astype(">u2")), TypeError, "machine's byte order.*not format '>H'"),
    ("datetime64 bits", lambda: zeley8.nr.attach("gCRC24A", np.zeros(64, "datetime64[s]")), TypeError, "bits must export its memory through the buffer protocol.*dtype 'M'"),
    ("bits of a list", lambda: zeley8.nr.check("gCRC24A", good_bits.tolist()), TypeError, "bits must support the buffer protocol"),
    ("bit value 2", lambda: zeley8.nr.attach("gCRC24A", np.where(good_bits == 1, 2, 0).astype(np.uint8)), ValueError, "bits must be 0 or 1; row 0"),
    ("bit value 2 last of 70", lambda: zeley8.nr.check("gCRC24A", np.append(np.zeros(69, np.uint8), 2)), ValueError, "bits must be 0 or 1"),
    ("bit value 3 first of 70", lambda: zeley8.nr.check("gCRC24A", np.append(np.uint8(3), np.zeros(69, np.uint8))), ValueError, "bits must be 0 or 1"),
    ("bit value -1", lambda: zeley8.nr.check("gCRC24A", -good_bits.astype(np.int32)), ValueError, "bits must be 0 or 1"),
    ("bool bit byte 2", lambda: zeley8.nr.check("gCRC24A", np.full(64, 2, np.uint8).view(np.bool_)), ValueError, "bits must be 0 or 1"),
    ("bit value 2 in row 3", lambda: zeley8.nr.check("gCRC24A", np.pad(np.full((1, 64), 2, np.uint8), ((3, 0), (0, 0)))), ValueError, "row 3 holds another value"),
    ("non-contiguous bit rows", lambda: zeley8.nr.check("gCRC24A", np.zeros((4, 64), np.uint8)[:, ::2]), TypeError, "bits must be C-contiguous"),
    ("0-D bits", lambda: zeley8.nr.check("gCRC24A", np.uint8(1)), ValueError, r"bits must be blocks of bits \[\.\.\., n\], 1-D for one block, not 0-D"),
    ("detach of fewer bits than parity", lambda: zeley8.nr.detach("gCRC16", np.zeros((3, 15), np.uint8)), ValueError, "bits must hold at least the 16 parity bits"),
    ("detach of a bit 2", lambda: zeley8.nr.detach("gCRC16", np.full((2, 2, 20), 2, np.uint8)), ValueError, "bits must be 0 or 1; row 0"),
    ("detach of a mask beyond the parity", lambda: zeley8.nr.detach("gCRC6", good_bits, mask=64), ValueError, r"mask must be in 0 .. 2\*\*6 - 1"),
    ("fewer bits than parity", lambda: zeley8.nr.check("gCRC24A", good_bits[:23]), ValueError, "bits must hold at least the 24 parity bits"),
    ("mask beyond the parity", lambda: zeley8.nr.attach("gCRC16", good_bits, mask=0x10000), ValueError, r"mask must be in 0 .. 2\*\*16 - 1"),
    ("mask of 2**64", lambda: zeley8.nr.check("gCRC16", good_bits, mask=2**64), ValueError, r"mask must be in 0 .. 2\*\*64 - 1"),
    ("mask beyond the parity, no blocks", lambda: zeley8.nr.attach("gCRC16", np.zeros((0, 5), np.uint8), mask=0x10000), ValueError, "mask must be in"),
    ("nr with a reflected model", lambda: zeley8.nr.attach("CRC-32", good_bits), ValueError, "model CRC-32/ISO-HDLC reflects its input"),
    ("attach with a reflected model, no blocks", lambda: zeley8.nr.attach("CRC-32", np.zeros((0, 5), np.uint8)), ValueError, "model CRC-32/ISO-HDLC reflects its input"),
    ("check with a reflected model, no blocks", lambda: zeley8.nr.check("CRC-32", np.zeros((0, 40), np.uint8)), ValueError, "model CRC-32/ISO-HDLC reflects its input"),
    ("codeword of width 12", lambda: zeley8.append_crc("CRC-12/UMTS", b""), ValueError, "model CRC-12/UMTS has width 12"),
    ("codeword of refin != refout", lambda: zeley8.check_codeword(zeley8.Model(16, 0x1021, refin=True, name="mixed"), bytes(4)), ValueError, r"model mixed .*\(refin != refout\)"),
    ("codeword shorter than its CRC", lambda: zeley8.check_codeword("CRC-32", b"abc"), ValueError, "codeword must hold at least the model's 4 CRC bytes"),
    ("codeword of a str", lambda: zeley8.check_codeword("CRC-32", "abcd"), TypeError, "codeword must support the buffer protocol"),
    ("append_crc data of a str", lambda: zeley8.append_crc("CRC-32", "abcd"), TypeError, "data must support the buffer protocol"),
    ("crc_many of one message", lambda: zeley8.crc_many("CRC-32", b"abc"), TypeError, "messages must be a sequence of bytes-like objects or a 2-D buffer .*not a 1-D buffer"),
    ("crc_many of 3-D rows", lambda: zeley8.crc_many("CRC-32", np.zeros((2, 2, 4), np.uint8)), TypeError, "not a 3-D buffer"),
    ("crc_many of non-contiguous rows", lambda: zeley8.crc_many("CRC-32", np.zeros((4, 8), np.uint8)[:, ::2]), TypeError, "messages must be C-contiguous"),
    ("crc_many of an int", lambda: zeley8.crc_many("CRC-32", 5), TypeError, "messages must be a sequence of bytes-like objects .* not int"),
    ("crc_many of a str message", lambda: zeley8.crc_many("CRC-32", [b"a", "b"]), TypeError, r"messages\[1\] must support the buffer protocol .* not str"),
    ("crc_many of a non-contiguous message", lambda: zeley8.crc_many("CRC-32", [b"", np.zeros(8, np.uint8)[::2]]), TypeError, r"messages\[1\] must be C-contiguous"),
    ("segmentation where K' is not whole", lambda: zeley8.nr.segmentation(7616, 0.2), ValueError, "A = 7616 at rate 1/5 has no code-block segmentation"),
    ("segmentation of 0 bits", lambda: zeley8.nr.segmentation(0, 0.5), ValueError, "A must be in 1 .. 2147483647, not 0"),
    ("segmentation of 2**31 bits", lambda: zeley8.nr.segmentation(2**31, 0.5), ValueError, "A must be in 1 .. 2147483647"),
    ("segmentation of a float A", lambda: zeley8.nr.segmentation(100.0, 0.5), TypeError, "A must be an int, not float"),
    ("rate 0", lambda: zeley8.nr.segmentation(100, 0.0), ValueError, r"rate must be in \(0, 1\], not 0.0"),
    ("rate above 1", lambda: zeley8.nr.segmentation(100, (5, 4)), ValueError, r"rate must be in \(0, 1\], not \(5, 4\)"),
    ("negative rate", lambda: zeley8.nr.segmentation(100, (-1, 2)), ValueError, r"rate must be in \(0, 1\]"),
    ("rate nan", lambda: zeley8.nr.segmentation(100, float("nan")), ValueError, r"rate must be in \(0, 1\], not nan"),
    ("rate of denominator 0", lambda: zeley8.nr.segmentation(100, (1, 0)), ValueError, r"rate must be in \(0, 1\]"),
    ("rate of a str", lambda: zeley8.nr.segmentation(100, "1/2"), TypeError, r"rate must be a float or a \(num, den\) pair of ints, not str"),
    ("rate of float terms", lambda: zeley8.nr.segmentation(100, (1.0, 2)), TypeError, "rate's numerator must be an int, not float"),
    ("rate of terms beyond 32 bits", lambda: zeley8.nr.segmentation(100, 0.1234567891), ValueError, "rate 0.1234567891 is 1234567891/10000000000: .* terms in 0 .. 2\\*\\*32 - 1"),
    ("segment of a plain tuple", lambda: zeley8.nr.segment(tuple(nr_seg), nr_bits), TypeError, "seg must be a zeley8.nr.Segmentation .* not tuple"),
    ("segment of a changed segmentation", lambda: zeley8.nr.segment(nr_seg._replace(F=nr_seg.F + 1), nr_bits), ValueError, "seg Segmentation.* is not what zeley8.nr.segmentation gives"),
    ("segment of a segmentation of a str", lambda: zeley8.nr.segment(nr_seg._replace(K="1"), nr_bits), TypeError, "seg.K must be an int, not str"),
    ("segment of a segmentation beyond 32 bits", lambda: zeley8.nr.segment(nr_seg._replace(A=2**40), nr_bits), ValueError, "is not what zeley8.nr.segmentation gives"),
    ("segment of too few bits", lambda: zeley8.nr.segment(nr_seg, nr_bits[1:]), ValueError, "bits must be 1-D, the transport block's A = 3840 bits"),
    ("segment of 2-D bits", lambda: zeley8.nr.segment(nr_seg, nr_bits.reshape(1, -1)), ValueError, "bits must be 1-D"),
    ("segment of a bit 2", lambda: zeley8.nr.segment(nr_seg, nr_bits * 2), ValueError, "bits must be 0 or 1"),
    ("segment of float bits", lambda: zeley8.nr.segment(nr_seg, nr_bits.astype(np.float32)), TypeError, r"bits holds floats \(format 'f'\)"),
    ("desegment of a row too few", lambda: zeley8.nr.desegment(nr_seg, nr_blocks[:1]), ValueError, "blocks must be 2-D, C = 2 rows of K = 2080 or K' = 1956 bits"),
    ("desegment of rows of another length", lambda: zeley8.nr.desegment(nr_seg, np.zeros((2, 2000), np.int8)), ValueError, "blocks must be 2-D, C = 2 rows"),
    ("desegment of non-contiguous rows", lambda: zeley8.nr.desegment(nr_seg, nr_blocks[:, ::-1]), TypeError, "blocks must be C-contiguous"),
    ("desegment of a -1 before the filler", lambda: zeley8.nr.desegment(nr_seg, np.where(np.arange(2080) == 1955, -1, nr_blocks).astype(np.int8)), ValueError, "blocks must be 0 or 1 in the first K' = 1956 bits of each row; row 0"),
    ("desegment of float blocks", lambda: zeley8.nr.desegment(nr_seg, nr_blocks.astype(float)), TypeError, r"blocks holds floats \(format 'd'\): pass floats="),
]


@pytest.mark.parametrize("call,error,match", [case[1:] for case in BAD_INPUTS], ids=[case[0] for case in BAD_INPUTS])
def test_bad_input_raises(call, error, match):
    with pytest.raises(error, match=match):
        call()


# --- type stubs ----------------------------------------------------------------------------

PACKAGE_DIR = Path(zeley8.__file__).resolve().parent


def stub_members(body):
    """The names a stub's module or class body defines: functions, classes,
    annotated or assigned names and re-exports (`from . import x as x`), each
    with its function node (or None)."""
    members = {}
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            members[node.name] = node
        elif isinstance(node, ast.AnnAssign):
            members[node.target.id] = None
        elif isinstance(node, ast.Assign):
            members.update((target.id, None) for target in node.targets)
        elif isinstance(node, ast.ImportFrom):
            members.update((alias.name, None) for alias in node.names if alias.asname == alias.name)
    return members


def public(names):
    return {name for name in names if not name.startswith("_")}


def stub_parameters(function):
    """Parameter names, a '*' before the keyword-only ones."""
    arguments = function.args
    names = [a.arg for a in arguments.posonlyargs + arguments.args]
    return names + (["*"] + [a.arg for a in arguments.kwonlyargs] if arguments.kwonlyargs else [])


def runtime_parameters(function):
    """The same from the function's signature, or from the first line of a
    pybind11 docstring: "name(a: T, *, b: T = None) -> R"."""
    try:
        parameters = list(inspect.signature(function).parameters.values())
    except ValueError:
        first = function.__doc__.splitlines()[0]
        inside = first[first.index("(") + 1:first.rindex(")")]
        return [parameter.split(":")[0] for parameter in inside.split(", ")] if inside else []
    names = []
    for p in parameters:
        if p.kind == p.KEYWORD_ONLY and "*" not in names:
            names.append("*")
        names.append(p.name)
    return names


STUBBED = [(zeley8, "__init__.pyi"), (zeley8.nr, "nr.pyi")]


@pytest.mark.parametrize("module,stub", STUBBED, ids=[stub for _, stub in STUBBED])
def test_stub_names_the_public_api(module, stub):
    """The installed stub names every public name of the module, and no
    other; each function and class member with the parameters it has."""
    tree = ast.parse((PACKAGE_DIR / stub).read_text())
    members = stub_members(tree.body)
    assert public(members) == public(dir(module))
    if module is zeley8:
        stub_all = next(node.value for node in tree.body if isinstance(node, ast.Assign) and node.targets[0].id == "__all__")
        assert ast.literal_eval(stub_all) == zeley8.__all__ and set(zeley8.__all__) == public(dir(module))
        assert "__version__" in members
    for name, node in members.items():
        if isinstance(node, ast.FunctionDef) and not name.startswith("_"):
            assert stub_parameters(node) == runtime_parameters(getattr(module, name)), name
        if isinstance(node, ast.ClassDef):
            cls = getattr(module, name)
            methods = stub_members(node.body)
            if any(isinstance(base, ast.Name) and base.id == "NamedTuple" for base in node.bases):
                # A named tuple's stub lists its fields, in order; tuple's methods come with it.
                assert tuple(methods) == cls._fields and issubclass(cls, tuple), name
                assert public(methods) | public(dir(tuple)) == public(dir(cls)), name
                continue
            assert public(methods) == public(dir(cls)), name
            for method_name, method in methods.items():
                if method_name in public(methods) | {"__init__"} and not method.decorator_list:
                    assert stub_parameters(method) == runtime_parameters(getattr(cls, method_name)), (name, method_name)
                if method.decorator_list:
                    assert isinstance(vars(cls)[method_name], property), (name, method_name)


def test_stubs_are_installed_with_their_marker():
    assert (PACKAGE_DIR / "py.typed").is_file()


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
