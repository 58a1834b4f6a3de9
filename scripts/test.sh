#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test twice: a GCC build,
# and a clang build under AddressSanitizer and UndefinedBehaviorSanitizer that
# also runs each fuzz target for a few seconds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
jobs=$(nproc)
# Display tests drive real X servers, window managers and tray hosts; a test
# that fails is run once more before the run counts it as failed.
ctest_args=(--output-on-failure -j"$jobs" --repeat until-pass:2)

scripts/build.sh build -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
(cd build && ctest "${ctest_args[@]}")

scripts/build.sh build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DQELTO_SANITIZE=ON -DQELTO_FUZZ=ON -DQELTO_BENCH=OFF
(cd build-asan && ctest "${ctest_args[@]}")
echo "All tests passed."
