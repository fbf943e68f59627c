#!/usr/bin/env bash
# scripts/run.sh, copied into a scratch tree where the set-up, cmake,
# xvfb-run and the four programs are stand-ins that record what they were
# given: which program it starts, with which arguments, after building which
# targets, on a display or on a virtual one.
# Usage: run_script_test.sh <path of scripts/run.sh>
set -uo pipefail

script=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/build/bin" "$tree/path"
cp "$script" "$tree/scripts/run.sh"
record=$tree/record
export RUN_SCRIPT_RECORD=$record

# Each stand-in writes its name and then each argument on a line of its own.
stand_in() {
  cat >"$1" <<'STAND_IN'
#!/usr/bin/env bash
{ echo "[$(basename "$0")]"; for a in "$@"; do echo "$a"; done; } >>"$RUN_SCRIPT_RECORD"
STAND_IN
  chmod +x "$1"
}
stand_in "$tree/scripts/setup.sh"
stand_in "$tree/path/cmake"
for program in Mirendal Oskatel Quendrift Brisquel; do stand_in "$tree/build/bin/$program"; done
# xvfb-run starts what it is given, as the real one does on its display.
cat >"$tree/path/xvfb-run" <<'XVFB'
#!/usr/bin/env bash
echo "[xvfb-run]" >>"$RUN_SCRIPT_RECORD"
[ "$1" = -a ] && shift
exec "$@"
XVFB
chmod +x "$tree/path/xvfb-run"

# The libraries and programs as one target, on every core unless told otherwise.
unset CMAKE_BUILD_PARALLEL_LEVEL
build_lines=$'[setup.sh]\n[cmake]\n--preset\ndefault\n[cmake]\n--build\n--preset\ndefault\n-j'"$(nproc)"$'\n--target\nprograms'

failures=0
# check <what> <expected program and arguments, one a line> <display: yes|no> -- <run.sh arguments>
check() {
  local what=$1 want=$2 display=$3
  shift 4
  rm -f "$record"
  local -a environment=(PATH="$tree/path:$PATH")
  if [ "$display" = yes ]; then
    environment+=(DISPLAY=:7)
  else
    environment=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${environment[@]}")
  fi
  local output
  output=$(timeout 60 env "${environment[@]}" bash "$tree/scripts/run.sh" "$@" 2>&1)
  local status=$?
  local expected=$build_lines$'\n'
  [ "$display" = no ] && expected+=$'[xvfb-run]\n'
  expected+=$want
  local got
  got=$(cat "$record" 2>/dev/null)
  if [ $status -ne 0 ] || [ "$got" != "$expected" ]; then
    echo "FAILED: $what (run.sh $*, exit $status)"
    echo "--- expected:"; echo "$expected"
    echo "--- recorded:"; echo "$got"
    echo "--- output:"; echo "$output"
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

check "no argument: Mirendal, with none" $'[Mirendal]' yes --
check "a program's name: that program, with no argument" $'[Oskatel]' yes -- Oskatel
check "a name and two more: the two go on" $'[Oskatel]\nx\ny' yes -- Oskatel x y
check "an argument with a blank stays one" $'[Quendrift]\na b' yes -- Quendrift "a b"
check "arguments with no name go to Mirendal" $'[Mirendal]\n-style\nfusion' yes -- -style fusion
check "a name later on is an argument" $'[Mirendal]\nx\nBrisquel' yes -- x Brisquel
check "no display: on a virtual one, the same arguments" $'[Brisquel]\nx' no -- Brisquel x
# Without a display the person is told that the program runs unseen and how to stop it.
said=$(timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$tree/path:$PATH" \
  bash "$tree/scripts/run.sh" Oskatel 2>&1)
case $said in
  *"No display: Oskatel runs unseen, on a virtual X display (xvfb-run) that no screen shows, until you press Ctrl+C here."*)
    echo "ok: no display: says it runs unseen and how to stop it" ;;
  *) echo "FAILED: no display: the script said:"; echo "$said"; failures=$((failures + 1)) ;;
esac
export CMAKE_BUILD_PARALLEL_LEVEL=3
build_lines=${build_lines/-j$(nproc)/-j3}
check "CMAKE_BUILD_PARALLEL_LEVEL: that many jobs" $'[Mirendal]' yes --

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
