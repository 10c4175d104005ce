#!/usr/bin/env python3
"""Tests of mission_check.py: python3 tools/mission_check_test.py"""

import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mission_check  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REAL_MISSIONS = os.path.join(ROOT, "tests", "data", "external", "rof-mission")

MISSION = """# Mission File Version = 1.0;

Options
{
  LCName = 0;
  PlayerConfig = "";
  Time = 9:15:0;
  Date = 2.4.1917;
  HMap = "graphics\\landscape\\height.ini";
  Textures = "graphics\\landscape\\textures.ini";
  Forests = "graphics\\landscape\\trees\\woods.wds";
  GuiMap = "swf\\data\\maps\\05.01.1918.info";
  SeasonPrefix = "su";
  CloudConfig = "clear\\sky.ini";
  WindLayers
  {
    0 :     0 :     0;
  }
}

Group
{
  Name = "Logic";
  Index = 3;
  Desc = "";
  MCU_Timer
  {
    Index = 1;
    Name = "Trigger Timer";
    Targets = [2];
    Objects = [];
    XPos = 100.000;
    YPos = 20.500;
    ZPos = -300.250;
    XOri = 0.00;
    Time = 5;
  }
  MCU_CMD_AttackArea
  {
    Index = 2;
    Name = "Command Attack Area";
    Targets = [];
    Objects = [];
    XPos = 150.000;
    YPos = 1500.000;
    ZPos = -250.000;
    Time = 600;
  }
}

# end of file
"""


def as_bytes(text):
    return text.replace("\n", "\r\n").encode("ascii")


def line_of(text, fragment):
    return text[:text.index(fragment)].count("\n") + 1


class MissionCheckTest(unittest.TestCase):
    def problems(self, data):
        return mission_check.check(data)[0]

    def assertReports(self, data, line, fragment):
        found = self.problems(data)
        self.assertTrue(any(n == line and fragment in text for n, text in found),
                        "expected line %d: %r, got %r" % (line, fragment, found))

    def test_sound_mission_passes(self):
        problems, summary = mission_check.check(as_bytes(MISSION))
        self.assertEqual(problems, [])
        self.assertIn("highest Index 3", summary)
        self.assertIn("attack area at 150.000, 1500.000, -250.000", summary)

    def test_faults_in_the_text_are_reported_at_their_line(self):
        # (what is broken, text replaced, replacement, expected message)
        cases = [
            ("unclosed block", "    Time = 600;\n  }\n}", "    Time = 600;\n  }",
             'block "Group" is never closed'),
            ("stray close", "# end of file", "}\n# end of file", '"}" closes no block'),
            ("name on the brace line", "MCU_Timer\n  {", "MCU_Timer {", "brace not on a line of its own"),
            ("brace after a key", "    Time = 5;\n", "    Time = 5; }\n", "brace not on a line of its own"),
            ("blank between name and brace", "  MCU_Timer\n  {", "  MCU_Timer\n\n  {",
             'blank line between block name "MCU_Timer"'),
            ("key line as block name", '  Desc = "";\n  MCU_Timer\n', '  Desc = "";\n', "block name expected"),
            ("wrong indentation", "    Index = 1;", "  Index = 1;", "indented by 4 blanks"),
            ("tab indentation", "    Index = 1;", "\tIndex = 1;", "tab character"),
            ("no semicolon", "    Time = 5;", "    Time = 5", 'does not end in ";"'),
            ("no blanks around =", "    Time = 5;", "    Time=5;", 'form "Key = value;"'),
            ("trailing blank", "    Time = 5;", "    Time = 5; ", "at the end of the line"),
            ("comment inside block", "    Time = 5;", "    # five seconds", "comment line inside block"),
            ("key at the top level", "# end of file", "Time = 5;\n# end of file", "outside every block"),
            ("missing Options key", '  GuiMap = "swf\\data\\maps\\05.01.1918.info";\n', "",
             "no GuiMap line"),
            ("Options key twice", "  Date = 2.4.1917;", "  Date = 2.4.1917;\n  Date = 3.4.1917;",
             "second Date line"),
            ("unquoted map", '  HMap = "graphics\\landscape\\height.ini";',
             "  HMap = graphics\\landscape\\height.ini;", "HMap is not a quoted text"),
            ("bad date", "  Date = 2.4.1917;", "  Date = 2.13.1917;", "Date is not"),
            ("bad time", "  Time = 9:15:0;", "  Time = 9:75:0;", "Time is not"),
            ("rewritten key in a logic block", "    Time = 5;", "    Date = 1.1.1916;",
             "rewrites this key in any block"),
            ("Options nested", "Options\n{", "Group\n{\n  Options\n  {", "not at the top level"),
            ("no attack area", "  MCU_CMD_AttackArea\n", "  MCU_CMD_Formation\n", "no MCU_CMD_AttackArea"),
            ("two attack areas", "  MCU_Timer\n", "  MCU_CMD_AttackArea\n", "second MCU_CMD_AttackArea"),
            ("attack area without Objects", "    Objects = [];\n    XPos = 150.000;",
             "    XPos = 150.000;", "has no Objects line"),
            ("attack area with objects", "    Objects = [];\n    XPos = 150.000;",
             "    Objects = [1];\n    XPos = 150.000;", "Objects should be empty"),
            ("logic without position", "    YPos = 20.500;\n", "", "has no YPos line"),
            ("logic without name", '    Name = "Trigger Timer";\n', "",
             "under the previous object's type"),
            ("X after Z", "    XPos = 100.000;\n    YPos = 20.500;\n    ZPos = -300.250;",
             "    YPos = 20.500;\n    ZPos = -300.250;\n    XPos = 100.000;", "XPos after ZPos"),
            ("position number form", "    XPos = 100.000;", "    XPos = 100;", "three decimals"),
            ("orientation number form", "    XOri = 0.00;", "    XOri = 0;", "two decimals"),
            ("duplicate index", "    Index = 2;", "    Index = 1;", "Index 1 already used"),
            ("index not a number", "    Index = 2;", "    Index = two;", "not an integer"),
            ("dangling target", "    Targets = [2];", "    Targets = [9];", "names 9, which no Index has"),
            ("malformed list", "    Targets = [2];", "    Targets = [2, 1];", "not a list of indices"),
            ("no header", "# Mission File Version = 1.0;\n", "", "first line is not"),
            ("no trailer", "# end of file\n", "", "last line is not"),
        ]
        for what, old, new, message in cases:
            with self.subTest(what):
                self.assertIn(old, MISSION)
                text = MISSION.replace(old, new, 1)
                found = self.problems(as_bytes(text))
                self.assertTrue(any(message in t for _, t in found),
                                "%s: expected %r, got %r" % (what, message, found))

    def test_line_numbers_name_the_faulty_line(self):
        text = MISSION.replace("    Index = 2;", "    Index = 1;", 1)
        self.assertReports(as_bytes(text), line_of(MISSION, "    Index = 2;"), "already used at line %d"
                           % line_of(MISSION, "    Index = 1;"))
        text = MISSION.replace("    Targets = [2];", "    Targets = [7];", 1)
        self.assertReports(as_bytes(text), line_of(MISSION, "    Targets = [2];"), "names 7")

    def test_faults_in_the_bytes(self):
        good = as_bytes(MISSION)
        cases = [
            ("LF line ends", MISSION.encode("ascii"), 1, "bare CR or LF"),
            ("one LF among CR LF", good.replace(b"Date = 2.4.1917;\r\n", b"Date = 2.4.1917;\n"),
             line_of(MISSION, "  Date"), "1 line(s) end in a bare CR or LF"),
            ("byte-order mark", b"\xef\xbb\xbf" + good, 1, "byte-order mark"),
            ("NUL byte", good.replace(b"Trigger Timer", b"Trigger\0Timer"),
             line_of(MISSION, '    Name = "Trigger Timer"'), "NUL byte"),
            ("non-ASCII byte", good.replace(b"Logic", b"Logik\xe9"), line_of(MISSION, '  Name = "Logic"'),
             "0xe9"),
            ("control byte", good.replace(b"Logic", b"Lo\x1bgic"), line_of(MISSION, '  Name = "Logic"'),
             "0x1b"),
            ("no final line break", good[:-2], MISSION.count("\n"), "no line break"),
            ("empty file", b"", 1, "empty file"),
        ]
        for what, data, line, message in cases:
            with self.subTest(what):
                self.assertReports(data, line, message)

    def test_blank_lines_do_not_count_as_lines(self):
        # The reader drops empty lines, so blank lines between blocks are harmless.
        text = MISSION.replace("}\n\nGroup", "}\n\n\n\nGroup").replace("    Time = 5;\n", "    Time = 5;\n\n")
        self.assertEqual(self.problems(as_bytes(text)), [])

    def test_authored_files_pass(self):
        for path in ("data/Data/Missions/GenericTemplate.Mission",
                     "tests/app/career/data/SmallTemplate.Mission"):
            with self.subTest(path):
                with open(os.path.join(ROOT, path), "rb") as f:
                    problems, summary = mission_check.check(f.read())
                self.assertEqual(problems, [])
                self.assertIn("attack area at", summary)

    def test_real_mission_faults_are_found(self):
        # The editor's layout of the real file passes; what it lacks for a
        # template, and its repeated Index 2, are reported.
        with open(os.path.join(REAL_MISSIONS, "sample.Mission"), "rb") as f:
            data = f.read()
        found = self.problems(data)
        messages = [t for _, t in found]
        self.assertTrue(any("Index 2 already used" in t for t in messages), messages)
        self.assertTrue(any("no MCU_CMD_AttackArea" in t for t in messages), messages)
        self.assertTrue(any("bare CR or LF" in t for t in messages), messages)
        self.assertFalse(any("indented" in t or "never closed" in t or "closes no block" in t
                             or "Options" in t for t in messages), messages)

    def test_exit_status(self):
        with tempfile.TemporaryDirectory() as folder:
            good = os.path.join(folder, "good.Mission")
            bad = os.path.join(folder, "bad.Mission")
            with open(good, "wb") as f:
                f.write(as_bytes(MISSION))
            with open(bad, "wb") as f:
                f.write(MISSION.encode("ascii"))
            cases = [
                ([good], 0, "ok:"),
                ([good, bad], 1, "bad.Mission:1:"),
                ([os.path.join(folder, "missing.Mission")], 1, "cannot read"),
                ([], 2, "mission_check.py FILE"),
            ]
            for files, status, output in cases:
                with self.subTest(files=files):
                    out, err = io.StringIO(), io.StringIO()
                    with redirect_stdout(out), redirect_stderr(err):
                        self.assertEqual(mission_check.main(["mission_check.py"] + files), status)
                    self.assertIn(output, out.getvalue() + err.getvalue())


if __name__ == "__main__":
    unittest.main()
