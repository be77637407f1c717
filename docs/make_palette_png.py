#!/usr/bin/env python3
"""Draws docs/palette.png from the default palette table of docs/reference.md.

The table is checked against the engine by tests/lua/reference_test.cpp, so the picture follows
the engine's palette. Run from anywhere: python3 docs/make_palette_png.py
"""
import re
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
CELL, COLS, SCALE = 48, 17, 2  # swatch side, swatches per row, digit pixel size

# 3 x 5 digits, one text row per pixel row.
DIGITS = {
    "0": ["###", "#.#", "#.#", "#.#", "###"], "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"], "3": ["###", "..#", "###", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"], "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"], "7": ["###", "..#", "..#", "..#", "..#"],
    "8": ["###", "#.#", "###", "#.#", "###"], "9": ["###", "#.#", "###", "..#", "###"],
}


def read_palette():
    text = (HERE / "reference.md").read_text()
    table = text.split("<!-- palette -->", 1)[1]
    return [int(m.group(2), 16) for m in re.finditer(r"^\|\s*(\d+)\s*\|\s*`#([0-9A-F]{6})`", table, re.M)]


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    colours = read_palette()
    rows_of_cells = (len(colours) + COLS - 1) // COLS
    width, height = COLS * CELL, rows_of_cells * CELL
    pixels = [[(96, 96, 96)] * width for _ in range(height)]
    for i, c in enumerate(colours):
        rgb = (c >> 16, (c >> 8) & 255, c & 255)
        x0, y0 = (i % COLS) * CELL, (i // COLS) * CELL
        for y in range(y0 + 1, y0 + CELL - 1):
            for x in range(x0 + 1, x0 + CELL - 1):
                pixels[y][x] = rgb
        # The index in black or white, whichever stands out against the swatch.
        ink = (0, 0, 0) if 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2] > 140 else (255, 255, 255)
        for k, d in enumerate(str(i)):
            for gy, line in enumerate(DIGITS[d]):
                for gx, bit in enumerate(line):
                    if bit != "#":
                        continue
                    for sy in range(SCALE):
                        for sx in range(SCALE):
                            pixels[y0 + 4 + gy * SCALE + sy][x0 + 4 + (k * 4 + gx) * SCALE + sx] = ink
    rows = [[v for px in row for v in px] for row in pixels]
    (HERE / "palette.png").write_bytes(png(width, height, rows))
    print(f"wrote docs/palette.png: {len(colours)} colours, {width} x {height}")


if __name__ == "__main__":
    main()
