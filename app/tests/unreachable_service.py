#!/usr/bin/env python3
"""The real program logging in while the service's web host refuses
connections or accepts them and never answers: the log-in ends with its
message on the log-in page, and the form takes a second try at once.

Driven with xdotool in the GUI harness; the web hosts are a loopback port
nobody listens on and a listening socket of this test that never answers.
The program's bound on unanswered requests is set short for the silent host
alone: a refusal must come as one however busy the machine, never as a
silence past a short bound."""

import os
import re
import socket
import subprocess
import sys
import tempfile

BIN = os.environ["ZK_HARNESS_BIN"]
WORK = tempfile.mkdtemp(prefix="unreachable.", dir=os.environ.get("ZK_TEST_TMP"))
USER, PASSWORD = "13800138000", "secret"
TIMEOUT_MS = 2000

sys.path.insert(0, os.path.join(os.environ["ZK_SOURCE_DIR"], "tests", "harness"))
from drive import LOGIN_BUTTON, Window, log_in, stop, wait_for, wait_log_in_form  # noqa: E402
from program import main_window  # noqa: E402

# A point of the message box that covers the form after a failed log-in, and
# its own blue (the form's background there is darker and greyer).
MESSAGE_POINT = (40, 440)


def message_blue(c):
    return c[0] < 30 and 90 < c[1] < 130 and c[2] > 160


def run(kind, host):
    env = dict(os.environ, ZK_WEB_SERVICE=host, ZK_WEB_RELATED=host, ZK_WEB_PRODUCT=host,
               ZK_WEB_IPLOOKUP=host, ZK_NEWS_HOST="127.0.21.69:9", ZK_SIP_HOST_1="127.0.21.68:9",
               ZK_SIP_HOST_2="127.0.21.68:9", ZK_SIP_BIND="127.0.21.67")
    if kind == "silent":
        env["ZK_WEB_TIMEOUT_MS"] = str(TIMEOUT_MS)
    log_path = os.path.join(WORK, "program-%s.log" % kind)
    log = open(log_path, "w")
    p = subprocess.Popen([os.path.join(BIN, "zorvikphone")], cwd=BIN, env=env, stdout=log, stderr=log)
    try:
        def text():
            with open(log_path, errors="replace") as f:
                return f.read()

        win = Window(wait_for("the main window", lambda: main_window(p.pid))[0])

        # The start-up lookups fail the same way first.
        wait_for("the start-up lookups to end", lambda: len(re.findall(r"request failed: /Interface/", text())) >= 1,
                 timeout=TIMEOUT_MS / 1000 + 20)
        log_in(win, USER, PASSWORD)
        reason = "network" if kind == "refused" else "timeout"
        wait_for("the log-in to fail (%s)" % reason,
                 lambda: re.search(r"request failed: /chs/login\.jsp %s" % reason, text()),
                 timeout=TIMEOUT_MS / 1000 + 20)
        # The message goes on a click; the form is then back for a second try.
        win.wait_pixel("the message over the form", *MESSAGE_POINT, message_blue)
        win.click(130, 300)
        wait_log_in_form(win, "the form again")
        win.click(*LOGIN_BUTTON)
        wait_for("a second web log-in", lambda: len(re.findall(r"GET \S+/chs/login\.jsp", text())) >= 2,
                 timeout=10)
    finally:
        stop(p)


def main():
    # Refused: nobody listens on this port.
    run("refused", "http://127.0.21.66:9")
    print("PASS: refused", flush=True)
    # Silent: the kernel completes the connection, nobody ever answers.
    silent = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    silent.bind(("127.0.21.65", 0))
    silent.listen(64)
    try:
        run("silent", "http://127.0.21.65:%d" % silent.getsockname()[1])
    finally:
        silent.close()
    print("PASS: silent", flush=True)
    print("2 passed, 0 failed")


if __name__ == "__main__":
    try:
        main()
    except Exception:
        for name in sorted(os.listdir(WORK)):
            sys.stderr.write("--- %s\n" % name)
            sys.stderr.write(open(os.path.join(WORK, name), errors="replace").read()[-3000:])
        raise
