#!/usr/bin/env python3
"""Checks that a file is a whole PNG picture of a given size that shows
some colours: python3 png_check.py FILE WIDTH HEIGHT [RRGGBB...]
[--below-frame RRGGBB...] [--title-within PIXELS]

Every chunk's CRC must hold, the header must come first and the end last,
and the image data must decompress and unfilter to exactly the rows the
header promises (8-bit RGB or RGBA, not interlaced). Each colour given
must cover at least 20 pixels; each given after --below-frame, at least
20 below the frame of the plot, whose bottom edge is the lowest row that
is black across half the picture or more. With --title-within, the
rows above the frame's top edge, the highest such row, must hold a
title, at least 20 dark pixels, and every dark pixel there must lie at
least PIXELS from either side. Prints what is wrong and exits 1, or
exits 0."""

import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    at = len(SIGNATURE)
    while at < len(data):
        if at + 12 > len(data):
            raise ValueError("a chunk is cut short")
        (length,) = struct.unpack(">I", data[at : at + 4])
        if at + 12 + length > len(data):
            raise ValueError("a chunk is cut short")
        kind = data[at + 4 : at + 8]
        body = data[at + 8 : at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length : at + 12 + length])
        if len(body) != length or zlib.crc32(kind + body) != crc:
            raise ValueError(f"chunk {kind!r} is damaged")
        yield kind, body
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, channels):
    stride = width * channels
    if len(raw) != height * (stride + 1):
        raise ValueError(f"the image data holds {len(raw)} bytes, not {height * (stride + 1)}")
    rows, above = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            corner = above[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + above[i]) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + above[i]) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, above[i], corner)) & 0xFF
            elif kind != 0:
                raise ValueError(f"row {y} has filter {kind}")
        rows.append(line)
        above = line
    return rows


def frame_rows(rows, width, channels):
    """The rows that are black across half the width or more."""
    black = bytes(3)
    found = [
        y
        for y, line in enumerate(rows)
        if sum(line[x * channels : x * channels + 3] == black for x in range(width)) * 2 >= width
    ]
    if not found:
        raise ValueError("no frame: no row is black across half the picture")
    return found


def check_title(rows, width, channels, margin):
    """The title, dark pixels above the frame, within `margin` of neither side."""
    top = frame_rows(rows, width, channels)[0]
    dark = [
        x
        for line in rows[:top]
        for x in range(width)
        if max(line[x * channels : x * channels + 3]) < 128
    ]
    if len(dark) < 20:
        raise ValueError(f"no title above the frame's top, row {top}")
    if min(dark) < margin or max(dark) >= width - margin:
        raise ValueError(f"the title runs from column {min(dark)} to {max(dark)}, within {margin} of a side")


def check(path, width, height, colours, below_frame=(), title_margin=None):
    with open(path, "rb") as file:
        data = file.read()
    if not data.startswith(SIGNATURE):
        raise ValueError("no PNG signature")
    found = list(chunks(data))
    if not found or found[0][0] != b"IHDR" or found[-1][0] != b"IEND":
        raise ValueError("the header is not first or the end not last")
    w, h, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", found[0][1])
    if (w, h) != (width, height):
        raise ValueError(f"the picture is {w}x{h}, not {width}x{height}")
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        raise ValueError(f"depth {depth}, colour type {colour_type}, interlace {interlace}")
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(b"".join(body for kind, body in found if kind == b"IDAT"))
    rows = unfilter(raw, w, h, channels)
    bottom = frame_rows(rows, w, channels)[-1] if below_frame else h
    if title_margin is not None:
        check_title(rows, w, channels, title_margin)
    counts = dict.fromkeys(colours, 0)
    counts_below = dict.fromkeys(below_frame, 0)
    for y, line in enumerate(rows):
        for x in range(w):
            pixel = bytes(line[x * channels : x * channels + 3]).hex()
            if pixel in counts:
                counts[pixel] += 1
            if y > bottom and pixel in counts_below:
                counts_below[pixel] += 1
    for colour, count in counts.items():
        if count < 20:
            raise ValueError(f"colour {colour} covers {count} pixels")
    for colour, count in counts_below.items():
        if count < 20:
            raise ValueError(f"colour {colour} covers {count} pixels below the frame's bottom, row {bottom}")


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    colours = [c.lower() for c in sys.argv[4:]]
    title_margin = None
    if "--title-within" in colours:
        at = colours.index("--title-within")
        title_margin = int(colours[at + 1])
        del colours[at : at + 2]
    below_frame = []
    if "--below-frame" in colours:
        at = colours.index("--below-frame")
        colours, below_frame = colours[:at], colours[at + 1 :]
    try:
        check(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), colours, below_frame, title_margin)
    except (OSError, ValueError, zlib.error) as error:
        print(f"{sys.argv[1]}: {error}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
