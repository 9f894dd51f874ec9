#!/usr/bin/env python3
"""Draws the pictures of the reference frame test into BMP/: a brick wall with a magenta window (texture
500), a grass field (texture 501) and a small panel (2-D picture 502). Run from this folder."""
import struct


def write_bmp(path, width, height, pixel):
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + bytes(stride - len(row)))
    data = b"".join(rows)
    header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


def wall(x, y):
    if 22 <= x < 42 and 18 <= y < 44:
        return (255, 0, 255)  # the window: a hole in the texture
    course, row_y = divmod(y, 8)
    offset = 8 if course % 2 else 0
    if row_y == 7 or (x + offset) % 16 == 15:
        return (200, 190, 170)  # mortar
    shade = ((x + offset) // 16 * 37 + course * 53) % 40
    return (150 + shade, 70 + shade // 2, 40)


def grass(x, y):
    v = (x * 7919 + y * 104729 + (x * y) * 31) % 97
    return (40 + v // 4, 110 + v // 2, 30 + v // 5)


def panel(x, y):
    if x in (0, 95) or y in (0, 23):
        return (230, 220, 160)
    return (60 + x // 2, 60 + x // 3, 50)


write_bmp("BMP/500.bmp", 64, 64, wall)
write_bmp("BMP/501.bmp", 64, 64, grass)
write_bmp("BMP/502.bmp", 96, 24, panel)
