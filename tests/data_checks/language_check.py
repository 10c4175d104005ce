#!/usr/bin/env python3
"""Checks the language tables against the menu scripts.

    tests/data_checks/language_check.py [--data DIR]

DIR is the working folder (default: data/ of the clone). Problems are
reported as "file:line: text"; exit status 0 when everything holds, 1
otherwise, 2 on a usage error.

What it holds the data to:
- every "Language/<code>.txt" parses the way the program reads it: lines end
  at CR or LF, zero bytes vanish, the number part before the first ":" starts
  with a digit; a line that the program would skip (no digit first, a tab or
  a byte-order mark in front) is reported, since its text would be lost;
- no number twice in one file (the later line would win unseen);
- every file has the same numbers as "en.txt";
- every number a menu script passes to "layout.definewidgetlanguagetext",
  in "Menus/*.ini" and the files they include, is in every language file;
- "Language/langcodes.dat" names every language file and ends with a line
  break;
- in "Language/fr.txt" the blank before ";", ":", "!", "?" and "\xbb" and
  after "\xab" is a no-break space (byte 0xA0 of the file's ISO 8859-1,
  which the program's fonts draw as a blank and its text areas never break
  at), so that no line of a wrapped text begins with the sign.
"""

import os
import re
import sys

# The real file's folder: a link's would import and check what lies beside the link.
HERE = os.path.dirname(os.path.realpath(__file__))
DEFAULT_DATA = os.path.join(os.path.dirname(os.path.dirname(HERE)), "data")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools"))
from shown_text import ArgumentParser, shown  # noqa: E402


def read_language(data, name, problems):
    """Numbers of a language file, each with the line it stands on."""
    with open(os.path.join(data, name), "rb") as f:
        raw = f.read().replace(b"\0", b"")
    numbers = {}
    for line_no, line in enumerate(re.split(rb"\r\n|\r|\n", raw), start=1):
        if not line:
            continue
        number_part = line.split(b":", 1)[0].strip(b" ")
        match = re.match(rb"[0-9]+", number_part)
        if not number_part or not number_part[:1].isdigit() or match is None:
            text = line.decode("latin-1")
            problems.append(f"{name}:{line_no}: line is skipped by the reader (no number first): {text!r}")
            continue
        number = int(match.group(0))
        if match.group(0) != number_part:
            problems.append(f"{name}:{line_no}: number part {number_part.decode('latin-1')!r} is not a plain number")
        if number in numbers:
            problems.append(f"{name}:{line_no}: number {number} already on line {numbers[number]}")
            continue
        numbers[number] = line_no
    return numbers


# A blank the text areas break at, standing where French keeps the sign on
# the word before, or the word after on "\xab".
BREAKABLE_BEFORE_SIGN = re.compile(rb" [;:!?\xbb]|\xab ")


def check_french_blanks(data, name, problems):
    """Blanks at which a wrapped French text would put a sign first on a line."""
    with open(os.path.join(data, name), "rb") as f:
        raw = f.read().replace(b"\0", b"")
    for line_no, line in enumerate(re.split(rb"\r\n|\r|\n", raw), start=1):
        text = line.split(b":", 1)[1] if b":" in line else b""
        for match in BREAKABLE_BEFORE_SIGN.finditer(text):
            sign = match.group(0).strip(b" ").decode("latin-1")
            problems.append(f"{name}:{line_no}: a breakable blank by {sign!r}, where a line could break: "
                            f"write the no-break space 0xA0")


def script_files(data, problems):
    """The menu scripts and every file they include, by path relative to data."""
    menus = os.path.join(data, "Menus")
    pending = sorted(os.path.join("Menus", n) for n in os.listdir(menus) if n.lower().endswith(".ini"))
    seen = []
    while pending:
        name = pending.pop(0)
        if name in seen:
            continue
        if not os.path.isfile(os.path.join(data, name)):
            problems.append(f"{name}: included, but there is no such file")
            continue
        seen.append(name)
        with open(os.path.join(data, name), "rb") as f:
            for line in f.read().decode("latin-1").splitlines():
                words = line.strip(" ").split()
                if len(words) >= 2 and words[0].lower() == "include":
                    pending.append(words[1].strip("\"'").replace("\\", "/"))
    return seen


def used_numbers(data, problems):
    """Numbers the scripts look up, each with the first place that uses it."""
    used = {}
    for name in script_files(data, problems):
        with open(os.path.join(data, name), "rb") as f:
            lines = re.split(r"\r\n|\r|\n", f.read().decode("latin-1"))
        for line_no, line in enumerate(lines, start=1):
            words = line.strip(" ").split()
            if words and words[0].startswith("@"):
                words = words[1:]
            if not words or words[0].lower() != "layout.definewidgetlanguagetext":
                continue
            where = f"{name}:{line_no}"
            if len(words) != 2 or not re.fullmatch(r"[0-9]+", words[1]):
                problems.append(f"{where}: expected one text number, found {' '.join(words[1:])!r}")
                continue
            used.setdefault(int(words[1]), where)
    return used


def check(data):
    problems = []
    folder = os.path.join(data, "Language")
    codes = sorted(n[:-4] for n in os.listdir(folder) if n.endswith(".txt"))
    if "en" not in codes:
        return [f"{folder}: no en.txt, the language every other one falls back to"]
    tables = {code: read_language(data, f"Language/{code}.txt", problems) for code in codes}

    if "fr" in codes:
        check_french_blanks(data, "Language/fr.txt", problems)

    english = tables["en"]
    for code in codes:
        if code == "en":
            continue
        missing = sorted(set(english) - set(tables[code]))
        extra = sorted(set(tables[code]) - set(english))
        if missing:
            problems.append(f"Language/{code}.txt: numbers missing that en.txt has: {missing}")
        if extra:
            problems.append(f"Language/{code}.txt: numbers that en.txt does not have: {extra}")

    for number, where in sorted(used_numbers(data, problems).items()):
        for code in codes:
            if number not in tables[code]:
                problems.append(f"{where}: text number {number} is missing from Language/{code}.txt")

    codes_path = os.path.join(folder, "langcodes.dat")
    if not os.path.isfile(codes_path):
        problems.append("Language/langcodes.dat: missing")
    else:
        with open(codes_path, "rb") as f:
            raw = f.read()
        if not raw.endswith(b"\n"):
            problems.append("Language/langcodes.dat: last line has no line break")
        listed = {line.split()[0].decode("latin-1") for line in raw.splitlines() if line.split()}
        for code in codes:
            if code not in listed:
                problems.append(f"Language/langcodes.dat: no line for {code}")
    return problems


def main(argv):
    parser = ArgumentParser(prog="language_check.py", description=__doc__.splitlines()[0])
    parser.add_argument("--data", default=DEFAULT_DATA)
    args = parser.parse_args(argv)
    if not os.path.isdir(os.path.join(args.data, "Language")) or not os.path.isdir(os.path.join(args.data, "Menus")):
        print(shown(f"{args.data}: no Language/ or Menus/ folder"), file=sys.stderr)
        return 2
    problems = check(args.data)
    for p in problems:
        print(shown(p))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
