"""The files a level tool writes, or, with --check, only compares with what is on disk.

    out = Outputs(root, check="--check" in sys.argv[1:])
    out.write(path, text)      # written when it differs (with --check: noted as out of date)
    out.finish("make_levels.py")  # with --check, exits 1 naming every file that differs
"""
import os
import sys


class Outputs:
    def __init__(self, root, check):
        self.root, self.check, self.stale = root, check, []

    def write(self, path, text):
        old = open(path).read() if os.path.exists(path) else None
        if old == text:
            return
        if self.check:
            self.stale.append(os.path.relpath(path, self.root))
            return
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def finish(self, tool):
        if self.stale:
            sys.exit(f"out of date with tools/levels (run python3 tools/levels/{tool}): " + ", ".join(self.stale))
