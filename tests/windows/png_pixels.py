#!/usr/bin/env python3
"""Prints what a PNG shows, so that PNGs written by different encoders can be compared:
size, colour type, the palette (palette images) and every pixel's index or samples.
Handles non-interlaced PNGs of 8-bit samples, and palette or grey PNGs of fewer bits per
pixel, whose rows are printed one index or grey level per pixel."""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, palette, header = 8, b"", b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    if interlace != 0 or depth not in (1, 2, 4, 8) or (depth < 8 and channels != 1):
        raise ValueError("only non-interlaced PNGs of 8-bit samples, or packed palette or grey ones, are compared")
    stride = (width * channels * depth + 7) // 8
    step = max(1, channels * depth // 8)
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            row[i] = (row[i] + [0, left, up, (left + up) // 2, paeth(left, up, corner)][kind]) & 0xFF
        previous = row
        if depth < 8:
            per_byte = 8 // depth
            row = bytearray((row[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                            for x in range(width))
        rows.append(bytes(row))
    return width, height, colour, palette, rows


def main():
    width, height, colour, palette, rows = decode(open(sys.argv[1], "rb").read())
    print(f"{width} x {height}, colour type {colour}")
    if palette:
        print("palette", palette.hex())
    for row in rows:
        print(row.hex())


if __name__ == "__main__":
    main()
