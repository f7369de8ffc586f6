#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Installs the module with pip, offline, from a copy of the source tree into a
# fresh virtual environment that sees Debian's packages; then, with the copy
# removed, imports it and checks that libzeley8, libzelmodel and libzelcore
# were loaded from the package, libzeley8 the build of the processor target
# named TARGET_NAME (the version record's name), and that the type stubs
# were installed with it.
#   pip_install.sh SOURCE_DIR TARGET_NAME
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir "$scratch/src"
tar -C "$1" --exclude=./.git --exclude='./build*' --exclude=./python/build --exclude='*.egg-info' \
    --exclude=__pycache__ -cf - . | tar -C "$scratch/src" -xf -
/usr/bin/python3 -m venv --system-site-packages "$scratch/venv"
"$scratch/venv/bin/pip" install --quiet --no-index --no-build-isolation "$scratch/src/python"
rm -rf "$scratch/src"

cd "$scratch"
"$scratch/venv/bin/python" - "$scratch/venv" "$2" <<'PY'
import sys
from pathlib import Path
import zeley8
values = [hex(zeley8.crc(name, b'123456789')) for name in ('CRC-32', 'CRC-64/XZ')]
print(values)
assert values == ['0xcbf43926', '0x995dc9bbdf1939fa'], values
maps = open('/proc/self/maps').read().split()
loaded = {path for path in maps if any(f'/lib{name}.so' in path for name in ('zeley8', 'zelmodel', 'zelcore'))}
assert len(loaded) == 3 and all(path.startswith(sys.argv[1]) for path in loaded), loaded
assert zeley8.version().name == sys.argv[2], (zeley8.version().name, loaded)
package = Path(zeley8.__file__).parent
assert all((package / name).is_file() for name in ('__init__.pyi', 'nr.pyi', 'py.typed')), sorted(package.iterdir())
PY
