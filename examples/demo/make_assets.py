#!/usr/bin/env python3
"""Makes the demo's art and sound: sprites.png, the sound effects and the music.

Run it from anywhere: python3 examples/demo/make_assets.py
It needs only Python's standard library, and `lame` for the music's MP3. The files it writes are
committed, so the game does not need this script; change the pictures below and run it again.
"""
import math
import os
import random
import struct
import subprocess
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The colours of the "sweetie16" palette the game installs, one letter each. The game maps every
# PNG pixel to the nearest palette colour, so the art uses exactly these.
COLOURS = {
    ".": 0x1A1C2C,  # 0  night (transparent in sprites)
    "p": 0x572956,  # 1  plum
    "r": 0xB14156,  # 2  red
    "o": 0xEE7B58,  # 3  orange
    "y": 0xFFD079,  # 4  yellow
    "l": 0xA0F072,  # 5  lime
    "g": 0x38B86E,  # 6  green
    "t": 0x276E7B,  # 7  teal
    "n": 0x29366F,  # 8  navy
    "b": 0x405BD0,  # 9  blue
    "c": 0x4FA4F7,  # 10 sky
    "a": 0x86ECF8,  # 11 aqua
    "w": 0xF4F4F4,  # 12 white
    "s": 0x93B6C1,  # 13 silver
    "G": 0x557185,  # 14 grey
    "d": 0x324056,  # 15 slate
}

# 8 x 8 cells, numbered left to right from the top-left: the numbers the game gives spr().
CELLS = [
    # 0, 1: walking down
    ["..rrrr..", ".rrrrrr.", ".rwrrrr.", ".ydyydy.", ".yyyyyy.", "y.bbbb.y", "..bnnb..", "..d..d.."],
    ["..rrrr..", ".rrrrrr.", ".rwrrrr.", ".ydyydy.", ".yyyyyy.", "..bbbb..", ".ybnnby.", ".d....d."],
    # 2, 3: walking right (the game mirrors them for left)
    ["..rrrr..", ".rrrrrrr", ".rwrrrr.", "..yyydy.", "..yyyyy.", "..bbyb..", "..bnnb..", "..d..d.."],
    ["..rrrr..", ".rrrrrrr", ".rwrrrr.", "..yyydy.", "..yyyyy.", "..bbbby.", "..bnnb..", "...dd..."],
    # 4, 5: walking up
    ["..rrrr..", ".rrrrrr.", ".rrrrrr.", ".rrrrrr.", ".yrrrry.", "..bbbb..", "..bnnb..", "..d..d.."],
    ["..rrrr..", ".rrrrrr.", ".rrrrrr.", ".rrrrrr.", ".yrrrry.", "..bbbb..", ".ybnnby.", ".d....d."],
    # 6, 7: a gem, plain and sparkling
    ["........", "..cccc..", ".cwaaac.", ".caaacb.", "..cacb..", "...cb...", "........", "........"],
    ["...w....", "..cwcc..", ".wwwaac.", ".cwaacb.", "..cacb..", "...cb...", "......w.", ".....www"],
    # 8, 9: a slime, up and squashed
    ["........", "........", "...rr...", "..rorr..", ".rwdrwd.", ".rrrrrr.", "rrorrrrr", ".pppppp."],
    ["........", "........", "........", "..rrrr..", ".rorrrr.", "rwdrrwdr", "rrorrrrr", ".pppppp."],
    # 10, 11: a heart, full and empty
    [".rr.rr..", "rwrrrrr.", "rrrrrrr.", "rrrrrrr.", ".rrrrr..", "..rrr...", "...r....", "........"],
    [".GG.GG..", "GddGddG.", "GdddddG.", "GdddddG.", ".GdddG..", "..GdG...", "...G....", "........"],
    # 12: a flower
    ["........", "........", "...o....", "..oyo...", "...o....", "...g.g..", "....g...", "........"],
    # 13: a small sparkle
    ["........", "...w....", "...w....", ".ww.ww..", "...w....", "...w....", "........", "........"],
]

COLS, ROWS = 8, 2


def png(path, width, height, rows):
    """Writes an RGB PNG of rows of 0xRRGGBB values."""
    raw = b"".join(b"\0" + b"".join(struct.pack(">I", c)[1:] for c in row) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def make_sheet():
    w, h = COLS * 8, ROWS * 8
    pixels = [[COLOURS["."]] * w for _ in range(h)]
    for n, cell in enumerate(CELLS):
        assert len(cell) == 8 and all(len(r) == 8 for r in cell), f"cell {n} is not 8 x 8"
        cx, cy = (n % COLS) * 8, (n // COLS) * 8
        for y, row in enumerate(cell):
            for x, ch in enumerate(row):
                pixels[cy + y][cx + x] = COLOURS[ch]
    png(os.path.join(HERE, "sprites.png"), w, h, pixels)


# --- Sound ---
RATE = 44100


def note(n):
    """Frequency of MIDI note n."""
    return 440.0 * 2 ** ((n - 69) / 12)


def square(phase, duty=0.5):
    return 1.0 if phase % 1.0 < duty else -1.0


def triangle(phase):
    p = phase % 1.0
    return 4 * p - 1 if p < 0.5 else 3 - 4 * p


def write_wav(path, samples, rate=RATE):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32000)) for s in samples))


def tones(parts, rate=RATE):
    """parts: (midi note or None, seconds, wave function, volume) played one after the other."""
    out = []
    phase = 0.0
    for n, secs, fn, vol in parts:
        count = int(secs * rate)
        for i in range(count):
            env = min(1.0, i / (0.004 * rate)) * (1 - i / count) ** 1.5  # quick attack, decay
            if n is None:
                out.append(0.0)
                continue
            phase += note(n) / rate
            out.append(fn(phase) * vol * env)
    return out


def make_sounds():
    # A gem: two bright notes going up.
    write_wav(os.path.join(HERE, "sfx", "gem.wav"),
              tones([(84, 0.07, lambda p: square(p, 0.25), 0.35), (91, 0.16, lambda p: square(p, 0.25), 0.35)]))
    # Hurt: a falling buzz with some noise in it.
    rnd = random.Random(3)
    out = []
    count = int(0.3 * RATE)
    phase = 0.0
    for i in range(count):
        f = 420 * (1 - i / count) + 70
        phase += f / RATE
        env = (1 - i / count) ** 2
        out.append((0.6 * square(phase) + 0.4 * (rnd.random() * 2 - 1)) * 0.4 * env)
    write_wav(os.path.join(HERE, "sfx", "hurt.wav"), out)
    # Win: a rising major arpeggio.
    sq = lambda p: square(p, 0.5)
    write_wav(os.path.join(HERE, "sfx", "win.wav"),
              tones([(72, 0.1, sq, 0.3), (76, 0.1, sq, 0.3), (79, 0.1, sq, 0.3), (84, 0.45, sq, 0.3)]))
    # A click for the screenshot and GIF keys.
    write_wav(os.path.join(HERE, "sfx", "click.wav"), tones([(96, 0.04, triangle, 0.5)]))


def make_music():
    """A short looping tune: a triangle bass under a soft square melody, 8 bars at 112 beats/min."""
    rate = 22050
    beat = 60 / 112
    # Chords of the eight bars (root notes) and a melody of eighth notes (None is a rest).
    roots = [48, 45, 41, 43, 48, 45, 41, 43]
    melody = [
        72, None, 76, 79, 76, None, 74, 72,   69, None, 72, 76, 74, None, 72, 69,
        65, None, 69, 72, 74, 72, 69, 67,     67, None, 71, 74, 71, None, 67, None,
        72, 74, 76, 79, 81, 79, 76, 74,       72, None, 69, 72, 76, None, 74, 72,
        77, 76, 74, 72, 69, None, 72, 74,     71, None, 67, 71, 74, None, 72, None,
    ]
    total = int(len(roots) * 4 * beat * rate)
    out = [0.0] * total
    eighth = beat / 2
    for i, n in enumerate(melody):
        if n is None:
            continue
        start, count = int(i * eighth * rate), int(eighth * 0.9 * rate)
        phase = 0.0
        for k in range(count):
            phase += note(n) / rate
            env = min(1.0, k / (0.005 * rate)) * (1 - k / count)
            out[start + k] += square(phase, 0.25) * 0.16 * env
    for bar, root in enumerate(roots):
        for b in range(4):
            n = root if b % 2 == 0 else root + 7
            start, count = int((bar * 4 + b) * beat * rate), int(beat * 0.95 * rate)
            phase = 0.0
            for k in range(count):
                phase += note(n - 12) / rate
                env = min(1.0, k / (0.005 * rate)) * (1 - 0.6 * k / count)
                out[start + k] += triangle(phase) * 0.35 * env
    wav = os.path.join(HERE, "music.wav")
    write_wav(wav, out, rate)
    subprocess.run(["lame", "--quiet", "-m", "m", "-b", "64", wav, os.path.join(HERE, "music.mp3")], check=True)
    os.remove(wav)


if __name__ == "__main__":
    os.makedirs(os.path.join(HERE, "sfx"), exist_ok=True)
    make_sheet()
    make_sounds()
    make_music()
