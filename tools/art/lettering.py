"""Logo, title picture and program icon of ヘビ鍵.

Lettering is rendered from the installed Debian fonts (DejaVu Sans Bold for
the Latin logo, IPA P Gothic for the Japanese title), then coloured,
outlined and shaded here; the little snake, the key and the key cap are drawn
in code.
"""
import math
import subprocess

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont


def font_file(pattern, fallback):
    try:
        path = subprocess.run(["fc-match", "-f", "%{file}", pattern], capture_output=True,
                              text=True, check=True).stdout.strip()
        if path:
            return path
    except (OSError, subprocess.CalledProcessError):
        pass
    return fallback


LATIN_BOLD = font_file("DejaVu Sans:bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
JAPANESE = font_file("IPAPGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf")
JAPANESE_MONO = font_file("IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf")


def hsv(h, s, v):
    """h in turns, s and v 0..1 → RGB tuple."""
    h = (h % 1.0) * 6
    i = int(h)
    f = h - i
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i % 6]
    return (int(r * 255 + 0.5), int(g * 255 + 0.5), int(b * 255 + 0.5))


def grow(mask, n):
    """Dilate a binary mask by n pixels (round-ish)."""
    for _ in range(n):
        mask = mask.filter(ImageFilter.MaxFilter(3))
    return mask


def binary(mask, level=110):
    return mask.point(lambda v: 255 if v >= level else 0)


# --------------------------------------------------------------------- logo

def logo():
    """150×32, "HEBIKAGI" in rainbow letters, shaded, white-rimmed, on black."""
    W, H = 150, 32
    text = "HEBIKAGI"
    font = ImageFont.truetype(LATIN_BOLD, 23)
    # place the letters one by one, tightly
    advances = [font.getbbox(ch)[2] - font.getbbox(ch)[0] for ch in text]
    gap = 1
    total = sum(advances) + gap * (len(text) - 1)
    x = (W - total) // 2
    letter_masks = []
    for i, ch in enumerate(text):
        m = Image.new("L", (W, H), 0)
        bb = font.getbbox(ch)
        ImageDraw.Draw(m).text((x - bb[0], 5 - bb[1]), ch, font=font, fill=255)
        letter_masks.append(binary(m))
        x += advances[i] + gap
    fill_all = Image.new("L", (W, H), 0)
    for m in letter_masks:
        fill_all = ImageChops.lighter(fill_all, m)
    dark_ring = grow(fill_all, 1)
    white_ring = grow(dark_ring, 1)
    shadow = ImageChops.offset(white_ring, 2, 2)

    img = Image.new("RGB", (W, H), (0, 0, 0))
    px = img.load()
    sp, wp, dp = shadow.load(), white_ring.load(), dark_ring.load()
    lms = [m.load() for m in letter_masks]
    for y in range(H):
        for x in range(W):
            if sp[x, y]:
                px[x, y] = (60, 30, 90)
            if wp[x, y]:
                px[x, y] = (255, 255, 255) if y < 18 else (206, 214, 236)
            if dp[x, y]:
                px[x, y] = (40, 24, 64)
            for i, lm in enumerate(lms):
                if lm[x, y]:
                    hue = i / len(text) * 0.85
                    t = (y - 5) / 22.0
                    if t < 0.42:
                        c = hsv(hue, 0.35 + 0.5 * t, 1.0)       # light top
                    else:
                        c = hsv(hue, 0.95, 1.0 - 0.45 * (t - 0.42))
                    if 0.40 <= t < 0.47:
                        c = (255, 255, 255)                     # shine line
                    px[x, y] = c
    return img


# -------------------------------------------------------------------- title

def gradient_fill(mask, top, bottom, y0, y1, pattern=None):
    """RGBA image: the mask filled with a vertical gradient (+ optional pattern)."""
    W, H = mask.size
    out = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    op, mp = out.load(), mask.load()
    for y in range(H):
        t = min(1.0, max(0.0, (y - y0) / float(y1 - y0)))
        base = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        for x in range(W):
            a = mp[x, y]
            if a:
                c = base
                if pattern:
                    c = pattern(x, y, c)
                op[x, y] = c + (a,)
    return out


def solid(mask, colour):
    layer = Image.new("RGBA", mask.size, colour + (255,))
    layer.putalpha(mask)
    return layer


def scales(x, y, c):
    """Snake scales: a faint diamond lattice on the green letters."""
    u = (x + y) % 10
    v = (x - y) % 10
    if u == 0 or v == 0:
        return tuple(max(0, int(ch * 0.78)) for ch in c)
    if u <= 2 and v <= 2:
        return tuple(min(255, int(ch * 1.12 + 10)) for ch in c)
    return c


def draw_key_and_snake(canvas, ox, oy):
    """A golden key lying flat, with a little green snake wound round its shaft."""
    S = 4                               # draw at 4× and shrink for smooth edges
    W, H = 230 * S, 44 * S
    layer = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    # the outline is a dark gold, not black, so it still shows on the black screen
    gold, gold_dark, gold_light, ink = (242, 186, 52), (170, 104, 24), (255, 238, 150), (120, 70, 22)
    # bow (ring) of the key
    cy = 22 * S
    d.ellipse((4 * S, 4 * S, 40 * S, 40 * S), fill=ink)
    d.ellipse((7 * S, 7 * S, 37 * S, 37 * S), fill=gold)
    d.ellipse((9 * S, 8 * S, 33 * S, 30 * S), fill=gold_light)
    d.ellipse((10 * S, 11 * S, 36 * S, 37 * S), fill=gold)
    d.ellipse((15 * S, 15 * S, 29 * S, 29 * S), fill=ink)
    d.ellipse((18 * S, 18 * S, 26 * S, 26 * S), fill=(0, 0, 0, 0))
    # shaft
    d.rectangle((38 * S, cy - 5 * S, 200 * S, cy + 5 * S), fill=ink)
    d.rectangle((38 * S, cy - 3 * S, 198 * S, cy + 3 * S), fill=gold)
    d.rectangle((38 * S, cy - 3 * S, 198 * S, cy - 1 * S), fill=gold_light)
    d.rectangle((38 * S, cy + 2 * S, 198 * S, cy + 3 * S), fill=gold_dark)
    # bit (teeth)
    d.polygon([(170 * S, cy + 3 * S), (200 * S, cy + 3 * S), (200 * S, cy + 19 * S), (192 * S, cy + 19 * S),
               (192 * S, cy + 12 * S), (185 * S, cy + 12 * S), (185 * S, cy + 17 * S), (176 * S, cy + 17 * S),
               (176 * S, cy + 10 * S), (170 * S, cy + 10 * S)], fill=ink)
    d.polygon([(172 * S, cy + 3 * S), (198 * S, cy + 3 * S), (198 * S, cy + 17 * S), (194 * S, cy + 17 * S),
               (194 * S, cy + 10 * S), (183 * S, cy + 10 * S), (183 * S, cy + 15 * S), (178 * S, cy + 15 * S),
               (178 * S, cy + 8 * S), (172 * S, cy + 8 * S)], fill=gold)

    # snake: a sine wound round the shaft; the back half of each turn is drawn behind
    def snake_pt(t):
        x = 52 + t * 108
        y = cy / S - 9 * math.sin(t * 2 * math.pi * 2.5)
        return x * S, y * S

    def seg_width(t):
        return (2.2 + 2.6 * min(1.0, t * 6)) * S

    steps = 400
    back = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    front = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    for layer_img, want_front in ((back, False), (front, True)):
        dd = ImageDraw.Draw(layer_img)
        for pass_no, (colour, extra) in enumerate((((30, 60, 30), 1.6 * S), ((90, 190, 70), 0), ((170, 240, 120), -1.6 * S))):
            for i in range(steps + 1):
                t = i / steps
                going_down = math.cos(t * 2 * math.pi * 2.5) < 0   # which side of the shaft
                if going_down != want_front:
                    continue
                x, y = snake_pt(t)
                r = seg_width(t) + extra
                if pass_no == 2:
                    y -= 1.2 * S
                if r > 0:
                    dd.ellipse((x - r, y - r, x + r, y + r), fill=colour)
    # head at the end of the body, with an eye and a forked tongue
    hx, hy = snake_pt(1.0)
    hx += 4 * S
    fd = ImageDraw.Draw(front)
    fd.line((hx + 6 * S, hy, hx + 14 * S, hy), fill=(230, 40, 60), width=int(1.4 * S))
    fd.line((hx + 14 * S, hy, hx + 17 * S, hy - 3 * S), fill=(230, 40, 60), width=int(1.4 * S))
    fd.line((hx + 14 * S, hy, hx + 17 * S, hy + 3 * S), fill=(230, 40, 60), width=int(1.4 * S))
    fd.ellipse((hx - 8 * S, hy - 7 * S, hx + 9 * S, hy + 7 * S), fill=(30, 60, 30))
    fd.ellipse((hx - 6.5 * S, hy - 5.5 * S, hx + 7.5 * S, hy + 5.5 * S), fill=(90, 190, 70))
    fd.ellipse((hx - 5 * S, hy - 5 * S, hx + 5 * S, hy - 0.5 * S), fill=(170, 240, 120))
    fd.ellipse((hx + 0.5 * S, hy - 4 * S, hx + 5.5 * S, hy + 1 * S), fill=(255, 255, 255))
    fd.ellipse((hx + 2 * S, hy - 3 * S, hx + 5 * S, hy + 0.5 * S), fill=(30, 20, 30))
    composed = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    composed.alpha_composite(back)
    composed.alpha_composite(layer)
    composed.alpha_composite(front)
    small = composed.resize((W // S, H // S), Image.LANCZOS)
    canvas.alpha_composite(small, (ox, oy))


def title():
    """400×200, 24-bit: "ヘビ鍵" big, outlined and shaded, a snake-and-key, "Ver 1.61"."""
    W, H = 400, 200
    S = 2                                       # draw at 2× and shrink
    font = ImageFont.truetype(JAPANESE, 122 * S)
    canvas = Image.new("RGBA", (W * S, H * S), (0, 0, 0, 0))

    parts = [("ヘビ", (232, 255, 150), (34, 150, 48), scales, 2 * S),
             ("鍵", (255, 246, 170), (226, 128, 20), None, 1 * S)]
    widths = [font.getbbox(t)[2] - font.getbbox(t)[0] for t, *_ in parts]
    total = sum(widths) + 10 * S
    x = (W * S - total) // 2
    top = 14 * S
    masks = []
    for (text, _, _, _, bold), w in zip(parts, widths):
        m = Image.new("L", canvas.size, 0)
        bb = font.getbbox(text)
        ImageDraw.Draw(m).text((x - bb[0], top - bb[1]), text, font=font, fill=255, stroke_width=bold, stroke_fill=255)
        masks.append(m)
        x += w + 10 * S
    body = ImageChops.lighter(masks[0], masks[1])
    ink = body.filter(ImageFilter.MaxFilter(2 * 2 * S + 1))
    rim = ink.filter(ImageFilter.MaxFilter(2 * 2 * S + 1))
    # extruded depth: the rim shifted down-right several times
    for i in range(7 * S, 0, -S):
        canvas.alpha_composite(solid(ImageChops.offset(rim, i, i), (70 - i, 30, 90 + i)))
    canvas.alpha_composite(solid(rim, (255, 250, 236)))
    canvas.alpha_composite(solid(ink, (36, 22, 44)))
    y0, y1 = top, top + 118 * S
    for m, (text, c_top, c_bottom, pattern, _) in zip(masks, parts):
        pat = (lambda px, py, c, p=pattern: p(px // S, py // S, c)) if pattern else None
        canvas.alpha_composite(gradient_fill(m, c_top, c_bottom, y0, y1, pat))
    # gloss: a light band across the upper third of the letters
    gloss = ImageChops.multiply(body, Image.new("L", canvas.size, 0))
    gd = ImageDraw.Draw(gloss)
    gd.ellipse((-60 * S, -150 * S, 460 * S, 58 * S), fill=110)
    gloss = ImageChops.multiply(gloss, body.filter(ImageFilter.MinFilter(2 * S + 1)))
    canvas.alpha_composite(solid(gloss, (255, 255, 255)))

    small = canvas.resize((W, H), Image.LANCZOS)
    draw_key_and_snake(small, 14, 152)
    # version line
    vfont = ImageFont.truetype(LATIN_BOLD, 19)
    vmask = Image.new("L", (W, H), 0)
    ImageDraw.Draw(vmask).text((W - 16, 186), "Ver 1.61", font=vfont, fill=255, anchor="rs")
    small.alpha_composite(solid(vmask.filter(ImageFilter.MaxFilter(5)), (40, 30, 90)))
    small.alpha_composite(gradient_fill(vmask, (255, 255, 255), (150, 200, 255), 170, 186))

    # onto the black ground with hard edges: the black colour key removes
    # only exact black, so a half-covered edge pixel blended with black
    # would stay as a dark ring round every outline. Each pixel is either
    # ground or the picture's own colour, never a mix of the two.
    out = Image.new("RGB", (W, H), (0, 0, 0))
    src, px = small.load(), out.load()
    for y in range(H):
        for x in range(W):
            r, g, b, a = src[x, y]
            if a >= 128:
                px[x, y] = (r, g, b) if max(r, g, b) > 4 else (8, 6, 10)
    return out


# --------------------------------------------------------------------- icon

ICON_PALETTE = [
    (0, 0, 0),          # 0 transparent
    (24, 24, 28),       # 1 lettering (black)
    (58, 58, 66),       # 2 outline
    (112, 112, 122),    # 3 rim, shadow side
    (146, 146, 156),    # 4 rim
    (178, 178, 188),    # 5 rim, lit side
    (206, 206, 214),    # 6 top face, lower part
    (226, 226, 232),    # 7 top face
    (246, 246, 250),    # 8 top face highlight
]


def rounded(d, box, r, fill):
    d.rounded_rectangle(box, radius=r, fill=fill)


def icon(size):
    """Key cap in perspective with "ヘビ鍵" on it; palette PNG, index 0 transparent."""
    img = Image.new("P", (size, size), 0)
    flat = [v for c in ICON_PALETTE for v in c]
    img.putpalette(flat + [0] * (48 - len(flat)))
    d = ImageDraw.Draw(img)
    if size == 32:
        rounded(d, (0, 2, 31, 31), 5, 2)               # outline of the whole cap
        rounded(d, (1, 3, 30, 30), 4, 3)               # rim (front side, in shadow)
        rounded(d, (1, 3, 30, 26), 4, 4)
        rounded(d, (1, 3, 28, 24), 4, 5)               # lit left side
        rounded(d, (2, 0, 29, 25), 4, 2)               # top face outline
        rounded(d, (3, 1, 28, 24), 3, 7)               # top face
        d.line((5, 2, 26, 2), fill=8)
        d.line((4, 3, 4, 21), fill=8)
        d.line((5, 23, 26, 23), fill=6)
        d.line((27, 3, 27, 22), fill=6)
        text_mask(img, "ヘビ", 12, (4, 0), 1)
        text_mask(img, "鍵", 14, (9, 11), 1)
    else:
        rounded(d, (0, 1, 15, 15), 3, 2)
        rounded(d, (1, 2, 14, 14), 2, 3)
        rounded(d, (1, 2, 14, 12), 2, 4)
        rounded(d, (2, 0, 13, 11), 2, 2)
        rounded(d, (3, 1, 12, 10), 1, 7)
        d.line((3, 2, 3, 9), fill=8)
        # "ヘビ" by hand: a chevron and a bi with its two voicing marks
        for x, y in ((3, 6), (4, 5), (5, 4), (6, 5), (7, 6)):           # ヘ
            img.putpixel((x, y), 1)
        for x, y in ((8, 3), (8, 4), (8, 5), (8, 6), (8, 7), (8, 8), (9, 8), (10, 8), (11, 8),
                     (9, 6), (10, 6), (11, 5),                                  # ビ
                     (10, 2), (10, 3), (12, 2), (12, 3)):                       # its voicing marks
            img.putpixel((x, y), 1)
    return img


def text_mask(img, text, px_size, origin, colour):
    """Writes text with the font's own monochrome hinting (crisp at small sizes)."""
    font = ImageFont.truetype(JAPANESE_MONO, px_size)
    m = Image.new("1", img.size, 0)
    d = ImageDraw.Draw(m)
    d.fontmode = "1"
    d.text(origin, text, font=font, fill=1)
    mp = m.load()
    for y in range(img.size[1]):
        for x in range(img.size[0]):
            if mp[x, y]:
                img.putpixel((x, y), colour)
