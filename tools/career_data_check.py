#!/usr/bin/env python3
"""Checks the career data of the working folder, and builds its history files.

    tools/career_data_check.py [--data DIR] [--table CSV]
    tools/career_data_check.py --write [--data DIR] [--table CSV]

DIR is the working folder (default: data/ beside tools/), CSV the skins table
the historical squadron and pilot files are made from (default:
tools/historical_skins.csv). Problems are reported as "file:line: text"; exit
status 0 when everything holds, 1 otherwise, 2 on a usage error.

What it holds the data to:
- the eight name lists "Data/Names/<nation>_1st.txt" and "_2nd.txt": at least
  200 lines each as the line reader yields them, ISO 8859-1 (no UTF-8, no
  control bytes), no double quote, no blank at either end, no repeated name,
  and the longest first name, a blank and the longest family name of a nation
  within 63 bytes (the pilot name field);
- no zero byte in a name list or history file: the line reader would drop
  it or end its line's text at it, which the lines it yields do not show;
- every squadron file named by a six-digit id with a proper display name, of
  France, Britain, the USA or Germany, with a "date=" line; at least 15
  squadrons for each of the first three and Germany, 5 for the USA;
- every "date" and "until" value a real day from 1914 to 1918 written as
  eight digits, every "aircraft" value one of the 24 types and of the
  squadron's side, at most 256 lines per file and 255 bytes per line;
- a squadron's aircraft lines, in the order of their dates, never go back to
  a type it had left for another;
- a squadron's kind (its name) and its aircraft fit each other, every type
  of the game being a single-seat fighter: a Jasta flies from the forming of
  the Jagdstaffeln in August 1916, a Marine-Feldjagdstaffel from February
  1917, a Feldflieger-Abteilung only its Fokker flight of 1915 and 1916 (the
  Fokker E.III, up to August 1916), a Schlasta or an observation escadrille
  no fighter at all, an RFC squadron nothing in 1915 (No 24 Squadron's DH2s of
  February 1916 came first) and never the Nieuport 11;
- at least 80 pilots; every "unit" names a squadron file, carries a date,
  an "acelevel" and, where given, an "acepotential" that are whole numbers;
  a pilot's units come in date order and none twice (a second line for the
  unit an ace already serves in would pull him back there after a move); no
  ace joins a squadron before its first date, nor a Feldflieger-Abteilung
  after its Fokker flight;
- no files in the custom folders (each would become a record);
- the history files are exactly what the skins-table import makes of CSV,
  appended to empty folders.

--write empties "Data/Historical/Squadrons" and "Data/Historical/Pilots" and
fills them from CSV, byte for byte as the import tool does; like the tool, it
leaves them as they are when a file would hold more lines than the program
reads of one.
"""

import os
import re
import sys

from shown_text import shown

# The real file's folder: a link's would import and check what lies beside the link.
HERE = os.path.dirname(os.path.realpath(__file__))

ENTENTE_TYPES = ["dh2", "nieuport11", "nieuport17", "spad7early", "soppup", "soptriplane",
                 "se5a", "spad7", "sopcamel", "spad13", "nieuport28", "sopdolphin"]
GERMAN_TYPES = ["fokkere3", "halberstadtd2", "albatrosd2", "albatrosd2late", "albatrosd3",
                "albatrosd5", "pfalzd3a", "fokkerdr1", "fokkerd7", "pfalzd12", "fokkerd7f",
                "fokkerd8"]
NATIONS = {101: "France", 102: "England", 103: "USA", 501: "Germany"}
MIN_SQUADRONS = {101: 15, 102: 15, 103: 5, 501: 15}
MIN_NAMES = 200
MIN_PILOTS = 80
NAME_FIELD = 64
MAX_LINES = 256
MAX_LINE_BYTES = 255

SQUADRON_FOLDER = "Data/Historical/Squadrons"
PILOT_FOLDER = "Data/Historical/Pilots"
CUSTOM_FOLDERS = ["Data/Custom/Squadrons", "Data/Custom/Pilots"]


# --- the line reader of the file layer ---------------------------------------

def read_lines(data):
    """Lines as the engine's line reader yields them: split at CR or LF, text
    up to the first NUL after leading NULs, empty lines dropped, nothing trimmed."""
    lines = []
    for piece in re.split(rb"[\r\n]", data):
        piece = piece.lstrip(b"\0").split(b"\0", 1)[0]
        if piece:
            lines.append(piece)
    return lines


def report_zero_byte(content, rel, report):
    """The reader drops a zero byte, or ends its line's text at it, which the
    lines it yields no longer show: the file is said to hold one."""
    zero = content.find(b"\0")
    if zero >= 0:
        report.add(rel, 0, "zero byte at offset %d, where the line reader ends or drops text" % zero)


def record_name(entry):
    """A three-character extension and its point go; any other ending stays."""
    if len(entry) > 4 and entry[-4:-3] == ".":
        return entry[:-4]
    return entry


def words(line):
    """The key=value words of an event line: keys lower-cased and trimmed,
    values trimmed, text after a second "=" ignored."""
    result = []
    for word in line.split(b" "):
        pieces = word.split(b"=")
        if len(pieces) < 2:
            continue
        result.append((pieces[0].lower().strip(b" "), pieces[1].strip(b" ")))
    return result


# --- the squadron names -------------------------------------------------------

NAMED_RANGES = [(101000, 1, 227), (101900, 1, 99), (102000, 1, 100), (102100, 1, 100),
                (102200, 1, 99), (103000, 1, 999), (501000, 1, 100), (501100, 1, 100),
                (501200, 1, 100), (501300, 1, 99), (501200, 200, 300), (501600, 1, 100)]


def has_proper_name(squadron_id):
    return any(low <= squadron_id - base <= high for base, low, high in NAMED_RANGES)


# --- the kinds of unit and what they fly ----------------------------------------

JASTAS_FORMED = b"19160801"        # the Jagdstaffeln, from August 1916
NAVAL_JASTAS_FORMED = b"19170201"  # Marine-Feldjagdstaffel I, February 1917
FOKKER_FLIGHTS_END = b"19160831"   # the Feldflieger-Abteilungen's Fokkers went to the Jastas
RFC_FIGHTERS = b"19160101"         # no RFC fighter squadron in 1915: No 24's DH2s came in February 1916


def unit_kind(squadron_id):
    """The kind of unit its name says: "jasta", "naval jasta", "schlasta",
    "fa" (Feldflieger-Abteilung), "observation", "rfc" (a squadron of the
    Royal Flying Corps) or "fighter"."""
    if 501001 <= squadron_id <= 501100:
        return "jasta"
    if 501101 <= squadron_id <= 501200:
        return "schlasta"
    if 501201 <= squadron_id <= 501300 or 501400 <= squadron_id <= 501500:
        return "fa"
    if 501301 <= squadron_id <= 501399:
        return "naval jasta"
    if squadron_id == 101903:
        return "observation"
    if 102001 <= squadron_id <= 102100:
        return "rfc"
    return "fighter"


def kind_problem(kind, fields):
    """Why a squadron line's aircraft does not fit the kind of unit, or None."""
    date = fields.get(b"date", b"")
    aircraft = fields.get(b"aircraft")
    if aircraft is None:
        return None
    if kind == "jasta" and date < JASTAS_FORMED:
        return "a Jasta flying on %s, before the Jagdstaffeln were formed in August 1916" % date.decode()
    if kind == "naval jasta" and date < NAVAL_JASTAS_FORMED:
        return ("a Marine-Feldjagdstaffel flying on %s, before the first was formed in February 1917"
                % date.decode())
    until = fields.get(b"until") or b"the end of the war"
    if kind == "fa" and (aircraft.lower() != b"fokkere3" or until > FOKKER_FLIGHTS_END):
        return ("a Feldflieger-Abteilung is a two-seater unit: it flies a single-seat fighter only as "
                "its Fokker E.III flight, up to August 1916, not %s until %s"
                % (aircraft.decode("latin-1"), until.decode("latin-1")))
    if kind in ("schlasta", "observation"):
        return "a %s unit flies no single-seat fighter such as %s" % (kind, aircraft.decode("latin-1"))
    if kind == "rfc" and date < RFC_FIGHTERS:
        return ("an RFC squadron flying on %s: no RFC squadron flew a fighter in 1915, the first, No 24, "
                "brought its DH2s to France in February 1916" % date.decode())
    if kind == "rfc" and aircraft.lower() == b"nieuport11":
        return "no RFC squadron flew the Nieuport 11"
    return None


# --- the skins-table import ---------------------------------------------------

def parse_rows(text):
    rows, row, field = [], [], bytearray()
    quoting = row_ended = False
    for byte in text:
        if byte in (13, 10):
            if quoting:
                field.append(byte)
            elif not row_ended:
                row.append(bytes(field).strip(b" "))
                rows.append(row)
                row, field = [], bytearray()
                row_ended = True
        elif byte == 34:
            quoting = not quoting
            row_ended = False
        elif byte == 44 and not quoting:
            row.append(bytes(field).strip(b" "))
            field = bytearray()
            row_ended = False
        else:
            field.append(byte)
            row_ended = False
    row.append(bytes(field).strip(b" "))
    rows.append(row)
    return rows


NAME_MAP = {233: b"e", 196: b"A", 214: b"O", 220: b"U", 228: b"a", 246: b"o", 252: b"u",
            223: b"ss"}


def check_name(name, problems=None):
    out = bytearray()
    for byte in name:
        if chr(byte).isascii() and (chr(byte).isalpha() or byte in b" .-"):
            out.append(byte)
        elif byte == 39:
            pass
        elif byte in NAME_MAP:
            out += NAME_MAP[byte]
        elif problems is not None:
            problems.append("invalid char: %r" % bytes([byte]))
    return bytes(out)


def is_upper(byte):
    return 65 <= byte <= 90


def last_name_part(name):
    start = 0
    for pos in range(len(name) - 1, 0, -1):
        if is_upper(name[pos]):
            start = pos
            break
        if name[pos] in b". ":
            start = pos + 1
            break
    return check_name(name[start:])


def has_last_name_part(name):
    return len(last_name_part(name)) > 2


def is_same_pilot(a, b):
    if last_name_part(a) != last_name_part(b):
        return False
    if len(a) <= 2 or len(b) <= 2:
        return False
    shorter = min(len(a), len(b))
    k = 0
    while True:
        if a[k:k + 1].lower() != b[k:k + 1].lower():
            return False
        if k + 1 == shorter:
            return True
        if a[k + 1] in b" .-" or b[k + 1] in b" .-":
            return True
        k += 1


def choose_better_name(a, b):
    marks_a = a.count(b".") + a.count(b"-")
    marks_b = b.count(b".") + b.count(b"-")
    if marks_a != marks_b:
        return a if marks_a < marks_b else b
    return a if abs(len(a) - 22) < abs(len(b) - 22) else b


def digits(field):
    return bytes(byte for byte in field if 48 <= byte <= 57)


def import_table(table):
    """What the import tool appends to empty folders: {path: bytes}, and the
    problems it reports."""
    problems = []
    rows = []
    for line in read_lines(table):
        rows.extend(parse_rows(line))
    squadrons = []          # [id, lines]
    pilots = []             # [name, lines]
    for number, row in enumerate(rows, 1):
        if len(row) < 8:
            problems.append("row %d: fewer than 8 fields" % number)
            continue
        squadron_id = digits(row[1])
        squadron = next((s for s in squadrons if s[0] == squadron_id), None)
        if squadron is None:
            squadron = [squadron_id, []]
            squadrons.append(squadron)
        name = check_name(row[5], problems)
        base = b"date=" + digits(row[2]) + b" until=" + digits(row[3])
        skin = b" aircraft=" + row[0] + b" skin=" + row[4]
        if not name:
            squadron[1].append(base + b" action=skin" + skin)
        elif not has_last_name_part(name):
            problems.append("row %d: no last name in %r" % (number, name))
            squadron[1].append(base + b" action=aceskin" + skin)
        else:
            pilot = next((p for p in pilots if is_same_pilot(name, p[0])), None)
            if pilot is None:
                pilot = [name[:NAME_FIELD - 2], []]
                pilots.append(pilot)
            else:
                pilot[0] = choose_better_name(name, pilot[0])[:NAME_FIELD - 2]
            pilot[1].append(base + b" action=transfer unit=" + row[1] + b" acelevel=" + row[7])
            pilot[1].append(base + b" action=skin" + skin)
    files = {}
    for name, lines in pilots:
        path = PILOT_FOLDER + "/" + name.decode("latin-1") + ".txt"
        files[path] = files.get(path, b"") + b"".join(l[:253] + b"\r" for l in lines)
    for squadron_id, lines in squadrons:
        if len(squadron_id) <= 5:
            continue
        path = SQUADRON_FOLDER + "/" + squadron_id.decode("ascii") + ".txt"
        files[path] = files.get(path, b"") + b"".join(l[:253] + b"\r" for l in lines)
    # The tool refuses the whole import then, and writes nothing.
    for path, content in files.items():
        count = len(read_lines(content))
        if count > MAX_LINES:
            problems.append("%s: would hold %d lines, more than the %d the program reads of one file"
                            % (path, count, MAX_LINES))
    return files, problems


def too_long(files):
    return any(len(read_lines(content)) > MAX_LINES for content in files.values())


# --- the checks ---------------------------------------------------------------

class Report:
    def __init__(self):
        self.problems = []

    def add(self, where, line, text):
        self.problems.append("%s:%s: %s" % (where, line, text) if line else "%s: %s" % (where, text))


def is_day(value):
    if not re.fullmatch(rb"\d{8}", value):
        return False
    year, month, day = int(value[:4]), int(value[4:6]), int(value[6:])
    if not 1914 <= year <= 1918 or not 1 <= month <= 12:
        return False
    leap = year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)
    length = [31, 29 if leap else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1]
    return 1 <= day <= length


def check_names(data_dir, report):
    for nation in NATIONS.values():
        longest = []
        for part in ("1st", "2nd"):
            rel = "Data/Names/%s_%s.txt" % (nation, part)
            path = os.path.join(data_dir, rel)
            try:
                with open(path, "rb") as f:
                    content = f.read()
            except OSError as error:
                report.add(rel, 0, "cannot be read (%s)" % error.strerror)
                longest.append(0)
                continue
            if content.startswith(b"\xef\xbb\xbf"):
                report.add(rel, 1, "starts with a UTF-8 byte-order mark")
            report_zero_byte(content, rel, report)
            lines = read_lines(content)
            if len(lines) < MIN_NAMES:
                report.add(rel, 0, "%d names, at least %d wanted" % (len(lines), MIN_NAMES))
            seen = {}
            for number, line in enumerate(lines, 1):
                if any(b < 32 or 127 <= b < 160 for b in line):
                    report.add(rel, number, "control byte in %r" % line)
                if b'"' in line:
                    report.add(rel, number, "double quote in %r" % line)
                if line != line.strip(b" \t"):
                    report.add(rel, number, "blank at an end of %r" % line)
                if any(b >= 128 for b in line):
                    try:
                        line.decode("utf-8")
                        report.add(rel, number, "UTF-8, not ISO 8859-1: %r" % line)
                    except UnicodeDecodeError:
                        pass
                if line in seen:
                    report.add(rel, number, "%r repeats line %d" % (line, seen[line]))
                seen.setdefault(line, number)
            longest.append(max((len(l) for l in lines), default=0))
        if longest[0] + 1 + longest[1] > NAME_FIELD - 1:
            report.add("Data/Names/%s" % nation, 0, "longest first and family name make %d bytes, "
                       "more than %d" % (longest[0] + 1 + longest[1], NAME_FIELD - 1))


def list_files(data_dir, rel, report):
    """The files of a folder; a missing folder has none, and one that cannot
    be listed is reported (raised without a report)."""
    folder = os.path.join(data_dir, rel)
    try:
        entries = sorted(os.listdir(folder))
    except FileNotFoundError:
        return []
    except OSError as error:
        if report is None:
            raise
        report.add(rel, 0, "the folder cannot be listed (%s)" % error.strerror)
        return []
    return [e for e in entries if not os.path.isdir(os.path.join(folder, e))]


def read_records(data_dir, rel, report):
    """{record name: [(file, line number, text)]} as the reader makes them."""
    records = {}
    for entry in list_files(data_dir, rel, report):
        where = rel + "/" + entry
        with open(os.path.join(data_dir, rel, entry), "rb") as f:
            content = f.read()
        report_zero_byte(content, where, report)
        lines = read_lines(content)
        name = record_name(entry)
        if len(name.encode("latin-1", "replace")) > NAME_FIELD - 1:
            report.add(where, 0, "record name longer than %d bytes" % (NAME_FIELD - 1))
        record = records.setdefault(name, [])
        for number, line in enumerate(lines, 1):
            if len(line) > MAX_LINE_BYTES:
                report.add(where, number, "line longer than %d bytes" % MAX_LINE_BYTES)
            record.append((where, number, line))
        if len(record) > MAX_LINES:
            report.add(where, 0, "%d lines, only %d take effect" % (len(record), MAX_LINES))
    return records


def check_type_order(lines, report):
    """A unit's aircraft lines in the order of their dates never come back to a
    type the unit had left for another: its missions would switch back to it."""
    dated = [(fields.get(b"date", b""), file, number, fields[b"aircraft"].lower())
             for file, number, fields in ((f, n, dict(words(l))) for f, n, l in lines)
             if b"aircraft" in fields]
    dated.sort(key=lambda entry: entry[0])
    seen = set()
    current = None
    for date, file, number, aircraft in dated:
        if aircraft == current:
            continue
        if aircraft in seen:
            report.add(file, number, "aircraft=%s on %s goes back to a type the unit had left for %s"
                       % (aircraft.decode("latin-1"), date.decode("latin-1"), current.decode("latin-1")))
        seen.add(aircraft)
        current = aircraft


def check_values(where, number, line, entente, report):
    for key, value in words(line):
        if key in (b"date", b"until") and not is_day(value):
            report.add(where, number, "%s=%r is no day of 1914 to 1918" % (key.decode(), value))
        if key == b"aircraft":
            types = ENTENTE_TYPES if entente else GERMAN_TYPES
            if value.lower().decode("latin-1") not in ENTENTE_TYPES + GERMAN_TYPES:
                report.add(where, number, "aircraft=%r is none of the 24 types" % value)
            elif entente is not None and value.lower().decode("latin-1") not in types:
                report.add(where, number, "aircraft=%r belongs to the other side" % value)


def check_history(data_dir, report):
    for rel in CUSTOM_FOLDERS:
        for entry in list_files(data_dir, rel, report):
            report.add(rel + "/" + entry, 0, "file in a custom folder: it would become a record")
    squadrons = read_records(data_dir, SQUADRON_FOLDER, report)
    counts = dict.fromkeys(NATIONS, 0)
    countries = {}
    starts = {}
    for name, lines in sorted(squadrons.items()):
        where = SQUADRON_FOLDER + "/" + name
        if not re.fullmatch(r"\d{6}", name):
            report.add(where, 0, "squadron id is not six digits")
            continue
        country = int(name[:3])
        countries[name] = country
        if country not in NATIONS:
            report.add(where, 0, "country code %d is none of 101, 102, 103, 501" % country)
        else:
            counts[country] += 1
        if not has_proper_name(int(name)):
            report.add(where, 0, "id %s has no proper squadron name" % name)
        # A start date needs more than three characters; shorter values are passed over.
        if not any(key == b"date" and len(value) > 3
                   for _, _, line in lines for key, value in words(line)):
            report.add(where, 0, "no usable date= value: the squadron never enters the war")
        if not any(key == b"aircraft" for _, _, line in lines for key, _ in words(line)):
            report.add(where, 0, "no aircraft= line: the squadron flies no type")
        dates = [value for _, _, line in lines for key, value in words(line) if key == b"date" and len(value) > 3]
        if dates:
            starts[name] = min(dates)
        for file, number, line in lines:
            check_values(file, number, line, country < 500, report)
            problem = kind_problem(unit_kind(int(name)), dict(words(line)))
            if problem:
                report.add(file, number, problem)
        check_type_order(lines, report)
    for country, minimum in MIN_SQUADRONS.items():
        if counts[country] < minimum:
            report.add(SQUADRON_FOLDER, 0, "%d squadrons of %s, at least %d wanted"
                       % (counts[country], NATIONS[country], minimum))
    pilots = read_records(data_dir, PILOT_FOLDER, report)
    if len(pilots) < MIN_PILOTS:
        report.add(PILOT_FOLDER, 0, "%d pilots, at least %d wanted" % (len(pilots), MIN_PILOTS))
    for name, lines in sorted(pilots.items()):
        units = []
        for file, number, line in lines:
            check_values(file, number, line, None, report)
            fields = dict(words(line))
            unit = fields.get(b"unit")
            if unit is None:
                continue
            unit = unit.decode("latin-1")
            if unit not in squadrons:
                report.add(file, number, "unit=%s has no squadron file" % unit)
            if b"date" not in fields:
                report.add(file, number, "unit line without a date never comes due")
            for key in (b"acelevel", b"acepotential"):
                if key in fields and not re.fullmatch(rb"-?\d+", fields[key]):
                    report.add(file, number, "%s=%r is no whole number" % (key.decode(), fields[key]))
            if b"acelevel" not in fields:
                report.add(file, number, "unit line without an acelevel")
            if unit in (u for u, _ in units):
                report.add(file, number, "second line for unit %s" % unit)
            date = fields.get(b"date", b"")
            if unit in starts and date < starts[unit]:
                report.add(file, number, "joins unit %s on %s, before its first date %s"
                           % (unit, date.decode("latin-1"), starts[unit].decode()))
            if unit in countries and unit_kind(int(unit)) == "fa" and date > FOKKER_FLIGHTS_END:
                report.add(file, number, "joins the Feldflieger-Abteilung %s on %s, after its Fokker flight "
                           "went to the Jagdstaffeln" % (unit, date.decode("latin-1")))
            if units and fields.get(b"date", b"") < units[-1][1]:
                report.add(file, number, "unit %s comes before the date of the line above" % unit)
            if unit in countries and units and countries.get(units[-1][0], 0) >= 500 \
                    and countries[unit] < 500:
                report.add(file, number, "moves from the German side to the Entente")
            units.append((unit, fields.get(b"date", b"")))
        if not units:
            report.add(PILOT_FOLDER + "/" + name, 0, "no unit line: the ace never joins")


def check_import(data_dir, table_path, report):
    try:
        with open(table_path, "rb") as f:
            table = f.read()
    except OSError as error:
        report.add(table_path, 0, "cannot be read (%s)" % error.strerror)
        return
    files, problems = import_table(table)
    for problem in problems:
        report.add(table_path, 0, problem)
    present = set()
    for folder in (SQUADRON_FOLDER, PILOT_FOLDER):
        present.update(folder + "/" + e for e in list_files(data_dir, folder, report))
    for path in sorted(present - set(files)):
        report.add(path, 0, "not made by the import of %s" % os.path.basename(table_path))
    for path, content in sorted(files.items()):
        try:
            with open(os.path.join(data_dir, path), "rb") as f:
                actual = f.read()
        except OSError:
            report.add(path, 0, "missing: the import of %s makes it" % os.path.basename(table_path))
            continue
        if actual != content:
            report.add(path, 0, "differs from the import of %s" % os.path.basename(table_path))


def write_history(data_dir, table_path):
    with open(table_path, "rb") as f:
        files, problems = import_table(f.read())
    if too_long(files):
        return problems
    for folder in (SQUADRON_FOLDER, PILOT_FOLDER):
        os.makedirs(os.path.join(data_dir, folder), exist_ok=True)
        for entry in list_files(data_dir, folder, None):
            os.remove(os.path.join(data_dir, folder, entry))
    for path, content in files.items():
        with open(os.path.join(data_dir, path), "wb") as f:
            f.write(content)
    return problems


def main(argv):
    data_dir = os.path.join(HERE, "..", "data")
    table_path = os.path.join(HERE, "historical_skins.csv")
    write = False
    args = list(argv)
    while args:
        arg = args.pop(0)
        if arg == "--write":
            write = True
        elif arg in ("--data", "--table") and args:
            if arg == "--data":
                data_dir = args.pop(0)
            else:
                table_path = args.pop(0)
        else:
            print(__doc__.split("\n\n")[1], file=sys.stderr)
            return 2
    if write:
        for problem in write_history(data_dir, table_path):
            print(shown("%s: %s" % (table_path, problem)))
    report = Report()
    check_names(data_dir, report)
    check_history(data_dir, report)
    check_import(data_dir, table_path, report)
    for problem in report.problems:
        print(shown(problem))
    return 1 if report.problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
