# shellcheck shell=bash
# The Python leg of `./run test`, sourced by `run` (it uses run's need_packages,
# preset and $jobs). Builds the `python` preset (the library, the package and the
# sample calendar), runs the package's pytest suite through CTest against the
# built libtallycal.so.1 (with pandas, Dask and a Dask cluster on this machine), checks `cmake --install`, then installs the package the
# pip way into a new virtual environment and runs the suite on that install.
# Can also be run on its own: bash python/ci-leg.sh

if ! declare -F preset >/dev/null; then
  # On its own: run's helpers (package installs, presets), no command run.
  # shellcheck source=run
  TALLYCAL_RUN_FUNCTIONS=1 source "$(dirname "${BASH_SOURCE[0]}")/../run"
fi

python_leg() {
  need_packages pybind11-dev python3-dev python3-numpy python3-pytest python3-venv \
    python3-pip python3-setuptools python3-pandas python3-dask python3-distributed
  preset python

  local build=$PWD/build/python work
  work=$(mktemp -d "${TMPDIR:-/tmp}/tallycal-python.XXXXXX")
  local -a env=(TALLYCAL_LIBRARY="$build/src/frame/libtallycal.so.1"
                TALLYCAL_SAMPLE="$build/tools/sample.cal" TALLYCAL_TOOL="$build/tools/tallycal"
                PYTHONDONTWRITEBYTECODE=1)

  # cmake --install: the package lands in PREFIX/lib/python3/dist-packages.
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  (cd "$work" && env PYTHONPATH="$work/prefix/lib/python3/dist-packages" /usr/bin/python3 -c \
    'import sys, tallycal; assert tallycal.__file__.startswith(sys.argv[1]), tallycal.__file__
print("python: installed", tallycal.__file__)' "$work/prefix/")

  # The pip route, offline, on Debian's packages.
  /usr/bin/python3 -m venv --system-site-packages "$work/venv"
  CMAKE_BUILD_PARALLEL_LEVEL=$jobs "$work/venv/bin/pip" install --quiet --no-build-isolation \
    --no-index --no-cache-dir ./python
  (cd "$work" && env "${env[@]}" "$work/venv/bin/python" -c \
    'import sys, tallycal; assert tallycal.__file__.startswith(sys.prefix), tallycal.__file__' &&
   env "${env[@]}" "$work/venv/bin/python" -m pytest -q -p no:cacheprovider \
     "$OLDPWD/python/tests")
  rm -rf "$work" python/build python/tallycal.egg-info
  echo "python: package built, tests passed on the build tree and on the pip install"
}
python_leg
