#!/usr/bin/env python3
"""Generate resources/pictures/bubbles.png, the grey bubble texture.

The picture is 205x199 pixels, 8-bit greyscale.  Bubbles are placed with a
fixed random seed and wrap around the edges, so the texture tiles without
visible seams.  The PNG is written by hand with zlib and struct: only the
Python standard library is needed, and the output is deterministic.

Usage:  python3 make_bubbles.py [output.png]
"""

import math
import os
import random
import struct
import sys
import zlib

WIDTH = 205
HEIGHT = 199
SEED = 1995
BACKGROUND = 176.0     # mid-light grey
BUBBLES = 46


def smoothstep(edge0, edge1, x):
    if edge0 == edge1:
        return 0.0 if x < edge0 else 1.0
    t = min(max((x - edge0) / (edge1 - edge0), 0.0), 1.0)
    return t * t * (3.0 - 2.0 * t)


def make_bubbles(rng):
    bubbles = []
    attempts = 0
    while len(bubbles) < BUBBLES and attempts < 20000:
        attempts += 1
        r = rng.choice((4.0, 5.0, 6.0, 7.0, 8.0, 10.0, 12.0, 15.0))
        cx = rng.uniform(0, WIDTH)
        cy = rng.uniform(0, HEIGHT)
        # keep a little gap between bubbles (measured with wrap-around)
        ok = True
        for bx, by, br in bubbles:
            dx = abs(cx - bx)
            dy = abs(cy - by)
            dx = min(dx, WIDTH - dx)
            dy = min(dy, HEIGHT - dy)
            if math.hypot(dx, dy) < r + br + 2.0:
                ok = False
                break
        if ok:
            bubbles.append((cx, cy, r))
    return bubbles


def render(bubbles):
    pixels = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]
    for cx, cy, r in bubbles:
        reach = int(r + 3)
        for oy in range(-reach, reach + 1):
            py = int(math.floor(cy)) + oy
            y = (py % HEIGHT)
            for ox in range(-reach, reach + 1):
                px = int(math.floor(cx)) + ox
                x = (px % WIDTH)
                dx = px + 0.5 - cx
                dy = py + 0.5 - cy
                d = math.hypot(dx, dy)
                if d > r + 2.0:
                    continue
                base = pixels[y][x]
                # soft drop shadow towards the lower right
                sd = math.hypot(dx - 1.2, dy - 1.2)
                shadow = 1.0 - smoothstep(r - 0.5, r + 1.5, sd)
                value = base - 28.0 * shadow
                # body of the bubble: slightly lighter, a bit darker below
                inside = 1.0 - smoothstep(r - 0.6, r + 0.6, d)
                shade = -dy / r * 10.0 - dx / r * 5.0
                body = base + 14.0 + shade
                # dark rim along the edge
                rim = 1.0 - smoothstep(0.0, 1.4, abs(d - (r - 0.8)))
                body -= 60.0 * rim
                # bright highlight towards the upper left
                hx = dx + 0.38 * r
                hy = dy + 0.38 * r
                hr = max(1.2, 0.28 * r)
                glint = 1.0 - smoothstep(hr * 0.4, hr, math.hypot(hx, hy))
                body += (250.0 - body) * glint
                # faint reflected light on the lower right inner edge
                refl = (1.0 - smoothstep(0.0, 1.2, abs(d - 0.72 * r)))
                refl *= smoothstep(0.0, 0.8, (dx + dy) / (r * 1.4142))
                body += 22.0 * refl
                value = value * (1.0 - inside) + body * inside
                pixels[y][x] = value
    return pixels


def png_chunk(kind, data):
    chunk = kind + data
    return (struct.pack(">I", len(data)) + chunk
            + struct.pack(">I", zlib.crc32(chunk) & 0xFFFFFFFF))


def write_png(path, pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter type: none
        raw.extend(max(0, min(255, int(round(v)))) for v in row)
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 0, 0, 0, 0)
    data = (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + png_chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, os.pardir, "pictures", "bubbles.png")
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(default)
    rng = random.Random(SEED)
    write_png(path, render(make_bubbles(rng)))
    print(path)


if __name__ == "__main__":
    main()
