#!/usr/bin/env bash
# Installs everything Vantiro needs to build, test and run on Debian 12.
# Idempotent: when every package is already there it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin
  libxml2-dev libxslt1-dev libcurl4-openssl-dev zlib1g-dev libuchardet-dev nlohmann-json3-dev
  googletest libgtest-dev
  libqt6sql6-sqlite poppler-utils
  xvfb xauth fonts-noto-cjk fonts-noto-color-emoji qt6-translations-l10n
  desktop-file-utils appstream
  python3 python3-cryptography dbus-daemon util-linux time tzdata
)
# libcurl's runtime library: nothing links it (the program opens it when the
# first download starts), so it is named here and not only reached through
# the -dev package. Debian 13 renamed it.
version="$(. /etc/os-release && echo "${VERSION_ID:-0}")"
if [ "${version%%.*}" -ge 13 ] 2>/dev/null; then
  packages+=(libcurl4t64)
else
  packages+=(libcurl4)
fi
# With --ci: what the checks of scripts/ci.sh add (clang for the fuzz,
# tidy and sanitizer builds, its runtime libraries, formatting).
# With --bench: what some benchmarks compare against (newsboat, xmllint).
for option in "$@"; do
  case "$option" in
    --ci) packages+=(clang clang-tidy clang-format libclang-rt-14-dev git) ;;
    --bench) packages+=(newsboat libxml2-utils) ;;
    *) echo "install-deps.sh: unknown option $option (--ci, --bench)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
