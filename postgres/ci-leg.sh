# shellcheck shell=bash
# The PostgreSQL leg of `./run test`, sourced by it (need_packages, preset and $jobs
# come from there). Builds the extension against Debian's PostgreSQL 15, installs
# its files into the server's directories, starts a throw-away server
# (postgres/server.sh), writes the random rows with tallycal-pg-rows and runs the
# regression tests with pg_regress; the server and its folder are removed at the
# end, also on failure. Can also be run on its own, as root:
#   bash postgres/ci-leg.sh

if ! declare -F preset >/dev/null; then
  # On its own: run's helpers (package installs, presets), no command run.
  # shellcheck source=run
  TALLYCAL_RUN_FUNCTIONS=1 source "$(dirname "${BASH_SOURCE[0]}")/../run"
fi

postgres_leg() {
  need_packages postgresql-15 postgresql-server-dev-15 postgresql-contrib
  preset postgres no || return 1
  # shellcheck source=postgres/server.sh
  source postgres/server.sh
  pg_install_extension || return 1
  # The server stops at exit too (a failed step ends the run); whatever exit trap
  # the caller had (run's table of leg times) still runs after it.
  local previous_trap
  previous_trap=$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\1/")
  # shellcheck disable=SC2064  # the caller's trap is taken now, on purpose
  trap "pg_server_stop; $previous_trap" EXIT
  pg_server_start -c max_worker_processes=16 -c max_parallel_workers=8 || return 1

  local root status=0
  root=$(pwd)
  cp -r postgres/sql postgres/expected "$pg_dir/"
  cp build/postgres/tools/sample.cal data/sample.toml tests/tools/fixtures/conv.toml \
    tests/tools/fixtures/ends.toml tests/tools/fixtures/makeup.toml \
    tests/tools/fixtures/night.toml tests/hours/cases.tsv "$pg_dir/"
  build/postgres/postgres/tallycal-pg-rows "$pg_dir" 500 || return 1
  if [ "$(id -u)" -eq 0 ]; then chown -R nobody: "$pg_dir"/sql "$pg_dir"/expected "$pg_dir"/*.cal "$pg_dir"/*.toml "$pg_dir"/*.tsv; fi
  pg_as_owner env TALLYCAL_PG_DIR="$pg_dir" PATH="$pg_bin:$PATH" "$("$pg_bin/pg_config" --pkglibdir)/pgxs/src/test/regress/pg_regress" \
    --bindir="$pg_bin" --host="$pg_dir" --port="$pg_port" --user=postgres \
    --inputdir="$pg_dir" --outputdir="$pg_dir/out" --dbname=tallycal_regress \
    functions errors privileges sessions snapshots dump parallel sources shipped makeup hours hours_cases || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$pg_dir/out/regression.diffs" >&2 2>/dev/null || true
    mkdir -p "$root/build/postgres/regress" && cp -r "$pg_dir/out/." "$root/build/postgres/regress/"
    echo "postgres: regression tests failed; results in build/postgres/regress" >&2
  fi
  pg_server_stop
  # shellcheck disable=SC2064
  trap "${previous_trap:--}" EXIT
  return "$status"
}

postgres_leg
