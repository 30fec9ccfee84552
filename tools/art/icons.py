#!/usr/bin/python3
"""The large program icons of ヘビ鍵 and the scalable one.

The 16 and 32 px icons are 16-colour pixel art (lettering.py). The desktop
also wants 48, 64, 128 and 256 px and an SVG: the same light grey key cap in
perspective with a darker rim and "ヘビ鍵" written on it in black, drawn here
from one geometry at each size (supersampled, then reduced), so every size
is drawn for itself rather than enlarged from a small one. The SVG carries
the lettering as outlines taken from the font, so it needs no font to show.

Usage: icons.py [ASSETS_DIR]   (default: the repository's assets/)
Needs Pillow (python3-pil), fontTools (python3-fonttools), fc-match and
fonts-ipafont-gothic.
"""
import os
import sys

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont
from PIL import Image, ImageDraw, ImageFont

from lettering import font_file

SIZES = (48, 64, 128, 256)
SUPERSAMPLE = 8

FONT = font_file("IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf")

OUTLINE = (58, 58, 66)
RIM_DARK = (112, 112, 122)
RIM = (146, 146, 156)
RIM_LIT = (178, 178, 188)
FACE_TOP = (240, 240, 245)
FACE_BOTTOM = (204, 204, 212)
HIGHLIGHT = (250, 250, 253)
INK = (24, 24, 28)

# The cap in units of the icon's side (x right, y down).
CAP = (0.0, 0.06, 1.0, 1.0, 0.16)           # left, top, right, bottom, corner radius
RIM_BOX = (0.03, 0.09, 0.97, 0.97, 0.14)
RIM_LIT_BOX = (0.03, 0.09, 0.90, 0.80, 0.13)
FACE_EDGE = (0.06, 0.0, 0.92, 0.80, 0.13)
FACE = (0.095, 0.03, 0.885, 0.77, 0.10)
RIM_LEFT = (0.03, 0.09, 0.5, 0.80, 0.13)   # the rim's lit left side
LAYERS = ((CAP, OUTLINE), (RIM_BOX, RIM_DARK), (RIM_LIT_BOX, RIM), (RIM_LEFT, RIM_LIT), (FACE_EDGE, OUTLINE))
# Lettering: text, size, left, top (of the em box).
TEXT = (("ヘビ", 0.375, 0.12, 0.03), ("鍵", 0.44, 0.29, 0.33))


def scaled(box, s):
    l, t, r, b, rad = box
    return (l * s, t * s, r * s - 1, b * s - 1), rad * s


def face_gradient(size, box):
    (l, t, r, b), _ = box
    grad = Image.new("RGBA", (size, size))
    gd = ImageDraw.Draw(grad)
    for y in range(size):
        f = min(1.0, max(0.0, (y - t) / max(1.0, b - t)))
        c = tuple(round(a + (z - a) * f) for a, z in zip(FACE_TOP, FACE_BOTTOM))
        gd.line((0, y, size, y), fill=c + (255,))
    return grad


def draw(size):
    s = size * SUPERSAMPLE
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for box, colour in LAYERS:
        xy, r = scaled(box, s)
        d.rounded_rectangle(xy, radius=r, fill=colour + (255,))
    face, r = scaled(FACE, s)
    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).rounded_rectangle(face, radius=r, fill=255)
    img.paste(face_gradient(s, (face, r)), (0, 0), mask)
    # a thin highlight along the face's top and left edges
    l, t, rr, b = face
    w = max(SUPERSAMPLE, round(s * 0.012))
    d.line((l + r, t + w, rr - r, t + w), fill=HIGHLIGHT + (255,), width=w)
    d.line((l + w, t + r, l + w, b - r), fill=HIGHLIGHT + (255,), width=w)
    for text, em, x, y in TEXT:
        font = ImageFont.truetype(FONT, round(em * s))
        d.text((x * s, y * s), text, font=font, fill=INK + (255,))
    return img.resize((size, size), Image.LANCZOS)


def svg_rect(box, fill, unit=256):
    l, t, r, b, rad = box
    return (f'<rect x="{l * unit:.2f}" y="{t * unit:.2f}" width="{(r - l) * unit:.2f}" '
            f'height="{(b - t) * unit:.2f}" rx="{rad * unit:.2f}" fill="{fill}"/>')


def hex_colour(c):
    return "#%02x%02x%02x" % c


def svg_text_paths(unit=256):
    font = TTFont(FONT, fontNumber=0)
    upm = font["head"].unitsPerEm
    ascent = font["hhea"].ascent
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    hmtx = font["hmtx"]
    paths = []
    for text, em, x, y in TEXT:
        px = em * unit
        k = px / upm
        pen_x = x * unit
        baseline = y * unit + ascent * k
        for ch in text:
            name = cmap[ord(ch)]
            pen = SVGPathPen(glyphs)
            glyphs[name].draw(TransformPen(pen, (k, 0, 0, -k, pen_x, baseline)))
            paths.append(pen.getCommands())
            pen_x += hmtx[name][0] * k
    return " ".join(paths)


def svg():
    parts = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<!-- ヘビ鍵: a key cap with the title on it. Made by tools/art/icons.py. -->',
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
        '<defs><linearGradient id="face" x1="0" y1="0" x2="0" y2="1">',
        f'<stop offset="0" stop-color="{hex_colour(FACE_TOP)}"/>'
        f'<stop offset="1" stop-color="{hex_colour(FACE_BOTTOM)}"/></linearGradient></defs>',
        *[svg_rect(box, hex_colour(colour)) for box, colour in LAYERS],
        svg_rect(FACE, "url(#face)"),
        f'<path fill="{hex_colour(INK)}" d="{svg_text_paths()}"/>',
        "</svg>",
    ]
    return "\n".join(parts) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets")
    icondir = os.path.join(assets, "icon")
    os.makedirs(icondir, exist_ok=True)
    for size in SIZES:
        draw(size).save(os.path.join(icondir, f"hebikagi-{size}.png"), optimize=True)
    with open(os.path.join(icondir, "hebikagi.svg"), "w", encoding="utf-8") as f:
        f.write(svg())


if __name__ == "__main__":
    main()
