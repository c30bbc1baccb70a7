#!/bin/sh
# The window started where no desktop can show it (over SSH) says so, points
# to sorvane-cli and exits with 2, in place of the toolkit's abort.
set -u
window=$1
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE LC_ALL=C.UTF-8 "$window" 2>&1 </dev/null)
status=$?
expected="sorvane: нет дисплея для окна (не заданы DISPLAY и WAYLAND_DISPLAY).
Без окна, в терминале и из сценариев: sorvane-cli --help."
if [ "$status" -ne 2 ] || [ "$out" != "$expected" ]; then
  printf 'no_display_test: exit %s, output:\n%s\n' "$status" "$out" >&2
  exit 1
fi
