#!/usr/bin/env python3
"""Every way a user quits the real program ends it cleanly: exit status 0
within a bound, never a signal; the un-REGISTER sent when logged in; the
single-instance lock and socket gone; the database whole and holding the
account that logged in.

The boxes hold the keyboard, so a user may answer the Quit confirmation with
Return or the keypad's Enter as well as with a click on OK, logged in or on
the log-in page, and may quit from the tray menu with the mouse or the
keyboard. The program takes the quit on the key's press; the key comes up
while the program ends, as a key held a tenth of a second does against a
server that answers at once. Here the fake SIP server leaves the
un-REGISTER unanswered, so that logged in the program surely still waits
out its bound when the key comes up (once the un-REGISTER has been sent):
the release is then still to be delivered when the window and its QML
engine go. Not logged in, the key is held until the program has ended. The
window stands still meanwhile, and a user may click on it again: the
clicks wait too, and must do no harm either. Escape or Cancel on the
confirmation first must leave the program running and registered.

Each case starts the fakes and the program afresh, with a profile of its own
(HOME, XDG folders), and drives it with xdotool in the harness's private
Xvfb; all traffic stays on 127.0.29.x."""

import glob
import os
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ["ZK_SOURCE_DIR"], "tests", "harness"))
import drive  # noqa: E402
from drive import (CALL_BUTTON, Window, answer_box, green, log_in, wait_for, wait_log_in_form,  # noqa: E402
                   xdo)
import program  # noqa: E402
from program import PASSWORD, USER, FakeSip, Service  # noqa: E402

TOP = tempfile.mkdtemp(prefix="quit.", dir=os.environ.get("ZK_TEST_TMP"))
# How long the program may take to end once the quit is taken: the
# un-REGISTER's own bound is 2 s.
END_BOUND = 30

MENU_BUTTON, MENU_PLACE = (17, 575), (40, 445, 6, 123)
# The page menu's rows, logged in and on the log-in page.
MENU_ROWS = {"logout": (40, 468), "quit": (40, 517), "login-quit": (40, 503)}
# The confirmation's Cancel face at rest and its two buttons: the shell's
# box (quit, log-out) and the log-in page's smaller one.
BOXES = {
    "shell": {"face": (190, 445, 136, 255), "ok": (63, 464), "cancel": (195, 464)},
    "login": {"face": (190, 345, 136, 255), "ok": (63, 364), "cancel": (195, 364)},
}

# Clicks on a window that seems to take no notice: OK again, a key of the
# pad, OK.
STILL_CLICKS = [BOXES["shell"]["ok"], (130, 300), BOXES["shell"]["ok"]]

# where: logged in, on the log-in page (before any log-in or after a
# log-out), or the tray menu (logged in). first: how the box is answered before the quit
# that counts (the program must stay). answer: the key held, or "click".
# clicks: the user clicks on after the quit has been taken.
CASES = [
    {"name": "logged in, Return", "where": "logged", "answer": "Return"},
    {"name": "logged in, keypad Enter", "where": "logged", "answer": "KP_Enter"},
    {"name": "logged in, click on OK", "where": "logged", "answer": "click"},
    {"name": "logged in, Escape, then Return", "where": "logged", "first": "Escape", "answer": "Return"},
    {"name": "logged in, Return, clicks while it leaves", "where": "logged", "answer": "Return",
     "clicks": True},
    {"name": "logged in, click on OK, clicks while it leaves", "where": "logged", "answer": "click",
     "clicks": True},
    {"name": "log-in page, Return", "where": "login", "answer": "Return"},
    {"name": "log-in page, keypad Enter", "where": "login", "answer": "KP_Enter"},
    {"name": "log-in page, click on OK", "where": "login", "answer": "click"},
    {"name": "log-in page, Cancel, then Return", "where": "login", "first": "cancel", "answer": "Return"},
    {"name": "log-in page after a log-out, Return", "where": "logged-out", "answer": "Return"},
    {"name": "tray menu, Up and Return", "where": "tray", "answer": "Return"},
    {"name": "tray menu, click on Quit", "where": "tray", "answer": "click"},
]


class Case:
    def __init__(self, case, index):
        self.case = case
        self.work = os.path.join(TOP, str(index))
        self.dirs = {d: os.path.join(self.work, d) for d in ("home", "config", "data", "cache", "runtime")}
        for d in self.dirs.values():
            os.makedirs(d, mode=0o700)
        with open(os.path.join(self.dirs["home"], ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")

    def log(self):
        return program.program_log(self.work, "quit")

    def unregisters(self):
        return [r for r in self.sip.requests("REGISTER") if ["expires", "0"] in r.get("headers", [])]

    def run(self):
        case, where = self.case, self.case["where"]
        logged = where in ("logged", "tray")
        self.sip = FakeSip(self.work, "127.0.29.20", "--silent-unregister")
        service = Service(self.work, "127.0.29.10", self.sip)
        env = service.env(HOME=self.dirs["home"], XDG_CONFIG_HOME=self.dirs["config"],
                          XDG_DATA_HOME=self.dirs["data"], XDG_CACHE_HOME=self.dirs["cache"],
                          XDG_RUNTIME_DIR=self.dirs["runtime"])
        self.prog = prog = program.run_program(self.work, env, "quit")
        found = wait_for("the main window", lambda: program.main_window(prog.pid), alive=prog)
        self.win = win = Window(found[0])

        if where == "login":
            wait_log_in_form(win)
        else:
            log_in(win, USER, PASSWORD)
            wait_for("the registration", lambda: self.sip.requests("REGISTER"), alive=prog)
            wait_for("the dial page", lambda: "current page: dialPage" in self.log(), alive=prog)
            win.wait_pixel("the pad's green call button", *CALL_BUTTON, green)
            win.wait_rest("the dial page")
        if where == "logged-out":
            self.open_box("logout", "shell")
            xdo("key", "Return")
            wait_for("the log-in page again", lambda: self.log().count("current page: loginPage") >= 2,
                     alive=prog)
            wait_log_in_form(win, "the log-in page again")
            win.wait_rest("the log-in page")

        if where == "tray":
            self.quit_from_tray()
        else:
            row, box = ("quit", "shell") if where == "logged" else ("login-quit", "login")
            if case.get("first"):
                self.open_box(row, box)
                if case["first"] == "cancel":
                    answer_box(win, BOXES[box]["face"], BOXES[box]["cancel"])
                else:
                    xdo("key", case["first"])
                    self.wait_box_gone(box)
                if box == "login":
                    wait_log_in_form(win, "the log-in form, the box gone")
                win.wait_rest("the page after the box")
                assert prog.poll() is None, "the program ended (%s) on %s" % (drive.ended(prog),
                                                                              case["first"])
                assert not self.unregisters(), "un-REGISTER sent on %s" % case["first"]
            self.open_box(row, box)
            if case["answer"] == "click":
                answer_box(win, BOXES[box]["face"], BOXES[box]["ok"],
                           self.unregisters if logged else lambda: prog.poll() is not None)
            else:
                self.hold(case["answer"], logged)
        if case.get("clicks"):
            # The window stands still while the program leaves the SIP
            # server: a user clicks OK again, and the pad.
            win.clicks(STILL_CLICKS, pause=0.1)

        wait_for("the program's end", lambda: prog.poll() is not None, timeout=END_BOUND)
        assert prog.returncode == 0, "the program ended with %s" % drive.ended(prog)
        if logged:
            assert self.unregisters(), "no un-REGISTER reached the SIP server"
        self.check_left_behind()

    def open_box(self, row, box):
        # A click on the menu button while a box before still goes is
        # swallowed (what comes or goes takes no click): clicked again then.
        for attempt in range(3):
            self.win.click(*MENU_BUTTON)
            try:
                self.win.wait_in_place("the page menu", MENU_PLACE, timeout=10)
                break
            except AssertionError:
                if attempt == 2:
                    raise
        self.win.wait_rest("the page menu")
        self.win.click(*MENU_ROWS[row])
        self.win.wait_in_place("the confirmation", BOXES[box]["face"])

    def wait_box_gone(self, box):
        x, y, first, last = BOXES[box]["face"]
        wait_for("the confirmation gone", lambda: (lambda s: s is None or abs(s[0] - first) > 2
                                                   or abs(s[1] - last) > 2)(self.win.light_span(x, y)),
                 timeout=10, alive=self.prog)

    def hold(self, key, logged):
        """Presses the key and lets it up only once the program has taken
        the quit: logged in, once the un-REGISTER has gone out; otherwise
        once the program has ended (or its bound is out)."""
        xdo("keydown", key)
        try:
            if logged:
                wait_for("the un-REGISTER after %s" % key, self.unregisters, timeout=15, alive=self.prog)
            else:
                try:
                    wait_for("the program's end", lambda: self.prog.poll() is not None, timeout=END_BOUND)
                except AssertionError:
                    pass
        finally:
            xdo("keyup", key)

    def quit_from_tray(self):
        pid = self.prog.pid

        def icon():
            for w in program.windows(pid):
                g = program.geometry(w)
                if w != self.win.id and g and g["WIDTH"] <= 64 and embedded(w):
                    return w, g
            return None
        # The start-up balloon gone (a click on it counts for the balloon):
        # only the window and the icon shown.
        wait_for("the window and the tray icon alone", lambda: len(program.windows(pid)) == 2 and icon(),
                 alive=self.prog)
        _, g = icon()
        xdo("mousemove", g["X"] + g["WIDTH"] // 2, g["Y"] + g["HEIGHT"] // 2, "click", "3")
        menu = wait_for("the tray menu", lambda: [w for w in program.windows(pid) if w != self.win.id
                                                  and not embedded(w)], alive=self.prog)[0]
        m = program.geometry(menu)
        if self.case["answer"] == "click":
            # "Quit" is the last entry, below "Stay On Top" and a separator.
            xdo("mousemove", m["X"] + m["WIDTH"] // 2, m["Y"] + m["HEIGHT"] - m["HEIGHT"] // 5, "click", "1")
            wait_for("the un-REGISTER after the click", self.unregisters, timeout=15, alive=self.prog)
        else:
            xdo("key", "Up")
            self.hold(self.case["answer"], True)

    def check_left_behind(self):
        runtime = self.dirs["runtime"]
        left = [os.path.basename(p) for p in glob.glob(os.path.join(runtime, "zorvikphone-*"))]
        assert not left, "left in the runtime folder: %s" % left
        db = program.database_path(self.dirs["data"])
        assert not os.path.exists(db + "-journal"), "a hot journal left beside the database"
        con = sqlite3.connect(db)
        try:
            assert con.execute("PRAGMA integrity_check").fetchone()[0] == "ok", "the database is damaged"
            if self.case["where"] != "login":
                users = [r[0] for r in con.execute("SELECT username FROM accounts")]
                assert USER in users, "the account logged in is not in the database: %s" % users
        finally:
            con.close()


def embedded(win):
    """Whether a tray host has taken the window in (it is no longer a child
    of the root)."""
    tree = subprocess.run(["xwininfo", "-tree", "-id", win], capture_output=True, text=True).stdout
    fields = dict(l.strip().split(": ", 1) for l in tree.splitlines() if "window id:" in l and ": " in l)
    root = fields.get("Root window id", "").split()[0:1]
    parent = fields.get("Parent window id", "").split()[0:1]
    return bool(parent) and parent != root


def main(only):
    """Runs the cases whose names hold one of the words in `only` (all
    when it is empty)."""
    cases = [(i, c) for i, c in enumerate(CASES) if not only or any(w in c["name"] for w in only)]
    drive.run_cases(cases, Case, "quit", lambda c: getattr(c, "prog", None),
                    lambda c: os.path.join(c.work, "program-quit.log"), tail=20)


if __name__ == "__main__":
    main(sys.argv[1:])
