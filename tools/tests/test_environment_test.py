#!/usr/bin/env python3
"""cmake/TestEnvironment.cmake: CTest discovers and runs a folder's tests without the caller's
variables of tools/shrinking-variables. A small project of two folders, each with a discovery step
(standing for gtest_discover_tests, which CTest runs as it reads the folder) and a test that prints
its environment, run by CTest with every such variable set; by CTest from the top folder and from one
folder alone.

    python3 -m unittest discover -s tools/tests -p '*_test.py'
"""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(TOOLS)
sys.path.insert(0, TOOLS)
import test_reports  # noqa: E402  (in tools/)

PROJECT = textwrap.dedent("""\
    cmake_minimum_required(VERSION 3.25)
    project(environment NONE)
    include({root}/cmake/TestEnvironment.cmake)
    enable_testing()
    add_subdirectory(a)
    add_subdirectory(b)
    """)

# A folder whose discovery step writes down the variables it saw, and whose test prints its own.
FOLDER = textwrap.dedent("""\
    ks_clean_test_environment()
    file(WRITE ${{CMAKE_CURRENT_BINARY_DIR}}/discover.cmake
         "file(WRITE ${{CMAKE_CURRENT_BINARY_DIR}}/discovered \\"{seen}\\")\\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${{CMAKE_CURRENT_BINARY_DIR}}/discover.cmake)
    add_test(NAME environment_{name} COMMAND sh -c "echo '<'{printed}'>'")
    """)


class TestEnvironmentTest(unittest.TestCase):
    def test_ctest_discovers_and_runs_without_the_shrinking_variables(self):
        names = test_reports.shrinking_variables()
        self.assertIn("GTEST_FILTER", names)
        seen = "".join(f"\\$ENV{{{name}}}" for name in names)
        printed = "".join(f"${name}" for name in names)
        with tempfile.TemporaryDirectory() as folder:
            source, build = os.path.join(folder, "source"), os.path.join(folder, "build")
            for name in ("a", "b"):
                os.makedirs(os.path.join(source, name))
                with open(os.path.join(source, name, "CMakeLists.txt"), "w") as file:
                    file.write(FOLDER.format(name=name, seen=seen, printed=printed))
            with open(os.path.join(source, "CMakeLists.txt"), "w") as file:
                file.write(PROJECT.format(root=ROOT))
            subprocess.run(["cmake", "-S", source, "-B", build], check=True, capture_output=True, timeout=120)
            environment = dict(os.environ, **{name: "set" for name in names})
            for test_dir, tests in ((build, ("a", "b")), (os.path.join(build, "b"), ("b",))):
                with self.subTest(test_dir=test_dir):
                    result = subprocess.run(["ctest", "--test-dir", test_dir, "-V"], capture_output=True, text=True,
                                            env=environment, timeout=120)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    for name in tests:
                        self.assertIn(f"environment_{name}", result.stdout)
                        with open(os.path.join(build, name, "discovered")) as discovered:
                            self.assertEqual(discovered.read(), "")
                    self.assertEqual(result.stdout.count("<>"), len(tests), result.stdout)
                    self.assertNotIn("<set", result.stdout)


if __name__ == "__main__":
    unittest.main()
