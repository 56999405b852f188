# The fuzzing leg of `./run test`, sourced by `run` after the gcc, clang and asan
# presets have passed (it uses run's need_packages, preset and $jobs). Builds the
# `fuzz` preset and runs every libFuzzer target on a temporary copy of its seed
# corpus for a fixed time, all targets at once. Any crash, leak, timeout, memory
# blow-up or sanitizer report fails the leg. Can also be run on its own:
#   bash fuzz/ci-leg.sh            (TALLYCAL_FUZZ_SECONDS=... to change the time)

if ! declare -F preset >/dev/null; then
  set -euo pipefail
  cd "$(dirname "${BASH_SOURCE[0]}")/.."
  jobs=$(nproc 2>/dev/null || echo 2)
  need_packages() { :; }
  preset() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$jobs"
  }
fi

fuzz_leg() {
  local seconds=${TALLYCAL_FUZZ_SECONDS:-50}
  need_packages clang libclang-rt-14-dev
  preset fuzz no

  local bin=build/fuzz/fuzz work
  work=$(mktemp -d "${TMPDIR:-/tmp}/tallycal-fuzz.XXXXXX")
  local -a names=() pids=()
  local name
  for name in sql_date art_date units calendar file_name; do
    mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
    cp fuzz/corpora/"$name"/* "$work/$name/corpus/"
    if [ "$name" = calendar ]; then cp "$bin"/seeds/calendar/* "$work/$name/corpus/"; fi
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
    if wait "${pids[$i]}" && [ -z "$(ls -A "$work/$name/artifacts")" ]; then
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
