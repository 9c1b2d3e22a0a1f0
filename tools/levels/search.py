"""Finds placements for a level recipe: python3 search.py. Used while designing; the catalog keeps the result."""
import random
import sys

from shapes import Level, Piece
import catalog as C


def ascii_board(lv):
    rows = []
    for z in reversed(range(lv.height)):
        row = ""
        for x in range(lv.width):
            ch = "."
            if (x, z) in lv.holes:
                ch = "o"
            for i, p in enumerate(lv.pieces):
                if (x, z) in p.cells(0):
                    ch = "ABCDEFG"[i] if (x, z) != p.pivot else "abcdefg"[i]
            row += ch
        rows.append(row)
    return "\n".join(rows)


def search(name, w, h, recipe, want_naive_strikes, seed, tries=3000, spare=1):
    rng = random.Random(seed)
    for _ in range(tries):
        pieces = []
        for n, cells, t, col in recipe:
            if pieces:
                ax, az = rng.choice(pieces).pivot
                pivot = (min(w - 1, max(0, ax + rng.randint(-2, 2))), min(h - 1, max(0, az + rng.randint(-2, 2))))
            else:
                pivot = (rng.randrange(1, w - 1), rng.randrange(1, h - 1))
            pieces.append(Piece(n, pivot, cells, t, col))
        quick = Level(name, w, h, pieces, spare_moves=spare)
        try:
            quick.check()
        except ValueError:
            continue
        lv = Level(name, w, h, pieces, spare_moves=spare)
        try:
            lv.check()
            sol = lv.solve()
            naive = lv.strikes_in_naive_order()
        except ValueError:
            continue
        if len(sol) != sum(p.turns_needed for p in pieces):
            continue
        if naive < want_naive_strikes:
            continue
        return lv, sol, naive
    return None


if __name__ == "__main__":
    recipes = {
        "level_04": (5, 7, [("Bar", C.I3, 1, C.VIOLET), ("Corner", C.L3, 2, C.CORAL)], 1),
        "level_06": (6, 8, [("Ell", C.L4, 3, C.SKY), ("Corner", C.L3, 2, C.CORAL), ("Domino", C.D2, 1, C.VIOLET)], 2),
        "level_08": (6, 8, [("Tee", C.T4, 3, C.AMBER), ("Ell", C.L4, 2, C.TEAL), ("Jay", C.J4, 1, C.CORAL),
                            ("Domino", C.D2, 3, C.LIME)], 1),
        "level_09": (6, 8, [("Ess", C.S4, 1, C.VIOLET), ("Pee", C.P5, 3, C.SKY), ("Corner", C.L3, 2, C.AMBER),
                            ("Bar", C.I3, 1, C.CORAL)], 2),
        "level_10": (6, 8, [("Tee", C.T4, 2, C.AMBER), ("Jay", C.J4, 3, C.SKY), ("Bar", C.I3, 1, C.LIME),
                            ("Domino", C.D2, 1, C.CORAL)], 2),
    }
    names = sys.argv[1:] or list(recipes)
    for name in names:
        w, h, recipe, want = recipes[name]
        found = None
        for seed in range(20):
            found = search(name, w, h, recipe, want, seed)
            if found:
                break
        if not found:
            print(name, "nothing found")
            continue
        lv, sol, naive = found
        print(f"{name} seed {seed}: taps {[lv.pieces[i].name for i in sol]} naive strikes {naive}")
        print("  " + ", ".join(f'Piece("{p.name}", {p.pivot}, ..., {p.turns_needed})' for p in lv.pieces))
        print(ascii_board(lv))
