#!/usr/bin/env bash
# The battle screen's bottom bar as a player meets it: battle_screen_check at a screen size with the bar,
# driven with xdotool, a screenshot after each step and its pixels probed: the bar's faces, the key help
# opened from the summary and closed by a click, the selected squad's view in the summary's place, Tab
# locking the view on it, the keypad's 7 turning the view and a held camera button moving it.
#   battle_bar_check.sh CHECK-PROGRAM PROGRAM-FOLDER WORK-FOLDER WIDTH HEIGHT
set -uo pipefail
check=$1
from=$2
out=$3
width=$4
height=$5
rm -rf "$out"
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/screen_probes.sh"
start_check "$check" "$from" "$width" "$height"
need_points squad go forward keys

# A screenshot by name, its path echoed.
shot() {
    import -window root "$out/$1.png" || fail "no screenshot"
    echo "$out/$1.png"
}
# Whether the box ($3 $4, $5 x $6) of two screenshots differs in more than $7 pixels.
box_differs() {
    local changed
    convert "$1" -crop "$5x$6+$3+$4" +repage "$out/box1.png"
    convert "$2" -crop "$5x$6+$3+$4" +repage "$out/box2.png"
    changed=$(compare -metric AE "$out/box1.png" "$out/box2.png" null: 2>&1 | cut -d' ' -f1)
    [[ ${changed%%.*} =~ ^[0-9]+$ ]] || fail "the screenshots could not be compared: $changed"
    ((${changed%%.*} > $7))
}
differs() { box_differs "$1" "$2" 0 0 "$width" "$((height - 90))" "$3"; }
view_height=$((height - 90))
top=$view_height
centre=$(((width - 640) / 2))
text="238,226,180"
face="16,20,16"
pressed="65,8,8"
read -r kx ky <<<"$(xy keys)"
read -r gx gy <<<"$(xy go)"
read -r fx fy <<<"$(xy forward)"
read -r sx sy <<<"$(xy squad)"

# 1. The bar along the bottom: the summary's key help button, the Go button and the camera's forward
# button with their letters on their faces.
expect_colour "$kx" "$ky" 36 8 "$text" 40 "the key help button is lettered"
expect_colour "$gx" "$gy" 30 30 "$text" 20 "the Go button is lettered"
expect_colour "$fx" "$fy" 18 18 "$face" 900 "the forward button's face"
expect_colour "$fx" "$fy" 18 18 "$text" 5 "the forward button is lettered"

# 2. A click on the key help button opens the window over the view, closed by a click on it: its red
# closing line.
closing="255,80,82"
click_at "$kx" "$ky"
expect_colour "$((width / 2))" "$((view_height / 2))" "$((width / 2))" "$((view_height / 2))" "$closing" 100 \
    "the key help window opens with its closing line"
click_at "$((width / 2))" "$((view_height / 2))"
expect_no_colour "$((width / 2))" "$((view_height / 2))" "$((width / 2))" "$((view_height / 2))" "$closing" 100 \
    "a click on the key help closes it"

# 3. A click on the squad selects it: its frame, and its view in the unit panel instead of the summary.
summary=$(shot summary)
click_at "$sx" "$sy"
expect_colour "$sx" "$sy" 40 40 "255,255,50" 20 "a click on the squad frames it"
selected=$(shot selected)
box_differs "$summary" "$selected" "$centre" "$top" 365 90 1000 || fail "the unit panel still shows the summary"

# 4. Tab locks the view on the squad: the status line says so at the top.
xdotool key Tab
expect_colour "$((width / 2))" 12 "$((width / 2))" 12 "255,255,148" 30 "Tab locks the view"

# 5. The keypad's 7 turns the view.
before=$(shot before-turn)
turned=no
xdotool key KP_7
for _ in $(seq 1 20); do
    sleep 0.25
    after=$(shot after-turn)
    differs "$before" "$after" 1000 && turned=yes && break
done
[[ $turned == yes ]] || fail "the keypad's 7 did not turn the view"

# 6. The forward button held shows its pressed face and moves the view on every pass; let go, its face
# stands again.
before=$(shot before-forward)
xdotool mousemove "$fx" "$fy" sleep 0.2 mousedown 1 sleep 1.0
expect_colour "$fx" "$fy" 18 18 "$pressed" 900 "the held forward button shows its pressed face"
held=$(shot held-forward)
xdotool mouseup 1
differs "$before" "$held" 1000 || fail "a held forward button did not move the view"
expect_colour "$fx" "$fy" 18 18 "$face" 900 "the released forward button's face"

kill -TERM "$pid"
wait "$pid"
code=$?
[[ $code -eq 0 ]] || fail "closing the window ended the check with code $code: $(cat "$out/check.log")"
echo "PASS"
