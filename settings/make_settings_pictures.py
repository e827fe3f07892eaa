#!/usr/bin/env python3
"""Draws the settings program's pictures: the splash logo and the two tool-button pictures.

    make_settings_pictures.py LOGO.png LANTHVIEW.png HOMEPAGE.png

The logo (300 x 300, on white) is the program icon's tile of four desktop panes with a round
"2" badge; "lanthview" (a help bubble with a question mark) and "homepage" (a globe) are
20 x 20 with alpha. Only the standard library and the icon script's own PNG writer are used.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'cmake'))
import make_icon  # noqa: E402

SUPERSAMPLE = 4


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def render(size, shade):
    """shade(x, y) gives an RGBA colour (straight alpha, 0..1) or None; supersampled."""
    n = SUPERSAMPLE
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    c = shade(px + (sx + 0.5) / n, py + (sy + 0.5) / n)
                    if c is None:
                        continue
                    r, g, b, a = c
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                k = acc[3]
                row.append((int(round(acc[0] / k)), int(round(acc[1] / k)), int(round(acc[2] / k)),
                            int(round(255 * k / (n * n)))))
        rows.append(row)
    return rows


def over(top, bottom):
    """Straight-alpha RGBA 'top over bottom' for whole pixels (0..255)."""
    ta = top[3] / 255.0
    ba = bottom[3] / 255.0
    a = ta + ba * (1 - ta)
    if a == 0:
        return (0, 0, 0, 0)
    return tuple(int(round((top[i] * ta + bottom[i] * ba * (1 - ta)) / a)) for i in range(3)) + (int(round(a * 255)),)


# The "2" as strokes on a unit square: an upper arc, a diagonal and a base line.
def two_strokes(cx, cy, h):
    w = h * 0.62
    top = cy - h / 2
    pts = []
    # Upper arc from the left, over the top, down the right side.
    r = w / 2
    acx, acy = cx, top + r
    for i in range(0, 13):
        ang = math.pi * (1.0 + i / 12 * 1.25)
        pts.append((acx + r * math.cos(ang), acy + r * math.sin(ang)))
    segs = list(zip(pts, pts[1:]))
    segs.append((pts[-1], (cx - w / 2, top + h)))
    segs.append(((cx - w / 2, top + h), (cx + w / 2, top + h)))
    return segs


def logo():
    size = 300
    tile = make_icon.draw(236, (0x2f, 0x6f, 0xd0))
    off = (size - 236) // 2 - 14
    badge_c, badge_r = (226.0, 226.0), 52.0
    strokes = two_strokes(badge_c[0], badge_c[1] + 1, 52.0)

    def badge(x, y):
        d = math.hypot(x - badge_c[0], y - badge_c[1])
        if d > badge_r + 4:
            return None
        if d > badge_r:
            return (255, 255, 255, 1.0)  # white ring that separates it from the tile
        if min(seg_dist(x, y, *a, *b) for a, b in strokes) <= 6.0:
            return (255, 255, 255, 1.0)
        t = (y - (badge_c[1] - badge_r)) / (2 * badge_r)
        return (int(247 - 40 * t), int(150 - 50 * t), int(40 - 20 * t), 1.0)

    badge_rows = render(size, badge)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            px = (255, 255, 255, 255)
            ty, tx = y - off, x - off
            if 0 <= ty < 236 and 0 <= tx < 236:
                px = over(tile[ty][tx], px)
            px = over(badge_rows[y][x], px)
            row.append(px)
        rows.append(row)
    return rows


def lanthview():
    """A blue speech bubble holding a white question mark."""
    cx, cy, r = 10.0, 9.0, 8.2
    hook = [(cx - 2.6, cy - 1.6)]
    for i in range(0, 9):
        ang = math.pi * (1.0 + i / 8 * 1.5)
        hook.append((cx + 2.7 * math.cos(ang), cy - 2.2 + 2.7 * math.sin(ang)))
    hook.append((cx, cy + 2.0))
    strokes = list(zip(hook[1:], hook[2:]))

    def shade(x, y):
        inside = math.hypot(x - cx, y - cy) <= r
        tail = y >= cy + 4 and y <= 19.5 and x >= 4 and x <= 9 and (x - 4) >= (y - (cy + 4)) * 0.55
        if not (inside or tail):
            return None
        if min(seg_dist(x, y, *a, *b) for a, b in strokes) <= 1.1 or math.hypot(x - cx, y - (cy + 4.4)) <= 1.2:
            return (255, 255, 255, 1.0)
        t = y / 20.0
        return (int(60 - 30 * t), int(140 - 50 * t), int(235 - 40 * t), 1.0)

    return render(20, shade)


def homepage():
    """A green-blue globe with meridians and parallels."""
    cx, cy, r = 10.0, 10.0, 8.6

    def shade(x, y):
        d = math.hypot(x - cx, y - cy)
        if d > r:
            return None
        if d > r - 1.1:
            return (30, 80, 140, 1.0)
        lines = (abs(x - cx) <= 0.5 or abs(y - cy) <= 0.5 or
                 abs(math.hypot((x - cx) / 0.45, y - cy) - r) <= 0.9 or
                 abs(y - (cy - r * 0.5)) <= 0.45 or abs(y - (cy + r * 0.5)) <= 0.45)
        if lines:
            return (235, 245, 255, 1.0)
        t = (x + y) / 40.0
        return (int(70 - 30 * t), int(170 - 40 * t), int(120 + 80 * t), 1.0)

    return render(20, shade)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    for path, draw in zip(sys.argv[1:], (logo, lanthview, homepage)):
        with open(path, 'wb') as f:
            f.write(make_icon.png_entry(draw()))


if __name__ == '__main__':
    main()
