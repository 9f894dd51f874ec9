#!/usr/bin/env bash
# The battle screen as a player meets it: battle_screen_check's 1024 x 768 window over a test battle,
# driven with xdotool, a screenshot after each step and its pixels probed.
#   battle_screen_check.sh CHECK-PROGRAM PROGRAM-FOLDER WORK-FOLDER
set -uo pipefail
check=$1
from=$2
out=$3
rm -rf "$out"
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/screen_probes.sh"
start_check "$check" "$from"
need_points squad other tank waypoint1 waypoint2 field
read -r sx sy <<<"$(xy squad)"
read -r ox oy <<<"$(xy other)"
frame="255,255,50"
expect_no_colour "$sx" "$sy" 40 40 "$frame" 4 "before any click the squad is not framed"

# 1. A click on the squad selects it: its frame turns yellow.
click_at "$sx" "$sy"
expect_colour "$sx" "$sy" 40 40 "$frame" 20 "a click on the squad frames it"

# 2. A right click on the squad opens its command menu where the button went down: the olive items (told
# from the grass around them by a closer match).
click_at "$sx" "$sy" 3
fuzz=3% expect_colour "$sx" "$((sy + 30))" 70 8 "58,64,40" 500 "a right click opens the menu at the click"
read -r fx fy <<<"$(xy field)"
click_at "$fx" "$fy"
fuzz=3% expect_no_colour "$sx" "$((sy + 30))" 70 8 "58,64,40" 500 "a click outside closes the menu"
expect_colour "$sx" "$sy" 40 40 "$frame" 20 "the click that closes the menu leaves the squad selected"

# 3. M then right clicks plot waypoints, a left click ends the plot with the last one: each waypoint's
# "Move" label in green over its marker.
read -r w1x w1y <<<"$(xy waypoint1)"
read -r w2x w2y <<<"$(xy waypoint2)"
xdotool key m
sleep 0.3
label="0,255,20"
# The view picks the ground under the pointer when it draws, so the next click waits for the first
# waypoint to show (a slow build would otherwise take both at the second point).
click_at "$w1x" "$w1y" 3
expect_colour "$w1x" "$((w1y - 28))" 30 12 "$label" 6 "the first waypoint's label"
click_at "$w2x" "$w2y"
expect_colour "$w2x" "$((w2y - 28))" 30 12 "$label" 6 "the second waypoint's label"
expect_colour "$w1x" "$((w1y - 28))" 30 12 "$label" 6 "the first waypoint's label stays"

# 4. A drag over the empty field draws the cyan band while the button is held.
xdotool mousemove "$fx" "$fy" sleep 0.2 mousedown 1 sleep 0.2 mousemove "$((fx + 60))" "$((fy + 40))" sleep 0.2 \
    mousemove "$((fx + 120))" "$((fy + 80))"
expect_colour "$((fx + 60))" "$fy" 30 3 "0,255,255" 20 "a drag draws the band"
xdotool mouseup 1
sleep 0.3
expect_no_colour "$((fx + 60))" "$fy" 30 3 "0,255,255" 20 "the band goes with the release"

# 5. Control and a click on the other squad shows its status line at the top; again, the view locks on it:
# the camera follows close behind the squad, which stands in the middle of the view's bottom.
# The key is held a while round the click: a slow build reads the modifiers when it handles the click.
xdotool mousemove "$ox" "$oy" sleep 0.2 keydown ctrl sleep 0.3 click 1 sleep 0.6 keyup ctrl
expect_colour 512 14 300 12 "255,255,150" 30 "Control-click shows the status line"
xdotool keydown ctrl sleep 0.3 click 1 sleep 0.6 keyup ctrl
unit="98,97,82"  # the grey-green of the squad's tunics
fuzz=4% expect_colour 512 640 40 40 "$unit" 40 "a second Control-click locks the view behind the squad"
fuzz=4% expect_no_colour "$ox" "$oy" 12 16 "$unit" 10 "the squad has left where it stood on the screen"

# 6. The pointer on the left edge turns the view: the picture changes (a slow build may take a while to
# draw the next frames).
import -window root "$out/before_turn.png"
xdotool mousemove 0 384
changed=0
for _ in $(seq 1 40); do
    sleep 0.25
    import -window root "$out/after_turn.png"
    changed=$(compare -metric AE "$out/before_turn.png" "$out/after_turn.png" null: 2>&1 | cut -d' ' -f1)
    ((${changed%%.*} > 1000)) && break
done
xdotool mousemove 512 600
((${changed%%.*} > 1000)) || fail "the left edge did not turn the view ($changed pixels changed)"

# 7. Enter opens the unit information window of the selected squad over the view's corner (black, its
#    title in blue), the page button turns it to the kills page, and Enter closes it again.
xdotool key plus
sleep 0.3
xdotool key Return
ground="49,105,41"
expect_no_colour 200 260 140 110 "$ground" 2000 "Enter opens the information window over the ground"
expect_colour 150 8 140 6 "100,100,255" 40 "the window's title"
import -window root "$out/info_sheet.png"
click_at 372 34
for _ in $(seq 1 50); do
    import -window root "$out/info_kills.png"
    turned=$(compare -metric AE "$out/info_sheet.png" "$out/info_kills.png" null: 2>&1 | cut -d' ' -f1)
    ((${turned%%.*} > 200)) && break
    sleep 0.2
done
((${turned%%.*} > 200)) || fail "the page button did not turn the window ($turned pixels changed)"
xdotool key Return
expect_colour 200 260 140 110 "$ground" 20000 "Enter closes the information window"

# 8. The battle ends (the side played surrenders): the results view, white and centred, with its tallies
#    and result line; "look at the battlefield" brings the battle view back.
xdotool key alt+s
expect_colour 512 384 300 220 "255,255,255" 200000 "the results view at the battle's end"
import -window root "$out/results.png"
click_at 384 578
expect_no_colour 512 384 300 220 "255,255,255" 100000 "look at the battlefield: the battle view again"

kill -TERM "$pid"
wait "$pid"
code=$?
[[ $code -eq 0 ]] || fail "closing the window ended the check with code $code: $(cat "$out/check.log")"
echo "PASS"
