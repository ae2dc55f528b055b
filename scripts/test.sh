#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on SQLite and on a throwaway PostgreSQL server.
#   scripts/test.sh              the normal build in build/
#   scripts/test.sh --sanitize   the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#                                in build-asan/ (a memory error, a leak or undefined behaviour fails it)
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0
for arg in "$@"; do
    case "$arg" in
        --sanitize) sanitize=1 ;;
        *) echo "usage: scripts/test.sh [--sanitize]" >&2; exit 2 ;;
    esac
done

bash scripts/install-deps.sh

jobs=${JOBS:-$(nproc)}
if [ "$sanitize" = 1 ]; then
    cmake -S . -B build-asan -G Ninja -DTESSIVAR_SANITIZE=ON
    cmake --build build-asan -j"$jobs"
    here=$(pwd)
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
    # use_tls=0: the leak checker's thread stopper crashes on a bogus dynamic TLS entry of the plug-ins Qt
    # loads (glibc 2.36 with GCC 12's runtime); the libraries that keep memory only there are suppressed.
    export LSAN_OPTIONS="suppressions=$here/scripts/sanitizer/lsan.supp:print_suppressions=0:use_tls=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/scripts/sanitizer/ubsan.supp"
    bash scripts/with-test-server.sh ctest --test-dir build-asan --output-on-failure -j"$jobs"
else
    cmake -S . -B build -G Ninja
    cmake --build build -j"$jobs"
    bash scripts/with-test-server.sh ctest --test-dir build --output-on-failure -j"$jobs"
fi
