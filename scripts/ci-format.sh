#!/usr/bin/env bash
# Checks that the C++ lines changed since .ci/format-base follow
# .clang-format. Older lines were written before the check and are left as
# they are until someone edits them (git clang-format then formats only what
# changed).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "format check: not a git checkout, skipped"
  exit 0
fi
base="$(cat .ci/format-base)"
diff="$(git clang-format --quiet --diff --extensions cpp,h "$base" -- src tests bench fuzz || true)"
if [ -n "$diff" ]; then
  printf '%s\n' "$diff"
  echo "format check: the lines above differ from .clang-format; run: git clang-format $base" >&2
  exit 1
fi
echo "format check: clean"
