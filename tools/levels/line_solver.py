"""Line-puzzle level solver: the routes each line can take, and the orders of moves that win a level.

    from line_solver import solve
    result = solve(lv)          # lv: a line_parts.LineLevel, after its builders ran (it reads lv.model)

The model is logical, in the board's plane (world x, z), and follows the game's rules:
- A line runs from its base round the blocks and posts it wraps (the "Obstacle" layer), its bend points
  BEND_OFFSET outside their corners. Between two states it is the shortest path of its class: a route
  is a taut path over the corners of the blocks grown by BEND_OFFSET (a visibility graph; at every
  bend the whole grown block lies on the inside of the turn).
- Its handle (a sphere of HANDLE_RADIUS) travels the same route grown by HANDLE_RADIUS; it is stopped
  by blocks, posts, plain walls, shut gates, a key still in place and pieces still on the board.
- A handle let go within SNAP_REACH of a free end point of its colour snaps onto it: the line may be
  up to SNAP_REACH short of it at the release, so a route fits its length limit when its length less
  its last leg's share of that reach is within the limit.
- Taking an end point opens what it opens; the base becomes valid (one move) only with every post of
  its own lit: a post is lit when a point of the line (base, bend point, handle) lies within
  POST_REACH of it. Taking an end point with a post unlit spends no move and leaves the end point taken.
- A line may not cross a line at rest (a crossing breaks that one and spends a move: never part of a
  good plan; with `crossing=False` the rule is lifted, to learn whether a level needs it).
- A handle of a lock's colour that reaches the key opens the lock (no move). A tap turns a piece a
  quarter turn (one move); a piece in its slot's turn over open doors drops.
- A ball drops when every panel under it is open. The level is won when the counted things that fell
  reach the number of shape pieces (at least one).

`solve` returns the fewest moves, the winning plans up to a bound (each a list of steps), the search's
size, and for each thing a level can teach whether some winning plan within the budget avoids it.
"""
import heapq
import itertools
import math

from order_runs import free_runs

BEND_OFFSET = 0.2        # a bend point lies this far outside the wrapped block
HANDLE_RADIUS = 0.34     # the handle in play (0.25, scaled by 1.37)
PIECE_CELL = 0.8
KEY_SIZE = 0.5
POST_SIZE = 0.36
POST_REACH = 1.0
SNAP_REACH = 2.0
LENGTH_MARGIN = 0.25     # a route this close to its limit is too close to tell: the level must not rely on it
MAX_BENDS = 6
FRAME_MARGIN = 0.6       # the dark frame round the board
PLAN_LIMIT = 4000

TEACHABLE = ("wrap", "posts", "length", "crossing", "gate", "lock", "camera", "mixed")


class Box:
    __slots__ = ("name", "x0", "z0", "x1", "z1", "kind")

    def __init__(self, name, at, size, kind, grow=0.0):
        self.name, self.kind = name, kind
        hx, hz = size[0] / 2 + grow, size[1] / 2 + grow
        self.x0, self.x1, self.z0, self.z1 = at[0] - hx, at[0] + hx, at[1] - hz, at[1] + hz

    def grown(self, d):
        b = Box(self.name, (0, 0), (0, 0), self.kind)
        b.x0, b.x1, b.z0, b.z1 = self.x0 - d, self.x1 + d, self.z0 - d, self.z1 + d
        return b

    def corners(self):
        return [(self.x0, self.z0), (self.x1, self.z0), (self.x1, self.z1), (self.x0, self.z1)]

    def inside(self, p, eps=1e-6):
        return self.x0 + eps < p[0] < self.x1 - eps and self.z0 + eps < p[1] < self.z1 - eps

    def centre(self):
        return ((self.x0 + self.x1) / 2, (self.z0 + self.z1) / 2)

    def cut_by(self, a, b, eps=1e-6):
        """Whether the segment a-b passes through the box's inside (touching its edge does not count)."""
        x0, x1, z0, z1 = self.x0 + eps, self.x1 - eps, self.z0 + eps, self.z1 - eps
        t0, t1 = 0.0, 1.0
        dx, dz = b[0] - a[0], b[1] - a[1]
        for p, q in ((-dx, a[0] - x0), (dx, x1 - a[0]), (-dz, a[1] - z0), (dz, z1 - a[1])):
            if abs(p) < 1e-12:
                if q <= 0:
                    return False
                continue
            t = q / p
            if p < 0:
                t0 = max(t0, t)
            else:
                t1 = min(t1, t)
            if t0 >= t1:
                return False
        return t1 - t0 > 1e-9


def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def segments_cross(a, b, c, d):
    d1, d2, d3, d4 = cross(c, d, a), cross(c, d, b), cross(a, b, c), cross(a, b, d)
    return ((d1 > 1e-9 and d2 < -1e-9) or (d1 < -1e-9 and d2 > 1e-9)) and \
           ((d3 > 1e-9 and d4 < -1e-9) or (d3 < -1e-9 and d4 > 1e-9))


def polylines_cross(p, q):
    return any(segments_cross(a, b, c, d) for a, b in zip(p, p[1:]) for c, d in zip(q, q[1:]))


def length(path):
    return sum(math.dist(a, b) for a, b in zip(path, path[1:]))


class Route:
    """One way a line can lie from its base to a target: the line's points and the handle's path."""

    def __init__(self, base, target, points, corners, handle_path):
        self.base, self.target, self.points, self.corners = base, target, points, corners
        self.handle_path = handle_path
        self.length = length(points)
        last = math.dist(points[-2], points[-1])
        self.release_length = self.length - min(last, SNAP_REACH - 0.01) if target[0] == "end" else self.length
        self.bends = len(points) - 2

    def describe(self):
        return " > ".join(f"({x:.2f}, {z:.2f})" for x, z in self.points)


class Model:
    """The level's logical model, read from LineLevel.model."""

    def __init__(self, lv):
        m = lv.model
        self.name = lv.name
        self.moves = lv.moves
        self.bases = m["bases"]
        self.obstacles = [Box(o["name"], o["at"], o["size"], "block") for o in m["obstacles"]]
        for b in self.bases:
            for i, p in enumerate(b["pillars"]):
                self.obstacles.append(Box(f'{b["name"]}/Pillar{i}', p, (POST_SIZE, POST_SIZE), "post"))
        self.walls = [Box(w["name"], w["at"], w["size"], "wall") for w in m["walls"]]
        self.doors = {d["name"]: d for d in m["doors"]}
        self.gates = {d["name"]: Box(d["name"], d["at"], d["size"], "gate") for d in m["doors"] if d["kind"] == "gate"}
        self.locks = m["locks"]
        if len(self.locks) > 1:
            raise ValueError(f"{self.name}: the line solver models one lock a level")
        self.key = Box("Key", self.locks[0]["key"], (KEY_SIZE, KEY_SIZE), "key") if self.locks else None
        self.balls = m["balls"]
        self.pieces = m["pieces"]
        self.cameras = [Box(c["name"], c["at"], c["size"], "camera") for c in m["cameras"]]
        # What holds each ball: the panels (doors, the lock) whose area covers its cell.
        self.ball_panels = []
        for ball in self.balls:
            held = [d["name"] for d in m["doors"] if d["kind"] == "trapdoor" and self._covers(d, ball["at"])]
            held += ["lock:" + lk["name"] for lk in self.locks if math.dist(lk["at"], ball["at"]) < 0.01]
            if not held:
                raise ValueError(f"{self.name}: nothing holds {ball['name']}")
            self.ball_panels.append(held)
        self.piece_doors = []
        for p in self.pieces:
            cells = [(p["pivot"][0] + dx, p["pivot"][1] + dz) for dx, dz in p["solved"]]
            self.piece_doors.append([d["name"] for d in m["doors"] if d["kind"] == "trapdoor"
                                     and any(self._covers(d, c) for c in cells)])
        self.target_count = max(1, len(self.pieces))
        # Where a finger can take a handle: the board and its dark frame (past it lies the screen's edge).
        self.reach = Box("reach", (0, 0), (lv.width + 2 * FRAME_MARGIN, lv.height + 2 * FRAME_MARGIN), "reach")
        self.line_boxes = [o.grown(BEND_OFFSET) for o in self.obstacles]

    @staticmethod
    def _covers(door, cell):
        (x, z), (sx, sz) = door["at"], door["size"]
        return abs(cell[0] - x) < sx / 2 and abs(cell[1] - z) < sz / 2

    def piece_cells(self, i, turns_done):
        p = self.pieces[i]
        out = []
        for c in p["solved"]:
            dx, dz = c
            for _ in range((turns_done - p["turns"]) % 4):
                dx, dz = dz, -dx
            out.append((p["pivot"][0] + dx, p["pivot"][1] + dz))
        return out


def routes_for(model, bi, target, target_point, unlimited=False):
    """Every taut route of base `bi` to `target_point` within its length (all of them when unlimited)."""
    base = model.bases[bi]
    start = base["at"]
    solid = model.obstacles
    verts = []
    for k, b in enumerate(model.line_boxes):
        for ci, c in enumerate(b.corners()):
            if not any(o.inside(c) for o in solid):
                verts.append((k, ci, c))
    limit = math.inf if unlimited else base["max_length"] + SNAP_REACH + LENGTH_MARGIN

    def clear(a, b):
        # The line's casts meet the colliders themselves; its bend points stand off them.
        return not any(o.cut_by(a, b) for o in solid)

    def wraps(prev, k, c):
        # A bend is made where the swinging line meets a block: the line to it touches the block,
        # which lies wholly on one side of it.
        sides = [cross(prev, c, q) for q in solid[k].corners()]
        return all(v >= -1e-7 for v in sides) or all(v <= 1e-7 for v in sides)

    def inward(prev, k, c, nxt):
        # ... and the line turns round it there: the block is on the inside of the turn.
        turn = cross(prev, c, nxt)
        return abs(turn) > 1e-9 and (turn > 0) == (cross(prev, c, solid[k].centre()) > 0)

    def stays(prev, k, c, nxt):
        # The newest bend goes only when the handle is back in its quadrant about the block it was
        # made for and the line past it is clear; older bends stay (the game tests only the newest).
        o = solid[k].centre()
        same = (c[0] - o[0]) * (nxt[0] - o[0]) > 0 and (c[1] - o[1]) * (nxt[1] - o[1]) > 0
        return not (same and clear(prev, nxt))

    found = []

    def extend(path, corners, used, dist):
        here = path[-1]
        if clear(here, target_point) and (not corners or (inward(path[-2], corners[-1][0], here, target_point)
                                                          and stays(path[-2], corners[-1][0], here, target_point))):
            if dist + math.dist(here, target_point) <= limit:
                found.append((path + [target_point], list(corners)))
        if len(corners) >= MAX_BENDS:
            return
        for k, ci, c in verts:
            if (k, ci) in used or not clear(here, c) or not wraps(here, k, c):
                continue
            d = dist + math.dist(here, c)
            if d + math.dist(c, target_point) > limit:
                continue
            if corners and not inward(path[-2], corners[-1][0], here, c):
                continue
            used.add((k, ci))
            corners.append((k, ci))
            path.append(c)
            extend(path, corners, used, d)
            path.pop()
            corners.pop()
            used.discard((k, ci))

    extend([start], [], set(), 0.0)
    out = []
    for pts, corners in found:
        r = Route(bi, target, pts, corners, [base["handle"]] + pts[1:])
        if unlimited or r.release_length <= base["max_length"]:
            out.append(r)
    return out


def ambiguous_routes(model, routes):
    return [r for r in routes if abs(r.release_length - model.bases[r.base]["max_length"]) < LENGTH_MARGIN]


class Solver:
    def __init__(self, lv, crossing=True, unlimited=False):
        self.m = m = Model(lv)
        self.crossing = crossing
        self.routes = []   # per base: list of routes (to end points and to the key)
        for bi, b in enumerate(m.bases):
            rs = []
            for bj, other in enumerate(m.bases):
                if other["color"] == b["color"]:
                    rs += routes_for(m, bi, ("end", bj), other["end"], unlimited)
            if m.key is not None and m.locks[0]["color"] == b["color"]:
                kx, kz = m.locks[0]["key"]
                rs += routes_for(m, bi, ("key", 0), (kx, kz), unlimited)
            self.routes.append(rs)
        self.states_seen = 0

    # state: (bases, lock_open, pieces, balls_dropped, count)
    #   bases: per base (status, route index): status "free", "valid", "claimed", "rest" (at the key)
    #   pieces: per piece the turns done, or None once dropped
    def start(self):
        m = self.m
        return (tuple(("free", -1) for _ in m.bases), False, tuple(0 for _ in m.pieces),
                frozenset(), 0)

    def open_panels(self, state):
        bases, lock_open = state[0], state[1]
        out = set()
        for bi, (status, ri) in enumerate(bases):
            if status in ("valid", "claimed"):
                tgt = self.routes[bi][ri].target
                opens = self.m.bases[tgt[1]]["opens"]
                if opens:
                    out.add(opens)
        if lock_open:
            out.add("lock:" + self.m.locks[0]["name"])
        return out

    def blockers(self, state):
        """What stops a handle in `state` besides the blocks and posts: walls, shut gates, the key
        while the lock is shut, the pieces still on the board."""
        m = self.m
        opened = self.open_panels(state)
        out = list(m.walls)
        out += [g for n, g in m.gates.items() if n not in opened]
        if m.key is not None and not state[1]:
            out.append(m.key)
        for i, t in enumerate(state[2]):
            if t is not None:
                out += [Box("piece", c, (PIECE_CELL, PIECE_CELL), "piece") for c in m.piece_cells(i, t)]
        return out

    def handle_passes(self, r, blockers):
        """Whether the handle fits along the route: no blocker across it, and no gap on the way that
        is narrower than the handle (a line fits through gaps that its handle does not)."""
        pts = r.points
        if not all(self.m.reach.inside(p, 0) for p in pts):
            return False
        for a, b in zip(pts, pts[1:]):
            seg = math.dist(a, b)
            d = ((b[0] - a[0]) / seg, (b[1] - a[1]) / seg) if seg > 0 else (0.0, 0.0)
            n = max(1, int(seg / 0.1))
            for i in range(n + 1):
                p = (a[0] + (b[0] - a[0]) * i / n, a[1] + (b[1] - a[1]) * i / n)
                if math.dist(p, r.points[0]) < 0.6:
                    continue   # the handle starts beside its ring
                left = right = math.inf
                for o in itertools.chain(self.m.obstacles, blockers):
                    q = (min(max(p[0], o.x0), o.x1), min(max(p[1], o.z0), o.z1))
                    dist = math.dist(p, q)
                    if o.kind == "key" and r.target[0] == "key":
                        continue
                    if o.kind not in ("block", "post") and dist < HANDLE_RADIUS - 0.1:
                        return False
                    side = d[0] * (q[1] - p[1]) - d[1] * (q[0] - p[0])
                    if side >= 0:
                        left = min(left, dist)
                    else:
                        right = min(right, dist)
                if left + right < 2 * HANDLE_RADIUS - 0.04:
                    return False
        return True

    def route_open(self, state, bi, ri, blockers):
        r = self.routes[bi][ri]
        if not self.handle_passes(r, blockers):
            return False
        if self.crossing:
            for bj, (status, rj) in enumerate(state[0]):
                if bj != bi and status != "free" and polylines_cross(r.points, self.routes[bj][rj].points):
                    return False
        return True

    def lights_posts(self, r):
        posts = self.m.bases[r.base]["pillars"]
        return all(any(math.dist(p, q) < POST_REACH for q in r.points) for p in posts)

    def settle(self, bases, lock_open, pieces, balls, count):
        """Balls whose panels are all open drop."""
        state = (bases, lock_open, pieces, balls, count)
        opened = self.open_panels(state)
        for i, held in enumerate(self.m.ball_panels):
            if i not in balls and all(h in opened for h in held):
                balls = balls | {i}
                count += 1
        return (bases, lock_open, pieces, balls, count)

    def won(self, state):
        return state[4] >= self.m.target_count

    def actions(self, state):
        """(cost, step, next state) for every move from `state`."""
        m = self.m
        bases, lock_open, pieces, balls, count = state
        blockers = self.blockers(state)
        taken = {self.routes[bi][ri].target for bi, (s, ri) in enumerate(bases) if s in ("valid", "claimed")}
        for bi, (status, _) in enumerate(bases):
            if status not in ("free", "rest"):
                continue
            for ri, r in enumerate(self.routes[bi]):
                if r.target[0] == "end" and r.target in taken:
                    continue
                if r.target[0] == "key" and lock_open:
                    continue
                if not self.route_open(state, bi, ri, blockers):
                    continue
                nb = list(bases)
                if r.target[0] == "key":
                    nb[bi] = ("rest", ri)
                    yield 0, ("bump", bi, ri), self.settle(tuple(nb), True, pieces, balls, count)
                    continue
                lit = self.lights_posts(r)
                nb[bi] = ("valid" if lit else "claimed", ri)
                yield (1 if lit else 0), ("drag", bi, ri), self.settle(tuple(nb), lock_open, pieces, balls, count)
        opened = self.open_panels(state)
        for i, t in enumerate(pieces):
            if t is None:
                continue
            p = m.pieces[i]
            nt = t + 1
            np_ = list(pieces)
            ncount = count
            if nt % 4 == p["turns"] % 4 and all(d in opened for d in m.piece_doors[i]):
                np_[i] = None
                ncount += 1 if p["counts"] else 0
            else:
                np_[i] = nt % 4
            yield 1, ("tap", i), self.settle(bases, lock_open, tuple(np_), balls, ncount)

    def fewest(self):
        start = self.settle(*self.start())
        best = {start: 0}
        heap = [(0, 0, start)]
        tie = itertools.count(1)
        while heap:
            cost, _, s = heapq.heappop(heap)
            if cost > best.get(s, math.inf):
                continue
            self.states_seen += 1
            if self.won(s):
                return cost
            for c, _, n in self.actions(s):
                if cost + c < best.get(n, math.inf):
                    best[n] = cost + c
                    heapq.heappush(heap, (cost + c, next(tie), n))
        return None

    def plans(self, budget):
        """Every winning plan spending at most `budget` moves (up to PLAN_LIMIT), each a list of
        (step, state after it), ending at the first won state."""
        out = []

        def walk(s, spent, steps):
            if len(out) >= PLAN_LIMIT:
                return
            if self.won(s):
                out.append(list(steps))
                return
            for c, step, n in self.actions(s):
                if spent + c > budget or n == s:
                    continue
                steps.append((step, n))
                walk(n, spent + c, steps)
                steps.pop()

        walk(self.settle(*self.start()), 0, [])
        return out

    def reachable(self, budget):
        """Every state reachable within `budget` moves."""
        start = self.settle(*self.start())
        seen = {start: 0}
        stack = [start]
        while stack:
            s = stack.pop()
            if self.won(s):
                continue
            for c, _, n in self.actions(s):
                if seen[s] + c <= budget and seen[s] + c < seen.get(n, math.inf):
                    seen[n] = seen[s] + c
                    stack.append(n)
        return seen

    def step_text(self, step):
        kind = step[0]
        if kind == "tap":
            return f"tap {self.m.pieces[step[1]]['name']}"
        bi, ri = step[1], step[2]
        r = self.routes[bi][ri]
        what = "the key" if r.target[0] == "key" else f"{self.m.bases[r.target[1]]['name']}'s end point"
        return f"{kind} {self.m.bases[bi]['name']} to {what} via {r.describe()}"


class Result:
    pass


def solve(lv, teaches=(), budget=None):
    s = Solver(lv)
    res = Result()
    res.solver = s
    res.name = lv.name
    res.budget = lv.moves if budget is None else budget
    res.fewest = s.fewest()
    if res.fewest is None:
        raise ValueError(f"{lv.name}: the line solver finds no way to win")
    res.routes = sum(len(r) for r in s.routes)
    res.ambiguous = [r for rs in s.routes for r in ambiguous_routes(s.m, rs)]
    plans = s.plans(res.budget)
    res.plans = plans
    res.plan_count = len(plans)
    res.plan_sets = len({frozenset(st for st, _ in p) for p in plans})
    res.states = len(s.reachable(res.budget))
    res.fewest_plans = [p for p in plans if sum(1 for _ in p) and plan_cost(s, p) == res.fewest]
    res.avoids = {}
    for t in teaches:
        res.avoids[t] = avoiding_plan(lv, s, plans, t, res.budget)
    # The goal panel counts every base until it is valid and every piece until it drops: a win with
    # one of them left shows work left; a state with none left but no win shows none.
    def left(state):
        return sum(b[0] != "valid" for b in state[0]) + sum(t is not None for t in state[2])

    res.won_with_work_left = next((p for p in plans if left(p[-1][1])), None)
    res.done_but_not_won = next((st for st in s.reachable(res.budget) if not left(st) and not s.won(st)), None)
    return res


def plan_cost(s, plan):
    cost = 0
    state = s.settle(*s.start())
    for step, nxt in plan:
        for c, st, n in s.actions(state):
            if st == step:
                cost += c
                break
        state = nxt
    return cost


def avoiding_plan(lv, s, plans, thing, budget):
    """A winning plan within the budget that does without `thing`, or None."""
    m = s.m
    if thing == "wrap":
        for p in plans:
            if all(s.routes[st[1]][st[2]].bends == 0 for st, _ in p if st[0] != "tap"):
                return p
        return None
    if thing == "posts":
        for p in plans:
            if any(st[0] == "drag" and not s.lights_posts(s.routes[st[1]][st[2]]) for st, _ in p):
                return p
        return None
    if thing == "gate":
        for p in plans:
            if not any(g in s.open_panels(n) for _, n in p for g in m.gates):
                return p
        return None
    if thing == "lock":
        for p in plans:
            if not any(st[0] == "bump" for st, _ in p):
                return p
        return None
    if thing == "camera":
        for p in plans:
            if not any(any(c.cut_by(a, b) for c in m.cameras for a, b in zip(s.routes[st[1]][st[2]].handle_path,
                                                                                 s.routes[st[1]][st[2]].handle_path[1:]))
                       for st, _ in p if st[0] != "tap"):
                return p
        return None
    if thing == "mixed":
        for p in plans:
            kinds = {st[0] for st, _ in p}
            if "tap" not in kinds or not kinds & {"drag", "bump"}:
                return p
        return None
    if thing in ("length", "crossing"):
        # The rule is taught when lifting it lets a plan win that the rule forbids: a plan the player
        # may try first and see fail.
        free = Solver(lv, crossing=(thing != "crossing"), unlimited=(thing == "length"))
        loose = free.plans(budget)
        ruled = {tuple(describe_plan(s, p)) for p in plans}
        extra = [p for p in loose if tuple(describe_plan(free, p)) not in ruled]
        return None if extra else (plans[0] if plans else ["no plan"])
    raise ValueError(f"{lv.name}: nothing called {thing!r} to teach (one of {', '.join(TEACHABLE)})")


def describe_plan(s, plan):
    out = []
    for st, _ in plan:
        if st[0] == "tap":
            out.append(("tap", st[1]))
        else:
            r = s.routes[st[1]][st[2]]
            out.append((st[0], st[1], r.target, tuple(r.corners)))
    return out


def snap_leaks(lv):
    """Points a handle can rest at within SNAP_REACH of an end point whose straight way to it is cut by
    something solid: let go there, the handle would snap through it. A level keeps its end points'
    reach clear of them, so that no wall, gate, key or piece can be passed by a snap."""
    m = Model(lv)
    # Blocks and posts are wrapped by the snap's own line update; what a snap must not pass is what
    # stops handles only: walls, gates, the key, pieces in the turns before their slot's.
    solids = list(m.walls) + list(m.gates.values()) + ([m.key] if m.key else [])
    for i, p in enumerate(m.pieces):
        for t in range(p["turns"] if not m.piece_doors[i] else 4):
            solids += [Box(p["name"], c, (PIECE_CELL, PIECE_CELL), "piece") for c in m.piece_cells(i, t)]
    out = []
    for b in m.bases:
        ex, ez = b["end"]
        for ring in (0.6, 1.0, 1.4, 1.8, 1.95):
            for k in range(32):
                a = 2 * math.pi * k / 32
                p = (ex + ring * math.cos(a), ez + ring * math.sin(a))
                if any(o.grown(HANDLE_RADIUS - 0.05).inside(p) for o in solids):
                    continue
                cut = next((o for o in solids if o.cut_by(p, (ex, ez))), None)
                if cut is not None:
                    out.append((b["name"], p, cut.name))
    return out


def step_actor(lv, step):
    """Who a generator's solution step moves: ("base", index) for a drag (the base whose handle it
    starts on), ("piece", index) for a tap (the piece whose pivot it taps)."""
    m = lv.model
    if step[0] == "tap":
        x, z = step[1]
        return ("piece", min(range(len(m["pieces"])), key=lambda i: math.dist(m["pieces"][i]["pivot"], (x, z))))
    x, z = step[1][0]
    return ("base", min(range(len(m["bases"])), key=lambda i: math.dist(m["bases"][i]["handle"], (x, z))))


def order_groups(lv, steps):
    """The recorded solution's steps cut into runs that may be played in any order: a list of lists of
    step indices, in order. A run of steps is free when every order of them, after the steps before
    it, is the start of a winning plan within the budget that the solver finds (a drag and a key bump
    of one base stay in their order)."""
    res = solve(lv)
    orders = set()
    for plan in res.plans:
        seq = []
        for st, _ in plan:
            seq.append(("piece", st[1]) if st[0] == "tap" else ("base", st[1]))
        orders.add(tuple(seq))
    actors = [step_actor(lv, s) for s in steps]
    prefixes = {o[:k] for o in orders for k in range(len(o) + 1)}
    return free_runs(actors, lambda before, run, after: tuple(actors[k] for k in before + run) in prefixes)
