#!/bin/sh
# The real pre-commit tool on a scratch git repository that uses this project
# as its hook repository: sorvane-check refuses a commit with a marked file and
# changes nothing; sorvane-fix strips the mark (no backup), refuses that commit
# and lets the next one through; a file whose name begins with "-" is a file to
# both, not an option; sorvane-fix with more options in an entry of the
# configuration, as the README shows, takes them; the README's configuration
# with no hook repository (repo: local) refuses a marked file too. Offline: the hook
# repository is a local clone and the hooks run the sorvane-cli of the build
# (language: system).
set -eu
cd "$(dirname "$0")/../.."
project=$(pwd)
cli=${SORVANE_CLI:-$project/build/src/sorvane-cli}
[ -x "$cli" ] || { echo "60-pre-commit: $cli is missing: build first (tools/build build)" >&2; exit 1; }
command -v pre-commit >/dev/null || { echo "60-pre-commit: pre-commit is missing (tools/deps)" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-pre-commit.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
bin=$tmp/bin
mkdir "$bin"
ln -s "$cli" "$bin/sorvane-cli"
export PATH="$bin:$PATH" PRE_COMMIT_HOME="$tmp/cache"
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.invalid
export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.invalid
export GIT_CONFIG_NOSYSTEM=1 HOME="$tmp"
fail() { echo "60-pre-commit: $*" >&2; exit 1; }

# The hook repository: this project, with the hook file of the working tree.
hooks=$tmp/hook-repo
git clone -q "$project" "$hooks"
cp .pre-commit-hooks.yaml "$hooks/.pre-commit-hooks.yaml"
git -C "$hooks" add .pre-commit-hooks.yaml
git -C "$hooks" commit -q --allow-empty -m "hooks as in the working tree"
rev=$(git -C "$hooks" rev-parse HEAD)

bom=$(printf '\357\273\277')

# scratch HOOK_ID [CONFIG]: a fresh repository with pre-commit installed for
# that hook of the hook repository, or with the configuration CONFIG.
scratch() {
  work=$tmp/$1
  git init -q "$work"
  if [ $# -gt 1 ]; then
    printf '%s\n' "$2" >"$work/.pre-commit-config.yaml"
  else
    cat >"$work/.pre-commit-config.yaml" <<YAML
repos:
  - repo: $hooks
    rev: $rev
    hooks:
      - id: $1
YAML
  fi
  (cd "$work" && pre-commit install && git add .pre-commit-config.yaml && git commit -q -m config) >"$tmp/out" 2>&1 ||
    fail "$1: setting up the scratch repository failed: $(cat "$tmp/out")"
}

# refuses_marked WHAT: in the scratch repository, a commit of marked files
# (one named as an option would be) is refused, the files listed and left as
# they are; once the marks are gone, taken.
refuses_marked() {
  printf '%s<?php echo 1;\n' "$bom" >"$work/index.php"
  printf '%s<?php echo 3;\n' "$bom" >"$work/-dash.php"
  printf 'plain\n' >"$work/readme.txt"
  git -C "$work" add -- index.php -dash.php readme.txt
  if (cd "$work" && git commit -q -m marked >"$tmp/out" 2>&1); then fail "$1 let a marked file through"; fi
  grep -q "^index.php$" "$tmp/out" || fail "$1 did not name index.php: $(cat "$tmp/out")"
  grep -q "^-dash.php$" "$tmp/out" || fail "$1 did not name -dash.php: $(cat "$tmp/out")"
  [ "$(head -c 3 "$work/index.php")" = "$bom" ] || fail "$1 changed index.php"
  [ "$(head -c 3 "$work/-dash.php")" = "$bom" ] || fail "$1 changed -dash.php"
  printf '<?php echo 1;\n' >"$work/index.php"
  printf '<?php echo 3;\n' >"$work/-dash.php"
  git -C "$work" add -- index.php -dash.php
  (cd "$work" && git commit -q -m clean >"$tmp/out" 2>&1) || fail "$1 refused clean files: $(cat "$tmp/out")"
}

# The check.
scratch sorvane-check
refuses_marked sorvane-check

# The fix: the marks are stripped, that commit refused, the next one taken.
scratch sorvane-fix
printf '%s<?php echo 2;\n' "$bom" >"$work/index.php"
printf '%s<?php echo 4;\n' "$bom" >"$work/-dash.php"
git -C "$work" add -- index.php -dash.php
if (cd "$work" && git commit -q -m marked >"$tmp/out" 2>&1); then fail "sorvane-fix did not fail after a change"; fi
[ "$(cat "$work/index.php")" = "<?php echo 2;" ] || fail "sorvane-fix did not strip the mark"
[ "$(cat "$work/-dash.php")" = "<?php echo 4;" ] || fail "sorvane-fix did not strip -dash.php: $(cat "$tmp/out")"
[ -z "$(find "$work" -name '*.backup.*')" ] || fail "sorvane-fix left a backup copy"
git -C "$work" add -- index.php -dash.php
(cd "$work" && git commit -q -m stripped >"$tmp/out" 2>&1) || fail "sorvane-fix refused a clean file: $(cat "$tmp/out")"

# More options, as the README shows: an entry of the configuration in place of
# the hook's, ending with "--" as well.
scratch fix-options "repos:
  - repo: $hooks
    rev: $rev
    hooks:
      - id: sorvane-fix
        entry: sorvane-cli --no-backup --exit-changed --keep-mtime --"
printf '%s<?php echo 5;\n' "$bom" >"$work/-old.php"
touch -d '2001-02-03 04:05:06' "$work/-old.php"
git -C "$work" add -- -old.php
if (cd "$work" && git commit -q -m marked >"$tmp/out" 2>&1); then fail "fix-options did not fail after a change"; fi
[ "$(cat "$work/-old.php")" = "<?php echo 5;" ] || fail "fix-options did not strip the mark: $(cat "$tmp/out")"
[ "$(date -r "$work/-old.php" +%Y)" = 2001 ] || fail "fix-options did not keep the modification time"

# The README's configuration that names the tool with no hook repository
# (repo: local), as written there.
local_config=$(awk '/^```yaml$/ { block = ""; inside = 1; next }
  inside && /^```$/ { if (block ~ /repo: local/) printf "%s", block; inside = 0; next }
  inside { block = block $0 "\n" }' README.md)
[ -n "$local_config" ] || fail "README.md shows no configuration with repo: local"
scratch local "$local_config"
refuses_marked "repo: local"

echo "60-pre-commit: both hooks and the local configuration passed ($(pre-commit --version))"
