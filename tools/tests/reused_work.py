#!/usr/bin/env python3
"""tools/withfakes.py run twice with the same --work folder, as a developer
runs `./run.sh --demo` or a test again with a folder kept from before: each
run's command reaches the fake SIP server of its own run, and the SIP log the
control server gives holds that run's messages only.

    reused_work.py                  # the test
    reused_work.py --probe RUN [EARLIER]   # the command run under withfakes

All traffic stays on 127.0.91.x."""

import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
WITHFAKES = os.path.join(HERE, "..", "withfakes.py")
BASE = "127.0.91.10"


def options(run):
    """An OPTIONS request to the SIP host the command was given; its answer's
    first line, or why there is none."""
    host, port = os.environ["ZK_SIP_HOST_1"].rsplit(":", 1)
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    s.connect((host, int(port)))
    me = "%s:%d" % s.getsockname()
    request = ("OPTIONS sip:probe@%s:%s SIP/2.0\r\nVia: SIP/2.0/UDP %s;branch=z9hG4bK%s\r\n"
               "From: <sip:probe@%s>;tag=1\r\nTo: <sip:probe@%s:%s>\r\nCall-ID: %s\r\n"
               "CSeq: 1 OPTIONS\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n"
               % (host, port, me, run, me, host, port, call_id(run))).encode()
    s.settimeout(1.0)
    why = "no answer"
    try:
        for _ in range(5):
            s.send(request)
            try:
                return s.recv(4096).split(b"\r\n", 1)[0].decode(), None
            except socket.timeout:
                continue
            except ConnectionRefusedError:
                why = "nothing listens on %s:%s" % (host, port)
                time.sleep(0.2)
        return None, why
    finally:
        s.close()


def call_id(run):
    return "reused-work-%s" % run


def probe(run, earlier):
    line, why = options(run)
    if not line:
        print("run %s: the SIP host %s did not answer: %s" % (run, os.environ["ZK_SIP_HOST_1"], why))
        return 1
    with urllib.request.urlopen(os.environ["ZK_FAKES_CONTROL"] + "/siplog", timeout=10) as r:
        log = r.read().decode()
    if call_id(run) not in log:
        print("run %s: its request is not in the SIP log:\n%s" % (run, log))
        return 1
    if earlier and call_id(earlier) in log:
        print("run %s: the SIP log holds run %s's request too" % (run, earlier))
        return 1
    return 0


def main():
    work = tempfile.mkdtemp(prefix="reused.", dir=os.environ.get("ZK_TEST_TMP"))
    failed = 0
    for run, earlier in (("first", None), ("second", "first")):
        status = subprocess.call([sys.executable, WITHFAKES, "--base-addr", BASE, "--work", work, "--",
                                  sys.executable, os.path.abspath(__file__), "--probe", run]
                                 + ([earlier] if earlier else []), timeout=120)
        print("%s: %s run in %s" % ("PASS" if status == 0 else "FAIL", run, work), flush=True)
        failed += status != 0
    print("%d passed, %d failed" % (2 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["--probe"]:
        sys.exit(probe(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None))
    sys.exit(main())
