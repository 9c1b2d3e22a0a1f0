"""Prints each level's shortest solution, its budget and how a naive order fares."""
from catalog import LEVELS

for lv in LEVELS:
    try:
        lv.check()
        sol = lv.solve()
        naive = lv.strikes_in_naive_order()
        print(f"{lv.name}: shortest {len(sol)} taps {[lv.pieces[i].name for i in sol]} budget "
              f"{len(sol) + lv.spare_moves}; naive order strikes {naive}")
    except ValueError as e:
        print("PROBLEM", e)
