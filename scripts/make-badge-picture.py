#!/usr/bin/env python3
"""Draws the badge symbol of the credential editor (beside "Badge Template") and writes it as a PNG.

    python3 scripts/make-badge-picture.py [output file]   (default: resources/Graphics/BadgePreview.png)

A 24 x 22 picture drawn pixel by pixel, so the file is reproducible and needs no image tools: an ID
badge with its clip slot, a portrait and two lines of text. Run it again after changing the drawing and
commit the file it writes.
"""
import os
import struct
import sys
import zlib

W, H = 24, 22
CLEAR = (0, 0, 0, 0)
EDGE = (40, 70, 120, 255)
CARD = (245, 248, 252, 255)
BAND = (70, 120, 190, 255)
FACE = (230, 180, 140, 255)
HAIR = (90, 60, 40, 255)
TEXT = (120, 130, 150, 255)

px = [[CLEAR] * W for _ in range(H)]


def put(x, y, c):
    if 0 <= x < W and 0 <= y < H:
        px[y][x] = c


def rect(x0, y0, x1, y1, fill, edge=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            on_edge = x in (x0, x1) or y in (y0, y1)
            put(x, y, edge if (edge and on_edge) else fill)


# The card, with rounded corners, and the band across its top with the clip slot.
rect(1, 2, 22, 20, CARD, EDGE)
for x, y in ((1, 2), (22, 2), (1, 20), (22, 20)):
    put(x, y, CLEAR)
rect(2, 3, 21, 6, BAND)
rect(9, 4, 14, 4, CARD)
# The portrait: a head and shoulders in a frame.
rect(3, 8, 10, 18, CARD, EDGE)
for y in range(10, 14):
    for x in range(5, 9):
        put(x, y, FACE)
for x in range(5, 9):
    put(x, 9, HAIR)
rect(4, 15, 9, 17, BAND)
# Two lines of text beside it.
rect(12, 10, 20, 11, TEXT)
rect(12, 14, 18, 15, TEXT)


def png(rows):
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *c) for c in row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "Graphics",
                                                          "BadgePreview.png")
with open(out, "wb") as f:
    f.write(png(px))
