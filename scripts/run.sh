#!/usr/bin/env bash
# Sets everything up, builds, and starts Vantiro on its bundled default data
# (the build folder is a portable installation: it holds index.xml).
# Extra arguments go to the program, e.g. scripts/run.sh --data-dir ~/trees
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Only the program and its data: the tests and benchmarks wait for scripts/test.sh.
VANTIRO_BUILD_TARGETS=vantiro bash scripts/build.sh
build_dir="${VANTIRO_BUILD_DIR:-build}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No display: run inside a virtual one so the window still exists.
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$build_dir/vantiro" "$@"
fi
exec "$build_dir/vantiro" "$@"
