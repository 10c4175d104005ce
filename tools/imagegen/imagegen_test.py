#!/usr/bin/env python3
"""Runs imagegen --check on sheets it did not draw and reads what it says.

Environment: IMAGEGEN (the generator), IMAGEGEN_WORK (a folder it may empty and write into).
"""

import base64
import os
import shutil
import subprocess
import unittest

IMAGEGEN = os.environ.get("IMAGEGEN", "")
WORK = os.environ.get("IMAGEGEN_WORK", "")

# A 1 x 1 grey PNG with a critical chunk before its image data whose type is the bytes
# 0A 1B 5B 32: the decoder's reason for refusing it names that type.
CHUNK_OF_ESCAPES = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAAAAobWzLPEqb2AAAACklEQVR4nGNgAAAAAgAB"
    "SK+kcQAAAABJRU5ErkJggg==")


class CheckLines(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)

    def check(self, png):
        with open(os.path.join(WORK, "LevelTiles.png"), "wb") as out:
            out.write(png)
        return subprocess.run([IMAGEGEN, "--tiles", "--check", WORK], capture_output=True)

    # No byte of a file reaches the terminal as it stands: the chunk type shows escaped,
    # on the line of the file it came from, a zero byte too, and the words after it stay.
    def test_a_decoders_reason_shows_escaped(self):
        zero_first = CHUNK_OF_ESCAPES[:37] + b"\0" + CHUNK_OF_ESCAPES[38:]
        cases = [
            (CHUNK_OF_ESCAPES, b"\\x0A\\x1B[2 PNG chunk not known"),
            (zero_first, b"\\x00\\x1B[2 PNG chunk not known"),
        ]
        for png, reason in cases:
            run = self.check(png)
            self.assertEqual(run.returncode, 1)
            lines = run.stderr.split(b"\n")
            self.assertEqual(lines[0], os.path.join(WORK, "LevelTiles").encode() + b".png: cannot be decoded: " + reason)
            for byte in range(0x20):
                if byte != 0x0A:
                    self.assertNotIn(bytes([byte]), run.stderr)
            self.assertEqual(run.stdout, b"")


    # A name of the set that holds no file's bytes is said with why, and
    # nothing waits on it or reads it without end: a pipe cannot hold the
    # check, nor a device feed it.
    def test_a_sheet_that_is_no_file_is_said(self):
        cases = [
            ("a folder", os.makedirs, b"it is a folder"),
            ("a pipe", os.mkfifo, b"it is a pipe, not a regular file"),
            ("a link to a device", lambda path: os.symlink("/dev/null", path), b"it is a device, not a regular file"),
        ]
        for suffix in (".png", ".idx"):
            for title, make, reason in cases:
                shutil.rmtree(WORK)
                os.makedirs(WORK)
                subprocess.run([IMAGEGEN, "--tiles", "--out", WORK], check=True)
                path = os.path.join(WORK, "LevelTiles" + suffix)
                os.remove(path)
                make(path)
                run = subprocess.run([IMAGEGEN, "--tiles", "--check", WORK], capture_output=True, timeout=300)
                self.assertEqual(run.returncode, 1, (title, suffix, run.stderr))
                self.assertIn(path.encode() + b": cannot be read: " + reason, run.stderr, (title, suffix))

if __name__ == "__main__":
    unittest.main()
