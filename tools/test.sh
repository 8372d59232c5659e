#!/usr/bin/env bash
# Builds everything twice (warnings as errors; address + undefined sanitizers)
# and runs every test in both builds; builds and tests the PC model alone too.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOSPC_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The PC model alone: a partial build keeps building.
cmake -S . -B build-pc -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOSPC_WERROR=ON -DDOSPC_PARTS=pc -DDOSPC_BENCH=OFF
cmake --build build-pc -j "$jobs"
ctest --test-dir build-pc --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDOSPC_WERROR=ON -DDOSPC_SANITIZE=ON -DDOSPC_BENCH=OFF
cmake --build build-asan -j "$jobs"
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Every fuzz target for a short while under libFuzzer (clang), after the
# corpus replays above.
tools/fuzz.sh 30
