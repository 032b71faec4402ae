#!/usr/bin/env python3
"""Runs case files through the command-line tool: run_cases.py BINARY PLAIN_BINARY FILE...

A case file is a list of cases, each run in a fresh folder:

    Text before the first heading is a comment.
    --- file shared.xml          before the first case: a file that every case sees
    <a/>
    === a title that states the behaviour
    the query, which is written to query.xq
    --- args -static on query.xq the arguments, quoted as in a shell; by default query.xq
    --- file d.xml               a further input file
    --- stdout                   what is expected there; by default nothing
    --- stderr                   likewise
    --- status 1                 by default 0, or 1 when stderr is expected
    --- output out.xml           what is expected in a file that the run writes
    --- bounds                   the case shows a bound on time or memory that only the fast
                                 paths keep, so the plain engine does not run it

Texts are compared exactly, but for blank lines at the end. A line "..." matches any lines.

Every case is run again by PLAIN_BINARY, the tool with every fast path off, and must give the same
texts. No switch may change an answer, so a case that only evaluates, and succeeds, is run by both
again under each combination of switches that accepts it.
"""

import dataclasses
import difflib
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 120
HEADING = re.compile(r"(===|--- (?:args|file|stdout|stderr|status|output|bounds))(?: +(.*))?")

STAGE_OPTION = re.compile(
    r"--?(print|pretty|output|normalize|static|optim|dynamic|projection|debug|verbose|monitor|version|help)")
SWITCHES = [["-optim", "off"], ["-static", "on"], ["-static", "on", "-optim", "off"],
            ["-projection", "on"], ["-optimized-projection", "on"]]


@dataclasses.dataclass
class Case:
    title: str
    line_number: int
    files: dict
    args: list = dataclasses.field(default_factory=lambda: ["query.xq"])
    stdout: list = dataclasses.field(default_factory=list)
    stderr: list = dataclasses.field(default_factory=list)
    status: int | None = None
    outputs: dict = dataclasses.field(default_factory=dict)
    bounds: bool = False


def lines_of(data):
    """Splits at line feeds only, and carries bytes that are not UTF-8 through unharmed."""
    return data.decode(errors="surrogateescape").split("\n")


def trimmed(lines):
    end = len(lines)
    while end and not lines[end - 1]:
        end -= 1
    return lines[:end]


def read_sections(path):
    """Gives (line number, heading, argument, body) for each section."""
    sections = []
    for number, line in enumerate(lines_of(path.read_bytes()), 1):
        if heading := HEADING.fullmatch(line):
            sections.append((number, heading[1].split()[-1], heading[2] or "", []))
        elif re.match(r"--- [a-z]", line):
            sys.exit(f"{path}:{number}: unknown section: {line}")
        elif sections:
            sections[-1][3].append(line)
    return [(number, kind, argument, trimmed(body)) for number, kind, argument, body in sections]


def read_cases(path):
    shared_files, cases = {}, []
    for number, kind, argument, body in read_sections(path):
        if kind == "===":
            cases.append(Case(argument, number, {**shared_files, "query.xq": body}))
        elif kind == "file":
            (cases[-1].files if cases else shared_files)[argument] = body
        elif not cases or (kind in ("args", "status", "bounds") and body) or (
                kind == "bounds" and argument):
            sys.exit(f"{path}:{number}: misplaced section or stray text")
        elif kind == "args":
            cases[-1].args = shlex.split(argument)
        elif kind == "status":
            cases[-1].status = int(argument)
        elif kind == "bounds":
            cases[-1].bounds = True
        elif kind == "output":
            cases[-1].outputs[argument] = body
        else:
            setattr(cases[-1], kind, body)
    if not cases:
        sys.exit(f"{path}: no cases")
    return cases


def matches(expected, actual):
    # The numbers of actual lines that the expected lines so far can account for.
    reached = {0}
    for line in expected:
        if line == "..." and reached:
            reached = range(min(reached), len(actual) + 1)
        else:
            reached = {n + 1 for n in reached if n < len(actual) and actual[n] == line}
    return len(actual) in reached


def differences(name, expected, data):
    actual = trimmed(lines_of(data))
    if matches(expected, actual):
        return []
    return list(difflib.unified_diff(expected, actual, f"expected {name}", name, lineterm=""))[:80]


def write_files(folder, files):
    for name, lines in files.items():
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        text = "".join(line + "\n" for line in lines)
        (folder / name).write_bytes(text.encode(errors="surrogateescape"))


def run_tool(binary, folder, args):
    environment = {name: value for name, value in os.environ.items() if name != "KORVULIB"}
    return subprocess.run(["korvu", *args], executable=binary, cwd=folder, env=environment,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT_SECONDS)


def is_refused(binary, folder, switches, args, failed_run):
    """Whether the switches have the right to make this run fail."""
    if failed_run.returncode != 1:
        return False
    if "off" in switches:  # the optimiser may have dropped what fails
        return True
    if "-static" in switches:
        return run_tool(binary, folder, [*switches, "-dynamic", "off", *args]).returncode == 1
    return failed_run.stderr.startswith(b"Prototype_Error")


def disagreements(case, binaries, folder):
    if case.stderr or case.status or any(map(STAGE_OPTION.match, case.args)):
        return []
    binary, plain = binaries
    runs = [(binary, "", switches) for switches in SWITCHES]
    if not case.bounds:
        runs += [(plain, "the plain engine ", switches) for switches in SWITCHES]
    complaints = []
    for tool, engine, switches in runs:
        under = f"{engine}under {' '.join(switches) or 'no switch'}"
        run = run_tool(tool, folder, [*switches, *case.args])
        if run.returncode == 0:
            complaints += differences(f"stdout of {under}", case.stdout, run.stdout)
        elif not is_refused(tool, folder, switches, case.args, run):
            complaints += [f"fails {under}:", *lines_of(run.stderr)]
    return complaints


def complaints_of_run(case, binary, folder, engine):
    write_files(folder, case.files)
    run = run_tool(binary, folder, case.args)
    complaints = differences(f"stdout{engine}", case.stdout, run.stdout)
    complaints += differences(f"stderr{engine}", case.stderr, run.stderr)
    status = int(bool(case.stderr)) if case.status is None else case.status
    if run.returncode != status:
        complaints.append(f"exit status {run.returncode}{engine}, expected {status}")
    for name, expected in case.outputs.items():
        if (folder / name).is_file():
            complaints += differences(f"{name}{engine}", expected, (folder / name).read_bytes())
        else:
            complaints.append(f"{name} was not written{engine}")
    return complaints


def complaints_about(case, binaries, folder):
    complaints = complaints_of_run(case, binaries[0], folder, "")
    if not complaints and not case.bounds:
        with tempfile.TemporaryDirectory() as own_folder:
            complaints = complaints_of_run(case, binaries[1], pathlib.Path(own_folder),
                                           " of the plain engine")
    return complaints or disagreements(case, binaries, folder)


def main(read, usage):
    if len(sys.argv) < 4:
        sys.exit(usage)
    sys.stdout.reconfigure(errors="backslashreplace")
    binaries = [pathlib.Path(name).resolve() for name in sys.argv[1:3]]
    total = failed = 0
    for path in map(pathlib.Path, sys.argv[3:]):
        for case in read(path):
            with tempfile.TemporaryDirectory() as folder:
                try:
                    complaints = complaints_about(case, binaries, pathlib.Path(folder))
                except subprocess.TimeoutExpired as overrun:
                    complaints = [str(overrun)]
            total += 1
            if complaints:
                failed += 1
                print(f"{path}:{case.line_number}: FAILED: {case.title}")
                print("".join(f"    {line}\n" for line in complaints))
    print(f"{total - failed} of {total} cases passed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main(read_cases, __doc__)
