#!/usr/bin/env python3
"""Draws the switcher's tray icons: the desktop's digit 1 to 4 in black on an opaque white square.

Each icon is 32 x 32 pixels with 16 colours. Strokes are sampled 4 x 4 times per pixel; pixels a
stroke only partly covers become grey, so the slanted and round strokes of 2, 3 and 4 get soft
edges while the square strokes of 1 stay crisp. Only the standard library is used.

    make_digit_icons.py OUTDIR FIRST_ID

writes, for the program's resources, each icon's image (digitN.image, an RT_ICON with the
number FIRST_ID + N - 1) and its one-entry group (digitN.group, an RT_GROUP_ICON pointing at
that number). The numbers are given, not left to ICON statements: the resource compiler numbers
the images of every ICON statement from 1 in each file it compiles, so digits declared as ICON
would share the image numbers of the program icon, and the linker keeps the program icon's
images under them: the tray would show the program icon.
"""
import math
import os
import struct
import sys

SIZE = 32
SUPERSAMPLE = 4
STROKE = 4.0
HALF = STROKE / 2

# Palette indices.
BLACK, GREY, WHITE = 0, 1, 2
PALETTE = [(0, 0, 0), (128, 128, 128), (255, 255, 255)] + [(0, 0, 0)] * 13


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def segment(ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= HALF * HALF
    return inside


def arc(cx, cy, r, start, end):
    """Ring of the stroke's width around (cx, cy), from angle start to end in degrees,
    counted clockwise on the screen from the 3 o'clock direction."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > HALF:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        s, e = start % 360, end % 360
        return s <= a <= e if s <= e else (a >= s or a <= e)
    return inside


DIGITS = {
    1: [rect(15, 5, 19, 27), rect(12, 7, 15, 11), rect(11, 24, 22, 28)],
    2: [arc(16, 11.5, 5.5, 180, 40), segment(20.2, 15.0, 11.0, 25.5), rect(10, 24, 23, 28)],
    3: [arc(15.5, 10.5, 5.0, 200, 90), arc(15.5, 20.5, 5.5, 270, 160), rect(13, 14, 16, 17)],
    4: [segment(18.0, 6.0, 10.0, 20.5), rect(9, 19, 24, 23), rect(17, 5, 21, 28)],
}


def draw(digit):
    shapes = DIGITS[digit]
    rows = []
    n = SUPERSAMPLE
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    x = px + (sx + 0.5) / n
                    y = py + (sy + 0.5) / n
                    if any(shape(x, y) for shape in shapes):
                        hits += 1
            cover = hits / (n * n)
            row.append(BLACK if cover >= 0.6 else GREY if cover >= 0.2 else WHITE)
        rows.append(row)
    return rows


def dib(rows):
    """The icon image as an RT_ICON resource holds it: header, palette, colours, mask."""
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        for x in range(0, SIZE, 2):
            pixels.append((row[x] << 4) | row[x + 1])
    mask = bytes(SIZE * 4)  # every pixel opaque
    return header + palette + bytes(pixels) + mask


def group(image, image_id):
    """An RT_GROUP_ICON with the one entry: an .ico directory entry whose last field is the
    image's resource number instead of a file offset."""
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHIH', SIZE, SIZE, 16, 0, 1, 4, len(image), image_id)
    return directory + entry


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: make_digit_icons.py OUTDIR FIRST_ID')
    out = sys.argv[1]
    first_id = int(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    for digit in DIGITS:
        image = dib(draw(digit))
        outputs = {
            'image': image,
            'group': group(image, first_id + digit - 1),
        }
        for extension, data in outputs.items():
            with open(os.path.join(out, 'digit%d.%s' % (digit, extension)), 'wb') as f:
                f.write(data)


if __name__ == '__main__':
    main()
