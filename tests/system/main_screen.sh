#!/usr/bin/env bash
# The main screen on an 800 x 600 display as a player meets it: the picture, the four buttons and the help
# line naming the screen; the pointer over a button lights its frame and names it in the help line, and
# leaving it names the screen again; QUIT with no game to lose plays the quit sound and ends the program
# with its 105 bytes of preferences. Kept as main.png and hover.png; the sound as sound.raw (SDL's disk
# driver: 44,100 Hz 16-bit stereo).
set -uo pipefail
program=$1
out=$2
mkdir -p "$out"
source "$(dirname "$0")/common.sh"
make_program_folder
write_accepted_prefs 800 600
printf '\x01' | dd of="$prefs" bs=1 seek=65 conv=notrunc 2>/dev/null  # the sound on
# The sounds without the start-up sound's file, so that the screen is silent until QUIT.
sounds=$(readlink -f "$folder/WAV")
rm "$folder/WAV"
mkdir "$folder/WAV"
for file in "$sounds"/*; do
    [[ "$(basename "$file")" == 00005010.wav ]] || ln -s "$file" "$folder/WAV/"
done
sox=$(command -v sox)
rm -f "$out/sound.raw"
second=$((44100 * 4))

# The loudest sample of the sound written from byte $1 on, 0 to 1.
loudest_from() {
    tail -c +$(($1 + 1)) "$out/sound.raw" >"$out/part.raw"
    "$sox" -t raw -r 44100 -e signed -b 16 -c 2 "$out/part.raw" -n stat 2>&1 |
        awk '/^Maximum amplitude/ {print $3}'
}

# The buttons' frames, just inside their top left corners at (60, 430), (60, 500), (440, 430) and
# (440, 500) of the 800 x 600 picture: PLAY A SCENARIO, PLAY BY E-MAIL, SCENARIO EDITOR, QUIT.
lit="^148,0,0$"
unlit="^123,129,82$"

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/sound.raw" start
wait_for_pixel "$out/main.png" 10 590 "$main_band" || fail "no main screen: pixel (10, 590) is $seen"
mapfile -t colours < <(pixels "$out/main.png" 61 431 61 501 441 431 441 501)
for i in 0 1 2 3; do
    [[ "${colours[$i]:-}" =~ $unlit ]] || fail "button $i does not show its frame: ${colours[$i]:-nothing}"
done
# A digest of the help line's white text.
help_text() {
    convert "$1" -crop 500x16+150+577 +repage -fill black -fuzz 1% +opaque white -format "%#" info:
}
screen_help=$(help_text "$out/main.png")

if [[ -n "$sox" ]]; then
    for _ in $(seq 1 100); do
        (($(stat -c %s "$out/sound.raw" 2>/dev/null || echo 0) >= second)) && break
        sleep 0.1
    done
    quiet_from=$(($(stat -c %s "$out/sound.raw") / 4 * 4))
    awk -v a="$(loudest_from 0)" 'BEGIN { exit !(a == 0) }' || fail "the main screen is not silent"
else
    echo "no sox: the sounds are not checked"
fi

xdotool mousemove 210 455
wait_for_pixel "$out/hover.png" 61 431 "$lit" || fail "the button under the pointer is not lit: $seen"
[[ "$(pixel "$out/hover.png" 441 501)" =~ $unlit ]] || fail "another button is lit too"
[[ "$(help_text "$out/hover.png")" != "$screen_help" ]] || fail "the help line does not name the button"

xdotool mousemove 400 200
wait_for_pixel "$out/left.png" 61 431 "$unlit" || fail "the button stays lit with the pointer gone: $seen"
[[ "$(help_text "$out/left.png")" == "$screen_help" ]] || fail "the help line does not name the screen again"

xdotool mousemove 590 525 click 1
wait_exit
code=$?
[[ $code -eq 0 ]] || fail "QUIT ended the program with code $code: $(cat "$out/program.log")"
size=$(stat -c %s "$prefs" 2>/dev/null)
[[ "$size" == 105 ]] || fail "the preferences file is not 105 bytes: ${size:-missing}"
if [[ -n "$sox" ]]; then
    # QUIT's sound was heard before the end.
    awk -v a="$(loudest_from "$quiet_from")" 'BEGIN { exit !(a > 0.05) }' || fail "QUIT played no sound"
fi
echo "PASS"
