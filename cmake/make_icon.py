#!/usr/bin/env python3
"""Draws Velmora's program icon: a rounded tile holding four desktop panes, the first one lit.

Writes an .ico with 16, 32 and 48 pixel 32-bit DIB entries and a 256 pixel PNG entry.
Only the standard library is used, so a bare build machine can run it.

    make_icon.py --color 2f6fd0 out.ico
"""
import argparse
import struct
import zlib

SIZES_DIB = (16, 32, 48)
SIZE_PNG = 256
SUPERSAMPLE = 4


def rounded_rect_cover(x, y, x0, y0, x1, y1, r):
    """1.0 when (x, y) lies inside the rounded rectangle, else 0.0."""
    if x < x0 or x >= x1 or y < y0 or y >= y1:
        return 0.0
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return 1.0 if (x - cx) ** 2 + (y - cy) ** 2 <= r * r else 0.0


def shade(rgb, f):
    return tuple(max(0, min(255, int(round(c * f)))) for c in rgb)


def draw(size, tint):
    """Returns rows (top first) of straight RGBA tuples."""
    light = shade(tint, 1.45)
    dark = shade(tint, 0.65)
    pane = (246, 248, 252)
    lit = (255, 214, 90)
    s = size
    # Layout in units of the icon's size, so every size keeps the same shape.
    tile = (0.04 * s, 0.04 * s, 0.96 * s, 0.96 * s, 0.18 * s)
    gap = 0.06 * s
    inner0, inner1 = 0.17 * s, 0.83 * s
    half = (inner1 - inner0 - gap) / 2
    panes = []
    for row in range(2):
        for col in range(2):
            x0 = inner0 + col * (half + gap)
            y0 = inner0 + row * (half + gap)
            panes.append((x0, y0, x0 + half, y0 + half, 0.05 * s))
    rows = []
    n = SUPERSAMPLE
    for py in range(s):
        row = []
        for px in range(s):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x = px + (sx + 0.5) / n
                    y = py + (sy + 0.5) / n
                    if not rounded_rect_cover(x, y, *tile):
                        continue
                    # Vertical gradient across the tile.
                    t = (y - tile[1]) / (tile[3] - tile[1])
                    colour = tuple(light[i] * (1 - t) + dark[i] * t for i in range(3))
                    for i, p in enumerate(panes):
                        if rounded_rect_cover(x, y, *p):
                            colour = lit if i == 0 else pane
                            break
                    acc[0] += colour[0]
                    acc[1] += colour[1]
                    acc[2] += colour[2]
                    acc[3] += 1.0
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                k = acc[3]
                row.append((int(round(acc[0] / k)), int(round(acc[1] / k)),
                            int(round(acc[2] / k)), int(round(255 * k / (n * n)))))
        rows.append(row)
    return rows


def dib_entry(rows):
    s = len(rows)
    header = struct.pack('<IiiHHIIiiII', 40, s, s * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):  # DIB rows run bottom-up
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((s + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def png_entry(rows):
    s = len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw += bytes(px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    ihdr = struct.pack('>IIBBBBB', s, s, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--color', default='2f6fd0')
    ap.add_argument('out')
    args = ap.parse_args()
    tint = tuple(int(args.color[i:i + 2], 16) for i in (0, 2, 4))
    images = [(s, dib_entry(draw(s, tint))) for s in SIZES_DIB]
    images.append((SIZE_PNG, png_entry(draw(SIZE_PNG, tint))))
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack('<BBBBHHII', dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(args.out, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
