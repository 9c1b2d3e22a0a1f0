"""Writes the line-puzzle and mixed level files and their recorded solutions.

    python3 tools/levels/make_line_levels.py          (from the repository root)
    python3 tools/levels/make_line_levels.py --check  (writes nothing; exit 1 if a file differs: CTest runs it)

Outputs: assets/levels/line_NN.json (one template per level), the line materials merged into
assets/materials.json, tests/scenarios/solutions/line_NN.txt (a solution as scripted drags and taps on
the board) and tests/scenarios/solutions/line_levels.txt (budgets and shortest known move counts,
read with levels.txt by the scenario tests).

A solution is a list of steps: ("drag", [(x, z), ...]) presses on the first ground point, moves
through the others at DRAG_SPEED units per second and lets go on the last; ("tap", (x, z)) taps. A
step spends one move (a drag that makes its base valid, a tap) unless a third entry says otherwise.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from outputs import Outputs  # noqa: E402
import plans  # noqa: E402
import symbols  # noqa: E402
from line_solver import order_groups  # noqa: E402
from line_parts import COLORS, LineLevel, materials  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FIRST_FRAME = 40          # the level is built at the end of the first frame; let it settle
DRAG_SPEED = 4.0          # world units per second along a drag's path
HOLD_FRAMES = 12          # the finger rests on the last point before it lifts, so the handle arrives
GAP_FRAMES = 30           # between two steps (a door's slide, a ball's drop)


def level_01():
    lv = LineLevel("line_01", moves=2, comment="A straight drag to the ring opens the trapdoor under the ball.",
                   tutorial=1)
    lv.trapdoor("Door", (0.5, 3.5), "red", open_dir=(1, 0))
    lv.ball("Ball", (0.5, 3.5))
    lv.base("red", at=(0.5, -3.2), handle=(0.5, -2.3), end=(0.5, 2.2), max_length=7, end_opens="Door", hint=True)
    return lv, [("drag", [(0.5, -2.3), (0.5, 2.2)])]


def level_02():
    lv = LineLevel("line_02", teaches=("wrap",), moves=2, tutorial=2, comment="The line wraps the block it swings into.")
    lv.obstacle("Block", (-0.5, 0), (4, 1))
    lv.trapdoor("Door", (-0.5, 3.5), "red", open_dir=(-1, 0))
    lv.ball("Ball", (-0.5, 3.5))
    lv.base("red", at=(-0.5, -3.2), handle=(-0.5, -2.3), end=(-0.5, 2.2), max_length=10, end_opens="Door")
    return lv, [("drag", [(-0.5, -2.3), (2.2, -1.3), (2.3, 1.3), (-0.5, 2.2)])]


def level_03():
    lv = LineLevel("line_03", teaches=("posts",), moves=2,
                   tutorial=3, comment="The only way within the chain's length runs round the post, which lights where the line "
                           "wraps it; the way round the block's far end is too long.")
    lv.obstacle("Block", (1.9, 0.8), (6.2, 0.6))
    lv.trapdoor("Door", (0.5, 3.5), "red", open_dir=(1, 0))
    lv.ball("Ball", (0.5, 3.5))
    lv.base("red", at=(-1.0, -3.2), handle=(-1.0, -2.3), end=(0.5, 2.2), max_length=8.5, end_opens="Door",
            pillars=[(-1.6, 0.8)])
    return lv, [("drag", [(-1.0, -2.3), (-2.3, -0.2), (-2.3, 1.6), (0.5, 2.2)])]


def level_04():
    lv = LineLevel("line_04", teaches=("crossing",), moves=3, tutorial=5, comment="Two lines, two doors over one ball: neither line may cross the other.")
    lv.trapdoor("DoorRed", (2.5, 3.5), "red", open_dir=(-1, 0))
    lv.trapdoor("DoorBlue", (2.5, 3.5), "blue", open_dir=(0, -1), lower=True)
    lv.ball("Ball", (2.5, 3.5))
    lv.obstacle("Block", (-1.5, 2.0), (2.2, 0.6))
    lv.base("blue", at=(2.0, -3.2), handle=(2.0, -2.3), end=(-1.3, 0.6), max_length=8, end_opens="DoorBlue")
    lv.base("red", at=(-2.0, -3.2), handle=(-2.0, -2.3), end=(2.0, 2.8), max_length=12, end_opens="DoorRed")
    return lv, [("drag", [(2.0, -2.3), (-1.3, 0.6)]),
                ("drag", [(-2.0, -2.3), (-2.7, -0.5), (-2.75, 2.6), (-1.5, 2.8), (2.0, 2.8)])]


def level_05():
    lv = LineLevel("line_05", teaches=("length",), moves=2, tutorial=4, comment="Around the long side the chain is too short: go round the near end.")
    lv.obstacle("Block", (1.0, 0.0), (3.0, 0.8))
    lv.trapdoor("Door", (0.5, 3.5), "red", open_dir=(1, 0))
    lv.ball("Ball", (0.5, 3.5))
    lv.base("red", at=(0.5, -3.2), handle=(0.5, -2.3), end=(0.5, 2.4), max_length=6.6, end_opens="Door")
    return lv, [("drag", [(0.5, -2.3), (-0.9, -0.9), (-0.9, 0.9), (0.5, 2.4)])]


def level_06():
    lv = LineLevel("line_06", teaches=("gate",), moves=3, tutorial=6, comment="The blue ring opens the gate that the red handle must pass.")
    # The walls run from the frame's sides to the gate: no way round them, and no gap beside it.
    lv.obstacle("WallLeft", (-2.25, 1.0), (5.5, 0.5))
    lv.obstacle("WallRight", (3.25, 1.0), (3.5, 0.5))
    lv.wall_door("Gate", (1.0, 1.0), (1.0, 0.5), "blue", switch_at=(-1.0, -1.5))
    lv.trapdoor("Door", (0.5, 3.5), "red", open_dir=(-1, 0))
    lv.ball("Ball", (0.5, 3.5))
    lv.base("blue", at=(-2.2, -3.2), handle=(-2.2, -2.3), end=(-2.0, -1.0), max_length=5, end_opens="Gate")
    lv.base("red", at=(1.0, -3.2), handle=(1.0, -2.3), end=(1.0, 2.5), max_length=8, end_opens="Door")
    return lv, [("drag", [(-2.2, -2.3), (-2.0, -1.0)]), ("drag", [(1.0, -2.3), (1.0, 2.5)])]


def level_07():
    lv = LineLevel("line_07", teaches=("lock",), moves=2,
                   tutorial=7, comment="The key stands in the only gap of the wall: the blue handle bumps it, the lock under the "
                           "ball opens, and the blue ring beyond opens the trapdoor under it.")
    lv.obstacle("WallLeft", (-2.375, 0.0), (5.25, 0.5))
    lv.obstacle("WallRight", (3.125, 0.0), (3.75, 0.5))
    lv.lock("Lock", (-1.5, 3.5), "blue", key_at=(0.75, 0.0), jump_to=(-2.4, 1.8))
    lv.trapdoor("Door", (-1.5, 3.5), "blue", open_dir=(0, -1), lower=True, cut=False, switch_at=(-0.3, 3.5))
    lv.ball("Ball", (-1.5, 3.5))
    lv.base("blue", at=(0.75, -3.2), handle=(0.75, -2.3), end=(0.75, 2.4), max_length=8, end_opens="Door")
    # The first drag stops at the key and opens the lock; the second takes the ring: one move.
    return lv, [("drag", [(0.75, -2.3), (0.75, -0.5)], 0), ("drag", [(0.75, -0.55), (0.75, 2.4)])]


def level_08():
    lv = LineLevel("line_08", teaches=("camera",), moves=2, width=6, height=12,
                   tutorial=8, comment="A long board, seen whole at first, clear of the panels above and the buttons below; "
                           "once the handle has passed the middle and is let go, the view glides in on the far end.")
    # The game scene's camera frames z -5.1 .. 5.0 clear of the panels at its height of 13.6; from 20
    # and further back the whole board (and its frame, z -6.6 .. 6.6) is clear of them and of the line
    # of teaching over the buttons.
    lv.first_view((0, 20.0, -8.8))
    lv.trapdoor("Door", (-0.5, 5.5), "green", open_dir=(1, 0))
    lv.ball("Ball", (-0.5, 5.5))
    lv.obstacle("Block", (0.5, 0.5), (3.0, 0.8))
    lv.camera_volume("LookAhead", (0, 2.2), (8, 1.0), target=(0, 13.6, -3.0))
    lv.base("green", at=(-0.5, -5.2), handle=(-0.5, -4.3), end=(-0.5, 4.3), max_length=12, end_opens="Door")
    return lv, [("drag", [(-0.5, -4.3), (-1.6, -1.2), (-1.6, 1.4), (-0.5, 4.3)])]

def level_09():
    lv = LineLevel("line_09", teaches=("mixed",), moves=3,
                   tutorial=9, comment="A door under the slot: open it with the line first, then the turned piece drops.")
    lv.piece("Bar", (0.5, 1.5), [(-1, 0), (0, 0), (1, 0)], 1, "sky")
    lv.trapdoor("SlotDoor", (0.5, 1.5), "red", open_dir=(0, 1), size=(3, 1), cut=False, switch_at=(-1.8, 2.6))
    lv.base("red", at=(-1.5, -3.2), handle=(-1.5, -2.3), end=(-1.8, 1.6), max_length=6, end_opens="SlotDoor")
    return lv, [("drag", [(-1.5, -2.3), (-1.8, 1.6)]), ("tap", (0.5, 1.5))]


def level_10():
    lv = LineLevel("line_10", teaches=("mixed",), moves=3, comment="The bar blocks the gap: turn it away, then pull the line through.")
    # The gap is as wide as the bar lying across it and a little more: the bar's end cells (and their
    # symbols) lie clear of the walls, too close to them for a handle to pass.
    lv.obstacle("WallLeft", (-3.0, 0.5), (4.0, 0.5))
    lv.obstacle("WallRight", (3.5, 0.5), (3.0, 0.5))
    lv.piece("Bar", (0.5, 0.5), [(0, -1), (0, 0), (0, 1)], 1, "lime", counts=False)
    lv.trapdoor("Door", (0.5, 3.5), "blue", open_dir=(-1, 0))
    lv.ball("Ball", (0.5, 3.5))
    lv.base("blue", at=(0.5, -3.2), handle=(0.5, -2.3), end=(0.5, 2.4), max_length=8, end_opens="Door")
    return lv, [("tap", (0.5, 0.5)), ("drag", [(0.5, -2.3), (0.5, 2.4)])]


def level_11():
    lv = LineLevel("line_11", teaches=("posts",), moves=2,
                   comment="Two blocks, a post at the near end of each: the short chain reaches the ring only round "
                           "both posts.")
    lv.trapdoor("Door", (2.5, 3.5), "green", open_dir=(-1, 0))
    lv.ball("Ball", (2.5, 3.5))
    lv.obstacle("BlockLow", (1.9, -1.0), (6.2, 0.6))
    lv.obstacle("BlockHigh", (-1.9, 1.2), (6.2, 0.6))
    lv.base("green", at=(-1.0, -3.2), handle=(-1.0, -2.3), end=(0.5, 2.9), max_length=11, end_opens="Door",
            pillars=[(-1.6, -1.0), (1.6, 1.2)])
    return lv, [("drag", [(-1.0, -2.3), (-2.3, -1.6), (-2.3, -0.2), (2.3, 0.3), (2.3, 2.1), (0.5, 2.9)])]


def level_12():
    lv = LineLevel("line_12", teaches=("gate",), moves=3, comment="Blue opens the gate for red; red's ring lets the ball go.")
    lv.obstacle("WallLeft", (-3.0, 0.0), (4.0, 0.5))
    lv.obstacle("WallRight", (2.5, 0.0), (5.0, 0.5))
    lv.wall_door("Gate", (-0.5, 0.0), (1.0, 0.5), "blue", switch_at=(-2.5, -1.0))
    lv.trapdoor("Door", (-2.5, 3.5), "red", open_dir=(1, 0))
    lv.ball("Ball", (-2.5, 3.5))
    lv.obstacle("Post", (-1.5, 2.0), (0.6, 0.6))
    lv.base("blue", at=(-2.5, -3.2), handle=(-2.5, -2.3), end=(-2.2, -1.2), max_length=4, end_opens="Gate")
    lv.base("red", at=(1.5, -3.2), handle=(1.5, -2.3), end=(-2.3, 2.3), max_length=8.5, end_opens="Door")
    return lv, [("drag", [(-2.5, -2.3), (-2.2, -1.2)]),
                ("drag", [(1.5, -2.3), (-0.5, -0.8), (-0.5, 1.0), (-0.5, 2.6), (-2.3, 2.3)])]


def level_13():
    lv = LineLevel("line_13", teaches=("gate", "lock"), moves=3,
                   comment="Green opens the gate in the low wall; blue passes it, bumps the key in the high wall's gap "
                           "and takes its ring, which opens the trapdoor under the lock.")
    lv.lock("Lock", (-2.5, 3.5), "blue", key_at=(1.0, 1.2), jump_to=(2.4, 2.6))
    lv.trapdoor("Door", (-2.5, 3.5), "blue", open_dir=(1, 0), lower=True, cut=False, switch_at=(-1.3, 3.5))
    lv.ball("Ball", (-2.5, 3.5))
    lv.wall_door("Gate", (1.0, -0.8), (1.0, 0.5), "green", switch_at=(-2.5, -2.0))
    lv.obstacle("LowLeft", (-2.25, -0.8), (5.5, 0.5))
    lv.obstacle("LowRight", (3.25, -0.8), (3.5, 0.5))
    lv.obstacle("HighLeft", (-2.125, 1.2), (5.75, 0.5))
    lv.obstacle("HighRight", (3.375, 1.2), (3.75, 0.5))
    lv.base("green", at=(-2.5, -3.2), handle=(-2.5, -2.3), end=(-2.2, -1.8), max_length=4, end_opens="Gate")
    lv.base("blue", at=(1.0, -3.2), handle=(1.0, -2.3), end=(1.0, 3.2), max_length=9, end_opens="Door")
    return lv, [("drag", [(-2.5, -2.3), (-2.2, -1.8)]), ("drag", [(1.0, -2.3), (1.0, 0.6)], 0),
                ("drag", [(1.0, 0.55), (1.0, 3.2)])]


def level_14():
    lv = LineLevel("line_14", teaches=("mixed",), moves=5,
                   comment="Two doors under one slot: both rings must be taken before the corner, turned twice, can drop.")
    lv.piece("Corner", (-1.5, 1.5), [(0, 0), (1, 0), (0, 1)], 2, "violet")
    lv.trapdoor("SlotDoor", (-1.0, 2.0), "red", open_dir=(0, -1), size=(2, 2), cut=False, switch_at=(-2.6, 0.6))
    lv.trapdoor("SlotDoorLow", (-1.0, 2.0), "blue", open_dir=(1, 0), size=(2, 2), cut=False, lower=True,
                switch_at=(0.3, 0.6))
    lv.base("red", at=(-2.0, -3.2), handle=(-2.0, -2.3), end=(-2.5, -0.5), max_length=5, end_opens="SlotDoor")
    lv.obstacle("Block", (1.5, 0.0), (2.0, 0.6))
    lv.base("blue", at=(1.5, -3.2), handle=(1.5, -2.3), end=(1.5, 2.5), max_length=8, end_opens="SlotDoorLow")
    return lv, [("drag", [(-2.0, -2.3), (-2.5, -0.5)]), ("drag", [(1.5, -2.3), (2.7, -1.0), (2.7, 1.0), (1.5, 2.5)]),
                ("tap", (-1.5, 1.5)), ("tap", (-1.5, 1.5))]


def level_15():
    lv = LineLevel("line_15", teaches=("wrap",), moves=2,
                   comment="Two blocks from opposite sides: the line winds round the near end of each.")
    lv.trapdoor("Door", (2.5, 3.5), "blue", open_dir=(-1, 0))
    lv.ball("Ball", (2.5, 3.5))
    lv.obstacle("BlockLow", (1.9, -1.0), (6.2, 0.6))
    lv.obstacle("BlockHigh", (-1.9, 1.2), (6.2, 0.6))
    lv.base("blue", at=(-1.0, -3.2), handle=(-1.0, -2.3), end=(1.0, 2.9), max_length=10.5, end_opens="Door")
    return lv, [("drag", [(-1.0, -2.3), (-2.3, -1.6), (-2.3, -0.2), (2.3, 0.3), (2.3, 2.1), (1.0, 2.9)])]


def level_16():
    lv = LineLevel("line_16", teaches=("crossing",), moves=3,
                   comment="Two doors over one ball; blue's short line lies where red's straight way runs: red goes "
                           "round behind the block.")
    lv.trapdoor("DoorRed", (-2.5, 3.5), "red", open_dir=(1, 0))
    lv.trapdoor("DoorBlue", (-2.5, 3.5), "blue", open_dir=(0, -1), lower=True)
    lv.ball("Ball", (-2.5, 3.5))
    lv.obstacle("Block", (1.5, 2.0), (2.2, 0.6))
    lv.base("blue", at=(-2.0, -3.2), handle=(-2.0, -2.3), end=(1.3, 0.6), max_length=8, end_opens="DoorBlue")
    lv.base("red", at=(2.0, -3.2), handle=(2.0, -2.3), end=(-2.0, 2.8), max_length=12, end_opens="DoorRed")
    return lv, [("drag", [(-2.0, -2.3), (1.3, 0.6)]),
                ("drag", [(2.0, -2.3), (2.7, -0.5), (2.75, 2.6), (1.5, 2.8), (-2.0, 2.8)])]


def level_17():
    lv = LineLevel("line_17", teaches=("gate", "posts"), moves=3,
                   comment="Blue opens the gate; past it red must wrap the post beside the gate to reach its ring.")
    lv.obstacle("WallLeft", (-2.25, 1.0), (5.5, 0.5))
    lv.obstacle("WallRight", (3.25, 1.0), (3.5, 0.5))
    lv.wall_door("Gate", (1.0, 1.0), (1.0, 0.5), "blue", switch_at=(-1.0, -1.5))
    lv.trapdoor("Door", (-2.5, 3.5), "red", open_dir=(1, 0))
    lv.ball("Ball", (-2.5, 3.5))
    lv.base("blue", at=(-2.2, -3.2), handle=(-2.2, -2.3), end=(-2.0, -1.0), max_length=5, end_opens="Gate")
    lv.base("red", at=(1.0, -3.2), handle=(1.0, -2.3), end=(-1.2, 3.3), max_length=9, end_opens="Door",
            pillars=[(0.3, 2.1)])
    return lv, [("drag", [(-2.2, -2.3), (-2.0, -1.0)]), ("drag", [(1.0, -2.3), (1.0, 1.7), (-1.2, 3.3)])]


def level_19():
    lv = LineLevel("line_19", teaches=("gate",), moves=4,
                   comment="Three lines: green opens the gate for blue; red and blue each open a door over the ball.")
    lv.obstacle("WallLeft", (-2.75, 0.5), (4.5, 0.5))
    lv.obstacle("WallRight", (2.75, 0.5), (4.5, 0.5))
    lv.wall_door("Gate", (0.0, 0.5), (1.0, 0.5), "green", switch_at=(-2.5, -1.0))
    lv.trapdoor("DoorRed", (2.5, 3.5), "red", open_dir=(-1, 0))
    lv.trapdoor("DoorBlue", (2.5, 3.5), "blue", open_dir=(0, -1), lower=True)
    lv.ball("Ball", (2.5, 3.5))
    lv.base("green", at=(-2.5, -3.2), handle=(-2.5, -2.3), end=(-2.2, -1.5), max_length=4, end_opens="Gate")
    lv.base("blue", at=(0.0, -3.2), handle=(0.0, -2.3), end=(-1.5, 2.5), max_length=8, end_opens="DoorBlue")
    lv.base("red", at=(2.5, -3.2), handle=(2.5, -2.3), end=(2.5, -0.5), max_length=5, end_opens="DoorRed")
    return lv, [("drag", [(-2.5, -2.3), (-2.2, -1.5)]), ("drag", [(0.0, -2.3), (0.0, 1.2), (-1.5, 2.5)]),
                ("drag", [(2.5, -2.3), (2.5, -0.5)])]


def level_18():
    lv = LineLevel("line_18", teaches=("lock", "posts"), moves=2,
                   comment="The key in the wall's gap, and past it a post that the line must wrap to reach the ring.")
    lv.obstacle("WallLeft", (-2.375, 0.0), (5.25, 0.5))
    lv.obstacle("WallRight", (3.125, 0.0), (3.75, 0.5))
    lv.lock("Lock", (2.5, 3.5), "blue", key_at=(0.75, 0.0), jump_to=(2.4, -1.5))
    lv.trapdoor("Door", (2.5, 3.5), "blue", open_dir=(0, -1), lower=True, cut=False, switch_at=(1.3, 3.5))
    lv.ball("Ball", (2.5, 3.5))
    lv.base("blue", at=(0.75, -3.2), handle=(0.75, -2.3), end=(-1.2, 2.6), max_length=9, end_opens="Door",
            pillars=[(0.1, 1.0)])
    return lv, [("drag", [(0.75, -2.3), (0.75, -0.5)], 0), ("drag", [(0.75, -0.55), (0.75, 1.0), (-1.2, 2.6)])]


def level_20():
    lv = LineLevel("line_20", teaches=("posts",), moves=3,
                   comment="Two lines, a post each at the two ends of the block: each line wraps its own post.")
    lv.obstacle("Block", (0.0, 0.5), (2.4, 0.6))
    # A divider under the block keeps each line to its own side.
    lv.obstacle("Divider", (0.0, -1.9), (0.4, 4.2))
    lv.trapdoor("DoorRed", (0.5, 3.5), "red", open_dir=(-1, 0), switch_at=(-0.6, 3.5))
    lv.trapdoor("DoorBlue", (0.5, 3.5), "blue", open_dir=(1, 0), lower=True, switch_at=(1.6, 3.5))
    lv.ball("Ball", (0.5, 3.5))
    lv.base("red", at=(-1.0, -3.2), handle=(-1.0, -2.3), end=(-0.7, 2.3), max_length=7.5, end_opens="DoorRed",
            pillars=[(-1.6, 0.5)])
    lv.base("blue", at=(1.0, -3.2), handle=(1.0, -2.3), end=(0.7, 2.3), max_length=7.5, end_opens="DoorBlue",
            pillars=[(1.6, 0.5)])
    return lv, [("drag", [(-1.0, -2.3), (-2.3, -0.2), (-2.3, 1.3), (-0.7, 2.3)]),
                ("drag", [(1.0, -2.3), (2.3, -0.2), (2.3, 1.3), (0.7, 2.3)])]


def level_21():
    lv = LineLevel("line_21", teaches=("gate", "lock"), moves=3,
                   comment="Red opens the gate in the low wall; blue passes it, bumps the key in the high wall's gap "
                           "and takes its ring, which opens the trapdoor under the lock.")
    lv.lock("Lock", (2.5, 3.5), "blue", key_at=(-1.0, 1.2), jump_to=(-2.4, 2.6))
    lv.trapdoor("Door", (2.5, 3.5), "blue", open_dir=(-1, 0), lower=True, cut=False, switch_at=(1.3, 3.5))
    lv.ball("Ball", (2.5, 3.5))
    lv.wall_door("Gate", (-1.0, -0.8), (1.0, 0.5), "red", switch_at=(2.5, -2.0))
    lv.obstacle("LowLeft", (-3.25, -0.8), (3.5, 0.5))
    lv.obstacle("LowRight", (2.25, -0.8), (5.5, 0.5))
    lv.obstacle("HighLeft", (-3.375, 1.2), (3.75, 0.5))
    lv.obstacle("HighRight", (2.125, 1.2), (5.75, 0.5))
    lv.base("red", at=(2.5, -3.2), handle=(2.5, -2.3), end=(2.2, -1.8), max_length=4, end_opens="Gate")
    lv.base("blue", at=(-1.0, -3.2), handle=(-1.0, -2.3), end=(-1.0, 3.2), max_length=9, end_opens="Door")
    return lv, [("drag", [(2.5, -2.3), (2.2, -1.8)]), ("drag", [(-1.0, -2.3), (-1.0, 0.6)], 0),
                ("drag", [(-1.0, 0.55), (-1.0, 3.2)])]


def level_22():
    lv = LineLevel("line_22", teaches=("mixed",), moves=4,
                   comment="The corner stands in the gap: two turns drop it into its slot, then the line passes.")
    lv.obstacle("WallLeft", (-3.75, 0.5), (2.5, 0.5))
    lv.obstacle("WallRight", (2.25, 0.5), (5.5, 0.5))
    lv.piece("Corner", (-1.5, 0.5), [(0, 0), (0, 1), (1, 1)], 2, "teal", counts=False)
    lv.trapdoor("Door", (-2.5, 3.5), "red", open_dir=(1, 0))
    lv.ball("Ball", (-2.5, 3.5))
    lv.base("red", at=(-1.5, -3.2), handle=(-1.5, -2.3), end=(-1.2, 3.3), max_length=8, end_opens="Door")
    return lv, [("tap", (-1.5, 0.5)), ("tap", (-1.5, 0.5)), ("drag", [(-1.5, -2.3), (-1.5, 2.6), (-1.2, 3.3)])]

def level_23():
    lv = LineLevel("line_23", teaches=("mixed",), moves=4,
                   comment="A door under the corner's slot: the line opens it round the block, then two turns drop the corner.")
    lv.piece("Corner", (0.5, 1.5), [(0, 0), (1, 0), (0, 1)], 2, "amber")
    lv.trapdoor("SlotDoor", (1.0, 2.0), "blue", open_dir=(-1, 0), size=(2, 2), cut=False, switch_at=(-1.6, 2.6))
    lv.obstacle("Block", (-1.0, -0.5), (3.0, 0.6))
    lv.base("blue", at=(-1.0, -3.2), handle=(-1.0, -2.3), end=(-1.6, 1.6), max_length=7, end_opens="SlotDoor")
    return lv, [("drag", [(-1.0, -2.3), (-2.9, -1.0), (-2.9, 0.2), (-1.6, 1.6)]), ("tap", (0.5, 1.5)),
                ("tap", (0.5, 1.5))]


def level_24():
    lv = LineLevel("line_24", teaches=("mixed",), moves=4,
                   comment="The bar blocks the gap and drops when turned; the line through the gap opens the door "
                           "under the ell's slot; the ell drops last.")
    # The gap holds the bar lying across it and the ell's arm beside it, both clear of the walls and too
    # close to them (and to each other) for a handle.
    lv.obstacle("WallLeft", (-3.5, 0.5), (3.0, 0.5))
    lv.obstacle("WallRight", (3.5, 0.5), (3.0, 0.5))
    lv.piece("Bar", (-0.5, 0.5), [(0, -1), (0, 0), (0, 1)], 1, "sky")
    lv.piece("Ell", (1.5, 2.5), [(0, 0), (-1, 0), (-2, 0), (0, 1)], 1, "coral")
    lv.trapdoor("SlotDoor", (0.5, 3.0), "green", open_dir=(0, -1), size=(3, 2), cut=False, switch_at=(-2.4, 1.3))
    lv.base("green", at=(-0.5, -3.2), handle=(-0.5, -2.3), end=(-2.2, 2.2), max_length=8, end_opens="SlotDoor")
    return lv, [("tap", (-0.5, 0.5)), ("drag", [(-0.5, -2.3), (-0.5, 1.4), (-2.2, 2.2)]), ("tap", (1.5, 2.5))]


def level_25():
    lv = LineLevel("line_25", teaches=("mixed", "gate"), moves=4,
                   comment="Green opens the gate; red passes it to the ring that opens the door under the bar's slot.")
    lv.obstacle("WallLeft", (-2.25, 0.0), (5.5, 0.5))
    lv.obstacle("WallRight", (3.25, 0.0), (3.5, 0.5))
    lv.wall_door("Gate", (1.0, 0.0), (1.0, 0.5), "green", switch_at=(-1.0, -1.5))
    lv.piece("Bar", (-1.5, 2.5), [(-1, 0), (0, 0), (1, 0)], 1, "violet")
    lv.trapdoor("SlotDoor", (-1.5, 2.5), "red", open_dir=(0, 1), size=(3, 1), cut=False, switch_at=(0.4, 3.3))
    lv.base("green", at=(-2.2, -3.2), handle=(-2.2, -2.3), end=(-2.0, -1.2), max_length=5, end_opens="Gate")
    lv.base("red", at=(1.0, -3.2), handle=(1.0, -2.3), end=(1.2, 2.4), max_length=8, end_opens="SlotDoor")
    return lv, [("drag", [(-2.2, -2.3), (-2.0, -1.2)]), ("drag", [(1.0, -2.3), (1.2, 2.4)]), ("tap", (-1.5, 2.5))]


def level_26():
    lv = LineLevel("line_26", teaches=("mixed", "wrap"), moves=5,
                   comment="Two doors under the tee's slot, each opened by a line that winds round its own block; "
                           "then the tee turns twice and drops.")
    lv.piece("Tee", (1.5, 2.5), [(0, 0), (-1, 0), (1, 0), (0, -1)], 2, "lime")
    lv.trapdoor("SlotDoor", (1.5, 2.0), "red", open_dir=(-1, 0), size=(3, 2), cut=False, switch_at=(-0.6, 3.3))
    lv.trapdoor("SlotDoorLow", (1.5, 2.0), "blue", open_dir=(0, -1), size=(3, 2), cut=False, lower=True,
                switch_at=(-0.6, 1.6))
    lv.obstacle("BlockLeft", (-1.5, -0.5), (2.0, 0.6))
    lv.obstacle("BlockRight", (1.5, -0.5), (2.0, 0.6))
    lv.base("red", at=(-1.5, -3.2), handle=(-1.5, -2.3), end=(-1.8, 2.4), max_length=8, end_opens="SlotDoor")
    lv.base("blue", at=(1.5, -3.2), handle=(1.5, -2.3), end=(2.6, 0.0), max_length=6, end_opens="SlotDoorLow")
    return lv, [("drag", [(-1.5, -2.3), (-2.9, -1.0), (-2.9, 0.5), (-1.8, 2.4)]),
                ("drag", [(1.5, -2.3), (2.9, -1.0), (2.9, 0.0), (2.6, 0.0)]),
                ("tap", (1.5, 2.5)), ("tap", (1.5, 2.5))]


def level_27():
    lv = LineLevel("line_27", teaches=("mixed",), moves=4,
                   comment="Two doors over the ball: blue's line through the gap, once the bar has dropped out of it; "
                           "red's round the far side so that it does not cross blue's.")
    # As on line_10: the bar lying across the gap is clear of the walls, too close to them for a handle.
    lv.obstacle("WallLeft", (-3.0, 0.5), (4.0, 0.5))
    lv.obstacle("WallRight", (3.5, 0.5), (3.0, 0.5))
    lv.piece("Bar", (0.5, 0.5), [(0, -1), (0, 0), (0, 1)], 1, "amber", counts=False)
    lv.trapdoor("DoorBlue", (-2.5, 3.5), "blue", open_dir=(1, 0))
    lv.trapdoor("DoorRed", (-2.5, 3.5), "red", open_dir=(0, -1), lower=True)
    lv.ball("Ball", (-2.5, 3.5))
    lv.base("blue", at=(0.5, -3.2), handle=(0.5, -2.3), end=(-1.2, 2.6), max_length=8, end_opens="DoorBlue")
    lv.base("red", at=(-2.0, -3.2), handle=(-2.0, -2.3), end=(-2.2, -0.8), max_length=5, end_opens="DoorRed")
    return lv, [("tap", (0.5, 0.5)), ("drag", [(0.5, -2.3), (0.5, 1.4), (-1.2, 2.6)]),
                ("drag", [(-2.0, -2.3), (-2.2, -0.8)])]


def level_28():
    lv = LineLevel("line_28", teaches=("mixed", "gate"), moves=4,
                   comment="Green opens the gate; red's line goes through it to the ring that opens the door under "
                           "the bar's slot; the bar drops last.")
    lv.obstacle("WallLeft", (-2.75, 0.5), (4.5, 0.5))
    lv.obstacle("WallRight", (2.75, 0.5), (4.5, 0.5))
    lv.wall_door("Gate", (0.0, 0.5), (1.0, 0.5), "green", switch_at=(1.6, -1.6))
    lv.piece("Bar", (1.5, 2.5), [(0, -1), (0, 0), (0, 1)], 1, "violet")
    lv.trapdoor("SlotDoor", (1.5, 2.5), "red", open_dir=(1, 0), size=(1, 3), cut=False, switch_at=(2.6, 1.4))
    lv.base("green", at=(2.5, -3.2), handle=(2.5, -2.3), end=(2.6, -1.6), max_length=4, end_opens="Gate")
    lv.base("red", at=(-0.5, -3.2), handle=(-0.5, -2.3), end=(-1.0, 2.9), max_length=8, end_opens="SlotDoor")
    return lv, [("drag", [(2.5, -2.3), (2.6, -1.6)]), ("drag", [(-0.5, -2.3), (0.0, 0.0), (0.0, 1.2), (-1.0, 2.9)]),
                ("tap", (1.5, 2.5))]

LEVELS = [level_01, level_02, level_03, level_04, level_05, level_06, level_07, level_08, level_09, level_10,
          level_11, level_12, level_13, level_14, level_15, level_16, level_17, level_18,
          level_19, level_20, level_21, level_22, level_23, level_24, level_25, level_26, level_27, level_28]


def frames_for(path):
    length = sum(math.dist(a, b) for a, b in zip(path, path[1:]))
    return max(2, int(math.ceil(length / DRAG_SPEED * 60)))


def point_along(path, t):
    """The point at fraction t (0..1) of the path's length."""
    seg = [math.dist(a, b) for a, b in zip(path, path[1:])]
    total = sum(seg)
    d = t * total
    for (a, b), s in zip(zip(path, path[1:]), seg):
        if d <= s or s == 0 and d <= 0:
            f = d / s if s > 0 else 0
            return (a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f)
        d -= s
    return path[-1]


def drag_lines(frame, path, rest):
    """A drag starting at `frame`: down on the first point, a move per frame along the path, and up after
    resting `rest` frames on the last point. Returns the lines and the frame of the up."""
    n = frames_for(path)
    lines = [f"{frame} down ground {path[0][0]:.3f} {path[0][1]:.3f}"]
    for i in range(1, n + 1):
        x, z = point_along(path, i / n)
        lines.append(f"{frame + i} move ground {x:.3f} {z:.3f}")
    last = frame + n + rest
    lines.append(f"{last} up ground {path[-1][0]:.3f} {path[-1][1]:.3f}")
    return lines, last


def solution_script(name, steps):
    lines = [f"# {name}: a solution, {len(steps)} steps (drags and taps on ground points)"]
    frame = FIRST_FRAME
    for step in steps:
        kind, arg = step[0], step[1]
        if kind == "tap":
            x, z = arg
            lines.append(f"{frame} down ground {x:.3f} {z:.3f}")
            lines.append(f"{frame + 2} up ground {x:.3f} {z:.3f}")
            frame += 2 + GAP_FRAMES
            continue
        drag, last = drag_lines(frame, arg, HOLD_FRAMES)
        lines += drag
        frame = last + GAP_FRAMES
    return "\n".join(lines) + "\n", frame


def bad_play_script(lv):
    """Over-long drags of the first base's handle, one per move of the budget: each breaks the chain and
    spends a move, and the level fails once the budget is gone."""
    _, (bx, bz), (hx, hz), max_length = lv.bases[0]
    # The farther of the two top corners in view; the point on the way there just past the chain's reach.
    best = None
    for cx in (-3.6, 3.6):
        cz = 9.0
        d = math.dist((bx, bz), (cx, cz))
        if best is None or d > best[0]:
            best = (d, cx, cz)
    d, cx, cz = best
    if d < max_length + 0.5:
        sys.exit(f"{lv.name}: no point in view lies beyond the chain's reach for the bad play")
    f = min(1.0, (max_length + 0.5) / d)
    target = (bx + (cx - bx) * f, bz + (cz - bz) * f)
    lines = [f"# {lv.name}: bad play, {lv.moves} over-long drags of {lv.bases[0][0]}'s handle: each breaks the chain"]
    frame = FIRST_FRAME
    for _ in range(lv.moves):
        drag, last = drag_lines(frame, [(hx, hz), target], 2)
        lines += drag
        frame = last + GAP_FRAMES
    return "\n".join(lines) + "\n"


def main():
    out = Outputs(ROOT, check="--check" in sys.argv[1:])
    output = out.write

    sol_dir = os.path.join(ROOT, "tests", "scenarios", "solutions")
    os.makedirs(sol_dir, exist_ok=True)
    mats_path = os.path.join(ROOT, "assets", "materials.json")
    mats = json.load(open(mats_path))
    mats.update(materials())
    index = ["# level  budget  shortest  file"]
    for make in LEVELS:
        lv, steps = make()
        symbols.check_distinct([COLORS[c][0] for c in lv.colors], lv.name)
        shortest = sum(step[2] if len(step) > 2 else 1 for step in steps)
        output(os.path.join(ROOT, "assets", "levels", lv.name + ".json"), json.dumps(lv.build(), indent=1) + "\n")
        plans.write(output, ROOT, lv.name, lv.build(), plans.grouped(steps, order_groups(lv, steps)))
        script, last = solution_script(lv.name, steps)
        output(os.path.join(sol_dir, lv.name + ".txt"), script)
        output(os.path.join(sol_dir, lv.name + "_bad.txt"), bad_play_script(lv))
        index.append(f"{lv.name} {lv.moves} {shortest} levels/{lv.name}.json")
        if not out.check:
            print(f"{lv.name}: budget {lv.moves}, solution {shortest} moves, last frame {last}")
    output(os.path.join(sol_dir, "line_levels.txt"), "\n".join(index) + "\n")
    output(mats_path, json.dumps(dict(sorted(mats.items())), indent=1) + "\n")
    out.finish("make_line_levels.py")


if __name__ == "__main__":
    main()
