#!/bin/sh
# Fuzzes the pure functions that take user text (pattern matching, backup
# names, the error display's rule, the Windows-1251 and display encodings,
# the .editorconfig reading and its globs)
# with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer, for a
# bounded time each (FUZZ_SECONDS, default 60), two at a time. The committed
# seeds in fuzz/corpus/ stay as they are; what the fuzzers add goes to
# build-fuzz/corpus/. A crash leaves its input in build-fuzz/ and fails.
set -eu
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-60}
dir=build-fuzz
targets="pattern backup_name error_display encoding editorconfig"

CXX=clang++-14 cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANE_FUZZ=ON \
    -DSORVANE_SANITIZE=ON -DSORVANE_BUILD_TESTS=OFF -DSORVANE_WERROR=ON >/dev/null
for t in $targets; do set -- "$@" "fuzz_$t"; done
cmake --build "$dir" -j2 --target "$@"

fuzz() {
    mkdir -p "$dir/corpus/$1"
    "$dir/fuzz/fuzz_$1" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$dir/crash-$1-" "$dir/corpus/$1" "fuzz/corpus/$1" >"$dir/fuzz-$1.log" 2>&1
}

failed=""
set -- $targets
while [ $# -gt 0 ]; do
    first=$1
    shift
    fuzz "$first" &
    firstPid=$!
    second=""
    if [ $# -gt 0 ]; then
        second=$1
        shift
        fuzz "$second" || failed="$failed $second"
    fi
    wait "$firstPid" || failed="$failed $first"
    for t in $first $second; do
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/fuzz-$t.log")
        echo "fuzz_$t: ${runs:-?} inputs in ${seconds} s"
    done
done
if [ -n "$failed" ]; then
    for t in $failed; do
        echo "=== fuzz_$t failed:"
        tail -n 40 "$dir/fuzz-$t.log"
    done
    exit 1
fi
echo "fuzz: no fault found"
