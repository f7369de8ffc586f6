# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
"""Tests of the zelcrc command-line tool, run by CTest through pytest.

Environment: ZELCRC (the tool), ZELCRC_EMULATOR (e.g. wine, for a cross
build), ZELCRC_WITHOUT_CLMUL (directory of a libzelcore reporting no
processor feature), ZELCRC_CORRUPT_CRC (preload library making zelsCRC_8u
wrong), ZELCRC_EXPECTED_VERSION (the --version text of this build),
ZELCRC_MAN (the man page), ZELCRC_CATALOGUE and ZELCRC_CATALOGUE_3GPP (the
data files the catalogue is generated from).

Conformance comes from tools this project did not write: rhash and
python3-crcmod for byte-stream CRCs, and the definition of a CRC over bits
(below) for --bits."""

import fcntl
import hashlib
import os
import platform
import pty
import random
import re
import resource
import select
import shlex
import shutil
import struct
import subprocess
import termios
import threading
import time
from dataclasses import dataclass, field

import crcmod
import pytest

TOOL = shlex.split(os.environ.get("ZELCRC_EMULATOR", "")) + [os.environ["ZELCRC"]]
ON_WINE = bool(os.environ.get("ZELCRC_EMULATOR"))
posix_only = pytest.mark.skipif(ON_WINE, reason="needs a POSIX file system or loader")
DIGITS = b"123456789"
BIG_SIZE = 3 * 1048576 + 123  # several of the tool's 1 MiB blocks


def run(args, stdin=b"", cwd=None, env=None, merged=False, timeout=120):
    return subprocess.run(TOOL + args, input=stdin, cwd=cwd, capture_output=not merged,
                          stdout=subprocess.PIPE if merged else None,
                          stderr=subprocess.STDOUT if merged else None,
                          env=None if env is None else {**os.environ, **env}, timeout=timeout)


# ---- independent references -------------------------------------------------

def reflect(value, width):
    return int(format(value, f"0{width}b")[::-1], 2)


class Crcmod:
    """A model of any width 1 to 64 through crcmod, which takes degrees 8,
    16, 24, 32 and 64: the polynomial raised by x^s (s = degree - width)
    keeps the register in the top `width` bits of crcmod's when not
    reflected, and in the low `width` bits when reflected (crcmod reflects
    its whole register); a refout other than refin reflects the result."""

    def __init__(self, width, poly, init, refin, refout, xorout):
        degree = min(d for d in (8, 16, 24, 32, 64) if d >= width)
        self.shift = 0 if refin else degree - width
        start = reflect(init, width) if refin else init << self.shift
        self.crc = crcmod.Crc(poly << (degree - width) | 1 << degree, initCrc=start, rev=refin, xorOut=0)
        self.width, self.reflect_out, self.xorout = width, refin != refout, xorout

    def of(self, *pieces):
        crc = self.crc.copy()
        for piece in pieces:
            crc.update(piece)
        value = crc.crcValue >> self.shift
        return (reflect(value, self.width) if self.reflect_out else value) ^ self.xorout


# the -m name of a model rhash computes, and rhash's option for it
RHASH = {"CRC-32": "--crc32", "CRC32": "--crc32", "crc-32c": "--crc32c", "CRC32C": "--crc32c"}


def crc_of_bits(width, poly, init, xorout, data, bits):
    """The CRC of the first `bits` bits, bit 0 being the most significant bit
    of data[0]: the register shifts each bit in at its top."""
    mask = (1 << width) - 1
    reg = init
    for i in range(bits):
        top = (reg >> (width - 1) & 1) ^ (data[i // 8] >> (7 - i % 8) & 1)
        reg = (reg << 1) & mask
        if top:
            reg ^= poly
    return reg ^ xorout


# ---- files ------------------------------------------------------------------

FILES = {
    "digits": DIGITS,
    "empty": b"",
    "hello": b"hello\n",
    "sp ace": DIGITS,
    "-dash": DIGITS,
    "файл.bin": DIGITS,
    "日本語.txt": b"hello\n",
}
POSIX_NAMES = {"a\nb": DIGITS, "c\\d": DIGITS, "e\rf": DIGITS}


@pytest.fixture(scope="module")
def work(tmp_path_factory):
    path = tmp_path_factory.mktemp("zelcrc")
    files = dict(FILES, **({} if ON_WINE else POSIX_NAMES))
    files["big"] = random.Random(7).randbytes(BIG_SIZE)
    for name, data in files.items():
        (path / name).write_bytes(data)
    (path / "directory").mkdir()
    return path


# ---- the table of cases -----------------------------------------------------

@dataclass
class Case:
    args: list
    out: str = ""
    status: int = 0
    err: str = ""  # a fragment of standard error
    stdin: bytes = b""
    posix: bool = False
    id: str = field(default="")


CRC32_DIGITS = "cbf43926"
CRC32 = crcmod.mkCrcFun(0x104C11DB7, initCrc=0, rev=True, xorOut=0xFFFFFFFF)
CRC16_LIBRARY = crcmod.mkCrcFun(0x11023, initCrc=0, rev=False, xorOut=0)  # the fixed crc16
CRC24B = crcmod.mkCrcFun(0x1800063, initCrc=0, rev=False, xorOut=0)
MODEL_24 = "width=24 poly=0x864cfb init=0 refin=false refout=false xorout=0"
TAG_24 = "width=24 poly=0x864cfb init=0x000000 refin=false refout=false xorout=0x000000"
# CRC-64/XZ, in decimal where the notation allows it
MODEL_64 = f"width=64 poly=0x42F0E1EBA9EA3693 init={2**64 - 1} refin=true refout=true xorout=0xffffffffffffffff"
TAG_64 = "width=64 poly=0x42f0e1eba9ea3693 init=0xffffffffffffffff refin=true refout=true xorout=0xffffffffffffffff"

CASES = [
    # which CRC
    Case(["digits"], f"{CRC32_DIGITS}  digits\n", id="default CRC-32"),
    Case(["-s", "123456789"], f'{CRC32_DIGITS}  "123456789"\n', id="string"),
    Case(["-s123456789", "-s", ""], f'{CRC32_DIGITS}  "123456789"\n00000000  ""\n', id="attached value, empty"),
    Case(["-pxmodem"], status=2, err="unknown option -- 'p'", id="old -p"),
    Case(["-mxmodem", "digits"], "31c3  digits\n", id="alias attached"),
    Case(["--mod=CRC-16/xmodem", "digits"], "31c3  digits\n", id="long abbreviated, any case"),
    Case(["-m", "gcrc24a", "digits"], "cde703  digits\n", id="3GPP name"),
    Case(["-m", MODEL_24, "digits"], "cde703  digits\n", id="parameters"),
    Case(["-m", "xorout=0 refout=false refin=false init=0 poly=0x864cfb width=24 check=0xcde703 residue=0 "
          'name="CRC-24/LTE-A"', "digits"], "cde703  digits\n", id="parameters any order"),
    Case(["-m", "width=5 poly=0x05 init=0x1f refin=true refout=true xorout=0x1f", "digits"], "19  digits\n",
         id="width 5"),
    Case(["--poly", "0x11021", "--init", "0xffff", "digits"], "29b1  digits\n", id="library convention"),
    Case(["--poly=104C11DB7", "--init=FFFFFFFF", "digits"], "0376e6e7  digits\n", id="library convention 32"),
    Case(["--fixed", "crc16", "digits"], f"{CRC16_LIBRARY(DIGITS):04x}  digits\n", id="fixed crc16"),
    Case(["--fixed=CRC24C", "digits", "big", "empty"], None, id="fixed several"),
    # inputs and names
    Case(["-m", "xmodem", "-s", "x", "-", "hello"], None, stdin=DIGITS, id="inputs in order"),
    Case([], f"{CRC32_DIGITS}  -\n", stdin=DIGITS, id="standard input"),
    Case(["--", "-dash"], f"{CRC32_DIGITS}  -dash\n", id="double dash"),
    Case(["sp ace", "файл.bin", "日本語.txt"], f"{CRC32_DIGITS}  sp ace\n{CRC32_DIGITS}  файл.bin\n{CRC32(FILES['日本語.txt']):08x}  日本語.txt\n",
         id="unicode names"),
    Case(["a\nb", "c\\d", "e\rf"], f"\\{CRC32_DIGITS}  a\\nb\n\\{CRC32_DIGITS}  c\\\\d\n\\{CRC32_DIGITS}  e\\rf\n",
         posix=True, id="escaped names"),
    Case(["--tag", "digits", "a\nb"], f"CRC-32/ISO-HDLC (digits) = {CRC32_DIGITS}\n"
         f"\\CRC-32/ISO-HDLC (a\\nb) = {CRC32_DIGITS}\n", posix=True, id="tag"),
    Case(["--tag", "-m", MODEL_24, "digits"], f"{TAG_24} (digits) = cde703\n", id="tag of parameters"),
    Case(["--tag", "-m", MODEL_64, "digits"], f"{TAG_64} (digits) = 995dc9bbdf1939fa\n", id="tag of parameters 64"),
    Case(["-m", "width=64 poly=0x42f0e1eba9ea3693 init=0xffffffffffffffff refin=true refout=true "
          "xorout=0xffffffffffffffff check=0x995dc9bbdf1939fb", "digits"], status=2,
         err="check=0x995dc9bbdf1939fb, but these parameters give 0x995dc9bbdf1939fa", id="check verified 64"),
    Case(["--tag", "-m", TAG_24 + ' name="a \\"b\\" (c)"', "digits"], f'{TAG_24} name="a \\"b\\" (c)" (digits) = cde703\n',
         id="tag of a name with quotes"),
    Case(["--tag", "--max-bytes", "4", "digits"], f"CRC-32/ISO-HDLC max-bytes=4 (digits) = {CRC32(DIGITS[:4]):08x}\n",
         id="tag records max bytes"),
    Case(["--tag", "-m", "gCRC24A", "--bits", "68", "--max-bytes", "9", "digits"],
         f"CRC-24/LTE-A bits=68 max-bytes=9 (digits) = {crc_of_bits(24, 0x864CFB, 0, 0, DIGITS, 68):06x}\n",
         id="tag records bits"),
    Case(["--tag", "--fixed", "crc16", "--bits-lsb-first", "68", "digits"],
         f"CRC16 bits-lsb-first=68 (digits) = {CRC16_LIBRARY(DIGITS[:8] + bytes([DIGITS[8] & 0xF])):04x}\n",
         id="tag records bits lsb first"),
    Case(["--tag", "--fixed", "crc24b", "digits"], f"CRC24B (digits) = {CRC24B(DIGITS):06x}\n", id="tag of fixed"),
    Case(["--max-bytes", "4", "digits", "-s", "123456789"],
         f"{CRC32(DIGITS[:4]):08x}  digits\n{CRC32(DIGITS[:4]):08x}  \"123456789\"\n", id="max bytes"),
    # bits
    Case(["--bits", "72", "-m", "CRC-24/LTE-A", "digits"], "cde703  digits\n", id="bits whole"),
    Case(["--bits", "100", "-m", "xmodem", "digits", "-s", "1234567890123"], None, status=1,
         err="digits: 72 bits, fewer than the 100 asked for", id="bits short input goes on"),
    # bit i is bit i % 8 of byte i / 8: 68 bits are 8 bytes and the low 4 bits of the ninth
    Case(["--fixed", "crc16", "--bits-lsb-first", "68", "digits"],
         f"{CRC16_LIBRARY(DIGITS[:8] + bytes([DIGITS[8] & 0xF])):04x}  digits\n", id="bits lsb first"),
    # usage errors
    Case(["--bogus"], status=2, err="unknown or ambiguous option '--bogus'", id="unknown option"),
    Case(["--bit", "3"], status=2, err="ambiguous option '--bit'", id="ambiguous"),
    Case(["-m"], status=2, err="--model needs a value", id="missing value"),
    Case(["-m", "nope"], status=2, err="--model: unknown model 'nope'", id="unknown model"),
    Case(["-m", "width=16 poly=0x1021"], status=2, err="missing init= refin= refout= xorout=", id="fields missing"),
    Case(["-m", "width=16 poly=0x11021 init=0 refin=false refout=false xorout=0"], status=2,
         err="leaves out the x^width term", id="catalogue poly with top term"),
    Case(["-m", MODEL_24 + " check=0x123456"], status=2, err="check=0x123456, but these parameters give 0xcde703",
         id="check verified"),
    Case(["-m", "width=5 poly=0x05 init=0x1f refin=true refout=true xorout=0x1f residue=0x19"], status=2,
         err="residue=0x19, but these parameters give 0x06", id="wrong residue"),
    Case(["-m", MODEL_24 + " colour=red"], status=2, err="unknown field colour=", id="unknown field"),
    Case(["-m", "width=65 poly=0x1 init=0 refin=false refout=false xorout=0"], status=2, err="widths 1 to 64",
         id="width 65"),
    Case(["-m", "width=0 poly=0x0 init=0 refin=false refout=false xorout=0"], status=2, err="widths 1 to 64",
         id="width 0"),
    Case(["-m", "width=64 poly=0x10000000000000000 init=0 refin=false refout=false xorout=0"], status=2,
         err="poly= needs a number of at most 64 bits", id="poly beyond 64 bits"),
    Case(["-m", "width=40 poly=0x10000000000 init=0 refin=false refout=false xorout=0"], status=2,
         err="leaves out the x^width term", id="poly with top term 40"),
    Case(["-m", "width=48 poly=0x1 init=0x1000000000000 refin=false refout=false xorout=0"], status=2,
         err="must fit in width=48 bits", id="init too wide 48"),
    Case(["--poly", "0x1021"], status=2, err="--poly 0x1021 has degree 12; the library takes 8, 16, 24 or 32, "
         "the x^n term included (did you mean --poly 0x11021", id="poly hint"),
    Case(["--poly", "0x1234"], status=2, err="--poly 0x1234 has degree 12", id="poly degree"),
    Case(["--poly", "0x3FFFF"], status=2, err="has degree 17; the library takes 8, 16, 24 or 32, the x^n term "
         "included\n", id="poly no hint"),
    Case(["--poly", "0x11021", "--init", "0x10000"], status=2, err="more bits than --poly's degree 16",
         id="init too wide"),
    Case(["--init", "1"], status=2, err="--init needs --poly", id="init alone"),
    Case(["--poly", "0x11021", "-m", "xmodem"], status=2, err="exclude each other", id="two CRCs"),
    Case(["-m", "xmodem", "--poly", "0x11021"], status=2, err="--model and --poly exclude each other",
         id="two CRCs other order"),
    Case(["-m", "xmodem", "-m", "arc"], status=2, err="--model given twice", id="model twice"),
    Case(["--fixed", "crc32"], status=2, err="unknown fixed function 'crc32'", id="unknown fixed"),
    Case(["--bits", "8", "digits"], status=2, err="--bits needs a model that is not reflected", id="bits reflected"),
    Case(["--bits", "8", "--fixed", "crc16"], status=2, err="--bits-lsb-first", id="bits with fixed"),
    Case(["--bits-lsb-first", "8"], status=2, err="--bits-lsb-first needs --fixed", id="lsb without fixed"),
    Case(["--max-bytes", "1X"], status=2, err="--max-bytes needs a whole number", id="bad size"),
    Case(["--max-bytes", "1.5K"], status=2, err="K, M, G or T after it, not '1.5K'\n", id="bad size quoted whole"),
    Case(["--max-bytes", "16777216T"], status=2, err="--max-bytes '16777216T' is out of range: the most is "
         "18446744073709551615", id="size out of range by suffix"),
    Case(["--bits", "18446744073709551616"], status=2, err="--bits '18446744073709551616' is out of range",
         id="count out of range"),
    Case(["--max-bytes", "18446744073709551615", "digits"], f"{CRC32_DIGITS}  digits\n", id="size at the most"),
    Case(["-m", "width=99999999999999999999 poly=0x1 init=0 refin=false refout=false xorout=0"], status=2,
         err="width=99999999999999999999: the library takes widths 1 to 64", id="width out of range"),
    Case(["-m", MODEL_24 + ' name="a\\qb"'], status=2, err="name= holds an escape other than", id="bad escape in name"),
    Case(["-j", "0"], status=2, err="--jobs needs 1 thread or more", id="no jobs"),
    Case(["-j", "1025"], status=2, err="--jobs '1025' is out of range: the most is 1024", id="too many jobs"),
    Case(["-j", "3", "digits"], f"{CRC32_DIGITS}  digits\n", id="jobs on a small file"),
    Case(["-j", "4", "-"], f"{CRC32_DIGITS}  -\n", stdin=DIGITS, id="jobs on standard input"),
    Case(["--quiet", "digits"], status=2, err="--quiet means nothing without -c", id="quiet without check"),
    Case(["digits", "--ignore-missing", "-w"], status=2, err="--ignore-missing means nothing without -c",
         id="ignore missing without check"),
    Case(["--list", "--status"], status=2, err="--list takes no other arguments", id="list with status"),
    Case(["--list", "digits"], status=2, err="--list takes no other arguments", id="list with input"),
    Case(["-c", "--tag"], status=2, err="--tag means nothing when checking", id="check with tag"),
    Case(["--self-test", "--list"], status=2, err="exclude each other", id="two modes"),
    # unreadable inputs
    Case(["missing", "digits"], f"{CRC32_DIGITS}  digits\n", status=1, err="missing: No such file or directory",
         id="missing file goes on"),
    Case(["directory", "digits"], f"{CRC32_DIGITS}  digits\n", status=1, err="zelcrc: directory: Is a directory\n",
         id="directory"),
]


def expected_out(case, work):
    """The few outputs computed here: fixed functions on random data and the
    order of mixed inputs."""
    if case.id == "fixed several":
        fun = crcmod.mkCrcFun(0x1B2B117, initCrc=0, rev=False, xorOut=0)
        return "".join(f"{fun((work / n).read_bytes()):06x}  {n}\n" for n in ("digits", "big", "empty"))
    if case.id == "bits short input goes on":
        return f"{crc_of_bits(16, 0x1021, 0, 0, b'1234567890123', 100):04x}  \"1234567890123\"\n"
    if case.id == "inputs in order":
        fun = crcmod.mkCrcFun(0x11021, initCrc=0, rev=False, xorOut=0)
        return f'{fun(b"x"):04x}  "x"\n31c3  -\n{fun(b"hello" + bytes([10])):04x}  hello\n'
    return case.out


@pytest.mark.parametrize("case", CASES, ids=[c.id for c in CASES])
def test_case(case, work):
    if case.posix and ON_WINE:
        pytest.skip("POSIX only")
    result = run(case.args, stdin=case.stdin, cwd=work)
    out = expected_out(case, work)
    if out is not None:
        assert result.stdout.decode() == out
    assert result.returncode == case.status, result.stderr
    if case.err:
        assert case.err in result.stderr.decode().replace("\r\n", "\n")
    if case.status == 2:
        assert result.stdout == b"" and "Try 'zelcrc --help'" in result.stderr.decode()


# ---- against independent tools ----------------------------------------------

# ---- the catalogue's data files ---------------------------------------------

def published_catalogue():
    """The data files the catalogue is generated from: models (name -> their
    fields as written, and the line) and aliases (alias -> model, and the
    check the line states or None)."""
    models, aliases = {}, {}
    for path in (os.environ["ZELCRC_CATALOGUE"], os.environ["ZELCRC_CATALOGUE_3GPP"]):
        with open(path, encoding="utf-8") as catalogue:
            for line in catalogue:
                line = line.strip()
                if line.startswith("width="):
                    fields = dict(f.split("=", 1) for f in shlex.split(line))
                    models[fields["name"]] = (fields, line)
                elif line.startswith("alias "):
                    alias, target = line[len("alias "):].split(" = ")
                    model, *rest = target.split()
                    aliases[alias] = (model, dict(f.split("=") for f in rest).get("check"))
    return models, aliases


PUBLISHED_MODELS, PUBLISHED_ALIASES = published_catalogue()


def published_checks():
    """Every name and alias -> (width, check): the check its own line states;
    a model whose line states none (3GPP's) takes that of an alias line."""
    stated = {name: fields["check"] for name, (fields, _) in PUBLISHED_MODELS.items() if "check" in fields}
    for model, check in PUBLISHED_ALIASES.values():
        if check is not None:
            stated.setdefault(model, check)
    table = {name: (int(fields["width"]), int(stated[name], 16)) for name, (fields, _) in PUBLISHED_MODELS.items()}
    for alias, (model, check) in PUBLISHED_ALIASES.items():
        table[alias] = (table[model][0], int(check, 16) if check else table[model][1])
    return table


PUBLISHED_CHECKS = published_checks()


def published_oracle(fields):
    """crcmod for a model of the data files.  init=onesN (CRC-24/NR-DCI) is
    the register that N one bits leave, from 0."""
    width, poly = int(fields["width"]), int(fields["poly"], 16)
    refin, refout, xorout = fields["refin"] == "true", fields["refout"] == "true", int(fields["xorout"], 16)
    init = fields["init"]
    if init.startswith("ones"):
        ones = int(init[len("ones"):])
        assert ones % 8 == 0 and not refin
        init = Crcmod(width, poly, 0, False, False, 0).of(b"\xff" * (ones // 8))
    else:
        init = int(init, 16)
    return Crcmod(width, poly, init, refin, refout, xorout)


def wine_sample(names):
    """All of the names natively; under wine, where every start of zelcrc.exe
    costs about a second, every sixth (the native run covers the rest)."""
    names = list(names)
    return names[::6] if ON_WINE else names


@pytest.mark.parametrize("name", wine_sample(PUBLISHED_CHECKS))
def test_catalogue_check_values(name):
    """Every model and alias of the data files gives the check they state on
    the nine digits, by name and, for a model, by its line of parameters."""
    width, check = PUBLISHED_CHECKS[name]
    want = f'{check:0{(width + 3) // 4}x}  "123456789"\n'
    result = run(["-m", name, "-s", "123456789"])
    assert (result.stdout.decode(), result.returncode) == (want, 0), result.stderr
    if name in PUBLISHED_MODELS and "ones" not in PUBLISHED_MODELS[name][1]:
        result = run(["-m", PUBLISHED_MODELS[name][1], "-s", "123456789"])
        assert (result.stdout.decode(), result.returncode) == (want, 0), result.stderr


# lengths about the block sizes where a CRC engine changes its path
RANDOM_LENGTHS = [1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65, 127, 128, 129, 255, 256, 257,
                  511, 512, 513, 1023, 1024, 1025, 4095, 4096, 4097, 65535, 65536, 65537]


@pytest.fixture(scope="module")
def random_files(work):
    generator = random.Random(11)
    names = []
    for length in RANDOM_LENGTHS:
        names.append(f"random-{length}")
        (work / names[-1]).write_bytes(generator.randbytes(length))
    return names


@pytest.mark.parametrize("name", wine_sample(PUBLISHED_MODELS))
def test_catalogue_against_crcmod(name, work, random_files):
    """Every model of the data files, by name and by its parameters, on
    random files and the large one, read as files and from standard input."""
    fields, line = PUBLISHED_MODELS[name]
    oracle = published_oracle(fields)
    digits = (int(fields["width"]) + 3) // 4
    names = ["empty", "digits", "big"] + random_files
    want = "".join(f"{oracle.of((work / n).read_bytes()):0{digits}x}  {n}\n" for n in names)
    models = [name] + ([] if "ones" in line else [line])
    for model in models:
        result = run(["-m", model] + names, cwd=work)
        assert (result.stdout.decode(), result.returncode) == (want, 0), (model, result.stderr)
    result = run(["-m", name], stdin=(work / "big").read_bytes())
    assert result.stdout.decode() == f"{oracle.of((work / 'big').read_bytes()):0{digits}x}  -\n"


@pytest.mark.parametrize("model", RHASH)
def test_against_rhash(model, work):
    names = ["empty", "digits", "hello", "big"]
    option = RHASH[model]
    rhash = subprocess.run(["rhash", option, "-p", "%{" + option[2:] + "}  %p\\n"] + names,
                           cwd=work, capture_output=True, timeout=60, check=True)
    assert len(rhash.stdout.splitlines()) == len(names)
    assert run(["-m", model] + names, cwd=work).stdout == rhash.stdout


BIT_MODELS = [
    ("CRC-24/LTE-A", (24, 0x864CFB, 0, 0)),
    ("xmodem", (16, 0x1021, 0, 0)),
    ("CRC-32/MPEG-2", (32, 0x04C11DB7, 0xFFFFFFFF, 0)),
    ("width=11 poly=0x621 init=0 refin=false refout=false xorout=0", (11, 0x621, 0, 0)),
    ("width=6 poly=0x2f init=0 refin=false refout=false xorout=0x3f", (6, 0x2F, 0, 0x3F)),
]


@pytest.mark.parametrize("model,params", BIT_MODELS, ids=[m for m, _ in BIT_MODELS])
def test_bits_in_standard_order(model, params, work):
    data = (work / "big").read_bytes()[:200]
    lengths = [1, 7, 8, 9, 68, 127, 128, 129, 1000, 1599, 1600]
    digits = (params[0] + 3) // 4
    for bits in lengths:
        result = run(["-m", model, "--bits", str(bits), "-"], stdin=data)
        assert result.stdout.decode() == f"{crc_of_bits(*params, data, bits):0{digits}x}  -\n", bits


def test_list_against_crcmod(work, tmp_path):
    """Every listed model has crcmod's CRC of the digits as its check, and zelcrc finds every name and alias (in lower
    case, in one -c run) and gives that check."""
    lines = run(["--list"]).stdout.decode().splitlines()
    assert len(lines) >= 10
    listing = ""
    for line in lines:
        name, aliases, params = line.split(maxsplit=2)
        fields = dict(f.split("=") for f in params.split())
        numbers = {key: int(fields[key], 16) for key in ("poly", "init", "xorout", "check")}
        oracle = Crcmod(int(fields["width"]), numbers["poly"], numbers["init"], fields["refin"] == "true",
                        fields["refout"] == "true", numbers["xorout"])
        assert oracle.of(DIGITS) == numbers["check"], name
        for label in [name] + ([] if aliases == "-" else aliases.split(",")):
            listing += f"{label.lower()} (digits) = {fields['check'][2:]}\n"
    (tmp_path / "sums").write_text(listing)
    result = run(["-c", str(tmp_path / "sums")], cwd=work)
    assert result.returncode == 0, result.stdout + result.stderr
    assert result.stdout.decode().count(": OK") == listing.count("\n")


def parameters(text):
    """'width=16 poly=0x1021 ... name="X"' -> {"width": 16, "poly": 0x1021, ...}"""
    fields = dict(f.split("=", 1) for f in text.split())
    return {k: v.strip('"') if k == "name" else v == "true" if v in ("true", "false") else int(v, 0)
            for k, v in fields.items()}


def test_list_matches_the_catalogue():
    """The published catalogue's every model, with its values and aliases."""
    listed = {}
    for line in run(["--list"]).stdout.decode().splitlines():
        name, aliases, params = line.split(maxsplit=2)
        listed[name] = (parameters(params), set() if aliases == "-" else set(aliases.split(",")))
    published, published_aliases = {}, {}
    with open(os.environ["ZELCRC_CATALOGUE"]) as catalogue:
        for line in catalogue:
            if line.startswith("width="):
                model = parameters(line)
                published[model.pop("name")] = model
            elif line.startswith("alias "):
                alias, name = line[len("alias "):].split(" = ")
                published_aliases.setdefault(name.strip(), set()).add(alias)
    assert len(published) > 100
    for name, model in published.items():
        assert listed[name][0] == model, name
        assert published_aliases.get(name, set()) <= listed[name][1], name


# ---- -c ---------------------------------------------------------------------

def test_check_reads_back_what_tag_and_plain_lines_wrote(work, tmp_path):
    names = ["digits", "empty", "big", "sp ace", "файл.bin"] + ([] if ON_WINE else ["a\nb", "c\\d"])
    tagged = run(["--tag"] + names, cwd=work).stdout
    tagged += run(["--tag", "-m", MODEL_24, "digits"], cwd=work).stdout
    tagged += run(["--tag", "-m", MODEL_64, "big", "digits"], cwd=work).stdout
    tagged += run(["--tag", "-m", "CRC-40/GSM", "big"], cwd=work).stdout
    tagged += run(["--tag", "--fixed", "crc24a", "big"], cwd=work).stdout
    plain = run(["-m", "crc-32c"] + names, cwd=work).stdout
    (tmp_path / "tagged").write_bytes(tagged)
    (tmp_path / "plain").write_bytes(plain.replace(b"\n", b"\r\n"))
    result = run(["-c", str(tmp_path / "tagged"), "--model=CRC-32C", str(tmp_path / "plain")], cwd=work)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.decode().splitlines()
    assert len(lines) == 2 * len(names) + 5 and all(line.endswith(": OK") for line in lines)
    if not ON_WINE:  # as sha256sum -c, escaped only for a newline
        assert "\\a\\nb: OK" in lines and "c\\d: OK" in lines


def test_check_reads_back_tags_of_any_name_and_extent(work, tmp_path):
    """Labels of parameter models named with blanks, parentheses, quotes,
    newlines and backslashes, and labels recording --bits, --bits-lsb-first
    and --max-bytes: -c needs no option to check them, and a changed record
    fails."""
    base = "width=16 poly=0x1021 init=0 refin=false refout=false xorout=0"
    runs = [["-m", base + ' name=q"(r)"'], ["-m", base + ' name="s (t) = u"'],
            ["-m", base + ' name="l\nm \\\\ \\" ("'], ["--max-bytes", "4"],
            ["-m", "CRC-24/LTE-A", "--bits", "68"], ["-m", "xmodem", "--bits", "12", "--max-bytes", "2"],
            ["--fixed", "crc16", "--bits-lsb-first", "68"]]
    tagged = b"".join(run(["--tag"] + args + ["digits", "big"], cwd=work).stdout for args in runs)
    assert tagged.count(b"\n") == 2 * len(runs)
    (tmp_path / "sums").write_bytes(tagged)
    result = run(["-c", str(tmp_path / "sums")], cwd=work)
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode() == "digits: OK\nbig: OK\n" * len(runs)
    (tmp_path / "sums").write_bytes(tagged.replace(b" max-bytes=4 ", b" max-bytes=5 "))
    result = run(["-c", str(tmp_path / "sums")], cwd=work)
    assert result.returncode == 1
    assert result.stdout.decode().count(": FAILED\n") == 2 and "1 computed CRC" not in result.stderr.decode()


def test_check_bits_judges_each_line_by_its_crc(work, tmp_path):
    """-c --bits takes a list of CRC-24/LTE-A lines whatever the CRC for
    untagged lines; a line of a reflected model is reported as not checked,
    not as unreadable, with -m or without."""
    lte = run(["--tag", "-m", "CRC-24/LTE-A", "digits"], cwd=work).stdout
    (tmp_path / "lte").write_bytes(lte)
    (tmp_path / "mixed").write_bytes(lte + run(["--tag", "digits"], cwd=work).stdout)
    result = run(["-c", "--bits", "72", str(tmp_path / "lte")], cwd=work, merged=True)
    assert (result.returncode, result.stdout) == (0, b"digits: OK\n")
    for choice in ([], ["-m", "xmodem"]):
        result = run(["-c", "--bits", "72"] + choice + [str(tmp_path / "mixed")], cwd=work, merged=True)
        assert result.returncode == 1
        assert result.stdout.decode().replace("\r\n", "\n") == (
            "digits: OK\n"
            "zelcrc: digits: not checked: --bits needs a model that is not reflected (refin=false refout=false), "
            "not CRC-32/ISO-HDLC\n"
            "zelcrc: WARNING: 1 line was not checked\n")


def test_check_reports_every_failure(work, tmp_path):
    listing = (f"{CRC32_DIGITS}  digits\n"
               "00000000  digits\n"
               f"{CRC32_DIGITS}  missing\n"
               "not a CRC line\n"
               "NOPE (digits) = 1234\n"
               f"CRC-16/XMODEM (digits) = 31c3\n")
    (tmp_path / "sums").write_text(listing)
    result = run(["--check", str(tmp_path / "sums")], cwd=work, merged=True)
    assert result.returncode == 1
    log = result.stdout.decode().replace("\r\n", "\n")
    assert re.fullmatch(r"digits: OK\n"
                        r"digits: FAILED\n"
                        r"zelcrc: missing: .*\n"
                        r"missing: FAILED open or read\n"
                        r"digits: OK\n"
                        r"zelcrc: WARNING: 2 lines are improperly formatted\n"
                        r"zelcrc: WARNING: 1 listed file could not be read\n"
                        r"zelcrc: WARNING: 1 computed CRC did NOT match\n", log), log


# Lists checked by sha256sum -c and by zelcrc -c side by side, each list
# written twice from one template: {S} and {H} the sums of digits and hello
# (SHA-256, CRC-32), {B} a wrong sum, {T} the tag (SHA256, CRC-32).  A row
# holds one template per list and the options; "-" reads the list from
# standard input.  With bom, zelcrc's lists start with a UTF-8 byte-order
# mark and sha256sum's do not: zelcrc takes the first line all the same.
@dataclass
class ListRow:
    id: str
    lists: list
    options: list = field(default_factory=list)
    bom: bool = False
    stdin: str = ""


LIST_ROWS = [
    ListRow("ok mismatch missing", ["{S}  digits\n{B}  hello\n{S}  missing\n{H} *hello\n"]),
    ListRow("byte-order mark", ["{S}  digits\n{B}  hello\n"], bom=True),
    ListRow("comment", ["# {B}  digits\n{S}  digits\n #{S}  digits\n"]),
    ListRow("leading blanks", ["  \t{S}  digits\n \\{H}  hello\n"]),
    ListRow("one blank", ["{S} digits\n{H}\thello\n"]),
    ListRow("one blank after two", ["{S}  digits\n{H} hello\n"]),
    ListRow("two blanks after one", ["{S} digits\n{H}  hello\n"]),
    ListRow("form kept across lists", ["{S}  digits\n", "{H} hello\n"]),
    ListRow("tags", ["{T} (digits) = {S}\n{T}(hello)= {H}\n{T} (digits)   =\t{B}\n {T} (hello) = {H}\n"
                     "{T} (digits) {S}\n"]),
    ListRow("bad escapes", ["\\{S}  dig\\its\n\\{S}  digits\\\n\\{S}  digits\n\\{T} (hello\\) = {H}\n"]),
    ListRow("blank lines and CRLF", ["{S}  digits\r\n   \n\n\t\r\n"]),
    ListRow("short and long sums", ["{S}0  digits\n{S}  digits\n{T} (hello) = {H}0\n"]),
    ListRow("no lines", ["junk\n", "{S}  digits\n"]),
    ListRow("quiet", ["{S}  digits\n{B}  hello\n{S}  missing\n"], ["--quiet"]),
    ListRow("status", ["{S}  digits\n{B}  hello\nx\n"], ["--status"]),
    ListRow("status ok", ["{S}  digits\nx\n"], ["--status"]),
    ListRow("status missing", ["{S}  missing\n"], ["--status"]),
    ListRow("status no lines", ["x\n"], ["--status"]),
    ListRow("strict", ["x\n{S}  digits\n", "{H}  hello\n"], ["--strict"]),
    ListRow("warn", ["x\n# c\n\n{S}  digits\n{S}  dig\n"], ["--warn"]),
    ListRow("warn then quiet", ["x\n{S}  digits\n{B}  hello\n"], ["-w", "--quiet"]),
    ListRow("quiet then warn", ["x\n{S}  digits\n"], ["--quiet", "-w"]),
    ListRow("status then warn", ["x\n{S}  digits\n"], ["--status", "--warn"]),
    ListRow("warn then status", ["x\n{S}  digits\n"], ["--warn", "--status"]),
    ListRow("ignore missing", ["{S}  missing\n{S}  digits\n"], ["--ignore-missing"]),
    ListRow("ignore missing only", ["{S}  missing\n"], ["--ignore-missing"]),
    ListRow("ignore missing status", ["{S}  missing\n"], ["--ignore-missing", "--status"]),
    ListRow("ignore missing strict", ["{S}  missing\nx\n{B}  hello\n"], ["--ignore-missing", "--strict"]),
    ListRow("standard input", ["-"], stdin="{S}  -\n{S}  digits\n"),
    ListRow("dash in a file", ["{S}  -\n"], stdin=""),
]


def sums(digest, tag):
    def fill(template):
        return (template.replace("{S}", digest(DIGITS)).replace("{H}", digest(b"hello\n"))
                .replace("{B}", "0" * len(digest(b""))).replace("{T}", tag))
    return fill


def normalized(text):
    """Messages of either tool in the same words; names unquoted."""
    text = text.replace("\r\n", "\n").replace("sha256sum: ", "zelcrc: ").replace("'", "")
    return text.replace("SHA256 checksum", "CRC").replace("checksum", "CRC")


def run_check(command, row, fill, tmp_path, bom):
    args = []
    for i, template in enumerate(row.lists):
        if template == "-":
            args.append("-")
            continue
        (tmp_path / f"list{i}").write_bytes(("\ufeff" if bom else "").encode() + fill(template).encode())
        args.append(str(tmp_path / f"list{i}"))
    result = subprocess.run(command + row.options + args, input=fill(row.stdin).encode(), cwd=tmp_path,
                            capture_output=True, timeout=60)
    return result.returncode, normalized(result.stdout.decode()), normalized(result.stderr.decode())


@pytest.mark.skipif(not shutil.which("sha256sum"), reason="needs GNU sha256sum")
@pytest.mark.parametrize("row", LIST_ROWS, ids=[r.id for r in LIST_ROWS])
def test_check_as_sha256sum(row, tmp_path):
    (tmp_path / "digits").write_bytes(DIGITS)
    (tmp_path / "hello").write_bytes(b"hello\n")
    sha = sums(lambda data: hashlib.sha256(data).hexdigest(), "SHA256")
    crc = sums(lambda data: f"{CRC32(data):08x}", "CRC-32")
    want = run_check(["sha256sum", "-c"], row, sha, tmp_path, False)
    got = run_check(TOOL + ["-c"], row, crc, tmp_path, row.bom)
    assert got == want


def test_check_reads_rhash_lists(work, tmp_path):
    """rhash's default lines of CRC-32 (SFV: name first, after a header of
    ; comments), its --bsd lines of CRC-32 and CRC-32C in one list, and its
    default lines of CRC-32C (sha256sum's form) with -m: every line by its
    own CRC, and a changed file fails in each."""
    names = ["digits", "hello", "sp ace", "файл.bin", "big"]
    def rhash(*options):
        return subprocess.run(["rhash", *options, *names], cwd=work, capture_output=True, timeout=60,
                              check=True).stdout
    lists = {"sfv": rhash("--crc32"), "bsd": rhash("--bsd", "--crc32", "--crc32c"), "plain32c": rhash("--crc32c")}
    assert lists["sfv"].startswith(b"; ") and b"CRC32C (digits) = e3069283" in lists["bsd"]
    for name, text in lists.items():
        (tmp_path / name).write_bytes(text)
    checked = tmp_path / "checked"
    checked.mkdir()
    for name in names:
        shutil.copy(work / name, checked / name)
    def check(*args):
        result = run(["-c", *args], cwd=checked)
        return result.returncode, result.stdout.decode().replace("\r\n", "\n"), result.stderr
    ok = "".join(f"{name}: OK\n" for name in names)
    both = "".join(f"{name}: OK\n" * 2 for name in names)
    assert check(str(tmp_path / "sfv"), str(tmp_path / "bsd")) == (0, ok + both, b"")
    assert check("-m", "crc32c", str(tmp_path / "plain32c")) == (0, ok, b"")
    (checked / "hello").write_bytes(b"changed\n")
    for args in ([str(tmp_path / "sfv")], [str(tmp_path / "bsd")], ["-m", "CRC-32C", str(tmp_path / "plain32c")]):
        status, out, _ = check(*args)
        assert status == 1 and out.count("hello: FAILED\n") == (2 if "bsd" in args[-1] else 1), out


def test_check_without_crc_lines(tmp_path):
    (tmp_path / "sums").write_text("hello\n")
    result = run(["-c", str(tmp_path / "sums")])
    assert result.returncode == 1
    assert "no properly formatted CRC lines found" in result.stderr.decode()


# ---- modes ------------------------------------------------------------------

def test_merged_log_keeps_order(work):
    result = run(["digits", "missing", "digits"], cwd=work, merged=True)
    assert re.fullmatch(rf"{CRC32_DIGITS}  digits\r?\nzelcrc: missing: .*\r?\n{CRC32_DIGITS}  digits\r?\n",
                        result.stdout.decode())


def test_version():
    with open(os.environ["ZELCRC_EXPECTED_VERSION"]) as expected:
        assert run(["--version"]).stdout.decode() == expected.read()


def self_test_lines(env=None):
    result = run(["--self-test"], env=env)
    return result.returncode, result.stdout.decode().splitlines()


def test_self_test():
    status, lines = self_test_lines()
    assert status == 0 and lines[-1].startswith("OK: all")
    if not ON_WINE:
        with open("/proc/cpuinfo") as cpuinfo:
            folds = " pclmulqdq" in cpuinfo.read()
        assert lines[0] == "carry-less multiplication: " + ("yes, the library folds" if folds else
                                                             "no, every CRC runs bit by bit")


@posix_only
def test_self_test_without_carry_less_multiplication():
    env = {"LD_LIBRARY_PATH": os.environ["ZELCRC_WITHOUT_CLMUL"] + ":" + os.environ.get("LD_LIBRARY_PATH", "")}
    status, lines = self_test_lines(env)
    assert status == 0 and lines[0] == "carry-less multiplication: no, every CRC runs bit by bit"


@posix_only
def test_self_test_reports_a_wrong_library():
    env = {"LD_PRELOAD": os.environ["ZELCRC_CORRUPT_CRC"], "ASAN_OPTIONS": "verify_asan_link_order=0"}
    status, lines = self_test_lines(env)
    assert status == 1 and lines[-1].startswith("FAILED: ")
    assert sum("FAILED" in line for line in lines[1:-1]) == int(lines[-1].split()[1])


def test_help_and_man_page_name_the_same_options():
    text = run(["--help"]).stdout.decode()
    assert text.startswith("Usage: zelcrc [OPTION]... [FILE]...")
    assert "Exit status" in text
    with open(os.environ["ZELCRC_MAN"], encoding="utf-8") as man:
        page = man.read().replace("\\-", "-")
    option = re.compile(r"--[a-z][a-z-]*")
    assert set(option.findall(text)) == set(option.findall(page))


@posix_only
def test_endless_input_ends_at_max_bytes():
    result = run(["--max-bytes", "1G", "/dev/zero"])
    crc = Crcmod(32, 0x04C11DB7, 0xFFFFFFFF, True, True, 0xFFFFFFFF).of(*[bytes(1 << 20)] * 1024)
    assert result.stdout.decode() == f"{crc:08x}  /dev/zero\n"


@posix_only
def test_write_error_says_why(work):
    """A full standard output, at the end or in the middle of many lines."""
    for names in (["digits"], ["digits"] * 2000):
        with open("/dev/full", "wb") as full:
            result = subprocess.run(TOOL + names, cwd=work, stdout=full, stderr=subprocess.PIPE, timeout=60)
        assert result.returncode == 1
        assert result.stderr.decode() == "zelcrc: cannot write to standard output: No space left on device\n"


# ---- memory -----------------------------------------------------------------

def sanitized():
    with open(os.environ["ZELCRC"], "rb") as tool:
        image = tool.read()
    return b"__asan_init" in image or b"__tsan_init" in image


# Runs a command and writes its status and peak of memory (KiB) on standard
# error.  A small process of its own forks it: a child's peak counts the
# memory of the process it was forked from, here pytest's.
PEAK_MEMORY = """import os, sys
pid = os.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
_, status, usage = os.wait4(pid, 0)
print(os.waitstatus_to_exitcode(status), usage.ru_maxrss, file=sys.stderr)
"""


@posix_only
def test_input_fixed_streams_in_bounded_memory(tmp_path):
    """--fixed reads in blocks, from a file and from standard input (of no
    size known beforehand): the peak of memory stays far below the input's
    size."""
    path = tmp_path / "large"
    data = random.Random(5).randbytes(128 << 20)
    path.write_bytes(data)
    want = crcmod.mkCrcFun(0x1B2B117, initCrc=0, rev=False, xorOut=0)(data)
    with open(path, "rb") as stdin:
        result = subprocess.run(["/usr/bin/python3", "-c", PEAK_MEMORY] + TOOL + ["--fixed", "crc24c", "-", str(path)],
                                stdin=stdin, capture_output=True, timeout=120)
    assert result.stdout.decode() == f"{want:06x}  -\n{want:06x}  {path}\n"
    status, peak = map(int, result.stderr.split())
    assert status == 0 and peak < (64 << 20) // 1024  # KiB


@pytest.mark.skipif(not ON_WINE, reason="on Windows the program expands wildcards, elsewhere the shell")
def test_input_wildcards_expanded_on_windows(tmp_path):
    """cmd and PowerShell pass *.txt on as written; a quoted one, and one
    that matches nothing, stay as they are."""
    for name, data in {"a.txt": DIGITS, "b.txt": b"hello\n", "c.bin": DIGITS}.items():
        (tmp_path / name).write_bytes(data)
    result = run(["*.txt", "c.b?n", "x *.txt", "none*.zz"], cwd=tmp_path)
    lines = result.stdout.decode().replace("\r\n", "\n").splitlines()
    assert set(lines[:2]) == {f"{CRC32_DIGITS}  a.txt", f"{CRC32(b'hello' + bytes([10])):08x}  b.txt"}
    assert lines[2:] == [f"{CRC32_DIGITS}  c.bin"]
    assert result.stderr.decode().replace("\r\n", "\n") == ("zelcrc: x *.txt: No such file or directory\n"
                                                            "zelcrc: none*.zz: No such file or directory\n")


# Sizes about the pages that cut a file into pieces and the 1 MiB blocks
# each piece is read in; the last one above the size that gets two threads
# without -j.
PIECE_SIZES = [1, 4095, 4096, 4097, 3 * 4096 + 5, 1 << 20, (1 << 20) + 1, (5 << 20) + 777, (40 << 20) + 123]
PIECE_MODELS = {
    "CRC-32": CRC32,
    "CRC-24/NR-A": crcmod.mkCrcFun(0x1864CFB, initCrc=0, rev=False, xorOut=0),
    "CRC-64/XZ": Crcmod(64, 0x42F0E1EBA9EA3693, 2**64 - 1, True, True, 2**64 - 1).of,
    "crc24c": crcmod.mkCrcFun(0x1B2B117, initCrc=0, rev=False, xorOut=0),  # --fixed
}


@pytest.fixture(scope="module")
def piece_files(tmp_path_factory):
    path = tmp_path_factory.mktemp("pieces")
    generator = random.Random(13)
    sizes = PIECE_SIZES + [generator.randrange(1, 12 << 20) for _ in range(4)]
    files = {}
    for size in sizes:
        files[path / f"random-{size}"] = generator.randbytes(size)
    for name, data in files.items():
        name.write_bytes(data)
    return files


@pytest.mark.parametrize("model", PIECE_MODELS)
def test_input_pieces_join_as_one_pass(model, piece_files):
    """A file read in pieces by threads (-j, or by default for the largest)
    gives crcmod's CRC of the whole, with --max-bytes too."""
    oracle = PIECE_MODELS[model]
    choice = ["--fixed", model] if model == "crc24c" else ["-m", model]
    digits = (24 if model == "crc24c" else int(re.search(r"\d+", model).group())) // 4
    names = [str(name) for name in piece_files]
    generator = random.Random(model)
    for jobs in [None, 2, 3, 7, 16]:
        for max_bytes in [None, generator.randrange(1, 6 << 20)]:
            args = choice + (["-j", str(jobs)] if jobs else []) + (["--max-bytes", str(max_bytes)] if max_bytes else [])
            want = "".join(f"{oracle(data[:max_bytes]):0{digits}x}  {name}\n" for name, data in piece_files.items())
            result = run(args + names)
            assert (result.returncode, result.stdout.decode()) == (0, want), args


@posix_only
@pytest.mark.skipif(not shutil.which("strace"), reason="needs strace to count threads")
@pytest.mark.skipif(sanitized(), reason="a sanitizer may start threads of its own")
def test_input_threads_by_kind_and_size(piece_files, tmp_path):
    """Threads started (seen by strace): none for standard input (even from a
    regular file), a small file or a device; by default two for a file of 40 MiB; -j's
    number for a file of several pages, and as many as it has pages when
    fewer."""
    by_size = {len(data): str(name) for name, data in piece_files.items()}
    def threads(args, stdin=subprocess.DEVNULL):
        trace = tmp_path / "trace"
        result = subprocess.run(["strace", "-f", "-qq", "-e", "trace=clone,clone3", "-o", str(trace)] + TOOL + args,
                                stdin=stdin, capture_output=True, timeout=120)
        assert result.returncode == 0, result.stderr
        return trace.read_text().count("CLONE_THREAD")
    with open(by_size[(40 << 20) + 123], "rb") as large:
        assert threads(["-"], stdin=large) == 0
    assert threads(["-j", "4", "/dev/zero", "--max-bytes", "64M"]) == 0
    assert threads([by_size[(5 << 20) + 777]]) == 0
    assert threads([by_size[(40 << 20) + 123]]) == 2
    assert threads(["-j", "5", by_size[(5 << 20) + 777]]) == 5
    assert threads(["-j", "7", by_size[3 * 4096 + 5]]) == 4
    assert threads(["-j", "1", by_size[(40 << 20) + 123]]) == 0


@posix_only
@pytest.mark.skipif(sanitized(), reason="a sanitizer's memory does not fit under a limit of address space")
def test_input_out_of_memory_goes_on(work, tmp_path):
    """An input that exhausts memory (2^33 bits of /dev/zero held for one
    call, under a limit of 256 MiB) is reported by name; the next inputs are
    still done, and -c still gives its summary."""
    limit = 256 << 20
    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    bits = str(1 << 33)
    with open("/dev/zero", "rb") as zeros:
        result = subprocess.run(TOOL + ["--fixed", "crc16", "--bits-lsb-first", bits, "-", "digits"], cwd=work,
                                stdin=zeros, capture_output=True, preexec_fn=limited, timeout=120)
    assert result.returncode == 1 and result.stdout == b""
    assert result.stderr.decode() == f"zelcrc: -: not enough memory\nzelcrc: digits: 72 bits, fewer than the {bits} asked for\n"
    (tmp_path / "sums").write_text(f"CRC16 bits-lsb-first={bits} (-) = 0000\n"
                                   f"CRC16 (digits) = {CRC16_LIBRARY(DIGITS):04x}\n")
    with open("/dev/zero", "rb") as zeros:
        result = subprocess.run(TOOL + ["-c", str(tmp_path / "sums")], cwd=work, stdin=zeros, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, preexec_fn=limited, timeout=120)
    assert result.returncode == 1
    assert result.stdout.decode() == ("zelcrc: -: not enough memory\n-: FAILED open or read\ndigits: OK\n"
                                      "zelcrc: WARNING: 1 listed file could not be read\n")


# ---- the progress bar -------------------------------------------------------

def terminal_lines(columns, name, tmp_path):
    """What zelcrc draws on a terminal of `columns` columns for a 65 MiB file."""
    path = tmp_path / name
    with open(path, "wb") as file:
        file.truncate(65 << 20)
    command = f"stty cols {columns}; {shlex.join(TOOL)} {shlex.quote(name)} > out"
    subprocess.run(["script", "-qec", command, str(tmp_path / "typescript")], cwd=tmp_path,
                   capture_output=True, timeout=120, check=True)
    assert (tmp_path / "out").read_text().endswith(f"  {name}\n")
    return (tmp_path / "typescript").read_bytes().decode()


@posix_only
@pytest.mark.skipif(not shutil.which("script"), reason="no script(1) to give zelcrc a terminal")
@pytest.mark.parametrize("columns,name", [(80, "a-name-of-27-characters.bin"), (40, "x" * 60), (80, "日本語" * 12)])
def test_progress_bar_fits_the_terminal(columns, name, tmp_path):
    drawn = terminal_lines(columns, name, tmp_path)
    frames = [f for f in re.split(r"[\r\n]", drawn) if f.startswith("zelcrc: ")]
    assert frames and frames[-1].endswith("100%"), drawn
    for frame in frames:
        assert sum(2 if ord(c) >= 0x1100 else 1 for c in frame) < columns, frame


def test_no_progress_bar_without_terminal(tmp_path):
    path = tmp_path / "zeros"
    with open(path, "wb") as file:
        file.truncate(65 << 20)
    result = run([str(path)])
    assert result.returncode == 0 and result.stderr == b""


def set_columns(terminal, columns):
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))


def read_terminal(master):
    """What the terminal received next; b"" once zelcrc has closed it."""
    ready, _, _ = select.select([master], [], [], 60)
    assert ready, "zelcrc drew nothing for a minute"
    try:
        return os.read(master, 65536)
    except OSError:  # EIO: no writer left
        return b""


def fill_pipe(end):
    """Fills the pipe so that the next write waits; the bytes written."""
    os.set_blocking(end, False)
    count = 0
    for size in (4096, 1):
        try:
            while True:
                count += os.write(end, b"x" * size)
        except BlockingIOError:
            pass
    os.set_blocking(end, True)
    return count


WRITE_SYSCALL = {"x86_64": "1", "aarch64": "64"}.get(platform.machine())


def waiting_to_write(pid, fd):
    """Whether the process waits in write(fd, ...)."""
    with open(f"/proc/{pid}/syscall") as syscall:
        number, first, *_ = syscall.read().split() + ["", ""]
    return number == WRITE_SYSCALL and int(first, 16) == fd


def draw_on_terminal(args, cwd, columns_after_first=None):
    """zelcrc with standard error on a terminal of 80 columns: its status,
    what the terminal shows, and standard output.  With `columns_after_first`
    standard output is a full pipe, and the terminal narrows once zelcrc
    waits to write the first result line: after the first input, as it
    draws the second input's bar."""
    master, slave = pty.openpty()
    set_columns(master, 80)
    out_read, out_write = os.pipe()
    filler = fill_pipe(out_write) if columns_after_first else 0
    process = subprocess.Popen(TOOL + args, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out_write, stderr=slave)
    os.close(slave)
    os.close(out_write)
    drawn = []
    terminal = threading.Thread(target=lambda: drawn.append(b"".join(iter(lambda: read_terminal(master), b""))))
    terminal.start()
    if columns_after_first:
        for _ in range(6000):
            if waiting_to_write(process.pid, 1):
                break
            time.sleep(0.01)
        else:
            pytest.fail("zelcrc never wrote its first result line")
        set_columns(master, columns_after_first)
    out = b"".join(iter(lambda: os.read(out_read, 65536), b""))
    process.wait(timeout=120)
    terminal.join(timeout=120)
    os.close(master)
    os.close(out_read)
    return process.returncode, drawn[0].decode(), out[filler:].decode()


def frames_of(drawn):
    return [frame for frame in re.split(r"[\r\n]", drawn) if frame.startswith("zelcrc: ")]


def columns_of(text):
    return sum(2 if ord(c) >= 0x1100 else 1 for c in text)


@posix_only
def test_progress_bar_escapes_the_name(tmp_path):
    name = "esc\x1b[31m\ttab\nline\\"
    with open(tmp_path / name, "wb") as file:
        file.truncate(65 << 20)
    status, drawn, out = draw_on_terminal([name], tmp_path)
    assert status == 0 and out.endswith("  esc\x1b[31m\ttab\\nline\\\\\n")
    frames = frames_of(drawn)
    assert frames and frames[-1].rstrip().endswith("100%"), drawn
    assert all("esc\\x1b[31m\\x09tab\\nline\\\\ [" in frame for frame in frames), drawn
    assert "\x1b" not in drawn and "\t" not in drawn


@posix_only
@pytest.mark.skipif(WRITE_SYSCALL is None or not os.path.exists("/proc/self/syscall"),
                    reason="needs /proc/PID/syscall to see zelcrc wait")
def test_progress_bar_follows_the_terminal_width(tmp_path):
    """The terminal narrows from 80 to 40 columns between two inputs: the
    second input's bar fits the 40 columns.  One thread per input, so that
    the bar passes through every percent."""
    for name in ("first", "second"):
        with open(tmp_path / name, "wb") as file:
            file.truncate(65 << 20)
    status, drawn, out = draw_on_terminal(["-j", "1", "first", "second"], tmp_path, columns_after_first=40)
    crc = CRC32(bytes(65 << 20))
    assert (status, out) == (0, f"{crc:08x}  first\n{crc:08x}  second\n")
    first_done = drawn.index("100%") + len("100%")
    assert "] 1%" in drawn[first_done:]
    assert any(columns_of(frame) > 40 for frame in frames_of(drawn[:first_done]))
    frames = frames_of(drawn[first_done:])
    assert frames and frames[-1].rstrip().endswith("100%"), drawn
    assert all(columns_of(frame) < 40 for frame in frames), frames
