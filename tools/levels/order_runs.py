"""Cuts a recorded solution into runs of steps that may be made in any order (the plans' any-order
groups), for both solvers."""
import itertools


def free_runs(actors, wins):
    """`actors` names what each step moves (a piece, a base); `wins(before, run, after)` tells whether
    the steps `before`, then `run` in its order, then `after` (lists of step indices) win. Returns the
    steps cut into runs, a list of lists of step indices in order: each run as long as it can grow
    while its steps move distinct actors and it wins in every order, with the steps before and after it
    as recorded."""
    groups, i = [], 0
    while i < len(actors):
        j = i + 1
        while j < len(actors):
            run = list(range(i, j + 1))
            if len({actors[k] for k in run}) != len(run):
                break
            rest = list(range(j + 1, len(actors)))
            if not all(wins(list(range(i)), list(p), rest) for p in itertools.permutations(run)):
                break
            j += 1
        groups.append(list(range(i, j)))
        i = j
    return groups
