#!/bin/sh
# Builds the core, the command-line tool and their tests again in build-tsan
# with ThreadSanitizer and runs them: the tests that run with worker threads
# (the tool's default, -j 16, the read-ahead cases) must give no report. Any
# report fails the test process that made it.
set -eu
cd "$(dirname "$0")/../.."
dir=build-tsan
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANE_THREAD_SANITIZE=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target sorvane-cli core_tests cli_tests fault_tests
export TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1
export SORVANE_CLI="$PWD/$dir/src/sorvane-cli"
for test in "$dir/tests/core_tests" "$dir/tests/cli_tests" "$dir/tests/robustness/fault_tests"; do
    "$test" --gtest_brief=1
done
echo "thread sanitizer: no report"
