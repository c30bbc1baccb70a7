#!/bin/sh
# Runs the core, command-line, fault and attack tests again with the run
# keeping a single folder descriptor open (SORVANE_FOLDER_CACHE=1): every
# folder is then opened again, from its parent, each time it is needed, and
# the answers must be the same. Uses the build that tools/test-all made.
set -eu
cd "$(dirname "$0")/../.."
dir=build
export SORVANE_FOLDER_CACHE=1
export SORVANE_CLI="$PWD/$dir/src/sorvane-cli"
for test in "$dir/tests/core_tests" "$dir/tests/cli_tests" "$dir/tests/robustness/fault_tests" \
    "$dir/tests/robustness/attack_tests"; do
    "$test" --gtest_brief=1
done
echo "one folder descriptor: every test passed"
