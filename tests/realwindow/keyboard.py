#!/usr/bin/env python3
"""The keyboard in the real program's window, as a user types (xdotool):
digits typed as soon as the dial pad shows after log-in reach it (the first
key tone opens the sound device meanwhile), Enter dials them, digits
typed during the call go out as DTMF and Escape hangs up; after a key of the
pad was clicked with the mouse the keyboard still dials; when a call pops the
window up from the tray, Return answers it.

Runs under tools/withfakes.py inside the GUI harness; every process it starts
is stopped by PID."""

import json
import os
import subprocess
import sys
import urllib.request

BIN = os.environ["ZK_HARNESS_BIN"]
USER, PASSWORD = "13800138000", "secret"
NUMBER = "13912345678"

sys.path.insert(0, os.path.join(os.environ["ZK_SOURCE_DIR"], "tests", "harness"))
from drive import (CALL_BUTTON, CARD_FACE, HANG_UP_DISC, Window, green, light, log_in, red, run_main,  # noqa: E402
                   script_errors, start, wait_for, xdo)
from program import main_window  # noqa: E402


def get(url):
    with urllib.request.urlopen(url, timeout=5) as r:
        return r.read().decode("utf-8")


def sip_log():
    text = get(os.environ["ZK_FAKES_CONTROL"] + "/siplog")
    return [json.loads(l) for l in text.splitlines() if l.strip()]


def requests_of(method):
    return [e for e in sip_log() if e.get("dir") == "rx" and e.get("method") == method]


def dtmf_digits():
    return "".join(e["digit"] for e in sip_log() if e.get("event") == "dtmf")


def main():
    log_path = os.path.join(os.environ.get("ZK_TEST_TMP", "/tmp"), "program.log")
    log = open(log_path, "w")
    prog = start([os.path.join(BIN, "zorvikphone")], cwd=BIN, stdout=log, stderr=log)
    win = Window(wait_for("the main window", lambda: main_window(prog.pid), alive=prog)[0])

    def type_keys(text):
        xdo("type", "--delay", "60", text)

    web = os.environ["ZK_FAKEWEB_CONTROL"]
    log_in(win, USER, PASSWORD, key="Return")
    wait_for("the credit query", lambda: [r for r in requests_of("OPTIONS")
                                         if "queryaccount" in json.dumps(r)])
    # The demo account's phone book comes down at log-in.
    wait_for("the phone-book download", lambda: [r for r in json.loads(get(web + "/requests"))
                                                if "query-cus-phonebook" in r["path"]])

    # No click after log-in: the keyboard goes to the dial pad as soon as
    # the user sees it, while the news feed that came with the log-in may
    # still be read on another thread.
    win.wait_pixel("the dial pad", *CALL_BUTTON, green)
    type_keys(NUMBER)
    xdo("key", "Return")
    invite = wait_for("the INVITE", lambda: requests_of("INVITE"), alive=prog)[0]
    assert "sip:%s@" % NUMBER in json.dumps(invite), invite
    wait_for("the call answered", lambda: requests_of("ACK"), alive=prog)
    # Keys go to the call once the window shows it, as the user sees it: on
    # a busy machine the answer reaches the window some time after the ACK.
    win.wait_pixel("the in-call side", *HANG_UP_DISC, red)
    type_keys("5#")
    wait_for("DTMF 5 and # at the far end", lambda: dtmf_digits() == "5#")
    xdo("key", "Escape")
    wait_for("the BYE after Escape", lambda: requests_of("BYE"))

    # A key clicked with the mouse, then the keyboard again.
    # The card turns back: the pad's green call button shows again.
    win.wait_pixel("the pad again", *CALL_BUTTON, green)
    win.click(54, 270)      # the pad's key 1
    type_keys("2")
    xdo("key", "Return")
    second = wait_for("the second INVITE", lambda: requests_of("INVITE")[1:])[0]
    assert "sip:12@" in json.dumps(second), second
    wait_for("the second call answered", lambda: len(requests_of("ACK")) >= 2)
    xdo("key", "Escape")
    wait_for("the second BYE", lambda: len(requests_of("BYE")) >= 2)

    # Closed to the tray, the window pops up for the next call, and Return
    # answers it without a click first.
    win.wait_pixel("the pad after the second call", *CALL_BUTTON, green)
    win.click(240, 11)      # the title bar's close button
    # The tray icon stays shown, under the program's name too: the main
    # window is the one that goes.
    wait_for("the window hidden", lambda: main_window(prog.pid) is None, alive=prog)
    urllib.request.urlopen(urllib.request.Request(os.environ["ZK_FAKES_CONTROL"] + "/call/answered",
                                                  method="POST"), timeout=5).read()
    wait_for("the window shown for the call", lambda: main_window(prog.pid), alive=prog)
    try:
        win.wait_pixel("the incoming-call card", *CARD_FACE, light)
    except AssertionError:
        shot = os.path.join(os.environ.get("ZK_TEST_TMP", "/tmp"), "no-card.png")
        subprocess.run(["import", "-silent", "-window", win.id, shot], check=False)
        raise AssertionError("no incoming-call card: %r where its face belongs, far end %s, window %s"
                             % (win.pixel(*CARD_FACE), get(os.environ["ZK_FAKES_CONTROL"] + "/call"),
                                xdo("getwindowgeometry", win.id, check=False).strip()))
    xdo("key", "Return")
    win.wait_pixel("the in-call side after Return", *HANG_UP_DISC, red)
    xdo("key", "Escape")
    state = wait_for("the caller done", lambda: (lambda s: s if s["state"] == "done" else None)(
        json.loads(get(os.environ["ZK_FAKES_CONTROL"] + "/call"))))
    assert state["status"] == 0, "the caller was not answered: %r" % state
    bad = script_errors(log_path)
    assert not bad, "script errors in the program's output:\n" + "".join(bad[:10])
    print("1 passed, 0 failed")


if __name__ == "__main__":
    run_main(main, os.path.join(os.environ.get("ZK_TEST_TMP", "/tmp"), "program.log"))
