#!/usr/bin/env python3
"""Draws the application icon (a teal rounded square with three white voice bars) at every size
the host needs and writes host/icons/. Pure standard library, so it runs anywhere:

    python3 host/tools/draw_icons.py
"""
import pathlib
import struct
import zlib

ICONS = pathlib.Path(__file__).resolve().parent.parent / "icons"
BACKGROUND = (14, 159, 142)
FOREGROUND = (255, 255, 255)
# Bars as (centre x, half height) in units of the icon's width.
BARS = [(0.30, 0.16), (0.50, 0.27), (0.70, 0.12)]
BAR_HALF_WIDTH = 0.065


def coverage(size, x, y):
    """Anti-aliased (background alpha, foreground alpha) of pixel (x, y), 4x4 supersampled."""
    radius = 0.22 * size
    back = fore = 0
    for sy in range(4):
        for sx in range(4):
            px = x + (sx + 0.5) / 4
            py = y + (sy + 0.5) / 4
            cx = min(max(px, radius), size - radius)
            cy = min(max(py, radius), size - radius)
            if (px - cx) ** 2 + (py - cy) ** 2 > radius * radius:
                continue
            back += 1
            u, v = px / size, py / size
            for centre, half in BARS:
                w = BAR_HALF_WIDTH
                dx = max(abs(u - centre) - 0, 0)
                if dx <= w and abs(v - 0.5) <= half + w:
                    # round the bar ends
                    ey = max(abs(v - 0.5) - half, 0)
                    if dx * dx + ey * ey <= w * w or ey == 0:
                        fore += 1
                        break
    return back / 16, fore / 16


def png(size):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            back, fore = coverage(size, x, y)
            if back == 0:
                rows += bytes((0, 0, 0, 0))
                continue
            mix = fore / back
            colour = [round(b + (f - b) * mix) for b, f in zip(BACKGROUND, FOREGROUND)]
            rows += bytes(colour + [round(255 * back)])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def ico(images):
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image),
                               offset + len(data))
        data += image
    return head + entries + data


def icns(images):
    body = b"".join(kind + struct.pack(">I", len(image) + 8) + image for kind, image in images)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    ICONS.mkdir(exist_ok=True)
    p32, p128, p256 = png(32), png(128), png(256)
    (ICONS / "32x32.png").write_bytes(p32)
    (ICONS / "128x128.png").write_bytes(p128)
    (ICONS / "128x128@2x.png").write_bytes(p256)
    (ICONS / "icon.ico").write_bytes(ico([(32, p32), (128, p128), (256, p256)]))
    (ICONS / "icon.icns").write_bytes(icns([(b"ic07", p128), (b"ic08", p256)]))


if __name__ == "__main__":
    main()
