#!/usr/bin/env bash
# Runs each fuzz target of the fuzz preset's build for a bounded time, from
# its checked-in corpus, and fails when any of them finds something: a crash,
# a sanitizer report, a broken check, a leak, an input that runs too long or
# allocates beyond the cap. Prints one line per target with its executions.
#
#   cmake --preset fuzz && cmake --build --preset fuzz && tests/fuzz/run-fuzzers.sh [target...]
#
# ZEL_FUZZ_SECONDS  time per target (default 45)
# ZEL_FUZZ_JOBS     targets run at once (default 1)
#
# What a target finds is left in build/fuzz/fuzz-runs/<target>/ (the input
# as crash-*, leak-*, timeout-* or oom-*, and the log); the inputs it added
# to its corpus stay there too, outside the source tree. A finding, once
# fixed, goes into tests/fuzz/corpus/<target>/ as regress-<what>, where the
# ordinary build's replay test keeps running it.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/fuzz
seconds=${ZEL_FUZZ_SECONDS:-45}
jobs=${ZEL_FUZZ_JOBS:-1}
runs=$build/fuzz-runs

if (($# > 0)); then
  targets=("$@")
else
  [[ -f $build/fuzz-targets.txt ]] || {
    echo "$0: no fuzz build; run: cmake --preset fuzz && cmake --build --preset fuzz" >&2
    exit 1
  }
  mapfile -t targets <"$build/fuzz-targets.txt"
fi

# The largest input a target is given: whole small images and animations,
# and catalogs with lines beyond the longest allowed (64 KiB).
max_len_of() {
  case $1 in
  FuzzZELMsgCatalog) echo 70000 ;;
  FuzzZELPixelImagePNG | FuzzZELPixelAnimationMNG | FuzzZELRbaImageStoreFile | FuzzZELVidTextureFile) echo 16384 ;;
  *) echo 4096 ;;
  esac
}

# run_target name: one run; its summary goes to $runs/name/summary.
run_target() {
  local name=$1 dir=$runs/$1
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  local status=0
  # No single allocation beyond the largest image the platform accepts
  # (16384 x 16384 RGBA, 1 GiB) and a little; 2.5 GiB in all.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/bin/$name" -max_total_time="$seconds" -timeout=20 \
    -malloc_limit_mb=1100 -rss_limit_mb=2560 -max_len="$(max_len_of "$name")" \
    -print_final_stats=1 -artifact_prefix="$dir/" \
    "$dir/corpus" "tests/fuzz/corpus/$name" >"$dir/log" 2>&1 || status=$?
  local executions
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)
  local added
  added=$(find "$dir/corpus" -type f | wc -l)
  local findings
  findings=$(find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l)
  if ((status == 0 && findings == 0)); then
    echo "$name: ${executions:-?} executions in ${seconds} s, ${added} inputs added, no finding" >"$dir/summary"
  else
    {
      echo "$name: FINDING (exit status $status) after ${executions:-?} executions; see $dir"
      grep -E 'ERROR|SUMMARY|fuzz check failed|runtime error|Test unit written' "$dir/log" | head -n 20 | sed 's/^/  /'
    } >"$dir/summary"
  fi
}

names=()
for name in "${targets[@]}"; do
  [[ -x $build/bin/$name ]] || {
    echo "$0: $build/bin/$name is not built" >&2
    exit 1
  }
  run_target "$name" &
  names+=("$name")
  while (($(jobs -rp | wc -l) >= jobs)); do
    wait -n || true
  done
done
wait || true

# The summaries decide: a run that left none did not finish.
failed=0
for name in "${names[@]}"; do
  if [[ -f $runs/$name/summary ]]; then
    cat "$runs/$name/summary"
    grep -q '^[^ ]*: FINDING' "$runs/$name/summary" && failed=1
  else
    echo "$name: did not finish; see $runs/$name/log"
    failed=1
  fi
done
exit "$failed"
