"""Builds the extension cexpr._cexpr with CMake (python/CMakeLists.txt) and takes the package's
version from the version macros of include/cexpr.h.

SPDX-License-Identifier: MIT
"""
import os
import re
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
HEADER = HERE.parent / "include" / "cexpr.h"


def header_version():
    text = HEADER.read_text(encoding="utf-8")
    parts = []
    for part in ("MAJOR", "MINOR", "PATCH"):
        match = re.search(r"^#define CEXPR_VERSION_%s (\d+)$" % part, text, re.MULTILINE)
        if match is None:
            raise RuntimeError("no CEXPR_VERSION_%s in %s" % (part, HEADER))
        parts.append(match.group(1))
    return ".".join(parts)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        build_dir = Path(self.build_temp).resolve() / "cmake"
        build_dir.mkdir(parents=True, exist_ok=True)
        config = os.environ.get("CEXPR_PY_BUILD_TYPE", "Release")
        subprocess.run(
            ["cmake", "-S", str(HERE), "-B", str(build_dir),
             "-DCMAKE_BUILD_TYPE=" + config,
             "-DPython_EXECUTABLE=" + sys.executable,
             "-DCMAKE_LIBRARY_OUTPUT_DIRECTORY=" + str(target.parent)],
            check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(os.cpu_count() or 1, 4)))
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "_cexpr", "-j", jobs],
                       check=True)


setup(
    version=header_version(),
    packages=["cexpr"],
    package_data={"cexpr": ["py.typed", "*.pyi"]},
    ext_modules=[CMakeExtension("cexpr._cexpr")],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
