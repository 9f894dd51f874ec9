# What the window checks of battle_screen_check share: starting it from a folder of its own, the screen
# points it writes, and probing screenshots for colours. Source it after common.sh with $out set.

# Starts the check program with the positions file and any further arguments, from $out/program: the
# pictures are found beside the program, so it runs from a folder of links to the program folder. Waits
# for the positions file, then reads the points into `at`; each name given must have one in front of
# the camera.
start_check() {
    local check=$1 from=$2 name x y behind
    shift 2
    mkdir -p "$out/program"
    for entry in "$from"/*; do
        ln -s "$entry" "$out/program/"
    done
    cp "$check" "$out/program/battle_screen_check"
    positions="$out/positions.txt"
    "$out/program/battle_screen_check" "$positions" "$@" >"$out/check.log" 2>&1 &
    pid=$!
    for _ in $(seq 1 150); do
        kill -0 "$pid" 2>/dev/null || fail "the check ended at start: $(cat "$out/check.log")"
        [[ -s $positions ]] && break
        sleep 0.1
    done
    declare -gA at
    while read -r name x y behind; do
        [[ -z ${behind:-} ]] || fail "$name is behind the camera"
        at[$name]="$x $y"
    done <"$positions"
}
# Fails unless every name given has a screen point.
need_points() {
    for name in "$@"; do
        [[ -n ${at[$name]:-} ]] || fail "no screen point for $name in $positions"
    done
}
xy() { echo "${at[$1]}"; }

# How many pixels of the box (x y half-width half-height) are within $fuzz (8 % unless set) of the colour
# (r,g,b).
count_colour() {
    local shot=$1 x=$2 y=$3 hw=$4 hh=$5 colour=$6
    convert "$shot" -crop "$((2 * hw))x$((2 * hh))+$((x - hw))+$((y - hh))" +repage -fuzz "${fuzz:-8%}" \
        -fill black +opaque "rgb($colour)" -fill white -opaque "rgb($colour)" -format "%[fx:int(mean*w*h+0.5)]" info:
}
step=0
# Screenshots until the box (x y half-width half-height) shows at least (at-least) or fewer than (fewer)
# $7 pixels of the colour; fails naming what was expected.
await_colour() {
    local test=$1 x=$2 y=$3 hw=$4 hh=$5 colour=$6 count=$7 what=$8 shot seen=0
    step=$((step + 1))
    for _ in $(seq 1 50); do
        shot="$out/step$step.png"
        import -window root "$shot" || fail "no screenshot"
        seen=$(count_colour "$shot" "$x" "$y" "$hw" "$hh" "$colour")
        if [[ $test == at-least ]]; then ((seen >= count)) && return 0; else ((seen < count)) && return 0; fi
        sleep 0.2
    done
    fail "$what: $seen pixels of ($colour) around ($x, $y), wanted $test $count (see $shot)"
}
expect_colour() { await_colour at-least "$@"; }
expect_no_colour() { await_colour fewer "$@"; }
click_at() {
    xdotool mousemove "$1" "$2" sleep 0.2 click "${3:-1}"
    sleep 0.3
}
