#!/usr/bin/env bash
# Starts the program on the X display the caller set up, checks the title screen in a screenshot, then
# ends the program twice: once with Alt-Q and once as a closed window (SIGTERM arrives as a close).
set -uo pipefail
program=$1
out=$2
mkdir -p "$out"

fail() {
    echo "FAIL: $*"
    [[ -n "${pid:-}" ]] && kill -9 "$pid" 2>/dev/null
    exit 1
}

start() {
    "$program" >"$out/program.log" 2>&1 &
    pid=$!
    for _ in $(seq 1 100); do
        if xdotool search --name "Velmora: Quenhall" >/dev/null 2>&1; then
            sleep 1  # let the first frames be presented
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || fail "the program ended at start: $(cat "$out/program.log")"
        sleep 0.1
    done
    fail "no window appeared"
}

wait_exit() {
    for _ in $(seq 1 100); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            return $?
        fi
        sleep 0.1
    done
    fail "the program did not end"
}

# The pixel at (x, y) of a screenshot as r,g,b.
pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

start
# The title screen's olive field (72, 78, 40) as a 5-6-5 screen shows it, and its pale title text; a busy
# machine may take a while to show the first frame.
for _ in $(seq 1 50); do
    import -window root "$out/screen.png" || fail "no screenshot"
    field=$(pixel "$out/screen.png" 320 100)
    [[ "$field" == "74,76,41" ]] && break
    sleep 0.2
done
[[ "$field" == "74,76,41" ]] || fail "the title screen is not on the screen: pixel (320, 100) is $field"
title=$(convert "$out/screen.png" -crop 200x30+220+220 +repage -fill white -opaque "rgb(246,230,189)" \
    -fill black +opaque white -format "%[fx:int(mean*w*h+0.5)]" info:)
[[ "$title" -gt 20 ]] || fail "no title text in the middle of the screen ($title pixels)"
xdotool key alt+q
wait_exit
code=$?
[[ $code -eq 0 ]] || fail "Alt-Q ended the program with code $code: $(cat "$out/program.log")"

start
kill -TERM "$pid"
wait_exit
code=$?
[[ $code -eq 0 ]] || fail "closing the window ended the program with code $code: $(cat "$out/program.log")"
echo "PASS"
