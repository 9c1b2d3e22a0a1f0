"""The shipped shape-puzzle levels, in playing order. make_levels.py turns them into level files."""
from shapes import Level, Piece

CORAL, TEAL, AMBER, VIOLET, SKY, LIME = "#ff6b6b", "#2ec4b6", "#ffb703", "#8e7dff", "#4cc9f0", "#90be6d"

L3 = [(0, 0), (1, 0), (0, 1)]
I3 = [(0, -1), (0, 0), (0, 1)]
D2 = [(0, 0), (1, 0)]
L4 = [(0, 0), (0, 1), (0, 2), (1, 0)]
J4 = [(0, 0), (0, 1), (0, 2), (-1, 0)]
T4 = [(0, 0), (-1, 0), (1, 0), (0, 1)]
S4 = [(0, 0), (1, 0), (0, 1), (-1, 1)]
P5 = [(0, 0), (1, 0), (0, 1), (1, 1), (0, 2)]

LEVELS = [
    # One piece, one turn: learn the tap.
    Level("level_01", 5, 7, [Piece("Corner", (2, 3), L3, 1, CORAL)], spare_moves=1, tutorial=True),
    # One piece that needs two turns.
    Level("level_02", 5, 7, [Piece("Tee", (2, 3), T4, 2, TEAL)], spare_moves=1),
    # Two pieces far apart, four turns in all.
    Level("level_03", 5, 7, [Piece("Corner", (1, 4), L3, 3, AMBER), Piece("Bar", (3, 1), I3, 1, SKY)],
          spare_moves=1),
    # The bar sweeps through the corner: turn the corner twice and drop it first.
    Level("level_04", 5, 7, [Piece("Bar", (2, 2), I3, 1, VIOLET), Piece("Corner", (2, 4), L3, 2, CORAL)],
          spare_moves=1),
    # Three pieces; the tee must go before the bar can turn.
    Level("level_05", 5, 7, [Piece("Tee", (3, 2), T4, 2, TEAL), Piece("Domino", (3, 4), D2, 1, AMBER),
                             Piece("Bar", (1, 4), I3, 1, LIME)], spare_moves=1),
    # The long piece sweeps through the corner and the domino: both must drop before it turns.
    Level("level_06", 6, 8, [Piece("Ell", (2, 4), L4, 3, SKY), Piece("Corner", (4, 6), L3, 2, CORAL),
                             Piece("Domino", (3, 2), D2, 1, VIOLET)], spare_moves=1),
    # Four pieces, no spare move.
    Level("level_07", 6, 8, [Piece("Ess", (3, 3), S4, 1, LIME), Piece("Tee", (1, 5), T4, 2, AMBER),
                             Piece("Bar", (4, 1), I3, 1, TEAL), Piece("Corner", (3, 6), L3, 1, CORAL)],
          spare_moves=0),
    # Four pieces, nine turns, no spare move: the domino must wait for everything else.
    Level("level_08", 6, 8, [Piece("Tee", (4, 3), T4, 3, AMBER), Piece("Ell", (3, 5), L4, 2, TEAL),
                             Piece("Jay", (2, 2), J4, 1, CORAL), Piece("Domino", (3, 1), D2, 3, LIME)],
          spare_moves=0),
    # Four pieces; the ess, the corner and the bar must clear the way for the long piece.
    Level("level_09", 6, 8, [Piece("Ess", (1, 5), S4, 1, VIOLET), Piece("Pee", (3, 3), P5, 3, SKY),
                             Piece("Corner", (1, 3), L3, 2, AMBER), Piece("Bar", (1, 1), I3, 1, CORAL)],
          spare_moves=1),
    # Four pieces; the long jay turns three times, once the other three have dropped.
    Level("level_10", 6, 8, [Piece("Tee", (3, 3), T4, 2, AMBER), Piece("Jay", (2, 5), J4, 3, SKY),
                             Piece("Bar", (1, 1), I3, 1, LIME), Piece("Domino", (4, 1), D2, 1, CORAL)],
          spare_moves=1),
    # Four pieces, nine turns; turned each in turn, first to last, three of the turns strike.
    Level("level_11", 6, 8, [Piece("Ess", (4, 3), S4, 3, VIOLET), Piece("Domino", (4, 5), D2, 1, CORAL),
                             Piece("Corner", (1, 6), L3, 3, LIME), Piece("Tee", (2, 2), T4, 2, SKY)],
          spare_moves=1),
    # Four pieces, ten turns; turned each in turn, first to last, three of the turns strike.
    Level("level_12", 6, 8, [Piece("Corner", (4, 3), L3, 3, VIOLET), Piece("Ess", (3, 6), S4, 3, TEAL),
                             Piece("Bar", (1, 5), I3, 1, CORAL), Piece("Domino", (2, 1), D2, 3, AMBER)],
          spare_moves=1),
]
