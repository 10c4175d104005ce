#!/usr/bin/env python3
"""Strict checker of BMFont binary version 3 files.

Reads the blocks by their sizes and reports every way a file departs from the layout:
wrong signature, blocks out of order or running past the end, an info or common block
of another length than version 3 has (our reader does not skip by size), counts that
disagree, character records naming missing pages, unsafe page names, trailing bytes.

With --program-font it also holds a font to what the program needs: the ISO 8859-1
bytes 32-126 and 160-255, page images beside the font that are power-of-two RGBA PNGs
of the common block's size with every glyph inside, and a description file beside it.

    fntcheck.py [--program-font] FILE...
    fntcheck.py --expect-error TEXT FILE   succeeds only when FILE is refused with TEXT
"""

import os
import struct
import sys

# The real file's folder: a link's would import what lies beside the link.
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from shown_text import shown  # noqa: E402

BLOCK_NAMES = {1: "info", 2: "common", 3: "pages", 4: "chars", 5: "kerning"}
PROGRAM_IDS = set(range(32, 127)) | set(range(160, 256))
DESCRIPTION_KEYS = {"charoffset", "singlecharoffset", "widthofchar"}


class Font:
    def __init__(self):
        self.info = None
        self.face = ""
        self.common = None
        self.page_names = []
        self.chars = []
        self.kernings = []


def control_byte(raw):
    for b in raw:
        if b < 0x20 or b == 0x7F:
            return b
    return None


def page_name_problem(name):
    parts = name.replace("\\", "/").split("/")
    if name.startswith(("/", "\\")) or (len(name) > 1 and name[1] == ":"):
        return "is an absolute path"
    if ".." in parts:
        return "climbs out of the font folder"
    if name == "":
        return "is empty"
    return None


def parse(data):
    """Returns (font, errors). Stops at the first fault that makes the rest unreadable."""
    font = Font()
    errors = []
    if len(data) < 4:
        return font, ["the file ends inside the signature (%d bytes)" % len(data)]
    if data[:3] != b"BMF" or data[3] != 3:
        return font, ["not a BMFont binary version 3 file (starts with %r)" % bytes(data[:4])]
    pos = 4
    expected = 1
    while pos < len(data):
        if len(data) - pos < 5:
            errors.append("the file ends inside the header of the %s block" % BLOCK_NAMES.get(expected, "next"))
            return font, errors
        btype = data[pos]
        size = struct.unpack_from("<I", data, pos + 1)[0]
        if expected > 5:
            errors.append("%d bytes after the last block" % (len(data) - pos))
            return font, errors
        if btype != expected:
            errors.append("expected the %s block (type %d), found type %d" % (BLOCK_NAMES[expected], expected, btype))
            return font, errors
        name = BLOCK_NAMES[btype]
        body = data[pos + 5:pos + 5 + size]
        if len(body) < size:
            errors.append("%s block size %d runs past the end of the file" % (name, size))
            return font, errors
        if btype == 1:
            if size < 15:
                errors.append("info block size %d is shorter than its fixed fields" % size)
                return font, errors
            font.info = struct.unpack_from("<hBBHBBBBBBBB", body, 0)
            raw = body[14:]
            end = raw.find(b"\0")
            if end < 0:
                errors.append("the font name is not zero-terminated inside the info block")
                return font, errors
            if end != len(raw) - 1:
                errors.append("the info block is %d bytes longer than its font name" % (len(raw) - 1 - end))
            bad = control_byte(raw[:end])
            if bad is not None:
                errors.append("the font name holds the control byte 0x%02x" % bad)
            font.face = raw[:end].decode("latin-1")
        elif btype == 2:
            if size != 15:
                errors.append("common block size %d, version 3 has 15" % size)
                return font, errors
            font.common = dict(zip(
                ("lineHeight", "base", "scaleW", "scaleH", "pages", "bitField", "alpha", "red", "green", "blue"),
                struct.unpack_from("<HHHHHBBBBB", body, 0)))
        elif btype == 3:
            if size and body[-1] != 0:
                errors.append("the last page name is not zero-terminated")
                return font, errors
            names = body[:-1].split(b"\0") if size else []
            for raw in names:
                bad = control_byte(raw)
                if bad is not None:
                    errors.append("page name %r holds the control byte 0x%02x" % (raw, bad))
                name_text = raw.decode("latin-1")
                problem = page_name_problem(name_text)
                if problem:
                    errors.append("page name %r %s" % (name_text, problem))
                font.page_names.append(name_text)
            if len(names) != font.common["pages"]:
                errors.append("the common block counts %d pages, the pages block holds %d names"
                              % (font.common["pages"], len(names)))
        elif btype == 4:
            if size % 20:
                errors.append("chars block size %d is not a multiple of 20" % size)
                return font, errors
            seen = set()
            for off in range(0, size, 20):
                rec = struct.unpack_from("<IHHHHhhhBB", body, off)
                cid, page = rec[0], rec[8]
                if cid > 0x10FFFF:
                    errors.append("char id %d is past the last Unicode code point" % cid)
                if page >= font.common["pages"]:
                    errors.append("char id %d names page %d but the font has %d page(s)"
                                  % (cid, page, font.common["pages"]))
                if cid in seen:
                    errors.append("char id %d occurs twice" % cid)
                seen.add(cid)
                font.chars.append(rec)
        elif btype == 5:
            if size % 10:
                errors.append("kerning block size %d is not a multiple of 10" % size)
                return font, errors
            font.kernings = [struct.unpack_from("<IIh", body, off) for off in range(0, size, 10)]
        pos += 5 + size
        expected += 1
    if expected <= 4:
        errors.append("the file ends before the %s block" % BLOCK_NAMES[expected])
    return font, errors


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(33)
    if len(head) < 33 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    width, height, depth, colour = struct.unpack(">IIBB", head[16:26])
    return width, height, depth, colour


def check_program_font(path, font):
    errors = []
    folder = os.path.dirname(path)
    ids = {c[0] for c in font.chars}
    missing = sorted(PROGRAM_IDS - ids)
    if missing:
        errors.append("no glyph for the bytes %s" % missing[:10])
    if font.common["lineHeight"] == 0:
        errors.append("line height 0")
    w, h = font.common["scaleW"], font.common["scaleH"]
    if w == 0 or h == 0 or w & (w - 1) or h & (h - 1):
        errors.append("page size %d x %d is not a power of two" % (w, h))
    if len({len(n) for n in font.page_names}) > 1:
        errors.append("page names differ in length")
    for name in font.page_names:
        if "/" in name or "\\" in name:
            errors.append("page name %r has a folder" % name)
            continue
        page = os.path.join(folder, name)
        if not os.path.isfile(page):
            errors.append("page image %s is missing" % name)
            continue
        size = png_size(page)
        if size is None:
            errors.append("page image %s is not a PNG" % name)
        elif size != (w, h, 8, 6):
            errors.append("page image %s is %d x %d, depth %d, colour type %d; expected %d x %d RGBA"
                          % ((name,) + size + (w, h)))
    for c in font.chars:
        cid, x, y, cw, ch = c[:5]
        if x + cw > w or y + ch > h:
            errors.append("glyph %d (%d,%d %dx%d) reaches past its page" % (cid, x, y, cw, ch))
    base = path[:path.rfind(".") + 1] if "." in os.path.basename(path) else path
    description = base + "cfg"
    if not os.path.isfile(description):
        errors.append("description file %s is missing" % os.path.basename(description))
    else:
        with open(description, "rb") as f:
            for number, line in enumerate(f.read().splitlines(), 1):
                words = line.split()
                if words and words[0].decode("latin-1").lower() not in DESCRIPTION_KEYS:
                    errors.append("%s:%d: unknown key %r" % (os.path.basename(description), number, words[0]))
    return errors


def check(path, program_font=False):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        return Font(), ["cannot be read: %s" % error.strerror]
    font, errors = parse(data)
    if program_font and not errors:
        errors = check_program_font(path, font)
    return font, errors


def main(argv):
    args = argv[1:]
    program_font = False
    expect = None
    if args[:1] == ["--program-font"]:
        program_font = True
        args = args[1:]
    elif args[:1] == ["--expect-error"] and len(args) == 3:
        expect = args[1]
        args = args[2:]
    if not args:
        sys.stderr.write(__doc__)
        return 2
    if expect is not None:
        _, errors = check(args[0])
        if any(expect in e for e in errors):
            return 0
        print(shown("%s: expected an error containing %r, got %s" % (args[0], expect, errors or "none")))
        return 1
    status = 0
    for path in args:
        font, errors = check(path, program_font)
        for e in errors:
            print(shown("%s: %s" % (path, e)))
        if errors:
            status = 1
        else:
            print(shown("%s: %s, %d chars, %d kerning pairs, %d page(s)"
                        % (path, font.face or "(no name)", len(font.chars), len(font.kernings), len(font.page_names))))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
