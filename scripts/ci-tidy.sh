#!/usr/bin/env bash
# clang-tidy (the checks in .clang-tidy) over every source file in src/,
# from a clang build's compile commands. Fails on any finding.
#   scripts/ci-tidy.sh [BUILD_DIR]     (default: build-clang, configured if absent)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build-clang}"
jobs="${VANTIRO_JOBS:-$(nproc)}"
if [ ! -f "$build_dir/compile_commands.json" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
# The moc and generated headers must exist before their includers are read.
cmake --build "$build_dir" -j "$jobs"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
run-clang-tidy -p "$build_dir" -j "$jobs" -quiet "$PWD/src/" >"$out" 2>&1 || true
if grep -E '(warning|error):' "$out" | sed 's/\x1b\[[0-9;]*m//g' | sort -u | grep .; then
  echo "clang-tidy: findings above" >&2
  exit 1
fi
echo "clang-tidy: clean"
