# shellcheck shell=bash
# The fuzzing leg of `./run test`, sourced by `run` after the presets have passed
# (it uses run's need_clang and preset), and the open-ended campaign of
# `./run fuzz`.
#
# The leg builds the `fuzz` preset and runs every libFuzzer target once in one
# process: first over all its inputs in the repository, the seeds
# (fuzz/corpora/<target>/, and those the build writes) and every input that once
# failed (fuzz/regressions/<target>/), then over a fixed number of inputs mutated
# from them with a fixed random seed. The inputs are handed over as one list in name
# order and nothing of an earlier run is read, so one commit gives one result: the
# final line of each target (runs, cov, ft, corp) is the same on every run with the
# same clang and libraries. Targets run side by side, at most one per processor,
# which changes only the time taken (a minute or two on 2 processors). Any crash,
# leak, timeout, memory blow-up or sanitizer report fails the leg. Can also be run
# on its own:
#   bash fuzz/ci-leg.sh
#
# The campaign (fuzz_campaign SECONDS [TARGET...]) runs each target, or those
# named, for SECONDS on the same inputs plus what earlier campaigns found, which
# it keeps in build/fuzz/found/<target>/; an input that fails is moved into
# fuzz/regressions/<target>/, where CTest and the leg replay it from then on.

if ! declare -F preset >/dev/null; then
  # On its own: run's helpers (package installs, presets), no command run.
  # shellcheck source=run
  TALLYCAL_RUN_FUNCTIONS=1 source "$(dirname "${BASH_SOURCE[0]}")/../run"
fi

fuzz_bin=build/fuzz/fuzz

# The leg's course depends on nothing but the seed and the inputs. Some paths and
# the operands of the comparisons that libFuzzer traces depend on addresses, so it
# runs each target without address space randomisation (setarch -R), with
# -use_cmp=0, in the C locale and UTC; the `fuzz` preset leaves out the stack depth
# feature, which follows the alignment of the stack. -reload=0: nothing else
# writes to the corpus.
#
# The random seed of the leg, and the inputs each target runs after its own: fewer
# for the targets whose inputs are whole calendar files or iCalendar texts (about
# 1,000 a second under the sanitizers), so that every target takes seconds.
fuzz_leg_seed=1
fuzz_leg_runs() {
  case $1 in
    calendar | calendar_check | ical_import) echo 20000 ;;
    *) echo 200000 ;;
  esac
}

# Builds the targets and reads their names, as fuzz/CMakeLists.txt lists them for
# this build, into fuzz_targets.
fuzz_build() {
  need_clang
  preset fuzz no
  fuzz_targets=()
  mapfile -t fuzz_targets <"$fuzz_bin/fuzz-targets.txt"
  if [ "${#fuzz_targets[@]}" -eq 0 ]; then
    echo "fuzz: no targets in $fuzz_bin/fuzz-targets.txt" >&2
    return 1
  fi
}

# fuzz_options NAME LIST: writes to LIST the target's repository inputs, comma-
# separated in name order, and sets fuzz_args to the options common to the leg and
# the campaign.
fuzz_options() {
  local name=$1 list=$2 dir file
  local -a files=()
  for dir in fuzz/corpora/"$name" "$fuzz_bin/seeds/$name" fuzz/regressions/"$name"; do
    [ -d "$dir" ] || continue
    for file in "$dir"/*; do
      [ -f "$file" ] && files+=("$file")
    done
  done
  if [ "${#files[@]}" -eq 0 ]; then
    echo "fuzz: no inputs for $name" >&2
    return 1
  fi
  for file in "${files[@]}"; do
    if [[ $file == *,* ]]; then
      echo "fuzz: $file has a comma in its name, which libFuzzer's list cannot hold" >&2
      return 1
    fi
  done
  (IFS=,; printf '%s' "${files[*]}") >"$list"
  fuzz_args=(-seed_inputs=@"$list" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
  if [ -f fuzz/dicts/"$name".dict ]; then fuzz_args+=(-dict=fuzz/dicts/"$name".dict); fi
}

# fuzz_each WORK COMMAND...: for each target runs `COMMAND NAME` in the background,
# its output in WORK/NAME/log, at most one per processor at a time; sets
# fuzz_status[NAME] to each exit status.
declare -gA fuzz_status
fuzz_each() {
  local work=$1 cpus name i reaped=0
  shift
  cpus=$(nproc 2>/dev/null || echo 2)
  local -a names=() pids=()
  for name in "${fuzz_targets[@]}"; do
    if [ "$((${#pids[@]} - reaped))" -ge "$cpus" ]; then
      fuzz_status[${names[$reaped]}]=0
      wait "${pids[$reaped]}" || fuzz_status[${names[$reaped]}]=$?
      reaped=$((reaped + 1))
    fi
    mkdir -p "$work/$name/artifacts"
    "$@" "$name" >"$work/$name/log" 2>&1 &
    names+=("$name")
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    if [ "$i" -ge "$reaped" ]; then
      fuzz_status[${names[$i]}]=0
      wait "${pids[$i]}" || fuzz_status[${names[$i]}]=$?
    fi
  done
}

# The failures that libFuzzer saved in DIR (a slow input is no failure).
fuzz_failures() {
  find "$1" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) |
    sort
}

# The final stats line of a log without its speed and memory: "#20000 DONE cov: 1986
# ft: 5883 corp: 375/2057Kb lim: 65528".
fuzz_result() {
  local line
  line=$(grep -E '^#[0-9]+' "$1" | tail -n 1 | sed -E 's/[[:space:]]+exec\/s:.*//; s/[[:space:]]+/ /g')
  echo "${line:-stopped before a stats line}"
}

fuzz_leg_one() {
  local name=$1
  fuzz_options "$name" "$work/$name/inputs" || return 1
  "${fixed_layout[@]}" env TZ=UTC LC_ALL=C "$fuzz_bin/fuzz_$name" "${fuzz_args[@]}" \
    -runs="$(fuzz_leg_runs "$name")" -seed="$fuzz_leg_seed" -use_cmp=0 -reload=0 \
    -artifact_prefix="$work/$name/artifacts/"
}

fuzz_leg() {
  fuzz_build || return 1
  local work name failed=0
  local -a fixed_layout=(setarch "$(uname -m)" -R)
  if ! "${fixed_layout[@]}" true 2>/dev/null; then
    echo "fuzz leg: setarch -R is not permitted here; with address space randomisation a" \
      "target's final line may differ from run to run" >&2
    fixed_layout=()
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/tallycal-fuzz.XXXXXX")
  fuzz_each "$work" fuzz_leg_one
  for name in "${fuzz_targets[@]}"; do
    if [ "${fuzz_status[$name]}" -eq 0 ] && [ -z "$(fuzz_failures "$work/$name/artifacts")" ]; then
      echo "fuzz_$name: $(fuzz_result "$work/$name/log")"
    else
      echo "fuzz_$name FAILED; log and artifacts in $work/$name (an input there goes into" \
        "fuzz/regressions/$name/ to keep it)" >&2
      tail -n 40 "$work/$name/log" >&2
      failed=1
    fi
  done
  if [ "$failed" -ne 0 ]; then return 1; fi
  rm -rf "$work"
}

fuzz_campaign_one() {
  local name=$1
  fuzz_options "$name" "$work/$name/inputs" || return 1
  "$fuzz_bin/fuzz_$name" "${fuzz_args[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$work/$name/artifacts/" build/fuzz/found/"$name"
}

fuzz_campaign() {
  local seconds=${1:-300} work name file old kept failed=0 bad before
  if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: ./run fuzz [SECONDS [TARGET...]]: SECONDS a whole number above 0" >&2
    return 2
  fi
  shift $(($# > 0 ? 1 : 0))
  fuzz_build || return 1
  if [ $# -gt 0 ]; then
    for name in "$@"; do
      if [[ " ${fuzz_targets[*]} " != *" $name "* ]]; then
        echo "run fuzz: no target $name; the targets are ${fuzz_targets[*]}" >&2
        return 2
      fi
    done
    fuzz_targets=("$@")
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/tallycal-fuzz.XXXXXX")
  declare -A before_found
  for name in "${fuzz_targets[@]}"; do
    mkdir -p build/fuzz/found/"$name"
    before_found[$name]=$(find build/fuzz/found/"$name" -type f | wc -l)
  done
  fuzz_each "$work" fuzz_campaign_one
  for name in "${fuzz_targets[@]}"; do
    before=${before_found[$name]}
    echo "fuzz_$name: $(fuzz_result "$work/$name/log"); build/fuzz/found/$name/ holds" \
      "$(find build/fuzz/found/"$name" -type f | wc -l) inputs ($before before)"
    bad=${fuzz_status[$name]}
    # What failed is kept where the leg and CTest replay it, unless it is kept
    # there already.
    while IFS= read -r file; do
      bad=1
      kept=
      for old in fuzz/regressions/"$name"/*; do
        if [ -f "$old" ] && cmp -s "$file" "$old"; then kept=$old; fi
      done
      if [ -n "$kept" ]; then
        echo "fuzz_$name FAILED on $kept, kept before" >&2
        continue
      fi
      mkdir -p fuzz/regressions/"$name"
      mv "$file" fuzz/regressions/"$name"/
      echo "fuzz_$name FAILED on fuzz/regressions/$name/${file##*/}" >&2
    done < <(fuzz_failures "$work/$name/artifacts")
    if [ "$bad" -ne 0 ]; then
      tail -n 40 "$work/$name/log" >&2
      failed=1
    fi
  done
  if [ "$failed" -ne 0 ]; then
    echo "fuzz: logs in $work" >&2
    return 1
  fi
  rm -rf "$work"
}

if [ "${TALLYCAL_FUZZ_FUNCTIONS:-}" != 1 ]; then
  fuzz_leg
fi
