# shellcheck shell=bash
# A throw-away PostgreSQL 15 server for the extension's tests and benchmark,
# sourced by ci-leg.sh and bench.sh. The cluster lives in a temporary folder
# owned by the user that runs it (root cannot run a server: then "nobody" does),
# listens only on a Unix socket in that folder, on port $pg_port, and is removed
# by pg_server_stop.
pg_bin=/usr/lib/postgresql/15/bin
pg_port=${TALLYCAL_PG_PORT:-55432}
pg_dir=

pg_as_owner() {  # runs a command as the server's user, in the folder
  if [ "$(id -u)" -eq 0 ]; then
    (cd "$pg_dir" && runuser -u nobody -- env PGHOST="$pg_dir" PGPORT="$pg_port" "$@")
  else
    (cd "$pg_dir" && env PGHOST="$pg_dir" PGPORT="$pg_port" "$@")
  fi
}

pg_server_start() {  # [postgres -c settings...]
  pg_dir=$(mktemp -d "${TMPDIR:-/tmp}/tallycal-pg.XXXXXX")
  chmod 755 "$pg_dir"
  if [ "$(id -u)" -eq 0 ]; then chown nobody: "$pg_dir"; fi
  pg_as_owner "$pg_bin/initdb" -D "$pg_dir/data" -A trust -U postgres --no-sync -E UTF8 \
    --locale=C >"$pg_dir/initdb.log" 2>&1 || { cat "$pg_dir/initdb.log" >&2; return 1; }
  local -a settings=(-c listen_addresses= -c unix_socket_directories="$pg_dir" -c port="$pg_port"
                     -c fsync=off "$@")
  pg_as_owner "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w -t 60 \
    -o "${settings[*]}" start >/dev/null || { cat "$pg_dir/server.log" >&2; return 1; }
}

pg_server_stop() {  # stops the server (if running) and removes the folder
  if [ -n "$pg_dir" ] && [ -d "$pg_dir" ]; then
    if [ -f "$pg_dir/data/postmaster.pid" ]; then
      pg_as_owner "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$pg_dir"
  fi
  pg_dir=
}

pg_install_extension() {  # the extension's files into the server's directories
  if [ "$(id -u)" -ne 0 ] && ! [ -w "$("$pg_bin/pg_config" --sharedir)/extension" ]; then
    echo "postgres: installing the extension needs root (or: sudo cmake --install build/postgres --component postgres)" >&2
    return 1
  fi
  cmake --install build/postgres --component postgres >/dev/null
}
