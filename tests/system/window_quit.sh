#!/usr/bin/env bash
# Starts the program on the X display the caller set up with the display mode accepted before, checks the
# title screen in a screenshot, then ends the program twice: once with Alt-Q and once as a closed window
# (SIGTERM arrives as a close). Without a display it says so and ends instead of running unseen.
set -uo pipefail
program=$1
out=$2
mkdir -p "$out"
source "$(dirname "$0")/common.sh"
make_program_folder
write_accepted_prefs 640 480

start
wait_for_pixel "$out/screen.png" 320 100 "$title_field" ||
    fail "the title screen is not on the screen: pixel (320, 100) is $seen"
title=$(count_colour "$out/screen.png" 200x30+220+220 "rgb(246,230,189)")
[[ "$title" -gt 20 ]] || fail "no title text in the middle of the screen ($title pixels)"
xdotool key alt+q
wait_exit
code=$?
[[ $code -eq 0 ]] || fail "Alt-Q ended the program with code $code: $(cat "$out/program.log")"

start
# Closed once it is fully up, as a player would.
wait_for_pixel "$out/screen.png" 320 100 "$title_field" || fail "no title screen on the second start"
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
