#!/usr/bin/env python3
"""Draws the busy animation that the switcher's preview plays: a ring of twelve dots with a
dark head and a fading tail going round, 32 x 32 pixels on a transparent background, twelve
frames of 80 ms each, repeating for ever.

Writes a GIF89a: a global table of 256 shades from white (index 0, the transparent one) to the
tint, one full-size frame per step that is restored to the background after it is shown, and a
NETSCAPE2.0 loop block. Only the standard library is used, so a bare build machine can run it.

    make_ajax_loader.py out.gif
"""
import math
import struct
import sys

SIZE = 32
FRAMES = 12
DOTS = 12
DELAY_CS = 8                      # hundredths of a second
RING_RADIUS = 11.0
DOT_RADIUS = 2.6
TINT = (46, 84, 150)              # the head's colour; the tail fades towards white
SUPERSAMPLE = 4


def coverage(px, py, cx, cy, r):
    """Share of the pixel (px, py) covered by the disc, by supersampling."""
    inside = 0
    for sy in range(SUPERSAMPLE):
        for sx in range(SUPERSAMPLE):
            x = px + (sx + 0.5) / SUPERSAMPLE
            y = py + (sy + 0.5) / SUPERSAMPLE
            inside += (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside / (SUPERSAMPLE * SUPERSAMPLE)


def draw_frame(step):
    """Palette indices, rows top first: 0 is transparent, 1..255 shade up to the tint."""
    strength = [[0.0] * SIZE for _ in range(SIZE)]
    centre = SIZE / 2
    for d in range(DOTS):
        angle = 2 * math.pi * d / DOTS - math.pi / 2
        cx = centre + RING_RADIUS * math.cos(angle)
        cy = centre + RING_RADIUS * math.sin(angle)
        age = (step - d) % DOTS           # 0: the head
        shade = 1.0 - 0.8 * age / (DOTS - 1)
        for py in range(int(cy - DOT_RADIUS) - 1, int(cy + DOT_RADIUS) + 2):
            for px in range(int(cx - DOT_RADIUS) - 1, int(cx + DOT_RADIUS) + 2):
                if 0 <= px < SIZE and 0 <= py < SIZE:
                    c = coverage(px, py, cx, cy, DOT_RADIUS)
                    strength[py][px] = max(strength[py][px], c * shade)
    return [[0 if s <= 0 else 1 + round(s * 254) for s in row] for row in strength]


def palette():
    out = bytearray()
    for i in range(256):
        t = 0.0 if i == 0 else (i - 1) / 254
        out += bytes(round(255 + (c - 255) * t) for c in TINT)
    return bytes(out)


def lzw(indices, min_code_size=8):
    """GIF LZW: codes grow from 9 to 12 bits; a clear code when the table is full."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out = bytearray()
    acc = nbits = 0

    def put(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def fresh():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = fresh()
    put(clear, size)
    prefix = b""
    for value in indices:
        candidate = prefix + bytes([value])
        if candidate in table:
            prefix = candidate
            continue
        put(table[prefix], size)
        if next_code == 4096:
            put(clear, size)
            table, next_code, size = fresh()
        else:
            table[candidate] = next_code
            next_code += 1
            # The reader widens its codes once the table reaches the current width's limit.
            if next_code > (1 << size) and size < 12:
                size += 1
        prefix = bytes([value])
    put(table[prefix], size)
    put(end, size)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    return bytes(out + b"\x00")


def build():
    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", SIZE, SIZE, 0xF7, 0, 0)   # global table of 256, 8-bit colour
    gif += palette()
    gif += b"\x21\xFF\x0BNETSCAPE2.0" + struct.pack("<BBHB", 3, 1, 0, 0)   # loop for ever
    for step in range(FRAMES):
        # Disposal 2 (restore to the background), transparency on, index 0.
        gif += b"\x21\xF9\x04" + struct.pack("<BHBB", (2 << 2) | 1, DELAY_CS, 0, 0)
        gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        pixels = [v for row in draw_frame(step) for v in row]
        gif += b"\x08" + sub_blocks(lzw(pixels))
    gif += b"\x3B"
    return bytes(gif)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_ajax_loader.py out.gif")
    with open(sys.argv[1], "wb") as f:
        f.write(build())


if __name__ == "__main__":
    main()
