"""Character sprites of ヘビ鍵, drawn in code as 50×60 pixel art.

Each character is a stack of layers (back to front). A layer is a shape test
`inside(x, y)` and a colour function `colour(x, y)`, both in the character's
own model coordinates; the frame's squash, stretch and lift map screen pixels
into model space. After the layers are resolved, a one-pixel dark outline is
put around the whole figure and between outlined parts and what lies behind.
"""
import math

W, H = 50, 60
OUTLINE = (34, 22, 40)       # near-black ink; never keys out on either ground


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def ell(cx, cy, rx, ry):
    """Inside test of an axis-aligned ellipse."""
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def rot_ell(cx, cy, rx, ry, ang):
    """Inside test of an ellipse turned by ang radians."""
    c, s = math.cos(ang), math.sin(ang)

    def f(x, y):
        dx, dy = x - cx, y - cy
        u = dx * c + dy * s
        v = -dx * s + dy * c
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0
    return f


def shade3(cx, cy, rx, ry, hi, base, lo, light=(-0.6, -0.7), hi_at=0.45, lo_at=-0.35):
    """Cel shading of a rounded part lit from the upper left: 3 tones."""
    def f(x, y):
        u, v = (x - cx) / rx, (y - cy) / ry
        d = u * light[0] + v * light[1]
        if d > hi_at:
            return hi
        if d < lo_at:
            return lo
        return base
    return f


def const(c):
    return lambda x, y: c


class Layer:
    def __init__(self, inside, colour, outlined=True):
        self.inside, self.colour, self.outlined = inside, colour, outlined


def render(layers, transform=lambda x, y: (x, y), outline=OUTLINE):
    """Resolve layers into a W×H grid of colours (None = ground)."""
    idx = [[-1] * W for _ in range(H)]
    col = [[None] * W for _ in range(H)]
    for py in range(H):
        for px in range(W):
            mx, my = transform(px + 0.5, py + 0.5)
            for i in range(len(layers) - 1, -1, -1):
                if layers[i].inside(mx, my):
                    idx[py][px] = i
                    col[py][px] = layers[i].colour(mx, my)
                    break
    out = [row[:] for row in col]
    for py in range(H):
        for px in range(W):
            me = idx[py][px]
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                qx, qy = px + dx, py + dy
                if not (0 <= qx < W and 0 <= qy < H):
                    continue
                other = idx[qy][qx]
                if me == -1 and other != -1:
                    out[py][px] = outline
                    break
                if me != -1 and other > me and layers[other].outlined:
                    out[py][px] = outline
                    break
    return out


def bounce_transform(k, base_y=58.5, cx=25.0, lift_px=5.0, squash=0.10):
    """Frame k of 0..4: 0 squashed on the ground, 4 stretched and lifted."""
    t = k / 4.0
    sx = 1.0 + squash - 2 * squash * t      # 1.10 .. 0.90
    sy = 1.0 - squash + 2 * squash * t * 0.9
    lift = lift_px * math.sin(t * math.pi / 2)

    def tf(x, y):
        return cx + (x - cx) / sx, base_y + (y - (base_y - lift)) / sy
    return tf


# ---------------------------------------------------------------- monk (和尚)

SKIN = ((255, 230, 196), (246, 200, 156), (214, 160, 118))
ROBE = ((104, 96, 132), (72, 64, 98), (48, 42, 70))
KESA = ((255, 196, 84), (232, 148, 40), (186, 102, 28))
BEAD = ((170, 96, 54), (112, 58, 34))


def monk_layers():
    L = []
    # feet (white tabi) under the robe
    for fx in (19.5, 30.5):
        L.append(Layer(ell(fx, 56.5, 4.5, 2.6), shade3(fx, 56.5, 4.5, 2.6, (255, 255, 255), (226, 226, 236), (186, 186, 204))))
    # robe: a bell from the neck down, rounded at the hem

    def robe_in(x, y):
        if y < 31 or y > 56.5:
            return False
        half = 9.5 + (y - 31) * 0.30
        if y > 53.5:
            half -= (y - 53.5) * 0.9
        return abs(x - 25) <= half

    def robe_col(x, y):
        half = 9.5 + (y - 31) * 0.30
        u = (x - 25) / half
        if u < -0.55:
            c = ROBE[0]
        elif u > 0.55:
            c = ROBE[2]
        else:
            c = ROBE[1]
        # sleeve fold lines
        if abs(abs(x - 25) - half * 0.55) < 0.5 and y > 44:
            c = ROBE[2]
        return c
    L.append(Layer(robe_in, robe_col))

    # kesa: golden sash from the left shoulder to the right hip, patchwork lines
    def kesa_in(x, y):
        if not robe_in(x, y):
            return False
        d = (x - 25) - (y - 31) * 0.85 + 9
        return -3.2 <= d - 6 <= 3.2 and y < 54

    def kesa_col(x, y):
        d = (x - 25) - (y - 31) * 0.85 + 3
        if int(y) % 6 == 0:
            return KESA[2]
        return KESA[0] if d < -1.3 else (KESA[2] if d > 2.0 else KESA[1])
    L.append(Layer(kesa_in, kesa_col))
    # white collar V
    L.append(Layer(lambda x, y: 30 <= y <= 37 and abs(x - 25) <= 4.5 - (y - 30) * 0.6 and abs(x - 25) >= 3.0 - (y - 30) * 0.6,
                   const((246, 244, 236)), outlined=False))
    # ears
    for ex in (11.5, 38.5):
        L.append(Layer(ell(ex, 21, 2.8, 3.6), const(SKIN[1])))
    # head

    def head_col(x, y):
        c = shade3(25, 19.5, 12.5, 12, SKIN[0], SKIN[1], SKIN[2], hi_at=0.5, lo_at=-0.62)(x, y)
        if ((x - 19.5) / 3.2) ** 2 + ((y - 11) / 2.0) ** 2 <= 1:   # shine of the shaved head
            return (255, 250, 240)
        # closed, content eyes: little arcs
        for ex in (19.5, 30.5):
            dx = x - ex
            if abs(dx) <= 2.6 and abs((y - 20.2) - 0.22 * dx * dx) < 0.55:
                return OUTLINE
        # cheeks
        for cx in (16.5, 33.5):
            if ((x - cx) / 2.2) ** 2 + ((y - 24.5) / 1.2) ** 2 <= 1:
                return (246, 150, 150)
        # smile
        if abs(x - 25) <= 2.2 and abs((y - 27.0) + 0.25 * (x - 25) ** 2) < 0.55:
            return (150, 60, 60)
        return c
    L.append(Layer(ell(25, 19.5, 12.5, 12), head_col))
    # hands joined in prayer
    L.append(Layer(lambda x, y: abs(x - 25) <= 3.2 - max(0.0, 39 - y) * 0.45 and 34.5 <= y <= 44.5,
                   lambda x, y: SKIN[0] if x < 25 else SKIN[1]))
    # prayer beads hanging from the hands, with a purple tassel

    def beads_in(x, y):
        r = ((x - 25) / 6.2) ** 2 + ((y - 43.5) / 4.8) ** 2
        return (0.62 <= r <= 1.25 and y >= 40.5) or (abs(x - 25) <= 1.2 and 48 <= y <= 52)

    def beads_col(x, y):
        if y >= 48:
            return (150, 80, 190) if y < 51 else (110, 50, 150)
        ang = math.atan2(y - 43.5, x - 25)
        return BEAD[0] if int((ang + 4) * 3.2) % 2 == 0 else BEAD[1]
    L.append(Layer(beads_in, beads_col))
    return L


def monk(k):
    return render(monk_layers(), bounce_transform(k, lift_px=3.0, squash=0.07))


def survival(k):
    """The monk before flames, on black; the flames flicker frame by frame."""
    flame_cols = [(200, 28, 24), (244, 90, 26), (255, 160, 36), (255, 222, 92), (255, 246, 190)]

    def tongue(x, freq, ph):
        f = (x * freq + ph) % 1.0
        return (1.0 - abs(f * 2 - 1)) ** 1.6           # 0 .. 1, pointed tips

    def height(x, level):
        # flame top per column; level 0 is the outer flame, 4 the core
        u = (x - 25) / 24.0
        ph = k * 0.23
        t = 0.7 * tongue(x, 1 / 9.0, ph + 0.05) + 0.3 * tongue(x, 1 / 5.5, -ph * 1.4 + 0.3)
        top = 14 + 12 * u * u - 12 * t - 2 * math.sin(k * 1.3 + x * 0.3)
        if abs(x - 25) < 13:
            top = max(top, 17.0)      # nothing peeks over his head like hair
        return top + level * (4.0 + 3 * u * u) + (level * level * 0.8)

    def flames_in(x, y):
        return 1 <= x <= 49 and y >= height(x, 0) and y <= 59

    def flames_col(x, y):
        lv = 0
        for level in range(1, 5):
            if y >= height(x, level):
                lv = level
        return flame_cols[lv]
    L = [Layer(flames_in, flames_col, outlined=False)]
    body = monk_layers()
    # the monk in front of the flames, lit warm on his rims by the glow
    grid_f = render(L)
    grid_m = render(body, bounce_transform(k, lift_px=3.0, squash=0.07))
    out = []
    for y in range(H):
        row = []
        for x in range(W):
            m = grid_m[y][x]
            f = grid_f[y][x]
            if m is not None:
                row.append(m)
            elif f is not None and f != OUTLINE:
                row.append(f)
            else:
                row.append(None)
        out.append(row)
    return out


# -------------------------------------------------------------- cicada (セミ)

EYE = ((196, 120, 88), (140, 70, 50), (92, 44, 36))
BODY = ((108, 132, 96), (62, 78, 58), (38, 48, 40))
MARK = (146, 200, 108)
WING = (214, 238, 240)
WING_OVER = (150, 176, 170)
VEIN = (86, 120, 104)


def cicada(k):
    t = k / 4.0
    spread = math.radians(10 + 20 * t)   # wings open a little wider each frame
    bob = round(-2 * math.sin(t * math.pi / 2))

    def tf(x, y):
        return x, y - bob

    abd = ell(25, 41, 7.5, 12)
    tho = ell(25, 24, 10.5, 6.5)
    L = []
    # legs peeking out at the sides (behind the wings)
    for side in (-1, 1):
        for i, (y0, dx, dy) in enumerate(((26, 13, 2), (30, 13, 6), (34, 11, 9))):
            def leg(x, y, side=side, y0=y0, dx=dx, dy=dy):
                # a short thick segment from the thorax edge
                ax, ay = 25 + side * 7, y0
                bx, by = 25 + side * dx, y0 + dy
                vx, vy = bx - ax, by - ay
                tt = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
                px, py = ax + vx * tt, ay + vy * tt
                return (x - px) ** 2 + (y - py) ** 2 <= 1.0
            L.append(Layer(leg, const(BODY[2]), outlined=False))
    L.append(Layer(abd, lambda x, y: BODY[1] if int(y) % 3 else BODY[2]))

    # wings: hind wing shorter, forewing long; both pivot at the shoulders
    def wing_shape(side, length, width, ang_add):
        ang = math.pi / 2 - side * (spread + ang_add)
        px, py = 25 + side * 5, 26
        cx = px + math.cos(ang) * length
        cy = py + math.sin(ang) * length
        return rot_ell(cx, cy, length, width, ang), (px, py, ang, length)

    def wing_colour(info, side):
        px, py, ang, length = info

        def f(x, y):
            dx, dy = x - px, y - py
            u = (dx * math.cos(ang) + dy * math.sin(ang)) / (2 * length)
            v = -dx * math.sin(ang) + dy * math.cos(ang)
            if abs(v - side * 0.5) < 0.5 and u < 0.8:      # main vein along the wing
                return VEIN
            if 0.72 < u < 0.76 or (0.5 < u < 0.53 and abs(v) < 3):
                return VEIN
            over = abd(x, y) or tho(x, y)
            if u < 0.1:
                return (98, 124, 92)                         # the wing's root is opaque
            return WING_OVER if over else WING
        return f

    for side in (-1, 1):
        shape, info = wing_shape(side, 12, 4.2, math.radians(14))
        L.append(Layer(shape, wing_colour(info, side)))
    for side in (-1, 1):
        shape, info = wing_shape(side, 16, 5.2, 0.0)
        L.append(Layer(shape, wing_colour(info, side)))

    # thorax with the green markings
    def tho_col(x, y):
        dx = abs(x - 25)
        if (abs(dx - 4 + (y - 24) * 0.5) < 0.8 and 19 < y < 29) or (dx < 1.0 and y > 26):
            return MARK
        return shade3(25, 24, 10.5, 6.5, BODY[0], BODY[1], BODY[2])(x, y)
    L.append(Layer(tho, tho_col))
    # head, wide, with the three little red jewels on top
    def head_col(x, y):
        for jx, jy in ((23.5, 14.5), (26.5, 14.5), (25, 12.8)):
            if (x - jx) ** 2 + (y - jy) ** 2 <= 0.7:
                return (236, 60, 60)
        if abs(x - 25) < 0.8 and y > 15.8:
            return MARK
        return shade3(25, 15, 9.5, 4.5, BODY[0], BODY[1], BODY[2])(x, y)
    L.append(Layer(ell(25, 15.5, 10.5, 4.6), head_col))
    # big compound eyes on both ends of the head
    for side in (-1, 1):
        ex = 25 + side * 10.5
        def eye_col(x, y, ex=ex):
            if (x - (ex - 0.8)) ** 2 + (y - 14.2) ** 2 <= 0.8:
                return (255, 236, 220)
            return shade3(ex, 15.5, 3.0, 3.2, EYE[0], EYE[1], EYE[2])(x, y)
        L.append(Layer(ell(ex, 15.5, 3.0, 3.2), eye_col))
    # short antennae
    for side in (-1, 1):
        L.append(Layer(lambda x, y, s=side: 9 <= y <= 11.5 and abs((x - 25) - s * (4 + (11.5 - y) * 1.2)) < 0.6,
                       const(BODY[2]), outlined=False))
    return render(L, tf)


# ---------------------------------------------------------- dandelion (タンポポ)

PETAL = ((255, 246, 140), (255, 214, 40), (232, 164, 20))
STEM = ((128, 200, 80), (76, 150, 52), (44, 100, 40))
LEAF = ((132, 206, 84), (84, 164, 58), (52, 112, 44))


def dandelion(k):
    sway = (k - 2) * 2.2          # -4.4 .. 4.4 pixels at the flower head
    hx, hy = 25 + sway, 18.0

    def stem_x(y):
        # the stem bends more towards the top
        s = (58 - y) / 40.0
        return 25 + sway * s * s

    L = []
    # leaves with saw-tooth edges, moving a little with the stem

    def leaf(side):
        lean = sway * 0.15 * side

        def inside(x, y):
            u = (x - 25) * side                  # distance out from the stem
            if u < 0 or u > 21:
                return False
            mid = 57 - u * (0.55 + 0.01 * lean * 4) - lean * u / 10
            half = 4.2 * math.sin(math.pi * min(1.0, u / 21.0)) ** 0.8
            tooth = 1.4 * ((u * 0.55) % 1.0)
            return abs(y - mid) <= half + 0.6 - tooth

        def colour(x, y):
            u = (x - 25) * side
            mid = 57 - u * (0.55 + 0.01 * lean * 4) - lean * u / 10
            if abs(y - mid) < 0.5:
                return LEAF[0]
            return LEAF[1] if y < mid else LEAF[2]
        return Layer(inside, colour)
    L.append(leaf(-1))
    L.append(leaf(1))
    # stem
    L.append(Layer(lambda x, y: 20 <= y <= 58.5 and abs(x - stem_x(y)) <= 1.6,
                   lambda x, y: STEM[0] if x < stem_x(y) - 0.4 else STEM[1]))
    # two little bracts under the head
    for side in (-1, 1):
        L.append(Layer(rot_ell(hx + side * 4, hy + 12, 3.5, 1.5, side * 0.5), const(STEM[1])))

    # flower head: many petals with a ragged rim, turning with the sway
    def head_r(ang):
        return 14 + 1.3 * math.cos(ang * 18 + k * 0.3)

    def head_in(x, y):
        dx, dy = x - hx, y - hy
        return math.hypot(dx, dy) <= head_r(math.atan2(dy, dx))

    def head_col(x, y):
        dx, dy = x - hx, y - hy
        r = math.hypot(dx, dy)
        ang = math.atan2(dy, dx)
        # face on the disc
        for ex in (-3.5, 3.5):
            if ((dx - ex) / 1.1) ** 2 + ((dy + 1) / 1.7) ** 2 <= 1:
                return OUTLINE
        if abs(dx) <= 2.3 and abs((dy - 3.4) + 0.3 * dx * dx) < 0.55:
            return (170, 70, 20)
        for cx in (-6.2, 6.2):
            if ((dx - cx) / 1.7) ** 2 + ((dy - 1.8) / 1.0) ** 2 <= 1:
                return (255, 140, 90)
        if r < 7.5:
            return PETAL[2] if r > 6.6 else (250, 190, 30)
        # petal separation lines
        if math.sin(ang * 18 + k * 0.3) > 0.82 and r > 9:
            return PETAL[2]
        return PETAL[0] if (dx + dy) < -9 else PETAL[1]
    L.append(Layer(head_in, head_col))
    return render(L)


# --------------------------------------------------------------- tadpole (オタマ)

TAD = ((120, 136, 168), (78, 90, 122), (50, 58, 84))
FIN = (168, 186, 206)


def tadpole(k):
    phase = math.pi * k / 4                  # the wave runs down the tail and back
    bob = round(1.5 * math.sin(math.pi * k / 4))

    def tail_x(y):
        s = (y - 28) / 30.0
        return 25 + 8 * s * math.sin(s * 4.4 - phase * 1.3 + 0.6)

    def tf(x, y):
        return x, y + bob

    L = []

    def tail_in(x, y, widen=0.0):
        if y < 26 or y > 58.5:
            return False
        s = (y - 28) / 30.0
        half = (4.5 - 3.8 * s) + widen * math.sin(math.pi * min(1.0, 0.15 + s))
        return abs(x - tail_x(y)) <= half

    L.append(Layer(lambda x, y: tail_in(x, y, 3.0), const(FIN)))
    L.append(Layer(lambda x, y: tail_in(x, y) and abs(x - tail_x(y)) <= 2.6 - 2.0 * (y - 28) / 30.0,
                   lambda x, y: TAD[1] if x < tail_x(y) else TAD[2], outlined=False))

    def body_col(x, y):
        # big eyes on top, a smile and a pale belly spot
        for ex in (17.5, 32.5):
            d = (x - ex) ** 2 + (y - 15) ** 2
            if d <= 4.6 ** 2:
                if (x - (ex - 0.5)) ** 2 + (y - 15.5) ** 2 <= 2.6 ** 2:
                    if (x - (ex - 1.5)) ** 2 + (y - 14.2) ** 2 <= 1.0:
                        return (255, 255, 255)
                    return OUTLINE
                return (250, 250, 246) if d <= 3.8 ** 2 else OUTLINE
        if abs(x - 25) <= 3.2 and abs((y - 24.5) + 0.22 * (x - 25) ** 2) < 0.55:
            return OUTLINE
        for cx in (15.5, 34.5):
            if ((x - cx) / 2.0) ** 2 + ((y - 21.8) / 1.0) ** 2 <= 1:
                return (214, 132, 158)
        return shade3(25, 19, 15.5, 13.5, TAD[0], TAD[1], TAD[2])(x, y)
    L.append(Layer(ell(25, 18.5, 15.5, 14), body_col))
    return render(L, tf)


CHARACTERS = {
    "semi": (cicada, "lime"),
    "tanpopo": (dandelion, "lime"),
    "osho": (monk, "lime"),
    "survival": (survival, "black"),
    "otama": (tadpole, "lime"),
}
