#!/usr/bin/env bash
# Builds everything and runs every test: first the normal build, then the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
# CTE_TEST_PRESETS="default" runs only the first. Builds and tests use every
# core unless CMAKE_BUILD_PARALLEL_LEVEL or CTEST_PARALLEL_LEVEL says how many.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
status=0
for preset in ${CTE_TEST_PRESETS:-default asan}; do
  echo "=== build and test: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$build_jobs"
  ctest --preset "$preset" -j"$test_jobs" || status=1
done
exit $status
