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
EXTERNAL = os.path.join(ROOT, "tests", "data", "external", "rof-mission")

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
    def problems(self, data, template=True):
        return mission_check.check(data, template)[0]

    def assertReports(self, data, line, fragment, template=True):
        found = self.problems(data, template)
        self.assertTrue(any(n == line and fragment in text for n, text in found),
                        "expected line %d: %r, got %r" % (line, fragment, found))

    def test_sound_mission_passes(self):
        problems, summary = mission_check.check(as_bytes(MISSION), template=True)
        self.assertEqual(problems, [])
        self.assertIn("highest Index 3", summary)
        self.assertIn("attack area at 150.000, 1500.000, -250.000", summary)

    def test_the_editors_grammar_is_accepted(self):
        # (what the editor or the generator writes, text replaced, replacement)
        cases = [
            ("blank and whitespace-only lines", "    Time = 5;\n", "    Time = 5;\n\n   \n\t\n"),
            ("numeric-key rows", "    0 :     0 :     0;", "    0 = 1;\n    101 = 2;"),
            ("unindented lines", "    Time = 600;", "Time = 600;\nPriority = 2;"),
            ("nameless block", '    Name = "Trigger Timer";\n', ""),
            ("tab indentation", "    Index = 1;", "\tIndex = 1;"),
            ("blanks at the end of a line", "    Time = 5;", "    Time = 5;  "),
            ("blank line between a block name and its brace", "  MCU_Timer\n  {", "  MCU_Timer\n\n  {"),
            ("the generator's numbers", "    XPos = 100.000;\n    YPos = 20.500;",
             "    XPos = 277;\n    YPos = 1.5e+06;"),
            ("a Latin-1 name between quotes", '"Trigger Timer"', '"J\xe9r\xf4me Andr\xe9"'),
            ("comment lines before the header", "# Mission File Version", "# copied from elsewhere\n"
             "# Mission File Version"),
        ]
        for what, old, new in cases:
            with self.subTest(what):
                self.assertIn(old, MISSION)
                text = MISSION.replace(old, new, 1)
                self.assertEqual(self.problems(text.replace("\n", "\r\n").encode("latin-1"), template=False), [])
                if what != "comment lines before the header":
                    self.assertEqual(self.problems(text.replace("\n", "\r\n").encode("latin-1")), [])

    def test_faults_in_the_text_are_reported_at_their_line(self):
        # (what is broken, text replaced, replacement, expected message, a fault of the format itself)
        cases = [
            ("unclosed block", "    Time = 600;\n  }\n}", "    Time = 600;\n  }",
             'block "Group" is never closed', True),
            ("stray close", "# end of file", "}\n# end of file", '"}" closes no block', True),
            ("name on the brace line", "MCU_Timer\n  {", "MCU_Timer {", "brace not on a line of its own", True),
            ("brace after a key", "    Time = 5;\n", "    Time = 5; }\n", "brace not on a line of its own", True),
            ("key line as block name", '  Desc = "";\n  MCU_Timer\n', '  Desc = "";\n', "block name expected",
             True),
            ("no semicolon", "    Time = 5;", "    Time = 5", 'does not end in ";"', True),
            ("no blanks around =", "    Time = 5;", "    Time=5;", 'form "Key = value;"', True),
            ("comment inside block", "    Time = 5;", "    # five seconds", "comment line inside block", True),
            ("key at the top level", "# end of file", "Time = 5;\n# end of file", "outside every block", True),
            ("position not a number", "    XPos = 100.000;", "    XPos = 100,5;", "XPos is not a number", True),
            ("index not a number", "    Index = 2;", "    Index = two;", "not an integer", True),
            ("dangling target", "    Targets = [2];", "    Targets = [9];", "names 9, which no Index has", True),
            ("target of two objects", "    Index = 2;", "    Index = 1;\n", "names 2, which no Index has", True),
            ("malformed list", "    Targets = [2];", "    Targets = [2, 1];", "not a list of indices", True),
            ("no header", "# Mission File Version = 1.0;\n", "", "Mission File Version", True),
            ("missing Options key", '  GuiMap = "swf\\data\\maps\\05.01.1918.info";\n', "",
             "no GuiMap line", False),
            ("Options key twice", "  Date = 2.4.1917;", "  Date = 2.4.1917;\n  Date = 3.4.1917;",
             "second Date line", False),
            ("unquoted map", '  HMap = "graphics\\landscape\\height.ini";',
             "  HMap = graphics\\landscape\\height.ini;", "HMap is not a quoted text", False),
            ("bad date", "  Date = 2.4.1917;", "  Date = 2.13.1917;", "Date is not", False),
            ("bad time", "  Time = 9:15:0;", "  Time = 9:75:0;", "Time is not", False),
            ("rewritten key in a logic block", "    Time = 5;", "    Date = 1.1.1916;",
             "rewrites this key in any block", False),
            ("Options nested", "Options\n{", "Group\n{\n  Options\n  {", "not at the top level", False),
            ("no Options", "Options\n{", "Settings\n{", "no Options block", False),
            ("no attack area", "  MCU_CMD_AttackArea\n", "  MCU_CMD_Formation\n", "no MCU_CMD_AttackArea", False),
            ("two attack areas", "  MCU_Timer\n", "  MCU_CMD_AttackArea\n", "second MCU_CMD_AttackArea", False),
            ("attack area without Objects", "    Objects = [];\n    XPos = 150.000;",
             "    XPos = 150.000;", "has no Objects line", False),
            ("attack area with objects", "    Objects = [];\n    XPos = 150.000;",
             "    Objects = [1];\n    XPos = 150.000;", "Objects should be empty", False),
            ("logic without position", "    YPos = 20.500;\n", "", "has no YPos line", False),
            ("X after Z", "    XPos = 100.000;\n    YPos = 20.500;\n    ZPos = -300.250;",
             "    YPos = 20.500;\n    ZPos = -300.250;\n    XPos = 100.000;", "XPos after ZPos", False),
            ("no trailer", "# end of file\n", "", "last line is not", False),
        ]
        for what, old, new, message, format_fault in cases:
            with self.subTest(what):
                self.assertIn(old, MISSION)
                text = MISSION.replace(old, new, 1)
                found = self.problems(as_bytes(text))
                self.assertTrue(any(message in t for _, t in found),
                                "%s: expected %r, got %r" % (what, message, found))
                # A fault of the format is one in any file; the template's
                # needs are no fault of a mission.
                in_format = self.problems(as_bytes(text), template=False)
                self.assertEqual(any(message in t for _, t in in_format), format_fault,
                                 "%s: %r" % (what, in_format))

    def test_a_link_to_an_index_given_twice_is_reported(self):
        text = MISSION.replace("    Index = 2;", "    Index = 1;", 1).replace("Targets = [2];", "Targets = [1];")
        self.assertReports(as_bytes(text), line_of(MISSION, "    Targets = [2];"),
                           "names 1, which the Index lines %d and %d both give"
                           % (line_of(MISSION, "    Index = 1;"), line_of(MISSION, "    Index = 2;")),
                           template=False)
        # An Index given twice that nothing names harms nothing: real missions have them.
        text = MISSION.replace("Targets = [2];", "Targets = [];").replace("    Index = 2;", "    Index = 1;", 1)
        self.assertEqual(self.problems(as_bytes(text), template=False), [])

    def test_line_numbers_name_the_faulty_line(self):
        text = MISSION.replace("    Targets = [2];", "    Targets = [7];", 1)
        self.assertReports(as_bytes(text), line_of(MISSION, "    Targets = [2];"), "names 7")

    def test_faults_in_the_bytes(self):
        good = as_bytes(MISSION)
        wide = b"\xff\xfe" + MISSION.replace("\n", "\r\n").encode("utf-16-le")
        cases = [
            ("UTF-16 with its mark", wide, 1, "UTF-16 text"),
            ("UTF-16 without a mark", wide[2:], 1, "UTF-16 text"),
            ("byte-order mark", b"\xef\xbb\xbf" + good, 1, "byte-order mark"),
            ("bare CR", good.replace(b"Date = 2.4.1917;\r\n", b"Date = 2.4.1917;\r"),
             line_of(MISSION, "  Date"), "1 line(s) end in a bare CR"),
            ("NUL byte", good.replace(b"Trigger Timer", b"Trigger\0Timer"),
             line_of(MISSION, '    Name = "Trigger Timer"'), "NUL byte"),
            ("non-ASCII byte outside quotes", good.replace(b"    Time = 5;", b"    Time\xe9 = 5;"),
             line_of(MISSION, "    Time = 5;"), "0xe9"),
            ("control byte", good.replace(b"Logic", b"Lo\x1bgic"), line_of(MISSION, '  Name = "Logic"'),
             "0x1b"),
            ("empty file", b"", 1, "empty file"),
        ]
        for what, data, line, message in cases:
            with self.subTest(what):
                self.assertReports(data, line, message, template=False)

    def test_line_ends_of_either_kind_pass(self):
        for what, data in (("LF", MISSION.encode("ascii")), ("CR LF", as_bytes(MISSION)),
                           ("no final line break", as_bytes(MISSION)[:-2])):
            with self.subTest(what):
                self.assertEqual(self.problems(data), [])

    def test_authored_templates_pass(self):
        for path in ("data/Data/Missions/GenericTemplate.Mission",
                     "tests/app/career/data/SmallTemplate.Mission"):
            with self.subTest(path):
                with open(os.path.join(ROOT, path), "rb") as f:
                    problems, summary = mission_check.check(f.read(), template=True)
                self.assertEqual(problems, [])
                self.assertIn("attack area at", summary)

    def test_real_and_generated_missions_pass(self):
        # A mission written by the simulator's editor (after comment lines of
        # who copied it, LF line ends, an Index given twice that nothing
        # names), and one the generator wrote from the small template.
        for path in (os.path.join(EXTERNAL, "sample.Mission"),
                     os.path.join(ROOT, "tests/app/career/data/SmallTemplate.expected.Mission")):
            with self.subTest(path):
                with open(path, "rb") as f:
                    problems, summary = mission_check.check(f.read())
                self.assertEqual(problems, [])
        # What a template needs is still asked of the real mission when asked.
        with open(os.path.join(EXTERNAL, "sample.Mission"), "rb") as f:
            messages = [t for _, t in mission_check.check(f.read(), template=True)[0]]
        self.assertTrue(any("no MCU_CMD_AttackArea" in t for t in messages), messages)

    def test_exit_status(self):
        with tempfile.TemporaryDirectory() as folder:
            good = os.path.join(folder, "good.Mission")
            bad = os.path.join(folder, "bad.Mission")
            with open(good, "wb") as f:
                f.write(as_bytes(MISSION))
            with open(bad, "wb") as f:
                f.write(as_bytes(MISSION.replace("Options\n", "Settings\n")))
            cases = [
                ([good], 0, "ok:"),
                (["--template", good], 0, "ok:"),
                ([bad], 0, "ok:"),
                (["--template", good, bad], 1, "bad.Mission:"),
                ([os.path.join(folder, "missing.Mission")], 1, "cannot read"),
                ([], 2, "mission_check.py [--template] FILE"),
                (["--template"], 2, "mission_check.py [--template] FILE"),
            ]
            for files, status, output in cases:
                with self.subTest(files=files):
                    out, err = io.StringIO(), io.StringIO()
                    with redirect_stdout(out), redirect_stderr(err):
                        self.assertEqual(mission_check.main(["mission_check.py"] + files), status)
                    self.assertIn(output, out.getvalue() + err.getvalue())


if __name__ == "__main__":
    unittest.main()
