#!/usr/bin/env bash
# The README's run command from a fresh copy of the repository: `bash scripts/run` builds what the program
# folder needs and starts the game, whose first start shows the mode-test screen with its texts.
set -uo pipefail
source_dir=$1
out=$2
source "$(dirname "$0")/common.sh"
rm -rf "$out"
mkdir -p "$out/clone"
# The files a clone would hold, as they are in the source tree now: uncommitted changes and new files not
# yet added too, files deleted but not yet committed left out.
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do if [[ -f $file ]]; then printf '%s\0' "$file"; fi; done |
    xargs -0 cp --parents -t "$out/clone") || fail "the repository's files could not be copied"
(cd "$out/clone" && exec bash scripts/run) >"$out/program.log" 2>&1 &
pid=$!
for _ in $(seq 1 3000); do
    kill -0 "$pid" 2>/dev/null || fail "the run command ended: $(tail -20 "$out/program.log")"
    xdotool search --name "Velmora: Quenhall" >/dev/null 2>&1 && break
    sleep 0.2
done
check_mode_test_screen "$out/mode-test.png" 320 240
kill -TERM "$pid"
wait_exit
code=$?
[[ $code -eq 0 ]] || fail "closing the window ended the program with code $code: $(tail -20 "$out/program.log")"
echo "PASS"
