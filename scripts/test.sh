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
build=${OSTRA_BUILD_DIR:-build/asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_SANITIZE=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# ThreadSanitizer excludes the other sanitizers, so it has a build of its own; to keep it short
# it builds only the host and support test programs and runs only the tests of threads,
# events, the thread manager and its tag tracking.
tsan=${OSTRA_TSAN_BUILD_DIR:-build/tsan}
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSTRA_TSAN=ON
cmake --build "$tsan" --target ostra_support_tests ostra_host_tests
ctest --test-dir "$tsan" --output-on-failure -j "$(nproc)" \
    -R '^(HostThread|HostThreadLocalSlot|HostEvent|HostWindowMessages|ThreadManager|ThreadTagTrackingTest|TagTable|SequenceST|CommandQueue)\.'
