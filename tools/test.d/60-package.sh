#!/bin/sh
# Builds the two Debian packages, sorvane-cli and sorvane, and checks them as
# users would meet them: lintian finds no error and no warning in either,
# sorvane-cli depends on no Qt and is the same package when the build has no
# window, the window's package depends on this very sorvane-cli, the desktop
# entry and the AppStream file are valid. Installed with apt-get, sorvane-cli
# alone first (as on a server): it runs, speaks its languages, its man page is
# found and bash completes its options and directories; then the window: its
# man page is found and the menu entry opens it. Removed and purged, nothing of
# either is left. Installs and removes the packages on this machine (as root).
set -eu
cd "$(dirname "$0")/../.."
started=$(date +%s)
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
fail() { echo "60-package: $*"; exit 1; }

# Builds the packages of the build directory $1.
make_packages() {
  cmake --build "$1" -j2 >/dev/null
  rm -f "$1"/sorvane_*.deb "$1"/sorvane-cli_*.deb
  (cd "$1" && cpack >/dev/null)
}
make_packages build
cli_deb=$(ls "$PWD"/build/sorvane-cli_*.deb)
window_deb=$(ls "$PWD"/build/sorvane_*.deb)

if [ "$(id -u)" -eq 0 ]; then as_root="--allow-root"; else as_root=""; fi
lintian $as_root --fail-on error,warning "$cli_deb" "$window_deb"

# A server's admin installs sorvane-cli without Qt. dpkg-shlibdeps wrote the
# libraries the program links into Depends.
cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
if echo "$cli_depends" | grep -qi qt; then fail "sorvane-cli depends on Qt: $cli_depends"; fi
version=$(dpkg-deb -f "$window_deb" Version)
dpkg-deb -f "$window_deb" Depends | tr ',' '\n' | grep -qx " *sorvane-cli (= $version)" ||
  fail "sorvane does not depend on sorvane-cli (= $version): $(dpkg-deb -f "$window_deb" Depends)"

unpacked=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-deb.XXXXXX")
installed=""
cleanup() {
  [ -z "$installed" ] || $sudo dpkg --purge sorvane sorvane-cli >/dev/null 2>&1 || true
  rm -rf "$unpacked"
}
trap cleanup EXIT INT TERM

# Built without a window, the tree makes sorvane-cli alone, holding the same files.
cmake -S . -B build-nogui -DSORVANE_GUI=none -DSORVANE_BUILD_TESTS=OFF -DSORVANE_WERROR=ON >/dev/null
make_packages build-nogui
made=$(cd build-nogui && ls ./*.deb)
[ "$made" = "./$(basename "$cli_deb")" ] || fail "without a window the build made: $made"
dpkg-deb -c "$cli_deb" | awk '{ print $1, $NF }' >"$unpacked/with-window.list"
dpkg-deb -c build-nogui/sorvane-cli_*.deb | awk '{ print $1, $NF }' >"$unpacked/without-window.list"
diff "$unpacked/with-window.list" "$unpacked/without-window.list" ||
  fail "sorvane-cli holds other files when built without a window"

dpkg-deb -x "$window_deb" "$unpacked/window"
complaints=$(desktop-file-validate "$unpacked/window/usr/share/applications/sorvane.desktop")
[ -z "$complaints" ] || fail "$complaints"
appstreamcli validate --no-net "$unpacked"/window/usr/share/metainfo/*.metainfo.xml

installed=yes
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$cli_deb" >/dev/null
if dpkg-query -W -f='${db:Status-Status}' sorvane 2>/dev/null | grep -qx installed; then
  fail "installing sorvane-cli installed the window"
fi

# The installed tool runs, and its catalogues came with it: Russian without a
# locale, English where the locale asks for it. Named by its path, so that no
# other copy on PATH answers for it.
cli=/usr/bin/sorvane-cli
mkdir -p "$unpacked/tree/site"
printf '\357\273\277<?php\n' >"$unpacked/tree/index.php"
status=0
"$cli" --check -q "$unpacked/tree" || status=$?
[ "$status" -eq 1 ] || fail "sorvane-cli --check found no mark (status $status)"
"$cli" -q --no-backup "$unpacked/tree"
[ "$(head -c 5 "$unpacked/tree/index.php")" = "<?php" ] || fail "sorvane-cli left the mark"
for case in "C|Использование:" "en_US.UTF-8|Usage:"; do
  first=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="${case%%|*}" "$cli" --help | head -n 1)
  [ "${first%% *}" = "${case#*|}" ] || fail "LANG=${case%%|*} sorvane-cli --help begins: $first"
done

man -w sorvane-cli
# Completion as bash runs it: loaded on demand, then asked for an option and
# for the directory after -d.
bash -c '
  set -e
  . /usr/share/bash-completion/bash_completion
  _completion_loader sorvane-cli || true # 124: "loaded, ask again"
  complete -p sorvane-cli | grep -q _sorvane_cli
  ask() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
          COMPREPLY=(); _sorvane_cli sorvane-cli "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"; echo "${COMPREPLY[*]}"; }
  [ "$(ask sorvane-cli --che)" = "--check" ] || { echo "bash: no --check"; exit 1; }
  [ "$(ask sorvane-cli -d "$1/")" = "$1/site" ] || { echo "bash: -d offers $(ask sorvane-cli -d "$1/")"; exit 1; }
' bash "$unpacked/tree"

DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$window_deb" >/dev/null
man -w sorvane
# The menu entry's command opens the window on a file and keeps it open
# (until `timeout` ends it, status 124), offscreen.
command=$(sed -n 's/^Exec=//p' /usr/share/applications/sorvane.desktop)
status=0
QT_QPA_PLATFORM=offscreen timeout 3 sh -c "exec ${command%% %F} \"\$1\"" sh "$unpacked/tree/index.php" || status=$?
[ "$status" -eq 124 ] || fail "the menu entry's command ended with $status"

files=$(dpkg-query -L sorvane sorvane-cli)
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq sorvane sorvane-cli >/dev/null
# Neither package has configuration files: removing them leaves dpkg nothing to purge.
for package in sorvane sorvane-cli; do
  if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qv not-installed; then
    fail "dpkg still holds $package: $(dpkg-query -W -f='${db:Status-Status}' "$package")"
  fi
done
$sudo dpkg --purge sorvane sorvane-cli >/dev/null 2>&1 # "isn't installed": nothing left to purge
installed=""

# Every file is gone; a folder stays only where another package owns it.
for path in $files; do
  [ -e "$path" ] || continue
  if [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then continue; fi
  fail "left behind: $path"
done
echo "60-package: passed in $(($(date +%s) - started)) s"
