#!/usr/bin/env python3
"""Runs every tool as a hostile user would and reads how it ends.

Environment: FONTGEN, IMAGECHECK, IMAGEGEN, IMPORTSKINS, MISSIONLOG, MISSIONWRITE, SCRIPTCHECK,
TEXTFIT (the tools), TOOLS_DATA (the program data), TOOLS_FONT (a TrueType face), TOOLS_WORK (a
folder it may empty and write into).
"""

import ctypes
import fcntl
import itertools
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shown_text import shown  # noqa: E402


def own_mount_namespace():
    """Mounts made from here on are this process's and its children's alone,
    and go with the last of them: none outlives a test that is killed."""
    libc = ctypes.CDLL(None, use_errno=True)
    clone_newns, ms_rec, ms_private = 0x00020000, 0x4000, 0x40000
    return libc.unshare(clone_newns) == 0 and libc.mount(b"none", b"/", None, ms_rec | ms_private, None) == 0


def die_with_parent():
    pr_set_pdeathsig = 1
    ctypes.CDLL(None).prctl(pr_set_pdeathsig, 9)


TOOLS = {name: os.environ.get(name.upper(), "") for name in (
    "fontgen", "imagecheck", "imagegen", "importskins", "missionlog", "missionwrite", "scriptcheck", "textfit")}
DATA = os.environ.get("TOOLS_DATA", "")
FONT = os.environ.get("TOOLS_FONT", "")
WORK = os.environ.get("TOOLS_WORK", "")

# Names a tool may be started under: a terminal command with a line end that
# starts a forged line, a direction override, bytes that are no UTF-8, a C1
# command start, none at all.
HOSTILE_NAMES = [b"X\x1b[2J\nFORGED", b"tool\xe2\x80\xaegpj", b"\xff\xfe", b"\xc2\x9b31m", b"a\x07", b""]

# Arguments each tool refuses as a usage error, carrying a terminal command and a forged log line.
BAD = b"--x\x1b]0;title\x07\n!! 9 [Log] forged"
REFUSED = {"fontgen": [BAD], "imagecheck": [BAD, BAD], "imagegen": [BAD], "importskins": [BAD, BAD],
           "missionlog": [BAD], "missionwrite": [BAD], "scriptcheck": [BAD], "textfit": [BAD]}


def clean(test, output, what):
    """Every line of the output is as a line shows it already: no byte in it
    would be escaped."""
    for line in output.split(b"\n"):
        test.assertEqual(shown(line), line.decode("utf-8", "replace"), what)


def run(tool, args, name=None, limit=None, env=None, stdout=subprocess.PIPE):
    def limited():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return subprocess.run([TOOLS[tool].encode() if name is None else name] + list(args), executable=TOOLS[tool],
                          stdout=stdout, stderr=subprocess.PIPE, preexec_fn=limited, env=env, timeout=300)


class ToolTest(unittest.TestCase):
    """An emptied work folder with a scratch folder, an output folder and a list of planes."""

    def setUp(self):
        shutil.rmtree(WORK, ignore_errors=True)
        self.tmp = os.path.join(WORK, "tmp")
        self.out = os.path.join(WORK, "out")
        self.empty = os.path.join(WORK, "empty")
        for folder in (self.tmp, self.out, self.empty):
            os.makedirs(folder)
        self.flights = os.path.join(WORK, "flights.txt")
        with open(self.flights, "w") as f:
            f.write("101;SPAD VII;Pilot A\n501;Albatros D.II;Pilot B\n")
        self.env = dict(os.environ, TMPDIR=self.tmp, SDL_AUDIODRIVER="dummy")


class ToolEnds(ToolTest):
    # The usage line names the tool as it was started, escaped, and the
    # arguments it refused are never shown raw.
    def test_a_usage_line_shows_the_name_it_was_started_under_escaped(self):
        for tool, args in REFUSED.items():
            for name in HOSTILE_NAMES:
                result = run(tool, args, name=name, env=self.env)
                what = "%s as %r" % (tool, name)
                self.assertEqual(result.returncode, 2, what)
                self.assertEqual(result.stdout, b"", what)
                # The font generator's usage names it by its own name, as does
                # every tool started without one.
                usage = b"usage: " + (tool.encode() if tool == "fontgen" or not name else shown(name).encode()) + b" "
                self.assertIn(usage, result.stderr, what)
                clean(self, result.stderr, what)
        self.assertEqual(os.listdir(self.tmp), [])

    # Whatever stops a tool, it says so and ends with a status that is not 0,
    # and leaves no file behind: no scratch folder, no partial or temporary
    # output file, no output folder it made.
    def test_a_failure_is_said_and_leaves_nothing_behind(self):
        out = self.out
        missing = os.path.join(WORK, "missing\x1b[2J")
        cases = [
            ("textfit", ["--data", self.empty, "--language", "en"], None, 2, b"textfit: filesystem error"),
            ("textfit", ["--data", DATA, "--language", "xx"], None, 2, b"textfit: no language xx in "),
            ("scriptcheck", ["--data", missing], None, 1, b""),
            ("missionwrite", ["--data", self.empty, "--out", os.path.join(out, "new")], None, 1,
             b"missionwrite: no French mission"),
            ("missionwrite", ["--data", DATA, "--out", os.path.join(out, "new")], 4096, 1, b"missionwrite: "),
            ("missionlog", [missing, os.path.join(out, "log[0].txt")], None, 1, b"missing\\x1B[2J: cannot be read"),
            ("missionlog", [self.flights, os.path.join(missing, "log[0].txt")], None, 1,
             b"No such file or directory"),
            ("missionlog", [self.flights, os.path.join(out, "log[0].txt"), "2000", "1000"], 40000, 1,
             b"File too large"),
            ("missionlog", [self.flights, os.path.join(out, "log[0].txt"), "0"], None, 2, b"usage: "),
            ("fontgen", ["--font", FONT, "--size", "14", "--out", os.path.join(out, "x")], 4096, 1,
             b"File too large; no file was written"),
            ("fontgen", ["--font", FONT, "--size", "14", "--malformed", out], 4096, 1,
             b"File too large; no file was written"),
            ("imagegen", ["--out", out], 65536, 1, b"File too large; no file was written"),
            ("importskins", [missing], None, 1, b"cannot be read; no file was written"),
            ("imagecheck", [missing], None, 1, b"cannot enter the folder"),
        ]
        for tool, args, limit, status, message in cases:
            what = "%s %r" % (tool, args)
            result = run(tool, args, limit=limit, env=self.env)
            self.assertEqual(result.returncode, status, (what, result.stderr))
            self.assertIn(message, result.stderr, what)
            clean(self, result.stdout + result.stderr, what)
            self.assertEqual(os.listdir(out), [], what)
            self.assertEqual(os.listdir(self.tmp), [], what)

    # A text a tool reads that is no regular file of a text's size (a FIFO no
    # program writes, a link to an endless device, a file of gigabytes) is
    # refused and said at once: read as a stream, each held the tool for ever.
    def test_an_input_that_is_no_text_file_is_refused_without_waiting(self):
        fifo = os.path.join(WORK, "fifo")
        os.mkfifo(fifo)
        endless = os.path.join(WORK, "endless")
        os.symlink("/dev/zero", endless)
        huge = os.path.join(WORK, "huge")
        with open(huge, "wb") as f:
            f.truncate(4 << 30)
        for path in (fifo, endless, huge):
            cases = [
                ("missionlog", [path, os.path.join(self.out, "log[0].txt")], b"cannot be read: "),
                ("scriptcheck", ["--data", DATA, "--widgets", path], b"cannot read the table of screen widgets"),
            ]
            for tool, args, message in cases:
                what = "%s %r" % (tool, args)
                result = run(tool, args, env=self.env)
                self.assertEqual(result.returncode, 1, (what, result.stderr))
                self.assertIn(message, result.stdout + result.stderr, what)
                clean(self, result.stdout + result.stderr, what)
                self.assertEqual(os.listdir(self.out), [], what)

    # A log's parts are told by the "[n]" in its file's name, as the reader
    # tells them: a "[0]" in a folder's name numbers no part, and a part of
    # another log standing after this log's last would be read as this log's.
    def test_a_mission_log_is_never_read_with_parts_of_another(self):
        folders = [os.path.join(self.out, "run[%d]" % n) for n in range(2)]
        for folder in folders:
            os.makedirs(folder)
        result = run("missionlog", [self.flights, os.path.join(folders[0], "log.txt"), "2000", "1000"], env=self.env)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn(b'the name needs "[0]"', result.stderr)
        self.assertEqual([os.listdir(folder) for folder in folders], [[], []])

        base = os.path.join(self.out, "log[0].txt")
        self.assertEqual(run("missionlog", [self.flights, base, "3000", "1000"], env=self.env).returncode, 0)

        def parts():
            names = sorted(name for name in os.listdir(self.out) if name.startswith("log"))
            return {name: open(os.path.join(self.out, name), "rb").read() for name in names}
        before = parts()
        result = run("missionlog", [self.flights, base, "1000", "1000"], env=self.env)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(b"].txt: a part of another log stands after this log's last", result.stderr)
        clean(self, result.stderr, "a log over a longer one")
        self.assertEqual(parts(), before)

    # A tool whose output cannot be written says so rather than ending well.
    def test_output_that_cannot_be_written_is_said(self):
        with open("/dev/full", "wb") as full:
            result = run("missionlog", [self.flights, os.path.join(self.out, "log[0].txt")], env=self.env,
                         stdout=full)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(b"missionlog: what it printed could not all be written: No space left on device",
                      result.stderr)



# What a killed run of a tool left is mended or removed by its next run: a
# class of its own, run as a test of its own, as it starts many runs.
class KilledRuns(ToolTest):
    # missionlog killed (SIGKILL) at each step of writing a log over an
    # earlier one, stopped there by TOOLRUN_STOP_AT_STEP: the next run on the
    # folder finds the earlier log whole or the killed run's whole, says what
    # it mended, and leaves nothing else of the killed run's. The next run's
    # log is shorter than either, so it refuses to write and what the mend
    # made stays to be read.
    def test_the_next_run_mends_what_a_killed_run_left(self):
        base = os.path.join(self.out, "log[0].txt")

        def files():
            contents = {}
            for name in os.listdir(self.out):
                with open(os.path.join(self.out, name), "rb") as f:
                    contents[name] = f.read()
            return contents

        def plant(contents):
            shutil.rmtree(self.out)
            os.makedirs(self.out)
            for name, data in contents.items():
                with open(os.path.join(self.out, name), "wb") as f:
                    f.write(data)

        longer = [self.flights, base, "2500", "1000", "2"]
        self.assertEqual(run("missionlog", longer, env=self.env).returncode, 0)
        killed_runs = files()
        plant({})
        self.assertEqual(run("missionlog", [self.flights, base, "1500", "1000", "1"], env=self.env).returncode, 0)
        earlier = files()
        found = set()
        for step in itertools.count(1):
            plant(earlier)
            process = subprocess.Popen([TOOLS["missionlog"]] + longer,
                                       env=dict(self.env, TOOLRUN_STOP_AT_STEP=str(step)),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            _, status = os.waitpid(process.pid, os.WUNTRACED)
            if not os.WIFSTOPPED(status):
                self.assertEqual(os.WEXITSTATUS(status), 0)
                break
            process.kill()
            process.wait()
            what = "killed at step %d" % step
            left = any(name.startswith(".vorn-commit-") for name in os.listdir(self.out))
            result = run("missionlog", [self.flights, base, "500", "1000", "3"], env=self.env)
            self.assertEqual(result.returncode, 1, (what, result.stderr))
            self.assertIn(b"a part of another log stands after this log's last", result.stderr, what)
            now = files()
            self.assertIn(now, (earlier, killed_runs), what)
            found.add("earlier" if now == earlier else "killed run's")
            if left:
                # A run killed as it made its stage leaves an empty folder,
                # which nothing tells for a run's.
                self.assertRegex(result.stderr, b"missionlog: .*/out/(: removed what a killed run left|"
                                 b": finished the commit a killed run had begun|"
                                 b"\\.vorn-commit-[A-Z0-9]{12}: removed, an empty folder\n)", what)
            clean(self, result.stderr, what)
        self.assertEqual(found, {"earlier", "killed run's"})

    # A run that finds another run writing the folder waits for it, and never
    # takes the other's files for a killed run's: here the other is stopped
    # once it has decided its set and given one file its name, and killed
    # while the second waits, which then finishes what the killed one began
    # and writes.
    def test_a_run_waits_for_another_writing_the_folder(self):
        base = os.path.join(self.out, "log[0].txt")
        self.assertEqual(run("missionlog", [self.flights, base, "3000", "1000", "1"], env=self.env).returncode, 0)
        first = subprocess.Popen([TOOLS["missionlog"], self.flights, base, "5000", "1000", "2"],
                                 env=dict(self.env, TOOLRUN_STOP_AT_STEP="18"), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        _, status = os.waitpid(first.pid, os.WUNTRACED)
        self.assertTrue(os.WIFSTOPPED(status))
        stage = [name for name in os.listdir(self.out) if name.startswith(".vorn-commit-")]
        self.assertEqual(len(stage), 1)
        self.assertTrue(os.path.exists(os.path.join(self.out, stage[0], "forward")))
        staged = sorted(os.listdir(os.path.join(self.out, stage[0], "new")))
        self.assertEqual(len(staged), 5)
        second = subprocess.Popen([TOOLS["missionlog"], self.flights, base, "5000", "1000", "3"], env=self.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        waits = second.stderr.readline()
        self.assertRegex(waits, b"^missionlog: .*/out/: waits while another process holds its lock\n$")
        self.assertEqual(sorted(os.listdir(os.path.join(self.out, stage[0], "new"))), staged)
        first.kill()
        first.wait()
        out, err = second.communicate(timeout=300)
        self.assertEqual(second.returncode, 0, err)
        self.assertIn(b"finished the commit a killed run had begun", err)
        self.assertEqual(sorted(os.listdir(self.out)), ["log[%d].txt" % n for n in range(6)])

    # A run of root's killed once it decided its set, in a folder all may
    # write: another user's run cannot open its stage (made 0700). It names the
    # stage, leaves it as it is and writes; root's next run then finishes the
    # set as decided. Only root can run the tool as two users.
    def test_another_users_killed_run_is_left_as_it_is(self):
        if os.geteuid() != 0:
            self.skipTest("only root can run the tool as two users")
        nobody = 65534
        # The work folder may lie where another user cannot pass (a clone in
        # root's home): the tool, its input and its output folder are in a
        # folder of this test's own that any user may pass through.
        place = tempfile.mkdtemp(prefix="vorn-two-users-", dir="/tmp")
        self.addCleanup(shutil.rmtree, place, True)
        os.chmod(place, 0o755)
        tool = os.path.join(place, "missionlog")
        shutil.copy2(TOOLS["missionlog"], tool)
        self.flights = shutil.copy2(self.flights, os.path.join(place, "flights.txt"))
        self.out = os.path.join(place, "out")

        def missionlog(args, **options):
            return subprocess.run([tool] + args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300,
                                  **options)

        def as_nobody():
            os.setgroups([])
            os.setgid(nobody)
            os.setuid(nobody)

        def read(path):
            with open(path, "rb") as f:
                return f.read()

        def tree(folder):
            found = {}
            for at, folders, names in os.walk(folder):
                for name in folders + names:
                    path = os.path.join(at, name)
                    info = os.lstat(path)
                    found[os.path.relpath(path, folder)] = (info.st_uid, info.st_mode,
                                                            read(path) if os.path.isfile(path) else None)
            return found

        def files():
            return {name: read(os.path.join(self.out, name)) for name in os.listdir(self.out)
                    if not name.startswith(".vorn-commit-") and name != "other[0].txt"}

        def plant(contents):
            shutil.rmtree(self.out)
            os.makedirs(self.out)
            os.chmod(self.out, 0o777)
            for name, data in contents.items():
                with open(os.path.join(self.out, name), "wb") as f:
                    f.write(data)

        os.makedirs(self.out)
        os.chmod(self.flights, 0o644)
        base = os.path.join(self.out, "log[0].txt")
        longer = [self.flights, base, "2500", "1000", "2"]
        self.assertEqual(missionlog(longer, env=self.env).returncode, 0)
        decided = files()
        plant({})
        self.assertEqual(missionlog([self.flights, base, "1500", "1000", "1"], env=self.env).returncode, 0)
        earlier = files()
        for step in itertools.count(1):
            plant(earlier)
            process = subprocess.Popen([tool] + longer,
                                       env=dict(self.env, TOOLRUN_STOP_AT_STEP=str(step)),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            _, status = os.waitpid(process.pid, os.WUNTRACED)
            self.assertTrue(os.WIFSTOPPED(status), "the run ended before it decided its set")
            process.kill()
            process.wait()
            stage = [name for name in os.listdir(self.out) if name.startswith(".vorn-commit-")]
            if stage and os.path.exists(os.path.join(self.out, stage[0], "forward")):
                break
        stage = os.path.join(self.out, stage[0])
        left = tree(stage)
        other = os.path.join(self.out, "other[0].txt")
        nobodys = missionlog([self.flights, other, "500", "1000", "3"], env=dict(self.env, TMPDIR="/tmp"),
                             preexec_fn=as_nobody)
        self.assertEqual(nobodys.returncode, 0, nobodys.stderr)
        self.assertEqual(nobodys.stderr, ("missionlog: %s: left as it is: it is another user's, and no run of "
                                          "this user's mends it\n" % stage).encode())
        self.assertEqual(os.stat(other).st_uid, nobody)
        self.assertEqual(tree(stage), left)
        roots = missionlog([self.flights, other, "500", "1000", "4"], env=self.env)
        self.assertEqual(roots.returncode, 0, roots.stderr)
        self.assertIn(b"finished the commit a killed run had begun", roots.stderr)
        self.assertEqual(files(), decided)
        self.assertFalse(os.path.exists(stage))
        clean(self, nobodys.stderr + roots.stderr, "another user's run")

    # importskins killed once it decided its set (the history files of Pilots
    # and Squadrons, one set across two folders) and gave one file its name:
    # the next run finishes the set once wherever it stands before it
    # imports, so every file holds three imports, as after three whole runs:
    # the tree copied (each copy's run finishes its own, in either order),
    # moved, on a disk that keeps no modes (ntfs-3g shows every file 0777),
    # and on that disk back on another device.
    def test_a_killed_import_is_finished_once_in_each_copy_of_its_tree(self):
        self.a_killed_import_is_finished_once("copied")

    def test_a_killed_import_is_finished_once_in_its_tree_moved(self):
        self.a_killed_import_is_finished_once("moved")

    def test_a_killed_import_is_finished_once_on_a_disk_without_modes(self):
        self.a_killed_import_is_finished_once("on a disk without modes")

    # A killed import's tree on a disk that keeps no modes, copied with its
    # modes (cp -a) to one that keeps them: its stages show that others may
    # write in them, so no run mends them, and the import there writes
    # nothing over its set half in: it ends 1 and says how to close them.
    # Closed, the next import finishes the set once.
    def test_a_killed_import_copied_from_a_disk_without_modes_is_not_written_over(self):
        self.a_killed_import_is_finished_once("copied from a disk without modes")

    # One folder of a killed import, copied alone into another install, is
    # not written over while it waits for files of its set: the run there
    # ends 1 and says what to do, until the first install's run finishes the
    # set; then the copy's share is finished as its set was decided.
    def test_a_folder_of_a_killed_import_copied_alone_is_not_written_over(self):
        self.a_killed_import_is_finished_once("one folder copied alone")

    # Each place a killed import's tree goes is a test of its own: every one
    # kills imports at step after step, too dear for one test's limit when
    # the sanitizer build runs on a loaded machine.
    def a_killed_import_is_finished_once(self, where):
        rows = ["albatrosd3,501011,1917-01-15,1917-06-30,red_one,Karl von Berg,x,2",
                "spad7,101022,1917-02-01,1917-07-01,blue,Jean Martin,x,1",
                "spad7,101023,1917-03-01,1917-08-01,green,Paul Rey,x,1"]
        folders = [os.path.join("Data", "Historical", sub) for sub in ("Pilots", "Squadrons")]

        def importing(root, step=None):
            env = self.env if step is None else dict(self.env, TOOLRUN_STOP_AT_STEP=str(step))
            return subprocess.Popen([TOOLS["importskins"], "table.csv"], cwd=root, env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

        def files(root):
            found = {}
            for folder in folders:
                for name in os.listdir(os.path.join(root, folder)):
                    path = os.path.join(root, folder, name)
                    found[os.path.join(folder, name)] = open(path, "rb").read() if os.path.isfile(path) else None
            return found

        def imported(root):
            shutil.rmtree(root, ignore_errors=True)
            for folder in folders:
                os.makedirs(os.path.join(root, folder))
            with open(os.path.join(root, "table.csv"), "w") as f:
                f.write("\n".join(rows) + "\n")
            process = importing(root)
            self.assertEqual(process.wait(timeout=300), 0, process.stderr.read())
            process.stderr.close()

        def killed(root, step):
            """An import stopped at the step, killed there; whether its set was decided."""
            imported(root)
            process = importing(root, step)
            _, status = os.waitpid(process.pid, os.WUNTRACED)
            self.assertTrue(os.WIFSTOPPED(status), "the import ended before it decided its set")
            process.kill()
            process.wait()
            process.stderr.close()
            return any(os.path.exists(os.path.join(root, folder, name, "forward"))
                       for folder in folders for name in os.listdir(os.path.join(root, folder)))

        decided_at = []

        def killed_half_in(root):
            """Killed with the first name of its decided set taken."""
            # The step that decides is found once: each step tried costs an
            # import and a killed run, too dear to walk again for each tree.
            if not decided_at or not killed(root, decided_at[0]):
                decided_at[:] = [next(step for step in itertools.count(1) if killed(root, step))]
            killed(root, decided_at[0] + 1)
            self.assertNotEqual(files(root), once, "one name taken")

        def finished(root, what):
            process = importing(root)
            _, err = process.communicate(timeout=300)
            self.assertEqual(process.returncode, 0, (what, err))
            self.assertIn(b"finished the commit a killed run had begun", err, what)
            self.assertEqual(files(root), thrice, what)
            clean(self, err, what)

        tree = os.path.join(WORK, "tree")
        other = os.path.join(WORK, "other")
        imported(tree)
        once = files(tree)
        for _ in range(2):
            process = importing(tree)
            process.communicate(timeout=300)
        thrice = files(tree)
        self.assertEqual(len(thrice), 6)

        if where == "copied":
            for order in (("tree", "copy"), ("copy", "tree")):
                killed_half_in(tree)
                shutil.rmtree(other, ignore_errors=True)
                subprocess.run(["cp", "-a", tree, other], check=True)
                for which in order:
                    finished(tree if which == "tree" else other, "the tree copied, %s run first" % order[0])
            return
        if where == "moved":
            killed_half_in(tree)
            shutil.rmtree(other, ignore_errors=True)
            os.rename(tree, other)
            finished(other, "the tree moved")
            return
        if where == "one folder copied alone":
            imported(other)
            killed_half_in(tree)
            lead = next(folder for folder in folders for name in os.listdir(os.path.join(tree, folder))
                        if os.path.exists(os.path.join(tree, folder, name, "forward")))
            shutil.rmtree(os.path.join(other, lead))
            subprocess.run(["cp", "-a", os.path.join(tree, lead), os.path.join(other, lead)], check=True)
            copied = files(other)
            for _ in range(2):
                process = importing(other)
                _, err = process.communicate(timeout=300)
                self.assertEqual(process.returncode, 1, err)
                self.assertRegex(err, b"left as the kill left it: its set has a share in .*/tree/Data/Historical/"
                                      b"\\w+, a folder this run does not hold, and names here still wait for their "
                                      b"files; .* by hand: its names then keep what they hold; no file was written")
                self.assertEqual(files(other), copied)
            finished(tree, "the first install")
            process = importing(other)
            _, err = process.communicate(timeout=300)
            self.assertEqual(process.returncode, 0, err)
            self.assertIn(b"finished the commit a killed run had begun", err)
            self.assertEqual({name: data for name, data in files(other).items() if name.startswith(lead)},
                             {name: data for name, data in thrice.items() if name.startswith(lead)})
            return

        if os.geteuid() != 0 or not shutil.which("mkntfs") or not shutil.which("ntfs-3g"):
            self.skipTest("no disk that keeps no modes can be mounted here")
        image = os.path.join(WORK, "disk.img")
        disk = os.path.join(WORK, "disk")
        spare = os.path.join(WORK, "spare")
        if not own_mount_namespace():
            self.skipTest("the test cannot have mounts of its own")
        mounted = {}

        def mount(img, at):
            subprocess.run(["truncate", "-s", "16M", img], check=True)
            if not os.path.exists(at):
                os.makedirs(at)
                subprocess.run(["mkntfs", "-F", "-q", "-f", img], check=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
            # The driver stays in the foreground, a child that a kill of the
            # test takes with it; mounted once the folder shows another device.
            unmounted = os.stat(at).st_dev
            driver = subprocess.Popen(["ntfs-3g", "-o", "no_detach", img, at], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
            while os.stat(at).st_dev == unmounted:
                if driver.poll() is not None:
                    self.skipTest("ntfs-3g cannot mount a disk image here")
                try:
                    driver.wait(timeout=0.01)
                except subprocess.TimeoutExpired:
                    pass
            mounted[at] = driver

        def unmount(at):
            subprocess.run(["umount", at], check=True)
            mounted.pop(at).wait()

        try:
            mount(image, disk)
            root = os.path.join(disk, "game")
            killed_half_in(root)
            if where == "copied from a disk without modes":
                shutil.rmtree(other, ignore_errors=True)
                subprocess.run(["cp", "-a", root, other], check=True)
                copied = files(other)
                stages = [os.path.join(other, folder, name) for folder in folders
                          for name in os.listdir(os.path.join(other, folder)) if name.startswith(".vorn-commit-")]
                self.assertEqual(len(stages), 2)
                for _ in range(2):
                    process = importing(other)
                    _, err = process.communicate(timeout=300)
                    self.assertEqual(process.returncode, 1, err)
                    # The line it ends with names both stages of the set.
                    ended = re.search(b": a name of a set a killed run had begun to give its files: others may write "
                                      b"in .*close them \\(chmod -R go-w ([^)]*)\\), and the next run finishes it; "
                                      b"no file was written\n$", err)
                    self.assertIsNotNone(ended, err)
                    self.assertEqual(sorted(os.path.join(other, name.decode()) for name in ended.group(1).split()),
                                     sorted(stages))
                    self.assertEqual(files(other), copied)
                    clean(self, err, "refused")
                subprocess.run(["chmod", "-R", "go-w"] + stages, check=True)
                finished(other, "copied from a disk without modes, then closed")
                return
            self.assertTrue(os.stat(os.path.join(root, folders[0])).st_mode & 0o002, "modes kept")
            finished(root, "on a disk that keeps no modes")
            killed_half_in(root)
            device = os.stat(root).st_dev
            # Mounts elsewhere on the machine take and give back device
            # numbers meanwhile: one more spare each time it comes back on its own.
            for count in range(8):
                unmount(disk)
                mount(os.path.join(WORK, "spare%d.img" % count), spare + str(count))
                mount(image, disk)
                if os.stat(root).st_dev != device:
                    break
            self.assertNotEqual(os.stat(root).st_dev, device)
            finished(root, "on that disk back on another device")
        finally:
            for at in reversed(list(mounted)):
                if subprocess.run(["umount", at]).returncode != 0:
                    subprocess.run(["umount", "-l", at])
                    mounted[at].kill()
                mounted.pop(at).wait()

    # A tool that made the folders leading to its output folder and then
    # cannot fill the disk leaves none of them: "--out new/deeper" on a full
    # disk leaves no "new".
    def test_a_full_disk_leaves_no_folder_the_tool_made(self):
        if os.geteuid() != 0 or not own_mount_namespace():
            self.skipTest("only root mounts a small disk")
        disk = os.path.join(WORK, "disk")
        os.makedirs(disk)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", disk], check=True)
        try:
            result = run("missionwrite", ["--data", DATA, "--out", os.path.join(disk, "new", "deeper")], env=self.env)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn(b"No space left on device; no file was written", result.stderr)
            self.assertEqual(os.listdir(disk), [])
            self.assertEqual(os.listdir(self.tmp), [])
        finally:
            subprocess.run(["umount", disk])

    # What a killed run of a tool left in its scratch folder is removed by the
    # tool's next run, which says so; the folder of a run still going, known
    # by its lock, stays.
    def test_the_next_run_removes_a_killed_runs_scratch_folder(self):
        dead = os.path.join(self.tmp, "scriptcheck-Dead01")
        live = os.path.join(self.tmp, "scriptcheck-Live01")
        for folder in (dead, live):
            os.makedirs(os.path.join(folder, "Vorn"))
            open(os.path.join(folder, ".held"), "w").close()
            open(os.path.join(folder, "Vorn", "prefs.dat"), "w").close()
        holder = os.open(live, os.O_RDONLY)
        try:
            fcntl.flock(holder, fcntl.LOCK_EX)
            result = run("scriptcheck", ["--data", DATA], env=self.env)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn(("scriptcheck: %s: removed, a scratch folder a killed run left\n" % dead).encode(),
                          result.stderr)
            self.assertEqual(os.listdir(self.tmp), ["scriptcheck-Live01"])
        finally:
            os.close(holder)
        shutil.rmtree(live)


if __name__ == "__main__":
    if sys.argv[1:] == ["--list"]:
        # One CTest test a method, so that each has its own time limit.
        for case in unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__]):
            for test in case:
                print(test.id().split(".", 1)[1])
        sys.exit(0)
    unittest.main()
