#!/usr/bin/env python3
"""Start-up, memory and CPU figures of the program, side by side with the
other softphones installed on this machine. Not a test: it asserts nothing
and prints medians.

Runs inside the GUI harness (scripts/bench.sh starts it there: a private Xvfb
with a compositor and a tray host). Every program run gets a fresh HOME and
XDG directories; the runs of the programs are interleaved, so that a slow
moment of the machine does not fall on one program only. All traffic stays on
127.0.77.x, against the fakes of the service (tools/fakeweb, tools/fakesip).

Figures:
  start       exec to the first window of at least 150x150 pixels mapped
              (xdotool polled every few milliseconds; for this program the
              260x590 main window)
  gui-out     the program idle before log-in: resident set (VmRSS) and CPU
              (user + system, share of one core) over the idle window
  gui-in      the same, logged in and registered at the fake SIP server
  engine      the call engine alone (enginectl with its sound device:
              ALSA's null device for playback, a 440 Hz tone read by ALSA's
              file plug-in as the microphone), registered and idle
  call        the engine during one PCMU call answered by the fake SIP
              server, which echoes the audio back: CPU, resident set, and the
              RTP packets a second that reached the fake

Peers, each only where installed: twinkle (GUI figures, a profile without
registration), linphone (GUI figures, first start), both in a network
namespace with only loopback and with a D-Bus session bus of their own
(dbus-run-session, where installed), as a desktop starts them; baresip
(engine and call figures, registered at the fake SIP server, bound to a
loopback address; a 440 Hz tone from its ausine module as the microphone).
"""

import argparse
import array
import json
import math
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

SOURCE = os.environ.get("ZK_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.environ["ZK_HARNESS_BIN"]
TMP = os.environ.get("ZK_TEST_TMP") or tempfile.mkdtemp(prefix="bench.")
USER, PASSWORD = "13800138000", "secret"
TICK = os.sysconf("SC_CLK_TCK")

sys.path.insert(0, os.path.join(SOURCE, "tests", "harness"))
import drive  # noqa: E402
from drive import procs, start, stop  # noqa: E402


def wait_for(what, pred, timeout=30.0, step=0.1):
    return drive.wait_for(what, pred, timeout, step)


def fresh_env(extra=None):
    base = tempfile.mkdtemp(prefix="run.", dir=TMP)
    env = dict(os.environ)
    for name, var in (("home", "HOME"), ("config", "XDG_CONFIG_HOME"), ("data", "XDG_DATA_HOME"),
                      ("runtime", "XDG_RUNTIME_DIR"), ("cache", "XDG_CACHE_HOME")):
        os.makedirs(os.path.join(base, name))
        env[var] = os.path.join(base, name)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    if SOUND.get("alsa-null"):
        # ALSA's null device as the default device: it takes and gives
        # samples as fast as they come, the hardest case for a media clock.
        with open(os.path.join(env["HOME"], ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
    env.update(extra or {})
    return base, env


def xdo(*args):
    return drive.xdo(*args, check=False)


def big_window(pid, size=None):
    for w in xdo("search", "--onlyvisible", "--pid", pid).split():
        geo = dict(l.split("=", 1) for l in xdo("getwindowgeometry", "--shell", w).split())
        wh = (int(geo.get("WIDTH", 0)), int(geo.get("HEIGHT", 0)))
        if (size and wh == size) or (not size and wh[0] >= 150 and wh[1] >= 150):
            return w, int(geo["X"]), int(geo["Y"])
    return None


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


SMAPS = {}
SOUND = {}


def resident_by_mapping(pid):
    """Resident kB per mapped file ([heap], [anon] and the like for the rest)."""
    sizes, name = {}, None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            head = line.split()
            if "-" in head[0] and not head[0].endswith(":"):
                name = head[5] if len(head) > 5 else "[anon]"
            elif head[0] == "Rss:":
                sizes[name] = sizes.get(name, 0) + int(head[1])
    return sizes


def idle_figures(pid, seconds, label=None):
    """CPU share of one core over `seconds`, then the resident set."""
    c0, t0 = cpu_ticks(pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = cpu_ticks(pid), time.monotonic()
    if label and SMAPS.get("wanted"):
        SMAPS.setdefault(label, resident_by_mapping(pid))
    return 100.0 * (c1 - c0) / TICK / (t1 - t0), rss_mb(pid)


def print_smaps(top):
    """Where the resident set of each process measured first went."""
    for label, sizes in SMAPS.items():
        if label == "wanted":
            continue
        total = sum(sizes.values())
        print("\n%s: %.1f MB resident, the largest parts:" % (label, total / 1024.0))
        for name, kb in sorted(sizes.items(), key=lambda x: -x[1])[:top]:
            print("  %8.1f MB  %s" % (kb / 1024.0, name))


def timed_start(cmd, env, cwd=None, size=None, log=None, name=None):
    """Starts cmd and waits for its first window, or for that of its process
    called `name` where cmd starts the program as a child."""
    t0 = time.monotonic()
    p = start(cmd, env=env, cwd=cwd, stdout=log or subprocess.DEVNULL, stderr=subprocess.STDOUT,
              stdin=subprocess.DEVNULL)

    def window():
        if p.poll() is not None:
            raise AssertionError("%s ended (%s) before its first window" % (name or cmd[0], p.returncode))
        pid = process_named(p.pid, name) if name else p.pid
        return pid and big_window(pid, size)
    try:
        win = wait_for("the first window of " + (name or cmd[0]), window, timeout=60, step=0.003)
    except AssertionError:
        stop_named(p, name)
        raise
    return p, time.monotonic() - t0, win


class Fakes:
    """The fake web hosts and the fake SIP server (PCMU preferred)."""

    def __init__(self):
        self.web = start([sys.executable, os.path.join(SOURCE, "tools/fakeweb/fakeweb.py"),
                          "--base-addr", "127.0.77.10", "--watch-stdin"],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.urls = json.loads(self.web.stdout.readline())
        self.sip_log = os.path.join(TMP, "sip.log")
        port_file = os.path.join(TMP, "sip.port")
        start([sys.executable, os.path.abspath(__file__), "--serve-sip", "--addr", "127.0.77.20",
               "--port", "0", "--port-file", port_file, "--user", "%s:%s" % (USER, PASSWORD),
               "--log", self.sip_log], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.sip_port = int(wait_for("the fake SIP server", lambda: os.path.exists(port_file)
                                     and open(port_file).read().strip()))
        self.sip_host = "127.0.77.20:%d" % self.sip_port

    def env(self, bind):
        return {"ZK_WEB_SERVICE": self.urls["service"], "ZK_WEB_RELATED": self.urls["related"],
                "ZK_WEB_PRODUCT": self.urls["product"], "ZK_WEB_IPLOOKUP": self.urls["iplookup"],
                "ZK_NEWS_HOST": "127.0.77.9:9", "ZK_SIP_HOST_1": self.sip_host,
                "ZK_SIP_HOST_2": self.sip_host, "ZK_SIP_BIND": bind}

    def log(self):
        try:
            with open(self.sip_log) as f:
                return [json.loads(l) for l in f if l.endswith("\n") and l.strip()]
        except OSError:
            return []

    def mark(self):
        return len(self.log())

    def since(self, mark, method):
        return [e for e in self.log()[mark:] if e.get("dir") == "rx" and e.get("method") == method]

    def events(self, mark, name):
        return [e for e in self.log()[mark:] if e.get("event") == name]

    def rtp_rate(self, mark, t_answer, t_end):
        """Packets a second that the fake received in the call begun after mark."""
        ends = wait_for("the end of the call", lambda: self.events(mark, "call_end"), timeout=15)
        return ends[0].get("rtp_packets", 0) / max(t_end - t_answer, 1e-3)

    def web_requests(self):
        with urllib.request.urlopen(self.urls["control"] + "/requests", timeout=5) as r:
            return len(json.loads(r.read()))


# -------------------------------------------------------------------- subjects

def ours_gui(fakes, args, fig):
    base, env = fresh_env(fakes.env("127.0.77.30"))
    web0 = fakes.web_requests()
    with open(os.path.join(base, "program.log"), "w") as log:
        p, t, win = timed_start([os.path.join(BIN, "zorvikphone")], env, cwd=BIN, size=(260, 590),
                                log=log)
    fig["start"].append(t)
    try:
        wait_for("the start-up web requests", lambda: fakes.web_requests() >= web0 + 2)
        time.sleep(args.settle)
        cpu, rss = idle_figures(p.pid, args.idle, "this program, GUI before log-in")
        fig["gui-out cpu"].append(cpu)
        fig["gui-out rss"].append(rss)

        # Log in like a user: the form's fields and button, then wait for the
        # registration and the credit query it brings.
        _, wx, wy = win
        mark = fakes.mark()

        def click(x, y):
            xdo("mousemove", wx + x, wy + y, "click", "1")
            time.sleep(0.4)
        click(90, 197)
        xdo("type", "--delay", "20", USER)
        click(145, 265)
        xdo("type", "--delay", "20", PASSWORD)
        click(130, 395)
        wait_for("an authenticated REGISTER", lambda: [r for r in fakes.since(mark, "REGISTER")
                                                      if "authorization" in json.dumps(r).lower()])
        wait_for("the credit query", lambda: [r for r in fakes.since(mark, "OPTIONS")
                                             if "queryaccount" in json.dumps(r)])
        time.sleep(args.settle)
        cpu, rss = idle_figures(p.pid, args.idle, "this program, GUI logged in")
        fig["gui-in cpu"].append(cpu)
        fig["gui-in rss"].append(rss)
    finally:
        stop(p)


class LineReader:
    """The lines a child writes, read without blocking."""

    def __init__(self, p):
        self.p, self.lines, self.buf = p, [], b""
        os.set_blocking(p.stdout.fileno(), False)

    def poll(self):
        try:
            chunk = self.p.stdout.read()
        except (BlockingIOError, ValueError):
            chunk = None
        if chunk:
            self.buf += chunk
            *done, self.buf = self.buf.split(b"\n")
            self.lines += [l.decode(errors="replace") for l in done]
        return self.lines

    def wait(self, what, pred, timeout=30):
        return wait_for(what, lambda: any(pred(l) for l in self.poll()), timeout)


def tone_file():
    """A minute of a 440 Hz tone, 16-bit little-endian at 48 kHz (read at
    whatever rate the capture stream asks for, it stays a tone)."""
    path = os.path.join(TMP, "tone.raw")
    if not os.path.exists(path):
        second = array.array("h", (int(8000 * math.sin(2 * math.pi * 440 * i / 48000))
                                   for i in range(48000)))
        if sys.byteorder != "little":
            second.byteswap()
        with open(path, "wb") as f:
            for _ in range(60):
                second.tofile(f)
    return path


def ours_engine(fakes, args, fig):
    base, env = fresh_env(fakes.env("127.0.77.31"))
    # The engine's real sound-device path, with ALSA's null device for
    # playback and the tone as the microphone (ALSA's file plug-in reading
    # it), so that the call carries sound like baresip's below.
    with open(os.path.join(env["HOME"], ".asoundrc"), "w") as f:
        f.write('pcm.!default { type asym; playback.pcm "benchout"; capture.pcm "benchtone" }\n'
                'pcm.benchout { type null }\n'
                'pcm.benchtone { type file; slave.pcm "benchout"; file "/dev/null"; '
                'infile "%s"; format "raw" }\n' % tone_file())
    p = start([os.path.join(BIN, "enginectl"), "--sound-device"], env=env, cwd=BIN,
              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = LineReader(p)

    def send(line):
        p.stdin.write((line + "\n").encode())
        p.stdin.flush()
    try:
        send("app_restart 0 -1 -1")
        send("login %s %s 1 0" % (USER, PASSWORD))
        out.wait("the registration", lambda l: l.strip() == "regStateChanged 200")
        time.sleep(args.settle)
        cpu, rss = idle_figures(p.pid, args.idle, "this program, engine idle")
        fig["engine cpu"].append(cpu)
        fig["engine rss"].append(rss)
        mark = fakes.mark()
        send("dial 123 1")
        wait_for("the call's ACK", lambda: fakes.since(mark, "ACK"), step=0.02)
        t_answer = time.monotonic()
        time.sleep(1.0)
        cpu, rss = idle_figures(p.pid, args.call)
        fig["call cpu"].append(cpu)
        fig["call rss"].append(rss)
        send("hangupAll")
        fig["call rtp/s"].append(fakes.rtp_rate(mark, t_answer, time.monotonic()))
        send("sleep 300")
        send("quit")
        p.wait(15)
    finally:
        stop(p)


def twinkle_gui(fakes, args, fig):
    base, env = fresh_env()
    home = os.path.join(env["HOME"], ".twinkle")
    os.makedirs(home)
    with open(os.path.join(home, "bench.cfg"), "w") as f:
        f.write("user_name=%s\nuser_domain=127.0.0.1\nregister_at_startup=no\n" % USER)
    # ALSA's null device: without a sound device twinkle opens a warning
    # before its main window.
    with open(os.path.join(home, "twinkle.sys"), "w") as f:
        f.write("start_user_profile=bench\ndev_ringtone=alsa:null\ndev_speaker=alsa:null\n"
                "dev_mic=alsa:null\nsip_udp_port=5080\nrtp_port=8100\n")
    _timed_gui(["twinkle", "-f", "bench", "--force", "--sip-port", "5080"], env, args, fig)


def isolated(cmd):
    """The command in a network namespace of its own with only loopback up:
    the peers' own lookups (STUN, DNS, update checks) never leave the host."""
    return ["unshare", "-rn", "sh", "-c", 'ip link set lo up && exec "$@"', "peer"] + cmd


def in_session(cmd):
    """The command with a D-Bus session bus of its own, as a desktop starts
    its programs: linphone ends at once without one."""
    return ["dbus-run-session", "--"] + cmd if shutil.which("dbus-run-session") else cmd


def process_named(pid, name):
    """`pid` when it is called `name`, else its child of that name (what
    dbus-run-session started), or None."""
    def comm(p):
        try:
            with open("/proc/%d/comm" % p) as f:
                return f.read().strip()
        except OSError:
            return None
    if comm(pid) == name[:15]:
        return pid
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            kids = [int(k) for k in f.read().split()]
    except OSError:
        return None
    return next((k for k in kids if comm(k) == name[:15]), None)


def stop_named(p, name):
    """Stops what p started: the process called `name` first where p only
    waits for it (dbus-run-session then ends, and its bus with it)."""
    peer = process_named(p.pid, name) if name else None
    if peer and peer != p.pid and p.poll() is None:
        os.kill(peer, signal.SIGTERM)
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            pass
    stop(p)


def linphone_gui(fakes, args, fig):
    base, env = fresh_env()
    _timed_gui(["linphone"], env, args, fig)


def _timed_gui(cmd, env, args, fig):
    name = os.path.basename(cmd[0])
    said = os.path.join(env["HOME"], name + ".log")
    try:
        with open(said, "w") as log:
            p, t, _ = timed_start(isolated(in_session(cmd)), env, name=name, log=log)
    except AssertionError as e:
        with open(said, errors="replace") as f:
            raise AssertionError("%s; it said: %s" % (e, f.read()[-600:].strip())) from None
    fig["start"].append(t)
    try:
        time.sleep(args.settle)
        cpu, rss = idle_figures(process_named(p.pid, name), args.idle)
        fig["gui-out cpu"].append(cpu)
        fig["gui-out rss"].append(rss)
    finally:
        stop_named(p, name)


def baresip_engine(fakes, args, fig):
    base, env = fresh_env()
    conf = os.path.join(base, "baresip")
    os.makedirs(conf)
    with open(os.path.join(conf, "config"), "w") as f:
        f.write("poll_method epoll\nnet_interface 127.0.77.32\nsip_listen 127.0.77.32:5090\n"
                "audio_player aubridge,bench\naudio_source ausine,440\naudio_alert aubridge,bench\n"
                "ausrc_srate 48000\nausrc_channels 2\n"
                "rtp_ports 10000-10100\nmodule_path /usr/lib/baresip/modules\n"
                "module stdio.so\nmodule g711.so\nmodule ausine.so\nmodule aubridge.so\n"
                "module_app account.so\nmodule_app menu.so\n")
    with open(os.path.join(conf, "accounts"), "w") as f:
        f.write("<sip:%s@%s>;auth_pass=%s;audio_codecs=PCMU;regint=3600\n"
                % (USER, fakes.sip_host, PASSWORD))
    mark = fakes.mark()
    p = start(["baresip", "-f", conf], env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
              stderr=subprocess.DEVNULL)
    try:
        wait_for("baresip's registration", lambda: [r for r in fakes.since(mark, "REGISTER")
                                                    if "authorization" in json.dumps(r).lower()])
        time.sleep(args.settle)
        cpu, rss = idle_figures(p.pid, args.idle)
        fig["engine cpu"].append(cpu)
        fig["engine rss"].append(rss)
        mark = fakes.mark()
        p.stdin.write(("d sip:123@%s\n" % fakes.sip_host).encode())
        p.stdin.flush()
        wait_for("the call's ACK", lambda: fakes.since(mark, "ACK"), step=0.02)
        t_answer = time.monotonic()
        time.sleep(1.0)
        cpu, rss = idle_figures(p.pid, args.call)
        fig["call cpu"].append(cpu)
        fig["call rss"].append(rss)
        p.stdin.write(b"b\n")
        p.stdin.flush()
        fig["call rtp/s"].append(fakes.rtp_rate(mark, t_answer, time.monotonic()))
        p.stdin.write(b"q\n")
        p.stdin.flush()
    finally:
        stop(p)


# ----------------------------------------------------------------------- main

COLUMNS = ["start", "gui-out rss", "gui-out cpu", "gui-in rss", "gui-in cpu", "engine rss",
           "engine cpu", "call rss", "call cpu", "call rtp/s"]
UNITS = {"start": ("s", "%.3f"), "rss": ("MB", "%.1f"), "cpu": ("%", "%.2f"), "rtp/s": ("", "%.1f")}


def serve_sip(argv):
    """The fake SIP server, answering an offer with PCMU when it is offered."""
    sys.path.insert(0, os.path.join(SOURCE, "tools/fakesip"))
    import fakesip
    parse = fakesip.FakeSipServer.parse_sdp

    def pcmu_first(body):
        ip, port, fmts, rtpmap, direction = parse(body)
        return ip, port, sorted(fmts, key=lambda f: f != "0"), rtpmap, direction
    fakesip.FakeSipServer.parse_sdp = staticmethod(pcmu_first)
    return fakesip.main(argv)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--serve-sip":
        return serve_sip(sys.argv[2:])
    ap = argparse.ArgumentParser(description="start-up, memory and CPU figures")
    ap.add_argument("--runs", type=int, default=5, help="runs of each program (median)")
    ap.add_argument("--idle", type=float, default=10.0, help="seconds of each idle CPU window")
    ap.add_argument("--settle", type=float, default=3.0, help="seconds before each idle window")
    ap.add_argument("--call", type=float, default=12.0, help="seconds of the call CPU window")
    ap.add_argument("--only", default="", help="comma-separated subjects to run")
    ap.add_argument("--smaps", type=int, default=0, metavar="N",
                    help="also list the N largest parts of this program's resident sets")
    ap.add_argument("--alsa-null", action="store_true",
                    help="ALSA's null device as every program's default sound device")
    args = ap.parse_args()
    SMAPS["wanted"] = args.smaps > 0
    SOUND["alsa-null"] = args.alsa_null

    fakes = Fakes()
    subjects = [("this program", [ours_gui, ours_engine])]
    if shutil.which("twinkle"):
        subjects.append(("twinkle", [twinkle_gui]))
    if shutil.which("linphone"):
        subjects.append(("linphone", [linphone_gui]))
    if shutil.which("baresip"):
        subjects.append(("baresip", [baresip_engine]))
    if args.only:
        wanted = args.only.split(",")
        subjects = [s for s in subjects if s[0].split()[0] in wanted or s[0] in wanted]

    figures = {name: {c: [] for c in COLUMNS} for name, _ in subjects}
    for run in range(args.runs):
        for name, steps in subjects:
            for step in steps:
                try:
                    step(fakes, args, figures[name])
                except Exception as e:  # one failed run is reported, the rest goes on
                    print("run %d, %s, %s: %s" % (run + 1, name, step.__name__, e), file=sys.stderr)
            print("run %d/%d: %s done" % (run + 1, args.runs, name), file=sys.stderr, flush=True)

    names = [n for n, _ in subjects]
    width = max(14, max(len(n) for n in names) + 2)
    print("medians of %d runs; idle windows %.0f s, call window %.0f s; default sound device: %s"
          % (args.runs, args.idle, args.call, "ALSA null" if args.alsa_null else "the machine's"))
    print("%-16s" % "figure" + "".join("%*s" % (width, n) for n in names))
    for c in COLUMNS:
        unit, fmt = UNITS[c.split()[-1]]
        cells = []
        for n in names:
            v = figures[n][c]
            cells.append((fmt % statistics.median(v) + " " + unit) if v else "-")
        if any(x != "-" for x in cells):
            print("%-16s" % c + "".join("%*s" % (width, x) for x in cells))
    if args.smaps:
        print_smaps(args.smaps)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    finally:
        for p in reversed(procs):
            stop(p)
