#!/usr/bin/env python3
"""Requests the user gives up, in the real program: a web host that drips a
byte now and then without end keeps a request alive as long as the program
lets it (the bound on a silent host never comes, an hour is the cap). Cancel
on the log-in page, a log-out while the first phone book comes, and quitting
meanwhile must each leave no connection behind: the host sees it closed at
once, while the program still runs, and `ss` shows no socket of the program
on it; nothing tells the user of a failure.

Quitting waits for the SIP server to take the un-REGISTER (here it never
answers, so the program sends it again and waits out its bound): the
connection must be closed by then, not when the program ends.

Each case starts the fakes and the program afresh and drives it with the
mouse (xdotool) in the harness's private Xvfb; all traffic stays on
127.0.19.x."""

import json
import os
import subprocess
import sys
import tempfile
import urllib.request

SOURCE = os.environ["ZK_SOURCE_DIR"]
BIN = os.environ["ZK_HARNESS_BIN"]
TOP = tempfile.mkdtemp(prefix="given_up.", dir=os.environ.get("ZK_TEST_TMP"))
USER, PASSWORD = "13800138000", "secret"

sys.path.insert(0, os.path.join(SOURCE, "tests", "harness"))
import drive  # noqa: E402
from drive import CALL_BUTTON, Window, answer_box, green, log_in, start, wait_for  # noqa: E402
import program  # noqa: E402

LOGIN_PATH = "/chs/login.jsp"
BOOK_PATH = "/chs/phonebook/query-cus-phonebook.jsp"

# Faces at rest (see Window.wait_in_place): the log-in page's Cancel button
# under "Logging In"; the page menu's first row; the confirmation's Cancel
# button (its OK lies where the menu was).
CANCEL_PLACE, CANCEL_BUTTON = (130, 362, 76, 183), (130, 369)
MENU_BUTTON, MENU_PLACE = (17, 575), (40, 445, 6, 123)
MENU_ROWS = {"logout": (40, 468), "quit": (40, 517)}
CONFIRM_PLACE, CONFIRM_OK = (190, 445, 136, 255), (63, 464)

CASES = [
    {"name": "Cancel on the log-in page while the web log-in drips", "path": LOGIN_PATH, "end": "cancel"},
    {"name": "log-out while the first phone book drips", "path": BOOK_PATH, "end": "logout"},
    {"name": "quit while the first phone book drips", "path": BOOK_PATH, "end": "quit"},
]


class Case:
    def __init__(self, case, index):
        self.case = case
        self.work = os.path.join(TOP, str(index))
        # A profile of its own: no account remembered from the case before.
        for d in ("home", "config", "data", "cache"):
            os.makedirs(os.path.join(self.work, d))
        self.log_path = os.path.join(self.work, "program.log")

    def control(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.urls["control"] + path, data=data, method=method)
        with urllib.request.urlopen(req, timeout=10) as r:
            return json.loads(r.read())

    def stream(self):
        found = [s for s in self.control("GET", "/streams") if s["path"] == self.case["path"]]
        return found[-1] if found else None

    def unregisters(self):
        """The REGISTERs with Expires 0 that reached the SIP server."""
        try:
            with open(os.path.join(self.work, "sip.log")) as f:
                log = [json.loads(l) for l in f if l.endswith("\n") and l.strip()]
        except OSError:
            return []
        return [e for e in log if e.get("dir") == "rx" and e.get("method") == "REGISTER"
                and ["expires", "0"] in e.get("headers", [])]

    def program_log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def sockets_of_program(self, client):
        """The program's sockets on the dripping connection's local end."""
        out = subprocess.run(["ss", "-tnpH", "src", client], capture_output=True, text=True).stdout
        return [l for l in out.splitlines() if "pid=%d," % self.program.pid in l]

    def run(self):
        home = os.path.join(self.work, "home")
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        web = start([sys.executable, os.path.join(SOURCE, "tools/fakeweb/fakeweb.py"),
                     "--base-addr", "127.0.19.10", "--watch-stdin"],
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.urls = json.loads(web.stdout.readline())
        self.control("POST", "/rule", {"role": "service", "path": self.case["path"], "body": "",
                                       "drip_ms": 200})
        port_file = os.path.join(self.work, "sip.port")
        start([sys.executable, os.path.join(SOURCE, "tools/fakesip/fakesip.py"),
               "--addr", "127.0.19.20", "--port", "0", "--port-file", port_file,
               "--user", "%s:%s" % (USER, PASSWORD), "--log", os.path.join(self.work, "sip.log"),
               "--silent-unregister"],
              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sip_host = "127.0.19.20:%s" % wait_for("the fake SIP server", lambda: os.path.exists(port_file)
                                               and open(port_file).read().strip())
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                   XDG_DATA_HOME=os.path.join(self.work, "data"), XDG_CACHE_HOME=os.path.join(self.work, "cache"),
                   ZK_WEB_SERVICE=self.urls["service"],
                   ZK_WEB_RELATED=self.urls["related"], ZK_WEB_PRODUCT=self.urls["product"],
                   ZK_WEB_IPLOOKUP=self.urls["iplookup"], ZK_NEWS_HOST="127.0.19.9:9",
                   ZK_SIP_HOST_1=sip_host, ZK_SIP_HOST_2=sip_host, ZK_SIP_BIND="127.0.19.30")
        with open(self.log_path, "w") as log:
            self.program = start([os.path.join(BIN, "zorvikphone")], cwd=BIN, env=env, stdout=log, stderr=log)
        prog = self.program
        found = wait_for("the main window", lambda: program.main_window(prog.pid), alive=prog)
        self.win = win = Window(found[0])
        log_in(win, USER, PASSWORD)
        end = self.case["end"]
        if end != "cancel":
            wait_for("the dial page", lambda: "current page: dialPage" in self.program_log(), alive=prog)
            # At rest: a page still sliding in passes on no menu choice.
            win.wait_pixel("the pad's green call button", *CALL_BUTTON, green)
            win.wait_rest("the dial page")
        dripping = wait_for("the host dripping " + self.case["path"],
                            lambda: (lambda s: s if s and s["sent"] > 0 else None)(self.stream()), alive=prog)

        if end == "cancel":
            win.wait_in_place("the Cancel button", CANCEL_PLACE)
            win.click(*CANCEL_BUTTON)
        else:
            win.click(*MENU_BUTTON)
            win.wait_in_place("the page menu", MENU_PLACE)
            win.wait_rest("the page menu")
            win.click(*MENU_ROWS[end])
            win.wait_in_place("the confirmation", CONFIRM_PLACE)
            # Quitting, the window stands still while the program leaves
            # the SIP server: its un-REGISTER tells the quit was taken.
            answer_box(win, CONFIRM_PLACE, CONFIRM_OK, self.unregisters if end == "quit" else None)

        if end == "quit":
            # Sent again: the program still waits for its answer, as it
            # does for a few seconds before it ends.
            wait_for("the un-REGISTER sent again", lambda: len(self.unregisters()) >= 2, timeout=30)
            closed = self.stream()["closed"]
            assert closed, "the connection still open while the program waits to leave the SIP server"
        else:
            closed = wait_for("the connection closed; the host sent on",
                              lambda: self.stream()["closed"], timeout=15, alive=prog)
        assert closed
        left = self.sockets_of_program(dripping["client"])
        assert not left, "the program still holds the connection: %s" % left
        failed = "Support: request failed: " + self.case["path"]
        assert failed not in self.program_log(), "a failure was reported for the request given up"
        if end == "quit":
            wait_for("the program's end", lambda: prog.poll() is not None, timeout=30)
            assert prog.returncode == 0, drive.ended(prog)
        else:
            wait_for("the log-in page again", lambda: self.program_log().count("current page: loginPage") >= 2,
                     alive=prog)


def main():
    drive.run_cases(list(enumerate(CASES)), Case, "given_up", lambda c: getattr(c, "program", None),
                    lambda c: c.log_path)


if __name__ == "__main__":
    main()
