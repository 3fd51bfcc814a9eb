#!/usr/bin/env python3
"""Runs a command over a database that cannot be written:

    readonly_database.py -- command args...

The program's database file under $ZK_TEST_TMP/offline-storage (where the
QML test runner keeps it with -fakeweb) is made from the tables an older
start left (an account and a message sent; no call log, contacts,
remembered numbers, news feeds or settings yet), and its folder is mounted
read-only in a mount namespace of this process's own, so that SQLite opens
it read-only as it does on a read-only disk; the tables the program has
not made yet cannot be made. Exits 77 where no mount namespace of its own
is allowed."""

import ctypes
import hashlib
import os
import sqlite3
import subprocess
import sys

SKIP = 77
USER = "13800138000"


def private_mounts():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(0x00020000) != 0:   # CLONE_NEWNS
        return False
    return subprocess.run(["mount", "--make-rprivate", "/"]).returncode == 0


def seed(folder):
    os.makedirs(folder, exist_ok=True)
    base = os.path.join(folder, hashlib.md5(b"OrbafonDB").hexdigest())
    with open(base + ".ini", "w") as f:
        f.write("[General]\nDescription=Orbafon User Database\nDriver=QSQLITE\n"
                "EstimatedSize=1000000\nName=OrbafonDB\nVersion=1.0\n")
    con = sqlite3.connect(base + ".sqlite")
    con.execute("CREATE TABLE accounts(id INTEGER PRIMARY KEY AUTOINCREMENT, acc_id TEXT NOT NULL, "
                "active INTEGER, display_name TEXT, priority INTEGER, reg_uri TEXT, reg_timeout INTEGER, "
                "ka_interval INTEGER, proxy TEXT, realm TEXT, username TEXT, datatype INTEGER, data TEXT, "
                "sip_encrypt BOOLEAN, savepwd BOOLEAN, autologin BOOLEAN, lastlogintime INTEGER, theme TEXT)")
    con.execute("INSERT INTO accounts VALUES(NULL, ?, 1, ?, 100, 'd', 900, 0, 'sip:d', '*', ?, 0, '', "
                "'false', 'false', 'false', 1, '')", ("<sip:%s@d>" % USER, USER, USER))
    con.execute("CREATE TABLE message(id INTEGER PRIMARY KEY AUTOINCREMENT, sender TEXT, receiver TEXT, "
                "contact TEXT, body TEXT, mimetype TEXT, type INT, date INT, status INT, read BOOLEAN, "
                "fullsender TEXT)")
    con.execute("INSERT INTO message VALUES(NULL, ?, '1001', '', 'kept from before', 1, 1, 1000, 1, 'false', '')",
                (USER,))
    con.commit()
    con.close()


def main():
    command = sys.argv[sys.argv.index("--") + 1:]
    if not private_mounts():
        print("SKIP: no mount namespace of our own here")
        return SKIP
    folder = os.path.join(os.environ["ZK_TEST_TMP"], "offline-storage", "Databases")
    seed(folder)
    subprocess.run(["mount", "--bind", folder, folder], check=True)
    try:
        subprocess.run(["mount", "-o", "remount,bind,ro", folder], check=True)
        return subprocess.run(command).returncode
    finally:
        subprocess.run(["umount", "-l", folder], check=False)


if __name__ == "__main__":
    sys.exit(main())
