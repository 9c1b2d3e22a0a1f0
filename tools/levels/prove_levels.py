"""Proves every shipped level with the two solvers and writes the curve's difficulty table.

    python3 tools/levels/prove_levels.py          (from the repository root: writes docs/level-difficulty.md)
    python3 tools/levels/prove_levels.py --check  (writes nothing; exit 1 on a failed proof or a stale
                                                   table: CTest runs it)

For each level, in the order the game scene plays them:
- the recorded solution spends the fewest moves the solver finds;
- the budget is the fewest plus the level's slack (0 or 1);
- for a line or mixed level, no winning plan within the budget avoids what the level teaches, no plan
  wins while the goal panel still counts a ring, no state with every ring filled is short of a win, and
  no handle can snap onto an end point through a wall, a gate, a key or a piece.

The difficulty figure of a level is its fewest moves plus log2(1 + the search's size (the states
reachable within the budget) over the number of distinct winning plans within the budget, a plan
being the set of its steps whatever their order): more moves, more to search and fewer ways through
make it harder. Two curves interleave, the shape levels' and the line and mixed levels'; along each the
figure may rise by at most CLIFF from one level to the next.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import catalog  # noqa: E402
import make_line_levels  # noqa: E402
from line_solver import snap_leaks, solve  # noqa: E402
from outputs import Outputs  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CLIFF = 4.5
# The game scene's tutorial overlay that teaches each thing (TutorialManager.tutorials in Main.json).
TUTORIAL_OF = {"wrap": 2, "posts": 3, "length": 4, "crossing": 5, "gate": 6, "lock": 7, "camera": 8, "mixed": 9}


def uses(lv):
    """What a line level puts in the player's way, whether or not it is there to teach it."""
    m = lv.model
    out = set(lv.teaches)
    if m["obstacles"]:
        out.add("wrap")
    if any(b["pillars"] for b in m["bases"]):
        out.add("posts")
    if len(m["bases"]) > 1:
        out.add("crossing")
    if any(d["kind"] == "gate" for d in m["doors"]):
        out.add("gate")
    if m["locks"]:
        out.add("lock")
    if m["cameras"]:
        out.add("camera")
    if m["pieces"]:
        out.add("mixed")
    return out
NO_SLACK_SHAPES = {"level_07", "level_08"}


def play_order():
    scene = json.load(open(os.path.join(ROOT, "assets", "scenes", "Main.json")))
    for obj in scene["objects"]:
        for c in obj.get("components", []):
            if c.get("type") == "LevelManager":
                return [t.split("/")[-1][:-5] for t in c["levelTemplates"]]
    sys.exit("assets/scenes/Main.json: no LevelManager")


def shape_row(lv):
    """Fewest taps, the states reachable within the budget and the winning tap orders within it."""
    taps = lv.solve()
    budget = len(taps) + lv.spare_moves
    wins, states, ways = lv.plans_within(budget)
    return {"kind": "shape", "fewest": len(taps), "budget": budget, "solution": len(taps), "plans": wins, "ways": ways,
            "states": states, "slack": lv.spare_moves, "no_slack": lv.name in NO_SLACK_SHAPES, "teaches": ()}


def line_row(lv, steps):
    res = solve(lv, teaches=lv.teaches)
    problems = []
    for thing, plan in res.avoids.items():
        if plan is not None:
            how = "; ".join(res.solver.step_text(st) for st, _ in plan) if isinstance(plan[0], tuple) else ""
            problems.append(f"a winning plan does without the {thing} it teaches: {how}")
    if res.won_with_work_left:
        how = "; ".join(res.solver.step_text(st) for st, _ in res.won_with_work_left)
        problems.append(f"won while the goal panel still counts a ring: {how}")
    if res.done_but_not_won:
        problems.append("every ring filled, yet the level is not won")
    for base, point, through in snap_leaks(lv)[:1]:
        problems.append(f"{base}'s handle let go at ({point[0]:.2f}, {point[1]:.2f}) would snap to its end point "
                        f"through {through}")
    kind = "mixed" if lv.model["pieces"] else "line"
    row_uses = uses(lv)
    return {"kind": kind, "fewest": res.fewest, "budget": lv.moves, "plans": res.plan_count, "ways": res.plan_sets, "states": res.states,
            "solution": sum(st[2] if len(st) > 2 else 1 for st in steps), "slack": lv.slack,
            "no_slack": lv.slack == 0, "teaches": lv.teaches, "routes": res.routes, "uses": row_uses,
            "tutorial": lv.tutorial}, problems


def difficulty(row):
    return row["fewest"] + math.log2(1 + row["states"] / max(1, row["ways"]))


def main():
    check = "--check" in sys.argv[1:]
    rows, failures = {}, []
    for lv in catalog.LEVELS:
        rows[lv.name] = shape_row(lv)
    for make in make_line_levels.LEVELS:
        lv, steps = make()
        row, problems = line_row(lv, steps)
        rows[lv.name] = row
        failures += [f"{lv.name}: {p}" for p in problems]
    order = play_order()
    for name in order:
        if name not in rows:
            failures.append(f"{name}: played by the game scene, unknown to the level tools")
    # Each thing is taught once, on the first level in the curve that puts it in the player's way.
    taught = set()
    for name in order:
        row = rows.get(name, {})
        for thing in sorted(row.get("uses", ())):
            if thing in taught:
                continue
            taught.add(thing)
            if row.get("tutorial") != TUTORIAL_OF[thing]:
                failures.append(f"{name}: the first level with {thing} in the curve, it must show its line "
                                f"(tutorial={TUTORIAL_OF[thing]})")
    for name, row in rows.items():
        if row["solution"] != row["fewest"]:
            failures.append(f"{name}: the recorded solution spends {row['solution']} moves, the fewest are {row['fewest']}")
        if row["slack"] not in (0, 1) or row["budget"] != row["fewest"] + row["slack"]:
            failures.append(f"{name}: budget {row['budget']} for {row['fewest']} fewest moves "
                            f"(slack {row['slack']}: it must be the fewest plus 0 or 1)")
    lines = ["# Level difficulty",
             "",
             "Written by `tools/levels/prove_levels.py` from the two solvers; CTest checks that it is up to date.",
             "Levels in playing order. *Fewest*: the solver's fewest moves (the recorded solution spends as many).",
             "*Plans*: winning plans within the budget (orders of steps); *ways*: the distinct sets of steps among them.",
             "*Search*: states reachable within the budget. *Difficulty*: fewest + log2(1 + search / ways).",
             "",
             "| # | level | kind | teaches | fewest | budget | plans | ways | search | difficulty |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    prev = {}
    for i, name in enumerate(order):
        row = rows.get(name)
        if not row:
            continue
        d = difficulty(row)
        # Two curves interleave: the shape levels', and the line and mixed levels'.
        track = "shape" if row["kind"] == "shape" else "line"
        if track in prev and d - prev[track] > CLIFF:
            failures.append(f"{name}: difficulty {d:.1f} after {prev[track]:.1f}: a cliff (more than {CLIFF})")
        prev[track] = d
        teaches = ", ".join(row["teaches"]) or "-"
        lines.append(f"| {i + 1} | {name} | {row['kind']} | {teaches} | {row['fewest']} | {row['budget']} | "
                     f"{row['plans']} | {row['ways']} | {row['states']} | {d:.1f} |")
    out = Outputs(ROOT, check=check)
    out.write(os.path.join(ROOT, "docs", "level-difficulty.md"), "\n".join(lines) + "\n")
    if failures:
        sys.exit("level proofs failed:\n  " + "\n  ".join(failures))
    if not check:
        print("\n".join(lines))
    out.finish("prove_levels.py")


if __name__ == "__main__":
    main()
