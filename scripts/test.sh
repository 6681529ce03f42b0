#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test; then runs the tests of the thread code again under ThreadSanitizer.
# The builds go to build/asan and build/tsan (override with OSTRA_BUILD_DIR and
# OSTRA_TSAN_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

scripts/install-deps.sh

export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
# A CI run (CI=true) reads nothing of the debug information but the sanitizers' reports, for
# which line tables are enough.
ci=()
if [ "${CI:-}" = true ]; then ci=(-DOSTRA_LINE_TABLES_ONLY=ON); fi
build=${OSTRA_BUILD_DIR:-build/asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_SANITIZE=ON -DOSTRA_WERROR=ON "${ci[@]}"
cmake --build "$build"

# ThreadSanitizer excludes the other sanitizers, so it has a build of its own; to keep it short
# it builds only the test programs of the sources that use threads and runs their tests, which
# carry the CTest label "threads" (tests/CMakeLists.txt). It is built at the lowest priority
# while CTest runs, in the time the tests spend waiting for their programs' windows, terminals
# and children; its output goes to a log, shown when it fails.
tsan=${OSTRA_TSAN_BUILD_DIR:-build/tsan}
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSTRA_TSAN=ON -DOSTRA_WERROR=ON "${ci[@]}" >/dev/null
tsan_log=$tsan/thread-tests-build.log
setsid -w nice -n 19 cmake --build "$tsan" --target ostra_thread_tests >"$tsan_log" 2>&1 &
tsan_build=$!
trap 'kill -- -"$tsan_build" 2>/dev/null || true' EXIT
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
if ! wait "$tsan_build"; then
  cat "$tsan_log" >&2
  echo "The ThreadSanitizer build failed (its log: $tsan_log)." >&2
  exit 1
fi
trap - EXIT

# Some kernels randomise memory mappings more widely than this compiler's ThreadSanitizer runtime
# can live with; without address randomisation it always starts. Where the runtime still cannot
# start at all, the step says so loudly and is skipped, so a machine's kernel never reads as a
# data race; any report of a real race fails the run as usual.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
if ! probe=$("${norandom[@]}" "$tsan/tests/ostra_host_thread_tests" --gtest_list_tests 2>&1 >/dev/null) &&
   grep -q 'ThreadSanitizer: unexpected memory mapping' <<<"$probe"; then
  echo "WARNING: ThreadSanitizer cannot start on this kernel; the ThreadSanitizer step is skipped." >&2
  exit 0
fi
"${norandom[@]}" ctest --test-dir "$tsan" --output-on-failure -j "$(nproc)" -L '^threads$'
