# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
"""Tests of the zelcrc command-line tool, run by CTest through pytest.

Environment: ZELCRC (the tool), ZELCRC_EMULATOR (e.g. wine, for a cross
build), ZELCRC_WITHOUT_CLMUL (directory of a libzelcore reporting no
processor feature), ZELCRC_CORRUPT_CRC (preload library making zelsCRC_8u
wrong), ZELCRC_EXPECTED_VERSION (the --version text of this build),
ZELCRC_MAN (the man page).

Conformance comes from tools this project did not write: rhash and
python3-crcmod for byte-stream CRCs, and the definition of a CRC over bits
(below) for --bits."""

import os
import random
import re
import shlex
import shutil
import subprocess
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


def crcmod_crc(width, poly, init, refin, xorout):
    """A catalogue model as crcmod spells it: the x^width term included, and
    the initial value in the register's orientation, XORed with xorout."""
    start = reflect(init, width) if refin else init
    return crcmod.Crc(poly | 1 << width, initCrc=start ^ xorout, rev=refin, xorOut=xorout)


def crcmod_fun(*params):
    crc = crcmod_crc(*params)
    return lambda data: crc.new(data).crcValue


# name for -m, crcmod parameters (width, poly, init, refin, xorout), rhash option
ORACLES = {
    "CRC-32": ((32, 0x04C11DB7, 0xFFFFFFFF, True, 0xFFFFFFFF), "--crc32"),
    "crc-32c": ((32, 0x1EDC6F41, 0xFFFFFFFF, True, 0xFFFFFFFF), "--crc32c"),
    "CRC-16/ARC": ((16, 0x8005, 0, True, 0), None),
    "crc-24/lte-a": ((24, 0x864CFB, 0, False, 0), None),
    "CRC-16/RIELLO": ((16, 0x1021, 0xB2AA, True, 0), None),
    "CRC-32/MPEG-2": ((32, 0x04C11DB7, 0xFFFFFFFF, False, 0), None),
}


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
    Case(["-m", "width=33 poly=0x1 init=0 refin=false refout=false xorout=0"], status=2, err="widths 1 to 32",
         id="width 33"),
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
    Case(["--list", "digits"], status=2, err="--list takes no other arguments", id="list with input"),
    Case(["-c", "--tag"], status=2, err="--tag means nothing when checking", id="check with tag"),
    Case(["--self-test", "--list"], status=2, err="exclude each other", id="two modes"),
    # unreadable inputs
    Case(["missing", "digits"], f"{CRC32_DIGITS}  digits\n", status=1, err="missing: No such file or directory",
         id="missing file goes on"),
    Case(["directory"], status=1, err="directory: ", posix=True, id="directory"),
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

@pytest.mark.parametrize("model", ORACLES)
def test_against_crcmod_and_rhash(model, work):
    params, rhash_option = ORACLES[model]
    names = ["empty", "digits", "hello", "big"]
    fun = crcmod_fun(*params)
    digits = (params[0] + 3) // 4
    want = "".join(f"{fun((work / n).read_bytes()):0{digits}x}  {n}\n" for n in names)
    assert run(["-m", model] + names, cwd=work).stdout.decode() == want
    assert run(["-m", model], stdin=(work / "big").read_bytes()).stdout.decode() == want.splitlines()[-1][:-3] + "-\n"
    if rhash_option and shutil.which("rhash"):
        rhash = subprocess.run(["rhash", rhash_option, "-p", "%{" + rhash_option[2:] + "}  %p\\n"] + names,
                               cwd=work, capture_output=True, timeout=60)
        assert rhash.stdout.decode() == want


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
    """Every listed model whose width crcmod takes has crcmod's CRC of the
    digits as its check, and zelcrc finds every name and alias (in lower
    case, in one -c run) and gives that check."""
    lines = run(["--list"]).stdout.decode().splitlines()
    assert len(lines) >= 10
    listing = ""
    for line in lines:
        name, aliases, params = line.split(maxsplit=2)
        fields = dict(f.split("=") for f in params.split())
        width, check = int(fields["width"]), int(fields["check"], 16)
        refin, refout = fields["refin"] == "true", fields["refout"] == "true"
        if width % 8 == 0 and refin == refout:
            fun = crcmod_fun(width, int(fields["poly"], 16), int(fields["init"], 16), refin, int(fields["xorout"], 16))
            assert fun(DIGITS) == check, name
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
    tagged += run(["--tag", "--fixed", "crc24a", "big"], cwd=work).stdout
    plain = run(["-m", "crc-32c"] + names, cwd=work).stdout
    (tmp_path / "tagged").write_bytes(tagged)
    (tmp_path / "plain").write_bytes(plain.replace(b"\n", b"\r\n"))
    result = run(["-c", str(tmp_path / "tagged"), "--model=CRC-32C", str(tmp_path / "plain")], cwd=work)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.decode().splitlines()
    assert len(lines) == 2 * len(names) + 2 and all(line.endswith(": OK") for line in lines)
    if not ON_WINE:  # as sha256sum -c, escaped only for a newline
        assert "\\a\\nb: OK" in lines and "c\\d: OK" in lines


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
    crc = crcmod_crc(32, 0x04C11DB7, 0xFFFFFFFF, True, 0xFFFFFFFF)
    block = bytes(1 << 20)
    for _ in range(1024):
        crc.update(block)
    assert result.stdout.decode() == f"{crc.crcValue:08x}  /dev/zero\n"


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
