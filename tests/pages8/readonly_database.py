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

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ["ZK_SOURCE_DIR"], "tests", "harness"))
from program import DB_NAME, USER, create_database, private_mounts  # noqa: E402

SKIP = 77


def seed(folder):
    con = create_database(os.path.join(folder, DB_NAME + ".sqlite"))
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
