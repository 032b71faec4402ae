#!/usr/bin/env python3
"""Runs the examples of Markdown pages through the tool: run_examples.py BINARY PLAIN_BINARY PAGE...

A block marked "xquery" is a query, and the next block is what it prints: "text" on standard output,
or "stderr". A first line "# korvu OPTIONS" gives its options. A block marked "xml" is a file for
the rest of the page, named at the end of the paragraph before it, as in "Save this as `a.xml`:".
"""

import re
import shlex

import run_cases

BLOCK = re.compile(r"(?:`(?P<name>[\w.]+)`:\n\n)?^```(?P<kind>\w+)\n(?P<body>.*?)^```$", re.M | re.S)


def read_examples(path):
    page = path.read_text()
    blocks = BLOCK.finditer(page)
    files, cases = {}, []
    for block in blocks:
        lines = block["body"].splitlines()
        line_number = page.count("\n", 0, block.start("kind")) + 1
        if block["kind"] == "xml":
            files[block["name"]] = lines
        elif block["kind"] == "xquery":
            output = next(blocks, None)
            if not output or output["kind"] not in ("text", "stderr"):
                raise SystemExit(f"{path}:{line_number}: the example shows no output")
            case = run_cases.Case(lines[0], line_number, {**files, "query.xq": lines})
            if lines[0].startswith("# korvu "):
                case.args[:0] = shlex.split(lines[0])[2:]
            stream = "stdout" if output["kind"] == "text" else "stderr"
            setattr(case, stream, output["body"].splitlines())
            cases.append(case)
    if not cases:
        raise SystemExit(f"{path}: no examples")
    return cases


if __name__ == "__main__":
    run_cases.main(read_examples, __doc__)
