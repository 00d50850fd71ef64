#!/usr/bin/env python3
"""tools/test-whole: which way each CTest test runs, and the check that every one of them ran.

The end-to-end cases run the tool as CI does, over a fake build: a fake `ctest` first on PATH that
lists its tests and runs the ones asked for (as CTest does: a disabled test is listed and not run),
and fake test programs that write the GoogleTest report of the tests they ran.

    python3 -m unittest discover -s tools/tests -p '*_test.py'
"""

import json
import os
import subprocess
import sys
import tempfile
import textwrap
import types
import unittest

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOL = os.path.join(TOOLS, "test-whole")


def load_tool():
    """The tool's file has no .py suffix, so it is run into a fresh module by hand."""
    module = types.ModuleType("test_whole")
    module.__file__ = TOOL
    with open(TOOL, encoding="utf-8") as source:
        exec(compile(source.read(), TOOL, "exec"), module.__dict__)
    return module


tool = load_tool()


def gtest(name, program="/b/bin/a_tests", *extra, properties=()):
    """A CTest test as gtest_discover_tests declares it."""
    return {"name": name, "command": [program, "--gtest_filter=" + name, "--gtest_also_run_disabled_tests", *extra],
            "properties": list(properties)}


def other(name, command, properties=()):
    return {"name": name, "command": command, "properties": list(properties)}


X11 = {"name": "RESOURCE_LOCK", "value": ["x11"]}
DISABLED = {"name": "DISABLED", "value": True}


class PlanTest(unittest.TestCase):
    def test_each_test_goes_one_way(self):
        cases = [
            # name, test, whole run name (None: through CTest)
            ("a program's test", gtest("Suite.Case"), "Suite.Case"),
            ("a parameterised test", gtest("Rows/Suite.Case/Row"), "Rows/Suite.Case/Row"),
            ("a fuzz corpus replayed", other("x_fuzz_corpus", ["/b/bin/x_fuzz_replay", "/src/corpus"]), None),
            ("an exports check", other("x_exports", ["/usr/bin/cmake", "-DLIBRARY=/b/lib/x.so", "-P", "c.cmake"]), None),
            ("a program started with arguments of its own", gtest("Suite.Mode", "/b/bin/a_tests", "--mode=child"),
             None),
            ("a disabled GoogleTest test", gtest("Suite.DISABLED_Slow"), None),
            ("a disabled suite", gtest("Rows/DISABLED_Suite.Case/Row"), None),
            ("a test CTest disables", gtest("Suite.Off", properties=[DISABLED]), None),
            ("a pattern", gtest("Suite.*"), None),
            ("a negative filter", gtest("Suite.A-Suite.B"), None),
            ("a test without a command", {"name": "lost", "properties": []}, None),
        ]
        for what, test, expected in cases:
            with self.subTest(what):
                self.assertEqual(tool.whole_run_name(test), expected)

    def test_programs_gather_their_tests_and_the_rest_go_through_ctest(self):
        tests = [gtest("A.One"), gtest("B.Two", "/b/bin/b_tests", properties=[X11]), gtest("A.Three"),
                 other("replay", ["/b/bin/r_fuzz_replay", "corpus"]), other("drawn", ["/b/bin/tool"], [X11])]
        programs, others = tool.plan_of(tests)
        self.assertEqual([(p["path"], p["x11"], p["tests"]) for p in programs],
                         [("/b/bin/a_tests", False, {"A.One": "A.One", "A.Three": "A.Three"}),
                          ("/b/bin/b_tests", True, {"B.Two": "B.Two"})])
        self.assertEqual(others, [{"name": "replay", "x11": False}, {"name": "drawn", "x11": True}])

    def test_left_out_names_what_neither_way_ran(self):
        tests = [gtest("A.One"), gtest("A.Two"), gtest("B.One", "/b/bin/b_tests"), other("replay", ["r"]),
                 other("exports", ["e"])]
        programs, _ = tool.plan_of(tests)
        every = {"/b/bin/a_tests": {"A.One", "A.Two"}, "/b/bin/b_tests": {"B.One"}}
        cases = [
            ("all ran", every, {"replay", "exports"}, []),
            ("a program ran fewer tests than CTest lists", dict(every, **{"/b/bin/a_tests": {"A.One"}}),
             {"replay", "exports"}, ["A.Two"]),
            ("a program that passed without a report", dict(every, **{"/b/bin/b_tests": set()}),
             {"replay", "exports"}, ["B.One"]),
            # Its own failure is the report.
            ("a program that failed without a report", dict(every, **{"/b/bin/b_tests": None}),
             {"replay", "exports"}, []),
            ("CTest did not run one", every, {"replay"}, ["exports"]),
            ("CTest failed without a report", every, None, []),
        ]
        for what, program_runs, others_run, expected in cases:
            with self.subTest(what):
                self.assertEqual(tool.left_out(tests, programs, program_runs, others_run), expected)


class CtestRegexTest(unittest.TestCase):
    """The names CTest is given match as CMake's regular expressions read them."""

    def test_matches_exactly_the_names(self):
        names = ["plain_fuzz_corpus", "Rows/Suite.Case/Row", "a+b(c)[d]|e$f^g?h*i\\j"]
        near_misses = ["plain_fuzz_corpus2", "xplain_fuzz_corpus", "Rows/SuiteXCase/Row", "a+b(c)[d]", "e$f^g"]
        script = "".join(f'string(REGEX MATCH "${{RE}}" found [==[{name}]==])\nmessage("${{found}}")\n'
                         for name in names + near_misses)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "match.cmake")
            with open(path, "w") as file:
                file.write(script)
            result = subprocess.run(["cmake", "-DRE=" + tool.ctest_regex(names), "-P", path],
                                    capture_output=True, text=True, check=True)
        self.assertEqual(result.stderr.splitlines(), names + [""] * len(near_misses))


FAKE_CTEST = textwrap.dedent("""\
    #!/usr/bin/env python3
    # CTest over the listing beside it: lists it, or runs the tests -R picks and writes --output-junit.
    import fnmatch, json, os, re, subprocess, sys
    from xml.sax.saxutils import escape, quoteattr
    listing = json.load(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "listing.json")))
    arguments = sys.argv[1:]
    if "--show-only=json-v1" in arguments:
        # gtest_discover_tests lists a program's tests as its GoogleTest lists them: a filter in the
        # environment leaves out the others.
        pattern = os.environ.get("GTEST_FILTER", "*")
        listing["tests"] = [t for t in listing["tests"] if fnmatch.fnmatchcase(t["name"], pattern)
                            or not any(a.startswith("--gtest_filter=") for a in t.get("command", []))]
        print(json.dumps(listing))
        sys.exit(0)
    pattern = arguments[arguments.index("-R") + 1]
    junit = arguments[arguments.index("--output-junit") + 1]
    cases, failed = [], 0
    for test in listing["tests"]:
        if not re.search(pattern, test["name"]):
            continue
        name = quoteattr(test["name"])
        if any(p["name"] == "DISABLED" for p in test.get("properties", [])):
            cases.append(f'<testcase name={name} status="disabled"/>')
            continue
        run = subprocess.run(test["command"], capture_output=True, text=True)
        output = f"<system-out>{escape(run.stdout)}</system-out>"
        if "[  SKIPPED ]" in run.stdout:  # the SKIP_REGULAR_EXPRESSION of gtest_discover_tests
            cases.append(f'<testcase name={name} status="notrun"><skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>'
                         f"{output}</testcase>")
        else:
            failed += run.returncode != 0
            cases.append(f'<testcase name={name} status="{"run" if run.returncode == 0 else "fail"}">{output}</testcase>')
    with open(junit, "w") as report:
        report.write("<testsuite>" + "".join(cases) + "</testsuite>")
    sys.exit(8 if failed else 0)
    """)

# A test program: runs the tests of its file (each passes, or skips with the reason given) and writes
# their report. As GoogleTest does, it runs only the tests that the environment's filter, shard and
# repeat count leave.
FAKE_PROGRAM = textwrap.dedent("""\
    #!/usr/bin/env python3
    import fnmatch, json, os, sys
    from xml.sax.saxutils import quoteattr
    tests = json.load(open(sys.argv[0] + ".tests"))  # name: null to pass, or the reason it skips
    patterns = (os.environ.get("GTEST_FILTER") or os.environ.get("TESTBRIDGE_TEST_ONLY") or "*").split(":")
    names = [name for name in sorted(tests) if any(fnmatch.fnmatchcase(name, p) for p in patterns)]
    shards, shard = int(os.environ.get("GTEST_TOTAL_SHARDS", 1)), int(os.environ.get("GTEST_SHARD_INDEX", 0))
    names = [name for i, name in enumerate(names) if i % shards == shard]
    if os.environ.get("GTEST_REPEAT") == "0":
        names = []
    suites = {}
    for name in names:
        suite, case = name.split(".", 1)
        if tests[name] is None:
            suites.setdefault(suite, []).append(f'<testcase name={quoteattr(case)} status="run" result="completed"/>')
        else:
            message = quoteattr("fake.cpp:7" + chr(10) + tests[name])
            suites.setdefault(suite, []).append(f'<testcase name={quoteattr(case)} status="run" result="skipped">'
                                                f"<skipped message={message}/></testcase>")
    for argument in sys.argv[1:]:
        if argument.startswith("--gtest_output=xml:"):
            with open(argument.split(":", 1)[1], "w") as report:
                report.write("<testsuites>" + "".join(f"<testsuite name={quoteattr(s)}>" + "".join(c) + "</testsuite>"
                                                      for s, c in suites.items()) + "</testsuites>")
    """)

# A test that CTest runs and GoogleTest skips, as GoogleTest prints it.
SKIPPING_TEST = textwrap.dedent("""\
    #!/bin/sh
    echo '[ RUN      ] Other.Check'
    echo 'fake.cpp:9: Skipped'
    echo 'no mount namespace here'
    echo '[  SKIPPED ] Other.Check (0 ms)'
    """)


class WholeRunTest(unittest.TestCase):
    """The tool run as CI runs it, over a fake build."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.build = os.path.join(self.folder.name, "build")
        self.bin = os.path.join(self.build, "bin")
        self.fake_path = os.path.join(self.folder.name, "path")
        os.makedirs(self.bin)
        os.makedirs(self.fake_path)
        self.write(os.path.join(self.fake_path, "ctest"), FAKE_CTEST)
        self.program = os.path.join(self.bin, "a_tests")
        self.write(self.program, FAKE_PROGRAM)
        self.replay = os.path.join(self.bin, "r_fuzz_replay")
        self.replay_mark = os.path.join(self.folder.name, "replayed")
        self.write(self.replay, f"#!/bin/sh\ntouch {self.replay_mark}\n")
        self.skipping = os.path.join(self.bin, "s_check")
        self.write(self.skipping, SKIPPING_TEST)

    @staticmethod
    def write(path, text):
        with open(path, "w") as file:
            file.write(text)
        os.chmod(path, 0o755)

    def run_tool(self, tests, program_tests, *arguments, environment=None):
        """program_tests: the names of the tests the program runs, or each with the reason it skips
        (None: it passes)."""
        with open(os.path.join(self.fake_path, "listing.json"), "w") as file:
            json.dump({"tests": tests}, file)
        with open(self.program + ".tests", "w") as file:
            json.dump(program_tests if isinstance(program_tests, dict) else dict.fromkeys(program_tests), file)
        environment = dict(os.environ, **(environment or {}), PATH=self.fake_path + os.pathsep + os.environ["PATH"])
        return subprocess.run([sys.executable, TOOL, self.build, "--jobs", "2", *arguments], capture_output=True,
                              text=True, env=environment, timeout=120)

    def program_report(self):
        return tool.test_reports.gtest_report(os.path.join(self.build, "whole-programs", "a_tests.xml"))

    def listing(self, *extra):
        return [gtest("A.One", self.program), gtest("A.Two", self.program),
                other("r_fuzz_corpus", [self.replay, "corpus"]), *extra]

    def test_every_test_runs_one_way_or_the_other(self):
        result = self.run_tool(self.listing(), ["A.One", "A.Two"], "--every-test")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertTrue(os.path.exists(self.replay_mark))
        self.assertRegex(result.stdout, r"r_fuzz_corpus +passed +\(through CTest\)")
        self.assertIn("3 of 3 CTest tests run", result.stdout)

    def test_a_test_run_by_neither_way_fails_the_run(self):
        cases = [
            ("a program that runs fewer tests than CTest lists", self.listing(), ["A.One"], "A.Two"),
            ("a test that CTest lists and does not run",
             self.listing(other("off_check", [self.replay], [DISABLED])), ["A.One", "A.Two"], "off_check"),
        ]
        for what, tests, program_ran, missing in cases:
            with self.subTest(what):
                result = self.run_tool(tests, program_ran, "--every-test")
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(f"run by neither a whole program nor CTest: {missing}\n", result.stdout)
                self.assertIn(f"{len(tests) - 1} of {len(tests)} CTest tests run", result.stdout)

    def test_without_every_test_only_the_programs_run(self):
        result = self.run_tool(self.listing(), ["A.One"])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertFalse(os.path.exists(self.replay_mark))
        self.assertIn("1 of 1 test programs passed run whole", result.stdout)


    def test_the_callers_gtest_variables_leave_every_test_to_run(self):
        cases = [
            # what, variables, arguments
            ("a filter", {"GTEST_FILTER": "A.One"}, []),
            ("a filter, every test", {"GTEST_FILTER": "A.One"}, ["--every-test"]),
            ("a filter as a test runner gives it", {"TESTBRIDGE_TEST_ONLY": "A.One"}, ["--every-test"]),
            ("a shard", {"GTEST_TOTAL_SHARDS": "2", "GTEST_SHARD_INDEX": "1"}, ["--every-test"]),
            ("no repeat", {"GTEST_REPEAT": "0"}, ["--every-test"]),
        ]
        for what, variables, arguments in cases:
            with self.subTest(what):
                result = self.run_tool(self.listing(), ["A.One", "A.Two"], *arguments, environment=variables)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertEqual(self.program_report(), ({"A.One", "A.Two"}, {}))
                if arguments:
                    self.assertIn("3 of 3 CTest tests run", result.stdout)

    def test_every_skipped_test_is_named_with_its_reason_and_fails_the_run_when_asked(self):
        tests = self.listing(other("s_check", [self.skipping]))
        program_tests = {"A.One": None, "A.Two": "needs root to mount"}
        program_skip = "skipped: a_tests A.Two: needs root to mount (fake.cpp:7)\n"
        ctest_skip = "skipped: ctest s_check: no mount namespace here (fake.cpp:9)\n"
        cases = [
            # arguments, exit code, the skips listed
            ([], 0, [program_skip]),
            (["--fail-on-skip"], 1, [program_skip]),
            (["--every-test"], 0, [program_skip, ctest_skip]),
            (["--every-test", "--fail-on-skip"], 1, [program_skip, ctest_skip]),
        ]
        for arguments, exit_code, listed in cases:
            with self.subTest(arguments=arguments):
                result = self.run_tool(tests, program_tests, *arguments)
                self.assertEqual(result.returncode, exit_code, result.stdout + result.stderr)
                for line in listed:
                    self.assertIn(line, result.stdout)
                self.assertIn(f"{len(listed)} test(s) skipped", result.stdout)
                if "--every-test" in arguments:
                    self.assertIn("4 of 4 CTest tests run", result.stdout)

    def test_a_run_without_skips_says_so(self):
        result = self.run_tool(self.listing(), ["A.One", "A.Two"], "--every-test", "--fail-on-skip")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("No test skipped.", result.stdout)


if __name__ == "__main__":
    unittest.main()
