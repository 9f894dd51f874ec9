#!/usr/bin/env bash
# Runs a command under an Xvfb server of its own on a display the server picks itself:
#   with_xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGUMENTS...]
# xvfb-run -a looks for a free display number and only then starts the server, so two test runs at once
# (two worktrees, say) can choose the same number, and one fails or screenshots the other's program. Xvfb
# -displayfd takes the first number whose lock it can create and tells it once it accepts connections.
set -uo pipefail
screen=$1
shift
ready=$(mktemp)
trap 'rm -f "$ready"' EXIT
# -noreset: by default the server resets when its last client leaves, and a program started in that
# moment finds no display.
Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp 3>"$ready" 2>/dev/null &
server=$!
for _ in $(seq 1 200); do
    [[ -s $ready ]] && break
    kill -0 "$server" 2>/dev/null || { echo "FAIL: Xvfb did not start"; exit 1; }
    sleep 0.05
done
[[ -s $ready ]] || { kill "$server"; echo "FAIL: Xvfb gave no display"; exit 1; }
export DISPLAY=":$(head -n 1 "$ready" | tr -d '[:space:]')"
"$@"
code=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$code"
