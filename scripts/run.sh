#!/usr/bin/env bash
# Builds the two libraries and the four programs (no test, no benchmark) and
# starts one program: Mirendal, the CT-e builder, unless another is named
# (scripts/run.sh Oskatel|Quendrift|Brisquel). Further arguments go to it.
set -euo pipefail
cd "$(dirname "$0")/.."
program=Mirendal
case "${1:-}" in
  Mirendal | Oskatel | Quendrift | Brisquel) program=$1; shift ;;
esac
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target programs
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: $program runs unseen, on a virtual X display (xvfb-run) that no screen shows," \
    "until you press Ctrl+C here. To use its windows, run it where there is a display."
  exec xvfb-run -a "build/bin/$program" "$@"
fi
exec "build/bin/$program" "$@"
