#!/usr/bin/python3
"""Makes every picture of ヘビ鍵 into assets/ (images and icons).

usage: make_art.py [--preview DIR]
  --preview DIR  also writes enlarged previews (4×, on dark and light grounds)

Everything is drawn in code (sprites.py, lettering.py); only the installed
Debian fonts are used, to render lettering.
"""
import os
import sys
sys.dont_write_bytecode = True

from PIL import Image

import lettering
import sprites

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))
GROUNDS = {"black": (0, 0, 0), "lime": (0, 255, 0)}


def keys_out(c, ground):
    """True when colour c would match the colour key on a 16-bit (565 or 555) surface."""
    r, g, b = c
    if ground == "black":
        return r <= 4 and g <= 4 and b <= 4
    return r <= 4 and g >= 250 and b <= 4


def check_ground(img, ground):
    """Every pixel is the ground itself or a colour clearly apart from it."""
    key = GROUNDS[ground]
    for c in set(img.getdata()):
        if c != key and keys_out(c, ground):
            raise SystemExit(f"colour {c} would key out on the {ground} ground")


def save_8bit(img, path, ground):
    """Save an RGB image as an 8-bit BMP with a 256-entry palette, ground at index 0."""
    key = GROUNDS[ground]
    check_ground(img, ground)
    colours = sorted(set(img.getdata()) - {key})
    if len(colours) > 255:
        raise SystemExit(f"{path}: {len(colours)} colours, more than 255")
    palette = [key] + colours
    index = {c: i for i, c in enumerate(palette)}
    out = Image.new("P", img.size)
    out.putdata([index[c] for c in img.getdata()])
    flat = [v for c in palette for v in c]
    out.putpalette(flat + [0] * (768 - len(flat)))
    out.save(path, "BMP")


def save_24bit(img, path, ground):
    check_ground(img, ground)
    img.convert("RGB").save(path, "BMP")


def sheet(draw, ground):
    """Five 50×60 frames side by side on the ground colour."""
    key = GROUNDS[ground]
    img = Image.new("RGB", (250, 60), key)
    for k in range(5):
        grid = draw(k)
        for y in range(60):
            for x in range(50):
                if grid[y][x] is not None:
                    img.putpixel((50 * k + x, y), grid[y][x])
    return img


def preview(img, path, ground, scale=4):
    """Enlarged copy on a dark and a light backdrop (the key colour made see-through)."""
    key = GROUNDS[ground]
    w, h = img.size
    big = img.resize((w * scale, h * scale), Image.NEAREST)
    out = Image.new("RGB", (w * scale, h * scale * 2 + 8), (255, 0, 255))
    for row, bg in enumerate(((40, 40, 56), (232, 228, 214))):
        y0 = row * (h * scale + 8)
        back = Image.new("RGB", big.size, bg)
        mask = Image.new("L", img.size)
        mask.putdata([0 if c == key else 255 for c in img.getdata()])
        back.paste(big, (0, 0), mask.resize(big.size, Image.NEAREST))
        out.paste(back, (0, y0))
    out.save(path)


def main():
    prev = None
    if "--preview" in sys.argv:
        prev = sys.argv[sys.argv.index("--preview") + 1]
        os.makedirs(prev, exist_ok=True)
    imgdir = os.path.join(ASSETS, "images")
    icondir = os.path.join(ASSETS, "icon")
    os.makedirs(imgdir, exist_ok=True)
    os.makedirs(icondir, exist_ok=True)

    for name, (draw, ground) in sprites.CHARACTERS.items():
        img = sheet(draw, ground)
        save_8bit(img, os.path.join(imgdir, name + ".bmp"), ground)
        if prev:
            preview(img, os.path.join(prev, name + ".png"), ground)

    logo = lettering.logo()
    save_8bit(logo, os.path.join(imgdir, "logo.bmp"), "black")
    title = lettering.title()
    save_24bit(title, os.path.join(imgdir, "title.bmp"), "black")
    if prev:
        preview(logo, os.path.join(prev, "logo.png"), "black", 4)
        preview(title, os.path.join(prev, "title.png"), "black", 2)

    for size in (32, 16):
        icon = lettering.icon(size)
        path = os.path.join(icondir, f"hebikagi-{size}.png")
        icon.save(path, optimize=True, transparency=0)
        if prev:
            rgba = icon.convert("RGBA")
            big = rgba.resize((size * 8, size * 8), Image.NEAREST)
            out = Image.new("RGBA", (size * 16 + 8, size * 8), (40, 40, 56, 255))
            light = Image.new("RGBA", big.size, (232, 228, 214, 255))
            out.alpha_composite(big, (0, 0))
            light.alpha_composite(big)
            out.paste(light, (size * 8 + 8, 0))
            out.save(os.path.join(prev, f"icon{size}.png"))


if __name__ == "__main__":
    main()
