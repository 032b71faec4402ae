#!/usr/bin/env python3
"""Measures how the cost of query shapes grows: each shape at n and 4n, under each switch.

A shape's query has `{n}` where its size goes, and may read `$d`, a shop document of `megabytes`
(times four at 4n). Needs the Debian package time. Each row prints t(n), t(4n), the peak memory at
both sizes, and the ratios; a time is the shortest of `RUNS` runs, since other work on a shared
machine only ever adds to it; a row holds when t(4n) / t(n) and memory(4n) / memory(n) are within
the shape's bounds, and when no switch takes more than `SWITCH_BOUND` times the default's time at 4n.
Every switch must give the default's answer. A pair compares two queries at one size, such as a
constructed tree against the same tree loaded. A row above a bound is measured again, up to
`MEASURES` times in all, keeping the shortest times, before it counts as above; the table says how
often a row was measured. Exits 1 when a row is above its bound or an answer differs.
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
    "opt-projection": ("-optimized-projection", "on"),
}
SWITCH_BOUND = 1.5
RUNS = 3
# A load on the machine can push a row over its bound; a row that grows stays over it.
MEASURES = 3
# Below this, a time is mostly start-up, and the ratio of two such times says nothing.
RESOLUTION = 0.05


@dataclass
class Shape:
    name: str
    query: object             # `{n}` is the size; or a function of the size that gives the query
    n: int = 0
    megabytes: float = 0      # the shop document `$d` at n; 0: none
    stream: bool = False      # `$d` is read as a stream, which projection can prune
    switches: tuple = ("default", "static", "optim-off")
    options: tuple = ()       # given under every switch
    time: float = 5.0         # t(4n) at most this times t(n)
    memory: float = 5.0       # likewise for the peak memory
    host: str = ""            # a program beside the tool, run with the size in place of a query
    writer: object = None     # writer(folder, n) writes the files that the query reads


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


def write_deep(folder, n):
    """An element of n elements nested in one another."""
    (folder / "deep.xml").write_text("<b>" * n + "</b>" * n)


def write_siblings(folder, n):
    """An element of n children, each with its number."""
    (folder / "siblings.xml").write_text(
        "<r>" + "".join(f'<e i="{i}"/>' for i in range(n)) + "</r>")


def sibling_shape(name, query, n=100000):
    """A loop over the children of one element, which asks something of them at each turn."""
    return Shape(name, 'let $r := document("siblings.xml")/r\nreturn ' + query, n=n,
                 switches=PROJECTED, writer=write_siblings)


def deep_steps(name, steps, each=False, n=200000):
    """Counts what each step finds from every b of the deep document: from all at once, or from each
    one in a loop."""
    counted = (f"sum(for $x in $t//b return count($x/{step}))" if each else f"count($t//b/{step})"
               for step in steps)
    return Shape(name, 'let $t := document("deep.xml")\nreturn (' + ", ".join(counted) + ")", n=n,
                 switches=tuple(SWITCHES), writer=write_deep)


def document_prefix(megabytes, stream=False):
    if not megabytes:
        return ""
    return f'define global $d {{ {"kvu:document-sax" if stream else "document"}("shop.xml") }}\n'


def chained_functions(n):
    """n functions, each of which calls the one before it, and a statement that calls them all."""
    functions = ["define function f0($x) { 0 }"]
    functions += [f"define function f{i}($x) {{ if ($x) then f{i - 1}($x) else 0 }}"
                  for i in range(1, n + 1)]
    calls = ", ".join(f"f{i}(0)" for i in range(1, n + 1))
    return "\n".join(functions) + f"\nsum(({calls}))\n"


def write_distinct_names(folder, n):
    """n elements whose names, attribute names, prefixes and namespaces are all distinct."""
    with open(folder / "names.xml", "w") as out:
        out.write("<r>")
        for i in range(n):
            out.write(f'<e{i} a{i}="1" xmlns:p{i}="urn:{i}"/>')
        out.write("</r>\n")


def summing_recursion(name, tail, n=50000):
    """Sums N ones by a recursion that passes `tail`, the rest of $s, to the next level."""
    return Shape(name, "define function total($s) {{"
                 f" if (empty($s)) then 0 else $s[1] + total({tail}) }}}}"
                 " total(for $i in 1 to {n} return 1)", n=n, switches=("default", "optim-off"))


def growing_recursion(name, grown, text=False, typed=False, n=50000):
    """A recursion of N levels, each of which passes `grown`, made of $s and $n, to the next; $s is a
    sequence of integers, or with `text` a string. With `typed`, the function declares its types."""
    kind, start, size = ("xs:string", '""', "string-length") if text else ("xs:int*", "()", "count")
    parameters = f"$s as {kind}, $n as xs:int) as xs:int" if typed else "$s, $n)"
    switches = ("default", "static", "optim-off", "projection") if typed else (
        "default", "optim-off", "projection")
    return Shape(name, f"define function grow({parameters} {{{{"
                 f" if ($n = 0) then {size}($s) else grow({grown}, $n - 1) }}}}"
                 f" grow({start}, {{n}})", n=n, switches=switches)


# Sequences, recursion and constructed trees that cost what they hold.
SEQUENCES = [
    Shape("chained-functions", chained_functions, n=600, switches=("default", "projection")),
    Shape("host-bindings", "", n=10000, switches=("default",), host="host_bindings"),
    Shape("distinct-names", 'count(kvu:document-sax("names.xml")//@*)', n=100000,
          switches=("default", "projection", "opt-projection"), writer=write_distinct_names),
    Shape("append-recursion",
          "define function acc($s, $n) {{ if ($n = 0) then count($s) else acc(($s, $n), $n - 1) }}"
          " acc((), {n})", n=50000, switches=("default", "optim-off")),
    Shape("append-recursion-typed",
          "define function acc($s as xs:int*, $n as xs:int) as xs:int {{"
          " if ($n = 0) then count($s) else acc(($s, $n), $n - 1) }} acc((), {n})", n=50000),
    summing_recursion("tail-recursion", "subsequence($s, 2)"),
    summing_recursion("remove-recursion", "remove($s, 1)"),
    summing_recursion("filter-tail-recursion", "$s[position() > 1]", n=40000),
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
    Pair("validated-tree",
         "define element r {{ element a * }}\ndefine element a {{ xs:integer }}\n"
         'count(kvu:document-validate("made.xml", "r")//a)',
         'count(document("made.xml")//a)', n=1000000, bound=1.5,
         made="<r>{{ for $i in 1 to {n} return <a>1</a> }}</r>"),
    # Every element of a deep document looks up the attributes that the root gives it.
    Shape("inherited-attributes",
          'let $t := document("input.xml")\n'
          'return (count($t//x[lang("en")]), count($t//x[kvu:get-lang(.) = "en-GB"]),\n'
          '        count($t//x[string(base-uri(.)) = "http://a.example/"]))', n=100000,
          writer=lambda folder, n: (folder / "input.xml").write_text(
              '<x xml:lang="en-GB" xml:base="http://a.example/">' + "<x>" * n + "</x>" * n + "</x>")),
    # The string value of a constructed element that is never navigated, asked for repeatedly.
    Shape("string-of-constructed",
          "let $e := <r>{{ for $i in 1 to {n} return <a>{{ $i }}</a> }}</r>\n"
          "return max(for $i in 1 to {n} idiv 10 return string-length(string($e)) + $i)", n=20000),
    # Sequences and strings that grow at the front, at both ends or by turns, as at the back.
    growing_recursion("both-ends-recursion", "($n, $s, $n)"),
    growing_recursion("both-ends-recursion-typed", "($n, $s, $n)", typed=True),
    growing_recursion("turns-recursion", "if ($n mod 2 = 0) then ($n, $s) else ($s, $n)"),
    # A chain of unions, which should cost what one union of all its operands does.
    Shape("union-chain", lambda n: "count(" + " | ".join(["<a/>"] * n) + ")", n=4000,
          switches=tuple(SWITCHES)),
    # insert at either end, whose result type of item* static typing refuses to pass on as ints.
    growing_recursion("insert-front-recursion", "insert($s, 0, $n)"),
    growing_recursion("insert-back-recursion", "insert($s, count($s), $n)"),
    growing_recursion("concat-prepend-recursion", 'concat("x", $s)', text=True, typed=True),
    growing_recursion("concat-both-ends-recursion", 'concat("x", concat($s, "y"))', text=True,
                      typed=True),
    growing_recursion("string-join-recursion", 'string-join(($s, "x"), "")', text=True, typed=True),
    growing_recursion("string-join-front-recursion", 'string-join(("x", $s), "")', text=True,
                      typed=True),
    growing_recursion("string-join-around-recursion", 'string-join(("x", $s, "y"), "-")',
                      text=True, typed=True),
]

# Joins, comparisons and loop-invariant work. Attributes of an untyped document do not pass static
# typing, so these shapes leave that switch out. A shape over the shop document grows it with n; one
# that reads it as a stream is measured with both analyses of projection too.
UNTYPED = ("default", "optim-off")
PROJECTED = UNTYPED + ("projection", "opt-projection")
JOINS = [
    Shape("predicate-join", "for $c in $d//customer return count($d//order[@customer = $c/@id])",
          n=1, megabytes=16, stream=True, switches=PROJECTED),
    Shape("where-join",
          "for $c in $d//customer, $o in $d//order where $o/@customer = $c/@id return $o",
          n=1, megabytes=16, stream=True, switches=PROJECTED),
    Shape("step-join", "sum(for $l in $d//line return $d//product[@id = $l/@product]/price)",
          n=1, megabytes=16, stream=True, switches=PROJECTED),
    Shape("keyref-join", 'define key "product" {{ $d//product }} {{ @id }}\n'
          'sum(for $l in $d//line return kvu:keyref("product", $l/@product)/price)',
          n=1, megabytes=16, stream=True, switches=PROJECTED),
    Pair("join-against-key", "sum(for $l in $d//line return $d//product[@id = $l/@product]/price)",
         'define key "product" {{ $d//product }} {{ @id }}\n'
         'sum(for $l in $d//line return kvu:keyref("product", $l/@product)/price)',
         megabytes=32, measure="time", bound=1.5),
    Shape("typed-join", "count(for $i in 1 to {n} return (1 to {n})[. = $i])", n=200000),
    Shape("invariant-predicate", "count($d//line[@qty = max($d//line/@qty)])", n=1,
          megabytes=16, stream=True, switches=PROJECTED),
    Shape("position-equal", "let $s := (1 to {n}) "
          "return sum(for $i in 1 to {n} return $s[position() = $i])", n=5000),
    Shape("position-below", "let $s := (1 to {n}) "
          "return sum(for $i in 1 to {n} return sum($s[position() < 10]))", n=5000),
    Shape("decimals-equal", "let $l := for $i in 1 to {n} return $i * 1.5 "
          "let $m := for $i in 1 to {n} return $i * 1.5 + 0.25 return $l = $m", n=200000),
    # Each operator where no pair holds, so that every pair would be compared.
    Shape("numbers-every-operator", "let $low := for $i in 1 to {n} return $i * 0.5e0 "
          "let $high := for $i in 1 to {n} return $i + {n} + 0.5 "
          "let $twos := for $i in 1 to {n} return xs:float(2) "
          "let $ints := for $i in 1 to {n} return 2 "
          "return ($high < $low, $high <= $low, $low > $high, $low >= $high, $twos != $ints, "
          "$low = $high)", n=200000),
    Shape("integers-equal", "let $l := 1 to {n} let $m := for $i in 1 to {n} return $i + {n} "
          "return $l = $m", n=200000),
    # Positional predicates, each spelling visiting only the positions that it selects.
    Shape("positions-of-a-range", "let $s := 1 to {n} return (count($s[position() = 100 to {n} idiv 2]), "
          "count($s[position() < ({n} idiv 3, 10)]), count($s[position() != (5, 5)]), "
          "sum(for $i in 1 to 1000 return count($s[position() = $i to $i + 10])))", n=400000),
    deep_steps("positions-of-ancestors", (
        "ancestor::*[position() = 2]", "ancestor::*[last()]", "ancestor::*[last() - 1]",
        "ancestor-or-self::*[position() = 1 to 3]", "ancestor::*[position() >= last() - 1]",
        "ancestor::*[position() > 1]", "ancestor::*[position() = 1 to {n} idiv 100]",
        "ancestor::*[position() > 1][@k]")),
    deep_steps("positions-of-descendants", (
        "descendant::*[last()]", "descendant::*[position() = 2]",
        "descendant-or-self::*[position() >= last() - 1]", "descendant::*[position() = (1, last())]",
        "descendant::*[position() > 1]", "descendant::*[position() > 1][@k]")),
    # The same predicates on a step taken from one context at a time.
    deep_steps("positions-from-each-ancestor", (
        "ancestor::*[last()]", "ancestor::*[last() - 1]",
        "ancestor-or-self::*[position() >= last() - 1]", "ancestor::*[position() = 2]"),
        each=True, n=100000),
    # Positions among the children of one node, asked for one at a time.
    sibling_shape("child-position-from-each",
                  "sum(for $i in 1 to count($r/e) return $r/e[$i]/@i)"),
    sibling_shape("last-child-from-each", "sum(for $x in $r/e return $x/../e[last()]/@i)"),
    sibling_shape("next-sibling-by-order", "sum(for $x in $r/e return $x/../e[. >> $x][1]/@i)"),
    sibling_shape("index-of-each", "let $s := $r/e return max(for $x in $s return index-of($s, $x))"),
    deep_steps("positions-from-each-descendant", (
        "descendant::*[last()]", "descendant::*[last() - 2]",
        "descendant-or-self::*[position() >= last() - 1]", "descendant::*[position() = (1, last())]"),
        each=True, n=100000),
    # Joins on child elements, which pass static typing, and on keys of every numeric type.
    Shape("static-predicate-join", "sum(for $c in $d/shop/customers/customer return "
          "count($d/shop/customers/customer[name = $c/name]))", n=1, megabytes=8,
          switches=UNTYPED + ("static", "projection")),
    Shape("filter-against-sequence", "let $names := for $c in $d/shop/customers/customer"
          "[position() mod 2 = 0] return data($c/name) "
          "return count($d/shop/customers/customer[name = $names])", n=1, megabytes=8,
          switches=UNTYPED + ("static", "projection")),
    Shape("decimal-join", "sum(for $p in $d/shop/products/product return count("
          "$d/shop/products/product[xs:decimal(price[1]) = xs:decimal($p/price[1])]))",
          n=1, megabytes=8, switches=UNTYPED + ("projection",)),
    Shape("mixed-number-join", "sum((for $p in $d/shop/products/product return count("
          "$d/shop/products/product[xs:integer(100 * xs:decimal(price[1])) "
          "eq 100 * xs:decimal($p/price[1])]), "
          "for $p in $d/shop/products/product return count("
          "$d/shop/products/product[price = xs:decimal($p/price[1])]), "
          "for $p in $d/shop/products/product return count("
          "$d/shop/products/product[xs:float(price[1]) = xs:decimal($p/price[1])])))",
          n=1, megabytes=4, switches=UNTYPED + ("projection",)),
    Shape("typed-number-join", "let $s := for $i in 1 to {n} return $i * 0.5 "
          "return sum(for $i in 1 to {n} return (count($s[. = $i]), count($s[. eq xs:float($i)]), "
          "count($s[. = $i * 1.5])))", n=50000),
    Shape("range-against-sequence", "let $r := ({n} idiv 2) to {n} "
          "return count((1 to {n})[. = $r])", n=200000),
    # A join beside other predicates of its step, before or after it or joined to it by `and`.
    Shape("join-beside-predicates", "sum(for $c in $d//customer return "
          "count($d//order[@customer = $c/@id][count(line) > 3]))", n=1, megabytes=16,
          stream=True, switches=PROJECTED),
    Shape("join-in-conjunction", "sum(for $c in $d//customer return "
          "count($d//order[line/@qty > 8 and @customer = $c/@id]))", n=1, megabytes=16,
          stream=True, switches=PROJECTED),
    Shape("static-join-beside-predicates", "sum(for $c in $d/shop/customers/customer return "
          "count($d/shop/customers/customer[age > 50][name = $c/name][city != 'x']))", n=1,
          megabytes=8, switches=UNTYPED + ("static", "projection")),
    # Joins that keep what does not match, and `every` with `!=`.
    Shape("negated-join", "(count($d//order[not(@customer = $d//customer[age > 50]/@id)]), "
          "let $ids := $d//customer[age > 50]/@id return count($d//order[not(@customer = $ids)]))",
          n=1, megabytes=16, stream=True, switches=PROJECTED),
    Shape("negated-text-join", "count($d/shop/customers/customer"
          "[not(name = $d/shop/customers/customer[age > 50]/name)])", n=1, megabytes=8,
          switches=UNTYPED + ("static", "projection")),
    Shape("every-unequal", "count(for $c in $d//customer where every $o in $d//order "
          "satisfies $o/@customer != $c/@id return $c)", n=1, megabytes=4, stream=True,
          switches=PROJECTED),
    # Keys of the other types that equality defines.
    Shape("uri-join", "let $u := for $o in $d//order return xs:anyURI($o/@customer) "
          "return sum(for $c in $d//customer return count($u[. = xs:anyURI($c/@id)]))",
          n=1, megabytes=4, stream=True, switches=PROJECTED),
    Shape("qname-join", "let $q := for $o in $d//order return expanded-QName('u', $o/@customer) "
          "return sum(for $c in $d//customer return (count($q[. = expanded-QName('u', $c/@id)]), "
          "let $name := expanded-QName('u', $c/@id) return count($q[. = $name])))",
          n=1, megabytes=4, stream=True, switches=PROJECTED),
]

# Writing results, each text checked for characters that would not read back, then escaped.
WRITING = [
    Shape("write-document", "$d", megabytes=8),
    Shape("write-constructed",
          "<r>{{ for $i in 1 to {n} return <a x='{{ $i }}'>caf\u00e9 &#233; &amp;</a> }}</r>",
          n=200000),
    # A result written to a file, which gets its text when the run ends.
    Shape("write-document-to-file", "$d", megabytes=8, options=("-output-xml", "out.xml")),
    # Namespace declarations written again: many on one element, one on each of many levels, and
    # one above each of many deep elements.
    Shape("write-wide-declarations", 'document("declared.xml")', n=20000,
          switches=tuple(SWITCHES), writer=lambda folder, n: (folder / "declared.xml").write_text(
              "<a" + "".join(f' xmlns:p{i}="u{i}"' for i in range(n)) + "/>")),
    Shape("write-nested-declarations", 'document("declared.xml")', n=100000,
          switches=tuple(SWITCHES), writer=lambda folder, n: (folder / "declared.xml").write_text(
              "".join(f'<p{i}:a xmlns:p{i}="u{i}">' for i in range(n))
              + "".join(f"</p{i}:a>" for i in reversed(range(n))))),
    Shape("write-copied-declarations", '<r>{{ document("declared.xml")/* }}</r>', n=100000,
          switches=tuple(SWITCHES), writer=lambda folder, n: (folder / "declared.xml").write_text(
              "".join(f'<a xmlns:p{i}="u{i}" p{i}:k="v">' for i in range(n)) + "</a>" * n)),
    Shape("write-deep-leaves",
          'document("declared.xml")//leaf, <r>{{ document("declared.xml")//leaf }}</r>', n=50000,
          switches=tuple(SWITCHES), writer=lambda folder, n: (folder / "declared.xml").write_text(
              '<a xmlns:p="urn:p">' + "<a><leaf/>" * n + "</a>" * n + "</a>")),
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


def chained_typed_functions(n):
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
    """`files` gives the texts of the files that the query reads, by name, for a size."""
    def writer(folder, size):
        for file_name, text in files(size).items():
            (folder / file_name).write_text(text)
    return Shape(name, query, n=n, switches=("static",), options=("-dynamic", "off"),
                 writer=files and writer)


TYPING = [
    typing("typing-nested-constructors", nested_constructors, 10000),
    typing("typing-nested-computed", nested_computed, 10000),
    typing("typing-wide-constructor", wide_constructor, 10000),
    typing("typing-declarations", chained_declarations, 1000),
    typing("typing-alternatives", alternatives, 3000),
    typing("typing-lets", chained_lets, 25000),
    typing("typing-conditions", nested_conditions, 3000),
    typing("typing-functions", chained_typed_functions, 1000),
    typing("typing-imported-schema", imported_schema_query, 1250, files=imported_schema),
    # Many globals, long let chains and many typed functions, each looked up by name.
    Shape("globals-summed", lambda n: "".join(f"define global $g{i} {{ {i} }}\n" for i in range(n))
          + "sum((" + ", ".join(f"$g{i}" for i in range(n)) + "))\n", n=4000,
          switches=("default", "static")),
    Shape("lets-to-the-first", lambda n: "let $x0 := 1\n"
          + "".join(f"let $x{i} := $x0\n" for i in range(1, n))
          + "return count((" + ", ".join(["$x0"] * n) + "))\n", n=8000,
          switches=("default", "static")),
    Shape("typed-functions", lambda n: "".join(
          f"define function f{i}($x as xs:integer) as xs:integer {{ $x + {i} }}\n" for i in range(n))
          + "sum((" + ", ".join(f"f{i}(1)" for i in range(n)) + "))\n", n=2500,
          switches=("default", "static")),
]


def write_files(texts):
    """A writer of the files that `texts(n)` gives, by name."""
    def writer(folder, n):
        for file_name, text in texts(n).items():
            (folder / file_name).write_text(text)
    return writer


def wide_document(n, prefix=""):
    """A root r whose children are e0 to eN, each once and holding its number."""
    declared = f' xmlns="urn:s"' if prefix else ""
    return {"d.xml": f"<r{declared}>" + "".join(f"<e{i}>{i}</e{i}>" for i in range(n)) + "</r>\n"}


def choice_schema(n):
    """The same content model as an imported schema's choice."""
    elements = "".join(f'<xs:element name="e{i}" type="xs:integer"/>' for i in range(n))
    choices = "".join(f'<xs:element ref="e{i}"/>' for i in range(n))
    return {**wide_document(n, "s"),
            "s.xsd": '<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:s" '
                     f'xmlns="urn:s">{elements}<xs:element name="r"><xs:complexType>'
                     f'<xs:choice minOccurs="0" maxOccurs="unbounded">{choices}</xs:choice>'
                     "</xs:complexType></xs:element></xs:schema>\n"}


# Validation against content models of many names, and long prologs and chains.
PROLOGS = [
    Shape("wide-choice-validation", lambda n: "".join(
          f"define element e{i} {{ xs:integer }}\n" for i in range(n))
          + "define element r { (" + " | ".join(f"element e{i}" for i in range(n)) + ")* }\n"
          'count(kvu:document-validate("d.xml", "r")/r/*)\n', n=4000,
          switches=tuple(SWITCHES), writer=write_files(wide_document)),
    Shape("imported-choice-validation", 'import schema namespace s = "s.xsd"\n'
          'count(kvu:document-validate("d.xml", "s:r")/s:r/*)\n', n=4000,
          switches=tuple(SWITCHES), writer=write_files(choice_schema)),
    Shape("many-attributes-validation", lambda n: "define element r { "
          + ", ".join(f"attribute a{i} {{ xs:integer }}" for i in range(n)) + " }\n"
          'count(kvu:document-validate("d.xml", "r")/r/@*)\n', n=2000,
          switches=tuple(SWITCHES), writer=write_files(lambda n: {
              "d.xml": "<r" + "".join(f' a{i}="{i}"' for i in range(n)) + "/>\n"})),
    Shape("many-namespaces", lambda n: "".join(
          f'declare namespace p{i} = "urn:{i}"\n' for i in range(n))
          + "let $r := <r/> return count((" + ", ".join(f"$r/p{i}:a" for i in range(n)) + "))\n",
          n=8000, switches=tuple(SWITCHES)),
    Shape("summed-lets", lambda n: "".join(f"let $x{i} := {i}\n" for i in range(n))
          + "return " + " + ".join(f"$x{i}" for i in range(n)) + "\n", n=2000),
    Shape("summed-ones", lambda n: " + ".join(["1"] * n) + "\n", n=2000),
    Shape("deep-streamed-count", 'count(kvu:document-sax("deep.xml")//b)', n=400000,
          switches=tuple(SWITCHES), writer=write_deep),
]

TABLE = SEQUENCES + JOINS + WRITING + TYPING + PROLOGS


def run_once(command, folder):
    """Returns (seconds, peak MiB, output)."""
    peak = folder / "peak"
    start = time.perf_counter()
    done = subprocess.run(["time", "-f%M", f"-o{peak}", *command], cwd=folder, capture_output=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command[1:])}: {done.stderr.decode(errors='replace')[:300]}")
    return seconds, int(peak.read_text().split()[-1]) / 1024, done.stdout


def run(command, folder):
    """As run_once, with the shortest time and the largest peak of RUNS runs."""
    runs = [run_once(command, folder) for _ in range(RUNS)]
    if len({output for _, _, output in runs}) != 1:
        raise RuntimeError(f"{' '.join(command[1:])}: the answer changes from run to run")
    return min(seconds for seconds, _, _ in runs), max(peak for _, peak, _ in runs), runs[0][2]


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

    def run(self, korvu, query, options, megabytes, stream=False):
        folder = self.folder(megabytes)
        (folder / "shape.xq").write_text(document_prefix(megabytes, stream) + query)
        return run([korvu, *options, "shape.xq"], folder)

    def run_shape(self, korvu, shape, scale, options):
        """Runs the shape at `scale` times its size."""
        n = scale * shape.n
        if shape.host:
            return run([str(Path(korvu).parent / shape.host), str(n)], self.folder(0))
        query = shape.query(n) if callable(shape.query) else shape.query.format(n=n)
        if not shape.writer:
            return self.run(korvu, query, options, scale * shape.megabytes, shape.stream)
        folder = self.root / f"{shape.name}-{n}"
        if not folder.exists():
            folder.mkdir()
            shape.writer(folder, n)
        (folder / "shape.xq").write_text(query)
        return run([korvu, *options, "shape.xq"], folder)


def ratio(big, small, floor=RESOLUTION):
    return max(big, floor) / max(small, floor)


def shortest(first, second):
    """Of two measurements of (seconds, peak MiB, output), the shorter time and the lower peak."""
    return min(first[0], second[0]), min(first[1], second[1]), first[2]


def measured(note, attempts):
    return f"{note}  measured {attempts} times" if attempts > 1 else note


def measure_shape(shape, korvu, space):
    """Prints a row for each switch and returns whether all hold."""
    def sizes(switch):
        options = (*shape.options, *SWITCHES[switch])
        return space.run_shape(korvu, shape, 1, options), space.run_shape(korvu, shape, 4, options)

    def judged(results):
        default_small, default_big = results[shape.switches[0]]
        rows = []
        for switch in shape.switches:
            small, big = results[switch]
            grew = ratio(big[0], small[0])
            swelled = ratio(big[1], small[1], floor=1)
            slower = ratio(big[0], default_big[0])
            within = grew <= shape.time and swelled <= shape.memory and slower <= SWITCH_BOUND
            same = (small[2], big[2]) == (default_small[2], default_big[2])
            rows.append((switch, small, big, grew, swelled, slower, within, same))
        return rows

    results = {switch: sizes(switch) for switch in shape.switches}
    attempts = 1
    while attempts < MEASURES and not all(row[6] for row in judged(results)):
        attempts += 1
        for switch in shape.switches:
            again = sizes(switch)
            results[switch] = tuple(map(shortest, results[switch], again))
    held = True
    for switch, small, big, grew, swelled, slower, within, same in judged(results):
        held = held and within and same
        note = ('' if within else '  ABOVE BOUND') + ('' if same else '  ANSWERS DIFFER')
        print(f"{shape.name:28} {switch:14} {small[0]:7.3f} s {small[1]:6.0f} MiB | "
              f"{big[0]:7.3f} s {big[1]:6.0f} MiB | time {grew:5.2f} memory {swelled:5.2f} "
              f"against default {slower:5.2f}{measured(note, attempts)}", flush=True)
    return held


def measure_pair(pair, korvu, space):
    if pair.made:
        made = space.run(korvu, pair.made.format(n=pair.n), (), pair.megabytes)
        (space.folder(pair.megabytes) / "made.xml").write_bytes(made[2])
    index = 1 if pair.measure == "memory" else 0

    def both():
        return (space.run(korvu, pair.query.format(n=pair.n), (), pair.megabytes),
                space.run(korvu, pair.versus.format(n=pair.n), (), pair.megabytes))

    ours, theirs = both()
    attempts = 1
    while attempts < MEASURES and ours[index] / theirs[index] > pair.bound:
        attempts += 1
        ours, theirs = map(shortest, (ours, theirs), both())
    share = ours[index] / theirs[index]
    within = share <= pair.bound
    note = '' if within else '  ABOVE BOUND'
    print(f"{pair.name:28} {'pair':14} {ours[0]:7.3f} s {ours[1]:6.0f} MiB | "
          f"{theirs[0]:7.3f} s {theirs[1]:6.0f} MiB | {pair.measure} {share:5.2f} "
          f"(bound {pair.bound}){measured(note, attempts)}", flush=True)
    return within


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("korvu", type=os.path.abspath)
    parser.add_argument("only", nargs="*", help="shape names; all by default")
    args = parser.parse_args()
    rows = [row for row in TABLE if not args.only or row.name in args.only]
    if not rows:
        parser.error("no such shape")
    print(f"{'shape':28} {'switch':14} {'at n':>20} | {'at 4n':>20} | ratios")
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
