#!/usr/bin/env bash
# scripts/test.sh, copied into a scratch tree where the set-up, cmake and
# ctest are stand-ins that record what they were given: how many jobs the
# builds and the test runs are given (every core unless
# CMAKE_BUILD_PARALLEL_LEVEL or CTEST_PARALLEL_LEVEL says), for which
# presets, and the exit status when a preset's tests fail.
# Usage: test_script_test.sh <path of scripts/test.sh>
set -uo pipefail

script=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/path"
cp "$script" "$tree/scripts/test.sh"
record=$tree/record
export TEST_SCRIPT_RECORD=$record

# Each stand-in writes its name and its arguments on one line; ctest fails
# for the presets named in TEST_SCRIPT_FAILING.
cat >"$tree/scripts/setup.sh" <<'STAND_IN'
#!/usr/bin/env bash
echo "setup.sh" >>"$TEST_SCRIPT_RECORD"
STAND_IN
cat >"$tree/path/cmake" <<'STAND_IN'
#!/usr/bin/env bash
echo "cmake $*" >>"$TEST_SCRIPT_RECORD"
STAND_IN
cat >"$tree/path/ctest" <<'STAND_IN'
#!/usr/bin/env bash
echo "ctest $*" >>"$TEST_SCRIPT_RECORD"
case " ${TEST_SCRIPT_FAILING:-} " in *" $2 "*) exit 8 ;; esac
STAND_IN
chmod +x "$tree/scripts/setup.sh" "$tree/path/cmake" "$tree/path/ctest"

cores=$(nproc)
# What test.sh runs for one preset, given the build's and the tests' jobs.
runs() { printf 'cmake --preset %s\ncmake --build --preset %s -j%s\nctest --preset %s -j%s\n' "$1" "$1" "$2" "$1" "$3"; }

failures=0
# check <what> <expected exit status> <expected record> -- <variables for test.sh>
check() {
  local what=$1 want_status=$2 want=$3
  shift 4
  rm -f "$record"
  timeout 60 env -u CMAKE_BUILD_PARALLEL_LEVEL -u CTEST_PARALLEL_LEVEL -u CTE_TEST_PRESETS \
    -u TEST_SCRIPT_FAILING PATH="$tree/path:$PATH" "$@" bash "$tree/scripts/test.sh" >/dev/null 2>&1
  local status=$?
  local got
  got=$(cat "$record" 2>/dev/null)
  want=setup.sh$'\n'$want
  if [ "$status" -ne "$want_status" ] || [ "$got" != "${want%$'\n'}" ]; then
    echo "FAILED: $what (exit $status, expected $want_status)"
    echo "--- expected:"; echo "${want%$'\n'}"
    echo "--- recorded:"; echo "$got"
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

check "nothing set: every core for builds and tests, both presets" 0 \
  "$(runs default "$cores" "$cores")"$'\n'"$(runs asan "$cores" "$cores")" --
check "CMAKE_BUILD_PARALLEL_LEVEL=3, CTEST_PARALLEL_LEVEL=5" 0 \
  "$(runs default 3 5)"$'\n'"$(runs asan 3 5)" -- CMAKE_BUILD_PARALLEL_LEVEL=3 CTEST_PARALLEL_LEVEL=5
check "CMAKE_BUILD_PARALLEL_LEVEL=5, CTEST_PARALLEL_LEVEL=3" 0 \
  "$(runs default 5 3)"$'\n'"$(runs asan 5 3)" -- CMAKE_BUILD_PARALLEL_LEVEL=5 CTEST_PARALLEL_LEVEL=3
check "CTEST_PARALLEL_LEVEL alone: the builds keep every core" 0 \
  "$(runs default "$cores" 3)"$'\n'"$(runs asan "$cores" 3)" -- CTEST_PARALLEL_LEVEL=3
check "CMAKE_BUILD_PARALLEL_LEVEL alone: the tests keep every core" 0 \
  "$(runs default 5 "$cores")"$'\n'"$(runs asan 5 "$cores")" -- CMAKE_BUILD_PARALLEL_LEVEL=5
check "CTE_TEST_PRESETS=default: that one only" 0 "$(runs default 3 5)" -- \
  CTE_TEST_PRESETS=default CMAKE_BUILD_PARALLEL_LEVEL=3 CTEST_PARALLEL_LEVEL=5
check "a preset whose tests fail: the next still runs, and the script fails" 1 \
  "$(runs default "$cores" "$cores")"$'\n'"$(runs asan "$cores" "$cores")" -- TEST_SCRIPT_FAILING=default

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
