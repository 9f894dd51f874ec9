#!/usr/bin/env bash
# The introductory movie in the real program: a test movie with a sound track, made here with the ffmpeg
# tool and put in a private copy of the program folder, plays full screen at start (seen in a screenshot:
# its red left half and blue right half, as it is, centred on black) with its tone heard (the sound
# written to a file by SDL's disk driver), a key stops it long before its end and the title screen
# follows. Then, with the FFmpeg libraries hidden, the game starts without it.
set -uo pipefail
program=$1
out=$2
ffmpeg=$3
sox=$4
mkdir -p "$out"
source "$(dirname "$0")/common.sh"
make_program_folder
# The movie goes into this copy alone, never into a folder linked from the real program.
rm -f "$folder/MOV"
mkdir -p "$folder/MOV"
# The movie's tone is measured alone: the game's own sounds (the quit cue) stay out of this copy.
rm -f "$folder/WAV"

# 320 x 200, red beside blue, with a 440 Hz tone: far longer than the test waits for.
"$ffmpeg" -loglevel error -y \
    -f lavfi -i "color=c=red:s=160x200:r=25:d=30" -f lavfi -i "color=c=blue:s=160x200:r=25:d=30" \
    -f lavfi -i "sine=frequency=440:duration=30" \
    -filter_complex "[0:v][1:v]hstack=inputs=2[v]" -map "[v]" -map 2:a -pix_fmt yuv420p \
    "$folder/MOV/1000.mov" || fail "ffmpeg could not make the test movie"

quit() {
    xdotool key alt+q
    wait_exit
    code=$?
    [[ $code -eq 0 ]] || fail "Alt-Q ended the program with code $code: $(cat "$out/program.log")"
}

# Whether r,g,b is near a pure colour: the named channels above 190, the others below 70.
near() {
    local r g b
    IFS=, read -r r g b <<<"$1"
    case $2 in
        red) ((r > 190 && g < 70 && b < 70)) ;;
        blue) ((b > 190 && r < 70 && g < 70)) ;;
        black) ((r < 10 && g < 10 && b < 10)) ;;
    esac
}

# Screenshots into $1 until what the screen shows is known: "movie", "title" or "nothing". A display-mode
# test screen on the way (its white box) is accepted.
what_shows() {
    local shot=$1 accepted=0
    for _ in $(seq 1 80); do
        import -window root "$shot" 2>/dev/null || fail "no screenshot"
        if near "$(pixel "$shot" 170 240)" red && near "$(pixel "$shot" 470 240)" blue; then
            echo movie
            return
        fi
        if [[ "$(pixel "$shot" 320 100)" =~ $title_field ]]; then
            echo title
            return
        fi
        # Once only: a second click could land on the movie and stop it.
        if ((!accepted)) && [[ "$(pixel "$shot" 95 160)" =~ $white ]]; then
            xdotool mousemove 320 277 click 1
            accepted=1
        fi
        sleep 0.2
    done
    echo nothing
}

# The sound goes to a file through SDL's disk driver: 44,100 Hz 16-bit stereo as the game mixes it.
rm -f "$out/sound.raw"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/sound.raw" start
seen=$(what_shows "$out/movie.png")
[[ "$seen" == movie ]] || fail "the movie did not show: the screen shows $seen ($(cat "$out/program.log"))"
# Not scaled: 320 x 200 in the middle of the 640 x 480 screen, (160, 140) to (480, 340), black around it.
for point in "320 130" "320 350" "150 240" "490 240"; do
    near "$(pixel "$out/movie.png" $point)" black || fail "no black around the movie at ($point)"
done
for point in "162 142" "316 337"; do
    near "$(pixel "$out/movie.png" $point)" red || fail "the left half is not red at ($point)"
done
near "$(pixel "$out/movie.png" 477 142)" blue || fail "the right half is not blue at its corner"

# Let the movie play long enough to be heard, whatever the speed of the screenshots above.
sleep 1.5
stopped_at=$(date +%s)
xdotool key space
seen=$(what_shows "$out/after-movie.png")
[[ "$seen" == title ]] || fail "after the key the screen shows $seen, not the title screen"
(($(date +%s) - stopped_at < 15)) || fail "the title screen came only when the movie had nearly ended"
quit
# The left channel without the silence before and after the movie: the 440 Hz tone, for most of the time
# the movie was shown.
[[ -s "$out/sound.raw" ]] || fail "no sound was written"
"$sox" -t raw -r 44100 -e signed -b 16 -c 2 "$out/sound.raw" -n remix 1 \
    silence 1 0.01 1% reverse silence 1 0.01 1% reverse stat 2>"$out/sound.txt"
heard=$(awk '/^Length/ {print int($3 * 1000)}' "$out/sound.txt")
pitch=$(awk '/^Rough/ {print $3}' "$out/sound.txt")
((${heard:-0} > 500)) || fail "the movie's sound lasted ${heard:-0} ms: $(cat "$out/sound.txt")"
((${pitch:-0} > 420 && ${pitch:-0} < 460)) || fail "the movie's tone is heard at ${pitch:-0} Hz, not 440"

# The libraries hidden: taken from an empty folder, so the game starts without its movie.
mkdir -p "$out/no-ffmpeg"
export VELMORA_FFMPEG_DIR="$out/no-ffmpeg"
start
seen=$(what_shows "$out/without-libraries.png")
[[ "$seen" == title ]] || fail "without the libraries the screen shows $seen, not the title screen"
quit
echo "PASS"
