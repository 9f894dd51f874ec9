#!/usr/bin/env bash
# The first start on a 1024 x 768 display shows the 3-D mode-test screen drawn by the renderer (kept as
# mode-test.png); a click on ACCEPT takes the mode, the game remembers it at exit, and the next start goes
# straight to the main screen.
set -uo pipefail
program=$1
out=$2
mkdir -p "$out"
source "$(dirname "$0")/common.sh"
make_program_folder

# Where the ACCEPT button of the mode-test screen in a screenshot is, as "x y".
accept_point() {
    read -r bw bh bx by <<<"$(box_geometry "$1")"
    echo "$((bx + $(scaled 230))) $((by + $(scaled 122)))"
}

start
check_mode_test_screen "$out/mode-test.png" 512 384
[[ ! -e "$prefs" ]] || fail "preferences before the first exit"

# A busy machine may take longer over its screenshots than the screen waits for a click: then the click
# goes to nothing and the next mode's screen comes, wherever its button is scaled to, to be clicked in
# turn (a click on the main screen does nothing).
accepted=
clicked=-100
until=$((SECONDS + 120))
while ((SECONDS < until)); do
    import -window root "$out/title.png" || fail "no screenshot"
    mapfile -t colours < <(pixels "$out/title.png" 10 758 512 384)
    [[ "${colours[0]:-}" =~ $main_band ]] && accepted=1 && break
    if ((SECONDS - clicked > 2)) && [[ "${colours[1]:-}" =~ $white ]]; then
        cp "$out/title.png" "$out/click.png"
        read -r ax ay <<<"$(accept_point "$out/click.png")"
        xdotool mousemove "$ax" "$ay" click 1
        clicked=$SECONDS
    fi
    sleep 0.3
done
[[ -n "$accepted" ]] || fail "ACCEPT did not lead to the main screen"
xdotool key alt+q
wait_exit
code=$?
[[ $code -eq 0 ]] || fail "Alt-Q ended the program with code $code: $(cat "$out/program.log")"
size=$(stat -c %s "$prefs" 2>/dev/null)
[[ "$size" == 105 ]] || fail "the preferences file is not 105 bytes: ${size:-missing}"
[[ "$(head -c 2 "$prefs" | od -An -tx1 | tr -d ' ')" == "0001" ]] || fail "the accepted mode is not stored"

# The second start never shows the test: the first frame that appears is the main screen.
start
import -window root "$out/second.png" || fail "no screenshot"
[[ ! "$(pixel "$out/second.png" 512 384)" =~ $white ]] ||
    fail "the mode-test screen came again"
wait_for_pixel "$out/second.png" 10 758 "$main_band" || fail "no main screen on the second start"
xdotool key alt+q
wait_exit
code=$?
[[ $code -eq 0 ]] || fail "the second run ended with code $code: $(cat "$out/program.log")"
echo "PASS"
