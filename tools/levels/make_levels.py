"""Writes the shape-puzzle level files, their materials and their recorded solutions.

    python3 tools/levels/make_levels.py          (from the repository root)
    python3 tools/levels/make_levels.py --check  (writes nothing; exit 1 if a file differs: CTest runs it)

Outputs: assets/levels/level_NN.json (one template per level), the piece and board materials in
assets/materials.json (merged with the materials already there), tests/scenarios/solutions/level_NN.txt
(the shortest solution as scripted taps on the board) and tests/scenarios/solutions/levels.txt (the
order, budgets and move counts, read by the scenario tests).
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from outputs import Outputs  # noqa: E402
from catalog import LEVELS  # noqa: E402
from shapes import CELL_HEIGHT, CELL_SIZE, GRAVITY, PIECE_LIFT  # noqa: E402
import plans  # noqa: E402
import symbols  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BOARD_THICKNESS = 0.2
# The holder's trigger sits just under the board: a dropped piece is released (and pushed toward the
# trough) as soon as its top has passed the board's underside, so the push never drives it into the
# board and the fall before it is short.
HOLDER_TRIGGER_RADIUS = 0.25
HOLDER_TRIGGER_DEPTH = BOARD_THICKNESS + CELL_HEIGHT + 0.02 + HOLDER_TRIGGER_RADIUS
PIT_DEPTH = 0.5
PIT_MARGIN = 0.6
SLOT_HEIGHT = 0.04
# About half a cell: large enough to read on a phone, small enough to leave the colour around it.
SYMBOL_SIZE = 0.46
FIRST_TAP_FRAME = 40       # the level is built at the end of the first frame; let it settle
TAP_GAP_FRAMES = 45        # 0.75 s: a turn takes 0.35 s, a drop about 0.4 s


def hex_to_rgb(h):
    h = h.lstrip("#")
    return [int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)]


def shade(h, f):
    r, g, b = hex_to_rgb(h)
    return "#%02x%02x%02x" % tuple(int(max(0, min(1, c * f)) * 255) for c in (r, g, b))


def material_name(prefix, color):
    return prefix + color.lstrip("#")


def world_xz(lv, cell):
    return (cell[0] - (lv.width - 1) / 2.0, cell[1] - (lv.height - 1) / 2.0)


def r(v):
    return round(v, 4)


def box(size, material):
    return [{"type": "BoxCollider", "size": size},
            {"type": "MeshRenderer", "shape": {"kind": "box", "size": size}, "material": material}]


def level_object(lv, budget):
    holes = lv.holes
    board = []
    for z in range(lv.height):
        for x in range(lv.width):
            if (x, z) in holes:
                continue
            wx, wz = world_xz(lv, (x, z))
            board.append({"name": f"Cell_{x}_{z}", "position": [r(wx), -BOARD_THICKNESS / 2, r(wz)],
                          "components": [
                              {"type": "BoxCollider", "size": [1, BOARD_THICKNESS, 1]},
                              {"type": "MeshRenderer",
                               "shape": {"kind": "box", "size": [0.96, BOARD_THICKNESS, 0.96]},
                               "material": "BoardLight" if (x + z) % 2 == 0 else "BoardDark"}]})
    slots, holders, shapes = [], [], []
    for p in lv.pieces:
        for i, c in enumerate(p.slot()):
            wx, wz = world_xz(lv, c)
            slots.append({"name": f"Slot_{p.name}_{i}", "position": [r(wx), -BOARD_THICKNESS - 0.05, r(wz)],
                          "components": [{"type": "MeshRenderer",
                                          "shape": {"kind": "box", "size": [0.98, SLOT_HEIGHT, 0.98]},
                                          "material": material_name("Slot", p.color)}],
                          "children": [symbols.symbol_object(p.color, SYMBOL_SIZE, SLOT_HEIGHT / 2)]})
        px, pz = world_xz(lv, p.pivot)
        holders.append({
            "name": f"Holder_{p.name}", "tag": "Holder", "position": [r(px), 0, r(pz)], "rotation": [-90, 0, 0],
            "components": [{"type": "SphereCollider", "isTrigger": True, "radius": HOLDER_TRIGGER_RADIUS,
                            "center": [0, 0, -HOLDER_TRIGGER_DEPTH]},
                           {"type": "HolderObject"}],
            "children": [{"name": "Pin", "position": [0, 0, PIECE_LIFT + CELL_HEIGHT + 0.03], "rotation": [90, 0, 0],
                          "components": [{"type": "MeshRenderer",
                                          "shape": {"kind": "cylinder", "radius": 0.13, "height": 0.06},
                                          "material": "Pin"}]}]})
        cells = []
        for i, (dx, dz) in enumerate(p.solved):
            tag = "Shape" if (dx, dz) == (0, 0) else "TapOBJ"
            cell = {"name": f"Cell{i}", "tag": tag, "position": [dx, 0, dz],
                    "components": box([CELL_SIZE, CELL_HEIGHT, CELL_SIZE], material_name("Piece", p.color))}
            # The pivot cell carries the holder's pin; the symbol goes on every other cell.
            if (dx, dz) != (0, 0):
                cell["children"] = [symbols.symbol_object(p.color, SYMBOL_SIZE, CELL_HEIGHT / 2)]
            cells.append(cell)
        shapes.append({
            "name": f"Shape_{p.name}", "tag": "ShapeObject",
            "position": [r(px), PIECE_LIFT + CELL_HEIGHT / 2, r(pz)], "rotation": [0, (-90 * p.turns_needed) % 360, 0],
            "components": [{"type": "Rigidbody", "mass": 1, "isKinematic": True,
                            "constraints": "FreezePositionX|FreezePositionZ|FreezeRotation"},
                           {"type": "ShapeObject", "connectedHolder": f"Level/Holders/Holder_{p.name}"}],
            "children": cells})
    span = max(lv.width, lv.height) + 12
    return {
        "name": "Level",
        "components": [{"type": "Level", "Moves": budget, "isTutorial": lv.tutorial, "tutorialIndex": 0}],
        "children": [
            {"name": "Board", "children": board},
            {"name": "Slots", "children": slots},
            # The dark frame round the board and the pit under its slots: close under the board, so that
            # seen at the camera's tilt the far row of tiles stays inside it; released pieces fall out of
            # sight through it.
            {"name": "Pit", "position": [0, -PIT_DEPTH, 0],
             "components": [{"type": "MeshRenderer",
                             "shape": {"kind": "box", "size": [lv.width + 2 * PIT_MARGIN, 0.1, lv.height + 2 * PIT_MARGIN]},
                             "material": "Pit"}]},
            {"name": "Holders", "children": holders},
            {"name": "Shapes", "children": shapes},
            {"name": "Counter", "position": [0, -4, 2],
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": [span, 1, span]},
                            {"type": "ScoreCounter"}]},
            {"name": "Floor", "position": [0, -7, 0],
             "components": [{"type": "BoxCollider", "size": [span * 3, 1, span * 3]}]},
        ],
    }


def solution_script(lv, taps):
    lines = [f"# {lv.name}: the shortest solution, {len(taps)} taps, each on the tapped piece's pivot cell"]
    frame = FIRST_TAP_FRAME
    for i in taps:
        px, pz = world_xz(lv, lv.pieces[i].pivot)
        lines.append(f"{frame} down ground {r(px)} {r(pz)}")
        lines.append(f"{frame + 2} up ground {r(px)} {r(pz)}")
        frame += TAP_GAP_FRAMES
    return "\n".join(lines) + "\n", frame


def main():
    out = Outputs(ROOT, check="--check" in sys.argv[1:])
    output = out.write

    project = json.load(open(os.path.join(ROOT, "assets", "project.json")))
    if project["physics"]["gravity"] != [0, -GRAVITY, 0]:
        sys.exit(f"assets/project.json: physics.gravity must be [0, -{GRAVITY}, 0], as the solver assumes")
    sol_dir = os.path.join(ROOT, "tests", "scenarios", "solutions")
    mats_path = os.path.join(ROOT, "assets", "materials.json")
    mats = json.load(open(mats_path)) if os.path.exists(mats_path) else {}
    mats.update({
        "BoardLight": {"shader": "lit", "_BaseColor": "#e9edf3"},
        "BoardDark": {"shader": "lit", "_BaseColor": "#dde3ec"},
        "Pit": {"shader": "unlit", "_BaseColor": "#2a2f3a"},
        "Pin": {"shader": "lit", "_BaseColor": "#fdfdfd"},
    })
    mats.update(symbols.materials())
    index = ["# level  budget  shortest  file"]
    for lv in LEVELS:
        lv.check()
        try:
            symbols.check_distinct([p.color for p in lv.pieces], lv.name)
        except ValueError as e:
            sys.exit(str(e))
        taps = lv.solve()
        budget = len(taps) + lv.spare_moves
        for p in lv.pieces:
            mats[material_name("Piece", p.color)] = {"shader": "lit", "_BaseColor": p.color}
            mats[material_name("Slot", p.color)] = {"shader": "unlit", "_BaseColor": shade(p.color, 0.55)}
        output(os.path.join(ROOT, "assets", "levels", lv.name + ".json"),
               json.dumps(level_object(lv, budget), indent=1) + "\n")
        plans.write(output, ROOT, lv.name, level_object(lv, budget),
                    plans.grouped([("tap", world_xz(lv, lv.pieces[i].pivot)) for i in taps], lv.order_groups(taps)))
        script, last = solution_script(lv, taps)
        output(os.path.join(sol_dir, lv.name + ".txt"), script)
        index.append(f"{lv.name} {budget} {len(taps)} levels/{lv.name}.json")
        print(f"{lv.name}: {len(lv.pieces)} pieces, shortest {len(taps)}, budget {budget}, last tap frame {last}")
    output(os.path.join(sol_dir, "levels.txt"), "\n".join(index) + "\n")
    output(mats_path, json.dumps(dict(sorted(mats.items())), indent=1) + "\n")
    out.finish("make_levels.py")


if __name__ == "__main__":
    main()
