#!/usr/bin/env python3
"""Tests of language_check.py: python3 tests/data_checks/language_check_test.py"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import language_check  # noqa: E402

CODES = b"en 1033 2057\nde 1031\nfr 1036\n"
MENU = b".init:\nlayout.definewidget a\nlayout.definewidgetlanguagetext 1\ninclude Menus/Common/Shared.ini\n"
SHARED = b"@tablet layout.definewidgetlanguagetext 2\n"


class LanguageCheckTest(unittest.TestCase):
    def folder(self, files):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        base = {
            "Language/en.txt": b"1: Back\n2: Next $1\n",
            "Language/de.txt": b"1: Zur\xfcck\r\n2: Weiter $1\r\n",
            "Language/fr.txt": b"1: Retour\r2: Suivant $1",
            "Language/langcodes.dat": CODES,
            "Menus/Main.ini": MENU,
            "Menus/Common/Shared.ini": SHARED,
        }
        base.update(files)
        for name, content in base.items():
            if content is None:
                continue
            path = os.path.join(tmp.name, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content)
        return tmp.name

    def test_tables_that_agree_pass_whatever_their_line_ends(self):
        self.assertEqual(language_check.check(self.folder({})), [])

    def test_faults_are_named_with_file_and_line(self):
        cases = [
            ("number missing in one language",
             {"Language/fr.txt": b"1: Retour\n"},
             ["Language/fr.txt: numbers missing that en.txt has: [2]",
              "Menus/Common/Shared.ini:1: text number 2 is missing from Language/fr.txt"]),
            ("number only in one language",
             {"Language/de.txt": b"1: a\n2: b\n3: c\n"},
             ["Language/de.txt: numbers that en.txt does not have: [3]"]),
            ("script number in no table",
             {"Menus/Main.ini": MENU + b"layout.definewidgetlanguagetext 7\n"},
             ["Menus/Main.ini:5: text number 7 is missing from Language/de.txt",
              "Menus/Main.ini:5: text number 7 is missing from Language/en.txt",
              "Menus/Main.ini:5: text number 7 is missing from Language/fr.txt"]),
            ("byte-order mark spoils the first line",
             {"Language/en.txt": b"\xef\xbb\xbf1: Back\n2: Next\n"},
             ["Language/en.txt:1: line is skipped by the reader (no number first)",
              "Language/de.txt: numbers that en.txt does not have: [1]",
              "Language/fr.txt: numbers that en.txt does not have: [1]",
              "Menus/Main.ini:3: text number 1 is missing from Language/en.txt"]),
            ("number twice",
             {"Language/en.txt": b"1: Back\n2: Next\n 1 : Again\n"},
             ["en.txt:3: number 1 already on line 1"]),
            ("number part that is no plain number",
             {"Language/en.txt": b"1a: Back\n2: Next\n"},
             ["en.txt:1: number part '1a' is not a plain number"]),
            ("script word that is no number",
             {"Menus/Main.ini": MENU + b"layout.definewidgetlanguagetext two\n"},
             ["Menus/Main.ini:5: expected one text number, found 'two'"]),
            ("include of no file",
             {"Menus/Common/Shared.ini": None},
             ["Menus/Common/Shared.ini: included, but there is no such file"]),
            ("langcodes without last line break",
             {"Language/langcodes.dat": CODES.rstrip(b"\n")},
             ["Language/langcodes.dat: last line has no line break"]),
            ("language without langcodes line",
             {"Language/langcodes.dat": b"en 1033\nde 1031\n"},
             ["Language/langcodes.dat: no line for fr"]),
            ("French blanks a line could break at before ; : ! ? and by the guillemets",
             {"Language/fr.txt": b"1: Retour ; oui : non\r2: \xab Suivant \xbb ! $1 ?"},
             ["Language/fr.txt:1: a breakable blank by ';'", "Language/fr.txt:1: a breakable blank by ':'",
              "Language/fr.txt:2: a breakable blank by '\xab'", "Language/fr.txt:2: a breakable blank by '\xbb'",
              "Language/fr.txt:2: a breakable blank by '!'", "Language/fr.txt:2: a breakable blank by '?'"]),
        ]
        for title, files, expected in cases:
            with self.subTest(title):
                problems = language_check.check(self.folder(files))
                text = "\n".join(problems)
                for part in expected:
                    self.assertIn(part, text)
                self.assertEqual(len(problems), len(expected), text)

    def test_french_no_break_spaces_and_other_languages_pass(self):
        files = {"Language/fr.txt": b"1 : Retour\xa0; oui\xa0: non\r2: \xab\xa0Suivant\xa0\xbb\xa0! $1\xa0?",
                 "Language/de.txt": b"1: Zur\xfcck :\n2: Weiter ? $1\n"}
        self.assertEqual(language_check.check(self.folder(files)), [])

    def test_the_programs_data(self):
        self.assertEqual(language_check.check(language_check.DEFAULT_DATA), [])


if __name__ == "__main__":
    unittest.main()
