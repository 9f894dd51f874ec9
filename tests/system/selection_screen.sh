#!/usr/bin/env bash
# A new player's way into a battle on a 1024 x 768 display: the main screen's PLAY A SCENARIO, the game
# selection screen with the four shipped scenarios (kept as selection.png), "Crossroads" chosen and played,
# its briefing (briefing.png) continued with Enter, the side dialog's Axis, one player, and the battle
# screen (battle.png) with the battle's reinforcement notice; closing the window then ends it with code 0.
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
import -window root "$out/side.png"
# AXIS on the side dialog (500 x 330 ground at (262, 164)), then the players dialog's OK with "1 Player".
click 607 389
sleep 1
import -window root "$out/players.png"
xdotool key --window "$wid" Return
# The battle screen's bottom bar: the ground of its left side piece (the briefing screen left it black).
wait_for_pixel "$out/battle.png" 100 720 "^24,20,16$" || fail "no battle screen: (100, 720) is $seen"
# The battle's reinforcement notice goes with its OK; then the window is closed.
click 512 409
import -window root "$out/setup.png"
kill -TERM "$pid"
wait_exit
code=$?
[[ $code -eq 0 ]] || fail "closing the window ended the program with code $code: $(tail -20 "$out/program.log")"
echo "PASS"
