#!/usr/bin/env python3
"""A call that rings on a machine without a sound device, in the real
program's window, as a user answers it (xdotool): the ring is the first use
of the device, so the word that no sound device is available comes with the
incoming-call card. The card stays uncovered: the first click on its Answer
answers (the caller gets its 200), the call's side stays uncovered too, and
the word comes once the call has ended, in the notice over the account
header, once: it goes by itself, and a second call rings and ends without
it.

Runs under tools/withfakes.py (SIPp places the calls) inside the GUI
harness; every process it starts is stopped by PID."""

import json
import os
import subprocess
import sys
import urllib.request

BIN = os.environ["ZK_HARNESS_BIN"]
USER, PASSWORD = "13800138000", "secret"
TMP = os.environ.get("ZK_TEST_TMP", "/tmp")
LOG = os.path.join(TMP, "program.log")

sys.path.insert(0, os.path.join(os.environ["ZK_SOURCE_DIR"], "tests", "harness"))
from drive import (ANSWER_BUTTON, CALL_BUTTON, CARD_FACE, HANG_UP_BUTTON, HANG_UP_DISC, Window,  # noqa: E402
                   green, light, log_in, red, run_main, script_errors, start, wait_for)
from program import main_window  # noqa: E402

# The message card of the pages' dialogs (MessageDialog): the style's
# background colour, 80 % of the page wide and 300 pixels high.
CARD_RGB = bytes((0x04, 0x6D, 0xAD))
# The notice over the account header, where the program's own words show:
# the info bar's face, most of 238 pixels wide.
NOTICE_RGB = bytes((0xFF, 0xF7, 0xD1))
NOTICE_AREA = (0, 25, 260, 81)
# What the program writes when it holds the message for a call.
HELD = "message held while a call is under way: No sound device is available"


def control(method, path):
    req = urllib.request.Request(os.environ["ZK_FAKES_CONTROL"] + path, method=method)
    with urllib.request.urlopen(req, timeout=5) as r:
        return json.loads(r.read().decode("utf-8"))


def program_log():
    with open(LOG, errors="replace") as f:
        return f.read()


def caller_done():
    state = control("GET", "/call")
    return state if state["state"] == "done" else None


def main():
    if os.path.exists("/dev/snd"):
        print("skipped: this machine has a sound card")
        return
    # ALSA's stock configuration and no card: the default device fails at
    # its first opening.
    open(os.path.join(os.environ["HOME"], ".asoundrc"), "w").close()
    log = open(LOG, "w")
    prog = start([os.path.join(BIN, "zorvikphone")], cwd=BIN, stdout=log, stderr=log)
    win = Window(wait_for("the main window", lambda: main_window(prog.pid), alive=prog)[0])
    whole = win.width * win.height * 3
    card = int(win.width * 0.8 * 300 * 0.6)   # most of the message card, its text aside

    def boxed():
        raw = win.area(0, 0, win.width, win.height)
        if len(raw) < whole:
            return False
        return sum(1 for i in range(0, whole, 3) if raw[i:i + 3] == CARD_RGB) >= card

    def shown():
        raw = win.area(*NOTICE_AREA)
        return sum(1 for i in range(0, len(raw) - 2, 3) if raw[i:i + 3] == NOTICE_RGB) >= 2000 or boxed()

    def screenshot(name):
        path = os.path.join(os.environ.get("ZK_BUILD_DIR", TMP), "test-artifacts", "ring_no_sound-%s.png" % name)
        subprocess.run(["import", "-silent", "-window", win.id, path], check=False)
        return path

    log_in(win, USER, PASSWORD)
    win.wait_pixel("the dial pad", *CALL_BUTTON, green)
    win.wait_rest("the dial page")
    assert not shown(), "a message before any sound"

    for n, told in ((1, True), (2, False)):
        control("POST", "/call/answered")
        win.wait_pixel("the incoming-call card of call %d" % n, *CARD_FACE, light)
        if told:
            # The GUI has had the word: held (its log line), or on screen.
            wait_for("the word that no sound device is available",
                     lambda: HELD in program_log() or shown(), alive=prog)
        win.wait_rest("the card of call %d" % n)
        covered = screenshot("card") if shown() else ""
        win.click(*ANSWER_BUTTON)
        try:
            win.wait_pixel("the call's side", *HANG_UP_DISC, red, timeout=15)
        except AssertionError:
            raise AssertionError("call %d: the first click on Answer did not answer (caller: %s; %s)"
                                 % (n, control("GET", "/call"),
                                    "the message covered the card: " + covered if covered else screenshot("answer")))
        assert not covered, "the message covered the ringing call's card: " + covered
        win.wait_rest("the call's side")
        assert not shown(), "the message covers the call's side (%s)" % screenshot("call")
        win.click(*HANG_UP_BUTTON)
        state = wait_for("the caller of call %d done" % n, caller_done)
        # The scenario ends well only after our 200, its ACK and our BYE.
        assert state["status"] == 0, "call %d: the caller was not answered: %r" % (n, state)
        win.wait_pixel("the pad after call %d" % n, *CALL_BUTTON, green)
        if told:
            wait_for("the word after the call", shown)
            assert not boxed(), "the word came as a message box (%s)" % screenshot("box")
            wait_for("the word gone by itself", lambda: not shown(), timeout=30)
        win.wait_rest("the pad after call %d" % n)
        assert not shown(), "the message shown again after call %d (%s)" % (n, screenshot("again"))
    bad = script_errors(LOG)
    assert not bad, "script errors in the program's output:\n" + "".join(bad[:10])
    print("1 passed, 0 failed")


if __name__ == "__main__":
    run_main(main, LOG)
