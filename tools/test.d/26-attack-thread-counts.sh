#!/bin/sh
# Runs the attack tests again with the reading threads pinned: none beside
# the run's own (-j 1) and sixteen (-j 16). The default, where the run
# chooses its readers as it goes, is the plain CTest run. Uses the build
# that tools/test-all made.
set -eu
cd "$(dirname "$0")/../.."
dir=build
export SORVANE_CLI="$PWD/$dir/src/sorvane-cli"
for jobs in 1 16; do
    echo "attack tests with -j $jobs"
    SORVANE_TEST_CLI_JOBS=$jobs "$dir/tests/robustness/attack_tests" --gtest_brief=1
done
echo "attack tests with pinned thread counts: every test passed"
