#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test. The build goes to build/asan (override with OSTRA_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

scripts/install-deps.sh

export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
build=${OSTRA_BUILD_DIR:-build/asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_SANITIZE=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
