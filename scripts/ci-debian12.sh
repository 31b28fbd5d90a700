#!/usr/bin/env bash
# Proves the README's two commands on a clean Debian 12 (bookworm) root: the
# same root-making steps as scripts/ci-debian13.sh, then scripts/test.sh and
# scripts/run.sh inside it. Needs root and mmdebstrap.
#   scripts/ci-debian12.sh [ROOT_DIR]
set -euo pipefail
VANTIRO_DEBIAN_SUITE=bookworm exec bash "$(dirname "$0")/ci-debian13.sh" "$@"
