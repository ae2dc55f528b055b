#!/usr/bin/env python3
"""Draws the folder tree's 16 x 16 pictures and writes them as .ico files (32-bit with alpha).

    python3 scripts/make-tree-icons.py [output folder]   (default: resources/Graphics)

The pictures are simple shapes drawn pixel by pixel, so the files are reproducible and need no
image tools. Run it again after changing a drawing and commit the .ico files it writes.
"""
import math
import os
import struct
import sys

SIZE = 16


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def put(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                onEdge = x in (x0, x1) or y in (y0, y1)
                self.put(x, y, edge if (edge and onEdge) else fill)

    def disc(self, cx, cy, r, fill, edge=None):
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= r:
                    self.put(x, y, edge if (edge and d > r - 1.0) else fill)

    def ring(self, cx, cy, r, width, c):
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r - width <= d <= r:
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, thick=1):
        steps = max(abs(x1 - x0), abs(y1 - y0)) * 2 + 1
        for i in range(steps + 1):
            t = i / steps
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            for dx in range(thick):
                for dy in range(thick):
                    self.put(int(round(x)) + dx, int(round(y)) + dy, c)


def rgb(r, g, b, a=255):
    return (r, g, b, a)


OUTLINE = rgb(60, 60, 60)
FOLDER = rgb(240, 200, 90)
FOLDER_DARK = rgb(200, 150, 40)
FOLDER_LIGHT = rgb(255, 228, 140)
SKIN = rgb(245, 205, 165)
BLUE = rgb(60, 110, 200)
GREEN = rgb(70, 160, 80)
GREY = rgb(150, 150, 150)
GLASS = rgb(190, 225, 250)
HIGHLIGHT = rgb(255, 240, 120)
PENCIL = rgb(220, 60, 60)


def person(cv, x, y, body):
    """A small person: head at (x, y), shoulders below."""
    cv.disc(x, y, 2.2, SKIN, OUTLINE)
    cv.disc(x, y + 6.5, 3.6, body, OUTLINE)


def draw_root():
    cv = Canvas()
    # A server cabinet: the database behind the tree.
    cv.rect(3, 1, 12, 14, rgb(200, 205, 215), OUTLINE)
    for y in (4, 8, 12):
        cv.rect(5, y - 1, 10, y, rgb(120, 130, 150))
        cv.put(9, y - 1, GREEN)
    return cv


def draw_everyone():
    cv = Canvas()
    person(cv, 4.5, 4, GREEN)
    person(cv, 11.5, 4, GREEN)
    person(cv, 8, 6, BLUE)
    for x in range(SIZE):  # cut the shoulders at the bottom edge
        cv.put(x, 15, (0, 0, 0, 0))
    return cv


def draw_group():
    cv = Canvas()
    person(cv, 5, 4.5, BLUE)
    person(cv, 11, 6, rgb(110, 150, 220))
    for x in range(SIZE):
        cv.put(x, 15, (0, 0, 0, 0))
    return cv


def draw_search(selected):
    cv = Canvas()
    if selected:
        cv.rect(0, 0, 15, 15, HIGHLIGHT, rgb(200, 170, 40))
    cv.disc(6.5, 6.5, 5, GLASS, OUTLINE)
    cv.ring(6.5, 6.5, 5, 1.4, OUTLINE)
    cv.line(10, 10, 14, 14, rgb(90, 70, 50), thick=2)
    return cv


def draw_closed_folder():
    cv = Canvas()
    cv.rect(1, 3, 6, 5, FOLDER_DARK, OUTLINE)
    cv.rect(1, 5, 14, 13, FOLDER, OUTLINE)
    return cv


def draw_open_folder():
    cv = Canvas()
    cv.rect(1, 3, 6, 5, FOLDER_DARK, OUTLINE)
    cv.rect(1, 5, 12, 13, FOLDER_DARK, OUTLINE)
    # The front flap, tilted open.
    for y in range(8, 14):
        shift = (13 - y) // 2
        for x in range(3 + shift, 16 - (13 - y) // 3):
            cv.put(x - 1, y, FOLDER_LIGHT)
    cv.line(2, 13, 14, 13, OUTLINE)
    cv.line(4, 8, 15, 8, OUTLINE)
    cv.line(15, 8, 14, 13, OUTLINE)
    return cv


def with_pencil(cv):
    """The group editor's variant: a red mark in the lower right corner."""
    cv.line(10, 15, 15, 10, PENCIL, thick=2)
    cv.put(10, 15, OUTLINE)
    return cv


def ico_bytes(cv):
    xor = bytearray()
    for y in range(SIZE - 1, -1, -1):          # bottom-up rows
        for x in range(SIZE):
            r, g, b, a = cv.px[y][x]
            xor += bytes((b, g, r, a))
    mask = bytearray()
    for y in range(SIZE - 1, -1, -1):
        bits = 0
        for x in range(SIZE):
            if cv.px[y][x][3] == 0:
                bits |= 1 << (15 - x)
        mask += struct.pack(">H", bits) + b"\0\0"   # rows padded to 32 bits
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


ICONS = {
    "TSRoot.ico": draw_root,
    "TSEveryone.ico": draw_everyone,
    "TSSearch.ico": lambda: draw_search(False),
    "TSSearchSelected.ico": lambda: draw_search(True),
    "TSPersonGroup.ico": draw_group,
    "TSOpenFolder.ico": draw_open_folder,
    "TSClosedFolder.ico": draw_closed_folder,
    "TSPersonGroup_groupedit.ico": lambda: with_pencil(draw_group()),
    "TSOpenFolder_groupedit.ico": lambda: with_pencil(draw_open_folder()),
    "TSClosedFolder_groupedit.ico": lambda: with_pencil(draw_closed_folder()),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "Graphics")
    os.makedirs(out, exist_ok=True)
    for name, draw in ICONS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(ico_bytes(draw()))


if __name__ == "__main__":
    main()
