# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
"""Builds the zeley8 module with the project's CMake, offline:

    pip install --no-build-isolation ./python

The package directory that CMake makes (the extension, __init__.py and its type stubs,
libzeley8, libzelmodel and libzelcore beside them, and the libzeley8 of each
other processor target under glibc-hwcaps/) is installed as it is; the
libraries are found through the RPATH of each ($ORIGIN, or two directories
up).
"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


def project_version():
    """The project's version in the top CMakeLists.txt."""
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(zeley8 VERSION (\d+\.\d+\.\d+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
                        "-DZEL_PYTHON=ON", "-DZEL_BUILD_TESTS=OFF", "-DZEL_BUILD_BENCH=OFF",
                        f"-DPython3_EXECUTABLE={sys.executable}", "-DCMAKE_BUILD_WITH_INSTALL_RPATH=ON"],
                       check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "zeley8_python",
                        "-j", str(min(8, os.cpu_count() or 1))], check=True)
        shutil.copytree(build_dir / "python" / "zeley8", Path(self.get_ext_fullpath(ext.name)).parent,
                        dirs_exist_ok=True)


if not (ROOT / "include" / "zeley8.hpp").is_file():
    sys.exit(f"setup.py: the zeley8 source tree is expected around {HERE}")

setup(version=project_version(),
      packages=["zeley8"],
      ext_modules=[Extension("zeley8._zeley8", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
