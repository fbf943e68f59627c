#!/usr/bin/env bash
# Builds everything and runs every test: first the normal build, then the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
# CTE_TEST_PRESETS="default" runs only the first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
status=0
for preset in ${CTE_TEST_PRESETS:-default asan}; do
  echo "=== build and test: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs" || status=1
done
exit $status
