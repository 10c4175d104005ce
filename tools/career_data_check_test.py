#!/usr/bin/env python3
"""Tests of career_data_check.py: python3 tools/career_data_check_test.py"""

import io
import os
import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import career_data_check as check  # noqa: E402
from as_nobody import as_nobody  # noqa: E402

NATIONS = ["France", "England", "Germany", "USA"]


def name_list(prefix, count=200):
    return b"".join(b"%s%d\r\n" % (prefix, i) for i in range(count))


def squadron_rows(country, count, first=1):
    types = {101: b"nieuport11", 102: b"dh2", 103: b"spad13", 501: b"albatrosd2"}[country]
    # German ids from 501001 on name Jastas, which fly from August 1916.
    start = b"1916-09-01" if country == 501 else b"1916-01-01"
    return [b"%s,%d%03d,%s,1918-11-11,,,,"
            % (types, country, first + i, start) for i in range(count)]


def sound_rows():
    """The table of the sound folder."""
    return (squadron_rows(101, 15) + squadron_rows(102, 15) + squadron_rows(103, 5)
            + squadron_rows(501, 15) + pilot_rows(80))


def pilot_rows(count):
    # Distinct first words: rows of one family name and one first word are one pilot.
    return [b"dh2,102001,1916-03-01,1916-12-31,,P%s Tester,,2" % bytes([97 + i // 26, 97 + i % 26])
            for i in range(count)]


class Folder:
    """A working folder that passes every check; tests break one thing each."""

    def __init__(self):
        self.root = tempfile.mkdtemp()
        os.makedirs(os.path.join(self.root, "Data", "Names"))
        for nation in NATIONS:
            self.write("Data/Names/%s_1st.txt" % nation, name_list(b"First"))
            self.write("Data/Names/%s_2nd.txt" % nation, name_list(b"Last"))
        self.table = os.path.join(self.root, "table.csv")
        self.write_table(sound_rows())

    def write(self, rel, content):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)

    def write_table(self, rows):
        with open(self.table, "wb") as f:
            f.write(b"\n".join(rows) + b"\n")
        with redirect_stdout(io.StringIO()):
            check.write_history(self.root, self.table)

    def problems(self):
        out = io.StringIO()
        with redirect_stdout(out):
            status = check.main(["--data", self.root, "--table", self.table])
        return status, out.getvalue()

    def remove(self):
        shutil.rmtree(self.root)


class CheckTest(unittest.TestCase):
    def setUp(self):
        self.folder = Folder()

    def tearDown(self):
        self.folder.remove()

    def test_sound_folder_passes(self):
        self.assertEqual(self.folder.problems(), (0, ""))

    def test_name_list_faults(self):
        cases = [
            ("too few lines", name_list(b"A", 199), "199 names, at least 200"),
            ("empty lines do not count", name_list(b"A", 199) + b"\r\n\r\n\n", "199 names"),
            ("UTF-8", name_list(b"A") + "Müller\r\n".encode("utf-8"), ":201: UTF-8, not ISO 8859-1"),
            ("double quote", name_list(b"A") + b'O"Hara\r\n', ':201: double quote'),
            ("trailing blank", b"Smith \n" + name_list(b"A"), ":1: blank at an end"),
            ("control byte", b"Sm\x01ith\n" + name_list(b"A"), ":1: control byte"),
            ("repeat", name_list(b"A") + b"A3\n", "repeats line 4"),
            ("byte-order mark", b"\xef\xbb\xbf" + name_list(b"A"), "byte-order mark"),
            ("zero byte, which the reader ends the line at", b"Jo\0hn\n" + name_list(b"A"),
             "Germany_2nd.txt: zero byte at offset 2"),
        ]
        for label, content, expected in cases:
            with self.subTest(label):
                self.folder.write("Data/Names/Germany_2nd.txt", content)
                status, out = self.folder.problems()
                self.assertEqual(status, 1)
                self.assertIn("Data/Names/Germany_2nd.txt", out)
                self.assertIn(expected, out)

    def test_latin1_and_cr_only_lines_pass(self):
        self.folder.write("Data/Names/Germany_2nd.txt", b"M\xfcller\r" + name_list(b"A"))
        self.assertEqual(self.folder.problems(), (0, ""))

    def test_name_pair_must_fit_the_name_field(self):
        self.folder.write("Data/Names/USA_1st.txt", name_list(b"F") + b"F" * 40 + b"\n")
        self.folder.write("Data/Names/USA_2nd.txt", name_list(b"L") + b"L" * 23 + b"\n")
        status, out = self.folder.problems()
        self.assertIn("Data/Names/USA: longest first and family name make 64 bytes", out)
        self.folder.write("Data/Names/USA_2nd.txt", name_list(b"L") + b"L" * 22 + b"\n")
        self.assertEqual(self.folder.problems(), (0, ""))

    def assertTableFaults(self, cases):
        """Each case's rows added to the sound table give its problem."""
        for label, extra, expected in cases:
            with self.subTest(label):
                self.folder.write_table(sound_rows() + extra)
                status, out = self.folder.problems()
                self.assertEqual(status, 1)
                self.assertIn(expected, out)

    def test_table_faults(self):
        self.assertTableFaults([
            ("type outside the 24", [b"spad12,101099,1916-01-01,1918-11-11,,,,"],
             "101099.txt:1: aircraft=b'spad12' is none of the 24 types"),
            ("type of the other side", [b"fokkerdr1,101099,1916-01-01,1918-11-11,,,,"],
             "aircraft=b'fokkerdr1' belongs to the other side"),
            ("date before the war", [b"dh2,102099,1913-12-31,1918-11-11,,,,"],
             "102099.txt:1: date=b'19131231' is no day of 1914 to 1918"),
            ("no such day", [b"dh2,102099,1917-02-29,1918-11-11,,,,"], "date=b'19170229'"),
            ("until after the war", [b"dh2,102099,1917-01-01,1919-01-01,,,,"], "until=b'19190101'"),
            # The import opens a file for every squadron it meets, so an unknown unit
            # shows up as an empty squadron file.
            ("unknown unit", [b"dh2,102098,1916-03-01,1916-12-31,,Unit Less,,2"],
             "102098: no usable date= value"),
            ("no proper name", [b"dh2,101300,1916-01-01,1918-11-11,,,,"],
             "101300: id 101300 has no proper squadron name"),
            ("unknown country", [b"dh2,104001,1916-01-01,1918-11-11,,,,"],
             "country code 104 is none of"),
            ("squadron without a date", [b"dh2,102099,,1918-11-11,,,,"],
             "102099: no usable date= value"),
            ("year only", [b"dh2,102099,1916,1918-11-11,,,,"], "date=b'1916' is no day"),
            ("unit twice", [b"dh2,102001,1916-03-01,1916-12-31,,Back Again,,2",
                            b"dh2,102002,1917-03-01,1917-12-31,,Back Again,,2",
                            b"dh2,102001,1918-03-01,1918-12-31,,Back Again,,2"],
             "Back Again.txt:5: second line for unit 102001"),
            ("units out of order", [b"dh2,102002,1917-03-01,1917-12-31,,Late Early,,2",
                                    b"dh2,102001,1916-03-01,1916-12-31,,Late Early,,2"],
             "Late Early.txt:3: unit 102001 comes before the date"),
            ("level not a number", [b"dh2,102001,1916-03-01,1916-12-31,,Odd Level,,two"],
             "acelevel=b'two' is no whole number"),
        ])

    def test_unit_kind_and_aircraft_must_fit(self):
        self.assertTableFaults([
            ("Jasta before August 1916", [b"fokkere3,501099,1916-07-31,1916-10-31,,,,"],
             "501099.txt:1: a Jasta flying on 19160731, before the Jagdstaffeln were formed"),
            ("Marine-Feldjagdstaffel before 1917", [b"albatrosd3,501301,1917-01-31,1917-10-31,,,,"],
             "501301.txt:1: a Marine-Feldjagdstaffel flying on 19170131"),
            ("Feldflieger-Abteilung with a later fighter", [b"fokkerd7,501262,1918-06-01,1918-11-11,,,,"],
             "501262.txt:1: a Feldflieger-Abteilung is a two-seater unit"),
            ("Feldflieger-Abteilung's Fokkers after the Jagdstaffeln",
             [b"fokkere3,501262,1915-07-01,1916-09-30,,,,"],
             "501262.txt:1: a Feldflieger-Abteilung is a two-seater unit"),
            ("Feldflieger-Abteilung's Fokkers without an end", [b"fokkere3,501423,1915-07-01,,,,,"],
             "501423.txt:1: a Feldflieger-Abteilung is a two-seater unit"),
            ("Schlasta", [b"fokkerd7,501101,1918-04-01,1918-11-11,,,,"],
             "501101.txt:1: a schlasta unit flies no single-seat fighter"),
            ("observation escadrille", [b"nieuport17,101903,1917-04-01,1918-11-11,,,,"],
             "101903.txt:1: a observation unit flies no single-seat fighter"),
            ("ace before his unit", [b"dh2,102001,1915-12-01,1916-12-31,,Early Bird,,2"],
             "Early Bird.txt:1: joins unit 102001 on 19151201, before its first date 19160101"),
            ("ace in a Feldflieger-Abteilung after its Fokkers",
             [b"fokkere3,501262,1915-07-01,1916-08-31,,,,",
              b"fokkere3,501262,1916-10-01,1916-12-31,,Late Comer,,2"],
             "Late Comer.txt:1: joins the Feldflieger-Abteilung 501262 on 19161001"),
        ])
        # The Fokker flights of 1915 and 1916 and a Jasta of August 1916 pass.
        self.folder.write_table(sound_rows() + [b"fokkere3,501262,1915-07-01,1916-08-31,,,,",
                                        b"fokkere3,501262,1915-07-01,1916-06-18,,Max Eindecker,,1",
                                        b"halberstadtd2,501099,1916-08-01,1917-01-31,,,,"])
        self.assertEqual(self.folder.problems(), (0, ""))

    def test_british_units(self):
        """What a British career meets: every unit named, no RFC fighter in
        1915 nor in a Nieuport 11, and no unit's planes going back to a type it
        had left."""
        self.assertTableFaults([
            ("unit without a name", [b"dh2,102300,1916-03-01,1917-06-30,,,,"],
             "102300: id 102300 has no proper squadron name"),
            ("RFC fighter in 1915", [b"dh2,102099,1915-12-01,1917-06-30,,,,"],
             "102099.txt:1: an RFC squadron flying on 19151201"),
            ("RFC Nieuport 11", [b"nieuport11,102099,1916-03-01,1916-12-31,,,,"],
             "102099.txt:1: no RFC squadron flew the Nieuport 11"),
            ("back to a type left",
             [b"dh2,102099,1916-03-01,1916-08-31,,,,", b"nieuport17,102099,1916-09-01,1916-12-31,,,,",
              b"dh2,102099,1917-01-01,1917-06-30,,,,"],
             "102099.txt:3: aircraft=dh2 on 19170101 goes back to a type the unit had left for nieuport17"),
            ("back through an ace's skin",
             [b"dh2,102099,1916-03-01,1916-08-31,,,,", b"nieuport17,102099,1916-09-01,1916-12-31,,,,",
              b"dh2,102099,1916-10-01,1916-10-31,red,J. B.,,2"],
             "aircraft=dh2 on 19161001 goes back to a type the unit had left for nieuport17"),
        ])
        # A change of type with both in force for a while, an RNAS squadron
        # of 1915 and a Nieuport 11 of the French pass.
        self.folder.write_table(sound_rows() + [b"dh2,102099,1916-03-01,1917-03-31,,,,",
                                                b"nieuport17,102099,1917-03-01,1918-04-30,,,,",
                                                b"nieuport11,102205,1915-06-01,1916-12-31,,,,",
                                                b"nieuport11,101099,1915-06-01,1916-12-31,,,,"])
        self.assertEqual(self.folder.problems(), (0, ""))

    def test_counts(self):
        cases = [
            ("14 French squadrons", squadron_rows(101, 14) + squadron_rows(102, 15)
             + squadron_rows(103, 5) + squadron_rows(501, 15) + pilot_rows(80),
             "14 squadrons of France, at least 15"),
            ("4 American squadrons", squadron_rows(101, 15) + squadron_rows(102, 15)
             + squadron_rows(103, 4) + squadron_rows(501, 15) + pilot_rows(80),
             "4 squadrons of USA, at least 5"),
            ("79 pilots", squadron_rows(101, 15) + squadron_rows(102, 15)
             + squadron_rows(103, 5) + squadron_rows(501, 15) + pilot_rows(79),
             "79 pilots, at least 80"),
        ]
        for label, rows, expected in cases:
            with self.subTest(label):
                self.folder.write_table(rows)
                self.assertIn(expected, self.folder.problems()[1])

    def test_hand_made_unit_line_without_squadron(self):
        self.folder.write("Data/Historical/Pilots/Unit Less.txt",
                          b"date=19160301 action=transfer unit=102098 acelevel=2\r")
        status, out = self.folder.problems()
        self.assertIn("Unit Less.txt:1: unit=102098 has no squadron file", out)

    def test_zero_byte_in_a_history_file(self):
        self.folder.write("Data/Historical/Pilots/Zero.txt", b"date=19160301\0 unit=102001 acelevel=2\r")
        status, out = self.folder.problems()
        self.assertIn("Data/Historical/Pilots/Zero.txt: zero byte at offset 13", out)

    def test_file_in_custom_folder(self):
        self.folder.write("Data/Custom/Pilots/placeholder.txt", b"")
        status, out = self.folder.problems()
        self.assertIn("Data/Custom/Pilots/placeholder.txt: file in a custom folder", out)

    # A folder that cannot be listed is said: a custom file in it would pass unseen.
    def test_a_folder_that_cannot_be_listed_is_said(self):
        self.folder.write("Data/Custom/Pilots/placeholder.txt", b"")
        hidden = os.path.join(self.folder.root, "Data/Custom/Pilots")
        os.chmod(self.folder.root, 0o755)
        os.chmod(hidden, 0)
        try:
            status, out = as_nobody(self.folder.problems)
        finally:
            os.chmod(hidden, 0o755)
        self.assertEqual(status, 1)
        self.assertEqual(out, "Data/Custom/Pilots: the folder cannot be listed (Permission denied)\n")

    def test_files_must_match_the_table(self):
        cases = [
            ("edited line", "Data/Historical/Squadrons/101001.txt",
             b"date=19160101 until=19181111 action=skin aircraft=nieuport11 skin=x\r",
             "101001.txt: differs from the import"),
            ("LF instead of CR", "Data/Historical/Squadrons/101001.txt",
             b"date=19160101 until=19181111 action=skin aircraft=nieuport11 skin=\n",
             "101001.txt: differs from the import"),
            ("extra file", "Data/Historical/Pilots/Hand Made.txt",
             b"date=19160101 unit=102001 acelevel=1\r", "Hand Made.txt: not made by the import"),
        ]
        for label, rel, content, expected in cases:
            with self.subTest(label):
                self.folder.write(rel, content)
                self.assertIn(expected, self.folder.problems()[1])
                self.folder.write_table(sound_rows())


class ImportTest(unittest.TestCase):
    """The emulated skins-table import against the tool's own examples."""

    def test_pilot_rows_and_merging(self):
        table = (b'albatrosd3,501011,1917-01-15,1917-06-30,red_one, "Karl von Berg" ,x,2\n'
                 b"albatrosd5,501011,1917-07-01,1917-09-30,red_two,K. von Berg,x,2\n")
        files, problems = check.import_table(table)
        self.assertEqual(problems, [])
        self.assertEqual(files["Data/Historical/Pilots/Karl von Berg.txt"],
                         b"date=19170115 until=19170630 action=transfer unit=501011 acelevel=2\r"
                         b"date=19170115 until=19170630 action=skin aircraft=albatrosd3 skin=red_one\r"
                         b"date=19170701 until=19170930 action=transfer unit=501011 acelevel=2\r"
                         b"date=19170701 until=19170930 action=skin aircraft=albatrosd5 skin=red_two\r")
        self.assertEqual(files["Data/Historical/Squadrons/501011.txt"], b"")

    def test_a_file_past_the_lines_read_is_refused_whole(self):
        """As the tool does: no line is cut, and --write leaves the folders."""
        cases = [
            (b"", 300, "Data/Historical/Squadrons/501011.txt: would hold 300 lines"),
            (b"Karl von Berg", 129, "Data/Historical/Pilots/Karl von Berg.txt: would hold 258 lines"),
        ]
        for pilot, count, expected in cases:
            with self.subTest(expected):
                table = b"".join(b"albatrosd3,501011,1917-01-15,1917-06-30,s%d,%s,x,2\n" % (i, pilot)
                                 for i in range(count))
                problems = check.import_table(table)[1]
                self.assertEqual([p for p in problems if "would hold" in p],
                                 [expected + ", more than the 256 the program reads of one file"])
                folder = Folder()
                try:
                    folder.write_table([line for line in table.split(b"\n") if line])
                    status, out = folder.problems()
                    self.assertEqual(status, 1)
                    self.assertIn(expected, out)
                    # The sound folder's history, from before.
                    self.assertTrue(os.path.exists(os.path.join(folder.root, "Data/Historical/Pilots/Paa Tester.txt")))
                finally:
                    folder.remove()

    def test_squadron_and_ace_skins(self):
        table = (b"albatrosd3,501011,1917-01-15,1917-06-30,red_one,,x,2\n"
                 b"albatrosd3,501011,1917-01-15,1917-06-30,red_one,J. B.,x,2\n"
                 b"albatrosd3,Jasta 11,1917-01-15,1917-06-30,red_one,,x,2\n"
                 b"albatrosd3,501011,1917-01-15,1917-06-30,red_one,,x\n")
        files, problems = check.import_table(table)
        self.assertEqual(files, {"Data/Historical/Squadrons/501011.txt":
                                 b"date=19170115 until=19170630 action=skin aircraft=albatrosd3 skin=red_one\r"
                                 b"date=19170115 until=19170630 action=aceskin aircraft=albatrosd3 skin=red_one\r"})
        self.assertEqual(problems, ["row 2: no last name in b'J. B.'", "row 4: fewer than 8 fields"])

    def test_quoted_fields(self):
        self.assertEqual(check.parse_rows(b'"a, b",ab"c,d"e'), [[b"a, b", b"abc,de"]])
        self.assertEqual(check.parse_rows(b""), [[b""]])

    def test_names(self):
        cases = [
            (b"Karl Freiherr von Berg", b"Berg"), (b"James MacAllan", b"Allan"),
            (b"Hale-Brook", b"Brook"), (b"Ace", b"Ace"), (b"J. B.", b""),
        ]
        for name, last in cases:
            with self.subTest(name):
                self.assertEqual(check.last_name_part(name), last)
        self.assertEqual(check.check_name(b"P\xe4ul Ba'ker 2"), b"Paul Baker ")
        self.assertTrue(check.is_same_pilot(b"Max Adler", b"Maximilian Adler"))
        self.assertFalse(check.is_same_pilot(b"Lothar von Richthofen", b"Manfred von Richthofen"))
        self.assertEqual(check.choose_better_name(b"K. von Berg", b"Karl von Berg"), b"Karl von Berg")


if __name__ == "__main__":
    unittest.main()
