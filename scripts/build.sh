#!/usr/bin/env bash
# Configures and builds Vantiro into build/ (or $VANTIRO_BUILD_DIR).
# VANTIRO_BUILD_TARGETS (space-separated) builds only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${VANTIRO_BUILD_DIR:-build}"
jobs="${VANTIRO_JOBS:-$(nproc)}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for t in ${VANTIRO_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
