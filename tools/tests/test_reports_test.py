#!/usr/bin/env python3
"""tools/test_reports.py: the tests a report gives as run and as skipped, with the reasons, as
GoogleTest (1.12) and CTest (3.25) write their reports; and its command line, which tools/test runs.

    python3 -m unittest discover -s tools/tests -p '*_test.py'
"""

import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, TOOLS)
import test_reports  # noqa: E402  (in tools/)

GTEST_XML = """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="4" failures="0" disabled="1" errors="0" time="0" name="AllTests">
  <testsuite name="ChildProcess" tests="3" failures="0" disabled="1" skipped="1" errors="0" time="0">
    <testcase name="MovesWithItsChild" file="ChildProcessTest.cpp" line="124" status="run" result="completed"
              time="0" classname="ChildProcess" />
    <testcase name="RunsAsAnotherUser" file="ChildProcessTest.cpp" line="135" status="run" result="skipped"
              time="0" classname="ChildProcess">
      <skipped message="../../shared/testing/tests/ChildProcessTest.cpp:136&#x0A;needs root to switch users"><![CDATA[../../shared/testing/tests/ChildProcessTest.cpp:136
needs root to switch users]]></skipped>
    </testcase>
    <testcase name="DISABLED_Slow" file="ChildProcessTest.cpp" line="150" status="notrun" result="suppressed"
              time="0" classname="ChildProcess" />
  </testsuite>
  <testsuite name="Rows/Table" tests="1" failures="0" disabled="0" skipped="1" errors="0" time="0">
    <testcase name="Case/Named" value_param="Named" status="run" result="skipped" time="0" classname="Rows/Table">
      <skipped message="Table.cpp:40&#x0A;"><![CDATA[Table.cpp:40
]]></skipped>
    </testcase>
  </testsuite>
</testsuites>
"""

# What CTest writes: a test GoogleTest skipped (its output matched SKIP_REGULAR_EXPRESSION), one that
# ended with its SKIP_RETURN_CODE, one whose program is missing, a disabled one, a pass and a failure.
CTEST_JUNIT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="6" failures="1" disabled="1" skipped="3" hostname="" time="0">
	<testcase name="SetupLogTest.ALogThatCannotBeWrittenSaysSoOnce" classname="x" time="0.1" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>Running main() from ./googletest/src/gtest_main.cc
Note: Google Test filter = SetupLogTest.ALogThatCannotBeWrittenSaysSoOnce
[ RUN      ] SetupLogTest.ALogThatCannotBeWrittenSaysSoOnce
a log line of the test: 12:00 ok
../../uninstall/tests/SetupLogTest.cpp:273: Skipped
mounting in a private mount namespace
needs root
[  SKIPPED ] SetupLogTest.ALogThatCannotBeWrittenSaysSoOnce (0 ms)
[  SKIPPED ] 1 test, listed below:
</system-out>
	</testcase>
	<testcase name="by_code" classname="by_code" time="0" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out></system-out>
	</testcase>
	<testcase name="missing" classname="missing" time="0" status="notrun">
		<skipped message="Unable to find executable"/>
		<system-out>Unable to find executable: /nonexistent/prog</system-out>
	</testcase>
	<testcase name="off" classname="off" time="0" status="disabled">
		<system-out>Disabled</system-out>
	</testcase>
	<testcase name="Rows/Table.Case/Named" classname="y" time="0.1" status="run">
		<system-out>[  PASSED  ] 1 test.</system-out>
	</testcase>
	<testcase name="broken" classname="broken" time="0.1" status="fail">
		<failure message="Failed"/>
		<system-out>x.cpp:3: Failure</system-out>
	</testcase>
</testsuite>
"""


class ReportTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def file(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w") as file:
            file.write(text)
        return path

    def test_a_gtest_report_gives_what_ran_and_what_of_it_skipped(self):
        ran, skipped = test_reports.gtest_report(self.file("report.xml", GTEST_XML))
        self.assertEqual(ran, {"ChildProcess.MovesWithItsChild", "ChildProcess.RunsAsAnotherUser",
                               "Rows/Table.Case/Named"})
        self.assertEqual(skipped, {
            "ChildProcess.RunsAsAnotherUser":
                "needs root to switch users (../../shared/testing/tests/ChildProcessTest.cpp:136)",
            "Rows/Table.Case/Named": "no reason given (Table.cpp:40)"})

    def test_a_ctest_report_gives_each_status_and_the_reason_of_a_skip(self):
        tests = test_reports.ctest_report(self.file("junit.xml", CTEST_JUNIT))
        self.assertEqual(tests, {
            "SetupLogTest.ALogThatCannotBeWrittenSaysSoOnce":
                ("skipped", "mounting in a private mount namespace needs root (../../uninstall/tests/SetupLogTest.cpp:273)"),
            "by_code": ("skipped", "SKIP_RETURN_CODE=77"),
            "missing": ("notrun", None),
            "off": ("disabled", None),
            "Rows/Table.Case/Named": ("run", None),
            "broken": ("fail", None),
        })

    def test_without_a_report_nothing_is_known(self):
        missing = os.path.join(self.folder.name, "none.xml")
        self.assertIsNone(test_reports.gtest_report(missing))
        self.assertIsNone(test_reports.ctest_report(self.file("cut.xml", CTEST_JUNIT[:300])))

    def test_the_command_line_lists_the_skips_and_fails_on_them_when_asked(self):
        junit = self.file("junit.xml", CTEST_JUNIT)
        cases = [
            # arguments, exit code
            ([junit], 0),
            ([junit, "--fail-on-skip"], 1),
        ]
        for arguments, exit_code in cases:
            with self.subTest(arguments=arguments):
                result = subprocess.run([sys.executable, os.path.join(TOOLS, "test_reports.py"), *arguments],
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, exit_code, result.stdout + result.stderr)
                self.assertEqual(result.stdout.splitlines()[:2], [
                    "skipped: SetupLogTest.ALogThatCannotBeWrittenSaysSoOnce: mounting in a private mount namespace "
                    "needs root (../../uninstall/tests/SetupLogTest.cpp:273)",
                    "skipped: by_code: SKIP_RETURN_CODE=77"])

    def test_the_command_line_fails_without_a_report(self):
        result = subprocess.run([sys.executable, os.path.join(TOOLS, "test_reports.py"),
                                 os.path.join(self.folder.name, "none.xml")], capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("which tests skipped is not known", result.stdout)


if __name__ == "__main__":
    unittest.main()
