"""The real program against fakes of the service, for the scripts that drive
it from outside: the fake web hosts and SIP servers on loopback addresses of
the caller's choice, a local database seeded with an account that logs in
by itself, the program's main window found by its process and size."""

import ctypes
import hashlib
import json
import os
import re
import socket
import sqlite3
import subprocess
import sys
import time

from drive import start, stop_all, wait_for, xdo

SOURCE = os.environ["ZK_SOURCE_DIR"]
BIN = os.environ["ZK_HARNESS_BIN"]
USER, PASSWORD = "13800138000", "secret"
DB_NAME = hashlib.md5(b"OrbafonDB").hexdigest()


def database_dir(data_home):
    return os.path.join(data_home, "zorvikphone", "QML", "OfflineStorage", "Databases")


def database_path(data_home):
    return os.path.join(database_dir(data_home), DB_NAME + ".sqlite")


def windows(pid, name=None):
    """The shown windows of the process (named `name`, a pattern, if given)."""
    args = ["search", "--all", "--onlyvisible", "--pid", pid]
    if name:
        args += ["--name", name]
    return xdo(*args, check=False).split()


def geometry(win):
    """X, Y, WIDTH and HEIGHT of a window; None when it went meanwhile."""
    out = xdo("getwindowgeometry", "--shell", win, check=False)
    g = {k: int(v) for k, v in (l.split("=", 1) for l in out.split() if "=" in l)
         if k in ("X", "Y", "WIDTH", "HEIGHT")}
    return g if len(g) == 4 else None


MAIN_SIZE = (260, 590)


def main_window(pid):
    """The process's main window while it is shown, and its geometry; None
    while it is not. Known by its size: the tray icon is a window of the
    process too, shown some tens of milliseconds before the main window
    (longer on a busy machine), and stays shown while the main window is
    hidden."""
    for w in windows(pid):
        g = geometry(w)
        if g and (g["WIDTH"], g["HEIGHT"]) == MAIN_SIZE:
            return w, g
    return None


class FakeSip:
    def __init__(self, work, addr, *args):
        self.log = os.path.join(work, "sip-%s.log" % addr)
        port_file = os.path.join(work, "sip-%s.port" % addr)
        start([sys.executable, os.path.join(SOURCE, "tools/fakesip/fakesip.py"), "--addr", addr,
               "--port", "0", "--port-file", port_file, "--user", "%s:%s" % (USER, PASSWORD),
               "--log", self.log] + list(args), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port = int(wait_for("the fake SIP server on " + addr, lambda: os.path.exists(port_file)
                            and open(port_file).read().strip()))
        self.addr = addr
        self.host = "%s:%d" % (addr, port)

    def requests(self, method):
        return logged_requests(self.log, method)


def logged_requests(log, method):
    """The requests of `method` a fake SIP server logged in `log` so far."""
    try:
        with open(log) as f:
            # The server may be half-way through its last line.
            entries = [json.loads(l) for l in f if l.endswith("\n") and l.strip()]
    except OSError:
        return []
    return [e for e in entries if e.get("dir") == "rx" and e.get("method") == method]


class Service:
    """The fake web hosts on `base` and one fake SIP server per route (the
    same one for both unless two are given)."""

    def __init__(self, work, base, sip1, sip2=None):
        web = start([sys.executable, os.path.join(SOURCE, "tools/fakeweb/fakeweb.py"),
                     "--base-addr", base, "--watch-stdin"],
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.urls = json.loads(web.stdout.readline())
        self.sip1 = sip1
        self.sip2 = sip2 or sip1
        self.phone = base.rsplit(".", 1)[0] + ".30"

    def env(self, **extra):
        u = self.urls
        env = dict(os.environ, ZK_WEB_SERVICE=u["service"], ZK_WEB_RELATED=u["related"],
                   ZK_WEB_PRODUCT=u["product"], ZK_WEB_IPLOOKUP=u["iplookup"],
                   ZK_NEWS_HOST=self.phone + ":9", ZK_SIP_HOST_1=self.sip1.host,
                   ZK_SIP_HOST_2=self.sip2.host, ZK_SIP_BIND=self.phone)
        env.update(extra)
        return env


def run_program(work, env, tag):
    """The program, its output in work/program-<tag>.log."""
    log = open(os.path.join(work, "program-%s.log" % tag), "w")
    return start([os.path.join(BIN, "zorvikphone")], cwd=BIN, env=env, stdout=log, stderr=log)


def run_script(main, work, cleanup=None):
    """Runs a script's main(): on a failure the end of every program log in
    `work` goes to standard error; every process started is stopped, then
    cleanup() runs. Gives main()'s result."""
    try:
        return main()
    except Exception:
        for name in sorted(os.listdir(work)):
            if name.startswith("program-"):
                sys.stderr.write("--- %s\n" % name)
                sys.stderr.write(open(os.path.join(work, name), errors="replace").read()[-3000:])
        raise
    finally:
        stop_all()
        if cleanup:
            cleanup()


def program_log(work, tag):
    with open(os.path.join(work, "program-%s.log" % tag), errors="replace") as f:
        return f.read()


def create_database(path, saved_password=None):
    """A new database file as the program makes it, holding one account;
    with `saved_password` the account saved it and logs in by itself.
    Returns the open connection."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path[:-len(".sqlite")] + ".ini", "w") as f:
        f.write("[General]\nDescription=Orbafon User Database\nDriver=QSQLITE\n"
                "EstimatedSize=1000000\nName=OrbafonDB\nVersion=1.0\n")
    con = sqlite3.connect(path)
    con.execute("CREATE TABLE accounts(id INTEGER PRIMARY KEY AUTOINCREMENT, acc_id TEXT NOT NULL, "
                "active INTEGER, display_name TEXT, priority INTEGER, reg_uri TEXT, reg_timeout INTEGER, "
                "ka_interval INTEGER, proxy TEXT, realm TEXT, username TEXT, datatype INTEGER, data TEXT, "
                "sip_encrypt BOOLEAN, savepwd BOOLEAN, autologin BOOLEAN, lastlogintime INTEGER, theme TEXT)")
    saved = "'true'" if saved_password is not None else "'false'"
    con.execute("INSERT INTO accounts VALUES(NULL, ?, 1, ?, 100, 'd', 900, 0, 'sip:d', '*', ?, 0, ?, "
                "'false', %s, %s, 1, '')" % (saved, saved),
                ("<sip:%s@d>" % USER, USER, USER, saved_password or ""))
    return con


def seed_database(data_home, network):
    """A database as the program leaves it, with one account that saved its
    password and logs in by itself, and the route setting `network`."""
    path = database_path(data_home)
    con = create_database(path, PASSWORD)
    con.execute("CREATE TABLE sipconfig(id INTEGER PRIMARY KEY AUTOINCREMENT, configkey TEXT NOT NULL, "
                "configvalue TEXT)")
    con.executemany("INSERT INTO sipconfig VALUES(NULL, ?, ?)",
                    [("speaker_level", "1.0"), ("mic_level", "1.0"), ("capture_dev", "-1"),
                     ("playback_dev", "-1"), ("network", str(network))])
    con.commit()
    con.close()
    return path


def private_mounts():
    """A mount namespace of this process's own, so that nothing mounted here
    is seen outside; False where that is not allowed."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(0x00020000) != 0:   # CLONE_NEWNS
        return False
    return subprocess.run(["mount", "--make-rprivate", "/"]).returncode == 0


def unanswered_call(caller_addr, phone, call_id):
    """An INVITE from `caller_addr` to the phone (ip:port) that nobody
    answers or cancels, until the phone ends it itself (ZK_SIP_UNANSWERED_MS
    in its environment shortens that); returns the INVITE's final answer."""
    host, port = phone.split(":")
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind((caller_addr, 0))
        la, lp = s.getsockname()
        sdp = ("v=0\r\no=c 1 1 IN IP4 %s\r\ns=-\r\nc=IN IP4 %s\r\nt=0 0\r\n"
               "m=audio %d RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n" % (la, la, lp + 2))
        common = ("Via: SIP/2.0/UDP %s:%d;rport;branch=z9hG4bK%s\r\nMax-Forwards: 70\r\n"
                  "From: <sip:5551234@%s>;tag=%s\r\nTo: <sip:%s@%s>\r\nCall-ID: %s\r\n"
                  % (la, lp, call_id, la, call_id, USER, phone, call_id))
        uri = "sip:%s@%s" % (USER, phone)
        s.sendto(("INVITE %s SIP/2.0\r\n%sCSeq: 1 INVITE\r\nContact: <sip:5551234@%s:%d>\r\n"
                  "Content-Type: application/sdp\r\nContent-Length: %d\r\n\r\n%s"
                  % (uri, common, la, lp, len(sdp), sdp)).encode(), (host, int(port)))
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            s.settimeout(max(0.1, deadline - time.monotonic()))
            try:
                data = s.recv(65535).decode("latin-1")
            except socket.timeout:
                break
            code = int(data.split(" ", 2)[1])
            if code < 200:
                continue
            to = re.search(r"\r\nTo: ([^\r]*)", data).group(1)
            s.sendto(("ACK %s SIP/2.0\r\n%sCSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n"
                      % (uri, common.replace("To: <sip:%s@%s>" % (USER, phone), "To: " + to))).encode(),
                     (host, int(port)))
            return code
    raise AssertionError("no final answer to the INVITE")
