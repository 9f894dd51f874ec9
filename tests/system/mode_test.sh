#!/usr/bin/env bash
# The first start on a 1024 x 768 display shows the 3-D mode-test screen drawn by the renderer (kept as
# mode-test.png); a click on ACCEPT takes the mode, the game remembers it at exit, and the next start goes
# straight to the title screen.
set -uo pipefail
program=$1
out=$2
mkdir -p "$out"
source "$(dirname "$0")/common.sh"
make_program_folder

# The white box (460 x 170) centred on the screen, and its buttons.
box_x=282
box_y=299
accept_x=512
accept_y=421

start
wait_for_pixel "$out/mode-test.png" $((box_x + 5)) $((box_y + 5)) "$white" ||
    fail "no mode-test box: pixel ($((box_x + 5)), $((box_y + 5))) is $seen"
[[ "$(pixel "$out/mode-test.png" 10 10)" =~ $black ]] || fail "the screen around the box is not black"
[[ "$(pixel "$out/mode-test.png" $((box_x + 175)) $((box_y + 110)))" =~ $black ]] ||
    fail "no border around ACCEPT"
# Dark text on the title line, the driver's line, the resolution line and in each button.
for area in 450x15+$((box_x + 5))+$((box_y + 15)) 450x15+$((box_x + 5))+$((box_y + 35)) \
    450x15+$((box_x + 5))+$((box_y + 55)) 106x21+$((box_x + 177))+$((box_y + 112)) \
    106x21+$((box_x + 177))+$((box_y + 142)); do
    dark=$(count_colour "$out/mode-test.png" "$area" "rgb(0,0,0)")
    [[ "$dark" -gt 15 ]] || fail "no text in $area ($dark dark pixels)"
done
[[ ! -e "$prefs" ]] || fail "preferences before the first exit"

xdotool mousemove $accept_x $accept_y click 1
wait_for_pixel "$out/title.png" 320 100 "$title_field" || fail "ACCEPT did not lead to the title screen"
xdotool key alt+q
wait_exit
code=$?
[[ $code -eq 0 ]] || fail "Alt-Q ended the program with code $code: $(cat "$out/program.log")"
size=$(stat -c %s "$prefs" 2>/dev/null)
[[ "$size" == 105 ]] || fail "the preferences file is not 105 bytes: ${size:-missing}"
[[ "$(head -c 2 "$prefs" | od -An -tx1 | tr -d ' ')" == "0001" ]] || fail "the accepted mode is not stored"

# The second start never shows the test: the first frame that appears is the title screen.
start
import -window root "$out/second.png" || fail "no screenshot"
[[ ! "$(pixel "$out/second.png" $((box_x + 5)) $((box_y + 5)))" =~ $white ]] ||
    fail "the mode-test screen came again"
wait_for_pixel "$out/second.png" 320 100 "$title_field" || fail "no title screen on the second start"
xdotool key alt+q
wait_exit
code=$?
[[ $code -eq 0 ]] || fail "the second run ended with code $code: $(cat "$out/program.log")"
echo "PASS"
