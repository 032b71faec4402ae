#!/usr/bin/env python3
"""What case files cannot set up, such as limits and huge inputs: process_test.py BINARY"""

import errno
import fcntl
import os
import pathlib
import random
import resource
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import xml.sax

import run_cases
import run_examples

BINARY = pathlib.Path(sys.argv.pop(1)).resolve()
PROJECT = pathlib.Path(__file__).resolve().parent.parent
# Ample for linear work under the sanitizers, and too short for quadratic work on these inputs.
SECONDS = 240

SWITCHES = [
    "",
    "-optim off",
    "-static on -print-type on",
    "-print-expr on -print-normalized-expr on -print-optimized-expr on",
    "-optimized-projection on -print-projection on",
]

# What is repeated before, what stands in the middle, and what is repeated after.
NESTINGS = [
    ("(", "1", ")"),
    ("(1, ", "1", ")"),
    ("<a>", "", "</a>"),
    ("element a {", "1", "}"),
    ("a[", "1", "]"),
    ("count(", "1", ")"),
    ("- ", "1", ""),
    ("let $x := 1 return ", "$x", ""),
    ("for $x in 1 return ", "$x", ""),
    ("if (false()) then 1 else ", "2", ""),
    ("", "1", " + 1"),
    ("", "<a/>", "/a"),
    ("", "<a/>", "[1]"),
]


def numbered(pattern, numbers):
    return "".join(pattern.format(n) for n in numbers)


def huge_documents(size):
    """The name, the text, and the numbers of elements and of attributes of each."""
    each = range(size)
    return [
        ("deep", "<a>" * size + "</a>" * size, size, 0),
        ("attributes", "<a" + numbered(' a{}="v"', each) + "/>", 1, size),
        ("names", "<a>" + numbered("<n{}/>", each) + "</a>", size + 1, 0),
        ("namespaces", numbered('<p{0}:a xmlns:p{0}="u{0}">', each) +
         numbered("</p{}:a>", reversed(each)), size, 0),
    ]


def open_once_read(fifo, run):
    """A descriptor that writes to the FIFO once the run reads it, or None if the run ends first."""
    while run.poll() is None:
        try:
            return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as refusal:
            if refusal.errno != errno.ENXIO:
                raise
            time.sleep(0.01)
    return None

def namespace_outline(text):
    """Each element as a namespace-aware reader sees it: its depth, its expanded name, its
    attributes, and the bindings in scope for it, where the empty prefix is bound to the empty
    URI if there is no default namespace."""
    outline, scopes, declared = [], [{"": ""}], {}

    class Reader(xml.sax.handler.ContentHandler):
        def startPrefixMapping(self, prefix, uri):
            declared[prefix or ""] = uri or ""

        def startElementNS(self, name, qname, attributes):
            scopes.append(scopes[-1] | declared)
            declared.clear()
            named = sorted(((uri or "", local), value)
                           for (uri, local), value in attributes.items())
            outline.append((len(scopes) - 2, (name[0] or "", name[1]), named, scopes[-1]))

        def endElementNS(self, name, qname):
            scopes.pop()

    reader = xml.sax.make_parser()
    reader.setFeature(xml.sax.handler.feature_namespaces, True)
    reader.setContentHandler(Reader())
    reader.feed(text)
    reader.close()
    return outline

def qname_meanings(attributes, scope):
    """What the value of each attribute names as a QName in the scope: a URI, or None where its
    prefix is not bound, and a local name."""
    return [(scope.get(value.rpartition(":")[0]), value.rpartition(":")[2])
            for _, value in attributes]


class ProcessTest(unittest.TestCase):
    def run_queries(self, *queries, stdout=subprocess.PIPE, limit=None, switches="", files={}):
        """Gives the status, the output and the errors of one run over a file for each query."""
        with tempfile.TemporaryDirectory() as folder:
            query_files = {f"{n}.xq": query for n, query in enumerate(queries)}
            for name, text in (query_files | files).items():
                pathlib.Path(folder, name).write_text(text)
            pathlib.Path(folder, "examples").symlink_to(PROJECT / "examples")
            set_limit = limit and (lambda: resource.setrlimit(limit[0], (limit[1], limit[1])))
            run = subprocess.run([BINARY, *switches.split(), *query_files], stdout=stdout,
                                 stderr=subprocess.PIPE, text=True, preexec_fn=set_limit,
                                 cwd=folder, timeout=SECONDS)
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

    def test_a_full_output_file_is_reported(self):
        self.assertEqual(self.run_queries("1", switches="-output-xml /dev/full"),
                         (1, "", "System_Error: /dev/full: No space left on device\n"))

    def test_outputs_write_their_files_only_when_the_command_line_is_accepted(self):
        # A file whose only output a later option takes is not written either.
        outputs = ("-output-xml gone.xml -output-xml kept.xml -print-expr on -output-expr new.xml"
                   " -pretty-print p")
        for rest, written in [
            ("0.xq", {"kept.xml": "1\n", "new.xml": "1\n", "p_pretty.xq": "1\n;\n\n\n"}),
            ("0.xq -version", {}), ("0.xq --help", {}), ("0.xq -nonsense", {}), ("0.xq -static", {}),
            ("-static maybe 0.xq", {}), ("-base-uri no-scheme 0.xq", {}), ("", {}),
        ]:
            with self.subTest(rest), tempfile.TemporaryDirectory() as folder:
                before = {"0.xq": "1", "kept.xml": "as it was"}
                self.assertEqual(self.files_after(folder, before, outputs + " " + rest)[1],
                                 before | written)

    def files_after(self, folder, before, words, stdout=subprocess.PIPE, stderr=subprocess.PIPE):
        """Writes the files, runs the words there, and gives the status and the files then."""
        for name, text in before.items():
            pathlib.Path(folder, name).write_text(text)
        run = subprocess.run([BINARY, *words.split()], cwd=folder, timeout=SECONDS,
                             stdout=stdout, stderr=stderr)
        return run.returncode, {path.name: path.read_text()
                                for path in pathlib.Path(folder).iterdir() if path.is_file()}

    def test_a_failed_run_leaves_the_files_that_it_wrote_nothing_to_as_they_were(self):
        queries = {"0.xq": "1", "syntax.xq": "1 +* )", "late.xq": "1 div 0",
                   "error.xq": 'error("stop")', "partial.xq": "1; 1 div 0"}
        before = queries | dict.fromkeys(["out.xml", "expr.xml", "p_pretty.xq"], "as it was")
        outputs = "-output-xml out.xml -output-expr expr.xml "
        for rest, status, written in [
            ("syntax.xq", 1, {}), ("late.xq", 1, {}), ("error.xq", 1, {}), ("missing.xq", 1, {}),
            ("-context missing.xq 0.xq", 1, {}), ("-pretty-print p syntax.xq", 1, {}),
            # What a failed run has written stays, as it would have in a stream.
            ("partial.xq", 1, {"out.xml": "1\n"}), ("0.xq syntax.xq", 1, {"out.xml": "1\n"}),
            ("0.xq", 0, {"out.xml": "1\n", "expr.xml": ""}),
        ]:
            with self.subTest(rest), tempfile.TemporaryDirectory() as folder:
                self.assertEqual(self.files_after(folder, before, outputs + rest),
                                 (status, before | written))

    def test_an_output_that_names_the_file_of_a_standard_stream_is_written_through_it(self):
        with tempfile.TemporaryDirectory() as folder:
            log = pathlib.Path(folder, "log")
            log.write_text("earlier\n")
            for output in ["/dev/stdout", "/dev/stderr", "log"]:
                with open(log, "a") as stream:
                    self.files_after(folder, {"0.xq": "1 + 1"},
                                     f"-output-xml {output} -print-expr on 0.xq",
                                     stdout=stream, stderr=stream)
            self.assertEqual(log.read_text(), "earlier\n" + "1 + 1\n2\n" * 3)

            with open(log, "a") as stream:
                self.files_after(folder, {}, "-monitor on -output-monitor /dev/stderr 0.xq",
                                 stdout=subprocess.DEVNULL, stderr=stream)
            self.assertRegex(log.read_text(), r"^earlier\n(1 \+ 1\n2\n){3}\*+\n\* Run-time")

    def test_an_output_keeps_the_links_owner_and_mode_of_its_file(self):
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder)
            target, link, long = path / "out.xml", path / "link.xml", path / ("l" * 250)
            (path / "0.xq").write_text("1")
            target.write_text("as it was")
            os.link(target, link)
            target.chmod(0o640)
            owner = (4321, 4321) if os.geteuid() == 0 else (os.getuid(), os.getgid())
            os.chown(target, *owner)
            subprocess.run([BINARY, "-output-xml", "out.xml", "-print-expr", "on", "-output-expr",
                            long.name, "0.xq"], input="", cwd=folder, timeout=SECONDS,
                           preexec_fn=lambda: os.umask(0o077), check=True)
            self.assertEqual(sorted(file.name for file in path.iterdir()),
                             sorted(["0.xq", "link.xml", "out.xml", long.name]))
            details = target.stat()
            self.assertEqual((details.st_mode & 0o7777, details.st_uid, details.st_gid,
                              details.st_nlink), (0o640, *owner, 2))
            self.assertEqual((link.read_text(), long.read_text()), ("1\n", "1\n"))
            self.assertEqual(long.stat().st_mode & 0o7777, 0o600)

    def test_an_output_may_write_a_file_in_a_folder_that_it_cannot_write_to(self):
        # Root may write to any folder, so then the run is nobody's, who owns the file.
        nobody = 65534 if os.geteuid() == 0 else None
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder)
            (path / "0.xq").write_text("1")
            locked = path / "locked"
            locked.mkdir()
            (locked / "out.xml").write_text("as it was")
            if nobody:
                path.chmod(0o755)
                os.chown(locked / "out.xml", nobody, nobody)
            locked.chmod(0o555)
            try:
                run = subprocess.run([BINARY, "-output-xml", "locked/out.xml", "0.xq"],
                                     cwd=folder, capture_output=True, text=True, timeout=SECONDS,
                                     user=nobody, group=nobody)
            finally:
                locked.chmod(0o755)
            self.assertEqual((run.returncode, run.stderr, (locked / "out.xml").read_text()),
                             (0, "", "1\n"))

    def test_an_interrupted_run_leaves_its_files_as_they_were_and_nothing_behind(self):
        for number in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]:
            with self.subTest(signal.Signals(number).name), \
                    tempfile.TemporaryDirectory() as folder, \
                    tempfile.TemporaryDirectory() as temporary:
                path = pathlib.Path(folder)
                (path / "0.xq").write_text('1; document("slow.xml")')
                (path / "out.xml").write_text("as it was")
                os.mkfifo(path / "slow.xml")
                run = subprocess.Popen(
                    [BINARY, "-output-xml", "out.xml", "-print-expr", "on", "-output-expr",
                     "new.xml", "0.xq"], cwd=folder, env=os.environ | {"TMPDIR": temporary},
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                # The run reads the document until it is stopped.
                slow = open_once_read(path / "slow.xml", run)
                self.assertIsNotNone(slow, "the run ended before it read the document")
                os.write(slow, b"<a>")
                run.send_signal(number)
                self.assertEqual(run.wait(SECONDS), -number)
                os.close(slow)
                self.assertEqual(sorted(file.name for file in path.iterdir()),
                                 ["0.xq", "out.xml", "slow.xml"])
                self.assertEqual(((path / "out.xml").read_text(), os.listdir(temporary)),
                                 ("as it was", []))

    def test_text_for_a_closed_standard_stream_never_reaches_an_output_file(self):
        queries = {"ok.xq": "1 + 1", "syntax.xq": "1 +* )"}
        for stream, words, file, check in [
            (2, "-output-xml out.xml syntax.xq", "out.xml", lambda text: text == "as it was"),
            (1, "-verbose on -output-xml out.xml ok.xq", "out.xml",
             lambda text: "2\n" in text and "Processing" not in text),
            (1, "-monitor on -output-monitor out.xml ok.xq", "out.xml",
             lambda text: text.startswith("***********************\n* Run-time monitoring")),
        ]:
            with self.subTest(words), tempfile.TemporaryDirectory() as folder:
                pathlib.Path(folder, file).write_text("as it was")
                for name, text in queries.items():
                    pathlib.Path(folder, name).write_text(text)
                subprocess.run([BINARY, *words.split()], cwd=folder, timeout=SECONDS,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=lambda: os.close(stream))
                text = pathlib.Path(folder, file).read_text()
                self.assertTrue(check(text), text)

    def test_names_that_lead_to_one_file_yet_to_be_made_are_one_output(self):
        # Each link is made in the folder of its name.
        for links in [{"a.xml": "b.xml"}, {"a.xml": "sub/c.xml", "sub/c.xml": "../b.xml"},
                      {"a.xml": os.path.join("{folder}", "sub", "..", "b.xml")}]:
            with self.subTest(links), tempfile.TemporaryDirectory() as folder:
                path = pathlib.Path(folder)
                (path / "sub").mkdir()
                (path / "0.xq").write_text("1 + 1")
                for name, target in links.items():
                    (path / name).symlink_to(target.format(folder=folder))
                # The second time, the file exists, and is replaced through the links.
                for _ in range(2):
                    subprocess.run([BINARY, "-output-xml", "a.xml", "-print-expr", "on",
                                    "-output-expr", "b.xml", "0.xq"], cwd=folder, check=True,
                                   timeout=SECONDS)
                    self.assertEqual(((path / "b.xml").read_text(),
                                      [(path / name).is_symlink() for name in links]),
                                     ("1 + 1\n2\n", [True] * len(links)))

    def test_an_output_replaces_a_file_whole_where_it_keeps_its_links_owner_and_mode(self):
        # A second link, an owner that the run cannot give, or a folder that the run cannot write
        # to (tested above) leave the file to be written over in place. Root can give a file any
        # owner; others can keep only their own, and then the run that cannot is nobody's.
        owner = (4321, 4321) if os.geteuid() == 0 else (os.getuid(), os.getgid())
        cases = [("alone", False, None, 0o640, True), ("linked", True, None, 0o640, False)]
        if os.geteuid() == 0:
            cases.append(("owned by another", False, 65534, 0o666, False))
        for case, linked, user, mode, replaced in cases:
            with self.subTest(case), tempfile.TemporaryDirectory() as folder:
                path = pathlib.Path(folder)
                path.chmod(0o777)
                (path / "0.xq").write_text("1 to 3")
                target = path / "out.xml"
                target.write_text("as it was, and longer than what replaces it")
                if linked:
                    os.link(target, path / "link.xml")
                os.chown(target, *owner)
                target.chmod(mode)
                before = target.stat().st_ino
                with open(target) as reader:
                    subprocess.run([BINARY, "-output-xml", "out.xml", "0.xq"], cwd=folder,
                                   check=True, timeout=SECONDS, user=user, group=user)
                    # A reader of the old file reads it whole, or else the new text.
                    self.assertEqual(reader.read(), "as it was, and longer than what replaces it"
                                     if replaced else "1, 2, 3\n")
                details = target.stat()
                self.assertEqual((target.read_text(), details.st_ino != before,
                                  details.st_mode & 0o7777, details.st_uid, details.st_gid),
                                 ("1, 2, 3\n", replaced, mode, *owner))
                self.assertEqual(sorted(file.name for file in path.iterdir()),
                                 sorted(["0.xq", "out.xml"] + (["link.xml"] if linked else [])))

    def test_signals_wait_until_every_output_has_its_text(self):
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder)
            (path / "0.xq").write_text("1 + 1")
            os.mkfifo(path / "first")
            for name in ["second", "third"]:
                (path / name).write_text("as it was")
            # The monitor's report is written as the outputs are closed, into a pipe that holds
            # less than all of it, so the run waits there until the rest is read.
            reader = os.open(path / "first", os.O_RDONLY | os.O_NONBLOCK)
            fcntl.fcntl(reader, fcntl.F_SETPIPE_SZ, 4096)
            run = subprocess.Popen(
                [BINARY, "-monitor", "on", "-output-monitor", "first", "-print-expr", "on",
                 "-output-expr", "second", "-print-normalized-expr", "on",
                 "-output-normalized-expr", "third", "0.xq", "0.xq"],
                cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            select.select([reader], [], [], SECONDS)
            run.send_signal(signal.SIGINT)
            os.set_blocking(reader, True)
            with open(reader, "rb") as first:
                self.assertGreater(len(first.read()), 4096)
            self.assertEqual(run.wait(SECONDS), -signal.SIGINT)
            self.assertEqual((path / "second").read_text(), "1 + 1\n1 + 1\n")
            self.assertNotEqual((path / "third").read_text(), "as it was")

    def test_a_pipe_is_opened_only_when_text_reaches_it(self):
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder)
            (path / "ok.xq").write_text("1 + 1")
            (path / "syntax.xq").write_text("1 +* )")
            os.mkfifo(path / "pipe")
            for words in ["-version", "-help", "-bogus ok.xq", "syntax.xq", "-dynamic off ok.xq"]:
                with self.subTest(words):
                    run = subprocess.run([BINARY, "-output-xml", "pipe", *words.split()],
                                         cwd=folder, capture_output=True, timeout=SECONDS)
                    self.assertIn(run.returncode, [0, 1, 2])
            run = subprocess.Popen([BINARY, "-output-xml", "pipe", "ok.xq"], cwd=folder)
            with open(path / "pipe") as pipe:
                self.assertEqual(pipe.read(), "2\n")
            self.assertEqual(run.wait(SECONDS), 0)

    def test_each_example_of_the_guide_runs_from_its_pretty_printed_form(self):
        for case in run_examples.read_examples(PROJECT / "docs/language.md"):
            with self.subTest(case.title, line=case.line_number), \
                    tempfile.TemporaryDirectory() as folder:
                run_cases.write_files(pathlib.Path(folder), case.files)
                options = case.args[:-1]

                def run(*words):
                    return subprocess.run([BINARY, *options, *words], cwd=folder,
                                          capture_output=True, text=True, timeout=SECONDS)
                written = run("query.xq")
                run("-pretty-print", "again", "query.xq")
                rewritten = run("again_pretty.xq")
                self.assertEqual((rewritten.stdout, rewritten.stderr.split("\n")[0]),
                                 (written.stdout, written.stderr.split("\n")[0]))

    def test_deep_nesting_ends_its_file_only(self):
        depth = 20_000
        queries = [before * depth + middle + after * depth for before, middle, after in NESTINGS]
        for switches in SWITCHES:
            with self.subTest(switches):
                status, output, errors = self.run_queries(
                    *queries, '"next"', switches=switches, limit=(resource.RLIMIT_STACK, 1 << 20))
                self.assertEqual((status, output.splitlines()[-1]), (1, "next"))
                self.assertEqual(set(errors.splitlines()), {"System_Error: Stack overflow"})

    def test_huge_documents_are_loaded_searched_copied_and_pruned(self):
        tree, stream = 'document("d.xml")', 'kvu:document-sax("d.xml")'
        counts = "count({0}//*), count({0}//@*), count({0}//*//*/ancestor::*/..) > 0;"
        work = f"""count(<r>{{ {tree}/* }}</r>//*), deep-equal({tree}/*, <r>{{ {tree}/* }}</r>/*);
                   delete {tree}/*//*; count({tree}//*)"""
        for name, text, elements, attributes in huge_documents(100_000):
            counted = f"{elements}, {attributes}, {str(elements > 1).lower()}\n"
            for query, switches, expected in [
                (counts.format(tree) + work, "", f"{counted}{elements}, true\n1\n"),
                (counts.format(stream), "", counted),
                (f"count({stream}//*//*)", "-projection on", f"{elements - 1}\n"),
            ]:
                with self.subTest(name, query=query):
                    self.assertEqual(
                        self.run_queries(query, switches=switches, files={"d.xml": text}),
                        (0, expected, ""))

    def test_huge_documents_are_written_in_both_layouts_and_read_back(self):
        for name, text, elements, attributes in huge_documents(100_000):
            for layout in ["", "-xquery-whitespace"]:
                with self.subTest(name, layout=layout):
                    _, written, _ = self.run_queries('document("d.xml")', switches=layout,
                                                     files={"d.xml": text})
                    self.assertEqual(
                        self.run_queries('count(document("d.xml")//(* | @*))',
                                         files={"d.xml": written}),
                        (0, f"{elements + attributes}\n", ""))

    def assert_copies_keep_their_bindings(self, query, files, parts, sources=None):
        """`parts` are the elements that the query makes, by name, and the copies of the
        elements of `sources` (by default the files), each a name and an element's number
        there, in the order written."""
        sources = {name: namespace_outline(text) for name, text in (sources or files).items()}
        for layout in ["", "-xquery-whitespace"]:
            status, written, errors = self.run_queries(query, switches=layout, files=files)
            self.assertEqual((status, errors), (0, ""))
            output = iter(namespace_outline(written))
            for source, start in parts:
                if source not in sources:
                    self.assertEqual(next(output)[1], (source, start))
                    continue
                copied = sources[source][start:]
                for offset, (depth, name, attributes, scope) in enumerate(copied):
                    if offset and depth <= copied[0][0]:
                        break
                    _, written_name, written_attributes, written_scope = next(output)
                    with self.subTest(layout=layout, source=source, element=name):
                        self.assertEqual((written_name, written_attributes), (name, attributes))
                        self.assertLessEqual(scope.items(), written_scope.items())
                        self.assertEqual(qname_meanings(written_attributes, written_scope),
                                         qname_meanings(attributes, scope))
            self.assertIsNone(next(output, None))

    def test_written_elements_keep_every_binding_of_their_source(self):
        files = {
            "a.xml": '<p:a xmlns:p="urn:p"><b xmlns:p="urn:q" t="p:v"><p:c p:k="1"/></b></p:a>',
            "b.xml": '<p:x xmlns:p="urn:q" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
                     '<e xsi:type="p:t"/><p:y xmlns="urn:d"><z xmlns=""/></p:y></p:x>',
            "c.xml": '<r xmlns="urn:p" xmlns:p="urn:r"><p:s a="p:v"><t/></p:s></r>',
            "v.xml": '<r xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><a xmlns="urn:d"/>'
                     '<p:e xmlns:p="urn:d"><p:c xsi:type="t"/></p:e></r>',
        }
        query = """declare namespace p = "urn:other"
            <p:all>{ document("a.xml")/*, document("b.xml")/*/*,
                     <p:w>{ document("a.xml")//b }</p:w>, document("c.xml")/*/*,
                     document("v.xml"), <z xmlns="urn:z">{ document("v.xml")/*/*[2] }</z> }</p:all>"""
        self.assert_copies_keep_their_bindings(query, files, [
            ("urn:other", "all"), ("a.xml", 0), ("b.xml", 1), ("b.xml", 2), ("urn:other", "w"),
            ("a.xml", 1), ("c.xml", 1), ("v.xml", 0), ("urn:z", "z"), ("v.xml", 2)])

    def test_random_documents_keep_their_bindings_when_copied_and_written(self):
        prefixes, uris = ["", "p", "q", "ns1", "ns2", "xq__0"], ["urn:a", "urn:b", "urn:c", ""]
        chance = random.Random(7)

        def value_of(prefix):
            return f"{prefix}:v" if prefix else "v"

        def element(scope, depth):
            declared = {prefix: chance.choice(uris if prefix == "" else uris[:-1])
                        for prefix in chance.sample(prefixes, chance.randrange(3))}
            inner = scope | declared
            bound = [prefix for prefix in inner if prefix and inner[prefix]]
            prefix = chance.choice(bound + [""])
            name = f"{prefix}:e" if prefix else "e"
            # An attribute of each namespace at most, the element's own unprefixed.
            by_uri = {inner[p]: p for p in chance.sample(bound, len(bound))}
            attributes = ["k"] + [f"{p}:k" for p in sorted(by_uri.values())[:2]]
            text = " ".join([name] + [f'xmlns{":" * bool(p)}{p}="{u}"' for p, u in declared.items()]
                            + [f'{a}="{value_of(chance.choice(bound + ["x", ""]))}"'
                               for a in attributes])
            width = chance.randrange(4) if depth < 4 else 0
            children = "".join(element(inner, depth + 1) for _ in range(width))
            return f"<{text}>{children}</{name}>"

        files = {f"d{n}.xml": element({}, 0) for n in range(40)}
        copies = [(name, chance.randrange(len(namespace_outline(text))))
                  for name, text in files.items()]
        roots = ", ".join(f'document("{name}")/*' for name in files)
        selected = ", ".join(f'(document("{name}")//*)[{k + 1}]' for name, k in copies)
        query = f"""declare namespace p = "urn:b"
            default element namespace = "urn:c"
            <p:all>{{ <e>{{ {roots} }}</e>, {selected} }}</p:all>"""
        self.assert_copies_keep_their_bindings(
            query, files,
            [("urn:b", "all"), ("urn:c", "e"), *((name, 0) for name in files), *copies])
        # The same elements made by the query, in a scope without a default namespace, and
        # copied under one.
        order = list(files)
        copied = ", ".join(f"($made[{order.index(name) + 1}]/descendant-or-self::*)[{k + 1}]"
                           for name, k in copies)
        query = f"""let $made := ({", ".join(files.values())})
            return <w xmlns="urn:z">{{ $made, {copied} }}</w>"""
        self.assert_copies_keep_their_bindings(
            query, {},
            [("urn:z", "w"), *((name, 0) for name in order), *copies], sources=files)

    def test_a_deep_document_is_validated(self):
        query = 'define element a { element a? } count(kvu:document-validate("d.xml", "a")//a)'
        self.assertEqual(
            self.run_queries(query, files={"d.xml": "<a>" * 100_000 + "</a>" * 100_000}),
            (0, "100000\n", ""))

    def test_an_entity_bomb_is_not_expanded(self):
        # The output has no declaration for the reference, so it is written as text.
        entities = "".join(f'<!ENTITY e{n + 1} "{f"&e{n};" * 10}">' for n in range(30))
        bomb = f'<!DOCTYPE a [<!ENTITY e0 "x">{entities}]><a>&e30;</a>'
        for load in ["document", "kvu:document-sax"]:
            self.assertEqual(self.run_queries(f'{load}("d.xml")/a', files={"d.xml": bomb}),
                             (0, "<a>&amp;e30;</a>\n", ""))

    def test_a_document_cut_at_any_byte_is_an_error(self):
        whole = """<?xml version="1.0"?><!DOCTYPE a [<!ENTITY e "x">]><!--c-->
            <a xmlns:p='u' p:k="&lt;"><?p v?>&#x41;<![CDATA[<]]><p:b/></a>"""
        cuts = {f"{size}.xml": whole[:size] for size in range(len(whole))}
        for load in ["document", "kvu:document-sax"]:
            status, output, errors = self.run_queries(*(f'{load}("{cut}")' for cut in cuts),
                                                      files=cuts)
            self.assertEqual((status, output, errors.count("_Error: ")), (1, "", len(cuts)))

    def test_typing_follows_constructors_nested_deep(self):
        nested = "<a>" * 10_000 + "</a>" * 10_000
        typed = self.run_queries(nested, switches="-static on")
        self.assertEqual(typed[0], 0)
        self.assertEqual(typed, self.run_queries(nested))

    def test_exhausted_memory_ends_its_file_only(self):
        limit = (resource.RLIMIT_AS, 256 << 20)
        if self.run_queries("1", limit=limit)[0] != 0:
            self.skipTest("AddressSanitizer cannot start in a limited address space")
        doubling = "define function twice($s) { twice(($s, $s)) }\ntwice(1)"
        self.assertEqual(self.run_queries(doubling, '"next"', limit=limit),
                         (1, "next\n", "System_Error: Out of memory\n"))

        # Recursion that starts when the heap has left it little room.
        for items in range(7_000_000, 11_000_000, 500_000):
            crowded = f"define function f($s) {{ f($s) + 1 }} f(1 to {items})"
            self.assertEqual(self.run_queries(crowded, '"next"', limit=limit)[:2], (1, "next\n"))


if __name__ == "__main__":
    unittest.main()
