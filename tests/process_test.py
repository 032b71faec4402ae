#!/usr/bin/env python3
"""What case files cannot set up, such as limits and broken outputs: process_test.py BINARY"""

import os
import pathlib
import resource
import subprocess
import sys
import tempfile
import unittest

BINARY = pathlib.Path(sys.argv.pop(1)).resolve()
PROJECT = pathlib.Path(__file__).resolve().parent.parent


class ProcessTest(unittest.TestCase):
    def run_queries(self, *queries, stdout=subprocess.PIPE, limit=None):
        """Gives the status, the output and the errors of one run over a file for each query."""
        with tempfile.TemporaryDirectory() as folder:
            files = [pathlib.Path(folder, f"{n}.xq") for n in range(len(queries))]
            for file, query in zip(files, queries):
                file.write_text(query)
            set_limit = limit and (lambda: resource.setrlimit(limit[0], (limit[1], limit[1])))
            run = subprocess.run([BINARY, *files], stdout=stdout, stderr=subprocess.PIPE,
                                 text=True, preexec_fn=set_limit, cwd=PROJECT)
        return run.returncode, run.stdout, run.stderr

    def test_the_example_joins_sorts_and_constructs(self):
        example = (PROJECT / "examples/loans.xq").read_text()
        self.assertEqual(self.run_queries(example), (0, """\
<readers>
  <reader name="Amara Osei">
    <book due="2003-02-07">Knots for Every Purpose</book>
    <book due="2003-03-14">The Salt Roads of Maru</book>
  </reader>
  <reader name="Tomas Lind">
    <book due="2003-02-28">Bridges and Why They Stand</book>
  </reader>
</readers>
""", ""))

    def test_a_full_standard_output_is_reported(self):
        with open("/dev/full", "wb") as full:
            self.assertEqual(self.run_queries("1 to 100000", stdout=full),
                             (1, None, "System_Error: standard output: No space left on device\n"))

    def test_a_closed_pipe_is_reported(self):
        reader, writer = os.pipe()
        os.close(reader)
        with open(writer, "wb") as pipe:
            self.assertEqual(self.run_queries("1", stdout=pipe),
                             (1, None, "System_Error: standard output: Broken pipe\n"))

    def test_a_limit_on_file_size_is_reported(self):
        with tempfile.TemporaryFile() as file:
            self.assertEqual(
                self.run_queries("1 to 1000", stdout=file, limit=(resource.RLIMIT_FSIZE, 100)),
                (1, None, "System_Error: standard output: File too large\n"))

    def test_deep_nesting_ends_its_file_only(self):
        depth = 100_000
        queries = ["(" * depth + "1" + ")" * depth, "1" + " + 1" * depth,
                   "<a>" * depth + "</a>" * depth]
        status, output, errors = self.run_queries(*queries, '"next"',
                                                  limit=(resource.RLIMIT_STACK, 1 << 20))
        self.assertEqual((status, output.splitlines()[-1]), (1, "next"))
        self.assertEqual(set(errors.splitlines()), {"System_Error: Stack overflow"})

    def test_exhausted_memory_ends_its_file_only(self):
        limit = (resource.RLIMIT_AS, 256 << 20)
        if self.run_queries("1", limit=limit)[0] != 0:
            self.skipTest("AddressSanitizer cannot start in a limited address space")
        doubling = "define function twice($s) { twice(($s, $s)) }\ntwice(1)"
        self.assertEqual(self.run_queries(doubling, '"next"', limit=limit),
                         (1, "next\n", "System_Error: Out of memory\n"))


if __name__ == "__main__":
    unittest.main()
