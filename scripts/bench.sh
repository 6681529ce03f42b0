#!/usr/bin/env bash
# Builds the benchmarks in Release mode (build/bench) and runs every one of them.
# Pass a benchmark's name to run only that one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTRA_BUILD_BENCH=ON -DOSTRA_BUILD_TESTS=OFF
cmake --build build/bench
for b in build/bench/bench/*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  [ $# -eq 0 ] || [[ " $* " == *" $(basename "$b") "* ]] || continue
  echo "== $(basename "$b")"
  "$b"
done
