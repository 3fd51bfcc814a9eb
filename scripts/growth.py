#!/usr/bin/env python3
"""How the program's cost grows with the subscriber's data. Not a test: it
asserts nothing and prints a table.

Runs inside the GUI harness (scripts/growth.sh starts it there: a private
Xvfb with a compositor and a tray host), against the fakes of the service on
127.0.78.x. Every size runs in a fresh HOME and fresh XDG directories.

Phone books of 3, 1,000, 10,000 and 50,000 contacts, served by the fake web
host (about 155 bytes a contact in its answer), downloaded at the first
log-in of the account, typed into the log-in form with xdotool:
  sync        seconds from the log-in form (typed with a delay of 40 ms a key)
              to the book in the database, and the GUI thread's CPU until
              it is at rest again: the log-in's own cost is the figure at 3
  rss         the GUI's resident memory at rest after the download
  open        the GUI thread's CPU from the click on the contacts button to
              rest (the page drawn)
  search      the GUI thread's CPU from the first key typed into the search
              field to rest (the first result drawn)

Inherited call logs of 100, 1,000 and 10,000 rows, inserted into the call-log
table of a fresh database whose account logs in by itself:
  busy        seconds the GUI thread stays busy after the dial page appears
  cpu         the GUI thread's CPU over that time
  start CPU   the GUI thread's CPU from the program's start until that rest:
              the pages, the history page's reading of the log among them
  rss         the GUI's resident memory at that rest
  call        then a call dialled on the pad (1 2 3), answered by the fake
              SIP server and hung up: the CPU of the GUI thread and of all
              threads from the hang-up until the whole process rests, when
              the call's row has been written and the 200-row cap has
              dropped the older rows from the table and the lists, and the
              seconds that took
With --damaged, one row in a thousand of each log (the newest among them)
has the text 'yesterday' for its date and one in a thousand a name of 1 MB.

"At rest": the GUI thread used less than 4 % of a core over half a second.
CPU is read from /proc/PID/task/PID/schedstat (the GUI thread is the
process's first thread).
"""

import argparse
import json
import os
import sqlite3
import subprocess
import sys
import time
import urllib.request

SOURCE = os.environ["ZK_SOURCE_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "tests", "harness"))
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
import bench  # noqa: E402
import drive  # noqa: E402
import program  # noqa: E402
from drive import Window, wait_for  # noqa: E402

# The navigation bar's contacts button and the contacts page's search field.
CONTACTS_BUTTON = (68, 544)
SEARCH_FIELD = (100, 122)
# A point of the first search result's row, and of the first group header.
FIRST_RESULT = (150, 160)
FIRST_HEADER = (150, 161)

REST_WINDOW, REST_SHARE = 0.5, 0.04


def gui_cpu(pid):
    """Seconds of CPU the GUI thread has used."""
    with open("/proc/%d/task/%d/schedstat" % (pid, pid)) as f:
        return int(f.read().split()[0]) / 1e9


def process_cpu(pid):
    """Seconds of CPU all the process's threads have used."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
        except OSError:   # a thread that has just ended
            pass
    return total / 1e9


def at_rest(pid, timeout=300.0, cpu=gui_cpu):
    """Waits until the GUI thread (or what cpu() measures) rests; returns
    (when it began to rest, its CPU then)."""
    samples = [(time.monotonic(), cpu(pid))]
    deadline = samples[0][0] + timeout
    while time.monotonic() < deadline:
        time.sleep(0.1)
        samples.append((time.monotonic(), cpu(pid)))
        now_t, now_c = samples[-1]
        first = [s for s in samples if s[0] <= now_t - REST_WINDOW]
        if first:
            t0, c0 = first[-1]
            if now_c - c0 < REST_SHARE * (now_t - t0):
                return t0, c0
    raise AssertionError("the GUI thread did not come to rest within %.0f s (%.1f s of CPU by then)"
                         % (timeout, samples[-1][1] - samples[0][1]))


def phone_book(n):
    # Departments as a company has them, with one contact in ten outside any.
    return [{"addresstype": 2, "deviceType": 3,
             "department": "" if i % 10 == 0 else "Department %02d" % (i % 20), "memo": "",
             "name": "Contact %05d" % i, "e164": "139%08d" % i, "shorte164": "", "nodeid": 1000 + i}
            for i in range(n)]


def post(url, body):
    req = urllib.request.Request(url, data=json.dumps(body).encode(),
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=60) as r:
        r.read()


def stored_contacts(db):
    try:
        con = sqlite3.connect("file:%s?mode=ro" % db, uri=True, timeout=0.5)
        try:
            return con.execute("SELECT count(*) FROM contacts").fetchone()[0]
        finally:
            con.close()
    except sqlite3.Error:
        return -1


def start_program(svc, env, tag):
    p = program.run_program(bench.TMP, dict(svc.env(), **env), tag)
    found = wait_for("the main window", lambda: p.poll() is None and program.main_window(str(p.pid)), 60)
    return p, Window(found[0])


def contacts_run(svc, n, args, fig):
    post(svc.urls["control"] + "/phonebook", {"user": program.USER, "records": phone_book(n)})
    _, env = bench.fresh_env()
    db = program.database_path(env["XDG_DATA_HOME"])
    p, win = start_program(svc, env, "contacts-%d" % n)
    try:
        win.wait_pixel("the log-in form", *drive.USER_FIELD_FACE, drive.light, 60)
        at_rest(p.pid, args.timeout)
        t0, c0 = time.monotonic(), gui_cpu(p.pid)
        drive.log_in(win, program.USER, program.PASSWORD)
        win.wait_pixel("the dial page", *drive.CALL_BUTTON, drive.green, args.timeout)
        log = os.path.join(bench.TMP, "program-contacts-%d.log" % n)
        wait_for("%d contacts stored" % n, lambda: stored_contacts(db) == n
                 or "answer too large" in open(log, errors="replace").read(), args.timeout, 0.1)
        if stored_contacts(db) != n:
            fig["refused"] = True
        fig["sync s"] = time.monotonic() - t0
        _, c1 = at_rest(p.pid, args.timeout)
        fig["sync cpu"] = c1 - c0
        fig["rss"] = bench.rss_mb(p.pid)

        before = win.area(0, 140, win.width, 40)
        c0 = gui_cpu(p.pid)
        win.click(*CONTACTS_BUTTON)
        win.wait_change("the contacts page", (0, 140, win.width, 40), before, args.timeout)
        _, c1 = at_rest(p.pid, args.timeout)
        fig["open cpu"] = c1 - c0

        win.click(*SEARCH_FIELD)
        at_rest(p.pid, args.timeout)
        before = win.area(0, 140, win.width, 40)
        c0 = gui_cpu(p.pid)
        drive.xdo("type", "1")
        win.wait_change("the first search result", (0, 140, win.width, 40), before, args.timeout)
        _, c1 = at_rest(p.pid, args.timeout)
        fig["search cpu"] = c1 - c0
        if args.shots:
            subprocess.run(["import", "-window", win.id, os.path.join(args.shots, "contacts-%d.png" % n)])
    finally:
        drive.stop(p)


def history_rows(n, damaged=False):
    # Newest first by date, a third of each direction.
    now = int(time.time() * 1000)
    rows = [["export%d_96" % (1 + i % 40), "Caller %d" % i if i % 3 else "", "139%08d" % i, 1 + i % 3,
             now - i * 60000, i % 300, program.USER] for i in range(n)]
    if damaged:
        for i in range(0, n, 1000):
            rows[i][4] = "yesterday"
        for i in range(500, n, 1000):
            rows[i][1] = "N" * (1 << 20)
    return rows


def history_run(svc, n, args, fig):
    _, env = bench.fresh_env()
    db = program.seed_database(env["XDG_DATA_HOME"], network=1)
    con = sqlite3.connect(db)
    con.execute("CREATE TABLE calllog(id INTEGER PRIMARY KEY AUTOINCREMENT, avatar TEXT, contact TEXT, "
                "number TEXT, direction INTEGER, date TIMESTAMP, duration INTEGER, username TEXT)")
    con.executemany("INSERT INTO calllog VALUES(NULL, ?, ?, ?, ?, ?, ?, ?)", history_rows(n, args.damaged))
    con.commit()
    con.close()
    p, win = start_program(svc, env, "history-%d" % n)
    try:
        win.wait_pixel("the dial page", *drive.CALL_BUTTON, drive.green, args.timeout)
        t0, c0 = time.monotonic(), gui_cpu(p.pid)
        t1, c1 = at_rest(p.pid, args.timeout)
        fig["busy s"] = max(0.0, t1 - t0)
        fig["busy cpu"] = c1 - c0
        fig["start cpu"] = c1
        fig["rss"] = bench.rss_mb(p.pid)

        drive.dial(win, "123")
        win.wait_pixel("the call answered", *drive.HANG_UP_DISC, drive.red, args.timeout)
        at_rest(p.pid, args.timeout)
        t0, c0, w0 = time.monotonic(), gui_cpu(p.pid), process_cpu(p.pid)
        win.click(*drive.HANG_UP_BUTTON)
        win.wait_pixel("the dial pad back", *drive.CALL_BUTTON, drive.green, args.timeout)
        # The history worker's thread too: the GUI thread rests while it works.
        t1, w1 = at_rest(p.pid, args.timeout, process_cpu)
        fig["call cpu"] = gui_cpu(p.pid) - c0
        fig["call all"] = w1 - w0
        fig["call s"] = max(0.0, t1 - t0)
        if args.shots:
            subprocess.run(["import", "-window", win.id, os.path.join(args.shots, "history-%d.png" % n)])
    finally:
        drive.stop(p)


def main():
    ap = argparse.ArgumentParser(description="cost of the program against the size of the user's data")
    ap.add_argument("--contacts", default="3,1000,10000,50000", help="phone-book sizes")
    ap.add_argument("--history", default="100,1000,10000", help="call-log sizes")
    ap.add_argument("--timeout", type=float, default=300.0, help="longest wait for any one step, seconds")
    ap.add_argument("--damaged", action="store_true",
                    help="call logs with a few rows dated by a text and a few names of 1 MB")
    ap.add_argument("--shots", default="", help="keep a screenshot of each run in this folder")
    args = ap.parse_args()
    bench.SOUND["alsa-null"] = True

    sip = program.FakeSip(bench.TMP, "127.0.78.20")
    svc = program.Service(bench.TMP, "127.0.78.10", sip)
    rows = []
    for n in [int(x) for x in args.contacts.split(",") if x]:
        fig = {}
        rows.append(("contacts", n, fig))
        try:
            contacts_run(svc, n, args, fig)
        except Exception as e:  # one failed size is reported, the rest goes on
            fig["failed"] = str(e)
        print("contacts %d done" % n, file=sys.stderr, flush=True)
    for n in [int(x) for x in args.history.split(",") if x]:
        fig = {}
        rows.append(("history", n, fig))
        try:
            history_run(svc, n, args, fig)
        except Exception as e:
            fig["failed"] = str(e)
        print("history %d done" % n, file=sys.stderr, flush=True)

    cols = {"contacts": [("sync s", "sync", "%.1f s"), ("sync cpu", "sync CPU", "%.2f s"),
                         ("rss", "GUI RSS", "%.0f MB"), ("open cpu", "open CPU", "%.3f s"),
                         ("search cpu", "search CPU", "%.3f s")],
            "history": [("busy s", "busy after dial page", "%.2f s"), ("busy cpu", "its CPU", "%.2f s"),
                        ("start cpu", "start CPU", "%.2f s"), ("rss", "GUI RSS", "%.0f MB"),
                        ("call cpu", "call CPU", "%.2f s"), ("call all", "all threads", "%.2f s"),
                        ("call s", "call busy", "%.1f s")]}
    for kind in ("contacts", "history"):
        part = [r for r in rows if r[0] == kind]
        if not part:
            continue
        print("\n%-10s" % kind + "".join("%14s" % c[1] for c in cols[kind]))
        for _, n, fig in part:
            if fig.get("refused"):
                print("%-10d the phone book was refused as too large" % n)
                continue
            print("%-10d" % n + "".join("%14s" % ((c[2] % fig[c[0]]) if c[0] in fig else "-")
                                        for c in cols[kind]))
            if "failed" in fig:
                print("%10s(then failed: %s)" % ("", fig["failed"]))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    finally:
        drive.stop_all()
