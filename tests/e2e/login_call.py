#!/usr/bin/env python3
"""The main road of the real program, as a user drives it: the log-in form
filled in and submitted with the mouse and keyboard (xdotool), the web log-in
at the fake web hosts, the SIP registration and the credit query at the fake
SIP server, then a call dialled from the pad and hung up.

On a machine without a sound device the first key tone is the first use of
the device, and the word that none is available comes while the user goes on
dialling: it must take neither the digits typed or clicked after the first
nor the Return or click that dials; the whole number is dialled and the word
is seen once.
With --no-sound-device: on a machine without a sound device (ALSA's stock
configuration and no card; an empty .asoundrc in the test's HOME), the user
first saves the setup page without picking a device, as it allows (the
engine restarts with device 0, which does not exist, and takes the default
device in its place), and goes back; the log-in, the registration and the
call must work all the same, and the user is told once, when the default
device fails at its first use.
With --no-sound-card: the same machine, but the user never opens the setup
page; the default device fails at the first key tone, and the word that no
sound device is available must come up then, before any call. The number is
clicked on the pad in the first variant and typed in the second, about 150 ms
a key, as a user does.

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
from drive import (CALL_BUTTON, HANG_UP_BUTTON, HANG_UP_DISC, PAD_KEYS, Window, dial, green,  # noqa: E402
                   log_in, red, run_main, start, wait_for, wait_log_in_form, xdo)
from program import main_window  # noqa: E402


def sip_log():
    try:
        with open(os.path.join(WORK, "sip.log")) as f:
            return [json.loads(l) for l in f if l.endswith("\n") and l.strip()]
    except OSError:
        return []


def sip_requests(method):
    return [e for e in sip_log() if e.get("dir") == "rx" and e.get("method") == method]


def program_log():
    with open(os.path.join(WORK, "program.log"), errors="replace") as f:
        return f.read()


# Faces at rest (see Window.wait_in_place): the "Setup" row of the page's
# menu, and the setup page's Save button and language box, which the menu
# covers while it is up.
MENU_SETUP_PLACE = (40, 445, 6, 123)
SAVE_BUTTON_PLACE, LANGUAGE_BOX_PLACE = (69, 460, 16, 123), (129, 380, 31, 228)

# The message card of the pages' dialogs (MessageDialog): the style's
# background colour, 80 % of the page wide and 300 pixels high.
CARD_RGB = bytes((0x04, 0x6D, 0xAD))
# The notice over the account header, where the program's own words show:
# the info bar's face, most of 238 pixels wide.
NOTICE_RGB = bytes((0xFF, 0xF7, 0xD1))
NOTICE_AREA = (0, 25, 260, 81)
NO_SOUND = "No sound device is available"


def card_pixels(win, width, height):
    """How many pixels of the window have the message card's colour."""
    raw = subprocess.run(["import", "-silent", "-window", str(win), "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    if len(raw) < width * height * 3:
        return 0
    return sum(1 for i in range(0, width * height * 3, 3) if raw[i:i + 3] == CARD_RGB)


def main(no_sound_device, no_sound_card):
    # Its own HOME: ALSA's null device as the default sound device, so that
    # the main road never meets the message of a machine without a card;
    # the variants take the stock configuration and no card.
    home = os.path.join(WORK, "home")
    os.makedirs(home)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        if no_sound_device or no_sound_card:
            if os.path.exists("/dev/snd"):
                print("skipped: this machine has a sound card")
                return
        else:
            f.write("pcm.!default { type null }\n")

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

    env = dict(os.environ, HOME=home, ZK_WEB_SERVICE=urls["service"], ZK_WEB_RELATED=urls["related"],
               ZK_WEB_PRODUCT=urls["product"], ZK_WEB_IPLOOKUP=urls["iplookup"],
               ZK_NEWS_HOST="127.0.9.9:9", ZK_SIP_HOST_1=sip_host, ZK_SIP_HOST_2=sip_host,
               ZK_SIP_BIND="127.0.9.30")
    log_path = os.path.join(WORK, "program.log")
    with open(log_path, "w") as log:
        prog = start([os.path.join(BIN, "zorvikphone")], cwd=BIN, env=env, stdout=log, stderr=log)

    win = Window(wait_for("the main window", lambda: main_window(prog.pid), alive=prog)[0])
    card = int(win.width * 0.8 * 300 * 0.6)   # most of the card, its text aside
    shown = lambda: card_pixels(win.id, win.width, win.height) >= card  # noqa: E731

    def notice_shown():
        raw = win.area(*NOTICE_AREA)
        return sum(1 for i in range(0, len(raw) - 2, 3) if raw[i:i + 3] == NOTICE_RGB) >= 2000

    if no_sound_device:
        # Each click waits for its target in its place: a busy program keeps
        # showing its last frame, so a window that stops changing is not yet
        # a page at rest.
        wait_log_in_form(win)
        win.click(17, 575)      # the tool bar's menu
        win.wait_in_place("the menu", MENU_SETUP_PLACE)
        win.click(40, 454)      # "Setup"
        win.wait_in_place("the setup page's Save button", SAVE_BUTTON_PLACE)
        win.wait_in_place("the setup page, the menu gone", LANGUAGE_BOX_PLACE)
        win.click(69, 467)      # "Save", no device picked
        wait_for("the engine's restart on the missing device", lambda: "sound devices" in program_log())
        # The default device takes their place; whether it opens is known at
        # its first use, not now.
        for _ in range(5):
            assert not shown() and not notice_shown(), "told before any sound"
        win.wait_rest("the setup page")
        win.click(189, 467)     # "Cancel": back to the log-in page
        wait_log_in_form(win, "the log-in page again")
    log_in(win, USER, PASSWORD)

    # Registered with the Digest answer, then the shell asks for the credit,
    # which it does only once regStateChanged(200) has arrived.
    wait_for("an authenticated REGISTER", lambda: [r for r in sip_requests("REGISTER")
                                                  if "authorization" in json.dumps(r).lower()])
    wait_for("the credit query", lambda: [r for r in sip_requests("OPTIONS")
                                         if "queryaccount" in json.dumps(r)])

    # The dial page: 1, 2, 3 on the pad and the green button, then hang up.
    wait_for("the dial page", lambda: "current page: dialPage" in open(log_path, errors="replace").read())
    if no_sound_card or no_sound_device:
        win.wait_pixel("the pad's green call button", *CALL_BUTTON, green)
        win.wait_rest("the dial page")
        assert not shown() and not notice_shown(), "a message before any sound"
        # The first key tone is the first use of the sound device; the user
        # goes on at once, at a user's pace.
        if no_sound_device:
            win.clicks([PAD_KEYS["1"], PAD_KEYS["2"], PAD_KEYS["3"], CALL_BUTTON])
        else:
            xdo("type", "--delay", "150", "123")
            xdo("key", "Return")
        invite = wait_for("the INVITE", lambda: sip_requests("INVITE"), timeout=20)[0]
        number = json.dumps(invite).split("sip:", 1)[1].split("@", 1)[0]
        assert number == "123", "dialled %r for 123: the word took what was meant for the pad" % number
        wait_for("the word that no sound device is available", notice_shown, timeout=20)
        assert not shown(), "the word came as a message box"
        wait_for("the answer acknowledged", lambda: sip_requests("ACK"))
    else:
        dial(win, "123")
        invite = wait_for("the INVITE", lambda: sip_requests("INVITE"))[0]
        assert "sip:123@" in json.dumps(invite), invite
    win.wait_pixel("the in-call side's red button", *HANG_UP_DISC, red)
    win.click(*HANG_UP_BUTTON)
    wait_for("the BYE or CANCEL", lambda: sip_requests("BYE") or sip_requests("CANCEL"))
    if no_sound_card or no_sound_device:
        # The call's audio fails on the device again (its first frames are
        # out before the ACK); the user is not told twice.
        win.wait_pixel("the pad after the call", *CALL_BUTTON, green)
        wait_for("the word gone by itself", lambda: not notice_shown(), timeout=30)
        for _ in range(5):
            assert not shown() and not notice_shown(), "told twice"
        told = program_log().count("told: " + NO_SOUND)
        assert told == 1, "the word told %d times" % told
    if no_sound_device:
        told = program_log().count("sound devices 0/0 unusable")
        assert told == 1, "told %d times" % told
    print("1 passed, 0 failed")


if __name__ == "__main__":
    run_main(main, os.path.join(WORK, "program.log"), "--no-sound-device" in sys.argv[1:],
             "--no-sound-card" in sys.argv[1:])
