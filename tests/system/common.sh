# What the whole-program tests share: a private copy of the program folder, starting and ending the
# program, and reading screenshots. Source it with $program and $out set.

fail() {
    echo "FAIL: $*"
    [[ -n "${pid:-}" ]] && kill -9 "$pid" 2>/dev/null
    exit 1
}

# The program runs from a folder of its own, so that the preferences it writes at exit belong to this
# test alone; the data beside the real program is linked in.
make_program_folder() {
    local from
    from=$(cd "$(dirname "$program")" && pwd)
    folder="$out/program"
    rm -rf "$folder"
    mkdir -p "$folder"
    for entry in "$from"/*; do
        [[ "$(basename "$entry")" == "$(basename "$program")" ]] && continue
        [[ "$(basename "$entry")" == "Velmora Qnhl Prefs" ]] && continue
        ln -s "$entry" "$folder/"
    done
    cp "$program" "$folder/velmora"
    prefs="$folder/Velmora Qnhl Prefs"
}

start() {
    "$folder/velmora" >"$out/program.log" 2>&1 &
    pid=$!
    # A busy X server may keep the window from a search for a while; the screenshots that follow wait
    # for what they look for in any case.
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || fail "the program ended at start: $(cat "$out/program.log")"
        if xdotool search --name "Velmora: Quenhall" >/dev/null 2>&1; then
            break
        fi
        sleep 0.1
    done
    sleep 1  # let the first frames be presented
}

wait_exit() {
    for _ in $(seq 1 300); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            return $?
        fi
        sleep 0.1
    done
    fail "the program did not end"
}

# The pixels of the screenshot $1 at the points (x y, one after another) as r,g,b, one a line: one reading
# of the file for them all, which a busy machine makes slow.
pixels() {
    local shot=$1 format=""
    shift
    while [[ $# -ge 2 ]]; do
        format+="%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]\n"
        shift 2
    done
    convert "$shot" -format "$format" info:
}

# The pixel at (x, y) of a screenshot as r,g,b.
pixel() {
    pixels "$1" "$2" "$3"
}

# Takes screenshots into $1 until pixel ($2, $3) matches the pattern $4 (r,g,b); false when it never does
# (a busy machine may take a while to show a frame).
wait_for_pixel() {
    local shot=$1 x=$2 y=$3 colour=$4
    for _ in $(seq 1 150); do
        import -window root "$shot" || fail "no screenshot"
        seen=$(pixel "$shot" "$x" "$y")
        [[ "$seen" =~ $colour ]] && return 0
        sleep 0.2
    done
    return 1
}

# Writes preferences that accepted the 3-D mode of the given size on our rasteriser: the format byte, the
# settings block (accepted, primary driver, the device's GUID, width and height little-endian) and zero
# options.
write_accepted_prefs() {
    {
        printf '\x00\x01\x00\x01\x00'
        head -c 20 /dev/zero
        printf '\x3d\x5e\x1a\x7c\x42\x96\x0b\x4f\x8e\x21\xc7\x55\x60\xd3\x19\xa4'
        little_endian32 "$1"
        little_endian32 "$2"
        head -c 56 /dev/zero
    } >"$prefs"
}

# A number below 65536 as four little-endian bytes.
little_endian32() {
    printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8)))\\x00\\x00"
}

# How many pixels of the area (w x h + x + y) of a screenshot have exactly the colour: the largest channel
# of the difference from that colour is 0 only there.
count_colour() {
    convert "$1" -crop "$2" +repage \( +clone -fill "$3" -colorize 100 \) -compose difference -composite \
        -separate -evaluate-sequence max -threshold 0 -negate -format "%[fx:int(mean*w*h+0.5)]" info:
}

# The main screen's help line band (24, 20, 16), seen 10 pixels from the bottom left corner of the screen,
# at brightness 0 (gamma 1.0, the zero options of write_accepted_prefs) and at the first run's brightness 2
# (gamma 1.2), and white and black.
main_band="^(24,20,16|35,30,25)$"
white="^25[0-5],25[0-5],25[0-5]$"
black="^0,0,0$"

# The white box of the mode-test screen in a screenshot as "w h x y"; a mode smaller than the screen is
# shown scaled, so its size gives the scale.
box_geometry() {
    convert "$1" -fill black -fuzz 2% +opaque white -trim -format "%w %h %X %Y" info:
}

# A length of the 460-pixel-wide box scaled as the box in the screenshot is.
scaled() {
    echo $(($1 * bw / 460))
}

# Waits for the mode-test screen around the screen's centre ($2, $3) and checks it in the screenshot $1:
# a white box on black, a border around ACCEPT, and dark text on the title line, the driver's line, the
# resolution line and in each button. Leaves the box's geometry in bw, bh, bx, by.
check_mode_test_screen() {
    local shot=$1 line lx ly lw lh area dark
    wait_for_pixel "$shot" "$2" "$3" "$white" || fail "no mode-test box: the centre is $seen"
    read -r bw bh bx by <<<"$(box_geometry "$shot")"
    [[ "$bw" -ge 460 ]] || fail "the white box is $bw pixels wide"
    [[ "$(pixel "$shot" 10 10)" =~ $black ]] || fail "the screen around the box is not black"
    [[ "$(pixel "$shot" $((bx + $(scaled 175))) $((by + $(scaled 110))))" =~ $black ]] ||
        fail "no border around ACCEPT"
    for line in "5 15 450 15" "5 35 450 15" "5 55 450 15" "177 112 106 21" "177 142 106 21"; do
        read -r lx ly lw lh <<<"$line"
        area="$(scaled "$lw")x$(scaled "$lh")+$((bx + $(scaled "$lx")))+$((by + $(scaled "$ly")))"
        dark=$(count_colour "$shot" "$area" "rgb(0,0,0)")
        [[ "$dark" -gt 15 ]] || fail "no text in $area ($dark dark pixels)"
    done
    # Each caption sits in the middle of its button's white inside (108 pixels wide).
    local top ink_w ink_x rest
    for top in 111 141; do
        area="$(scaled 108)x$(scaled 23)+$((bx + $(scaled 176)))+$((by + $(scaled "$top")))"
        read -r ink_w ink_x <<<"$(convert "$shot" -crop "$area" +repage -negate -trim -format "%w %X" info:)"
        ink_x=${ink_x#+}
        rest=$(($(scaled 108) - ink_x - ink_w))
        ((ink_x - rest <= $(scaled 2) + 1 && rest - ink_x <= $(scaled 2) + 1)) ||
            fail "the caption in $area is not centred: $ink_x pixels left of it, $rest right"
    done
}

# The game's window ($wid), for the keys and clicks that follow.
find_window() {
    wid=$(xdotool search --name "Velmora: Quenhall" | head -1)
}

# A click at a screen point of the game's window, then a moment for the frame it draws.
click() {
    xdotool mousemove --window "$wid" "$1" "$2" click 1
    sleep 0.5
}

# On a 1024 x 768 display, from the main screen (main.png) through the game selection screen
# (selection.png) to the briefing of "Crossroads" (briefing.png).
open_crossroads_briefing() {
    # The main screen: its help line's band at the bottom of the 1024 x 768 picture.
    wait_for_pixel "$out/main.png" 10 760 "^2[45],20,16$" || fail "no main screen: pixel (10, 760) is $seen"
    # PLAY A SCENARIO at (172, 598) of the picture (300 x 50).
    click 322 623
    # The list's top frame in the 796-wide size class, placed at (114, 70).
    wait_for_pixel "$out/selection.png" 114 100 "^1[12][0-9],1[23][0-9],[78][0-9]$" ||
        fail "no selection screen: (114, 100) is $seen"
    # Crossroads, the first file row, then PLAY.
    click 300 171
    click 678 703
    # The briefing's white page at the left of the 640 x 480 screen centred at (192, 144).
    wait_for_pixel "$out/briefing.png" 200 150 "^255,255,255$" || fail "no briefing: (200, 150) is $seen"
}
