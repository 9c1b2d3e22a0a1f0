"""Writes a level's plan: its proven solution as named steps, the file the game's hints show from.

    import plans
    plans.write(output, ROOT, name, level, steps)

`output` is the generator's Outputs.write (so that --check covers plans too), `level` the level's root
object exactly as written to assets/levels/NAME.json, and `steps` the solution on the board (world x, z):

    ("tap", (x, z))                 a tap on a piece (best on its pivot cell)
    ("drag", [(x, z), ...])         press on a handle at the first point, move through the others, let go
    ("drag", [(x, z), ...], moves)  on the last; moves = 0: no end point is taken (a key-only drag)
    ("any", [step, ...])            steps that the player may make in any order

The plan goes to assets/levels/plans/NAME.json:

    {"level": "levels/NAME.json",
     "steps": [{"tap": "Shapes/Shape_A"},
               {"drag": "Base_red/Handle", "endPoint": "Base_red/EndPoint", "key": "Lock/Keys/Key",
                "path": [[x, z], ...]},
               {"anyOrder": [step, ...]}]}

Names are object paths below the level's root object. A drag names its handle, the end point it lets go
on (an end point of the handle's colour within the snap reach of its last point; absent for a drag that
spends no move) and the key of a lock that its path bumps, if any. A step that names nothing the level
holds stops the generator with the level and the step.
"""
import json
import math
import os
import sys

END_POINT_REACH = 2.0     # a handle let go within this of a free end point of its colour snaps onto it
HANDLE_PICK = 0.6         # a drag's first point lies on its handle
PIECE_PICK = 0.6          # a tap's point lies on a cell of its piece
KEY_BUMP = 0.75           # a path that passes this close to a key bumps it (handle radius + half the key)


# ---- world poses of the level's objects ----

def _rotation(euler):
    """Rotation matrix of Euler degrees (x, y, z): yaw about y, then pitch about x, then roll about z
    (the roll acts first)."""
    x, y, z = (math.radians(a) for a in euler)
    cx, sx, cy, sy, cz, sz = math.cos(x), math.sin(x), math.cos(y), math.sin(y), math.cos(z), math.sin(z)
    ry = [[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]]
    rx = [[1, 0, 0], [0, cx, -sx], [0, sx, cx]]
    rz = [[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]]
    return _mul(_mul(ry, rx), rz)


def _mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def _apply(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


def _objects(level):
    """Every object of the level by its path below the root: (object, world position, basis)."""
    out = {}

    def walk(obj, prefix, origin, basis):
        for child in obj.get("children", []):
            if "name" not in child:
                continue
            pos = child.get("position", [0, 0, 0])
            scale = child.get("scale", [1, 1, 1])
            world = [o + d for o, d in zip(origin, _apply(basis, pos))]
            rot = _mul(basis, _rotation(child.get("rotation", [0, 0, 0])))
            scaled = [[rot[i][j] * scale[j] for j in range(3)] for i in range(3)]
            path = prefix + child["name"]
            out[path] = (child, world, scaled)
            walk(child, path + "/", world, scaled)

    walk(level, "", level.get("position", [0, 0, 0]), _rotation(level.get("rotation", [0, 0, 0])))
    return out


def _component(obj, type_name):
    return next((c for c in obj.get("components", []) if c.get("type") == type_name), None)


def _local(ref, root_name):
    """A reference as the level file writes it ("Level/Base_red/Handle:Handle") as a path below the root."""
    path = ref.split(":")[0]
    prefix = root_name + "/"
    return path[len(prefix):] if path.startswith(prefix) else path


def _xz(world):
    return (world[0], world[2])


def _segment_distance(p, a, b):
    ax, az = a
    bx, bz = b
    dx, dz = bx - ax, bz - az
    length2 = dx * dx + dz * dz
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((p[0] - ax) * dx + (p[1] - az) * dz) / length2))
    return math.dist(p, (ax + dx * t, az + dz * t))


def _path_distance(p, path):
    if len(path) == 1:
        return math.dist(p, path[0])
    return min(_segment_distance(p, a, b) for a, b in zip(path, path[1:]))


def _round(v):
    return round(v, 3) + 0.0   # no "-0.0"


# ---- resolving the steps ----

class _Level:
    def __init__(self, name, level):
        self.name = name
        self.objects = _objects(level)
        root = level.get("name", "Level")
        self.bases = {}      # handle path -> (colour key, [end point paths of that colour])
        by_color = {}
        for path, (obj, _, _) in self.objects.items():
            base = _component(obj, "ColorBase")
            if base:
                color = base.get("baseMaterial")
                by_color.setdefault(color, []).append(_local(base["endPoint"], root))
                self.bases[_local(base["handle"], root)] = color
        self.end_points = by_color
        self.keys = [_local(lock["keyOBJ"], root) for obj, _, _ in self.objects.values()
                     if (lock := _component(obj, "LockMechanic"))]
        self.shapes = [path for path, (obj, _, _) in self.objects.items() if _component(obj, "ShapeObject")]
        # Where each handle rests as the steps go: a drag leaves it where it let go (on its end point
        # once it snaps), and the next drag of it starts there.
        self.resting = {h: self.at(h) for h in self.bases if h in self.objects}
        self.opened = set()

    def fail(self, what):
        sys.exit(f"{self.name}: plan: {what}")

    def at(self, path):
        return _xz(self.objects[path][1])

    def tap(self, point):
        best = None
        for shape in self.shapes:
            spots = [self.at(shape)] + [self.at(p) for p in self.objects if p.startswith(shape + "/Cell")]
            d = min(math.dist(point, s) for s in spots)
            if d < PIECE_PICK and (best is None or d < best[0]):
                best = (d, shape)
        if best is None:
            self.fail(f"the tap at {point} is on no piece")
        return {"tap": best[1]}

    def drag(self, path, moves):
        if len(path) < 2:
            self.fail(f"the drag {path} has fewer than two points")
        picked = [(math.dist(path[0], at), h) for h, at in self.resting.items()]
        picked = [p for p in picked if p[0] < HANDLE_PICK]
        if not picked:
            self.fail(f"the drag from {path[0]} starts on no handle (where the steps before leave them)")
        handle = min(picked)[1]
        step = {"drag": handle}
        if moves != 0:
            ends = [(math.dist(path[-1], self.at(e)), e) for e in self.end_points[self.bases[handle]]
                    if e in self.objects]
            ends = [e for e in ends if e[0] < END_POINT_REACH]
            if not ends:
                self.fail(f"the drag of {handle} lets go at {path[-1]}, near no end point of its colour")
            step["endPoint"] = min(ends)[1]
        self.resting[handle] = self.at(step["endPoint"]) if "endPoint" in step else path[-1]
        # A lock opens once: a key that an earlier step bumped is gone.
        bumped = [k for k in self.keys if k in self.objects and k not in self.opened
                  and _path_distance(self.at(k), path) < KEY_BUMP]
        if bumped:
            step["key"] = min(bumped, key=lambda k: _path_distance(self.at(k), path))
            self.opened.add(step["key"])
        if moves == 0 and "key" not in step:
            self.fail(f"the drag of {handle} takes no end point and bumps no key: it does nothing")
        step["path"] = [[_round(x), _round(z)] for x, z in path]
        return step

    def step(self, step):
        kind = step[0]
        if kind == "tap":
            return self.tap(tuple(step[1]))
        if kind == "drag":
            return self.drag([tuple(p) for p in step[1]], step[2] if len(step) > 2 else 1)
        if kind == "any":
            inner = [self.step(s) for s in step[1]]
            if any("anyOrder" in s for s in inner):
                self.fail("an any-order group inside another")
            return {"anyOrder": inner}
        self.fail(f"unknown step kind {kind!r}")


def grouped(steps, runs):
    """`steps` with each run of `runs` (lists of step indices, in order, as the solvers' order_groups
    cut them) longer than one step turned into an ("any", [...]) group."""
    return [steps[r[0]] if len(r) == 1 else ("any", [steps[i] for i in r]) for r in runs]


def plan(name, level, steps):
    """The plan of level `name` (its root object `level`) as a dict."""
    lv = _Level(name, level)
    return {"level": f"levels/{name}.json", "steps": [lv.step(s) for s in steps]}


def plan_path(root, name):
    return os.path.join(root, "assets", "levels", "plans", name + ".json")


def write(output, root, name, level, steps):
    """Writes (or, with the generator's --check, compares) assets/levels/plans/NAME.json."""
    p = plan(name, level, steps)
    # One step a line: a plan reads as the list of moves it is.
    lines = ",\n  ".join(json.dumps(s) for s in p["steps"])
    output(plan_path(root, name), f'{{"level": {json.dumps(p["level"])},\n "steps": [\n  {lines}]}}\n')
