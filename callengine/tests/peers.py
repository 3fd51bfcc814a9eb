"""Processes for the engine's integration tests: enginectl, the fake SIP
server, Kamailio and SIPp, each started on loopback and stopped by its PID."""

import json
import os
import queue
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

SOURCE_DIR = os.environ.get("ZK_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BIN_DIR = os.environ.get("ZK_HARNESS_BIN", os.path.join(SOURCE_DIR, "build", "bin"))
FAKESIP = os.path.join(SOURCE_DIR, "tools", "fakesip", "fakesip.py")
TIMEOUT = 30.0
PROBE_FAILED = 0x0FFFFFFF


def udp_port_free(addr, port):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        try:
            s.bind((addr, port))
        except OSError:
            return False
    return True


def free_udp_port(addr="127.0.0.1"):
    """A UDP port that is free now, and so are the two after it: RTP and
    RTCP, and SIPp's echo of video at +2 (SIPp ends when that one is taken)."""
    for _ in range(50):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind((addr, 0))
            port = s.getsockname()[1]
        if port < 65000 and udp_port_free(addr, port + 1) and udp_port_free(addr, port + 2):
            return port
    raise RuntimeError("no free port")


def udp_ports_held(pid):
    """The UDP ports process `pid` has bound, as its own network namespace
    sees them; empty once it has ended."""
    inodes = set()
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                link = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            if link.startswith("socket:["):
                inodes.add(link[len("socket:["):-1])
        with open("/proc/%d/net/udp" % pid) as f:
            rows = [line.split() for line in f.read().splitlines()[1:]]
    except OSError:
        return set()
    return {int(row[1].rsplit(":", 1)[1], 16) for row in rows if len(row) > 9 and row[9] in inodes}


def wait_until(pred, timeout=TIMEOUT, step=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = pred()
        if value:
            return value
        time.sleep(step)
    raise AssertionError("timed out waiting for " + what)


def stop_process(proc, sig=signal.SIGTERM, grace=10):
    if proc is None or proc.poll() is not None:
        return
    try:
        os.kill(proc.pid, sig)
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        os.kill(proc.pid, signal.SIGKILL)
        proc.wait(grace)
    except ProcessLookupError:
        pass


class LineDriven:
    """A process driven one command a line through its standard input, whose
    output lines are collected as they come."""

    def _start_reading(self):
        self.lines = []
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            with self.cond:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self.cond.notify_all()

    def send(self, *commands):
        for c in commands:
            self.proc.stdin.write((c + "\n").encode())
        self.proc.stdin.flush()

    def _quit(self):
        """Asks the process to quit, kills it where it does not, closes its pipes."""
        if self.proc.poll() is None and not self.proc.stdin.closed:
            try:
                self.send("quit")
                self.proc.stdin.close()
                self.proc.wait(20)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                pass
        stop_process(self.proc, signal.SIGKILL)
        self.reader.join(5)
        for pipe in (self.proc.stdin, self.proc.stdout):
            try:
                pipe.close()
            except (OSError, ValueError):
                pass


class Engine(LineDriven):
    """enginectl with its command pipe and its output lines."""

    def __init__(self, workdir, env=None, log=True, binary="enginectl", prefix=(), args=()):
        self.workdir = workdir
        full_env = dict(os.environ)
        full_env["ZK_SIP_BIND"] = "127.0.0.1"
        full_env.update(env or {})
        self.stderr_path = os.path.join(workdir, "enginectl.stderr")
        self._stderr = open(self.stderr_path, "wb")
        args = (list(prefix) + [os.path.join(BIN_DIR, binary)] + (["--log"] if log else [])
                + list(args))
        self.proc = subprocess.Popen(args, cwd=workdir, env=full_env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self._stderr)
        self.pos = 0
        self._start_reading()

    def wait_line(self, pattern, timeout=TIMEOUT):
        """The first line from the read position on that matches; moves past it."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                while self.pos < len(self.lines):
                    line = self.lines[self.pos]
                    self.pos += 1
                    m = rx.match(line)
                    if m:
                        return m
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None and self.pos >= len(self.lines):
                    raise AssertionError("no line matching %r; got %r\nlog tail:\n%s" % (
                        pattern, self.lines[-30:], self.log_tail()))
                self.cond.wait(min(left, 0.5))

    def call(self, command, timeout=TIMEOUT):
        """Runs a slot that returns a value and gives the value's text."""
        self.send(command)
        return self.wait_line(r"^= (.*)$", timeout).group(1)

    def signals(self, name):
        with self.cond:
            return [l.split(" ", 1)[1] if " " in l else "" for l in self.lines
                    if l.split(" ", 1)[0] == name]

    def states_until(self, last=7, timeout=TIMEOUT):
        """The invite states reported from the read position up to `last`."""
        states = []
        while True:
            state = int(self.wait_line(r"^invstateChanged (\d+)$", timeout).group(1))
            states.append(state)
            if state == last:
                return states

    def log_tail(self, n=40):
        try:
            with open(self.stderr_path, "rb") as f:
                return b"\n".join(f.read().splitlines()[-n:]).decode("latin-1")
        except OSError:
            return ""

    def log_text(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("latin-1")

    def quit(self, timeout=TIMEOUT):
        """Ends the engine with its own "quit" and gives its exit status."""
        self.send("quit")
        self.proc.stdin.close()
        return self.proc.wait(timeout)

    def close(self):
        self._quit()
        self._stderr.close()


class FakeSip:
    """tools/fakesip/fakesip.py on a loopback address with a port it chose."""

    def __init__(self, workdir, name, *args, addr="127.0.0.1"):
        self.log_path = os.path.join(workdir, name + ".jsonl")
        port_file = os.path.join(workdir, name + ".port")
        self.stderr = open(os.path.join(workdir, name + ".stderr"), "wb")
        self.proc = subprocess.Popen([sys.executable, FAKESIP, "--addr", addr, "--port", "0",
                                      "--port-file", port_file, "--log", self.log_path] + list(args),
                                     stderr=self.stderr, stdout=self.stderr)
        wait_until(lambda: os.path.exists(port_file) or self.proc.poll() is not None,
                   what="fake SIP server")
        if self.proc.poll() is not None:
            raise RuntimeError("fake SIP server did not start")
        with open(port_file) as f:
            self.port = int(f.read())
        self.addr = addr
        self.host = "%s:%d" % (addr, self.port)

    def entries(self):
        try:
            with open(self.log_path) as f:
                # The server may be half-way through its last line.
                return [json.loads(l) for l in f if l.endswith("\n") and l.strip()]
        except OSError:
            return []

    def requests(self, method):
        return [e for e in self.entries() if e.get("dir") == "rx" and e.get("status") == 0
                and e.get("method") == method]

    def events(self, kind):
        return [e for e in self.entries() if e.get("event") == kind]

    def wait_request(self, method, pred=lambda e: True, timeout=TIMEOUT):
        return wait_until(lambda: [e for e in self.requests(method) if pred(e)],
                          timeout, what="%s at the fake server" % method)[0]

    def wait_event(self, kind, pred=lambda e: True, count=1, timeout=TIMEOUT):
        found = wait_until(lambda: (lambda l: l if len(l) >= count else None)(
            [e for e in self.events(kind) if pred(e)]), timeout, what="event " + kind)
        return found

    def close(self):
        stop_process(self.proc)
        self.stderr.close()


def header(entry, name):
    for n, v in entry["headers"]:
        if n == name.lower():
            return v
    return None


def uri_of(value):
    m = re.search(r"<([^>]*)>", value or "")
    return m.group(1) if m else (value or "").split(";")[0].strip()


KAMAILIO_CFG = """#!KAMAILIO
debug=2
log_stderror=yes
children=1
auto_aliases=no
listen=udp:127.0.0.1:{port}
alias="127.0.0.1:{port}"
mpath="{mpath}"
loadmodule "tm.so"
loadmodule "sl.so"
loadmodule "pv.so"
loadmodule "xlog.so"
loadmodule "maxfwd.so"
loadmodule "siputils.so"
loadmodule "textops.so"
loadmodule "auth.so"
loadmodule "usrloc.so"
loadmodule "registrar.so"
modparam("usrloc", "db_mode", 0)
modparam("registrar", "default_expires", 300)
modparam("registrar", "min_expires", 1)
modparam("registrar", "max_expires", {max_expires})
modparam("auth", "nonce_expire", {nonce_expire})

request_route {{
    if (!mf_process_maxfwd_header("10")) {{ sl_send_reply("483", "Too Many Hops"); exit; }}
    if (is_method("REGISTER")) {{
        if ($fU != "{user}" || !pv_www_authenticate("$td", "{password}", "0")) {{
            www_challenge("$td", "0");
            exit;
        }}
        save("location");
        xlog("L_INFO", "saved $fU expires=$hdr(Expires) ua=$hdrc(User-Agent)\\n");
        exit;
    }}
    if (is_method("OPTIONS")) {{ sl_send_reply("200", "OK"); exit; }}
    sl_send_reply("404", "Not Here");
}}
"""


class Kamailio:
    """Kamailio as a Digest registrar for one user, on 127.0.0.1 and a free port."""

    def __init__(self, workdir, user, password, nonce_expire=300, max_expires=3600):
        """Stock challenge flags ("0"): an expired nonce is answered with a plain
        401 and a fresh nonce. Every accepted REGISTER is logged as
        "saved <user> expires=<Expires> ua=<count of User-Agent>"."""
        self.port = free_udp_port()
        self.host = "127.0.0.1:%d" % self.port
        self.cfg = os.path.join(workdir, "kamailio.cfg")
        mpath = "/usr/lib/x86_64-linux-gnu/kamailio/modules/"
        with open(self.cfg, "w") as f:
            f.write(KAMAILIO_CFG.format(port=self.port, mpath=mpath, user=user, password=password,
                                        nonce_expire=nonce_expire, max_expires=max_expires))
        self.log_path = os.path.join(workdir, "kamailio.log")
        self.rundir = os.path.join(workdir, "kamailio-run")
        os.makedirs(self.rundir, exist_ok=True)
        self.stderr = None
        self.start()

    def start(self):
        if self.stderr:
            self.stderr.close()
        self.stderr = open(self.log_path, "ab")
        self.proc = subprocess.Popen(["kamailio", "-f", self.cfg, "-DD", "-E", "-m", "64", "-M", "8",
                                      "-Y", self.rundir, "-P", os.path.join(self.rundir, "pid")],
                                     stdout=self.stderr, stderr=self.stderr, start_new_session=True)
        wait_until(self._answers, what="Kamailio")

    def _stop(self):
        stop_process(self.proc)
        # Its workers, should any outlive the main process.
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def restart(self):
        """A registrar restart: every nonce it gave out is forgotten."""
        self._stop()
        self.start()

    def saved(self):
        """(expires, user-agent count) of every REGISTER it accepted, in order."""
        with open(self.log_path, "rb") as f:
            text = f.read().decode("latin-1")
        return re.findall(r"saved \S+ expires=(\S*) ua=(\d+)", text)

    def _answers(self):
        if self.proc.poll() is not None:
            raise RuntimeError("Kamailio exited")
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind(("127.0.0.1", 0))
            s.settimeout(0.3)
            lp = s.getsockname()[1]
            msg = ("OPTIONS sip:127.0.0.1:%d SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:%d;branch=z9hG4bKprobe%d\r\n"
                   "From: <sip:t@127.0.0.1>;tag=1\r\nTo: <sip:t@127.0.0.1>\r\nCall-ID: up%d\r\nCSeq: 1 OPTIONS\r\n"
                   "Max-Forwards: 5\r\nContent-Length: 0\r\n\r\n" % (self.port, lp, lp, lp))
            s.sendto(msg.encode(), ("127.0.0.1", self.port))
            try:
                return b"200" in s.recv(4096)
            except socket.timeout:
                return False

    def close(self):
        self._stop()
        self.stderr.close()


class Sipp:
    """SIPp with one of its built-in scenarios, or a scenario file (a path
    ending in .xml), on `addr` and a free port, its media on `media_port`
    (a free one unless given); it runs in `workdir`, where a scenario finds
    the files it plays, through `prefix` (a network namespace's) if given."""

    # A port found free may be taken by another test before SIPp binds it;
    # SIPp then says so and ends at once, and is started again on others.
    STARTS = 5

    def __init__(self, workdir, scenario, *args, remote=None, media_port=None, addr="127.0.0.1", prefix=()):
        chosen = ["-sf", scenario] if scenario.endswith(".xml") else ["-sn", scenario]
        scenario = os.path.splitext(os.path.basename(scenario))[0]
        self.trace = os.path.join(workdir, "sipp-%s.msg" % scenario)
        self.out_path = os.path.join(workdir, "sipp-%s.out" % scenario)
        for _ in range(self.STARTS):
            self.port = free_udp_port()
            self.host = "%s:%d" % (addr, self.port)
            self.media_port = media_port or free_udp_port()
            cmd = list(prefix) + ["sipp"] + chosen + ["-i", addr, "-p", str(self.port), "-nostdin",
                   "-trace_msg", "-message_file", self.trace,
                   "-trace_err", "-error_file", os.path.join(workdir, "sipp-%s.err" % scenario),
                   "-mp", str(self.media_port)] + list(args)
            if remote:
                cmd.append(remote)
            self.out = open(self.out_path, "wb")
            self.proc = subprocess.Popen(cmd, stdout=self.out, stderr=self.out, stdin=subprocess.DEVNULL,
                                         cwd=workdir)
            if not self._found_a_port_taken():
                return
            self.close()
        raise AssertionError("SIPp found a port taken %d times; the last time it said:\n%s"
                             % (self.STARTS, "\n".join(l for l in self._told().splitlines() if "Unable" in l)))

    def _told(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode("latin-1")

    def _found_a_port_taken(self):
        """Waits until SIPp holds its SIP port and its media ports (RTP, and
        the video echo two above), or has ended; true if it ended because
        one of them was taken. A short scenario may end on its own first."""
        wanted = {self.port, self.media_port, self.media_port + 2}
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                return "Unable to bind" in self._told()
            if wanted <= udp_ports_held(self.proc.pid):
                return False
            time.sleep(0.02)
        self.close()
        raise AssertionError("SIPp did not bind its ports %s within %.0f s" % (sorted(wanted), TIMEOUT))

    def wait(self, timeout=TIMEOUT * 2):
        return self.proc.wait(timeout)

    def messages(self):
        """(direction, text) of each SIP message SIPp "received" or "sent", in
        order, from its message trace (complete once SIPp has ended)."""
        try:
            with open(self.trace, "rb") as f:
                text = f.read().decode("latin-1")
        except OSError:
            return []
        found = []
        for block in text.split("----------------------------------------------- ")[1:]:
            lines = block.split("\n", 3)
            if len(lines) == 4:
                found.append(("received" if " received " in lines[1] else "sent", lines[3].rstrip("\n")))
        return found

    def close(self):
        stop_process(self.proc)
        self.out.close()


class NetNamespace:
    """A network namespace of its own with nothing but lo up, held by a
    sleeping process; `prefix` runs a command inside it. Peers that guess
    their own address (linphone) guess 127.0.0.1 there, so that all their
    traffic stays on loopback."""

    def __init__(self):
        self.proc = subprocess.Popen(["unshare", "-n", "sh", "-c", "ip link set lo up && echo up && exec sleep 3600"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        ready = self.proc.stdout.readline().strip() == b"up"
        self.proc.stdout.close()
        if not ready:
            self.close()
            raise OSError("no network namespace here")
        self.prefix = ["nsenter", "-t", str(self.proc.pid), "-n", "--"]

    def close(self):
        stop_process(self.proc, signal.SIGKILL)


class Linphone(LineDriven):
    """Debian's linphonec as a far phone, driven through its standard input:
    `codec` alone enabled, sound from files (it plays `play` into its calls
    and records what it hears to `record`), calls answered at once."""

    def __init__(self, workdir, codec, play, record, prefix=()):
        self.port = free_udp_port()
        home = os.path.join(workdir, "linphone-home")
        # Without a folder for its database the core never starts.
        os.makedirs(os.path.join(home, ".local", "share", "linphone"), exist_ok=True)
        rc = os.path.join(workdir, "linphonerc")
        with open(rc, "w") as f:
            # Its network monitor takes loopback alone for no network and
            # stops SIP a few seconds after the start.
            f.write("[sip]\nsip_port=%d\nsip_tcp_port=-1\nsip_tls_port=-1\nipv6_enabled=0\nauto_net_state_mon=0\n"
                    "[rtp]\naudio_rtp_port=%d\n[sound]\nechocancellation=0\n" % (self.port, free_udp_port()))
        self.proc = subprocess.Popen(list(prefix) + ["linphonec", "-c", rc, "-d", "5",
                                                     "-l", os.path.join(workdir, "linphone.log")],
                                     cwd=workdir, env=dict(os.environ, HOME=home), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self._start_reading()
        # Each command's output is in once the "autoanswer" after it has answered.
        self.send("codec list", "autoanswer enable")
        self.wait_count("Auto answer enabled.", 1)
        for line in list(self.lines):
            m = re.match(r"^(?:linphonec> )*\s*(\d+): (\S+) \(\d+\) (enabled|disabled)", line)
            if m and (m.group(2) == codec) != (m.group(3) == "enabled"):
                self.send("codec %s %s" % ("enable" if m.group(2) == codec else "disable", m.group(1)))
        self.send("soundcard use files", "play " + play, "record " + record, "autoanswer enable")
        self.wait_count("Auto answer enabled.", 2)

    def wait_count(self, text, count, timeout=TIMEOUT):
        with self.cond:
            if not self.cond.wait_for(lambda: sum(text in l for l in self.lines) >= count
                                      or self.proc.poll() is not None, timeout) \
                    or sum(text in l for l in self.lines) < count:
                raise AssertionError("linphonec never said %r; its output:\n%s" % (text, "\n".join(self.lines[-30:])))

    def close(self):
        """Quits, which completes the recording."""
        self._quit()


class Workdir:
    def __init__(self, name):
        base = os.environ.get("ZK_TEST_TMP") or tempfile.gettempdir()
        self.path = tempfile.mkdtemp(prefix=name + ".", dir=base)
