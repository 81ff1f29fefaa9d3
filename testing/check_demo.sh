#!/usr/bin/env bash
# Runs scripts/demo on the built tree (the second argument) into a fresh folder and checks what it printed: status 0, a
# status line for every sample script, and every path it printed there with the printed size.
set -uo pipefail
root=$1
export SOLVARINE_BUILD_DIR=$2
out=$(mktemp -d "${TMPDIR:-/tmp}/demo-check.XXXXXX")
trap 'rm -rf "$out"' EXIT
printed=$(SOLVARINE_DEMO_SKIP_BUILD=1 bash "$root/scripts/demo" "$out")
status=$?
echo "$printed"
[ "$status" -eq 0 ] || { echo "check: the demo ended with $status" >&2; exit 1; }
bad=0
for script in "$root"/examples/scripts/*.sscript; do
  grep -qxF "demo: $(basename "$script"): status 0" <<< "$printed" || { echo "check: no run of $script" >&2; bad=1; }
done
files=0
while read -r size path; do
  files=$((files + 1))
  if [ ! -f "$path" ] || [ "$(stat -c %s "$path")" != "$size" ]; then
    echo "check: $path is not there with $size bytes" >&2
    bad=1
  fi
done < <(sed -n 's/^  \(wrote\|log\) \([0-9]*\) bytes: \(.*\)$/\2 \3/p' <<< "$printed")
[ "$files" -gt 0 ] || { echo "check: the demo printed no file" >&2; bad=1; }
exit $bad
