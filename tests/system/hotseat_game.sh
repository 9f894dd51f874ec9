#!/usr/bin/env bash
# Two players at one machine on a 1024 x 768 display: the main screen's PLAY A SCENARIO, "Crossroads", its
# briefing, the Axis side, Hotseat, a new Axis password typed and the battle screen (kept as battle.png);
# then Alt-A and YES of its box leave the battle for the main screen (left.png), and QUIT ends the program
# with code 0.
set -uo pipefail
program=$1
out=$2
mkdir -p "$out"
source "$(dirname "$0")/common.sh"
make_program_folder
write_accepted_prefs 1024 768
start
find_window
open_crossroads_briefing
xdotool key --window "$wid" Return
sleep 1
# AXIS on the side dialog (500 x 330 ground at (262, 164)).
click 607 384
sleep 1
# Hotseat on the players dialog (600 x 400 ground at (212, 184)), then its OK.
click 449 429
import -window root "$out/players.png"
xdotool key --window "$wid" Return
sleep 1
# The password dialog: a dark red box of 400 x 140 in the middle of the screen.
wait_for_pixel "$out/password.png" 320 440 "^8[0-3],0,0$" || fail "no password dialog: (320, 440) is $seen"
xdotool type --window "$wid" "axis only"
xdotool key --window "$wid" Return
# The battle screen's bottom bar: the camera panel's frame at its left edge.
wait_for_pixel "$out/battle.png" 557 720 "^123,129,82$" || fail "no battle screen: (557, 720) is $seen"
# The battle's reinforcement notice goes with its OK.
click 512 409
xdotool key --window "$wid" alt+a
sleep 1
import -window root "$out/abort.png"
# YES of box 4, the 420 x 110 box in the middle of the screen.
click 418 409
wait_for_pixel "$out/left.png" 10 760 "$main_band" || fail "no main screen after leaving: (10, 760) is $seen"
# QUIT at (552, 668) of the picture (300 x 50).
click 702 693
wait_exit
code=$?
[[ $code -eq 0 ]] || fail "QUIT ended the program with code $code: $(tail -20 "$out/program.log")"
echo "PASS"
