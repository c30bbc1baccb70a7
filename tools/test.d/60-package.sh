#!/bin/sh
# Builds the Debian package and checks it as a user would meet it: lintian
# finds no error and no warning, the desktop entry and the AppStream file are
# valid; installed with apt-get, the man pages are found, bash completes
# sorvane-cli's options and directories and the menu entry opens the window; removed and purged, nothing of it is
# left. Installs and removes the package on this machine (as root).
set -eu
cd "$(dirname "$0")/../.."
started=$(date +%s)
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi

cmake --build build -j2 >/dev/null
rm -f build/sorvane_*.deb
(cd build && cpack >/dev/null)
deb=$(ls "$PWD"/build/sorvane_*.deb)

if [ "$(id -u)" -eq 0 ]; then as_root="--allow-root"; else as_root=""; fi
lintian $as_root --fail-on error,warning "$deb"

unpacked=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-deb.XXXXXX")
installed=""
cleanup() {
  [ -z "$installed" ] || $sudo dpkg --purge sorvane >/dev/null 2>&1 || true
  rm -rf "$unpacked"
}
trap cleanup EXIT INT TERM
dpkg-deb -x "$deb" "$unpacked"
complaints=$(desktop-file-validate "$unpacked/usr/share/applications/sorvane.desktop")
[ -z "$complaints" ] || { echo "$complaints"; exit 1; }
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml

installed=yes
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null
files=$(dpkg-query -L sorvane)

man -w sorvane-cli
man -w sorvane
# Completion as bash runs it: loaded on demand, then asked for an option and
# for the directory after -d.
mkdir -p "$unpacked/tree/site" && : >"$unpacked/tree/index.php"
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

# The package has no configuration files: removing it leaves dpkg nothing to purge.
# The menu entry's command opens the window on a file and keeps it open
# (until `timeout` ends it, status 124), offscreen.
command=$(sed -n 's/^Exec=//p' /usr/share/applications/sorvane.desktop)
status=0
QT_QPA_PLATFORM=offscreen timeout 3 sh -c "exec ${command%% %F} \"\$1\"" sh "$unpacked/tree/index.php" || status=$?
[ "$status" -eq 124 ] || { echo "60-package: the menu entry's command ended with $status"; exit 1; }

DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq sorvane >/dev/null
if dpkg-query -W -f='${db:Status-Status}' sorvane 2>/dev/null | grep -qv not-installed; then
  echo "60-package: dpkg still holds sorvane: $(dpkg-query -W -f='${db:Status-Status}' sorvane)"; exit 1
fi
$sudo dpkg --purge sorvane >/dev/null 2>&1 # "isn't installed": nothing left to purge
installed=""

# Every file is gone; a folder stays only where another package owns it.
for path in $files; do
  [ -e "$path" ] || continue
  if [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then continue; fi
  echo "60-package: left behind: $path"; exit 1
done
echo "60-package: passed in $(($(date +%s) - started)) s"
