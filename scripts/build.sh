#!/usr/bin/env bash
# Configures and builds Vantiro into build/ (or $VANTIRO_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${VANTIRO_BUILD_DIR:-build}"
jobs="${VANTIRO_JOBS:-$(nproc)}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build_dir" -j "$jobs"
