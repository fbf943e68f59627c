#!/usr/bin/env bash
# Builds everything and starts Mirendal, the CT-e builder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
if [ ! -x build/bin/Mirendal ]; then
  echo "Built everything; Mirendal is not part of this build yet."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: starting Mirendal on a virtual X display (xvfb-run)."
  exec xvfb-run -a build/bin/Mirendal "$@"
fi
exec build/bin/Mirendal "$@"
