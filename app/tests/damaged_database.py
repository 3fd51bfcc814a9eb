#!/usr/bin/env python3
"""The real program started on a damaged local database, as a user would
meet it: a message box tells that the local data were reset and where the old
file went, the old file is kept beside the new one, and after the box the
log-in page works: a log-in at the fake web and SIP hosts and a call that
leaves its row in the call log.

One run per kind of damage: an empty file, a file cut to half, a random
header, one random page in the middle. Runs inside the GUI harness (private
Xvfb with a tray host); every process it starts is stopped by PID, all
traffic stays on 127.0.21.x."""

import hashlib
import json
import os
import random
import sqlite3
import subprocess
import sys
import tempfile
import urllib.request

SOURCE = os.environ["ZK_SOURCE_DIR"]
BIN = os.environ["ZK_HARNESS_BIN"]
WORK = tempfile.mkdtemp(prefix="damaged.", dir=os.environ.get("ZK_TEST_TMP"))
USER, PASSWORD = "13800138000", "secret"
DB_DIR = os.path.join(os.environ["XDG_DATA_HOME"], "zorvikphone", "QML", "OfflineStorage", "Databases")
DB = os.path.join(DB_DIR, hashlib.md5(b"OrbafonDB").hexdigest() + ".sqlite")
BOX_TITLE = "Local data reset"
PAGE = 4096

sys.path.insert(0, os.path.join(os.environ["ZK_SOURCE_DIR"], "tests", "harness"))
from drive import (HANG_UP_BUTTON, HANG_UP_DISC, USER_FIELD_FACE, Window, dial, light, log_in, red, start,  # noqa: E402
                   stop, wait_for, xdo)
from program import logged_requests, main_window, run_script, windows  # noqa: E402


class Services:
    """The fake web hosts and the fake SIP server, for all the runs."""

    def __init__(self):
        web = start([sys.executable, os.path.join(SOURCE, "tools/fakeweb/fakeweb.py"),
                     "--base-addr", "127.0.21.10", "--watch-stdin"],
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.urls = json.loads(web.stdout.readline())
        self.sip_log = os.path.join(WORK, "sip.log")
        port_file = os.path.join(WORK, "sip.port")
        start([sys.executable, os.path.join(SOURCE, "tools/fakesip/fakesip.py"),
               "--addr", "127.0.21.20", "--port", "0", "--port-file", port_file,
               "--user", "%s:%s" % (USER, PASSWORD), "--log", self.sip_log],
              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port = int(wait_for("the fake SIP server", lambda: os.path.exists(port_file)
                            and open(port_file).read().strip()))
        self.sip_host = "127.0.21.20:%d" % port

    def env(self):
        u = self.urls
        return dict(os.environ, ZK_WEB_SERVICE=u["service"], ZK_WEB_RELATED=u["related"],
                    ZK_WEB_PRODUCT=u["product"], ZK_WEB_IPLOOKUP=u["iplookup"],
                    ZK_NEWS_HOST="127.0.21.9:9", ZK_SIP_HOST_1=self.sip_host,
                    ZK_SIP_HOST_2=self.sip_host, ZK_SIP_BIND="127.0.21.30")

    def web_requests(self, path):
        with urllib.request.urlopen(self.urls["control"] + "/requests", timeout=5) as r:
            return [q for q in json.loads(r.read()) if q["path"] == path]

    def sip_requests(self, method):
        return logged_requests(self.sip_log, method)


def start_program(services, tag):
    log = open(os.path.join(WORK, "program-%s.log" % tag), "w")
    return start([os.path.join(BIN, "zorvikphone")], cwd=BIN, env=services.env(), stdout=log, stderr=log)


def healthy_database(services):
    """A database the program made itself, then given a call history large
    enough that one page in its middle holds rows."""
    p = start_program(services, "first")
    win = Window(wait_for("the main window", lambda: main_window(p.pid))[0])
    wait_for("the database", lambda: os.path.exists(DB) and os.path.getsize(DB) > 0)
    # The start-up is over (and its writes done) once the log-in form shows.
    win.wait_pixel("the log-in form", *USER_FIELD_FACE, light)
    stop(p)
    con = sqlite3.connect(DB)
    con.execute("CREATE TABLE IF NOT EXISTS calllog(id INTEGER PRIMARY KEY AUTOINCREMENT, "
                "avatar TEXT, contact TEXT, number TEXT, direction INTEGER, date TIMESTAMP, "
                "duration INTEGER, username TEXT)")
    con.executemany("INSERT INTO calllog VALUES(NULL, 'export1_96', ?, ?, 1, ?, 10, ?)",
                    [("old contact %d" % i, "555%04d" % i, 1000 * i, USER) for i in range(400)])
    con.commit()
    con.close()
    with open(DB, "rb") as f:
        return f.read()


def damage(kind, good):
    rnd = random.Random(kind)
    data = bytearray(good)
    if kind == "empty":
        data = bytearray()
    elif kind == "half":
        data = data[:len(data) // 2]
    elif kind == "random header":
        data[:100] = bytes(rnd.randrange(256) for _ in range(100))
    elif kind == "random page":
        pages = len(data) // PAGE
        at = (pages // 2) * PAGE
        data[at:at + PAGE] = bytes(rnd.randrange(256) for _ in range(PAGE))
    for side in ("-journal", "-wal", "-shm"):
        if os.path.exists(DB + side):
            os.remove(DB + side)
    with open(DB, "wb") as f:
        f.write(data)
    return bytes(data)


def kept_files():
    return sorted(n for n in os.listdir(DB_DIR) if ".sqlite.damaged-" in n)


def log_in_and_call(services, pid, tag):
    win = Window(wait_for("the main window", lambda: main_window(pid))[0])
    logins = len(services.web_requests("/chs/login.jsp"))
    invites = len(services.sip_requests("INVITE"))
    log_in(win, USER, PASSWORD)
    wait_for("the web log-in (%s)" % tag, lambda: len(services.web_requests("/chs/login.jsp")) > logins)
    wait_for("the credit query after registration", lambda: [r for r in services.sip_requests("OPTIONS")
                                                             if "queryaccount" in json.dumps(r)])
    log_path = os.path.join(WORK, "program-%s.log" % tag)
    wait_for("the dial page", lambda: "current page: dialPage" in open(log_path, errors="replace").read())
    dial(win, "123")
    wait_for("the INVITE", lambda: len(services.sip_requests("INVITE")) > invites)
    win.wait_pixel("the in-call side's red button", *HANG_UP_DISC, red)
    win.click(*HANG_UP_BUTTON)

    def call_rows():
        try:
            con = sqlite3.connect("file:%s?mode=ro" % DB, uri=True, timeout=2)
            try:
                return con.execute("SELECT number, username FROM calllog WHERE number = '123'").fetchall()
            finally:
                con.close()
        except sqlite3.Error:
            return []
    rows = wait_for("the call-log row", call_rows)
    assert rows[0][1] == USER, rows


def run(services, kind, good, check_next_start):
    damaged = damage(kind, good)
    before = kept_files()
    p = start_program(services, kind)
    box = wait_for("the message box (%s)" % kind, lambda: windows(p.pid, "^%s$" % BOX_TITLE))[0]
    # The box comes before the main window, and the old file is already kept.
    assert main_window(p.pid) is None, "main window shown before the box was answered"
    kept = [n for n in kept_files() if n not in before]
    assert len(kept) == 1, kept
    with open(os.path.join(DB_DIR, kept[0]), "rb") as f:
        assert f.read() == damaged, "the kept file is not the old one"
    shot = os.path.join(WORK, "box-%s.png" % kind.replace(" ", "-"))
    subprocess.run(["import", "-silent", "-window", box, shot], check=False)
    xdo("windowfocus", "--sync", box)
    xdo("key", "Return")
    log_in_and_call(services, p.pid, kind)
    # Nothing of the old history came into the new file.
    con = sqlite3.connect("file:%s?mode=ro" % DB, uri=True, timeout=2)
    assert con.execute("SELECT count(*) FROM calllog WHERE contact LIKE 'old contact%'").fetchone()[0] == 0
    con.close()
    stop(p)
    with open(os.path.join(WORK, "program-%s.log" % kind)) as f:
        assert "moved aside" in f.read()

    if check_next_start:
        # The fresh file is healthy: the next start shows no box.
        q = start_program(services, kind + "-again")
        # The box would come before the main window and its log-in form.
        again = Window(wait_for("the main window", lambda: main_window(q.pid))[0])
        again.wait_pixel("the log-in form", *USER_FIELD_FACE, light)
        assert not windows(q.pid, "^%s$" % BOX_TITLE), "the box came again"
        assert kept_files() == before + kept or sorted(before + kept) == kept_files()
        stop(q)


def main():
    services = Services()
    kinds = ["empty", "half", "random header", "random page"]
    only = sys.argv[1:]
    for i, kind in enumerate(kinds):
        if only and kind not in only:
            continue
        for n in os.listdir(DB_DIR) if os.path.isdir(DB_DIR) else []:
            os.remove(os.path.join(DB_DIR, n))
        good = healthy_database(services)
        run(services, kind, good, check_next_start=(i == 0))
        print("PASS:", kind, flush=True)
    print("%d passed, 0 failed" % (len(only) or len(kinds)))


if __name__ == "__main__":
    run_script(main, WORK)
