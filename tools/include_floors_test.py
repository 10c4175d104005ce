#!/usr/bin/env python3
"""Tests of include_floors.py: python3 tools/include_floors_test.py"""

import io
import os
import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_floors  # noqa: E402
from as_nobody import as_nobody  # noqa: E402

FLOORS = "set(ZEL_FLOORS\n  base   # the ground\n  middle\n  top\n)\n"

# A tree that keeps its floors: every include points down or stays in its folder.
GOOD = {
    "Classes/CMakeLists.txt": FLOORS,
    "Classes/base/Thing.h": "#pragma once\n",
    "Classes/base/Thing.cpp": '#include "base/Thing.h"\n#include <vector>\n',
    "Classes/middle/Part.h": '#pragma once\n#include "base/Thing.h"\n',
    "Classes/top/Whole.cpp": '#include <string>\n\n#include "base/Thing.h"\n',
    "app/career/Report.h": "#pragma once\n",
    "app/career/Report.cpp": '#include "career/Report.h"\n',
    "app/career/Reader.cpp": '#include "career/Report.h"\n#include "Report.h"\n',
}


class IncludeFloorsTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="include_floors_")

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, files):
        for name, text in files.items():
            path = os.path.join(self.root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

    def run_check(self, *part):
        out = io.StringIO()
        with redirect_stdout(out):
            status = include_floors.main([*part, self.root])
        return status, out.getvalue()

    def test_findings(self):
        cases = [
            # (what, changes to GOOD, part, status, lines expected in the output)
            ("floors kept", {}, [], 0, []),
            ("folder circle",
             {"Classes/base/Thing.cpp": '#include "base/Thing.h"\n#include "top/Whole.h"\n'},
             ["--part", "classes"], 1,
             ['Classes/base/Thing.cpp:2: includes "top/Whole.h" from top, a floor above base',
              "folders in a circle: base top: base->top (Classes/base/Thing.cpp:2), "
              "top->base (Classes/top/Whole.cpp:3)"]),
            ("upward include without a circle",
             {"Classes/middle/Part.cpp": '#include "top/Whole.h"\n'},
             [], 1, ['Classes/middle/Part.cpp:1: includes "top/Whole.h" from top, a floor above middle']),
            ("folder not on a floor", {"Classes/extra/Loose.h": '#include "base/Thing.h"\n'}, [], 1,
             ["Classes/extra: not in the ZEL_FLOORS list of Classes/CMakeLists.txt"]),
            ("career circle", {"app/career/Report.h": '#pragma once\n#include "Reader.h"\n',
                               "app/career/Reader.h": "#pragma once\n"},
             ["--part", "career"], 1, ["app/career files in a circle: Reader Report"]),
            ("career circle, classes part", {"app/career/Report.h": '#include "career/Reader.h"\n',
                                             "app/career/Reader.h": "#pragma once\n"},
             ["--part", "classes"], 0, []),
            ("folder circle, career part", {"Classes/base/Thing.h": '#include "top/Whole.h"\n'},
             ["--part", "career"], 0, []),
        ]
        for what, changes, part, status, lines in cases:
            with self.subTest(what):
                shutil.rmtree(self.root)
                os.mkdir(self.root)
                self.write({**GOOD, **changes})
                got_status, output = self.run_check(*part)
                self.assertEqual(output.splitlines(), lines)
                self.assertEqual(got_status, status)

    # A folder that cannot be listed is said, and the others are checked still.
    def test_a_folder_that_cannot_be_listed_is_said(self):
        self.write({**GOOD, "Classes/middle/Hidden/Secret.h": "#pragma once\n",
                    "Classes/middle/Part.cpp": '#include "top/Whole.h"\n'})
        hidden = os.path.join(self.root, "Classes", "middle", "Hidden")
        os.chmod(self.root, 0o755)
        os.chmod(hidden, 0)
        try:
            status, output = as_nobody(lambda: self.run_check("--part", "classes"))
        finally:
            os.chmod(hidden, 0o755)
        self.assertEqual(output.splitlines(), [
            'Classes/middle/Part.cpp:1: includes "top/Whole.h" from top, a floor above middle',
            "Classes/middle/Hidden: the folder cannot be listed (Permission denied)"])
        self.assertEqual(status, 1)

    def test_missing_floor_list_fails(self):
        self.write({**GOOD, "Classes/CMakeLists.txt": "set(OTHER base)\n"})
        status, output = self.run_check("--part", "classes")
        self.assertEqual(status, 1)
        self.assertEqual(output, "Classes/CMakeLists.txt: no ZEL_FLOORS list\n")


if __name__ == "__main__":
    unittest.main()
