#!/bin/sh
# Builds everything again in build-asan with AddressSanitizer (leaks included)
# and UndefinedBehaviorSanitizer, and runs the whole CTest suite there. Any
# report aborts the process that made it, which fails its test: the tests check
# every exit status, sorvane-cli's included. The crash-consistency test kills
# fewer runs here (SORVANE_CRASH_KILLS), as it already ran in full in build/.
set -eu
cd "$(dirname "$0")/../.."
dir=build-asan
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANE_SANITIZE=ON -DSORVANE_WERROR=ON >/dev/null
cmake --build "$dir" -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
SORVANE_CRASH_KILLS=${SORVANE_CRASH_KILLS:-20} \
    ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
echo "sanitizers: no report"
