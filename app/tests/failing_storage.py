#!/usr/bin/env python3
"""The real program where its storage fails, as a user meets it:

- a folder where the database file belongs, and a read-only HOME: a message
  names the database and why it cannot be had, and the program ends (1)
  instead of standing there with its logo;
- a database file that cannot be written: the first write refused brings
  the message, the log-in goes on, and the pages read no more than there is;
- HOME on a small tmpfs that fills up while the user is logged in: the
  missed call that cannot be saved brings one message (once, not per
  write), the session goes on, and once there is room again the next call
  is saved; nothing saved before is lost;
- a fresh start makes the data folder private (0700) at once, before any
  password is saved;
- the runtime folder full: the single-instance lock cannot be made, and the
  program says so (1) instead of taking itself for a second instance.

Runs inside the GUI harness and in a mount namespace of its own (tmpfs and
read-only mounts there, all undone at the end); every process it starts is
stopped by PID, all traffic stays on 127.0.24.x."""

import os
import re
import sqlite3
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ["ZK_SOURCE_DIR"], "tests", "harness"))
from drive import stop, wait_for, xdo  # noqa: E402
from program import (FakeSip, Service, database_path, main_window, private_mounts, program_log,  # noqa: E402
                     run_program, run_script, seed_database, unanswered_call, windows)

WORK = tempfile.mkdtemp(prefix="storage.", dir=os.environ.get("ZK_TEST_TMP"))
SKIP = 77
mounts = []


def mount(*args):
    target = args[-1]
    subprocess.run(["mount"] + list(args), check=True)
    mounts.append(target)


def unmount_all():
    while mounts:
        subprocess.run(["umount", "-l", mounts.pop()], check=False)


def fresh_home(name):
    """A HOME of its own with the XDG folders in their usual places under it."""
    home = os.path.join(WORK, name)
    os.makedirs(home)
    return home


def home_env(home, runtime=None):
    env = {"HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
           "XDG_CONFIG_HOME": os.path.join(home, ".config")}
    if runtime:
        env["XDG_RUNTIME_DIR"] = runtime
    return env


def refused_start(service, env, tag, title):
    """The program shows the box `title`, never its main window, and ends
    with status 1 once the box is answered."""
    p = run_program(WORK, service.env(**env), tag)
    box = wait_for("the box %r (%s)" % (title, tag), lambda: windows(p.pid, "^%s$" % title))[0]
    assert main_window(p.pid) is None, "main window shown (%s)" % tag
    xdo("windowfocus", "--sync", box)
    xdo("key", "Return")
    rc = wait_for("the end of the program (%s)" % tag, lambda: p.poll() is not None, timeout=20) and p.returncode
    assert rc == 1, "exit status %r (%s)" % (rc, tag)
    return program_log(WORK, tag)


def unopenable_database(service):
    home = fresh_home("folder-db")
    data_home = home_env(home)["XDG_DATA_HOME"]
    os.makedirs(database_path(data_home))
    log = refused_start(service, home_env(home), "folder", "Local data unavailable")
    assert database_path(data_home) in log and "folder" in log, log[-2000:]

    home = fresh_home("readonly-home")
    mount("-t", "tmpfs", "-o", "ro,size=1m", "tmpfs", home)
    log = refused_start(service, home_env(home), "readonly", "Local data unavailable")
    assert "Read-only file system" in log, log[-2000:]


def fill(folder):
    """Writes a file into `folder` until its file system is full."""
    filler = os.path.join(folder, "filler")
    try:
        with open(filler, "wb") as f:
            while True:
                f.write(b"\0" * 4096)
                f.flush()
    except OSError:
        pass
    return filler


def credit_queries(service):
    """How many credit queries the SIP server has had: one follows each log-in."""
    return len([r for r in service.sip1.requests("OPTIONS") if "queryaccount" in r.get("uri", "")])


def call_rows(db):
    con = sqlite3.connect("file:%s?mode=ro" % db, uri=True, timeout=5)
    try:
        return con.execute("SELECT count(*) FROM calllog").fetchone()[0]
    except sqlite3.OperationalError:
        return 0
    finally:
        con.close()


def full_home(service):
    home = fresh_home("full-home")
    mount("-t", "tmpfs", "-o", "size=2m", "tmpfs", home)
    env = home_env(home)
    db = seed_database(env["XDG_DATA_HOME"], network=1)
    asked = credit_queries(service)
    # The phone ends a call nobody answers after 2 s instead of 120 s.
    p = run_program(WORK, service.env(ZK_SIP_UNANSWERED_MS="2000", **env), "full")
    wait_for("the main window", lambda: main_window(p.pid))
    # Logged in, and the pages after log-in are up: calls are shown and logged.
    wait_for("the auto log-in", lambda: credit_queries(service) > asked, timeout=60)
    wait_for("the dial page", lambda: "current page: dialPage" in program_log(WORK, "full"))
    phone = service.phone + ":5060"

    def call(tag):
        """A call nobody answers: missed, once the phone gives up on it."""
        return unanswered_call(service.sip1.addr, phone, tag)

    # One missed call while there is room: saved.
    assert call("before") == 480
    wait_for("the first call's row", lambda: call_rows(db) == 1)

    filler = fill(home)
    for n in range(2):
        assert call("full%d" % n) == 480
        wait_for("the lost write %d reported" % n,
                 lambda: len(re.findall(r"Local database \S+ refused a write", program_log(WORK, "full"))) > n)
    box = wait_for("the box about the lost write", lambda: windows(p.pid, "^Local data not saved$"))
    assert len(box) == 1, "one box, not one per write"
    log = program_log(WORK, "full")
    # SQLite's own reason, not the savepoint that went with the rollback.
    assert re.search(r"refused a write: .*(disk is full|disk I/O error|unable to open)", log), log[-3000:]
    assert "no such savepoint" not in log, log[-3000:]
    xdo("windowfocus", "--sync", box[0])
    xdo("key", "Return")

    # Room again: the session went on, and the next call is saved.
    os.remove(filler)
    assert call("after") == 480
    wait_for("the row of the call after", lambda: call_rows(db) == 2)
    stop(p)
    con = sqlite3.connect(db)
    assert con.execute("PRAGMA integrity_check").fetchone()[0] == "ok"
    assert con.execute("SELECT count(*) FROM accounts").fetchone()[0] == 1
    con.close()
    assert p.returncode == 0 or p.returncode == -15, p.returncode


def readonly_database(service):
    """A database file that cannot be written: the log-in's own write (the
    account's last log-in) is refused, the user is told, the session goes on."""
    env = home_env(fresh_home("readonly-db"))
    db = seed_database(env["XDG_DATA_HOME"], network=1)
    folder = os.path.dirname(db)
    mount("--bind", folder, folder)
    subprocess.run(["mount", "-o", "remount,bind,ro", folder], check=True)
    asked = credit_queries(service)
    p = run_program(WORK, service.env(**env), "readonly-db")
    box = wait_for("the box about the lost write", lambda: windows(p.pid, "^Local data not saved$"),
                   timeout=60)
    assert "readonly database" in program_log(WORK, "readonly-db")
    xdo("windowfocus", "--sync", box[0])
    xdo("key", "Return")
    # Logged in all the same: the credit is asked once registered.
    wait_for("the credit query", lambda: credit_queries(service) > asked, timeout=60)
    # The pages made at log-in read what the store holds, or nothing, where
    # a table could not be made.
    wait_for("the dial page", lambda: "current page: dialPage" in program_log(WORK, "readonly-db"))
    log = program_log(WORK, "readonly-db")
    assert "TypeError" not in log, log[-3000:]
    stop(p)


def fresh_start(service):
    """No password saved yet, and the data folder is already private."""
    env = home_env(fresh_home("fresh"))
    p = run_program(WORK, service.env(**env), "fresh")
    wait_for("the main window", lambda: main_window(p.pid))
    wait_for("the database", lambda: os.path.exists(database_path(env["XDG_DATA_HOME"])))
    stop(p)
    mode = stat.S_IMODE(os.stat(os.path.join(env["XDG_DATA_HOME"], "zorvikphone")).st_mode)
    assert mode == 0o700, "data folder mode %o" % mode


def full_runtime_folder(service):
    home = fresh_home("full-runtime")
    runtime = os.path.join(WORK, "runtime")
    os.makedirs(runtime)
    mount("-t", "tmpfs", "-o", "size=64k,mode=0700", "tmpfs", runtime)
    fill(runtime)
    log = refused_start(service, home_env(home, runtime), "runtime", "Cannot start")
    assert "No space left on device" in log, log[-2000:]


def main():
    if not private_mounts():
        print("SKIP: no mount namespace of our own here")
        return SKIP
    service = Service(WORK, "127.0.24.10", FakeSip(WORK, "127.0.24.20"))
    cases = {"unopenable": unopenable_database, "fresh": fresh_start, "readonly-db": readonly_database,
             "full": full_home, "runtime": full_runtime_folder}
    only = sys.argv[1:]
    for name, case in cases.items():
        if only and name not in only:
            continue
        case(service)
        print("PASS:", name, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(run_script(main, WORK, unmount_all))
