#!/usr/bin/env python3
"""Draws the three brand bitmaps of the brand strip (24-bit BMP, no libraries).

Each emblem is the same made-up mark in the colours of its strip: a line
camera whose lens throws a fan of light onto a row of pixels. The sizes fit
where the brand variants put the picture: variant 1 at the right end of a
white strip, variant 2 above the program name on the blue strip (so it must
stay low), variant 3 at the right end of a white strip with grey text.

Run from anywhere; it rewrites logo_brand1.bmp .. logo_brand3.bmp beside
itself. The output is deterministic, so the committed files can be checked
by running it again.
"""
import math
import os
import struct

SUPERSAMPLE = 4  # drawn 4x larger, then averaged down: smooth edges


class Canvas:
    def __init__(self, width, height, background):
        self.w, self.h = width * SUPERSAMPLE, height * SUPERSAMPLE
        self.width, self.height = width, height
        self.px = [list(background) for _ in range(self.w * self.h)]

    def _put(self, x, y, color):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(color)

    def fill(self, inside, color, box=None):
        """Paints every subpixel whose centre satisfies inside(x, y) (in output pixels)."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        s = SUPERSAMPLE
        for sy in range(max(0, int(y0 * s)), min(self.h, int(math.ceil(y1 * s)))):
            y = (sy + 0.5) / s
            for sx in range(max(0, int(x0 * s)), min(self.w, int(math.ceil(x1 * s)))):
                if inside((sx + 0.5) / s, y):
                    self._put(sx, sy, color)

    def rect(self, x0, y0, x1, y1, color):
        self.fill(lambda x, y: True, color, (x0, y0, x1, y1))

    def rounded_rect(self, x0, y0, x1, y1, r, color):
        def inside(x, y):
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.fill(inside, color, (x0, y0, x1, y1))

    def circle(self, cx, cy, r, color):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, color,
                  (cx - r, cy - r, cx + r, cy + r))

    def polygon(self, points, color):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y):  # even-odd rule
            result = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    result = not result
                j = i
            return result
        self.fill(inside, color, (min(xs), min(ys), max(xs), max(ys)))

    def pixels(self):
        """Averages the subpixels down to the output size; rows top to bottom."""
        s = SUPERSAMPLE
        rows = []
        for y in range(self.height):
            row = []
            for x in range(self.width):
                acc = [0, 0, 0]
                for dy in range(s):
                    base = (y * s + dy) * self.w + x * s
                    for dx in range(s):
                        p = self.px[base + dx]
                        acc[0] += p[0]
                        acc[1] += p[1]
                        acc[2] += p[2]
                row.append(tuple(round(c / (s * s)) for c in acc))
            rows.append(row)
        return rows


def write_bmp(path, rows):
    """24-bit uncompressed BMP: bottom-up rows, BGR, each row padded to 4 bytes."""
    height = len(rows)
    width = len(rows[0])
    stride = (width * 3 + 3) & ~3
    image = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        image += line
    header_size = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(image), 0, 0, header_size)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image),
                              2835, 2835, 0, 0)  # 72 dpi
    with open(path, "wb") as f:
        f.write(file_header + info_header + image)


def emblem(c, x, y, size, body, lens, beam, pixel_on, pixel_off):
    """The mark: camera body with lens at (x, y), a fan of light below it
    ending on a row of pixels. size is the height of the whole mark."""
    u = size / 40.0
    bw, bh = 22 * u, 12 * u
    cx = x + bw / 2
    c.rounded_rect(x, y, x + bw, y + bh, 2.5 * u, body)
    c.rect(cx - 4 * u, y + bh - 0.5 * u, cx + 4 * u, y + bh + 3 * u, body)
    c.circle(cx, y + bh / 2, 3.6 * u, lens)
    c.circle(cx, y + bh / 2, 1.6 * u, body)
    top = y + bh + 3 * u
    bottom = y + size - 7 * u
    c.polygon([(cx - 1.5 * u, top), (cx + 1.5 * u, top), (x + bw + 2 * u, bottom),
               (x - 2 * u, bottom)], beam)
    cells = 8
    cw = (bw + 4 * u) / cells
    for i in range(cells):
        on = 2 <= i <= 5
        c.rect(x - 2 * u + i * cw + 0.4 * u, bottom + 1.5 * u,
               x - 2 * u + (i + 1) * cw - 0.4 * u, bottom + 5.5 * u, pixel_on if on else pixel_off)


def brand1():
    # White strip: dark mark with a red beam.
    c = Canvas(72, 44, (255, 255, 255))
    emblem(c, 6, 2, 40, body=(40, 48, 60), lens=(220, 230, 240), beam=(230, 40, 40),
           pixel_on=(230, 40, 40), pixel_off=(150, 158, 170))
    # A thin baseline to the right, the "line" of the line camera.
    c.rect(40, 30, 68, 32, (40, 48, 60))
    c.rect(40, 35, 60, 37, (230, 40, 40))
    return c


def brand2():
    # Blue strip (0080FF) and white text: a low, wide mark in white.
    blue = (0, 128, 255)
    c = Canvas(128, 24, blue)
    white = (255, 255, 255)
    # Camera body on the left, beam going right onto a vertical pixel column.
    c.rounded_rect(2, 5, 20, 19, 2.5, white)
    c.circle(11, 12, 3.6, blue)
    c.circle(11, 12, 1.6, white)
    c.rect(19, 9, 24, 15, white)
    c.polygon([(24, 10.5), (24, 13.5), (60, 22), (60, 2)], (160, 210, 255))
    for i in range(8):
        on = 2 <= i <= 5
        c.rect(62, 2 + i * 2.5, 66, 2 + i * 2.5 + 2, white if on else (110, 180, 255))
    # Three rising bars: a signal trace.
    for i, h in enumerate((6, 12, 18, 12, 6)):
        c.rect(74 + i * 10, 21 - h, 80 + i * 10, 21, white)
    return c


def brand3():
    # White strip with grey text: grey mark with an amber beam.
    c = Canvas(92, 46, (255, 255, 255))
    grey = (110, 110, 110)
    amber = (245, 160, 0)
    emblem(c, 4, 3, 40, body=grey, lens=(235, 235, 235), beam=amber, pixel_on=amber,
           pixel_off=(190, 190, 190))
    # A stylised intensity profile to the right of the mark.
    pts = [(36, 38)]
    for i in range(41):
        x = 36 + i * 52 / 40
        y = 38 - 24 * math.exp(-((i - 20) / 9.0) ** 4)
        pts.append((x, y))
    pts.append((88, 38))
    c.polygon(pts, (215, 215, 215))
    c.rect(36, 38, 88, 40, grey)
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, make in (("logo_brand1.bmp", brand1), ("logo_brand2.bmp", brand2),
                       ("logo_brand3.bmp", brand3)):
        write_bmp(os.path.join(here, name), make().pixels())


if __name__ == "__main__":
    main()
