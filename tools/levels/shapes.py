"""Shape-puzzle level model: pieces on a grid, quarter turns about a pivot cell, strike and drop rules.

The geometry matches the level files that make_levels.py writes: cells are boxes CELL_SIZE wide on a
1-unit grid, a holder turns its piece about the pivot cell's centre, a turn follows the out-quadratic
ease over 0.35 s sampled at the frames the game steps (1/60 s), and a turn strikes when a turning cell
comes within STRIKE_MARGIN of a cell of another piece still on the board.

A player who knows the answer taps briskly: TAP_GAP_FRAMES after the previous tap, just after its turn
has ended. A piece that the previous tap dropped has then only begun to fall: for the first
falling_frames() frames of the next turn it is still in the band of the pieces on the board, and a turn
that sweeps its slot then strikes it. The solver counts such a turn as a strike, so the recorded
solution wins at that pace, and at any slower one.
"""
import math
from collections import deque
from dataclasses import dataclass, field

from order_runs import free_runs

CELL_SIZE = 0.8
STRIKE_MARGIN = 0.04      # boxes closer than this count as touching
CLEAR_MARGIN = 0.09       # a turn that passes closer than this but does not touch is ambiguous
TURN_FRAMES = 21          # 0.35 s at 60 frames per second
TAP_GAP_FRAMES = 24       # 0.4 s between the taps of a brisk player
GRAVITY = 30.0            # world units/s^2, as in assets/project.json
CELL_HEIGHT = 0.2         # thin pieces: a short fall takes a dropped piece out of the way
PIECE_LIFT = 0.02         # pieces rest just above the board, so resting pieces touch nothing
FALL_CLEARANCE = CELL_HEIGHT + PIECE_LIFT + 0.06   # drop after which a falling piece is below the band


def falling_frames():
    """Frames of a brisk next turn during which the piece dropped by the previous tap is still in the way.

    The dropped piece is set free when its turn ends (frame TURN_FRAMES after its tap) and falls from
    rest, one fixed step (1/60 s, semi-implicit Euler) per frame; the next turn's first frame is the
    frame of the next tap. One frame of slack covers the order of the updates within a frame.
    """
    dt = 1.0 / 60.0
    steps, v, drop = 0, 0.0, 0.0
    while drop < FALL_CLEARANCE:
        steps += 1
        v += GRAVITY * dt
        drop += v * dt
    return max(0, min(TURN_FRAMES, steps - (TAP_GAP_FRAMES - TURN_FRAMES) + 1))


def rotate(offset, turns):
    """One turn maps (dx, dz) to (dz, -dx): +90 degrees about world up."""
    dx, dz = offset
    for _ in range(turns % 4):
        dx, dz = dz, -dx
    return (dx, dz)


@dataclass
class Piece:
    name: str
    pivot: tuple            # grid cell (x, z) of the pivot, which never moves
    solved: list            # cell offsets from the pivot in the orientation that fits the slot
    turns_needed: int       # quarter turns from the starting orientation to the solved one (1..3)
    color: str = "#ff6b6b"

    def cells(self, turns_done):
        """Grid cells of the piece after `turns_done` clean turns from its start."""
        start = -self.turns_needed
        return [(self.pivot[0] + o[0], self.pivot[1] + o[1]) for o in
                (rotate(c, start + turns_done) for c in self.solved)]

    def slot(self):
        return [(self.pivot[0] + c[0], self.pivot[1] + c[1]) for c in self.solved]


def ease_out_quad(t):
    return 1 - (1 - t) * (1 - t)


def square_corners(cx, cz, angle):
    h = CELL_SIZE / 2
    c, s = math.cos(angle), math.sin(angle)
    out = []
    for ux, uz in ((-h, -h), (h, -h), (h, h), (-h, h)):
        out.append((cx + ux * c + uz * s, cz - ux * s + uz * c))
    return out


def separation(a, b):
    """Largest separating gap between two convex polygons along their edge normals (negative: overlap)."""
    best = -1e9
    for poly in (a, b):
        for i in range(len(poly)):
            x1, z1 = poly[i]
            x2, z2 = poly[(i + 1) % len(poly)]
            nx, nz = z2 - z1, -(x2 - x1)
            n = math.hypot(nx, nz)
            nx, nz = nx / n, nz / n
            pa = [x * nx + z * nz for x, z in a]
            pb = [x * nx + z * nz for x, z in b]
            gap = max(min(pb) - max(pa), min(pa) - max(pb))
            best = max(best, gap)
    return best


def turn_clearance(piece, turns_done, others, frames=TURN_FRAMES):
    """Smallest gap between the turning piece and the cells of `others` (lists of cells) over the first
    `frames` frames of the turn."""
    px, pz = piece.pivot
    offsets = [(x - px, z - pz) for x, z in piece.cells(turns_done)]
    static = [square_corners(x, z, 0) for cells in others for x, z in cells]
    least = 1e9
    for f in range(1, frames + 1):
        angle = (math.pi / 2) * ease_out_quad(f / TURN_FRAMES)
        c, s = math.cos(angle), math.sin(angle)
        for dx, dz in offsets:
            # Turning +angle about world up: (dx, dz) -> (dx c + dz s, -dx s + dz c).
            cx, cz = px + dx * c + dz * s, pz - dx * s + dz * c
            moving = square_corners(cx, cz, angle)
            for st in static:
                least = min(least, separation(moving, st))
    return least


@dataclass
class Level:
    name: str
    width: int
    height: int
    pieces: list
    spare_moves: int = 1
    tutorial: bool = False
    holes: set = field(default_factory=set)

    def __post_init__(self):
        self._gaps = {}
        for p in self.pieces:
            self.holes |= set(p.slot())

    def check(self):
        # Two slots that share a cell would put two tiles at one place on the board.
        slots = {}
        for p in self.pieces:
            for c in p.slot():
                if c in slots:
                    raise ValueError(f"{self.name}: the slots of {slots[c]} and {p.name} share the cell {c}")
                slots[c] = p.name
        seen = {}
        for p in self.pieces:
            for c in p.cells(0):
                if not (0 <= c[0] < self.width and 0 <= c[1] < self.height):
                    raise ValueError(f"{self.name}: {p.name} cell {c} is off the board")
                if c in seen:
                    raise ValueError(f"{self.name}: {p.name} overlaps {seen[c]} at {c}")
                seen[c] = p.name
            for turn in range(4):
                for c in p.cells(turn):
                    if not (0 <= c[0] < self.width and 0 <= c[1] < self.height):
                        raise ValueError(f"{self.name}: {p.name} would turn off the board at {c}")
            if all(c in self.holes for c in p.cells(0)):
                raise ValueError(f"{self.name}: {p.name} starts over holes")

    def unsupported(self, cell):
        """A cell over a hole, or off the board, has nothing under it."""
        return cell in self.holes or not (0 <= cell[0] < self.width and 0 <= cell[1] < self.height)

    def falling_gap(self, i, done, j):
        """Clearance of piece i turning from `done` against piece j just dropped into its slot."""
        key = ("falling", i, done % 4, j)
        if key not in self._gaps:
            frames = falling_frames()
            self._gaps[key] = turn_clearance(self.pieces[i], done, [self.pieces[j].slot()], frames) if frames else 1e9
        return self._gaps[key]

    def step(self, state, i, falling=None):
        """Taps piece i in `state` (tuple of turns done, None once dropped), briskly after the tap that
        dropped piece `falling` (None: no piece is falling). Returns (state, struck)."""
        p = self.pieces[i]
        done = state[i]
        if falling is not None and falling != i and self.falling_gap(i, done, falling) < CLEAR_MARGIN:
            return state, True
        gap = 1e9
        for j in range(len(state)):
            if j == i or state[j] is None:
                continue
            key = (i, done % 4, j, state[j] % 4)
            if key not in self._gaps:
                self._gaps[key] = turn_clearance(p, done, [self.pieces[j].cells(state[j])])
            gap = min(gap, self._gaps[key])
        if CLEAR_MARGIN > gap >= STRIKE_MARGIN:
            raise ValueError(f"{self.name}: turning {p.name} from {done} passes {gap:.3f} from a piece: "
                             "too close to tell a strike from a miss")
        if gap < STRIKE_MARGIN:
            return state, True
        done += 1
        new = list(state)
        new[i] = None if all(self.unsupported(c) for c in p.cells(done)) else done
        return tuple(new), False

    def taps(self, node):
        """(piece tapped, next node) for every tap from search node (turns done, piece falling) that
        strikes nothing: strikes are never useful."""
        s, falling = node
        for i, v in enumerate(s):
            if v is None or v >= 8:
                continue
            n, struck = self.step(s, i, falling)
            if not struck:
                yield i, (n, i if n[i] is None else None)

    def solve(self):
        """Shortest list of taps (piece indices) that drops every piece when tapped briskly. A search
        state is the turns done and the piece the last tap dropped, if any."""
        start = (tuple(0 for _ in self.pieces), None)
        prev = {start: None}
        queue = deque([start])
        while queue:
            node = queue.popleft()
            if all(v is None for v in node[0]):
                taps = []
                while prev[node] is not None:
                    node, i = prev[node]
                    taps.append(i)
                return list(reversed(taps))
            for i, nxt in self.taps(node):
                if nxt in prev:
                    continue
                prev[nxt] = (node, i)
                queue.append(nxt)
        raise ValueError(f"{self.name}: no solution")

    def wins(self, taps):
        """Whether tapping the pieces `taps` (indices) briskly, in this order, drops every piece and
        strikes nothing."""
        node = (tuple(0 for _ in self.pieces), None)
        for i in taps:
            nxt = dict(self.taps(node)).get(i)
            if nxt is None:
                return False
            node = nxt
        return all(v is None for v in node[0])

    def order_groups(self, taps):
        """The solution `taps` cut into runs that may be tapped in any order (order_runs.free_runs): a
        run taps distinct pieces, and every order of it, with the same taps before and after it, still
        wins (the same taps, so within the same budget)."""
        def wins(before, run, after):
            try:
                return self.wins([taps[k] for k in before + run + after])
            except ValueError:   # an order that turns a piece too close to another to tell
                return False
        return free_runs(taps, wins)

    def plans_within(self, budget):
        """(winning tap orders of at most `budget` taps, search nodes reachable within it, distinct
        sets of taps among the winning orders: how many taps of each piece, whatever their order)."""
        start = (tuple(0 for _ in self.pieces), None)
        counts = {start: {(0,) * len(self.pieces): 1}}
        seen = {start}
        wins, ways = 0, set()
        for _ in range(budget):
            nxt = {}
            for node, by_taps in counts.items():
                if all(v is None for v in node[0]):
                    continue
                for i, n in self.taps(node):
                    for taps, orders in by_taps.items():
                        t = list(taps)
                        t[i] += 1
                        key = tuple(t)
                        nxt.setdefault(n, {})
                        nxt[n][key] = nxt[n].get(key, 0) + orders
            counts = nxt
            seen.update(nxt)
            for (s, _), by_taps in nxt.items():
                if all(v is None for v in s):
                    wins += sum(by_taps.values())
                    ways.update(by_taps)
        return wins, len(seen), len(ways)

    def strikes_in_naive_order(self):
        """How many taps of the naive order (each piece turned to its slot, first to last) strike."""
        s = tuple(0 for _ in self.pieces)
        strikes = 0
        for i, p in enumerate(self.pieces):
            for _ in range(p.turns_needed):
                if s[i] is None:
                    break
                s, struck = self.step(s, i)
                strikes += struck
        return strikes
