#!/usr/bin/env python3
"""Runs the font generator and checks what it writes with fntcheck.

Environment: FONTGEN (the generator), FONTGEN_WORK (an empty folder to write into),
FONTGEN_DEJAVU_DIR, FONTGEN_REAL_FONTS (real BMFont files written by others), FONTGEN_DATA_FONTS
(the program's committed fonts).
"""

import glob
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fntcheck  # noqa: E402

FONTGEN = os.environ.get("FONTGEN", "")
WORK = os.environ.get("FONTGEN_WORK", "")
DEJAVU = os.environ.get("FONTGEN_DEJAVU_DIR", "/usr/share/fonts/truetype/dejavu")
REAL_FONTS = os.environ.get("FONTGEN_REAL_FONTS", "")
DATA_FONTS = os.environ.get("FONTGEN_DATA_FONTS", "")

# Every malformed variant and the fault the checker must find in it. A new variant
# without an entry here fails the test, so each one is checked for its one fault.
MALFORMED = {
    "wrong-version": "not a BMFont binary version 3 file (starts with b'BMF\\x02')",
    "wrong-signature": "not a BMFont binary version 3 file (starts with b'BMG\\x03')",
    "empty": "the file ends inside the signature (0 bytes)",
    "truncated-signature": "the file ends inside the signature (2 bytes)",
    "truncated-info": "info block size",
    "truncated-common": "common block size 15 runs past the end",
    "truncated-pages": "pages block size",
    "truncated-chars": "chars block size",
    "chars-size-not-multiple-of-20": "is not a multiple of 20",
    "chars-size-past-end": "chars block size 4294967280 runs past the end",
    "huge-char-id": "char id 2147483647 is past the last Unicode code point",
    "max-char-id": "char id 4294967295 is past the last Unicode code point",
    "page-out-of-range": "char id 65 names page 1 but the font has 1 page(s)",
    "page-count-huge": "the common block counts 65535 pages, the pages block holds 1 names",
    "page-name-absolute": "page name '/tmp/good_0.png' is an absolute path",
    "page-name-absolute-backslash": "is an absolute path",
    "page-name-dotdot": "page name '../good_0.png' climbs out of the font folder",
    "page-name-dotdot-backslash": "climbs out of the font folder",
    "kerning-record-cut": "kerning block size",
    "kerning-record-cut-in-ids": "kerning block size",
}

# The real malformed files and what makes them so.
REAL_BAD = {
    "unsupported.bin": "not a BMFont binary version 3 file",
    "overflow.bin": "common block size 16",
    "underflow.bin": "kerning block size 16 is not a multiple of 10",
    "invalid_face_string.bin": "font name holds the control byte 0x1f",
    "invalid_page_string.bin": "holds the control byte 0x1f",
}

PROGRAM_FONTS = ["DejaVuSans-%d" % s for s in (14, 18, 24, 32)] + ["DejaVuSerif-%d" % s for s in (14, 18, 24, 32)]


def run(*args):
    return subprocess.run([FONTGEN] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=300)


def folder(name):
    path = os.path.join(WORK, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


class CheckerTest(unittest.TestCase):
    """The checker itself, against BMFont files nobody here wrote."""

    def test_accepts_the_real_valid_files(self):
        for name in ("empty.bin", "small.bin", "multi-page.bin", "medium.bin"):
            font, errors = fntcheck.check(os.path.join(REAL_FONTS, "ok", name))
            self.assertEqual(errors, [], name)
        self.assertEqual((len(font.chars), len(font.kernings), font.page_names),
                         (191, 91, ["sheet_0.png", "sheet_1.png"]))

    def test_refuses_the_real_malformed_files(self):
        for name, expected in REAL_BAD.items():
            _, errors = fntcheck.check(os.path.join(REAL_FONTS, "bad", name))
            self.assertTrue(any(expected in e for e in errors), "%s: %s" % (name, errors))


class GeneratorTest(unittest.TestCase):
    def test_writes_a_program_font(self):
        out = folder("single")
        result = run("--font", os.path.join(DEJAVU, "DejaVuSerif.ttf"), "--size", "18",
                     "--out", os.path.join(out, "Serif-18"))
        self.assertEqual(result.returncode, 0, result.stderr)
        font, errors = fntcheck.check(os.path.join(out, "Serif-18.fnt"), program_font=True)
        self.assertEqual(errors, [])
        self.assertEqual(font.face, "DejaVu Serif")
        self.assertEqual(font.page_names, ["Serif-18_0.png"])
        self.assertEqual(sorted(os.listdir(out)), ["Serif-18.cfg", "Serif-18.fnt", "Serif-18_0.png"])
        with open(os.path.join(out, "Serif-18.cfg")) as f:
            self.assertEqual(f.read(), "charoffset 0\n")

    def test_spreads_over_pages_when_one_is_too_small(self):
        out = folder("multi")
        result = run("--font", os.path.join(DEJAVU, "DejaVuSans.ttf"), "--size", "24", "--max-page", "64",
                     "--out", os.path.join(out, "m"))
        self.assertEqual(result.returncode, 0, result.stderr)
        font, errors = fntcheck.check(os.path.join(out, "m.fnt"), program_font=True)
        self.assertEqual(errors, [])
        self.assertGreater(len(font.page_names), 10)
        self.assertEqual(font.page_names[:2], ["m_00.png", "m_01.png"])
        self.assertEqual({c[8] for c in font.chars}, set(range(len(font.page_names))))

    def test_writes_each_malformed_font_with_its_one_fault(self):
        out = folder("malformed")
        result = run("--font", os.path.join(DEJAVU, "DejaVuSans.ttf"), "--size", "14", "--malformed", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        _, errors = fntcheck.check(os.path.join(out, "good.fnt"), program_font=True)
        self.assertEqual(errors, [])
        written = {os.path.basename(p)[:-4] for p in glob.glob(os.path.join(out, "*.fnt"))} - {"good"}
        self.assertEqual(written, set(MALFORMED))
        for kind, expected in MALFORMED.items():
            _, errors = fntcheck.check(os.path.join(out, kind + ".fnt"))
            self.assertEqual(len(errors), 1, "%s: %s" % (kind, errors))
            self.assertIn(expected, errors[0], kind)

    def test_refuses_bad_arguments_without_leaving_files(self):
        out = folder("refused")
        sans = os.path.join(DEJAVU, "DejaVuSans.ttf")
        pipe = os.path.join(folder("pipes"), "font.pipe")
        os.mkfifo(pipe)
        cases = [
            (["--font", sans, "--out", os.path.join(out, "x")], 2, "usage"),
            (["--font", sans, "--size", "14a", "--out", os.path.join(out, "x")], 2, 'found "14a"'),
            (["--font", sans, "--size", "14", "--out", os.path.join(out, "x"), "--malformed", out], 2, "usage"),
            (["--font", sans, "--size", "14", "--bogus", "1"], 2, "unknown option --bogus"),
            (["--font", sans, "--size", "14", "--out", out + "/"], 1, "must end in a file name"),
            (["--font", os.path.join(out, "none.ttf"), "--size", "14", "--out", os.path.join(out, "x")], 1,
             "none.ttf: No such file or directory"),
            # Neither waited on nor taken for a broken font: FreeType reads only a file.
            (["--font", pipe, "--size", "14", "--out", os.path.join(out, "x")], 1,
             "font.pipe: it is a pipe, not a regular file"),
            (["--font", sans, "--size", "0", "--out", os.path.join(out, "x")], 1, "pixel size 0"),
            (["--font", sans, "--size", "14", "--max-page", "100", "--out", os.path.join(out, "x")], 1,
             "page size 100"),
            (["--font", sans, "--size", "14", "--max-page", "8192", "--out", os.path.join(out, "x")], 1,
             "page size 8192"),
            (["--font", sans, "--size", "14", "--out", os.path.join(out, "missing", "x")], 1,
             "missing/x_0.png: No such file or directory; no file was written"),
        ]
        for args, status, message in cases:
            result = run(*args)
            self.assertEqual(result.returncode, status, args)
            self.assertIn(message, result.stderr, args)
        self.assertEqual(os.listdir(out), [])

    # An argument's bytes (an option, a number, a folder or file name) reach the terminal escaped.
    def test_arguments_reach_the_terminal_escaped(self):
        out = folder("escape\x1b[2J")
        sans = os.path.join(DEJAVU, "DejaVuSans.ttf")
        escaped = out.replace("\x1b", "\\x1B")
        cases = [
            (["--font", sans, "--size", "14", "--b\x1b[2Jogus", "1"], 2, "stderr", "unknown option --b\\x1B[2Jogus"),
            (["--font", sans, "--size", "1\x9b4", "--out", "x"], 2, "stderr", 'found "1\\xC2\\x9B4"'),
            (["--font", sans, "--size\r"], 2, "stderr", "--size\\x0D needs a value"),
            (["--font", sans, "--size", "14", "--out", os.path.join(out, "n\x1b]0;t\x07")], 0, "stdout",
             escaped + "/n\\x1B]0;t\\x07.fnt: DejaVu Sans 14 px"),
            (["--font", sans, "--size", "14", "--malformed", out], 0, "stdout", escaped + "/empty.fnt: "),
        ]
        for args, status, stream, message in cases:
            result = subprocess.run([FONTGEN] + args, capture_output=True)
            self.assertEqual(result.returncode, status, args)
            self.assertIn(message.encode(), getattr(result, stream), args)
            for raw in [bytes([byte]) for byte in set(range(0x20)) - {0x0A}] + [b"\xc2\x9b"]:
                self.assertNotIn(raw, result.stdout + result.stderr, args)


class ProgramFontsTest(unittest.TestCase):
    def test_the_committed_fonts_are_complete_and_sound(self):
        for name in PROGRAM_FONTS:
            path = os.path.join(DATA_FONTS, name + ".fnt")
            self.assertTrue(os.path.isfile(path), path)
            _, errors = fntcheck.check(path, program_font=True)
            self.assertEqual(errors, [], name)


if __name__ == "__main__":
    for name, value in (("FONTGEN", FONTGEN), ("FONTGEN_WORK", WORK), ("FONTGEN_REAL_FONTS", REAL_FONTS),
                        ("FONTGEN_DATA_FONTS", DATA_FONTS)):
        if not value:
            sys.exit("fontgen_test.py: %s is not set" % name)
    unittest.main(verbosity=2)
