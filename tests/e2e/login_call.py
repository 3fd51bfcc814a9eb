#!/usr/bin/env python3
"""The main road of the real program, as a user drives it: the log-in form
filled in and submitted with the mouse and keyboard (xdotool), the web log-in
at the fake web hosts, the SIP registration and the credit query at the fake
SIP server, then a call dialled from the pad and hung up.

Runs inside the GUI harness (private Xvfb with a tray host). Every process it
starts is stopped by PID; all traffic stays on 127.0.9.x."""

import json
import os
import subprocess
import sys
import tempfile

SOURCE = os.environ["ZK_SOURCE_DIR"]
BIN = os.environ["ZK_HARNESS_BIN"]
WORK = tempfile.mkdtemp(prefix="e2e.", dir=os.environ.get("ZK_TEST_TMP"))
USER, PASSWORD = "13800138000", "secret"

sys.path.insert(0, os.path.join(os.environ["ZK_SOURCE_DIR"], "tests", "harness"))
from drive import HANG_UP_BUTTON, HANG_UP_DISC, Window, dial, log_in, red, start, stop_all, wait_for, xdo  # noqa: E402


def sip_log():
    try:
        with open(os.path.join(WORK, "sip.log")) as f:
            return [json.loads(l) for l in f if l.endswith("\n") and l.strip()]
    except OSError:
        return []


def sip_requests(method):
    return [e for e in sip_log() if e.get("dir") == "rx" and e.get("method") == method]


def main():
    web = start([sys.executable, os.path.join(SOURCE, "tools/fakeweb/fakeweb.py"),
                 "--base-addr", "127.0.9.10", "--watch-stdin"],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    urls = json.loads(web.stdout.readline())

    port_file = os.path.join(WORK, "sip.port")
    start([sys.executable, os.path.join(SOURCE, "tools/fakesip/fakesip.py"),
           "--addr", "127.0.9.20", "--port", "0", "--port-file", port_file,
           "--user", "%s:%s" % (USER, PASSWORD), "--log", os.path.join(WORK, "sip.log")],
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sip_port = int(wait_for("the fake SIP server", lambda: os.path.exists(port_file)
                            and open(port_file).read().strip()))
    sip_host = "127.0.9.20:%d" % sip_port

    env = dict(os.environ, ZK_WEB_SERVICE=urls["service"], ZK_WEB_RELATED=urls["related"],
               ZK_WEB_PRODUCT=urls["product"], ZK_WEB_IPLOOKUP=urls["iplookup"],
               ZK_NEWS_HOST="127.0.9.9:9", ZK_SIP_HOST_1=sip_host, ZK_SIP_HOST_2=sip_host,
               ZK_SIP_BIND="127.0.9.30")
    log_path = os.path.join(WORK, "program.log")
    with open(log_path, "w") as log:
        start([os.path.join(BIN, "zorvikphone")], cwd=BIN, env=env, stdout=log, stderr=log)

    win = Window(wait_for("the main window", lambda: xdo("search", "--onlyvisible", "--name",
                                                         "^Zorvik Phone$", check=False).split())[0])
    log_in(win, USER, PASSWORD)

    # Registered with the Digest answer, then the shell asks for the credit,
    # which it does only once regStateChanged(200) has arrived.
    wait_for("an authenticated REGISTER", lambda: [r for r in sip_requests("REGISTER")
                                                  if "authorization" in json.dumps(r).lower()])
    wait_for("the credit query", lambda: [r for r in sip_requests("OPTIONS")
                                         if "queryaccount" in json.dumps(r)])

    # The dial page: 1, 2, 3 on the pad and the green button, then hang up.
    wait_for("the dial page", lambda: "current page: dialPage" in open(log_path, errors="replace").read())
    dial(win, "123")
    invite = wait_for("the INVITE", lambda: sip_requests("INVITE"))[0]
    assert "sip:123@" in json.dumps(invite), invite
    win.wait_pixel("the in-call side's red button", *HANG_UP_DISC, red)
    win.click(*HANG_UP_BUTTON)
    wait_for("the BYE or CANCEL", lambda: sip_requests("BYE") or sip_requests("CANCEL"))
    print("1 passed, 0 failed")


if __name__ == "__main__":
    try:
        main()
    except Exception:
        for name in ("program.log",):
            path = os.path.join(WORK, name)
            if os.path.exists(path):
                sys.stderr.write(open(path, errors="replace").read()[-4000:])
        raise
    finally:
        stop_all()
