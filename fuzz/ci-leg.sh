# shellcheck shell=bash
# The fuzzing leg of `./run test`, sourced by `run` after the gcc, clang and asan
# presets have passed (it uses run's need_packages, preset and $jobs). Builds the
# `fuzz` preset and runs every libFuzzer target on a temporary copy of its seed
# corpus for a fixed time, at most as many targets at once as there are
# processors (the next one starts when the oldest ends). On fewer than 4
# processors each target runs 25 seconds instead of 50, so that on 2 the runs take
# about 2 minutes. Any crash, leak, timeout, memory blow-up or sanitizer report
# fails the leg. Can also be run on its own:
#   bash fuzz/ci-leg.sh            (TALLYCAL_FUZZ_SECONDS=... to change the time)

if ! declare -F preset >/dev/null; then
  # On its own: run's helpers (package installs, presets), no command run.
  # shellcheck source=run
  TALLYCAL_RUN_FUNCTIONS=1 source "$(dirname "${BASH_SOURCE[0]}")/../run"
fi

fuzz_leg() {
  local cpus seconds
  cpus=$(nproc 2>/dev/null || echo 2)
  seconds=${TALLYCAL_FUZZ_SECONDS:-$((cpus < 4 ? 25 : 50))}
  need_clang
  preset fuzz no

  # The targets, as fuzz/CMakeLists.txt lists them for this build.
  local bin=build/fuzz/fuzz work
  local -a targets=()
  mapfile -t targets <"$bin/fuzz-targets.txt"
  if [ "${#targets[@]}" -eq 0 ]; then
    echo "fuzz leg: no targets in $bin/fuzz-targets.txt" >&2
    return 1
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/tallycal-fuzz.XXXXXX")
  local -a names=() pids=() status=()
  local name reaped=0
  for name in "${targets[@]}"; do
    if [ "$((${#pids[@]} - reaped))" -ge "$cpus" ]; then
      status[reaped]=0
      wait "${pids[$reaped]}" || status[reaped]=$?
      reaped=$((reaped + 1))
    fi
    mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
    cp fuzz/corpora/"$name"/* "$work/$name/corpus/"
    if [ -d "$bin/seeds/$name" ]; then cp "$bin/seeds/$name"/* "$work/$name/corpus/"; fi
    local -a dict=()
    if [ -f fuzz/dicts/"$name".dict ]; then dict=(-dict=fuzz/dicts/"$name".dict); fi
    "$bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "${dict[@]}" -artifact_prefix="$work/$name/artifacts/" \
      "$work/$name/corpus" >"$work/$name/log" 2>&1 &
    names+=("$name")
    pids+=($!)
  done

  local i failed=0
  for i in "${!pids[@]}"; do
    name=${names[$i]}
    if [ "$i" -ge "$reaped" ]; then
      status[i]=0
      wait "${pids[$i]}" || status[i]=$?
    fi
    if [ "${status[$i]}" -eq 0 ] && [ -z "$(ls -A "$work/$name/artifacts")" ]; then
      echo "fuzz_$name: $(grep -E '^#[0-9]+' "$work/$name/log" | tail -n 1)"
    else
      echo "fuzz_$name FAILED; log and artifacts in $work/$name" >&2
      tail -n 40 "$work/$name/log" >&2
      failed=1
    fi
  done
  if [ "$failed" -ne 0 ]; then return 1; fi
  rm -rf "$work"
}

fuzz_leg
