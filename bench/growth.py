#!/usr/bin/env python3
"""Measures how the cost of query shapes grows: each shape at n and 4n, under each switch.

A shape's query has `{n}` where its size goes, and may read `$d`, a shop document of `megabytes`
(times four at 4n). Needs the Debian package time. Each row prints t(n), t(4n), the peak memory at
both sizes, and the ratios; a row holds when t(4n) / t(n) and memory(4n) / memory(n) are within
the shape's bounds, and when no switch takes more than `SWITCH_BOUND` times the default's time at 4n.
Every switch must give the default's answer. A pair compares two queries at one size, such as a
constructed tree against the same tree loaded. Exits 1 when a row is above its bound or an answer
differs.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

from shop import write_shop

SWITCHES = {
    "default": (),
    "static": ("-static", "on"),
    "optim-off": ("-optim", "off"),
    "projection": ("-projection", "on"),
}
SWITCH_BOUND = 1.5
# Below this, a time is mostly start-up, and the ratio of two such times says nothing.
RESOLUTION = 0.05


@dataclass
class Shape:
    name: str
    query: str                # `{n}` is the size
    n: int = 0
    megabytes: float = 0      # the shop document `$d` at n; 0: none
    switches: tuple = ("default", "static", "optim-off")
    options: tuple = ()       # given under every switch
    time: float = 5.0         # t(4n) at most this times t(n)
    memory: float = 5.0       # likewise for the peak memory


@dataclass
class Pair:
    """`query` at most `bound` times the `measure` of `versus`, at one size."""
    name: str
    query: str
    versus: str
    n: int = 0
    megabytes: float = 0
    measure: str = "memory"   # or "time"
    bound: float = 2.0
    made: str = ""            # a query whose result is written to made.xml first


def document_prefix(megabytes):
    return 'define global $d { document("shop.xml") }\n' if megabytes else ""


# Sequences, recursion and constructed trees that cost what they hold.
SEQUENCES = [
    Shape("append-recursion",
          "define function acc($s, $n) {{ if ($n = 0) then count($s) else acc(($s, $n), $n - 1) }}"
          " acc((), {n})", n=50000, switches=("default", "optim-off")),
    Shape("append-recursion-typed",
          "define function acc($s as xs:int*, $n as xs:int) as xs:int {{"
          " if ($n = 0) then count($s) else acc(($s, $n), $n - 1) }} acc((), {n})", n=50000),
    Shape("tail-recursion",
          "define function total($s) {{"
          " if (empty($s)) then 0 else $s[1] + total(subsequence($s, 2)) }}"
          " total(for $i in 1 to {n} return 1)", n=50000, switches=("default", "optim-off")),
    Shape("remove-recursion",
          "define function total($s) {{"
          " if (empty($s)) then 0 else $s[1] + total(remove($s, 1)) }}"
          " total(for $i in 1 to {n} return 1)", n=50000, switches=("default", "optim-off")),
    Shape("filter-tail-recursion",
          "define function total($s) {{"
          " if (empty($s)) then 0 else $s[1] + total($s[position() > 1]) }}"
          " total(for $i in 1 to {n} return 1)", n=50000, switches=("default", "optim-off")),
    Shape("prepend-recursion",
          "define function acc($s, $n) {{ if ($n = 0) then count($s) else acc(($n, $s), $n - 1) }}"
          " acc((), {n})", n=50000, switches=("default", "optim-off")),
    Shape("checked-result-recursion",
          "define function mk($n as xs:int) as xs:int* {{"
          " if ($n = 0) then () else ($n, mk($n - 1)) }} count(mk({n}))", n=50000),
    Shape("string-recursion",
          "define function grow($s, $n) {{"
          " if ($n = 0) then string-length($s) else grow(concat($s, \"x\"), $n - 1) }}"
          " grow(\"\", {n})", n=50000, switches=("default", "optim-off")),
    Pair("constructed-tree", "count(<r>{{ for $i in 1 to {n} return <a>1</a> }}</r>//a)",
         'count(document("made.xml")//a)', n=1000000,
         made="<r>{{ for $i in 1 to {n} return <a>1</a> }}</r>"),
]

# Joins, comparisons and loop-invariant work.
JOINS = [
    Shape("predicate-join", "for $c in $d//customer return count($d//order[@customer = $c/@id])",
          megabytes=0.4),
]

# Static typing of large queries, with -static on -dynamic off.
TYPING = [
]

TABLE = SEQUENCES + JOINS + TYPING


def run(command, folder):
    """Returns (seconds, peak MiB, output)."""
    peak = folder / "peak"
    start = time.perf_counter()
    done = subprocess.run(["time", "-f%M", f"-o{peak}", *command], cwd=folder, capture_output=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command[1:])}: {done.stderr.decode(errors='replace')[:300]}")
    return seconds, int(peak.read_text().split()[-1]) / 1024, done.stdout


class Workspace:
    """A folder per document size, each made once."""

    def __init__(self, root):
        self.root = root

    def folder(self, megabytes):
        folder = self.root / f"{megabytes:g}"
        if not folder.exists():
            folder.mkdir()
            if megabytes:
                write_shop(folder / "shop.xml", megabytes)
        return folder

    def run(self, korvu, query, options, megabytes):
        folder = self.folder(megabytes)
        (folder / "shape.xq").write_text(document_prefix(megabytes) + query)
        return run([korvu, *options, "shape.xq"], folder)


def ratio(big, small, floor=RESOLUTION):
    return max(big, floor) / max(small, floor)


def measure_shape(shape, korvu, space):
    """Prints a row for each switch and returns whether all hold."""
    held = True
    default_time = None
    default_answer = None
    for switch in shape.switches:
        options = (*shape.options, *SWITCHES[switch])
        small = space.run(korvu, shape.query.format(n=shape.n), options, shape.megabytes)
        big = space.run(korvu, shape.query.format(n=4 * shape.n), options, 4 * shape.megabytes)
        grew = ratio(big[0], small[0])
        swelled = ratio(big[1], small[1], floor=1)
        if default_time is None:
            default_time, default_answer = big[0], (small[2], big[2])
        slower = ratio(big[0], default_time)
        same = (small[2], big[2]) == default_answer
        within = grew <= shape.time and swelled <= shape.memory and slower <= SWITCH_BOUND
        held = held and within and same
        print(f"{shape.name:28} {switch:10} {small[0]:7.3f} s {small[1]:6.0f} MiB | "
              f"{big[0]:7.3f} s {big[1]:6.0f} MiB | time {grew:5.2f} memory {swelled:5.2f} "
              f"against default {slower:5.2f}"
              f"{'' if within else '  ABOVE BOUND'}{'' if same else '  ANSWERS DIFFER'}", flush=True)
    return held


def measure_pair(pair, korvu, space):
    if pair.made:
        made = space.run(korvu, pair.made.format(n=pair.n), (), pair.megabytes)
        (space.folder(pair.megabytes) / "made.xml").write_bytes(made[2])
    ours = space.run(korvu, pair.query.format(n=pair.n), (), pair.megabytes)
    theirs = space.run(korvu, pair.versus.format(n=pair.n), (), pair.megabytes)
    index = 1 if pair.measure == "memory" else 0
    share = ours[index] / theirs[index]
    within = share <= pair.bound
    print(f"{pair.name:28} {'pair':10} {ours[0]:7.3f} s {ours[1]:6.0f} MiB | "
          f"{theirs[0]:7.3f} s {theirs[1]:6.0f} MiB | {pair.measure} {share:5.2f} "
          f"(bound {pair.bound}){'' if within else '  ABOVE BOUND'}", flush=True)
    return within


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("korvu", type=os.path.abspath)
    parser.add_argument("only", nargs="*", help="shape names; all by default")
    args = parser.parse_args()
    rows = [row for row in TABLE if not args.only or row.name in args.only]
    if not rows:
        parser.error("no such shape")
    print(f"{'shape':28} {'switch':10} {'at n':>20} | {'at 4n':>20} | ratios")
    held = 0
    with tempfile.TemporaryDirectory() as work:
        space = Workspace(Path(work))
        for row in rows:
            try:
                measure = measure_pair if isinstance(row, Pair) else measure_shape
                held += measure(row, args.korvu, space)
            except RuntimeError as failure:
                print(f"{row.name:28} FAILED: {failure}", flush=True)
    print(f"{held} of {len(rows)} shapes within their bounds")
    return held != len(rows)


if __name__ == "__main__":
    sys.exit(main())
