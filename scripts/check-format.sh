#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format (the repository's
# .clang-format) makes of it; `clang-format -i FILE` fixes one.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(find . -path ./build -prune -o -path ./.git -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
clang-format --dry-run -Werror "${files[@]}"
echo "format: ${#files[@]} C++ files as clang-format writes them"
