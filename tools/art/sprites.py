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


def dark(c):
    """A colour that would all but vanish on a black screen."""
    return c is not None and 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2] < 140


def render(layers, transform=lambda x, y: (x, y), outline=OUTLINE, rim=None):
    """Resolve layers into a W×H grid of colours (None = ground). The line
    round the whole figure is the ink `outline`; with `rim` given it is that
    light colour next to dark parts, which keeps them visible on a black
    screen."""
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
                    # the light rim only beside dark parts: it would blur a bright one
                    out[py][px] = rim if rim and dark(col[qy][qx]) else outline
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


MONK_RIM = (206, 198, 236)      # light lavender round the dark robe


def monk(k):
    return render(monk_layers(), bounce_transform(k, lift_px=3.0, squash=0.07), rim=MONK_RIM)


def survival(k):
    """The monk before flames, on black. The fire is a row of flame tongues
    rising from the ground, each with its own height and sway, so the fire's
    outline is ragged against the black and flickers frame by frame; a few
    sparks break off above it."""
    flame_cols = [(176, 24, 20), (232, 72, 24), (252, 140, 32), (255, 206, 72), (255, 242, 178)]
    base = 59.6
    # (centre x, half width at the base, height, phase): tall tongues flank
    # the monk, low ones stay behind his head so nothing looks like hair
    tongues = [(4.0, 4.5, 25, 0.3), (9.5, 6.0, 45, 1.9), (17.0, 6.5, 34, 4.1),
               (25.0, 7.0, 27, 5.2), (33.0, 6.5, 37, 0.9), (40.5, 6.0, 49, 3.3), (46.0, 4.5, 27, 2.2)]
    live = []
    for cx, hw, h, ph in tongues:
        height = h + 4.0 * math.sin(k * 1.9 + ph) + 2.0 * math.sin(k * 3.1 + ph * 2.3)
        sway = 2.6 * math.sin(k * 1.4 + ph * 1.7)
        live.append((cx, hw, height, sway))

    def heat(x, y):
        """0 outside every tongue, rising to 1 in the middle of a tongue's root."""
        best = 0.0
        for cx, hw, height, sway in live:
            sv = (base - y) / height                      # 0 at the ground, 1 at the tip
            if not 0.0 <= sv <= 1.0:
                continue
            half = hw * (1.0 - sv ** 1.5) ** 1.2          # full body, pointed tip
            if sv < 0.12:                                 # a rounded foot, not a straight cut
                half *= 0.55 + 0.45 * math.sqrt(sv / 0.12)
            d = abs(x - (cx + sway * sv * sv))
            if d < half:
                best = max(best, (1.0 - d / half) * (1.0 - sv) ** 0.35)
        return best

    sparks = []
    for i, (sx, rise) in enumerate(((10.5, 0.0), (40.0, 1.5), (5.0, 3.0), (45.5, 2.0))):
        sy = 18 - ((k * 3 + rise * 4 + i * 5) % 14)
        sparks.append((sx + math.sin(k + i) * 1.5, sy))

    def flames_in(x, y):
        if heat(x, y) > 0.0:
            return True
        return any((x - sx) ** 2 + (y - sy) ** 2 <= 0.8 for sx, sy in sparks)

    def flames_col(x, y):
        h = heat(x, y)
        if h == 0.0:
            return flame_cols[3]                          # a spark
        return flame_cols[min(4, int(h * 5.2))]
    L = [Layer(flames_in, flames_col, outlined=False)]
    body = monk_layers()
    # the monk in front of the flames: his light rim where he meets the
    # black ground, ink where he stands against the fire
    grid_f = render(L)
    grid_m = render(body, bounce_transform(k, lift_px=3.0, squash=0.07), rim=MONK_RIM)
    out = []
    for y in range(H):
        row = []
        for x in range(W):
            m = grid_m[y][x]
            f = grid_f[y][x]
            if m is not None:
                row.append(OUTLINE if m == MONK_RIM and f is not None and f != OUTLINE else m)
            elif f is not None and f != OUTLINE:
                row.append(f)
            else:
                row.append(None)
        out.append(row)
    return out


# -------------------------------------------------------------- cicada (セミ)

# A minmin-zemi seen from above: a broad, blunt head with small eyes at its
# corners, a dark green-and-black back, and long clear wings folded like a
# roof along the midline, reaching well past the end of the abdomen.
CICADA_BODY = ((118, 150, 104), (64, 84, 60), (36, 44, 34))
CICADA_MARK = (150, 206, 112)
CICADA_EYE = ((170, 120, 96), (112, 70, 56))
WING_CLEAR = ((236, 250, 252), (206, 230, 236), (176, 204, 212))
WING_TINT = (170, 196, 186)       # clear wing over the dark abdomen
VEIN = (70, 96, 80)
COSTA = (84, 108, 78)


def superell(cx, cy, rx, ry, power=3.0):
    """Inside test of a blunt, box-like ellipse (|u|^p + |v|^2 <= 1)."""
    return lambda x, y: abs((x - cx) / rx) ** power + ((y - cy) / ry) ** 2 <= 1.0


def cicada(k):
    spread = math.radians(1.5 * k)     # the wings lift a little as it rises

    abd = ell(25, 37, 6.0, 10.5)
    back = superell(25, 24.0, 10.2, 5.4, 2.4)
    head = superell(25, 14.2, 9.0, 3.4, 3.5)
    L = []

    # legs: forelegs reaching forward beside the head, the others at the sides
    def segment(ax, ay, bx, by, r=0.75):
        vx, vy = bx - ax, by - ay

        def f(x, y):
            tt = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
            return (x - ax - vx * tt) ** 2 + (y - ay - vy * tt) ** 2 <= r * r
        return f
    for side in (-1, 1):
        for ax, ay, bx, by in ((8, 21, 12, 17.5), (10, 28, 14.5, 31)):
            L.append(Layer(segment(25 + side * ax, ay, 25 + side * bx, by), const(CICADA_BODY[2])))
    L.append(Layer(abd, lambda x, y: CICADA_BODY[1] if int(y) % 3 else CICADA_BODY[2]))

    # wings: each long and tapering, from the shoulder to a rounded tip well
    # past the abdomen, cut straight along the midline where the two meet
    # (the ridge of the roof) and parting only at the tips; a dark leading
    # edge, a lengthwise vein, a cross vein and a row of cells before the tip.
    # Both wings are one layer, so no ink line runs down the ridge.
    def wing_frame(side):
        rx0, ry0 = 25 + side * 8.5, 23.5            # root at the shoulder
        tx0, ty0 = 25 + side * 5.0, 58.8            # tip beside the midline
        c, s_ = math.cos(side * spread), math.sin(side * spread)
        tx = rx0 + (tx0 - rx0) * c - (ty0 - ry0) * s_
        ty = ry0 + (tx0 - rx0) * s_ + (ty0 - ry0) * c
        return rx0, ry0, math.hypot(tx - rx0, ty - ry0), math.atan2(ty - ry0, tx - rx0)

    frames = {side: wing_frame(side) for side in (-1, 1)}

    def wing_uv(x, y):
        side = 1 if x >= 25 else -1
        rx0, ry0, length, ang = frames[side]
        dx, dy = x - rx0, y - ry0
        u = (dx * math.cos(ang) + dy * math.sin(ang)) / length       # 0 root .. 1 tip
        v = (-dx * math.sin(ang) + dy * math.cos(ang)) * -side        # + towards the outer edge
        return u, v

    def wing_half(u):
        w = 6.6 * (1.0 - 0.45 * u)
        if u < 0.1:
            w *= math.sqrt(max(0.0, u / 0.1))
        if u > 0.85:
            w *= math.sqrt(max(0.0, (1.0 - u) / 0.15))
        return w

    def overlap(u):
        # the wings overlap across the ridge, and part just before the tips
        return 2.0 if u < 0.8 else 2.0 - 2.6 * (u - 0.8) / 0.2

    def wing_in(x, y):
        u, v = wing_uv(x, y)
        return 0.0 <= u <= 1.0 and -wing_half(u) <= v + overlap(u) <= wing_half(u)

    def wing_col(x, y):
        u, v = wing_uv(x, y)
        w = v + overlap(u)
        rel = w / max(0.5, wing_half(u))            # -1 inner edge .. +1 outer edge
        if u < 0.09:
            return CICADA_BODY[1]                                         # opaque root
        if rel > 0.8 and u < 0.86:
            return COSTA                                                  # leading edge
        if 0.62 < u < 0.66 and rel > -0.6:
            return VEIN                                                   # cross vein
        if u < 0.63 and abs(rel - 0.0) < 0.16:
            return VEIN
        if 0.63 <= u < 0.94 and any(abs(rel - r) < 0.16 for r in (0.35, -0.3)):
            return VEIN                                                   # apical cells
        if abs(x - 25) < 0.8:
            return WING_CLEAR[0]                                          # the roof's ridge
        if abd(x, y):
            return WING_TINT
        return WING_CLEAR[1] if rel < 0.1 else WING_CLEAR[2]
    L.append(Layer(wing_in, wing_col))

    # the back (pronotum and mesonotum) over the wing roots, with the green
    # collar and the pale X at its rear
    def back_col(x, y):
        dx = x - 25
        if y > 27.5 and abs(abs(dx) - (y - 27.5) * 1.4) < 0.7:
            return CICADA_MARK
        if 21.4 < y < 22.8 and abs(dx) < 9.5:
            return CICADA_MARK                               # green collar
        if abs(abs(dx) - 3.5 - (y - 18) * 0.35) < 0.6 and y < 21.4:
            return CICADA_BODY[2]                            # dark grooves
        return shade3(25, 24.0, 10.2, 5.4, CICADA_BODY[0], CICADA_BODY[1], CICADA_BODY[2])(x, y)
    L.append(Layer(back, back_col))

    # the head: broad and blunt, a green line down its middle
    def head_col(x, y):
        if abs(x - 25) < 1.2 and y > 15.0:
            return CICADA_MARK
        return shade3(25, 14.2, 9.0, 3.4, CICADA_BODY[0], CICADA_BODY[1], CICADA_BODY[2])(x, y)
    L.append(Layer(head, head_col))
    # small eyes sitting on the head's outer corners
    for side in (-1, 1):
        ex = 25 + side * 9.3
        L.append(Layer(ell(ex, 15.0, 2.0, 2.2),
                       lambda x, y, ex=ex: (236, 220, 200) if (x - (ex - 0.6)) ** 2 + (y - 14.3) ** 2 <= 0.4
                       else (CICADA_EYE[0] if x < ex else CICADA_EYE[1])))
    return render(L, bounce_transform(k, base_y=59.0, lift_px=4.0, squash=0.05))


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
TAD_RIM = (190, 212, 238)        # light rim: the dark tadpole stays visible on black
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
    return render(L, tf, rim=TAD_RIM)


CHARACTERS = {
    "semi": (cicada, "lime"),
    "tanpopo": (dandelion, "lime"),
    "osho": (monk, "lime"),
    "survival": (survival, "black"),
    "otama": (tadpole, "lime"),
}
