#!/usr/bin/env bash
# check_layering.sh PROGRAM LEVEL [PROGRAM LEVEL ...]
# LEVEL none: the program loads no Qt library at all; core: Qt Core only;
# widgets: Qt Widgets but no web engine.
# Reads the libraries each program asks the loader for (readelf -d).
set -euo pipefail
status=0
while [ $# -ge 2 ]; do
  program=$1 level=$2
  shift 2
  needed="$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
  case "$level" in
    none) forbidden='^libQt6' ;;
    core) forbidden='^libQt6(Gui|Widgets|WebEngine|OpenGL|Quick|PrintSupport)' ;;
    widgets) forbidden='^libQt6(WebEngine|Quick|Qml|PrintSupport)' ;;
    *) echo "unknown level $level" >&2; exit 2 ;;
  esac
  if bad="$(grep -E "$forbidden" <<<"$needed")"; then
    echo "$(basename "$program") may load $level Qt only, but needs:" $bad >&2
    status=1
  else
    echo "$(basename "$program"): $level Qt, as it should"
  fi
done
exit $status
