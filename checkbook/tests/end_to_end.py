#!/usr/bin/python3
"""Starts the real kobel under Xvfb with its own HOME, configuration and TMP
directories and drives it by keys through xdotool, as a person would: a first start
and quit, New with an opening balance, the files on disk read by python3-dbfread and
Perl's XBase::Index, and a restart that reopens the checkbook."""

import csv
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None  # set from the command line
TIMEOUT = 45.0


# Holds an index file's write byte (the engine's lock for the writers of that index)
# until its standard input closes; prints "held" once it has it.
HOLD_WRITE_BYTE = """
import fcntl, os, struct, sys
fd = os.open(sys.argv[1], os.O_RDWR)
byte = struct.pack("hh4xqqi4x", fcntl.F_WRLCK, os.SEEK_SET, (1 << 62) - 16, 1, 0)
fcntl.fcntl(fd, fcntl.F_OFD_SETLK, byte)
print("held", flush=True)
sys.stdin.read()
"""


def wait_for(predicate, what, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


class Display:
    """A private X server; -displayfd picks a free display number."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()
        self.bind_typed_characters()

    def bind_typed_characters(self):
        """Gives the characters the tests type beyond ASCII keys of their own. Without
        them xdotool binds a spare key for each character and takes it back at once,
        and a program that reads the keyboard map after that sees nothing typed."""
        if shutil.which("xmodmap") is None:
            return
        env = dict(os.environ, DISPLAY=self.name)
        table = subprocess.run(["xmodmap", "-pke"], env=env, capture_output=True, text=True,
                               timeout=TIMEOUT).stdout.splitlines()
        spare = [line.split()[1] for line in table if len(line.split()) == 3]
        for keycode, keysym in zip(spare, ("eacute", "udiaeresis", "onehalf")):
            subprocess.run(["xmodmap", "-e", "keycode %s = %s" % (keycode, keysym)], env=env,
                           timeout=TIMEOUT, check=True)

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)


class EndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("Xvfb", "xdotool"):
            if shutil.which(tool) is None:
                raise RuntimeError(tool + " is missing: scripts/setup installs it")
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kobel-e2e-")
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.root, "config")
        self.tmp = os.path.join(self.root, "tmp")
        self.books = os.path.join(self.root, "books")
        for directory in (self.home, self.config, self.tmp, self.books):
            os.mkdir(directory)
        self.program = None

    def tearDown(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    # -- driving the program ------------------------------------------------------

    def environment(self):
        env = {key: value for key, value in os.environ.items() if not key.startswith("QT_")}
        env.update(HOME=self.home, XDG_CONFIG_HOME=self.config, TMP=self.tmp, TMPDIR=self.tmp,
                   DISPLAY=self.display.name, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        env.pop("XDG_RUNTIME_DIR", None)
        return env

    def xdotool(self, *arguments):
        result = subprocess.run(["xdotool", *arguments], env=self.environment(),
                                capture_output=True, text=True, timeout=TIMEOUT)
        return result.stdout.split()

    def window_named(self, title):
        """The visible window whose title is exactly `title`, once it is there."""
        pattern = "^" + title.replace("/", "\\/").replace(".", "\\.") + "$"
        return wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", pattern),
                        "a window titled " + title)[0]

    def gone(self, title):
        """Waits until no visible window is titled `title`."""
        pattern = "^" + title.replace("/", "\\/").replace(".", "\\.") + "$"
        wait_for(lambda: not self.xdotool("search", "--onlyvisible", "--name", pattern),
                 "the window " + title + " to close")

    def box_over(self, main, title):
        """The message box titled like its owner, once it is there."""
        pattern = "^" + title.replace("/", "\\/").replace(".", "\\.") + "$"
        return wait_for(lambda: [w for w in self.xdotool("search", "--onlyvisible", "--name",
                                                          pattern) if w != main],
                        "a box over " + title)[0]

    def keys(self, window, *keys):
        self.xdotool("windowfocus", "--sync", window)
        time.sleep(0.2)
        self.xdotool("key", "--delay", "50", *keys)

    def type(self, window, text):
        self.xdotool("windowfocus", "--sync", window)
        time.sleep(0.2)
        self.xdotool("type", "--delay", "30", text)

    def start(self):
        self.errors = os.path.join(self.root, "program-errors.txt")
        with open(self.errors, "ab") as errors:
            self.program = subprocess.Popen([PROGRAM], env=self.environment(), cwd=self.home,
                                            stdout=subprocess.DEVNULL, stderr=errors)

    def ended(self):
        """Waits for the program to end; it must end well."""
        status = self.program.wait(timeout=TIMEOUT)
        with open(self.errors, "rb") as errors:
            self.assertEqual(status, 0, errors.read().decode(errors="replace")[-3000:])

    def quit(self, window):
        self.keys(window, "F3")
        self.ended()

    def profile(self):
        with open(os.path.join(self.config, "kobel", "KOBEL.INI"), "rb") as profile:
            return profile.read().decode("latin-1")

    def new_checkbook(self, main, path, balance):
        self.keys(main, "ctrl+n")
        dialog = self.window_named("New Checkbook")
        self.type(dialog, path)
        self.keys(dialog, "Return")
        entry = self.window_named("Enter Balance")
        self.type(entry, balance)
        self.keys(entry, "Return")

    def start_with_new_checkbook(self, name, balance):
        """Starts the program and makes a new checkbook; its descriptor, the main
        window's title and the main window."""
        self.start()
        main = self.window_named("Kobel/2")
        descriptor = os.path.join(self.books, name)
        title = "Kobel/2 - " + descriptor
        self.new_checkbook(main, descriptor, balance)
        return descriptor, title, self.window_named(title)

    def transaction(self, main, command, fields):
        """Opens the transaction dialog by its key and fills the entries in tab order
        (number, date, payee, amount, memo; None leaves one as it is), then OK."""
        self.keys(main, command)
        dialog = self.window_named("Add Transaction")
        first = True
        for text in fields:
            if not first:
                self.keys(dialog, "Tab")  # a tabbed-into entry has its text selected
            if text is not None:
                if first:
                    self.keys(dialog, "ctrl+a")
                self.type(dialog, text)
            first = False
        self.keys(dialog, "Return")
        self.gone("Add Transaction")

    # -- the checks ---------------------------------------------------------------

    def test_first_start_then_quit_remembers_no_checkbook(self):
        self.start()
        main = self.window_named("Kobel/2")
        self.quit(main)
        self.assertIn("CHECKBOOK=qzpmmpqz", self.profile())

    def test_new_checkbook_is_written_and_reopened(self):
        self.start()
        main = self.window_named("Kobel/2")
        descriptor = os.path.join(self.books, "HOME.KBK")
        self.new_checkbook(main, descriptor, "100")
        main = self.window_named("Kobel/2 - " + descriptor)
        self.quit(main)

        self.assertEqual(sorted(os.listdir(self.books)),
                         ["HOM1.NDX", "HOM2.NDX", "HOM3.NDX", "HOME.DBF", "HOME.KBK"])
        self.assertIn("CHECKBOOK=" + descriptor, self.profile())
        self.check_table(os.path.join(self.books, "HOME.DBF"))
        self.check_index(os.path.join(self.books, "HOM1.NDX"), "!!Opening Balance")

        self.start()
        main = self.window_named("Kobel/2 - " + descriptor)
        self.quit(main)

    def test_termination_signal_closes_as_the_window_does(self):
        self.start()
        main = self.window_named("Kobel/2")
        descriptor = os.path.join(self.books, "WORK.KBK")
        self.new_checkbook(main, descriptor, "5")
        self.window_named("Kobel/2 - " + descriptor)
        self.program.send_signal(signal.SIGTERM)
        self.ended()
        self.assertIn("CHECKBOOK=" + descriptor, self.profile())

    def test_transactions_sort_and_reconciliation(self):
        descriptor, title, main = self.start_with_new_checkbook("HOME.KBK", "100")
        self.transaction(main, "ctrl+x", ["1001", "03/02/2024", "Power", "40", "February"])
        self.transaction(main, "ctrl+x", [None, "03/05/2024", "Water", "15"])  # 1002 preset
        self.transaction(main, "alt+d", [None, "03/15/2024", "Salary", "500"])
        self.transaction(main, "ctrl+w", [None, "03/18/2024", "Cash", "60"])
        # Number order: Salary, Cash, the opening balance (no numbers), then 1001, 1002.
        self.keys(main, "ctrl+Home", "Down", "ctrl+v")
        self.keys(self.box_over(main, title), "y")
        self.gone_box(main, title)
        self.keys(main, "ctrl+End", "ctrl+r")
        self.keys(self.box_over(main, title), "y")
        self.gone_box(main, title)
        self.keys(main, "ctrl+Home", "ctrl+e")
        dialog = self.window_named("Add Transaction")
        self.keys(dialog, "Tab", "Tab", "Tab")
        self.type(dialog, "550")
        self.keys(dialog, "Return")
        self.gone("Add Transaction")
        self.keys(main, "alt+t")
        # Reconcile: the uncleared Salary comes first, before check 1001; clear it.
        self.keys(main, "alt+r")
        entry = self.window_named("Enter Balance")
        self.type(entry, "1500")
        self.keys(entry, "Return")
        reconcile = self.window_named("Kobel/2 - Reconcile Account")
        self.keys(reconcile, "ctrl+Home", "ctrl+c", "F3")
        self.gone("Kobel/2 - Reconcile Account")
        self.quit(self.window_named(title))

        self.assertEqual([name for name in os.listdir(self.tmp) if name.startswith("kobel")], [])
        lines = self.descriptor_lines(descriptor)
        self.assertIn("sort=\\x02\\x00", lines)
        self.assertIn("check=\\xeb\\x03", lines)  # 1003 follows the preset 1002
        rows, deleted = self.read_table(os.path.join(self.books, "HOME.DBF"))
        want = [(None, "!!Opening Balance", 100.0, "", "X"),
                (1001, "Power", -40.0, "February", ""),
                (0, "Salary", 550.0, "", "X"),
                (0, "*VOID*", 0.0, "Cash", "X")]
        self.assertEqual([(r["NUM"], r["PAYEE"], r["AMT"], r["MEMO"], r["CLEAR"]) for r in rows],
                         want)
        self.assertEqual([str(r["DATE"]) for r in rows[1:]],
                         ["2024-03-02", "2024-03-15", "2024-03-18"])
        self.assertEqual([(r["NUM"], r["PAYEE"], r["AMT"]) for r in deleted],
                         [(1002, "Water", -15.0)])
        payees = self.index_keys(os.path.join(self.books, "HOM1.NDX"))
        self.assertEqual([(key.rstrip(), recno) for key, recno in payees],
                         [("!!Opening Balance", "1"), ("*VOID*", "5"), ("Power", "2"),
                          ("Salary", "4"), ("Water", "3")])
        dates = self.index_keys(os.path.join(self.books, "HOM2.NDX"))
        self.assertEqual([recno for key, recno in dates], ["2", "3", "4", "5", "1"])

    def test_exports_and_clones(self):
        descriptor, title, main = self.start_with_new_checkbook("HOME.KBK", "100")
        self.transaction(main, "ctrl+x", ["101", "03/02/2024", "Power, Inc.", "40.5", "Feb"])
        self.transaction(main, "alt+d", [None, "03/15/2024", "Salary", "500"])
        # File > Export by the menu's keys; "c" is both Comma and Clone, so Return picks it.
        exports = [(("alt+f", "e", "d"), "out.dbf"), (("alt+f", "e", "l"), "out.wk1"),
                   (("alt+f", "e", "c", "Return"), "out.txt")]
        for keys, name in exports:
            self.keys(main, *keys)
            self.answer_file_dialog("Export Checkbook", os.path.join(self.books, name))
            self.dismiss_box(main)
        for keys, name in (("ctrl+c", "ALL.KBK"), ("alt+c", "OPEN.KBK")):
            self.keys(main, keys)
            self.answer_file_dialog("Clone to", os.path.join(self.books, name))
            self.dismiss_box(main)
        self.quit(self.window_named(title))

        self.assertEqual([name for name in os.listdir(self.tmp) if name.startswith("kobel")], [])
        want = [(None, "!!Opening Balance", 100.0, "X"), (101, "Power, Inc.", -40.5, ""),
                (0, "Salary", 500.0, "")]
        rows, _ = self.read_table(os.path.join(self.books, "out.dbf"))
        self.assertEqual([(r["NUM"], r["PAYEE"], r["AMT"], r["CLEAR"]) for r in rows], want)
        with open(os.path.join(self.books, "out.txt"), newline="") as text:
            lines = list(csv.reader(text))
        self.assertEqual(lines[0], ["Number", "Date", "Payee", "Amount", "Memo", "Cleared"])
        self.assertEqual(lines[2], ["101", "03/02/2024", "Power, Inc.", "-40.50", "Feb", ""])
        self.assertEqual(len(lines), 4)
        converted = os.path.join(self.root, "wk1.csv")
        subprocess.run(["ssconvert", os.path.join(self.books, "out.wk1"), converted],
                       env=dict(self.environment(), DISPLAY=""), capture_output=True, check=True)
        with open(converted, newline="") as sheet:
            cells = list(csv.reader(sheet))
        self.assertEqual([(r[0], r[2], round(float(r[3]), 2)) for r in cells[1:]],
                         [("0", "!!Opening Balance", 100.0), ("101", "Power, Inc.", -40.5),
                          ("0", "Salary", 500.0)])
        # The register's order is the number index's: Salary (0), the opening row, 101.
        rows, _ = self.read_table(os.path.join(self.books, "ALL.DBF"))
        self.assertEqual([r["PAYEE"] for r in rows], ["Salary", "!!Opening Balance", "Power, Inc."])
        rows, _ = self.read_table(os.path.join(self.books, "OPEN.DBF"))
        self.assertEqual([(r["NUM"], r["PAYEE"], r["AMT"], r["CLEAR"]) for r in rows],
                         [(0, "Salary", 500.0, ""), (101, "Power, Inc.", -40.5, ""),
                          (0, "!!Offset Transaction", 100.0, "X")])
        perl = subprocess.run(["/usr/bin/perl", "-MXBase", "-e",
                               "$t = XBase->new($ARGV[0]) or die XBase->errstr;"
                               " print $t->last_record + 1, \"\\n\"",
                               os.path.join(self.books, "OPEN.DBF")],
                              capture_output=True, text=True, check=True)
        self.assertEqual(perl.stdout, "3\n")

    def test_a_two_digit_year_is_refused(self):
        descriptor, title, main = self.start_with_new_checkbook("HOME.KBK", "100")
        self.transaction(main, "ctrl+x", ["101", "03/15/24", "Power", "40"])
        box = self.box_over(main, "Kobel/2")
        self.assertEqual(self.xdotool("getwindowname", box), ["Kobel/2"])
        self.dismiss_box(main)
        self.transaction(main, "ctrl+x", ["101", "03/15/2024", "Power", "40"])
        self.quit(self.window_named(title))
        rows, _ = self.read_table(os.path.join(self.books, "HOME.DBF"))
        self.assertEqual([(r["PAYEE"], r["DATE"]) for r in rows[1:]], [("Power", "2024-03-15")])

    def holding_the_write_byte(self, index, act):
        """Runs `act` while a helper process holds the index's write byte."""
        holder = subprocess.Popen(["/usr/bin/python3", "-c", HOLD_WRITE_BYTE,
                                   os.path.join(self.books, index)],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(holder.stdout.readline(), "held\n")
            act()
        finally:
            holder.stdin.close()
            holder.wait(timeout=TIMEOUT)
            holder.stdout.close()

    def test_changes_refused_by_a_held_payee_index_change_nothing(self):
        descriptor, title, main = self.start_with_new_checkbook("HOME.KBK", "100")
        table = os.path.join(self.books, "HOME.DBF")

        def refused_add():
            self.transaction(main, "ctrl+x", ["101", "03/15/2024", "Power", "40"])
            self.dismiss_box(main)  # after the engine's wait for the byte
        self.holding_the_write_byte("HOM1.NDX", refused_add)
        self.assertEqual([r["PAYEE"] for r in self.read_table(table)[0]], ["!!Opening Balance"])
        # Typed again once the byte is free: one row.
        self.transaction(main, "ctrl+x", ["101", "03/15/2024", "Power", "40"])

        def refused_edit():
            self.keys(main, "ctrl+End", "ctrl+e")
            dialog = self.window_named("Add Transaction")
            self.keys(dialog, "Tab", "Tab")
            self.type(dialog, "Aqua")
            self.keys(dialog, "Return")
            self.gone("Add Transaction")
            self.dismiss_box(main)
        self.holding_the_write_byte("HOM1.NDX", refused_edit)
        self.quit(self.window_named(title))
        rows, _ = self.read_table(table)
        self.assertEqual([r["PAYEE"] for r in rows], ["!!Opening Balance", "Power"])
        payees = self.index_keys(os.path.join(self.books, "HOM1.NDX"))
        self.assertEqual([(key.rstrip(), recno) for key, recno in payees],
                         [("!!Opening Balance", "1"), ("Power", "2")])
        for index in ("HOM2.NDX", "HOM3.NDX"):
            self.assertEqual(sorted(recno for _, recno in
                                    self.index_keys(os.path.join(self.books, index))),
                             ["1", "2"], index)

    def test_worksheet_labels_read_back_in_their_characters(self):
        descriptor, title, main = self.start_with_new_checkbook("HOME.KBK", "100")
        self.transaction(main, "ctrl+x", ["101", "03/02/2024", "Café Müller", "40.5", "½ off"])
        self.keys(main, "alt+f", "e", "l")
        self.answer_file_dialog("Export Checkbook", os.path.join(self.books, "out.wk1"))
        self.dismiss_box(main)
        self.quit(self.window_named(title))
        converted = os.path.join(self.root, "wk1.csv")
        subprocess.run(["ssconvert", os.path.join(self.books, "out.wk1"), converted],
                       env=dict(self.environment(), DISPLAY=""), capture_output=True, check=True)
        with open(converted, newline="", encoding="utf-8") as sheet:
            cells = list(csv.reader(sheet))
        self.assertEqual([(r[0], r[2], r[4]) for r in cells[1:]],
                         [("0", "!!Opening Balance", ""), ("101", "Café Müller", "½ off")])

    def test_without_tmp_temporary_files_stay_out_of_the_program_and_current_directory(self):
        environment = self.environment()
        del environment["TMP"]
        self.errors = os.path.join(self.root, "program-errors.txt")
        with open(self.errors, "ab") as errors:
            self.program = subprocess.Popen([PROGRAM], env=environment, cwd=self.home,
                                            stdout=subprocess.DEVNULL, stderr=errors)
        main = self.window_named("Kobel/2")
        descriptor = os.path.join(self.books, "HOME.KBK")
        title = "Kobel/2 - " + descriptor
        self.new_checkbook(main, descriptor, "100")
        main = self.window_named(title)
        self.keys(main, "alt+r")
        entry = self.window_named("Enter Balance")
        self.type(entry, "100")
        self.keys(entry, "Return")
        reconcile = self.window_named("Kobel/2 - Reconcile Account")
        program_directory = os.path.dirname(os.path.realpath(PROGRAM))
        made = lambda directory: [n for n in os.listdir(directory) if n.startswith("kobel-")]
        self.assertEqual(len(made(self.tmp)), 1)  # TMPDIR's
        self.assertEqual(made(self.home), [])
        self.assertEqual(made(program_directory), [])
        self.keys(reconcile, "F3")
        self.gone("Kobel/2 - Reconcile Account")
        self.quit(self.window_named(title))
        self.assertEqual(made(self.tmp), [])

    def answer_file_dialog(self, title, path):
        dialog = self.window_named(title)
        self.type(dialog, path)
        self.keys(dialog, "Return")
        self.gone(title)

    def dismiss_box(self, main):
        """Closes the box titled "Kobel/2" that a command shows over the main window."""
        self.keys(self.box_over(main, "Kobel/2"), "Return")
        self.gone_box(main, "Kobel/2")

    def gone_box(self, main, title):
        pattern = "^" + title.replace("/", "\\/").replace(".", "\\.") + "$"
        wait_for(lambda: [w for w in self.xdotool("search", "--onlyvisible", "--name", pattern)
                          if w != main] == [], "the box over " + title + " to close")

    @staticmethod
    def descriptor_lines(path):
        """The descriptor's lines, as the profile format writes them (\\xNN escapes)."""
        with open(path, "rb") as descriptor:
            return descriptor.read().decode("latin-1").splitlines()

    def read_table(self, path):
        script = ("import dbfread, sys, json\n"
                  "t = dbfread.DBF(sys.argv[1])\n"
                  "conv = lambda r: {k: (str(v) if k == 'DATE' else v) for k, v in r.items()}\n"
                  "print(json.dumps([conv(r) for r in t]))\n"
                  "print(json.dumps([conv(r) for r in t.deleted]))\n")
        out = subprocess.run(["/usr/bin/python3", "-c", script, path], capture_output=True,
                             text=True, check=True).stdout.splitlines()
        import json
        return json.loads(out[0]), json.loads(out[1])

    def index_keys(self, path):
        script = ("$i = XBase::Index->new($ARGV[0]) or die XBase::Index->errstr;"
                  " $i->prepare_select; while (my @d = $i->fetch) { print join(\"\\t\", @d), \"\\n\" }")
        out = subprocess.run(["/usr/bin/perl", "-MXBase::Index", "-e", script, path],
                             capture_output=True, text=True, check=True).stdout.splitlines()
        return [tuple(line.split("\t")) for line in out]

    def check_table(self, path):
        script = ("import dbfread, sys\n"
                  "t = dbfread.DBF(sys.argv[1])\n"
                  "print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields])\n"
                  "print([dict(r) for r in t])\n")
        out = subprocess.run(["/usr/bin/python3", "-c", script, path], capture_output=True,
                             text=True, check=True).stdout.splitlines()
        self.assertEqual(out[0], "[('NUM', 'N', 6, 0), ('DATE', 'D', 8, 0), ('PAYEE', 'C', 240, 0), "
                                 "('AMT', 'N', 9, 2), ('MEMO', 'C', 80, 0), ('CLEAR', 'C', 1, 0)]")
        self.assertIn("'PAYEE': '!!Opening Balance'", out[1])
        self.assertIn("'AMT': 100.0", out[1])
        self.assertIn("'CLEAR': 'X'", out[1])

    def check_index(self, path, first_key):
        script = ("$i = XBase::Index->new($ARGV[0]) or die XBase::Index->errstr;"
                  " $i->prepare_select; while (my @d = $i->fetch) { print \"@d\\n\" }")
        out = subprocess.run(["/usr/bin/perl", "-MXBase::Index", "-e", script, path],
                             capture_output=True, text=True, check=True).stdout.splitlines()
        self.assertEqual(len(out), 1)
        self.assertTrue(out[0].startswith(first_key), out[0])
        self.assertTrue(out[0].endswith(" 1"), out[0])

    # -- the window: title, desktop, signals, focus and the cursor ------------------

    def program_windows(self):
        """The program's visible top-level windows with their titles."""
        found = self.xdotool("search", "--onlyvisible", "--pid", str(self.program.pid))
        names = []
        for window in found:
            result = subprocess.run(["xdotool", "getwindowname", window], env=self.environment(),
                                    capture_output=True, text=True)
            if result.returncode == 0:
                names.append((window, result.stdout.rstrip("\n")))
        return names

    def answer_at_start(self, title):
        """Answers the box with this title that the program shows before its window."""
        box = wait_for(lambda: [w for w, name in self.program_windows() if name == title],
                       "a box titled " + repr(title))[0]
        # No window of the program is active yet: a click makes the box take the keys.
        self.xdotool("mousemove", "--window", box, "5", "5", "click", "1")
        self.keys(box, "Return")
        wait_for(lambda: box not in [w for w, name in self.program_windows()], "the box to close")

    def test_failed_reopen_leaves_the_title_empty(self):
        os.makedirs(os.path.join(self.config, "kobel"))
        with open(os.path.join(self.config, "kobel", "KOBEL.INI"), "w") as profile:
            profile.write("#Kobel/2 profile 1\n[Kobel]\nCHECKBOOK=" +
                          os.path.join(self.books, "GONE.KBK") + "\n#end\n")
        self.start()
        # The descriptor's box is titled as its owner, the main window, which has no title
        # yet; the program's own box follows.
        self.answer_at_start("")
        self.answer_at_start("Kobel/2")
        windows = wait_for(self.program_windows, "the main window")
        self.assertEqual([name for window, name in windows], [""])
        self.quit(windows[0][0])
        self.assertIn("CHECKBOOK=qzpmmpqz", self.profile())

    def test_without_a_desktop_the_program_says_so(self):
        env = {key: value for key, value in self.environment().items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY") and not key.startswith("QT_")}
        run_script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                  "scripts", "run")
        for command in ([PROGRAM], [run_script]):
            result = subprocess.run(command, env=env, cwd=self.home, capture_output=True,
                                    text=True, timeout=TIMEOUT)
            self.assertNotEqual(result.returncode, 0, command)
            self.assertEqual(result.stdout, "", command)
            lines = result.stderr.splitlines()
            self.assertEqual(len(lines), 1, result.stderr)
            self.assertIn("needs a graphical desktop session", lines[0])

    def reconcile_window(self, main, balance):
        self.keys(main, "alt+r")
        entry = self.window_named("Enter Balance")
        self.type(entry, balance)
        self.keys(entry, "Return")
        return self.window_named("Kobel/2 - Reconcile Account")

    def checks(self, main, payees):
        """Adds checks 1001, 1002, ... to these payees, 10.00 each."""
        first = True
        for payee in payees:
            self.transaction(main, "ctrl+x", ["1001" if first else None, "03/02/2024", payee, "10"])
            first = False

    def test_termination_signal_with_the_reconcile_window_open(self):
        descriptor, title, main = self.start_with_new_checkbook("HOME.KBK", "100")
        self.checks(main, ["Power"])
        self.reconcile_window(main, "90")
        # The reconcile window's temporary index is there while it is open.
        self.assertTrue([name for name in os.listdir(self.tmp) if name.startswith("kobel")])
        self.program.send_signal(signal.SIGTERM)
        self.ended()
        self.assertIn("CHECKBOOK=" + descriptor, self.profile())
        self.assertEqual([name for name in os.listdir(self.tmp) if name.startswith("kobel")], [])
        rows, _ = self.read_table(os.path.join(self.books, "HOME.DBF"))
        self.assertEqual([(r["PAYEE"], r["CLEAR"]) for r in rows],
                         [("!!Opening Balance", "X"), ("Power", "")])

    def test_reconcile_list_takes_the_arrow_keys_at_once_and_after_a_clear(self):
        descriptor, title, main = self.start_with_new_checkbook("HOME.KBK", "100")
        self.checks(main, ["Power", "Water", "Gas"])
        reconcile = self.reconcile_window(main, "80")
        # The list opens with the cursor on check 1001; Down moves it before the first
        # Clear, and again after it.
        self.keys(reconcile, "Down", "ctrl+c", "Down", "ctrl+c", "F3")
        self.gone("Kobel/2 - Reconcile Account")
        self.quit(self.window_named(title))
        rows, _ = self.read_table(os.path.join(self.books, "HOME.DBF"))
        self.assertEqual([(r["PAYEE"], r["CLEAR"]) for r in rows],
                         [("!!Opening Balance", "X"), ("Power", ""), ("Water", "X"),
                          ("Gas", "X")])

    def test_commands_act_on_the_row_that_shows_the_cursor(self):
        descriptor, title, main = self.start_with_new_checkbook("HOME.KBK", "100")
        self.transaction(main, "ctrl+x", ["1001", "03/02/2024", "Power", "40"])
        self.transaction(main, "alt+d", [None, "03/15/2024", "Salary", "500"])
        self.transaction(main, "ctrl+x", [None, "03/05/2024", "Water", "15"])
        self.transaction(main, "ctrl+x", [None, "03/06/2024", "Gas", "10"])
        # The row just added holds the cursor: Void acts on Gas, the last in number order.
        self.keys(main, "ctrl+v")
        self.keys(self.box_over(main, title), "y")
        self.gone_box(main, title)
        # Sort > Payee puts the cursor on the first row (the opening balance); two rows
        # down, past the voided Gas, is Power.
        self.keys(main, "alt+p", "Down", "Down", "ctrl+v")
        self.keys(self.box_over(main, title), "y")
        self.gone_box(main, title)
        self.quit(self.window_named(title))
        rows, _ = self.read_table(os.path.join(self.books, "HOME.DBF"))
        self.assertEqual([(r["NUM"], r["PAYEE"], r["MEMO"], r["CLEAR"]) for r in rows],
                         [(None, "!!Opening Balance", "", "X"), (1001, "*VOID*", "Power", "X"),
                          (0, "Salary", "", ""), (1002, "Water", "", ""),
                          (1003, "*VOID*", "Gas", "X")])


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
