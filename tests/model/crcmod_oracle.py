#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
"""libzelmodel against Debian's python3-crcmod, an implementation this project did not write.

Arguments: the test double of zelcore, libzelmodel, the public catalogue's data file.  The double
is loaded first, globally, so that libzelmodel binds its zelcore import to it (the soname is the
same) and the bit-serial path and the best folding path of this processor can both be forced.

Every catalogue model crcmod can express (crcmod.mkCrcFun: widths 8, 16, 24, 32 and 64, input and
output reflected alike) is compared on random messages of the lengths about the fold's thresholds:
through the catalogue's own bound model and through models bound here on either path.

crcmod's initCrc is not the catalogue's init: crcmod starts its register, which is held reflected
when rev is set, at initCrc XOR xorOut.  So initCrc = (reflect(init) if rev else init) ^ xorout.
This is not assumed but found: that relation must give the data file's check of every model, and
each other plausible one (init itself, without the reflection, without the XOR) must miss the
file's check for at least one model.

Exit 77 (skipped) without crcmod.  ZEL_TEST_SEED repeats a run.
"""
import ctypes
import os
import random
import re
import sys

try:
    import crcmod
except ImportError:
    print("crcmod_oracle: python3-crcmod is not installed; skipped")
    sys.exit(77)

LENGTHS = [0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256, 257,
           511, 512, 513, 1023, 1024, 1025, 4095, 4096, 4097, 10000]
CHECK_MESSAGE = b"123456789"


class Params(ctypes.Structure):
    _fields_ = [("poly", ctypes.c_uint64), ("init", ctypes.c_uint64), ("xorout", ctypes.c_uint64),
                ("width", ctypes.c_int32), ("refin", ctypes.c_uint8), ("refout", ctypes.c_uint8),
                ("reserved", ctypes.c_uint8 * 2)]


class Model(ctypes.Structure):
    _fields_ = [("opaque", ctypes.c_uint64 * 64)]


class Entry(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("params", Params), ("check", ctypes.c_uint64),
                ("residue", ctypes.c_uint64)]


def load(double_path, model_path):
    double = ctypes.CDLL(double_path, mode=ctypes.RTLD_GLOBAL)
    lib = ctypes.CDLL(model_path)
    u64p, i32 = ctypes.POINTER(ctypes.c_uint64), ctypes.c_int32
    lib.zelmCatalogueSize.restype = ctypes.c_size_t
    lib.zelmCatalogueEntry.argtypes = [ctypes.c_size_t, ctypes.POINTER(Entry)]
    lib.zelmCatalogueModel.argtypes = [ctypes.c_size_t, ctypes.POINTER(ctypes.POINTER(Model))]
    lib.zelmBind.argtypes = [ctypes.POINTER(Params), ctypes.POINTER(Model)]
    lib.zelmCRC_8u.argtypes = [ctypes.POINTER(Model), ctypes.c_char_p, ctypes.c_size_t, u64p]
    lib.zelmPath.argtypes = [ctypes.POINTER(Model), ctypes.POINTER(i32), ctypes.POINTER(ctypes.c_char_p)]
    for f in (lib.zelmCatalogueEntry, lib.zelmCatalogueModel, lib.zelmBind, lib.zelmCRC_8u, lib.zelmPath):
        f.restype = i32
    double.zelcoreDoubleSetAnswer.argtypes = [i32]
    double.zelcoreDoubleCalls.restype = ctypes.c_int64
    return double, lib


def public_checks(path):
    """name -> check, as the public catalogue's data file gives them."""
    checks = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            m = re.match(r'width=.*\bcheck=(0x[0-9a-fA-F]+)\b.*\bname="([^"]+)"', line)
            if m:
                checks[m.group(2)] = int(m.group(1), 16)
    return checks


def reflect(value, width):
    return int(format(value, f"0{width}b")[::-1], 2)


# Candidate relations between the catalogue's parameters and crcmod's initCrc.
RELATIONS = {
    "reflected init ^ xorout": lambda p, rev: (reflect(p.init, p.width) if rev else p.init) ^ p.xorout,
    "init ^ xorout": lambda p, rev: p.init ^ p.xorout,
    "reflected init": lambda p, rev: reflect(p.init, p.width) if rev else p.init,
    "init": lambda p, rev: p.init,
}
DOCUMENTED = "reflected init ^ xorout"


def crcmod_fun(p, relation):
    rev = bool(p.refin)
    return crcmod.mkCrcFun((1 << p.width) | p.poly, initCrc=RELATIONS[relation](p, rev), rev=rev,
                           xorOut=p.xorout)


def zelm_crc(lib, model, data):
    crc = ctypes.c_uint64(0xA5A5A5A5A5A5A5A5)
    status = lib.zelmCRC_8u(ctypes.byref(model), data, len(data), ctypes.byref(crc))
    return status, crc.value


def bound_on(lib, double, params, answer):
    """A model bound with the double answering `answer` to every feature query, and its path."""
    double.zelcoreDoubleSetAnswer(answer)
    model = Model()
    calls = double.zelcoreDoubleCalls()
    if lib.zelmBind(ctypes.byref(params), ctypes.byref(model)) != 0:
        raise SystemExit("zelmBind refused a catalogue model")
    if double.zelcoreDoubleCalls() == calls:
        raise SystemExit("libzelmodel did not ask the test double: it is bound to another zelcore")
    path, name = ctypes.c_int32(-1), ctypes.c_char_p()
    lib.zelmPath(ctypes.byref(model), ctypes.byref(path), ctypes.byref(name))
    double.zelcoreDoubleSetAnswer(1)
    return model, path.value


def main():
    double, lib = load(sys.argv[1], sys.argv[2])
    checks = public_checks(sys.argv[3])
    seed = int(os.environ.get("ZEL_TEST_SEED", "0"), 0) or random.SystemRandom().getrandbits(63)
    print(f"crcmod_oracle: seed {seed} (ZEL_TEST_SEED={seed} repeats it)")
    rng = random.Random(seed)
    messages = [rng.randbytes(n) for n in LENGTHS]

    failures, compared, missed = [], 0, {r: 0 for r in RELATIONS}
    paths_seen = set()
    for index in range(lib.zelmCatalogueSize()):
        entry = Entry()
        lib.zelmCatalogueEntry(index, ctypes.byref(entry))
        p, name = entry.params, entry.name.decode()
        if p.width not in (8, 16, 24, 32, 64) or p.refin != p.refout:
            continue
        compared += 1
        # The check: the data file's where the public catalogue has the model, else crcmod's.
        want_check = checks.get(name)
        for relation in RELATIONS:
            if want_check is not None and crcmod_fun(p, relation)(CHECK_MESSAGE) != want_check:
                missed[relation] += 1
        fn = crcmod_fun(p, DOCUMENTED)
        if want_check is None:
            want_check = fn(CHECK_MESSAGE)
        if entry.check != want_check:
            failures.append(f"{name}: entry check {entry.check:#x}, want {want_check:#x}")

        own = ctypes.POINTER(Model)()
        lib.zelmCatalogueModel(index, ctypes.byref(own))
        models = [("catalogue's", own.contents)]
        for answer in (0, 1):
            model, path = bound_on(lib, double, p, answer)
            paths_seen.add(path)
            models.append((f"path {path}", model))
        for label, model in models:
            for data in messages + [CHECK_MESSAGE]:
                status, ours = zelm_crc(lib, model, data)
                want = fn(data)
                if status != 0 or ours != want:
                    failures.append(f"{name} ({label} model) len {len(data)}: status {status} "
                                    f"crc {ours:#x}, crcmod {want:#x}")

    for relation, n in missed.items():
        print(f"crcmod_oracle: initCrc = {relation}: misses the file's check of {n} models")
    if missed[DOCUMENTED] != 0:
        failures.append(f"the documented initCrc relation misses {missed[DOCUMENTED]} checks")
    for relation, n in missed.items():
        if relation != DOCUMENTED and n == 0:
            failures.append(f"initCrc = {relation} also gives every check: the data do not decide")
    if 0 not in paths_seen:
        failures.append(f"paths taken {sorted(paths_seen)}: the bit-serial one (0) missing")
    for f in failures[:50]:
        print(f)
    print(f"crcmod_oracle: {compared} models compared on paths {sorted(paths_seen)}, {len(failures)} failures")
    if compared < 70 or failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
