#!/bin/sh
# Every C and C++ source follows .clang-format.
set -eu
cd "$(dirname "$0")/../.."
files=$(git ls-files '*.cpp' '*.h' '*.c')
clang-format --dry-run --Werror $files
echo "format: $(echo "$files" | wc -l) files follow .clang-format"
