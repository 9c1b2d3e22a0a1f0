"""Building blocks of the line-puzzle levels: the board with its holes, colour bases with their
handle, chain, end point and pillars, obstacles, trapdoors and wall doors, locks, balls, camera
volumes, and shape pieces for the mixed levels. make_line_levels.py lays them out per level.

Conventions (see ../../../shared/levels.md, "Line and mixed levels"):
- The board's top is y = 0; cells are 1 x 1, centred on half units (x = -2.5 .. 2.5 on a 6-wide board).
- Lines run at y = LINE_Y: bases, handles and bend points all sit at that height, so the obstacle
  sweep's casts cross obstacles and posts, which stand LINE_Y * 2 or more tall on the Obstacle layer.
- A ball (a rigid body tagged "Shape", no shape component) waits on a trapdoor panel in a hole of the
  board; the door that an end point opens slides the panel down and aside, the ball drops through the
  hole into the counter trough below. Two panels stacked in one hole make a ball that needs two doors.
"""

import symbols

LINE_Y = 0.35
BOARD_THICKNESS = 0.3
HANDLE_RADIUS = 0.25       # scaled by 1.37 when the level starts: 0.34 in play
HANDLE_TRIGGER = 0.66      # shrunk by 2.2 when created, then scaled: 0.41 in play
BALL_RADIUS = 0.3
PANEL_THICKNESS = 0.1
PIECE_CELL = 0.8
PIECE_HEIGHT = 0.2
# The shape levels' palette (tools/levels/catalog.py), by the names used here.
SHAPE_COLORS = {"coral": "#ff6b6b", "teal": "#2ec4b6", "amber": "#ffb703", "violet": "#8e7dff", "sky": "#4cc9f0",
                "lime": "#90be6d"}
LOWER_PANEL_Y = -0.75      # the second panel of a two-door hole
FRAME_MARGIN = 0.6         # the dark frame's overhang round the board
RIM_THICKNESS = 0.5        # the unseen rim along the frame's outer edge
SLOT_PANEL_SINK = 0.01     # how far a slot door's top lies under the board's top

COLORS = {
    # name: (chain colour, lit pillar colour)
    "red": ("#e8484f", "#ff8a8f"),
    "blue": ("#2f72e0", "#7fb0ff"),
    "green": ("#1fa463", "#6fe0a6"),
    "amber": ("#e89a0c", "#ffd166"),
}


def r(v):
    return round(float(v), 4)


def v3(x, y, z):
    return [r(x), r(y), r(z)]


def mesh(shape, material, **extra):
    c = {"type": "MeshRenderer", "shape": shape, "material": material}
    c.update(extra)
    return c


def box_mesh(size, material):
    return mesh({"kind": "box", "size": [r(s) for s in size]}, material)


def materials():
    """Materials the line levels use, merged into assets/materials.json."""
    out = {
        "Obstacle": {"shader": "lit", "_BaseColor": "#5b6578"},
        "Post": {"shader": "lit", "_BaseColor": "#d9dde6"},
        "Ball": {"shader": "lit", "_BaseColor": "#ffd23f"},
        "Panel": {"shader": "lit", "_BaseColor": "#9aa3b5"},
        "Switch": {"shader": "lit", "_BaseColor": "#ffffff"},
        "Key": {"shader": "lit", "_BaseColor": "#ffffff"},
        "Lock": {"shader": "lit", "_BaseColor": "#ffffff"},
        "Wall": {"shader": "lit", "_BaseColor": "#8a93a6"},
        "Marker": {"shader": "unlit", "_BaseColor": "#00000000"},
    }
    for name, (chain, lit) in COLORS.items():
        out["Base_" + name] = {"shader": "lit", "_BaseColor": chain}
        out["Lit_" + name] = {"shader": "lit", "_BaseColor": lit}
    out.update(symbols.materials())
    return out


def symbol(color, size, height):
    """The symbol of a colour name of COLORS, on a parent whose local y points up."""
    return symbols.symbol_object(COLORS[color][0], size, height)


class LineLevel:
    """One level under construction; `build()` returns the template's root object."""

    def __init__(self, name, moves, width=6, height=8, comment="", tutorial=None, teaches=(), slack=1):
        self.name, self.moves, self.width, self.height, self.comment = name, moves, width, height, comment
        # What the level is there to teach (line_solver.TEACHABLE): the proof finds no winning plan
        # within the budget that does without it. slack: the budget's spare moves over the fewest (0 or 1).
        self.teaches, self.slack = tuple(teaches), slack
        self.tutorial = tutorial    # index of the game scene's tutorial overlay to show, or None
        self.holes = set()          # board cells left out, by cell centre (x, z)
        self.colors = set()         # the COLORS names the level uses
        self.slots = []             # the pieces' slot tiles, under one "Slots" object as in the shape levels
        self.children = []
        self.bases = []
        # The level as the line solver (line_solver.py) reads it: what each builder laid out, in plain
        # numbers (world x, z on the board's top).
        self.model = {"bases": [], "obstacles": [], "walls": [], "doors": [], "locks": [], "balls": [],
                      "pieces": [], "cameras": []}

    # ---- board ----

    def cell_centres(self):
        for iz in range(self.height):
            for ix in range(self.width):
                yield (ix - (self.width - 1) / 2.0, iz - (self.height - 1) / 2.0)

    def board(self):
        cells = []
        for (x, z) in self.cell_centres():
            if (r(x), r(z)) in self.holes:
                continue
            k = int(round(x + 0.5 + z + 0.5))
            cells.append({"name": f"Cell_{r(x)}_{r(z)}", "position": v3(x, -BOARD_THICKNESS / 2, z),
                          "components": [{"type": "BoxCollider", "size": [1, BOARD_THICKNESS, 1]},
                                         box_mesh([1.0, BOARD_THICKNESS, 1.0],
                                                  "BoardLight" if k % 2 == 0 else "BoardDark")]})
        span = max(self.width, self.height) + 12
        # An unseen rim stands along the frame's outer edge, as tall as a wall: no handle goes past the
        # frame, so a wall drawn from side to side (clipped to the frame, see _in_frame) leaves no way
        # round its end.
        ex, ez, t = self.width / 2.0 + FRAME_MARGIN, self.height / 2.0 + FRAME_MARGIN, RIM_THICKNESS
        rims = [("RimLeft", (-ex - t / 2, 0), (t, 2 * (ez + t))), ("RimRight", (ex + t / 2, 0), (t, 2 * (ez + t))),
                ("RimNear", (0, -ez - t / 2), (2 * (ex + t), t)), ("RimFar", (0, ez + t / 2), (2 * (ex + t), t))]
        return [
            {"name": "Board", "children": cells},
            {"name": "Rim", "children": [{"name": n, "position": v3(x, 0.45, z),
                                          "components": [{"type": "BoxCollider", "size": [r(sx), 0.9, r(sz)]}]}
                                         for n, (x, z), (sx, sz) in rims]},
            # The dark frame round the board, close under it as in the shape levels.
            {"name": "Pit", "position": v3(0, -0.5, 0),
             "components": [box_mesh([self.width + 1.2, 0.1, self.height + 1.2], "Pit")]},
            # Casts find it, nothing touches it (a query-only layer): the finger's point on the board. It
            # lies just under the board's top so that taps meant for the pieces above it find them first;
            # seen from the camera's height the handle, 0.35 higher, follows within 3% of the finger.
            {"name": "DragPlane", "layer": "Plane", "position": v3(0, -0.005, 0),
             "components": [{"type": "BoxCollider", "size": [self.width + 8, 0.02, self.height + 8]}]},
            {"name": "Counter", "position": [0, -4, 0],
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": [span, 1, span]},
                            {"type": "ScoreCounter"}]},
            {"name": "Floor", "position": [0, -7, 0],
             "components": [{"type": "BoxCollider", "size": [span * 3, 1, span * 3]}]},
        ]

    def hole(self, x, z):
        self.holes.add((r(x), r(z)))

    # ---- colour bases ----

    def base(self, color, at, handle, end, max_length, pillars=(), end_opens=None, detection_steps=40,
             name=None, hint=False):
        """A colour base at `at` (x, z) whose handle starts at `handle` and whose own end point is at `end`.
        `pillars`: (x, z) posts the line must wrap to light them. `end_opens`: the door object's name."""
        name = name or "Base_" + color
        self.colors.add(color)
        self.model["bases"].append({"name": name, "color": color, "at": tuple(at), "handle": tuple(handle),
                                    "end": tuple(end), "max_length": float(max_length),
                                    "pillars": [tuple(p) for p in pillars], "opens": end_opens})
        path = f"Level/{name}"
        self.bases.append((name, at, handle, max_length))
        bx, bz = at
        hx, hz = handle
        ex, ez = end
        children = [
            {"name": "Torus", "position": v3(0, -LINE_Y + 0.06, 0), "rotation": [0, 0, 0],
             "components": [mesh({"kind": "torus", "radius": 0.34, "tubeRadius": 0.11}, "Base_" + color)]},
            {"name": "Handle", "layer": "Handle", "position": v3(hx - bx, 0, hz - bz),
             "components": [
                 # Kept to the line's height: a handle pushed against a piece's low edge would otherwise ride
                 # up over it.
                 {"type": "Rigidbody", "mass": 1, "useGravity": False, "isKinematic": True,
                  "constraints": "FreezePositionY|FreezeRotation"},
                 {"type": "SphereCollider", "radius": HANDLE_RADIUS},
                 {"type": "SphereCollider", "radius": HANDLE_TRIGGER, "isTrigger": True},
                 mesh({"kind": "sphere", "radius": HANDLE_RADIUS}, "Base_" + color),
                 {"type": "Handle", "moveSpeed": 2.5, "renderer": f"{path}/Handle:MeshRenderer"}],
             "children": [symbol(color, 0.3, HANDLE_RADIUS)]},
            {"name": "EndPoint", "tag": "Finish", "position": v3(ex - bx, -LINE_Y + 0.02, ez - bz),
             "components": [mesh({"kind": "cylinder", "radius": 0.42, "height": 0.04}, "Base_" + color),
                            {"type": "EndPoint", "isDoorMechanic": end_opens is not None,
                             "targetAdditionalMechanic": f"Level/{end_opens}" if end_opens else None}],
             "children": ([self.pulse(path + "/EndPoint/Hint", color)] if hint else []) + [
                          symbol(color, 0.46, 0.02),
                          {"name": "Burst", "position": [0, 0.1, 0],
                           "components": [{"type": "ParticleEffect", "count": 24, "lifetime": 0.7, "speed": 3,
                                           "size": 0.12, "gravity": 4, "spreadAngle": 60, "seed": 5}]}]},
            {"name": "Pillars", "position": v3(-bx, -LINE_Y, -bz), "children": [
                self.pillar(i, px, pz, path, color) for i, (px, pz) in enumerate(pillars)]},
            {"name": "Line", "components": [{"type": "LineRenderer", "width": 0.07}]},
            {"name": "Chain",
             "components": [{"type": "FakeChainManager", "line": f"{path}/Line:LineRenderer",
                             "fakeChainLink": "levels/parts/chain_link.json",
                             "linksParent": f"{path}/Chain/Links", "linkLength": 0.32}],
             "children": [{"name": "Links"}]},
        ]
        self.children.append({
            "name": name, "position": v3(bx, LINE_Y, bz),
            "components": [
                {"type": "ColorBase", "maxChainLength": r(max_length), "handle": f"{path}/Handle:Handle",
                 "lineCollider": f"{path}:LineCollider", "obstaclesLayer": ["Obstacle"],
                 "endPoint": f"{path}/EndPoint", "pillarsParent": f"{path}/Pillars",
                 "fakeChainManager": f"{path}/Chain:FakeChainManager", "line": f"{path}/Line:LineRenderer",
                 "baseMaterial": "Base_" + color, "litMaterial": "Lit_" + color,
                 "torusRenderer": f"{path}/Torus:MeshRenderer",
                 "endPointRenderer": f"{path}/EndPoint:MeshRenderer", "detectionSteps": detection_steps},
                {"type": "LineCollider", "line": f"{path}/Line:LineRenderer"}],
            "children": children})

    def pulse(self, path, color):
        """A ring round an end point that swells and shrinks for ever (a tween preset), to show a new
        player where the handle goes."""
        return {"name": "Hint", "position": [0, 0.03, 0],
                "components": [mesh({"kind": "torus", "radius": 0.62, "tubeRadius": 0.05}, "Lit_" + color),
                               {"type": "TweenAnimEditor", "animType": "Scale", "animateOnStart": True,
                                "isSequence": True, "sequenceCycles": -1,
                                "SequencePoints": [f"{path}/Small", f"{path}/Big", f"{path}/Small"],
                                "tweenSettings": {"duration": 0.6, "ease": "InOutSine"}}],
                "children": [{"name": "Small", "scale": [0.85, 1, 0.85]}, {"name": "Big", "scale": [1.15, 1, 1.15]}]}

    def physical_chain(self, base_name, link_length=1.5):
        """A jointed chain hanging from a base's handle, growing and shrinking with its line (decoration on
        the debris layer: it rests on the board and touches nothing else)."""
        path = f"Level/{base_name}/Tether"
        for entry in self.children:
            if entry["name"] == base_name:
                handle = next(c for c in entry["children"] if c["name"] == "Handle")
                entry["children"].append({
                    "name": "Tether",
                    "components": [{"type": "ChainManager", "baseHinge": f"{path}/Anchor:HingeJoint",
                                    "line": f"Level/{base_name}/Line:LineRenderer", "linksParent": f"{path}/Links",
                                    "linkTemplate": "levels/parts/physical_chain_link_debris.json",
                                    "linkLength": link_length}],
                    "children": [
                        {"name": "Anchor", "layer": "Debris", "position": handle["position"],
                         "components": [{"type": "Rigidbody", "mass": 1, "isKinematic": True},
                                        {"type": "HingeJoint", "autoConfigureConnectedAnchor": False,
                                         "connectedBody": f"{path}/Links/Link0:Rigidbody",
                                         "anchor": [0, 0, 0], "connectedAnchor": [0, 0.4, 0], "axis": [1, 0, 0]},
                                        {"type": "ChainHandle", "target": f"Level/{base_name}/Handle"}]},
                        {"name": "Links", "children": [
                            {"template": "levels/parts/physical_chain_link_debris.json", "name": "Link0",
                             "position": [handle["position"][0], handle["position"][1] - 0.4, handle["position"][2]]}]}]})
                return
        raise ValueError(base_name)

    def pillar(self, i, x, z, path, color):
        # A post on the Obstacle layer: lines wrap around it, and the bend point lights it.
        return {"name": f"Pillar{i}", "layer": "Obstacle", "position": v3(x, 0.4, z),
                "components": [{"type": "BoxCollider", "size": [0.36, 0.8, 0.36]},
                               mesh({"kind": "cylinder", "radius": 0.2, "height": 0.8}, "Post"),
                               {"type": "Pillar", "renderer": f"{path}/Pillars/Pillar{i}:MeshRenderer"}],
                "children": [symbol(color, 0.3, 0.4)]}

    # ---- obstacles ----

    def _in_frame(self, at, size):
        """The part of a box (centre, size) that lies on the board or its frame: a wall laid out to run
        past the board's sides ends at the frame's outer edge, against the rim."""
        ex, ez = self.width / 2.0 + FRAME_MARGIN, self.height / 2.0 + FRAME_MARGIN
        x0, x1 = max(at[0] - size[0] / 2.0, -ex), min(at[0] + size[0] / 2.0, ex)
        z0, z1 = max(at[1] - size[1] / 2.0, -ez), min(at[1] + size[1] / 2.0, ez)
        return (r((x0 + x1) / 2), r((z0 + z1) / 2)), (r(x1 - x0), r(z1 - z0))

    def obstacle(self, name, at, size, yaw=0):
        """A block the lines must go around: a box collider on the Obstacle layer and its outline."""
        at, size = self._in_frame(at, size)
        x, z = at
        sx, sz = size
        hx, hz = sx / 2.0, sz / 2.0
        if yaw % 180:
            raise ValueError(f"{self.name}: {name}: the line solver models blocks square to the board")
        self.model["obstacles"].append({"name": name, "at": (x, z), "size": (sx, sz)})
        # The outline is an open chain: the first point is repeated so that all four sides are tested.
        outline = [[-hx, -hz], [hx, -hz], [hx, hz], [-hx, hz], [-hx, -hz]]
        self.children.append({
            "name": name, "layer": "Obstacle", "position": v3(x, 0.45, z), "rotation": [0, r(yaw), 0],
            "components": [{"type": "BoxCollider", "size": [r(sx), 0.9, r(sz)]},
                           box_mesh([sx, 0.9, sz], "Obstacle"),
                           {"type": "PolygonCollider2D", "points": [[r(a), r(b)] for a, b in outline]},
                           {"type": "Obstacle", "normalColor": "#5b6578", "errorColor": "#ff3b30"}]})

    def wall(self, name, at, size):
        """A plain wall that blocks handles and balls but not lines' colours (no Obstacle component)."""
        at, size = self._in_frame(at, size)
        x, z = at
        self.model["walls"].append({"name": name, "at": (x, z), "size": tuple(size)})
        self.children.append({
            "name": name, "position": v3(x, 0.45, z),
            "components": [{"type": "BoxCollider", "size": [r(size[0]), 0.9, r(size[1])]},
                           box_mesh([size[0], 0.9, size[1]], "Wall")]})

    # ---- what the lines set free ----

    def ball(self, name, at, y=BALL_RADIUS):
        x, z = at
        self.model["balls"].append({"name": name, "at": (x, z)})
        self.children.append({
            "name": name, "tag": "Shape", "position": v3(x, y + 0.01, z),
            # A ball only ever falls: held at its hole, a handle swept into it cannot push it off a
            # panel that is still shut, nor can a panel sliding away drag it along.
            "components": [{"type": "Rigidbody", "mass": 1,
                            "constraints": "FreezePositionX|FreezePositionZ|FreezeRotation"},
                           {"type": "SphereCollider", "radius": BALL_RADIUS},
                           mesh({"kind": "sphere", "radius": BALL_RADIUS}, "Ball")]})

    def trapdoor(self, name, at, color, open_dir=(1, 0), lower=False, switch_at=None, size=(1, 1), cut=True):
        """A door whose panel closes a hole at `at` (the hole is cut here) and slides down and aside
        toward `open_dir` when opened. lower: the second panel of the hole, further down."""
        x, z = at
        self.model["doors"].append({"name": name, "kind": "trapdoor", "at": (x, z), "size": tuple(size)})
        if cut:
            self.hole(x, z)
        # A slot door (cut=False) is wider than the slot it closes and also lies under whole board cells:
        # its top sits a little below theirs so that the two faces never fight for the same depth (the
        # door's colour striped through the tiles in a window).
        py = LOWER_PANEL_Y if lower else -PANEL_THICKNESS / 2 - (0 if cut else SLOT_PANEL_SINK)
        ox, oz = open_dir
        drop = 0.45 if not lower else 0.4
        ox, oz = ox * size[0], oz * size[1]
        sx, sz = switch_at if switch_at else (x - 0.5 * ox + 0.0, z - 0.5 * oz)
        # A ball that the upper panel lets down onto this one rests below the board's top; where the hole
        # is on the board's edge nothing else keeps it from rolling off its panel and out past the edge.
        skirts = []
        if lower:
            half_w, half_h = self.width / 2.0, self.height / 2.0
            for (dx, dz) in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                ex, ez = x + dx * 0.5 * size[0], z + dz * 0.5 * size[1]
                if (dx and abs(abs(ex) - half_w) < 1e-6 and ex * dx > 0) or (dz and abs(abs(ez) - half_h) < 1e-6 and ez * dz > 0):
                    skirts.append({"name": f"Skirt{len(skirts)}",
                                   "position": v3(dx * (0.5 * size[0] + 0.05), -0.65, dz * (0.5 * size[1] + 0.05)),
                                   "components": [{"type": "BoxCollider",
                                                   "size": [0.1 if dx else r(size[0]), 0.7, 0.1 if dz else r(size[1])]}]})
        self.children.append({
            "name": name, "position": v3(x, 0, z),
            "components": [{"type": "DoorMechanic", "doorToOpen": f"Level/{name}/Panel",
                            "openDirection": v3(1.1 * ox, py - drop, 1.1 * oz),
                            "tweenSettings": {"duration": 0.35, "ease": "InQuad"},
                            "tweenSettingsClose": {"duration": 0.35, "ease": "OutQuad"},
                            "curColor": COLORS[color][0], "switchMesh": f"Level/{name}/Switch:MeshRenderer"}],
            "children": [
                {"name": "Panel", "position": v3(0, py, 0),
                 "components": [{"type": "Rigidbody", "mass": 1, "isKinematic": True},
                                {"type": "BoxCollider", "size": [r(size[0] - 0.02), PANEL_THICKNESS, r(size[1] - 0.02)]},
                                box_mesh([size[0] - 0.04, PANEL_THICKNESS, size[1] - 0.04], "Panel")]},
                {"name": "Switch", "position": v3(sx - x, 0.03, sz - z),
                 "components": [mesh({"kind": "cylinder", "radius": 0.16, "height": 0.06}, "Switch")],
                 "children": [symbol(color, 0.22, 0.03)]}] + skirts})

    def wall_door(self, name, at, size, color, slide=(0, -1.0, 0), switch_at=None):
        """A door panel standing on the board that sinks into it when opened, clearing the way."""
        x, z = at
        self.model["doors"].append({"name": name, "kind": "gate", "at": (x, z), "size": tuple(size)})
        sx, sz = switch_at if switch_at else (x, z - 0.8)
        self.children.append({
            "name": name, "position": v3(x, 0, z),
            "components": [{"type": "DoorMechanic", "doorToOpen": f"Level/{name}/Panel",
                            "openDirection": v3(slide[0], 0.45 + slide[1], slide[2]),
                            "tweenSettings": {"duration": 0.5, "ease": "InOutQuad"},
                            "tweenSettingsClose": {"duration": 0.5, "ease": "InOutQuad"},
                            "curColor": COLORS[color][0], "switchMesh": f"Level/{name}/Switch:MeshRenderer"}],
            "children": [
                {"name": "Panel", "position": v3(0, 0.45, 0),
                 "components": [{"type": "Rigidbody", "mass": 1, "isKinematic": True},
                                {"type": "BoxCollider", "size": [r(size[0]), 0.9, r(size[1])]},
                                box_mesh([size[0], 0.9, size[1]], "Panel")],
                 "children": [symbol(color, 0.4, 0.45)]},
                {"name": "Switch", "position": v3(sx - x, 0.03, sz - z),
                 "components": [mesh({"kind": "cylinder", "radius": 0.16, "height": 0.06}, "Switch")],
                 "children": [symbol(color, 0.22, 0.03)]}]})

    def lock(self, name, at, color, key_at, jump_to):
        """A lock whose body is the panel under a ball in a hole at `at`; a handle of `color` that bumps
        the key at `key_at` opens it: the key jumps to `jump_to`, then lock and key vanish and the ball
        drops."""
        x, z = at
        self.model["locks"].append({"name": name, "at": (x, z), "color": color, "key": tuple(key_at)})
        self.hole(x, z)
        kx, kz = key_at
        jx, jz = jump_to
        path = f"Level/{name}"
        self.children.append({
            "name": name, "position": v3(x, 0, z),
            "components": [{"type": "LockMechanic", "lockOBJ": f"{path}/LockBody", "keyOBJ": f"{path}/Keys/Key",
                            "lockMechanicColor": COLORS[color][0], "lockMesh": f"{path}/LockBody",
                            "unlockParticle": f"{path}/Keys/Key/Sparks:ParticleEffect",
                            "poofPS": f"{path}/Poof:ParticleEffect",
                            "targetRotationKeyAfterUnlock": [0, 90, 0], "keyJumpTargetPos": f"{path}/JumpTarget"}],
            "children": [
                {"name": "LockBody", "position": v3(0, -PANEL_THICKNESS / 2, 0),
                 "components": [{"type": "Rigidbody", "mass": 1, "isKinematic": True},
                                {"type": "BoxCollider", "size": [0.98, PANEL_THICKNESS, 0.98]},
                                box_mesh([0.96, PANEL_THICKNESS, 0.96], "Panel")],
                 "children": [{"name": "SymbolSpot", "position": v3(-0.3, 0, -0.3),
                               "children": [symbol(color, 0.3, PANEL_THICKNESS / 2)]},
                              {"name": "Shackle", "position": v3(0.32, 0.2, 0.32),
                               "components": [mesh({"kind": "torus", "radius": 0.14, "tubeRadius": 0.05},
                                                   "Lock")]}]},
                {"name": "Keys", "position": v3(kx - x, 0, kz - z), "children": [
                    {"name": "Key", "position": v3(0, 0.3, 0),
                     "components": [{"type": "Rigidbody", "mass": 1, "isKinematic": True},
                                    {"type": "BoxCollider", "size": [0.5, 0.6, 0.5]},
                                    box_mesh([0.2, 0.5, 0.5], "Key"),
                                    {"type": "KeyOBJ"}],
                     "children": [symbol(color, 0.3, 0.25),
                                  {"name": "Sparks",
                                   "components": [{"type": "ParticleEffect", "count": 20, "lifetime": 0.6,
                                                   "speed": 3, "size": 0.1, "gravity": 3, "spreadAngle": 70,
                                                   "seed": 9, "startColor": COLORS[color][1]}]}]}]},
                {"name": "JumpTarget", "position": v3(jx - x, 0.3, jz - z)},
                {"name": "Poof", "position": [0, 0.3, 0],
                 "components": [{"type": "ParticleEffect", "count": 30, "lifetime": 0.6, "speed": 2.5,
                                 "size": 0.14, "gravity": 1, "spreadAngle": 80, "seed": 13,
                                 "startColor": "#ffffff"}]}]})

    # ---- shape pieces (mixed levels) ----

    def piece(self, name, pivot, solved, turns, color, counts=True):
        """A shape piece as the shape levels lay them out: `solved` cell offsets from the pivot cell in the
        orientation that fits its slot, `turns` quarter turns clockwise to get there from its start. Its
        slot is cut through the board. counts=False: no cell is tagged "Shape", so its fall does not
        count toward completion (a piece that only has to get out of the way)."""
        px, pz = pivot
        self.model["pieces"].append({"name": name, "pivot": (px, pz), "solved": [tuple(c) for c in solved],
                                     "turns": turns, "counts": counts})
        cells, slots = [], []
        for i, (dx, dz) in enumerate(solved):
            self.hole(px + dx, pz + dz)
            tag = "Shape" if (dx, dz) == (0, 0) and counts else "TapOBJ"
            cell = {"name": f"Cell{i}", "tag": tag, "position": [dx, 0, dz],
                    "components": [{"type": "BoxCollider", "size": [PIECE_CELL, PIECE_HEIGHT, PIECE_CELL]},
                                   box_mesh([PIECE_CELL, PIECE_HEIGHT, PIECE_CELL], "Piece" + SHAPE_COLORS[color].lstrip("#"))]}
            if (dx, dz) != (0, 0):
                cell["children"] = [symbols.symbol_object(SHAPE_COLORS[color], 0.46, PIECE_HEIGHT / 2)]
            cells.append(cell)
            slots.append({"name": f"Slot{i}", "position": v3(px + dx, -BOARD_THICKNESS - 0.05, pz + dz),
                          "components": [box_mesh([0.98, 0.04, 0.98], "Slot" + SHAPE_COLORS[color].lstrip("#"))],
                          "children": [symbols.symbol_object(SHAPE_COLORS[color], 0.46, 0.02)]})
        depth = BOARD_THICKNESS + PIECE_HEIGHT + 0.02 + 0.25
        self.slots.extend(slots)
        self.children.append({
            "name": f"Holder_{name}", "tag": "Holder", "position": v3(px, 0, pz), "rotation": [-90, 0, 0],
            "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 0.25, "center": [0, 0, -r(depth)]},
                           {"type": "HolderObject"}],
            "children": [{"name": "Pin", "position": v3(0, 0, 0.02 + PIECE_HEIGHT + 0.03), "rotation": [90, 0, 0],
                          "components": [mesh({"kind": "cylinder", "radius": 0.13, "height": 0.06}, "Pin")]}]})
        self.children.append({
            "name": f"Shape_{name}", "tag": "ShapeObject",
            "position": v3(px, 0.02 + PIECE_HEIGHT / 2, pz), "rotation": [0, (-90 * turns) % 360, 0],
            "components": [{"type": "Rigidbody", "mass": 1, "isKinematic": True,
                            "constraints": "FreezePositionX|FreezePositionZ|FreezeRotation"},
                           {"type": "ShapeObject", "connectedHolder": f"Level/Holder_{name}"}],
            "children": cells})

    def camera_volume(self, name, at, size, target, duration=0.8):
        x, z = at
        self.model["cameras"].append({"name": name, "at": (x, z), "size": tuple(size)})
        self.children.append({
            "name": name, "position": v3(x, LINE_Y, z),
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": [r(size[0]), 1, r(size[1])]},
                           {"type": "CameraVolume", "camTargetPos": v3(*target),
                            "camTweenSettings": {"duration": duration, "ease": "InOutSine"}}]})

    def first_view(self, position):
        """The level's own first view: the main camera starts at `position` (for a board that the game
        scene's camera does not frame whole)."""
        self.children.append({"name": "FirstView", "components": [{"type": "LevelCamera", "position": v3(*position)}]})

    def build(self):
        level = {"type": "Level", "Moves": self.moves}
        if self.tutorial is not None:
            level.update({"isTutorial": True, "tutorialIndex": self.tutorial})
        root = {"name": "Level",
                "components": [level],
                "children": self.board() + ([{"name": "Slots", "children": self.slots}] if self.slots else [])
                + self.children}
        if self.comment:
            root = {"$comment": self.comment, **root}
        return root
