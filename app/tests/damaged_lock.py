#!/usr/bin/env python3
"""The real program where its single-instance lock is damaged, as a user
meets it:

- something that names no running instance in the lock's place (an empty
  file, a folder, a link to nothing, junk): the program starts and shows its
  window; what cannot be removed (a folder with files in it) is told in a
  box, and the program ends (1);
- a lock that names a process of another host (a renamed machine, a copied
  profile), alive here or not, or a live process of this host that is no
  instance: nobody answers for it, so the program starts and shows its
  window;
- a live first instance still wins, also when its lock was damaged while it
  runs: a second start gives way (0) and the first one keeps its window;
- an instance of this host that holds the lock but answers only a moment
  after a second start first looked still wins: the second start waits for
  it and gives way (0); a lock of another host, whose live-looking process
  here is no instance, is taken at once, without that wait;
- no usable runtime folder (the one Qt would make in the temporary folder
  belongs to another user) and another user's junk where a shared lock name
  would be: the program starts, its lock lies in a folder of the user's own
  that nobody else can enter, and a second start still gives way; where that
  private folder is taken too, a box says why.

Runs inside the GUI harness; every process it starts is stopped by PID, all
traffic stays on 127.0.26.x."""

import errno
import glob
import os
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ["ZK_SOURCE_DIR"], "tests", "harness"))
from drive import start, stop, wait_for, xdo  # noqa: E402
from program import FakeSip, Service, main_window, program_log, run_program, run_script, windows  # noqa: E402

WORK = tempfile.mkdtemp(prefix="lock.", dir=os.environ.get("ZK_TEST_TMP"))
NOBODY = 65534


def fresh(service, name, runtime=True):
    """The program's environment with a HOME of the case's own and, unless
    `runtime` is false, a private runtime folder; and the case's folder."""
    base = os.path.join(WORK, name)
    home = os.path.join(base, "home")
    os.makedirs(home)
    env = service.env(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                      XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                      XDG_RUNTIME_DIR=os.path.join(base, "runtime"))
    if runtime:
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    else:
        del env["XDG_RUNTIME_DIR"]
    return base, env


def told(tag):
    return program_log(WORK, tag)[-1500:]


def expect_started(env, tag):
    p = run_program(WORK, env, tag)
    # The window as first seen: on a busy start a second search has missed
    # it for a moment (seen beside stress-ng, the program alive and well).
    seen = wait_for("the main window or the end (%s)" % tag, lambda: main_window(p.pid) or p.poll() is not None)
    assert p.poll() is None and seen is not True, \
        "ended with %r, no window (%s):\n%s" % (p.returncode, tag, told(tag))
    return p


def expect_gives_way(env, tag, first):
    p = run_program(WORK, env, tag)
    wait_for("the second start's end (%s)" % tag, lambda: p.poll() is not None)
    assert p.returncode == 0, "second start ended with %r (%s)" % (p.returncode, tag)
    wait_for("the first instance's window (%s)" % tag, lambda: main_window(first.pid), alive=first)


def expect_refused(env, tag, named):
    """The box "Cannot start" without the main window, the log naming
    `named`; the program ends (1) once the box is answered."""
    p = run_program(WORK, env, tag)
    box = wait_for("the box (%s)" % tag, lambda: windows(p.pid, "^Cannot start$") or p.poll() is not None)
    assert p.poll() is None, "ended with %r, no box (%s):\n%s" % (p.returncode, tag, told(tag))
    assert main_window(p.pid) is None, "main window shown (%s)" % tag
    xdo("windowfocus", "--sync", box[0])
    xdo("key", "Return")
    wait_for("the end (%s)" % tag, lambda: p.poll() is not None, timeout=20)
    assert p.returncode == 1, "exit status %r (%s)" % (p.returncode, tag)
    assert named in program_log(WORK, tag), "%s not named (%s):\n%s" % (named, tag, told(tag))


def lock_name(service):
    """The lock's file name and its lines, as a first start writes them."""
    base, env = fresh(service, "probe")
    p = expect_started(env, "probe")
    names = wait_for("the lock", lambda: glob.glob(env["XDG_RUNTIME_DIR"] + "/*.lock"))
    with open(names[0]) as f:
        lines = f.read().splitlines()
    stop(p)
    assert len(lines) >= 3 and lines[0] == str(p.pid), "lock lines %r" % lines
    return os.path.basename(names[0]), lines


def junk(path):
    with open(path, "wb") as f:
        f.write(b"\x00\xffnot a lock\n\x01\x02\x03")


def folder_with_files(path):
    os.mkdir(path)
    open(os.path.join(path, "kept"), "w").close()


DAMAGE = [
    # (tag, what is put in the lock's place, whether the program may clear it)
    ("empty", lambda p: open(p, "w").close(), True),
    ("folder", os.mkdir, True),
    ("dangling-link", lambda p: os.symlink(os.path.join(os.path.dirname(p), "gone", "x"), p), True),
    ("junk", junk, True),
    ("folder-with-files", folder_with_files, False),
]


def damaged_places(service, name):
    for tag, damage, clearable in DAMAGE:
        base, env = fresh(service, tag)
        lock = os.path.join(env["XDG_RUNTIME_DIR"], name)
        damage(lock)
        if clearable:
            p = expect_started(env, tag)
            # It holds the lock now: the single-instance guard works again.
            expect_gives_way(env, tag + "-second", p)
            stop(p)
        else:
            expect_refused(env, tag, lock)
        print("PASS: damaged lock:", tag, flush=True)


def dead_pid():
    p = subprocess.Popen(["true"])
    p.wait()
    return p.pid


def stand_in(base):
    """A live process of the program's name that is no instance of it."""
    copy = os.path.join(base, "zorvikphone")
    shutil.copy(shutil.which("sleep"), copy)
    p = start([copy, "300"])
    # Until it runs the copy it goes by the test's name, which makes its lock stale.
    wait_for("the stand-in", lambda: os.readlink("/proc/%d/exe" % p.pid) == copy, step=0.01, alive=p)
    return p.pid


def changed(held, first_three=False, **lines):
    """The lock's lines as the first start wrote them, some changed; with
    `first_three`, only pid, program and host, as older writers leave them."""
    out = list(held) + [""] * (5 - len(held))
    for i, key in enumerate(("pid", "program", "host", "machine", "boot")):
        if key in lines:
            out[i] = str(lines[key])
    return out[:3] if first_three else out


FOREIGN = [
    # (tag, the lock's lines made from the held ones in the case's folder)
    ("another-host-live-pid",
     lambda held, base: changed(held, True, pid=os.getpid(), host="renamed-machine")),
    ("another-host-dead-pid",
     lambda held, base: changed(held, True, pid=dead_pid(), host="renamed-machine")),
    ("copied-profile",
     lambda held, base: changed(held, pid=os.getpid(), host="another-machine", machine="0" * 32,
                                boot="00000000-0000-0000-0000-000000000000")),
    ("this-host-live-stand-in", lambda held, base: changed(held, pid=stand_in(base))),
]


def foreign_locks(service, name, held):
    """Locks that Qt takes for held, with nobody answering on the socket."""
    for tag, lines in FOREIGN:
        base, env = fresh(service, tag)
        lock = os.path.join(env["XDG_RUNTIME_DIR"], name)
        with open(lock, "w") as f:
            f.write("\n".join(lines(held, base)) + "\n")
        p = expect_started(env, tag)
        expect_gives_way(env, tag + "-second", p)
        stop(p)
        print("PASS: foreign lock:", tag, flush=True)


class TellingLock:
    """The lock's lines served by a named pipe in the lock's place: every
    time the program opens the lock to read it, it waits until the test
    hands it the lines, so the test knows how far the program has got in
    judging the lock without a clock."""

    def __init__(self, path, lines):
        self.path = path
        self.text = ("\n".join(lines) + "\n").encode()
        os.mkfifo(path, 0o600)
        self.ident = self.identity(os.stat(path))
        self.reads = 0

    def there(self):
        """Whether the pipe is still in the lock's place."""
        try:
            return self.identity(os.stat(self.path)) == self.ident
        except FileNotFoundError:
            return False

    @staticmethod
    def identity(st):
        # The lock that replaces the pipe may get the pipe's inode number.
        return st.st_dev, st.st_ino, stat.S_ISFIFO(st.st_mode)

    def next_reading(self, p, before=lambda reading: None):
        """Waits until the program opens the lock to read it, calls
        before(the reading's number, from 1) and hands it the lines: True;
        False when the program ended or put a lock of its own in the pipe's
        place instead."""
        def opened():
            if p.poll() is not None or not self.there():
                return ("gone",)
            try:
                fd = os.open(self.path, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as e:
                if e.errno in (errno.ENXIO, errno.ENOENT):
                    return None
                raise
            if self.identity(os.fstat(fd)) != self.ident:
                os.close(fd)
                return ("gone",)
            return ("opened", fd)
        seen = wait_for("the program to read the lock or end", opened, timeout=60, step=0.01)
        if seen[0] == "gone":
            return False
        fd = seen[1]
        before(self.reads + 1)
        try:
            # Its opening done, it waits for the lines. It reads them without
            # waiting for their end, so it must not run on while the pipe is
            # open here: its next opening would not wait and find nothing.
            wait_for("the program to open the lock", lambda: self.open_in(p.pid), step=0.01, alive=p)
            p.send_signal(signal.SIGSTOP)
            try:
                wait_for("the program to stop", lambda: process_state(p.pid) == "T", step=0.01, alive=p)
                os.write(fd, self.text)
            finally:
                os.close(fd)
                p.send_signal(signal.SIGCONT)
        except AssertionError:
            if p.poll() is not None:
                return False
            raise
        self.reads += 1
        wait_for("the program to have read the lock", lambda: not self.open_in(p.pid), step=0.01)
        return True

    def open_in(self, pid):
        try:
            fds = os.listdir("/proc/%d/fd" % pid)
        except FileNotFoundError:
            return False
        for fd in fds:
            try:
                st = os.stat("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            if self.identity(st) == self.ident:
                return True
        return False


def process_state(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


# Qt reads the lock once to judge it stale, the program once to remember it
# and once for its owner, after it looked for an answer; a next reading is
# the one made to take the lock.
OWNER_READING = 3

STARTING = [
    # (tag, the host the lock names, whether a start must give way)
    ("other-host", "renamed-machine", False),
    ("starting-here", None, True),
]


def starting_instance(service, name, held):
    """A lock naming a live process of the program's name, and an instance
    that answers from the moment a start has read who holds the lock (it
    had looked for an answer before, in vain) until the start reads the lock
    again to take it: just what a start sees of an instance of this host
    that took the lock a moment before and listens a moment later. A start
    that waits for such an instance sees it and gives way; a lock of another
    host names no instance here, so it is taken at once, and its start never
    sees the answer."""
    for tag, host, gives_way in STARTING:
        base, env = fresh(service, tag)
        other = {"host": host} if host else {}
        lock = TellingLock(os.path.join(env["XDG_RUNTIME_DIR"], name),
                           changed(held, bool(host), pid=stand_in(base), **other))
        sock = lock.path[:-len(".lock")] + ".sock"
        instance = None
        p = run_program(WORK, env, tag)

        def answer_from_owner_reading(reading):
            nonlocal instance
            if reading == OWNER_READING:
                instance = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                instance.bind(sock)
                instance.listen(16)
            elif instance is not None:
                instance.close()
                os.unlink(sock)
                instance = None

        while lock.next_reading(p, answer_from_owner_reading):
            pass
        answer_from_owner_reading(None)
        if gives_way:
            assert p.returncode == 0 and lock.there(), \
                "a start took over the lock of an instance of this host that answered a moment after the " \
                "start first looked: two instances run (%s; exit %r, lock read %d times)" \
                % (tag, p.returncode, lock.reads)
        else:
            assert p.poll() is None and not lock.there(), \
                "a start gave way to a lock of another host: it waited for an instance to answer for it " \
                "(%s; exit %r, lock read %d times):\n%s" % (tag, p.returncode, lock.reads, told(tag))
            wait_for("the main window (%s)" % tag, lambda: main_window(p.pid), alive=p)
            with open(lock.path) as f:
                assert f.readline().strip() == str(p.pid), "the lock names someone else (%s)" % tag
            stop(p)
        print("PASS: starting instance: %s (the lock read %d times)" % (tag, lock.reads), flush=True)


def live_first_instance(service, name):
    base, env = fresh(service, "live")
    first = expect_started(env, "live")
    lock = os.path.join(env["XDG_RUNTIME_DIR"], name)
    wait_for("the first instance's lock", lambda: os.path.exists(lock))
    expect_gives_way(env, "live-second", first)
    # Damaged under the running instance: it still answers, and still wins.
    junk(lock)
    expect_gives_way(env, "live-damaged", first)
    stop(first)
    print("PASS: live first instance wins", flush=True)


def owned_by_nobody(path, mode):
    os.mkdir(path, mode)
    os.chown(path, NOBODY, NOBODY)


def without_runtime_folder(service, name):
    """XDG_RUNTIME_DIR unset, and the folder Qt would make in the temporary
    folder instead taken by another user, who also put junk where a shared
    lock name would be."""
    if os.geteuid() != 0:
        print("SKIP: files of another user need root", flush=True)
        return
    base, env = fresh(service, "no-runtime", runtime=False)
    tmp = env["TMPDIR"] = os.path.join(base, "tmp")
    os.makedirs(tmp)
    os.chmod(tmp, 0o1777)
    owned_by_nobody(os.path.join(tmp, "runtime-root"), 0o700)
    planted = os.path.join(tmp, name)
    junk(planted)
    os.chown(planted, NOBODY, NOBODY)

    p = expect_started(env, "no-runtime")
    held = wait_for("the lock", lambda: [f for f in glob.glob(tmp + "/**/" + name, recursive=True)
                                         if f != planted])[0]
    private = os.path.dirname(held)
    st = os.lstat(private)
    assert stat.S_ISDIR(st.st_mode) and st.st_uid == os.geteuid() and stat.S_IMODE(st.st_mode) & 0o077 == 0, \
        "lock in %s, mode %o, owner %d" % (held, stat.S_IMODE(st.st_mode), st.st_uid)
    expect_gives_way(env, "no-runtime-second", p)
    stop(p)
    print("PASS: no runtime folder: a private one", flush=True)

    # That private folder taken as well: told, never a silent end.
    for tag, take in (("private-folder-of-another", lambda d: owned_by_nobody(d, 0o700)),
                      ("private-folder-a-link", lambda d: os.symlink(env["HOME"], d))):
        shutil.rmtree(private, ignore_errors=True)
        if os.path.islink(private):
            os.unlink(private)
        take(private)
        expect_refused(env, tag, private)
        print("PASS: no runtime folder:", tag, flush=True)


def main():
    service = Service(WORK, "127.0.26.10", FakeSip(WORK, "127.0.26.20"))
    name, held = lock_name(service)
    cases = {"damaged": damaged_places, "foreign": lambda s, n: foreign_locks(s, n, held),
             "live": live_first_instance, "starting": lambda s, n: starting_instance(s, n, held),
             "no-runtime": without_runtime_folder}
    only = sys.argv[1:]
    for case, run in cases.items():
        if not only or case in only:
            run(service, name)
    return 0


if __name__ == "__main__":
    sys.exit(run_script(main, WORK))
