#!/usr/bin/env python3
"""Draws the help viewer's three button pictures, 22 x 22 with alpha.

    make_viewer_pictures.py GO-PREVIOUS.png GO-HOME.png GO-NEXT.png

A green arrow pointing left, a house, a green arrow pointing right. The supersampling
renderer and the PNG writer are the settings pictures' and the icon script's own.
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'cmake'))
sys.path.insert(0, os.path.join(here, '..', 'settings'))
import make_icon  # noqa: E402
from make_settings_pictures import render, seg_dist  # noqa: E402

SIZE = 22


def arrow(pointing_left):
    """A rounded green arrow with a darker rim, lit from the top."""
    cy = 11.0
    # The arrow pointing right: a shaft from x 3 to 12 and a head from x 11 to 19.
    head = [(11.0, 3.5), (19.0, cy), (11.0, 18.5)]

    def inside(x, y):
        if pointing_left:
            x = SIZE - x
        shaft = 3.0 <= x <= 12.0 and abs(y - cy) <= 3.6
        # The head: a triangle, tested against its two slanted edges.
        (ax, ay), (bx, by), (c_x, c_y) = head
        upper = (bx - ax) * (y - ay) - (by - ay) * (x - ax) >= 0
        lower = (c_x - bx) * (y - by) - (c_y - by) * (x - bx) >= 0
        return shaft or (x >= ax and upper and lower), x

    def shade(x, y):
        hit, fx = inside(x, y)
        if not hit:
            return None
        rim = not all(inside(x + dx, y + dy)[0] for dx, dy in ((1.0, 0), (-1.0, 0), (0, 1.0), (0, -1.0)))
        if rim:
            return (30, 110, 30, 1.0)
        t = y / SIZE
        return (int(120 - 60 * t), int(215 - 55 * t), int(90 - 50 * t), 1.0)

    return render(SIZE, shade)


def house():
    """A white house with a red roof and a brown door."""
    roof = [(2.5, 11.0), (11.0, 3.0), (19.5, 11.0)]

    def shade(x, y):
        on_roof = min(seg_dist(x, y, *roof[0], *roof[1]), seg_dist(x, y, *roof[1], *roof[2])) <= 1.5
        if on_roof:
            return (190, 40, 30, 1.0)
        chimney = 15.0 <= x <= 17.0 and 4.0 <= y <= 8.0
        if chimney:
            return (150, 60, 40, 1.0)
        walls = 5.0 <= x <= 17.0 and 10.0 <= y <= 19.5 and y >= 11.0 - (6.0 - abs(x - 11.0)) * 0.9
        if not walls:
            return None
        if 9.5 <= x <= 12.5 and 13.5 <= y <= 19.5:
            return (120, 75, 35, 1.0)
        if x <= 5.9 or x >= 16.1 or y >= 18.6:
            return (90, 90, 100, 1.0)
        return (245, 245, 235, 1.0)

    return render(SIZE, shade)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    pictures = (lambda: arrow(True), house, lambda: arrow(False))
    for path, draw in zip(sys.argv[1:], pictures):
        with open(path, 'wb') as f:
            f.write(make_icon.png_entry(draw()))


if __name__ == '__main__':
    main()
