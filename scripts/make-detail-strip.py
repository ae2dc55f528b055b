#!/usr/bin/env python3
"""Draws the detail picture strip "pcDetail.bmp": one row of 16 x 16 cells (24-bit BMP).

    python3 scripts/make-detail-strip.py [output folder]   (default: resources/Graphics)

The lists that use it name their pictures by cell number from 1. Cell 73 is a credential template,
cell 74 a credential template with linked credentials (a chain link on the card); the other cells hold
a plain grey square, so that every number names a picture. Run it again after changing a drawing and
commit the file it writes.
"""
import os
import struct
import sys

CELL = 16
CELLS = 80
WHITE = (255, 255, 255)


def card(px, x0, linked):
    def put(x, y, c):
        px[y][x0 + x] = c
    for y in range(3, 13):
        for x in range(1, 15):
            edge = y in (3, 12) or x in (1, 14)
            put(x, y, (40, 70, 140) if edge else (200, 220, 250))
    for x in range(3, 8):
        put(x, 6, (40, 70, 140))
        put(x, 9, (40, 70, 140))
    for y in range(5, 11):
        for x in range(9, 13):
            put(x, y, (230, 190, 60))
    if linked:
        for (cx, cy) in ((10, 12), (13, 12)):
            for y in range(cy - 2, cy + 3):
                for x in range(cx - 2, cx + 3):
                    if abs(x - cx) == 2 or abs(y - cy) == 2:
                        if 0 <= y < CELL and 0 <= x < CELL:
                            put(x, y, (180, 30, 30))


def plain(px, x0):
    for y in range(4, 12):
        for x in range(4, 12):
            px[y][x0 + x] = (150, 150, 150)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'resources', 'Graphics')
    width = CELL * CELLS
    px = [[WHITE] * width for _ in range(CELL)]
    for k in range(CELLS):
        number = k + 1
        if number == 73:
            card(px, k * CELL, False)
        elif number == 74:
            card(px, k * CELL, True)
        else:
            plain(px, k * CELL)
    row = width * 3
    pad = (4 - row % 4) % 4
    data = b''.join(bytes(c for p in px[y] for c in (p[2], p[1], p[0])) + b'\0' * pad for y in range(CELL - 1, -1, -1))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, CELL, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(os.path.join(out, 'pcDetail.bmp'), 'wb') as f:
        f.write(header + info + data)


if __name__ == '__main__':
    main()
