#!/usr/bin/env python3
"""What a test run checked: the tests its reports give as run and as skipped (with the reason each
gave), and the caller's variables that would make the run smaller than it says. A skipped test
checked nothing, so the tools list every one, and CI fails on one (--fail-on-skip).

    python3 tools/test_reports.py CTEST_JUNIT [--fail-on-skip]
        lists the tests that CTest's --output-junit report gives as skipped, each with its reason;
        with --fail-on-skip, exits with 1 when there is one
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree

TOOLS = os.path.dirname(os.path.abspath(__file__))


def shrinking_variables():
    """The names of tools/shrinking-variables."""
    with open(os.path.join(TOOLS, "shrinking-variables")) as names:
        return [line.strip() for line in names if line.strip() and not line.startswith("#")]


def without_shrinking_variables(environment):
    """A copy of the environment without the variables that would make a test program run fewer of
    its tests."""
    shrinking = set(shrinking_variables())
    return {name: value for name, value in environment.items() if name not in shrinking}


def skip_reason(message):
    """The reason of a GoogleTest skip message ("<file>:<line>\\n<reason>"), its place after it."""
    where, _, why = message.strip().partition("\n")
    why = " ".join(why.split()) or "no reason given"
    return f"{why} ({where})" if where else why


# What GoogleTest prints for a test that skips: its place, the reason, then the test's end.
GTEST_SKIP_OUTPUT = re.compile(r"^([^\n]+:\d+): Skipped\n(.*?)^\[  SKIPPED \]", re.MULTILINE | re.DOTALL)


def gtest_report(path):
    """The tests a GoogleTest program's --gtest_output=xml report gives as run (full names), and of
    them those that skipped, each with its reason; None without a report."""
    try:
        root = xml.etree.ElementTree.parse(path).getroot()
    except (OSError, xml.etree.ElementTree.ParseError):
        return None
    ran, skipped = set(), {}
    for suite in root.iter("testsuite"):
        for case in suite.iter("testcase"):
            if case.get("status") != "run":
                continue
            name = f"{suite.get('name')}.{case.get('name')}"
            ran.add(name)
            skip = case.find("skipped")
            if case.get("result") == "skipped" or skip is not None:
                skipped[name] = skip_reason(skip.get("message", "") if skip is not None else "")
    return ran, skipped


def ctest_report(path):
    """Each test of CTest's --output-junit report with its status ("run" when it passed, "fail",
    "skipped", "notrun", "disabled") and, for a skipped one, its reason; None without a report."""
    try:
        root = xml.etree.ElementTree.parse(path).getroot()
    except (OSError, xml.etree.ElementTree.ParseError):
        return None
    tests = {}
    for case in root.iter("testcase"):
        status, reason = case.get("status"), None
        skip = case.find("skipped")
        # CTest skips a test when its output matches SKIP_REGULAR_EXPRESSION (GoogleTest's skip, as
        # gtest_discover_tests declares it) or it ends with its SKIP_RETURN_CODE.
        if status == "notrun" and skip is not None and skip.get("message", "").startswith("SKIP_"):
            status = "skipped"
            output = GTEST_SKIP_OUTPUT.search(case.findtext("system-out") or "")
            reason = skip_reason(f"{output[1]}\n{output[2]}") if output else skip.get("message")
        tests[case.get("name")] = (status, reason)
    return tests


def report_skipped(skipped, fail_on_skip):
    """Prints every skipped test with its reason; 1 when that fails the run, else 0."""
    for name, reason in sorted(skipped.items()):
        print(f"skipped: {name}: {reason}")
    if not skipped:
        print("No test skipped.")
        return 0
    verdict = "fails the run (--fail-on-skip)" if fail_on_skip else "checked nothing here"
    print(f"{len(skipped)} test(s) skipped: each {verdict}.")
    return 1 if fail_on_skip else 0


def main():
    parser = argparse.ArgumentParser(description="Lists the skipped tests of CTest's JUnit report.")
    parser.add_argument("junit", help="the report of ctest --output-junit")
    parser.add_argument("--fail-on-skip", action="store_true", help="exit with 1 when a test skipped")
    arguments = parser.parse_args()
    tests = ctest_report(arguments.junit)
    if tests is None:
        print(f"no CTest report in {arguments.junit}: which tests skipped is not known")
        return 1
    skipped = {name: reason for name, (status, reason) in tests.items() if status == "skipped"}
    return report_skipped(skipped, arguments.fail_on_skip)


if __name__ == "__main__":
    sys.exit(main())
