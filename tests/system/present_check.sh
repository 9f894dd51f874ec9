#!/usr/bin/env bash
# Looks at what present_check put on a 1280 x 1024 screen: its 640 x 480 picture doubled between black
# bands of 32 rows, every colour through the gamma ramp of 2.0, and the rectangle presented last.
set -uo pipefail
program=$1
out=$2
mkdir -p "$out"
source "$(dirname "$0")/common.sh"
shot="$out/present.ppm"  # quick to read back: a busy machine runs the other screen tests beside this one

"$program" >"$out/present.log" 2>&1 &
pid=$!

# The white rectangle is presented last: once it is there, everything is.
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$out/present.log")"
    import -window root "$shot" 2>/dev/null && [[ "$(pixel "$shot" 300 282)" == "255,255,255" ]] && break
    sleep 0.1
done
# Expected: (200, 100, 50) and (40, 160, 240) as 5-6-5 widens them, raised to the power 1/2.
points=(
    "300 282 255,255,255 the changed rectangle"
    "5 5 0,0,0 the top band"
    "1275 1020 0,0,0 the bottom band"
    "0 32 229,161,112 the left field's first pixel"
    "400 282 229,161,112 the left field beside the rectangle"
    "1279 991 102,203,251 the right field's last pixel"
    "199 232 229,161,112 the pixel left of the rectangle"
    "200 232 255,255,255 the rectangle's first pixel"
    "399 331 255,255,255 the rectangle's last pixel"
    "399 332 229,161,112 the pixel below the rectangle"
    "639 511 229,161,112 the left field's last pixel"
    "640 511 102,203,251 the right field's first pixel"
)
coordinates=()
for p in "${points[@]}"; do
    read -r x y _ <<<"$p"
    coordinates+=("$x" "$y")
done
mapfile -t seen < <(pixels "$shot" "${coordinates[@]}")
for i in "${!points[@]}"; do
    read -r x y want what <<<"${points[$i]}"
    [[ "${seen[$i]:-}" == "$want" ]] || fail "$what at ($x, $y) is ${seen[$i]:-nothing}, not $want"
done
kill -TERM "$pid"
wait "$pid"
code=$?
[[ $code -eq 0 ]] || fail "closing the window ended the program with code $code"
echo "PASS"
