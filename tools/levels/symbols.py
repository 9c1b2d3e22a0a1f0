"""The symbol that stands beside each colour, so that no player has to tell colours apart.

One mapping, by hue family: a colour's family decides its symbol, so the same family shows the same
symbol in the shape levels and in the line levels (red and coral share the circle, blue and sky the
square, green and lime the triangle). Every family's symbol is distinct from every other's.

    symbol_for(color)                  -> "circle", "square", ... (color: a name below or "#rrggbb")
    symbol_object(color, size, height) -> the JSON object (a dict) of a child that draws the symbol
    materials()                        -> the symbols' materials, to merge into assets/materials.json
    check_distinct(colors, where)      -> raises ValueError when two colours of one level share a symbol

The symbol object lies flat on its parent's local x-z plane (the parent's local y must point up, as it
does on pieces, slots, bases, handles and end points), with its underside at local y = `height`, so it
moves and turns with the parent. It holds no collider or body: it takes no part in physics. Its
ColorSymbol component shows or hides its two drawn children ("Edge", a dark outline, and "Fill", white
on top) as the player's "SYMBOLS_ON" setting says; the goal panel reads `symbol` and `color` off it to
show the same symbol on the colour's goal entry.
"""
import colorsys
import math

# family -> symbol. The symbols are the values of the game's SymbolKind (src/game/feedback/ColorSymbol.h).
FAMILY_SYMBOL = {
    "red": "circle",
    "blue": "square",
    "green": "triangle",
    "amber": "star",
    "violet": "diamond",
    "teal": "cross",
}

assert len(set(FAMILY_SYMBOL.values())) == len(FAMILY_SYMBOL), "two families share a symbol"

# Colour names of both level tools -> family.
NAMED = {
    "red": "red", "coral": "red",
    "blue": "blue", "sky": "blue",
    "green": "green", "lime": "green",
    "amber": "amber", "yellow": "amber", "orange": "amber",
    "violet": "violet", "purple": "violet",
    "teal": "teal",
}

# A hex colour's family by hue (degrees, upper bounds in order). The shipped colours sit well inside
# their bands: coral 0, red 357, amber 39..43, lime 94, green 151, teal 175, sky 194, blue 217,
# violet 248.
HUE_BANDS = [(20, "red"), (62, "amber"), (165, "green"), (186, "teal"), (238, "blue"), (320, "violet"),
             (360, "red")]

FILL_MATERIAL = "SymbolFill"
EDGE_MATERIAL = "SymbolEdge"
# The fill stands on the outline's middle and rises above it, so from above it covers it; the two never
# share a place (coincident renderers flicker).
EDGE_THICKNESS = 0.008
FILL_LIFT = 0.004
FILL_THICKNESS = 0.008
EDGE_WIDTH = 0.12          # the outline, as a share of the symbol's size


def _hex_rgb(h):
    h = h.lstrip("#")
    if len(h) not in (6, 8):
        raise ValueError(f"not a colour: #{h}")
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def family_of(color):
    """The hue family of a colour name ("coral", "red", ...) or hex ("#ff6b6b")."""
    if not color.startswith("#"):
        try:
            return NAMED[color.lower()]
        except KeyError:
            raise ValueError(f"no symbol family for the colour name {color!r}: add it to NAMED") from None
    r, g, b = _hex_rgb(color)
    hue, _, sat = colorsys.rgb_to_hls(r, g, b)
    if sat < 0.15:
        raise ValueError(f"{color} is grey: a grey has no hue family and no symbol")
    deg = hue * 360
    for bound, family in HUE_BANDS:
        if deg < bound:
            return family
    return "red"


def symbol_for(color):
    return FAMILY_SYMBOL[family_of(color)]


def check_distinct(colors, where):
    """Raises ValueError naming `where` when two different colours of `colors` share a symbol."""
    seen = {}
    for c in colors:
        s = symbol_for(c)
        other = seen.setdefault(s, c)
        if other.lower() != c.lower():
            raise ValueError(f"{where}: {other} and {c} both show the {s} symbol; give one of them a colour "
                             f"of another family")


# ---- outlines: (x, z) on the parent's ground plane, unit size (the outer extent is 1), centred ----

def _circle(n=20):
    return [(0.5 * math.cos(2 * math.pi * i / n), 0.5 * math.sin(2 * math.pi * i / n)) for i in range(n)]


def _star(inner=0.5):
    pts = []
    for i in range(10):
        a = math.pi / 2 + i * math.pi / 5
        rad = 0.5 if i % 2 == 0 else 0.5 * inner
        pts.append((rad * math.cos(a), rad * math.sin(a) - 0.05))
    return pts


def _cross(arm=0.34):
    a, b = arm / 2, 0.5
    return [(b, -a), (b, a), (a, a), (a, b), (-a, b), (-a, a), (-b, a), (-b, -a), (-a, -a), (-a, -b),
            (a, -b), (a, -a)]


OUTLINES = {
    "circle": _circle(),
    "square": [(0.42, -0.42), (0.42, 0.42), (-0.42, 0.42), (-0.42, -0.42)],
    # equilateral, pointing to +z (up the screen in a piece's solved turn and in its hole), box-centred
    "triangle": [(0.5, -0.433), (0, 0.433), (-0.5, -0.433)],
    "diamond": [(0.5, 0), (0, 0.5), (-0.5, 0), (0, -0.5)],
    "star": _star(),  # one point to +z, as the triangle
    "cross": _cross(),
}


def _ccw(pts):
    area = sum(x0 * z1 - x1 * z0 for (x0, z0), (x1, z1) in zip(pts, pts[1:] + pts[:1]))
    return pts if area > 0 else list(reversed(pts))


def _offset(pts, w):
    """The outline pushed outward by `w` (mitred corners): the outline ring of a symbol."""
    pts = _ccw(pts)
    n = len(pts)
    out = []
    for i in range(n):
        (x0, z0), (x1, z1), (x2, z2) = pts[i - 1], pts[i], pts[(i + 1) % n]

        def normal(ax, az, bx, bz):
            dx, dz = bx - ax, bz - az
            ln = math.hypot(dx, dz)
            return dz / ln, -dx / ln

        n1, n2 = normal(x0, z0, x1, z1), normal(x1, z1, x2, z2)
        k = 1 + n1[0] * n2[0] + n1[1] * n2[1]
        out.append((x1 + w * (n1[0] + n2[0]) / k, z1 + w * (n1[1] + n2[1]) / k))
    return out


def _r(v):
    return round(float(v), 4)


def _polygon_child(name, pts, scale, thickness, material, lift=0.0):
    return {"name": name, "position": [0, _r(lift), 0],
            "components": [{"type": "MeshRenderer",
                            "shape": {"kind": "polygon", "height": thickness,
                                      "points": [[_r(x * scale), _r(z * scale)] for x, z in pts]},
                            "material": material}]}


def symbol_object(color, size, height, name="Symbol"):
    """A child object (a dict, ready for json.dumps) that shows `color`'s symbol.

    color: a colour name ("red", "coral", ...) or hex ("#e8484f"); the hex is what the goal panel
    matches, so pass the hex of the element's chain colour where there is one.
    size: the symbol's width in the parent's local units, outline included (about half the element's
    width reads well at phone size). height: the parent's local y of the surface it lies on.
    """
    symbol = symbol_for(color)
    pts = _ccw(OUTLINES[symbol])
    fill_scale = size / (1 + 2 * EDGE_WIDTH)
    edge = _offset(pts, EDGE_WIDTH)
    comp = {"type": "ColorSymbol", "symbol": symbol}
    if color.startswith("#"):
        comp["color"] = color
    return {"name": name, "position": [0, _r(height), 0],
            "components": [comp],
            "children": [_polygon_child("Edge", edge, fill_scale, EDGE_THICKNESS, EDGE_MATERIAL),
                         _polygon_child("Fill", pts, fill_scale, FILL_THICKNESS, FILL_MATERIAL, FILL_LIFT)]}


def materials():
    """The symbols' two materials: unlit, so that light never greys the white or lifts the dark."""
    return {FILL_MATERIAL: {"shader": "unlit", "_BaseColor": "#ffffff"},
            EDGE_MATERIAL: {"shader": "unlit", "_BaseColor": "#1b2130"}}
