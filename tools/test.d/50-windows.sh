#!/bin/sh
# Cross-builds sorvane.exe, sorvane-cli.exe and the tests for 64-bit Windows
# into build-win (MinGW-w64) and runs them under Wine (and Xvfb) in a private,
# throw-away Wine prefix.
set -eu
# The window's test needs a display: a virtual one unless there is one.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$@"
fi
cd "$(dirname "$0")/../.."
started=$(date +%s)

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no offer to install Mono or Gecko
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT INT TERM

# One prefix set up before anything runs in it, and one server kept alive for
# the whole suite: every test program then starts in a fraction of a second.
"$wineserver" -p
"$wine" wineboot --init >/dev/null 2>&1

cmake -S . -B build-win --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DSORVANE_WERROR=ON >/dev/null
cmake --build build-win -j2

# doc/windows.md: each .exe is stripped and runs on its own, needing no DLL
# beyond those every Windows has.
for exe in build-win/src/sorvane-cli.exe build-win/src/ui_win32/sorvane.exe; do
  if ! x86_64-w64-mingw32-nm "$exe" 2>&1 | grep -q 'no symbols'; then
    echo "50-windows: $exe is not stripped" >&2
    exit 1
  fi
  x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | while read -r dll; do
    case $(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]') in
      advapi32.dll | comctl32.dll | comdlg32.dll | gdi32.dll | kernel32.dll | msvcrt.dll | ntdll.dll | \
        ole32.dll | shell32.dll | user32.dll) ;;
      *) echo "50-windows: $exe needs $dll, which Windows does not have of its own" >&2; exit 1 ;;
    esac
  done
done
# Wine takes Windows' display language from LC_MESSAGES: the tests check the
# source texts, so they run in Russian (tools/install-deps generates the locale).
env -u LC_ALL -u LANGUAGE LC_MESSAGES=ru_RU.UTF-8 ctest --test-dir build-win --output-on-failure -j2

# In English, sorvane-cli.exe speaks English.
english=$(env -u LC_ALL -u LANGUAGE LC_MESSAGES=en_US.UTF-8 "$wine" build-win/src/sorvane-cli.exe --no-such-option 2>&1 || true)
case "$english" in
  *"unknown option: --no-such-option"*) ;;
  *) echo "50-windows: sorvane-cli.exe did not answer in English: $english" >&2; exit 1 ;;
esac

# Their sizes, which doc/windows.md does not write down: they change with the code.
ls -l build-win/src/sorvane-cli.exe build-win/src/ui_win32/sorvane.exe
echo "50-windows: passed in $(($(date +%s) - started)) s"
