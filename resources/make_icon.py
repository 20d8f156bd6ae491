#!/usr/bin/env python3
"""Draws the Vantrel icon (a signal tower with radio waves on a blue tile) into vantrel.ico.

Four images, 256, 48, 32 and 16 pixels, all 32 bits per pixel: the 256 one as PNG,
the others as classic DIBs, so every Windows version can show them.
Run: python3 resources/make_icon.py resources/vantrel.ico
"""
import math
import struct
import sys
import zlib

SIZES = (256, 48, 32, 16)


def pixel(size, x, y):
    """RGBA of one pixel, sampled 4x4 for smooth edges."""
    acc = [0.0, 0.0, 0.0, 0.0]
    samples = 4
    for sy in range(samples):
        for sx in range(samples):
            u = (x + (sx + 0.5) / samples) / size
            v = (y + (sy + 0.5) / samples) / size
            r, g, b, a = shade(u, v)
            acc[0] += r * a
            acc[1] += g * a
            acc[2] += b * a
            acc[3] += a
    n = samples * samples
    a = acc[3] / n
    if a <= 0:
        return (0, 0, 0, 0)
    return tuple(int(round(c / acc[3])) for c in acc[:3]) + (int(round(a * 255)),)


def shade(u, v):
    # Rounded tile.
    m, radius = 0.06, 0.18
    dx = max(m + radius - u, 0, u - (1 - m - radius))
    dy = max(m + radius - v, 0, v - (1 - m - radius))
    if u < m or u > 1 - m or v < m or v > 1 - m or math.hypot(dx, dy) > radius:
        return (0, 0, 0, 0.0)
    top, bottom = (40, 110, 200), (16, 56, 120)
    base = tuple(top[i] + (bottom[i] - top[i]) * v for i in range(3))
    white = (255, 255, 255, 1.0)
    cx, cy = 0.5, 0.42
    # Mast: a narrow triangle from the antenna tip to the base.
    if 0.42 <= v <= 0.84:
        half = 0.02 + (v - 0.42) * 0.28
        if abs(u - cx) <= half and (abs(u - cx) >= half - 0.045 or v >= 0.8):
            return white
    if math.hypot(u - cx, v - cy) <= 0.055:
        return (255, 200, 60, 1.0)
    # Three wave arcs on each side of the tip.
    d = math.hypot(u - cx, v - cy)
    angle = math.degrees(math.atan2(v - cy, u - cx))
    side = abs(angle) <= 40 or abs(angle) >= 140
    for r in (0.13, 0.21, 0.29):
        if side and abs(d - r) <= 0.025:
            return white
    return base + (1.0,)


def rows(size):
    return [[pixel(size, x, y) for x in range(size)] for y in range(size)]


def png(size, image):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in image)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(size, image):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(image) for p in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(image):
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def main(path):
    images = []
    for size in SIZES:
        image = rows(size)
        images.append((size, png(size, image) if size == 256 else dib(size, image)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "vantrel.ico")
