#!/usr/bin/env bash
# Builds and tests Vantiro on Debian 13 (trixie, Qt 6.8): makes a Debian 13
# root with mmdebstrap from the package mirror this machine's apt uses,
# installs what the build needs with scripts/install-deps.sh inside it, then
# builds and runs every test there. Needs root and mmdebstrap.
#   scripts/ci-debian13.sh [ROOT_DIR]   (default: a fresh folder under /var/tmp,
#                                        removed afterwards unless KEEP_ROOT=1)
# With VANTIRO_DEBIAN_SUITE=bookworm (what scripts/ci-debian12.sh sets) the
# root is Debian 12 instead and it runs the README's commands as a stranger
# would: scripts/test.sh, then scripts/run.sh until the window is up.
set -euo pipefail
cd "$(dirname "$0")/.."
src="$PWD"
suite="${VANTIRO_DEBIAN_SUITE:-trixie}"
case "$suite" in
  trixie) name=debian13 ;;
  bookworm) name=debian12 ;;
  *) echo "ci-debian13: unknown suite $suite (trixie or bookworm)" >&2; exit 2 ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "ci-debian13: needs root (mmdebstrap and chroot)" >&2
  exit 2
fi
if ! command -v mmdebstrap >/dev/null; then
  echo "ci-debian13: needs mmdebstrap (apt-get install mmdebstrap)" >&2
  exit 2
fi

# The first Debian mirror apt is set up with here (deb822 or one-line form).
mirror="$(sed -n 's/^URIs: *\(http[^ ]*debian\)\/\{0,1\} *$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n1)"
if [ -z "$mirror" ]; then
  mirror="$(sed -n 's/^deb  *\(\[[^]]*\] *\)\{0,1\}\(http[^ ]*debian\)\/\{0,1\} .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n1)"
fi
mirror="${mirror:-http://deb.debian.org/debian}"

given="${1:-}"
if [ -n "$given" ] && [ -e "$given" ] && [ -n "$(ls -A "$given")" ]; then
  echo "ci-debian13: $given is not empty; give a new or empty folder" >&2
  exit 2
fi
target="${given:-$(mktemp -d "/var/tmp/vantiro-$name.XXXXXX")}"
cleanup() {
  local m
  for m in dev sys proc; do
    if mountpoint -q "$target/$m"; then umount -R -l "$target/$m" || true; fi
  done
  # Only the folder made here is removed, and only when nothing is mounted in it.
  if [ -z "$given" ] && [ "${KEEP_ROOT:-0}" != 1 ] && ! grep -q " $target/" /proc/mounts; then
    rm -rf --one-file-system "$target"
  fi
}
trap cleanup EXIT

echo "ci-$name: making a $suite root in $target from $mirror"
# install-deps.sh is the project's own; the root gets only what it needs
# to start (apt, sudo is not needed as we are root inside).
mmdebstrap --variant=apt --include=ca-certificates,git --quiet "$suite" "$target" \
  "deb $mirror $suite main" "deb $mirror $suite-updates main"

mkdir -p "$target/src"
# The working tree as it is, without build folders.
tar -C "$src" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$target/src" -xf -

mount -t proc proc "$target/proc"
mount --rbind /sys "$target/sys"
mount --rbind /dev "$target/dev"
cp /etc/resolv.conf "$target/etc/resolv.conf" 2>/dev/null || true

jobs="${VANTIRO_JOBS:-$(nproc)}"
in_root() {
  chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    VANTIRO_JOBS="$jobs" VANTIRO_TEST_JOBS="$jobs" /bin/bash -euo pipefail -c "$1"
}
if [ "$suite" = bookworm ]; then
  # The README's two commands and nothing else: they must do all the set-up.
  cat >"$target/readme-commands.sh" <<'STEPS'
set -euo pipefail
cd /src
bash scripts/test.sh
# A vantiro-window process in process group $1 (ours, not a colleague's).
window_in_group() {
  local stat line rest state ppid group
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    [[ "$line" == *"(vantiro-window) "* ]] || continue
    rest="${line##*) }"
    read -r state ppid group _ <<<"$rest"
    [ "$group" = "$1" ] && return 0
  done
  return 1
}
# run.sh starts the window in xvfb-run (no display here). timeout leads its
# own process group, so the window is found by that group and ended with it.
timeout 20 bash scripts/run.sh &
group=$!
up=0
while kill -0 "$group" 2>/dev/null; do
  window_in_group "$group" && up=1
  sleep 1
done
rc=0
wait "$group" || rc=$?
if [ "$up" != 1 ] || [ "$rc" -ne 124 ]; then
  echo "ci-debian12: the window did not come up and stay (up=$up, exit $rc)" >&2
  exit 1
fi
echo "ci-debian12: scripts/run.sh built and ran the window until the 20 s timeout"
STEPS
  in_root 'bash /readme-commands.sh'
else
  in_root '
    cd /src
    bash scripts/install-deps.sh
    . /etc/os-release
    echo "ci-debian13: $PRETTY_NAME, Qt $(dpkg-query -W -f="\${Version}" qt6-base-dev)"
    # Warnings are errors here too: deprecations of the newer Qt fail the build.
    bash scripts/build.sh -DVANTIRO_BENCH=OFF "-DCMAKE_CXX_FLAGS=-Werror"
    build/vantiro --version
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir build --output-on-failure --timeout 600 --schedule-random -j "$VANTIRO_TEST_JOBS"
  '
fi
echo "ci-$name: passed"
