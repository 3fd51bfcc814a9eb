#!/usr/bin/env python3
"""Runs a command against fakes of the whole service on loopback.

    withfakes.py [--base-addr 127.0.42.10] [--work DIR] [--demo] [--credit TEXT] -- command args...

Starts, all on 127.x addresses:
- the fake web hosts (tools/fakeweb) on BASE and the three addresses after it;
- the fake SIP server (tools/fakesip) on BASE+10, port chosen by the system,
  with the demo account, a credit answer and calls answered with an echo;
- a news feed server on BASE+11 that answers every feed path of the news page
  with a small RSS document of its own;
- a control server on BASE+12 for tests: GET /siplog gives the SIP server's
  log (one JSON object a line), POST /call/NAME starts SIPp with the scenario
  NAME.xml of --scenarios against the phone (ZK_SIP_BIND:5060), from the SIP
  server's address as the service's calls come, and GET /call
  tells whether that caller has finished and how. A scenario may name the
  product web host as [fakeweb] (e.g. in a display name that must never be
  fetched).

The command gets ZK_WEB_*, ZK_NEWS_HOST, ZK_SIP_HOST_1/2, ZK_SIP_BIND, and
ZK_FAKEWEB_CONTROL / ZK_FAKES_CONTROL (the control URLs). --demo also gives the
demo account a phone book. Every process started here is stopped by its own
id when the command ends, and the command's exit status is passed on.
"""

import argparse
import glob
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
USER, PASSWORD = "13800138000", "secret"

DEMO_CONTACTS = [
    ("Alice Zhang", "13912345678"),
    ("Bob Li", "13698765432"),
    ("王小明", "13511112222"),
]


def shifted(addr, n):
    parts = addr.split(".")
    return ".".join(parts[:3] + [str(int(parts[3]) + n)])


def rss_for(path):
    """A small feed for any /rss/C/NN.xml path, its titles naming the path."""
    name = path.strip("/").replace("rss/", "").replace(".xml", "")
    items = []
    for i, title in enumerate(("Headline %s A" % name, "Headline %s B" % name, "新闻 %s" % name)):
        items.append("<item><title>%s</title><link>http://127.0.0.1:9/%s/%d</link>"
                     "<description>Story %d of feed %s.</description>"
                     "<pubDate>Mon, 14 Dec 2026 0%d:00:00 +0800</pubDate></item>"
                     % (title, name, i, i + 1, name, 8 + i))
    return ('<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel>'
            "<title>Feed %s</title>%s</channel></rss>" % (name, "".join(items))).encode("utf-8")


class FeedHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        if not (self.path.startswith("/rss/") and self.path.endswith(".xml")):
            self.send_error(404)
            return
        body = rss_for(self.path)
        self.send_response(200)
        self.send_header("Content-Type", "application/rss+xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Control:
    """What a test may ask of the fakes besides the web hosts' own control."""

    def __init__(self, work, scenarios, phone_addr):
        self.work = work
        self.scenarios = scenarios
        self.phone = "%s:5060" % phone_addr
        self.caller = None
        self.caller_addr = None
        self.fakeweb = ""
        self.lock = threading.Lock()

    def sip_log(self):
        try:
            with open(os.path.join(self.work, "sip.log"), encoding="utf-8", errors="replace") as f:
                return "".join(l for l in f if l.endswith("\n"))
        except OSError:
            return ""

    def call(self, name):
        script = os.path.join(self.scenarios or "", name + ".xml")
        if not self.scenarios or not os.path.isfile(script) or not shutil.which("sipp"):
            return 404, {"error": "no scenario " + name}
        with self.lock:
            if self.caller and self.caller.poll() is None:
                return 409, {"error": "a call is still running"}
            log = open(os.path.join(self.work, "sipp-%s.log" % name), "w")
            self.caller = subprocess.Popen(
                # Its one call goes out at once: at SIPp's default rate the
                # first call waits a tenth of a second.
                ["sipp", self.phone, "-sf", script, "-m", "1", "-r", "1000", "-i", self.caller_addr,
                 "-timeout", "60", "-timeout_error", "-nostdin", "-trace_err",
                 "-key", "fakeweb", self.fakeweb or "http://127.0.0.1:9",
                 "-error_file", os.path.join(self.work, "sipp-err.log")],
                stdout=log, stderr=subprocess.STDOUT, cwd=self.work)
        return 200, {"started": name}

    def call_state(self):
        with self.lock:
            if not self.caller:
                return {"state": "none"}
            rc = self.caller.poll()
            return {"state": "running"} if rc is None else {"state": "done", "status": rc}

    def stop(self):
        with self.lock:
            if self.caller and self.caller.poll() is None:
                self.caller.terminate()
                try:
                    self.caller.wait(10)
                except subprocess.TimeoutExpired:
                    self.caller.kill()
                    self.caller.wait()


def control_handler(control):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, fmt, *args):
            pass

        def reply(self, status, body, content_type="application/json"):
            data = body if isinstance(body, bytes) else json.dumps(body).encode()
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Access-Control-Allow-Origin", "*")
            self.end_headers()
            self.wfile.write(data)

        def do_GET(self):
            if self.path == "/siplog":
                self.reply(200, control.sip_log().encode("utf-8"), "text/plain; charset=utf-8")
            elif self.path == "/call":
                self.reply(200, control.call_state())
            else:
                self.reply(404, {"error": self.path})

        def do_POST(self):
            n = int(self.headers.get("Content-Length") or 0)
            if n:
                self.rfile.read(n)
            if self.path.startswith("/call/"):
                status, body = control.call(self.path[len("/call/"):])
                self.reply(status, body)
            else:
                self.reply(404, {"error": self.path})
    return Handler


def serve(server):
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def post_json(url, obj):
    req = urllib.request.Request(url, data=json.dumps(obj).encode(), method="POST",
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=10) as r:
        r.read()


# What the fakes write in the work folder. An earlier run's files go before
# the fakes start: its port file names a port that nobody serves any more,
# and its logs are not this run's.
RUN_FILES = ("sip.port", "sip.port.tmp", "sip.log", "fakesip.err", "sipp-*.log")


def clear_earlier_run(work):
    for pattern in RUN_FILES:
        for path in glob.glob(os.path.join(glob.escape(work), pattern)):
            os.remove(path)


def stop_on_term(*_):
    # Ends the command and the fakes in order, as Ctrl-C does.
    raise KeyboardInterrupt


def main():
    signal.signal(signal.SIGTERM, stop_on_term)
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--base-addr", default="127.0.42.10")
    ap.add_argument("--work", help="folder for the fakes' logs (a fresh one by default)")
    ap.add_argument("--scenarios", help="folder of SIPp scenarios for POST /call/NAME")
    ap.add_argument("--demo", action="store_true", help="a phone book for the demo account")
    ap.add_argument("--credit", help="the SIP server's credit answer (its reason phrase); "
                    "{fakeweb} stands for the product web host")
    ap.add_argument("command", nargs=argparse.REMAINDER)
    args = ap.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        ap.error("no command given")
    work = args.work or tempfile.mkdtemp(prefix="zkfakes.", dir=os.environ.get("ZK_TEST_TMP"))
    os.makedirs(work, exist_ok=True)
    clear_earlier_run(work)
    base = args.base_addr
    sip_addr, feed_addr, control_addr = shifted(base, 10), shifted(base, 11), shifted(base, 12)
    phone_addr = shifted(base, 13)

    procs = []
    servers = []
    control = Control(work, args.scenarios and os.path.abspath(args.scenarios), phone_addr)
    # Calls reach the phone through the service's SIP host, as they do in use.
    control.caller_addr = sip_addr
    try:
        web = subprocess.Popen([sys.executable, os.path.join(HERE, "fakeweb", "fakeweb.py"),
                                "--base-addr", base, "--watch-stdin"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        procs.append(web)
        urls = json.loads(web.stdout.readline())
        control.fakeweb = urls["product"]

        port_file = os.path.join(work, "sip.port")
        procs.append(subprocess.Popen(
            [sys.executable, os.path.join(HERE, "fakesip", "fakesip.py"), "--addr", sip_addr,
             "--port", "0", "--port-file", port_file, "--user", "%s:%s" % (USER, PASSWORD),
             "--log", os.path.join(work, "sip.log")]
            + (["--credit", args.credit.replace("{fakeweb}", urls["product"])] if args.credit else []),
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "fakesip.err"), "w")))
        deadline = time.monotonic() + 20
        sip_port = ""
        while not sip_port:
            if time.monotonic() > deadline or procs[-1].poll() is not None:
                sys.exit("withfakes: the fake SIP server did not start")
            time.sleep(0.05)
            if os.path.exists(port_file):
                sip_port = open(port_file).read().strip()

        feeds = serve(http.server.ThreadingHTTPServer((feed_addr, 0), FeedHandler))
        servers.append(feeds)
        ctl = serve(http.server.ThreadingHTTPServer((control_addr, 0), control_handler(control)))
        servers.append(ctl)

        if args.demo:
            post_json(urls["control"] + "/phonebook", {"user": USER, "records": [
                {"addresstype": 2, "deviceType": 3, "department": "", "memo": "",
                 "name": name, "e164": number, "shorte164": "", "nodeid": 100 + i}
                for i, (name, number) in enumerate(DEMO_CONTACTS)]})

        sip_host = "%s:%s" % (sip_addr, sip_port)
        env = dict(os.environ, ZK_WEB_SERVICE=urls["service"], ZK_WEB_RELATED=urls["related"],
                   ZK_WEB_PRODUCT=urls["product"], ZK_WEB_IPLOOKUP=urls["iplookup"],
                   ZK_NEWS_HOST="%s:%d" % feeds.server_address[:2],
                   ZK_SIP_HOST_1=sip_host, ZK_SIP_HOST_2=sip_host, ZK_SIP_BIND=phone_addr,
                   ZK_FAKEWEB_CONTROL=urls["control"],
                   ZK_FAKES_CONTROL="http://%s:%d" % ctl.server_address[:2])
        if args.demo:
            print("Demo service on loopback: log in as %s, password %s (logs in %s)"
                  % (USER, PASSWORD, work), flush=True)
        cmd = subprocess.Popen(command, env=env)
        try:
            return cmd.wait()
        except KeyboardInterrupt:
            cmd.terminate()
            return cmd.wait()
    finally:
        control.stop()
        for s in servers:
            s.shutdown()
        for p in reversed(procs):
            if p is web:
                p.stdin.close()
            elif p.poll() is None:
                p.terminate()
        for p in reversed(procs):
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


if __name__ == "__main__":
    sys.exit(main())
