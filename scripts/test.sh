#!/usr/bin/env bash
# The whole test run: installs what is needed, checks the formatting, builds with warnings as
# errors, runs every test inside a private D-Bus session with a real credential store, runs the
# site-map workers' tests again under the address sanitizer, then fuzzes every reader of outside
# input for a short bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# Compiler results are shared between clones of this repository: paths are taken relative to
# the clone, so a fresh clone builds from the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# Formatting first: a file clang-format would change fails the run before the long build.
bash scripts/check-format.sh

cmake --preset ci
cmake --build --preset ci
bash scripts/with-keyring.sh ctest --preset ci

# The site map's own tables, the workers that hold pointers into it, and the document's lists of
# them, under the address sanitizer: a pointer kept past its node's deletion fails here.
cmake --preset asan >/dev/null
cmake --build --preset asan --target core_tests index_tests document_tests engine_tests \
    engine_session_tests
build/asan/tests/core_tests
build/asan/tests/index_tests
# The comms thread with its sockets, against the scripted and the real servers (the 5 GiB and
# 100 MB transfers are left to the ordinary run: under a sanitizer they take minutes).
build/asan/tests/engine_tests
build/asan/tests/engine_session_tests --gtest_filter='-BigFileRealServer.*:*HundredMegabytes*'

build/asan/tests/document_tests --gtest_filter='OfflineWork.*:DocumentFind*:*DocumentLink*'

# SFTP sessions over libssh2 against the real sshd: buffers handed to the library, sessions
# torn down in mid-transfer.
cmake --build --preset asan --target sftp_tests
# Whole stacks (slower), so that the suppression can see the library call past OpenSSL.
ASAN_OPTIONS=fast_unwind_on_malloc=0 \
    LSAN_OPTIONS=suppressions=$PWD/tests/engine/sftp/lsan_suppressions.txt \
    build/asan/tests/sftp_tests

# The same engine tests under the thread sanitizer: the comms thread, the window's queue and
# the status store are shared between threads.
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target engine_tests engine_session_tests
build/tsan/tests/engine_tests
build/tsan/tests/engine_session_tests --gtest_filter='-BigFileRealServer.*:*HundredMegabytes*'

bash scripts/fuzz.sh "${OSTRELLO_FUZZ_SECONDS:-60}"
