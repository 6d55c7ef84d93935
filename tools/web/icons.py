#!/usr/bin/env python3
"""Draws the page's icons (home screen, install, favicon) as PNGs into a folder.

No image file lives in the tree: like every other asset the icons are drawn by code, here at build
time. The picture is the game's own: a corridor of low ceiling and worn yellow walls running to one
lit doorway, on the page's black. Usage: icons.py OUT_DIR; writes icon-SIZE.png for the sizes below
and icon-maskable-512.png (the picture inside the middle 80 %, as launchers crop it to a circle or
a rounded square).
"""
import os
import struct
import sys
import zlib

SIZES = (32, 180, 192, 512)
BACKGROUND = (10, 9, 6)
WALL = (150, 128, 62)
LIGHT = (255, 236, 170)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def draw(size, inner):
    """RGB rows of the icon at `size` pixels; the picture fills the middle `inner` fraction."""
    rows = []
    pad = size * (1 - inner) / 2
    for y in range(size):
        row = bytearray()
        for x in range(size):
            # Coordinates of the picture from -1 to 1, four samples a pixel for smooth edges.
            acc = [0, 0, 0]
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    u = ((x + sx) - pad) / (size - 2 * pad) * 2 - 1
                    v = ((y + sy) - pad) / (size - 2 * pad) * 2 - 1
                    c = shade(u, v)
                    for i in range(3):
                        acc[i] += c[i]
            row += bytes(int(a / 4) for a in acc)
        rows.append(bytes(row))
    return rows


def shade(u, v):
    if abs(u) > 1 or abs(v) > 1:
        return BACKGROUND
    # The doorway at the far end, and the corridor's walls, floor and ceiling as frames
    # shrinking towards it: the nearer a frame, the darker, as the light falls off.
    door_w, door_h, door_y = 0.16, 0.34, 0.12
    if abs(u) < door_w and abs(v - door_y) < door_h:
        glow = 1 - 0.35 * max(abs(u) / door_w, abs(v - door_y) / door_h) ** 2
        return mix(WALL, LIGHT, glow)
    # Depth of the frame through (u, v): 0 at the doorway's edge, 1 at the icon's edge.
    du = (abs(u) - door_w) / (1 - door_w)
    dv = (abs(v - door_y) - door_h) / (1 - door_h - door_y if v > door_y else 1 - door_h + door_y)
    depth = max(du, dv)
    light = (1 - depth) ** 1.6
    wall = mix(BACKGROUND, WALL, light)
    # Seams between wall panels, lamp rows on the ceiling.
    if du > dv and int(depth * 7) % 2 == 0 and (depth * 7) % 1 < 0.12:
        wall = mix(wall, BACKGROUND, 0.5)
    if v < door_y and dv > du and abs(u) < 0.12 * (1 + depth) and (depth * 5) % 1 < 0.25:
        wall = mix(wall, LIGHT, 0.6 * light)
    return wall


def png(rows):
    height, width = len(rows), len(rows[0]) // 3
    raw = b"".join(b"\0" + r for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: icons.py OUT_DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        with open(os.path.join(out, f"icon-{size}.png"), "wb") as f:
            f.write(png(draw(size, 1.0)))
    with open(os.path.join(out, "icon-maskable-512.png"), "wb") as f:
        f.write(png(draw(512, 0.8)))


if __name__ == "__main__":
    main()
