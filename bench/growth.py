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
    query: object             # a text in which `{n}` is the size, or a function of the size
    n: int = 0
    megabytes: float = 0      # the shop document `$d` at n; 0: none
    switches: tuple = ("default", "static", "optim-off")
    options: tuple = ()       # given under every switch
    time: float = 5.0         # t(4n) at most this times t(n)
    memory: float = 5.0       # likewise for the peak memory
    files: object = None      # a function of the size giving the files that the query reads

    def text(self, n):
        return self.query(n) if callable(self.query) else self.query.format(n=n)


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
def nested_constructors(n):
    return "<a>" * n + "</a>" * n


def nested_computed(n):
    return "element a { " * n + "()" + " }" * n


def wide_constructor(n):
    return "<r>" + "<a/>" * n + "</r>"


def chained_declarations(n):
    """Each element may hold the next and a leaf; all of them are the root's alternatives."""
    elements = "".join(f"define element c{i} {{ (element c{i + 1} | element leaf)* }}\n"
                       for i in range(n - 1))
    alternatives = " | ".join(f"element c{i}" for i in range(n))
    return (f"define element leaf {{ text }}\n{elements}define element c{n - 1} {{ element leaf* }}\n"
            f"define type root {{ {alternatives} }}\n"
            "define global $r { treat as type root (<c0/>) }\n$r/*/*\n")


def alternatives(n):
    return "".join(f"if (1 = {i}) then <e{i}/> else " for i in range(n)) + "()"


def chained_lets(n):
    bindings = "".join(f"let $x{i} := {'$x' + str(i - 1) if i else '1'}\n" for i in range(n))
    return f"{bindings}return $x{n - 1}\n"


def nested_conditions(n):
    return "if (1 = 1) then " * n + "1" + " else 2" * n


def chained_functions(n):
    calls = "".join(f"define function f{i}($x as xs:integer) as xs:integer {{ f{i + 1}($x) }}\n"
                    for i in range(n - 1))
    return f"{calls}define function f{n - 1}($x as xs:integer) as xs:integer {{ $x }}\nf0(1)\n"


def imported_schema_query(n):
    return ('import schema namespace s = "s.xsd"\n'
            'define global $x { treat as element s:e0 (document("d.xml")/*) }\n'
            'define function f($x as element s:e0) as element s:e1* { $x/s:e1 }\n'
            f"for $e in f($x) return $e//s:e{n - 1}\n")


def imported_schema(n):
    """A chain of n element declarations, each of which may hold the next."""
    def element(i):
        below = f'<xs:element ref="e{i + 1}" minOccurs="0" maxOccurs="unbounded"/>' if i + 1 < n else ""
        return (f'<xs:element name="e{i}"><xs:complexType><xs:sequence>'
                f'<xs:element name="v" type="xs:string"/>{below}</xs:sequence>'
                '<xs:attribute name="k" type="xs:int"/></xs:complexType></xs:element>\n')
    return {"s.xsd": '<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" '
                     'targetNamespace="urn:s" xmlns="urn:s">\n'
                     + "".join(element(i) for i in range(n)) + "</xs:schema>\n",
            "d.xml": '<e0 xmlns="urn:s"/>\n'}


def typing(name, query, n, files=None):
    return Shape(name, query, n=n, switches=("static",), options=("-dynamic", "off"), files=files)


TYPING = [
    typing("typing-nested-constructors", nested_constructors, 10000),
    typing("typing-nested-computed", nested_computed, 10000),
    typing("typing-wide-constructor", wide_constructor, 10000),
    typing("typing-declarations", chained_declarations, 1000),
    typing("typing-alternatives", alternatives, 3000),
    typing("typing-lets", chained_lets, 25000),
    typing("typing-conditions", nested_conditions, 3000),
    typing("typing-functions", chained_functions, 1000),
    typing("typing-imported-schema", imported_schema_query, 1250, files=imported_schema),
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

    def run(self, korvu, query, options, megabytes, files=None):
        folder = self.folder(megabytes)
        for name, text in (files or {}).items():
            (folder / name).write_text(text)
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
        sizes = shape.n, 4 * shape.n
        files = [shape.files(n) if shape.files else None for n in sizes]
        small = space.run(korvu, shape.text(sizes[0]), options, shape.megabytes, files[0])
        big = space.run(korvu, shape.text(sizes[1]), options, 4 * shape.megabytes, files[1])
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
