#!/usr/bin/env python3
"""Writes line_level.json, the small line-puzzle level that the line tests load, and
line_level_broken.json, the same level with the faults that --validate must report.

Five bases, each in its own part of the board so that their lines meet only where a test wants them to:
  Red     wraps the block "RedBlock" (wrap, unwrap, the first bend).
  Blue    swings across the thin wall "BlueWall" (a fast one-frame drag).
  Yellow  has two pillars (one by its end point, one a peg its line wraps) and a free-standing pillar
          by its end point (claims, validity, pick-up).
  Green   has no pillars and a short chain (length limit; valid at once; crossed by Purple).
  Purple  is dragged across Green's line and the slab "PurpleSlab", whose collider is not on the
          obstacle layer (a crossing that colours without wrapping), and on across Orange's.
  Orange  stands beyond the slab, made after Green: a line that crosses both meets Green first.
Lines run 0.5 above the board (y = 0); obstacles stand 1 high from the board.
"""
import json
import os

Y = 0.5
OBSTACLE_LAYER = "Obstacle"


def box_shape(sx, sy, sz):
    return {"kind": "box", "size": [sx, sy, sz]}


def base_group(name, colour, base, handle, end, pillars, max_len, steps, extra=()):
    root = f"Level/{name}"
    comps = [
        {"type": "ColorBase", "maxChainLength": max_len, "handle": f"{root}/Handle:Handle",
         "lineCollider": f"{root}/Base:LineCollider", "obstaclesLayer": [OBSTACLE_LAYER],
         "endPoint": f"{root}/EndPoint", "pillarsParent": f"{root}/Pillars",
         "fakeChainManager": f"{root}/Chain:FakeChainManager", "line": f"{root}/Base:LineRenderer",
         "baseMaterial": f"Line{colour}", "litMaterial": "PillarLit",
         "torusRenderer": f"{root}/Base:MeshRenderer", "endPointRenderer": f"{root}/EndPoint:MeshRenderer",
         "detectionSteps": steps},
        {"type": "LineCollider", "line": f"{root}/Base:LineRenderer"},
        {"type": "LineRenderer", "width": 0.15},
        {"type": "MeshRenderer", "shape": {"kind": "torus", "radius": 0.4}, "material": "Handle"},
    ]
    pillar_objects = []
    for i, (px, pz, peg) in enumerate(pillars):
        pc = [{"type": "MeshRenderer", "shape": {"kind": "cylinder", "radius": 0.2, "height": 1},
               "material": "PillarIdle"},
              {"type": "Pillar", "renderer": f"{root}/Pillars/P{i}:MeshRenderer", "litParticles": []}]
        o = {"name": f"P{i}", "position": [px, Y, pz], "components": pc}
        if peg:  # a peg on the obstacle layer: lines wrap around it
            pc.insert(0, {"type": "BoxCollider", "size": [0.4, 1, 0.4]})
            o["layer"] = OBSTACLE_LAYER
        pillar_objects.append(o)
    return {"name": name, "children": [
        {"name": "Base", "position": [base[0], Y, base[1]], "components": comps},
        {"name": "Handle", "layer": "Handle", "position": [handle[0], Y, handle[1]], "components": [
            {"type": "Rigidbody", "mass": 1, "useGravity": False, "isKinematic": True,
             "constraints": "FreezePositionY|FreezeRotation"},
            {"type": "SphereCollider", "radius": 0.3},
            {"type": "SphereCollider", "isTrigger": True, "radius": 1.1},
            {"type": "MeshRenderer", "shape": {"kind": "sphere", "radius": 0.3}, "material": "Handle"},
            {"type": "Handle", "moveSpeed": 10, "renderer": f"{root}/Handle:MeshRenderer"}]},
        {"name": "EndPoint", "tag": "Finish", "position": [end[0], 0, end[1]], "components": [
            {"type": "MeshRenderer", "shape": {"kind": "cylinder", "radius": 0.45, "height": 0.05},
             "material": "Handle"}],
         "children": [{"name": "Burst", "components": [{"type": "ParticleEffect", "count": 12}]}]},
        {"name": "Pillars", "children": pillar_objects},
        {"name": "Chain", "components": [
            {"type": "FakeChainManager", "line": f"{root}/Base:LineRenderer", "linksParent": f"{root}/Chain/Links",
             "fakeChainLink": "levels/parts/chain_link.json",
             "linkLength": 0.5}],
         "children": [{"name": "Links"}]},
        *extra]}


def obstacle(name, x, z, sx, sz, layer=OBSTACLE_LAYER, yaw=0):
    hx, hz = sx / 2, sz / 2
    return {"name": name, "layer": layer, "position": [x, Y, z], "rotation": [0, yaw, 0], "components": [
        {"type": "BoxCollider", "size": [sx, 1, sz]},
        {"type": "MeshRenderer", "shape": box_shape(sx, 1, sz), "material": "Obstacle"},
        {"type": "PolygonCollider2D", "points": [[-hx, -hz], [hx, -hz], [hx, hz], [-hx, hz]]},
        {"type": "Obstacle", "normalColor": [0.42, 0.46, 0.49, 1], "errorColor": [1, 0.2, 0.2, 1]}]}


level = {
    "name": "Level",
    "components": [{"type": "Level", "Moves": 10, "isTutorial": False, "tutorialIndex": 0}],
    "children": [
        base_group("Red", "Red", (-5, -5), (-5, -3), (-2, -6), [], 30, 100),
        base_group("Blue", "Blue", (3, -5), (1.5, 0), (5, -6), [], 30, 20),
        base_group("Yellow", "Yellow", (-10, 10), (-10, 12), (-10, 18),
                   [(-10, 17.5, False), (-7, 14, True)], 30, 50),
        base_group("Green", "Green", (10, 10), (10, 12), (10, 14.5), [], 5, 20),
        base_group("Purple", "Purple", (7, 11), (8, 11), (6, 8), [], 30, 20),
        base_group("Orange", "Orange", (11.5, 10), (11.5, 11.6), (14, 8), [], 30, 20),
        {"name": "Obstacles", "children": [
            obstacle("RedBlock", -4, -1, 1, 1),
            obstacle("RedPost", -1, 3, 0.4, 0.4),
            obstacle("BlueWall", 3, -2, 0.1, 1.2),
            obstacle("PurpleSlab", 11, 12, 0.2, 4, layer="Default"),
        ]},
        {"name": "DragPlane", "layer": "Plane", "position": [0, -0.05, 0],
         "components": [{"type": "BoxCollider", "size": [80, 0.1, 80]}]},
        {"name": "LoosePillar", "position": [-10.8, Y, 18.3], "components": [
            {"type": "MeshRenderer", "shape": {"kind": "cylinder", "radius": 0.2, "height": 1},
             "material": "PillarIdle"},
            {"type": "Pillar", "renderer": "Level/LoosePillar:MeshRenderer"}]},
    ],
}

def find(node, path):
    for part in path.split("/"):
        node = next(c for c in node["children"] if c["name"] == part)
    return node


def component(node, type_name):
    return next(c for c in node["components"] if c["type"] == type_name)


def broken(level):
    """The same level with one fault per object kind that --validate must report."""
    b = json.loads(json.dumps(level))
    del component(find(b, "Red/Base"), "ColorBase")["handle"]
    component(find(b, "Blue/Base"), "ColorBase")["detectionSteps"] = 1
    component(find(b, "Yellow/Base"), "ColorBase")["detectionSteps"] = 101
    component(find(b, "Green/Base"), "ColorBase")["maxChainLength"] = 0
    component(find(b, "Purple/Base"), "ColorBase")["maxChainLength"] = -2.5
    post = find(b, "Obstacles/RedPost")
    post["components"] = [c for c in post["components"] if c["type"] != "PolygonCollider2D"]
    component(find(b, "Yellow/Pillars/P0"), "Pillar")["renderer"] = None
    find(b, "Red/EndPoint")["components"].append({"type": "EndPoint", "isDoorMechanic": True})
    return b


def ring(cx, cz, r, pegs):
    """Six pillars on a circle of radius r around (cx, cz), the first `pegs` of them pegs."""
    import math
    return [(round(cx + r * math.cos(a * math.pi / 3), 3), round(cz + r * math.sin(a * math.pi / 3), 3), a < pegs)
            for a in range(6)]


# The busy level of the line benchmark: 4 bases, 12 obstacles, 24 pillars, detectionSteps 100. Red's
# line wraps "Block" when its handle swings from (-7, 1) to (-2, 1), as in the test level.
busy = {
    "name": "Level",
    "components": [{"type": "Level", "Moves": 99, "isTutorial": False, "tutorialIndex": 0}],
    "children": [
        base_group("Red", "Red", (-5, -5), (-5, -3), (-2, -6),
                   [(-8, -8, False), (-8.5, -2, True), (-7, 4, False), (-1, -8.5, True), (-3.5, 5, False),
                    (-9.5, 0, False)], 40, 100),
        base_group("Blue", "Blue", (7, -9), (7, -7), (4, -9), ring(7, -9, 2.5, 3), 40, 100),
        base_group("Yellow", "Yellow", (-7, 10), (-5, 10), (-9, 12), ring(-7, 10, 2.5, 3), 40, 100),
        base_group("Green", "Green", (8, 8), (6, 8), (8, 11), ring(8, 8, 2.5, 3), 40, 100),
        {"name": "Obstacles", "children": [
            obstacle("Block", -4, -1, 1, 1),
            *[obstacle(f"Rock{i}", x, z, 0.8, 0.8, yaw=15 * i) for i, (x, z) in enumerate(
                [(3, 3), (1, -4), (-10, 5), (2, -11), (12, 3), (-2, 12), (12, -4), (2, 6), (5, 0), (-11, -7),
                 (3, 12)])],
        ]},
    ],
}

# The drag level: two bases in view of the game camera, for drags played as touches on the screen.
drag = {
    "name": "Level",
    "components": [{"type": "Level", "Moves": 10, "isTutorial": False, "tutorialIndex": 0}],
    "children": [
        base_group("Red", "Red", (1, -3), (1, -1), (1, 3), [(1, 2.6, False)], 7, 50),
        base_group("Blue", "Blue", (-2, -3), (-2, -1), (-4, -3), [], 7, 50),
        {"name": "Obstacles", "children": [obstacle("Block", 2.5, 0.5, 0.6, 0.6)]},
        # Two camera volumes across Blue's way up.
        {"name": "CamLow", "position": [-2, Y, 0.5], "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [1.2, 1, 0.4]},
            {"type": "CameraVolume", "camTargetPos": [0, 13.6, -4.6], "camTweenSettings": {"duration": 1, "ease": "Linear"}}]},
        {"name": "CamHigh", "position": [-2, Y, 2], "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [1.2, 1, 0.4]},
            {"type": "CameraVolume", "camTargetPos": [0, 13.6, -2.6], "camTweenSettings": {"duration": 1, "ease": "Linear"}}]},
        {"name": "DragPlane", "layer": "Plane", "position": [0, -0.05, 0],
         "components": [{"type": "BoxCollider", "size": [80, 0.1, 80]}]},
    ],
}

here = os.path.dirname(os.path.abspath(__file__))
for name, data in (("line_level.json", level), ("line_level_broken.json", broken(level)),
                   ("line_busy_level.json", busy), ("line_drag_level.json", drag)):
    with open(os.path.join(here, name), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")
