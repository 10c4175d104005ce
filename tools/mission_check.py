#!/usr/bin/env python3
"""Checks files in the simulator's mission text format.

    tools/mission_check.py [--template] FILE...

Reads each file the way the mission generator does (whole file, lines split
at CR or LF, blank lines dropped) and reports every problem as
"file:line: text". Exit status 0 when every file is sound, 1 otherwise, 2 on
a usage error.

The format, as the simulator's editor writes it and the generator rewrites it:
- text of one byte a character: no UTF-16, no byte-order mark, no NUL or
  control bytes (tabs aside); bytes beyond ASCII only between double quotes,
  where the generator puts the pilots' names;
- lines end in CR LF or LF; blank lines and lines of blanks count for nothing;
- the version header before the first block, after comment lines if any;
  comments ("#") only outside blocks;
- a block is a name line, then "{" and "}" each on a line of its own; blocks
  nest and are balanced; a block need not have a Name line;
- inside a block: key lines "Key = value;", the key a word or a number
  ("0 = 1;"), and table rows without "=" such as "0 : 250 : 2;" or
  "264975, 36769.9;", each ending in ";", indented or not;
- Index values are whole numbers; Targets and Objects are lists of indices
  that each name an Index, and one they name is not given to two objects.

With --template, what the generator needs of its template as well:
- the header first and "# end of file" last;
- one Options block at the top level holding PlayerConfig, HMap, Textures,
  Forests, GuiMap, SeasonPrefix, CloudConfig, Date and Time once each; the
  keys the generator rewrites in any block stand nowhere else;
- exactly one MCU_CMD_AttackArea, with an empty Objects list;
- every MCU_ block with Index and its XPos and YPos before its ZPos.
"""

import re
import sys

from shown_text import shown

HEADER = "# Mission File Version = 1.0;"
TRAILER = "# end of file"

OPTIONS_KEYS = ["PlayerConfig", "HMap", "Textures", "Forests", "GuiMap",
                "SeasonPrefix", "CloudConfig", "Date", "Time"]
QUOTED_OPTIONS = {"playerconfig", "hmap", "textures", "forests", "guimap",
                  "seasonprefix", "cloudconfig"}
# The generator rewrites these wherever they stand, not only in Options.
REWRITTEN_ANYWHERE = QUOTED_OPTIONS | {"date"}

BLOCK_NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
KEY_LINE = re.compile(r"^([A-Za-z0-9_]+) = (.*);$")
NUMBER = re.compile(r"^-?\d+(\.\d+)?([eE][+-]?\d+)?$")
INTEGER = re.compile(r"^-?\d+$")
INDEX_LIST = re.compile(r"^\[(\d+(,\d+)*)?\]$")
QUOTED = re.compile(r'^"[^"]*"$')
DATE = re.compile(r"^(\d{1,2})\.(\d{1,2})\.(\d{4})$")
TIME = re.compile(r"^(\d{1,2}):(\d{1,2}):(\d{1,2})$")
POSITION_KEYS = ("xpos", "ypos", "zpos", "xori", "yori", "zori")


class Block:
    def __init__(self, name, line, depth):
        self.name = name
        self.line = line
        self.depth = depth
        # (key as written, value, physical line number), in file order
        self.keys = []

    def find(self, key):
        return [k for k in self.keys if k[0].lower() == key.lower()]


def reader_key(text):
    """The key as the generator takes it: before the first "=", blanks then tabs trimmed."""
    return text.split("=", 1)[0].strip(" ").strip("\t").lower()


def outside_quotes(raw):
    """The bytes of a line that are not between double quotes."""
    return b"".join(raw.split(b'"')[0::2])


def check_bytes(data):
    """Encoding and line ends. Returns (problems, lines) where lines are the
    (physical line number, text) pairs the generator's reader would keep."""
    problems = []
    if not data:
        return [(1, "empty file: the reader gives no lines at all")], []
    head = data[:512]
    if head[:2] in (b"\xff\xfe", b"\xfe\xff") or head.count(b"\0") * 4 >= len(head):
        return [(1, "UTF-16 text: the reader takes one byte a character and cannot read it")], []
    if data.startswith(b"\xef\xbb\xbf"):
        problems.append((1, "byte-order mark: it sticks to the first line, and the editor writes none"))

    physical = re.split(rb"\r\n|\r|\n", data)
    if physical and physical[-1] == b"":
        physical.pop()
    ends = re.findall(rb"\r\n|\r|\n", data)
    bare_cr = [i + 1 for i, end in enumerate(ends) if end == b"\r"]
    if bare_cr:
        problems.append((bare_cr[0], "%d line(s) end in a bare CR (first here)" % len(bare_cr)))

    lines = []
    for number, raw in enumerate(physical, start=1):
        if b"\0" in raw:
            problems.append((number, "NUL byte: the line reader cuts the line there"))
        control = sorted({b for b in raw if b < 32 and b != 9})
        if control:
            problems.append((number, "control byte(s): " + ", ".join("0x%02x" % b for b in control)))
        wide = sorted({b for b in outside_quotes(raw) if b >= 0x7f})
        if wide:
            problems.append((number, "byte(s) beyond ASCII outside a quoted text: "
                             + ", ".join("0x%02x" % b for b in wide)))
        text = raw.split(b"\0", 1)[0].decode("latin-1")
        if text.strip(" \t"):
            lines.append((number, text))
    return problems, lines


def check_structure(lines, template):
    problems = []
    blocks = []
    stack = []
    indices = {}
    duplicates = {}
    references = []

    header = [n for n, t in lines if t == HEADER]
    first_block = next((lines[i - 1][0] for i in range(1, len(lines))
                        if reader_key(lines[i][1]) == "{"), None)
    if template:
        if not lines or lines[0][1] != HEADER:
            problems.append((lines[0][0] if lines else 1, 'first line is not "%s"' % HEADER))
        if not lines or lines[-1][1] != TRAILER:
            problems.append((lines[-1][0] if lines else 1, 'last line is not "%s"' % TRAILER))
    elif not header or (first_block is not None and header[0] > first_block):
        problems.append((lines[0][0] if lines else 1, 'no "%s" line before the first block' % HEADER))

    for i, (number, text) in enumerate(lines):
        stripped = text.strip(" \t")
        key = reader_key(text)

        if stripped.startswith("#"):
            if stack:
                problems.append((number, 'comment line inside block "%s"' % stack[-1].name))
            continue

        if key == "{":
            if stripped != "{":
                problems.append((number, '"{" shares its line with other text'))
            if i == 0:
                problems.append((number, '"{" on the first line opens no block'))
                continue
            name_number, name_text = lines[i - 1]
            name = name_text.strip(" ").strip("\t")
            if not BLOCK_NAME.match(name):
                problems.append((name_number, 'block name expected before "{", found "%s"' % name))
            stack.append(Block(name, name_number, len(stack)))
            continue

        if key == "}":
            if stripped != "}":
                problems.append((number, '"}" shares its line with other text'))
            if not stack:
                problems.append((number, '"}" closes no block'))
                continue
            blocks.append(stack.pop())
            continue

        if "{" in stripped or "}" in stripped:
            problems.append((number, "brace not on a line of its own"))
            continue

        if i + 1 < len(lines) and reader_key(lines[i + 1][1]) == "{":
            continue  # a block name; checked with its brace

        if not stack:
            problems.append((number, 'line outside every block: "%s"' % stripped))
            continue
        block = stack[-1]
        if not stripped.endswith(";"):
            problems.append((number, 'line does not end in ";"'))
        if "=" not in stripped:
            continue  # a table row such as a wind layer or a boundary point
        match = KEY_LINE.match(stripped)
        if not match:
            problems.append((number, 'key line is not in the form "Key = value;": "%s"' % stripped))
            continue
        name, value = match.group(1), match.group(2)
        block.keys.append((name, value, number))
        lower = name.lower()
        if lower == "index":
            if not INTEGER.match(value):
                problems.append((number, 'Index is not an integer: "%s"' % value))
            elif int(value) in indices:
                duplicates.setdefault(int(value), [indices[int(value)]]).append(number)
            else:
                indices[int(value)] = number
        elif lower in ("targets", "objects"):
            if not INDEX_LIST.match(value):
                problems.append((number, '%s is not a list of indices: "%s"' % (name, value)))
            else:
                for ref in re.findall(r"\d+", value):
                    references.append((number, name, int(ref)))
        elif lower in POSITION_KEYS and not NUMBER.match(value):
            problems.append((number, "%s is not a number: %s" % (name, value)))
        if template and lower in REWRITTEN_ANYWHERE and block.name.lower() != "options":
            problems.append((number, '%s in block "%s": the generator rewrites this key in any block'
                             % (name, block.name)))

    for block in stack:
        problems.append((block.line, 'block "%s" is never closed' % block.name))

    for number, name, ref in references:
        if ref not in indices:
            problems.append((number, "%s names %d, which no Index has" % (name, ref)))
        elif ref in duplicates:
            problems.append((number, "%s names %d, which the Index lines %s both give"
                             % (name, ref, " and ".join(str(n) for n in duplicates[ref]))))

    if template:
        problems += check_options(blocks, lines)
        problems += check_logic(blocks, lines)
    return problems, blocks, indices


def check_options(blocks, lines):
    problems = []
    options = [b for b in blocks if b.name.lower() == "options"]
    if not options:
        return [(lines[0][0] if lines else 1, "no Options block: the planes are written behind it")]
    for extra in options[1:]:
        problems.append((extra.line, "second Options block: the planes would be inserted twice"))
    block = options[0]
    if block.depth != 0:
        problems.append((block.line, "Options block is not at the top level"))
    for key in OPTIONS_KEYS:
        found = block.find(key)
        if not found:
            problems.append((block.line, "Options block has no %s line" % key))
            continue
        for extra in found[1:]:
            problems.append((extra[2], "second %s line in Options" % key))
        _, value, number = found[0]
        lower = key.lower()
        if lower in QUOTED_OPTIONS and not QUOTED.match(value):
            problems.append((number, "%s is not a quoted text: %s" % (key, value)))
        elif lower == "date":
            match = DATE.match(value)
            if not match or not (1 <= int(match.group(1)) <= 31 and 1 <= int(match.group(2)) <= 12):
                problems.append((number, 'Date is not "day.month.year": %s' % value))
        elif lower == "time":
            match = TIME.match(value)
            if not match or not (int(match.group(1)) < 24 and int(match.group(2)) < 60
                                 and int(match.group(3)) < 60):
                problems.append((number, 'Time is not "hour:minute:second": %s' % value))
    return problems


def check_logic(blocks, lines):
    problems = []
    attack_areas = []
    for block in blocks:
        lower = block.name.lower()
        if not lower.startswith("mcu_"):
            continue
        if lower == "mcu_cmd_attackarea":
            attack_areas.append(block)
        keys = [k[0].lower() for k in block.keys]
        for wanted in ("Index", "XPos", "YPos", "ZPos"):
            count = keys.count(wanted.lower())
            if count == 0:
                problems.append((block.line, "%s block has no %s line" % (block.name, wanted)))
            elif count > 1:
                problems.append((block.find(wanted)[1][2], "second %s line in %s block"
                                 % (wanted, block.name)))
        if "zpos" in keys:
            # The generator stores an object when it reads ZPos, with what it read before.
            z = keys.index("zpos")
            for before in ("xpos", "ypos"):
                if before in keys and keys.index(before) > z:
                    problems.append((block.keys[keys.index(before)][2],
                                     "%s after ZPos in %s block: the generator reads it too late"
                                     % (block.keys[keys.index(before)][0], block.name)))
    if not attack_areas:
        problems.append((lines[0][0] if lines else 1, "no MCU_CMD_AttackArea block"))
    for extra in attack_areas[1:]:
        problems.append((extra.line, "second MCU_CMD_AttackArea block: exactly one is wanted"))
    for area in attack_areas:
        objects = area.find("Objects")
        if not objects:
            problems.append((area.line, "MCU_CMD_AttackArea block has no Objects line"))
        elif objects[0][1] != "[]":
            problems.append((objects[0][2], "attack area's Objects should be empty: the generator fills it"))
    return problems


def check(data, template=False):
    """All problems of one file's bytes, sorted by line, and a summary."""
    problems, lines = check_bytes(data)
    if lines:
        more, blocks, indices = check_structure(lines, template)
        problems += more
    else:
        blocks, indices = [], {}
    problems.sort(key=lambda p: p[0])
    logic = [b for b in blocks if b.name.lower().startswith("mcu_")]
    planes = [b for b in blocks if b.name.lower() == "plane"]
    summary = "%d blocks, %d mission-logic objects, %d planes, highest Index %d" % (
        len(blocks), len(logic), len(planes), max(indices) if indices else 0)
    areas = [b for b in logic if b.name.lower() == "mcu_cmd_attackarea"]
    if len(areas) == 1:
        position = {k[0].lower(): k[1] for k in areas[0].keys}
        summary += ", attack area at %s, %s, %s" % (
            position.get("xpos", "?"), position.get("ypos", "?"), position.get("zpos", "?"))
    return problems, summary


def main(argv):
    args = argv[1:]
    template = "--template" in args
    files = [a for a in args if a != "--template"]
    if not files or any(a.startswith("--") for a in files):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    status = 0
    for path in files:
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as error:
            print(shown("%s: cannot read: %s" % (path, error.strerror)), file=sys.stderr)
            status = 1
            continue
        problems, summary = check(data, template)
        for number, text in problems:
            print(shown("%s:%d: %s" % (path, number, text)))
        if problems:
            status = 1
        else:
            print(shown("%s: ok: %s" % (path, summary)))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
