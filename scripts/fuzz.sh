#!/usr/bin/env bash
# Builds the fuzz targets (clang 14 with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs them:
#   scripts/fuzz.sh [SECONDS]     each target for SECONDS (default 60), FUZZ_JOBS of them at a time
#                                 (default: half the processors); new inputs go to build-fuzz/corpus/<target>/
#   scripts/fuzz.sh --corpus      each target once over its seeds in fuzz/corpus/<target>/ only (CI)
#   FUZZ_TARGETS="card_data node_key" scripts/fuzz.sh 600   only these targets
# A finding (a crash, a broken promise, a leak, undefined behaviour, an input running past 25 s) ends the
# script non-zero; its input is kept in build-fuzz/findings/<target>/ and the log in build-fuzz/logs/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=timed
seconds=60
case "${1:-}" in
    "") ;;
    --corpus) mode=corpus ;;
    *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS | --corpus]" >&2; exit 2 ;;
    *) seconds=$1 ;;
esac

bash scripts/install-deps.sh

jobs=${JOBS:-$(nproc)}
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" \
    -DTESSIVAR_BUILD_TESTS=OFF -DTESSIVAR_BUILD_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz

here=$(pwd)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$here/scripts/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/scripts/sanitizer/ubsan.supp"
export QT_QPA_PLATFORM=offscreen TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8

targets=${FUZZ_TARGETS:-$(cd fuzz && ls -1 *.cpp | sed 's/\.cpp$//')}
mkdir -p build-fuzz/logs

# One target: its run, then one line of what it did. Non-zero on a finding.
run_target() {
    local name=$1 seeds=fuzz/corpus/$1 log=build-fuzz/logs/$1.log findings=build-fuzz/findings/$1/
    mkdir -p "$findings" "build-fuzz/corpus/$name"
    local status=0
    if [ "$mode" = corpus ]; then
        "build-fuzz/fuzz/fuzz_$name" -runs=0 -timeout=25 -artifact_prefix="$findings" "$seeds" >"$log" 2>&1 || status=$?
    else
        "build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
            -artifact_prefix="$findings" "build-fuzz/corpus/$name" "$seeds" >"$log" 2>&1 || status=$?
    fi
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    [ -n "$runs" ] || runs=$(grep -o 'Done [0-9]* runs' "$log" | grep -o '[0-9]*' || true)
    if [ "$status" = 0 ]; then
        printf '%-20s ok       %s runs\n' "$name" "${runs:-?}"
    else
        printf '%-20s FINDING  see %s and %s\n' "$name" "$log" "$findings"
    fi
    return "$status"
}

running=0 failed=0
max=${FUZZ_JOBS:-$(( ($(nproc) + 1) / 2 ))}
[ "$mode" = corpus ] && max=$jobs
for name in $targets; do
    [ -d "fuzz/corpus/$name" ] || { echo "no seeds for $name in fuzz/corpus/$name" >&2; failed=1; continue; }
    run_target "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$max" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
exit "$failed"
