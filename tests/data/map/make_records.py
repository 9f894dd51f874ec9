#!/usr/bin/env python3
"""Writes the map record fixtures from the record's layout, independently of the game's writer.

blank.rec: the blank 40 x 40 map. full.rec: a 7 x 3 map (an odd tile count) with every section filled:
fires, every class of ground and overlay code, damaged and collapsed structures, craters, scorch marks,
smoke and landmarks. Run from anywhere; the files land beside this script.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def be(fmt, *values):
    return struct.pack(">" + fmt, *values)


def camera(x3, y3, heading50, level):
    return be("hhhB", x3, y3, heading50, level)


def record(width, height, cameras, height_unit, fire, tiles, zones, structures, craters, scorches, smoke,
           landmarks):
    out = bytearray(be("hh", width, height))
    for cam in cameras:  # side 1 first, then side 0
        out += camera(*cam)
    out += be("h", height_unit)
    out += be("ihii", width * height, 1, height, 0)
    out += bytes(fire[x * height + y] for x in range(width) for y in range(height))
    order = [(x, y) for x in range(width - 1, -1, -1) for y in range(height - 1, -1, -1)]
    for x, y in order:
        h, ground, overlay = tiles[x * height + y]
        out += be("bBB", h, ground, overlay)
    nibbles = [zones[x * height + y] & 0x0F for x, y in order]
    if len(nibbles) % 2:
        nibbles.append(0)
    out += bytes(nibbles[k] << 4 | nibbles[k + 1] for k in range(0, len(nibbles), 2))
    out += be("Bi", 1, len(structures))
    for tx, ty, damage20, flags in structures:
        out += be("hhhBB", tx, ty, damage20, flags, 0)
    for marks in (craters, scorches):
        out += be("Bi", 1, len(marks))
        for flags, x, y, half100, heading50, lift200 in marks:
            out += be("Bffhhh", flags, x, y, half100, heading50, lift200)
    out += be("Bi", 1, len(smoke))
    for x, y, start, remaining, radius in smoke:
        out += be("ffiif", x, y, start, remaining, radius)
    out += be("B", 1 if landmarks else 0)
    if landmarks:
        out += be("Bi", 1, len(landmarks))
        for tx, ty, name in landmarks:
            out += be("iiB", tx, ty, len(name)) + name.encode("latin-1")
    return bytes(out)


def blank():
    w = h = 40
    zones = [1 if x <= w // 4 else 4 if x > 3 * w // 4 else 0 for x in range(w) for y in range(h)]
    return record(w, h, [(0, 0, 0, 99), (0, 0, 0, 99)], 833, [0] * (w * h), [(0, 0, 0)] * (w * h), zones,
                  [], [], [], [], [])


def full():
    w, h = 7, 3
    # (height byte, ground code, overlay code) by [x][y]
    columns = [
        [(0, 0, 45), (1, 59, 0), (1, 75, 0)],     # dirt road; light building; heavy building
        [(-1, 12, 0), (0, 25, 0), (1, 83, 0)],    # marsh; water; tall heavy building
        [(2, 14, 0), (1, 93, 0), (5, 100, 0)],    # woods; stone bridge along x; stone wall
        [(-3, 15, 0), (0, 25, 0), (-4, 131, 0)],  # tall pines; water; hedge
        [(-2, 16, 0), (-1, 45, 0), (6, 162, 0)],  # wheat field; ford; bocage
        [(4, 0, 96), (2, 47, 0), (7, 0, 153)],    # paved road; pavement; railroad
        [(3, 87, 0), (3, 46, 0), (-5, 18, 0)],    # church; ford; rough
    ]
    tiles = [columns[x][y] for x in range(w) for y in range(h)]
    fire = [0] * (w * h)
    fire[2 * h + 0] = 3  # the woods burn
    fire[6 * h + 0] = 2  # the church burns
    fire[0 * h + 1] = 1  # the fallen light building burns
    zones = [0] * (w * h)
    for y in range(h):
        zones[0 * h + y] = 1
        zones[1 * h + y] = 2
        zones[5 * h + y] = 5
        zones[6 * h + y] = 4
    zones[3 * h + 1] = 3  # contested, as an operation writes it
    # The structures in the order the build makes them (y outer, x inner): tile x, tile y, damage x 20,
    # flags (bit 0 join along x, bit 1 join along y, bit 2 collapsed).
    structures = [
        (6, 0, 0, 3),     # church
        (0, 1, 4000, 4),  # light building, fallen at damage 200
        (2, 1, 0, 3),     # bridge deck
        (1, 1, 0, 3),     # its span on the low side
        (3, 1, 0, 3),     # its span on the high side
        (0, 2, 1010, 3),  # heavy building, damage 50.5
        (1, 2, 0, 3),     # tall heavy building
    ]
    craters = [(8 | 2, 30.5, 10.25, 150, 4500, 10), (8 | 4 | 1, 110.0, 45.5, 120, 0, 0)]
    scorches = [(1, 75.25, 55.0, 60, 1234, 6)]
    smoke = [(55.0, 25.0, 100, 800, 12.5)]
    landmarks = [(1, 2, "Hill 112"), (4, 0, "Le Mesnil")]
    return record(w, h, [(300, 150, 75, 3), (60, 121, 10, 7)], 900, fire, tiles, zones, structures, craters,
                  scorches, smoke, landmarks)


if __name__ == "__main__":
    for name, data in (("blank.rec", blank()), ("full.rec", full())):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
