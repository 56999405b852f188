"""Builds the extension with the project's CMake build (this folder sits inside
the project's source tree), for the interpreter that runs the build:

    python3 -m venv --system-site-packages env
    env/bin/pip install --no-build-isolation --no-index ./python
"""
import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

HERE = pathlib.Path(__file__).resolve().parent
PROJECT = HERE.parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(6, os.cpu_count() or 2))
        subprocess.run(["cmake", "-S", str(PROJECT), "-B", str(build), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DTALLYCAL_BUILD_TESTS=OFF",
                        "-DTALLYCAL_BUILD_PYTHON=ON", "-DTALLYCAL_BUILD_PYTHON_TESTS=OFF",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "tallycal_python",
                        "-j", jobs], check=True)
        built = sorted((build / "python" / "tallycal").glob("_tallycal*.so"))
        if len(built) != 1:
            raise RuntimeError(f"expected one built extension, found {built}")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


class BuildPy(build_py):
    """The package's Python files, and the shipped calendars as tallycal/calendars/:
    the project's data/calendars/CODE.toml (not the .peers.toml files beside them)."""

    def run(self):
        super().run()
        target = pathlib.Path(self.build_lib) / "tallycal" / "calendars"
        target.mkdir(parents=True, exist_ok=True)
        for source in sorted((PROJECT / "data" / "calendars").glob("*.toml")):
            if not source.name.endswith(".peers.toml"):
                shutil.copyfile(source, target / source.name)


setup(ext_modules=[Extension("tallycal._tallycal", sources=[])],
      cmdclass={"build_ext": CMakeBuild, "build_py": BuildPy})
