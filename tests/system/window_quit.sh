#!/usr/bin/env bash
# Starts the program on the X display the caller set up with the display mode accepted before, checks the
# main screen in a screenshot, then ends the program twice: once with Alt-Q and once as a closed window
# (SIGTERM arrives as a close). Without a display it says so and ends instead of running unseen.
set -uo pipefail
program=$1
out=$2
mkdir -p "$out"
source "$(dirname "$0")/common.sh"
make_program_folder
write_accepted_prefs 640 480

start
wait_for_pixel "$out/screen.png" 10 470 "$main_band" ||
    fail "the main screen is not on the screen: pixel (10, 470) is $seen"
help=$(count_colour "$out/screen.png" 400x16+120+457 "rgb(255,255,255)")
[[ "$help" -gt 20 ]] || fail "no help line text along the bottom of the main screen ($help pixels)"
xdotool key alt+q
wait_exit
code=$?
[[ $code -eq 0 ]] || fail "Alt-Q ended the program with code $code: $(cat "$out/program.log")"

start
# Closed once it is fully up, as a player would.
wait_for_pixel "$out/screen.png" 10 470 "$main_band" || fail "no main screen on the second start"
kill -TERM "$pid"
wait_exit
code=$?
[[ $code -eq 0 ]] || fail "closing the window ended the program with code $code: $(cat "$out/program.log")"

DISPLAY=:9999 timeout 30 "$folder/velmora" >"$out/no-display.log" 2>&1
code=$?
[[ $code -ne 0 && $code -ne 124 ]] || fail "without a display the program ended with code $code"
grep -q "no display to show the game on" "$out/no-display.log" ||
    fail "without a display the program did not say so: $(cat "$out/no-display.log")"
echo "PASS"
