#!/usr/bin/env bash
# The whole test run: installs what is needed, builds with warnings as errors, runs every test
# inside a private D-Bus session with a real credential store, then fuzzes the server-file
# reader for a short bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset ci
cmake --build --preset ci
bash scripts/with-keyring.sh ctest --preset ci

bash scripts/fuzz.sh "${OSTRELLO_FUZZ_SECONDS:-60}"
