#!/usr/bin/env python3
"""Tests of shown_text.py: python3 tools/shown_text_test.py"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from shown_text import shown  # noqa: E402


class Shown(unittest.TestCase):
    # The cases of the log's own test: the checkers show a text as the log does.
    def test_every_byte_a_line_may_not_show_is_escaped(self):
        cases = [
            (b"Data\\Missions ~ {}", "Data\\Missions ~ {}"),
            (b"\n\x1b[2J\r", "\\x0A\\x1B[2J\\x0D"),
            (b"a\tb\x7f", "a\\x09b\\x7F"),
            (b"Dr.I \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "Dr.I \u00e9 \u20ac \U0001F600"),
            (b"\xc2\x9b31m", "\\xC2\\x9B31m"),
            (b"\xe2\x80\xaegpj", "\\xE2\\x80\\xAEgpj"),
            (b"ad\xc2\xad\xe3\x85\xa4\xef\xb8\x8fmob", "ad\\xC2\\xAD\\xE3\\x85\\xA4\\xEF\\xB8\\x8Fmob"),
            (b"\xff\xfe\x80", "\\xFF\\xFE\\x80"),
            (b"\xc0\xaf", "\\xC0\\xAF"),
            (b"\xed\xa0\x80", "\\xED\\xA0\\x80"),
            (b"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"),
            (b"\xe2\x82A \xe2\x82", "\\xE2\\x82A \\xE2\\x82"),
            (b"\0a\0", "\\x00a\\x00"),
        ]
        for text, expected in cases:
            self.assertEqual(shown(text), expected, text)

    # A name the system gave keeps its bytes; a text decoded as Latin-1 shows its letters.
    def test_a_str_is_shown_as_the_bytes_it_came_from(self):
        self.assertEqual(shown(os.fsdecode(b"a\xff\x1b.Mission")), "a\\xFF\\x1B.Mission")
        self.assertEqual(shown(b"J\xe9r\xf4me".decode("latin-1")), "J\u00e9r\u00f4me")


class Checkers(unittest.TestCase):
    # A checker started through a link in another folder, under a name that
    # carries a terminal command and a forged line, finds what it imports and
    # the data it checks beside its own file, ends as it does started as
    # itself, and shows nothing raw.
    def test_a_checker_started_through_a_link_elsewhere_ends_as_itself(self):
        checkers = ["mission_check.py", "career_data_check.py", "include_floors.py", "fontgen/fntcheck.py",
                    "../tests/data_checks/language_check.py"]
        folder = tempfile.mkdtemp()
        # Two folders down, so that the folders above the link hold nothing to import.
        os.makedirs(os.path.join(folder, "a", "b"))
        try:
            for checker in checkers:
                link = os.path.join(folder.encode(), b"a", b"b", b"x\x1b[2J\nFORGED \xff.py")
                if os.path.lexists(link):
                    os.remove(link)
                os.symlink(os.path.join(HERE, checker), link)
                result = subprocess.run([sys.executable, link], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        timeout=300)
                itself = subprocess.run([sys.executable, os.path.join(HERE, checker)], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=300)
                self.assertNotIn(b"Traceback", result.stderr, checker)
                self.assertEqual(result.returncode, itself.returncode, (checker, result.stderr))
                for line in (result.stdout + result.stderr).split(b"\n"):
                    self.assertEqual(shown(line), line.decode("utf-8", "replace"), checker)
        finally:
            shutil.rmtree(folder)

if __name__ == "__main__":
    unittest.main()
