#!/usr/bin/env bash
# The introductory movie in the real program: a test movie with a sound track, made here with the ffmpeg
# tool and put in a private copy of the program folder, plays full screen at start (seen in a screenshot:
# its red left half and blue right half, as it is, centred on black) with its tone heard (the sound
# written to a file by SDL's disk driver), a key stops it long before its end and the main screen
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

# 320 x 200, red beside blue, with a 440 Hz tone: far longer than the test waits for, even on a busy machine.
movie_seconds=60
"$ffmpeg" -loglevel error -y \
    -f lavfi -i "color=c=red:s=160x200:r=25:d=$movie_seconds" \
    -f lavfi -i "color=c=blue:s=160x200:r=25:d=$movie_seconds" \
    -f lavfi -i "sine=frequency=440:duration=$movie_seconds" \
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

# Screenshots into $1 until what the screen shows is known: "movie" or "title", or else "nothing" once
# the clock reaches $3 (in $SECONDS); while it shows $2 (a program on a busy machine may take a while to
# answer a key) it goes on looking. A display-mode test screen on the way (its white box) is accepted.
what_shows() {
    local shot=$1 keep=$2 until=$3 clicked=-100 shows colours
    while ((SECONDS < until)); do
        import -window root "$shot" 2>/dev/null || fail "no screenshot"
        # The movie's halves, the main screen's field and the mode-test box.
        mapfile -t colours < <(pixels "$shot" 170 240 470 240 10 470 95 160)
        shows=
        if near "${colours[0]:-}" red && near "${colours[1]:-}" blue; then
            shows=movie
        elif [[ "${colours[2]:-}" =~ $main_band ]]; then
            shows=title
        fi
        if [[ -n "$shows" && "$shows" != "$keep" ]]; then
            echo "$shows"
            return
        fi
        # A click too late for its screen goes to nothing, and the next mode's screen comes: clicked
        # again, but only a while after, as a second click at once could land on the movie and stop it.
        if ((SECONDS - clicked > 6)) && [[ "${colours[3]:-}" =~ $white ]]; then
            xdotool mousemove 320 277 click 1
            clicked=$SECONDS
        fi
        sleep 0.2
    done
    echo "${shows:-nothing}"
}

# Waits until the file $1 holds $2 more bytes than it did, or the clock reaches $3.
wait_for_growth() {
    local file=$1 more=$2 until=$3 from
    from=$(stat -c %s "$file" 2>/dev/null || echo 0)
    while ((SECONDS < until)); do
        (($(stat -c %s "$file" 2>/dev/null || echo 0) >= from + more)) && return 0
        sleep 0.1
    done
    return 1
}

# The sound goes to a file through SDL's disk driver: 44,100 Hz 16-bit stereo as the game mixes it.
rm -f "$out/sound.raw"
# The movie cannot start before the program does, nor end, whatever happens to the key, earlier than its
# length after that.
movie_ends=$((SECONDS + movie_seconds))
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/sound.raw" start
seen=$(what_shows "$out/movie.png" "" "$movie_ends")
[[ "$seen" == movie ]] || fail "the movie did not show: the screen shows $seen ($(cat "$out/program.log"))"
# Not scaled: 320 x 200 in the middle of the 640 x 480 screen, (160, 140) to (480, 340), black around it.
points=(
    "320 130 black above the movie" "320 350 black below the movie"
    "150 240 black left of the movie" "490 240 black right of the movie"
    "162 142 red at the left half's top left" "316 337 red at the left half's bottom right"
    "477 142 blue at the right half's top right"
)
coordinates=()
for p in "${points[@]}"; do
    read -r x y _ <<<"$p"
    coordinates+=("$x" "$y")
done
mapfile -t colours < <(pixels "$out/movie.png" "${coordinates[@]}")
for i in "${!points[@]}"; do
    read -r x y want what <<<"${points[$i]}"
    near "${colours[$i]:-}" "$want" || fail "not $want $what ($x, $y): ${colours[$i]:-nothing}"
done

# Let the movie be heard for a second and a half (44,100 stereo 16-bit frames a second written since it
# was seen), whatever the speed of the screenshots above and of the program.
wait_for_growth "$out/sound.raw" $((3 * 44100 * 4 / 2)) "$movie_ends" ||
    fail "the sound did not go on while the movie showed"
xdotool key space
seen=$(what_shows "$out/after-movie.png" movie "$movie_ends")
[[ "$seen" == title ]] ||
    fail "after the key the screen shows $seen, not the main screen, until the movie could have ended"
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
seen=$(what_shows "$out/without-libraries.png" "" $((SECONDS + 60)))
[[ "$seen" == title ]] || fail "without the libraries the screen shows $seen, not the main screen"
quit
echo "PASS"
