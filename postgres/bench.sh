# shellcheck shell=bash
# The SQL benchmark of `./run bench`, sourced by it after the C++ benchmarks (it
# uses run's need_packages and preset): builds and installs the extension, starts
# a throw-away server (postgres/server.sh) and runs postgres/bench.sql, which
# prints one line per figure with PASS/FAIL (SKIP for the parallel targets on
# fewer than 3 cores). Returns 1 when the server or a query fails;
# a FAIL of a timing target is reported, not an error. Needs root, as the test leg does.
# On its own: bash postgres/bench.sh

if ! declare -F preset >/dev/null; then
  # On its own: run's helpers (package installs, presets), no command run.
  # shellcheck source=run
  TALLYCAL_RUN_FUNCTIONS=1 source "$(dirname "${BASH_SOURCE[0]}")/../run"
fi

postgres_bench() {
  need_packages postgresql-15 postgresql-server-dev-15
  preset postgres no >/dev/null || return 1
  # shellcheck source=postgres/server.sh
  source postgres/server.sh
  pg_install_extension || return 1
  # The server stops at exit too (a failed step ends the run); whatever exit trap
  # the caller had (run's table of leg times) still runs after it.
  local previous_trap
  previous_trap=$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\1/")
  # shellcheck disable=SC2064  # the caller's trap is taken now, on purpose
  trap "pg_server_stop; $previous_trap" EXIT
  pg_server_start -c max_worker_processes=16 -c max_parallel_workers=8 \
    -c shared_buffers=256MB -c work_mem=64MB || return 1
  cp build/postgres/tools/sample.cal postgres/bench.sql "$pg_dir/"
  if [ "$(id -u)" -eq 0 ]; then chown nobody: "$pg_dir/sample.cal" "$pg_dir/bench.sql"; fi
  local out status=0
  echo "== SQL benchmark (PostgreSQL 15, $(nproc) cores)"
  out=$(pg_as_owner "$pg_bin/psql" -X -q -U postgres -d postgres -v sample="$pg_dir/sample.cal" \
          -v cores="$(nproc)" -f "$pg_dir/bench.sql") || status=1
  echo "$out"
  # A FAIL of a figure's target is reported, not an error: noise alone can cause it.
  pg_server_stop
  # shellcheck disable=SC2064
  trap "${previous_trap:--}" EXIT
  return "$status"
}

postgres_bench
