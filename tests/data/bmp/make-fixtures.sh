#!/usr/bin/env bash
# Makes the BMP reader's fixtures: three small patterns as PPM (the expected pixels) and ImageMagick's BMP
# encodings of them. Run from this folder; the files are checked in.
set -euo pipefail
python3 - <<'PY'
W, H = 13, 7
def colour(i):
    return ((i * 73) % 256, (i * 151 + 40) % 256, (i * 29 + 200) % 256)
def write(name, index):
    with open(name + ".ppm", "w") as out:
        out.write(f"P3\n{W} {H}\n255\n")
        for y in range(H):
            out.write(" ".join("%d %d %d" % colour(index(x, y)) for x in range(W)) + "\n")
write("two", lambda x, y: (x + y) % 2)
write("twelve", lambda x, y: (x * 3 + y * 5 + (x * y) % 4) % 12)
write("forty", lambda x, y: (x * 7 + y * 11 + x * y) % 40)
PY
convert two.ppm -type palette BMP3:two-1bit.bmp
convert twelve.ppm -type palette BMP3:twelve-4bit.bmp
convert forty.ppm -type palette -compress none BMP3:forty-8bit.bmp
convert forty.ppm -type palette -compress RLE BMP3:forty-rle8.bmp
convert forty.ppm -type truecolor BMP3:forty-24bit.bmp
convert forty.ppm -type truecolormatte BMP:forty-32bit.bmp
