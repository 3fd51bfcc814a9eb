"""What the scripts that drive the real program share: processes stopped by
their own id, bounded waits and xdotool."""

import os
import re
import subprocess
import sys
import time

procs = []


def start(args, **kw):
    """Starts a process that stop_all() ends."""
    p = subprocess.Popen(args, **kw)
    procs.append(p)
    return p


def stop(p):
    if p.poll() is None:
        p.terminate()
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def stop_all():
    """Ends every process start() began, the last started first."""
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
    for p in reversed(procs):
        stop(p)


def ended(p):
    """How a process that has ended did so."""
    rc = p.returncode
    return "killed by signal %d" % -rc if rc < 0 else "exit status %d" % rc


def wait_for(what, pred, timeout=30.0, step=0.2, alive=None):
    """pred()'s first true value, or AssertionError after timeout seconds;
    at once when the process `alive` (a start() result) ends meanwhile."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if alive is not None and alive.poll() is not None:
            raise AssertionError("the program ended (%s) while waiting for %s" % (ended(alive), what))
        value = pred()
        if value:
            return value
        time.sleep(step)
    raise AssertionError("timed out waiting for " + what)


def xdo(*args, check=True):
    """xdotool's standard output."""
    return subprocess.run(["xdotool"] + [str(a) for a in args], check=check,
                          capture_output=True, text=True).stdout

def script_errors(log_path):
    """The lines of a program's output that tell of a script error or a
    binding loop."""
    with open(log_path, errors="replace") as f:
        return [l for l in f if re.search(r"TypeError|ReferenceError|[Bb]inding loop", l)]


def run_main(main, log_path, *args):
    """Runs a script's main(*args); on a failure, the end of the program's
    output at log_path goes to standard error. Every process start() began
    is stopped either way."""
    try:
        main(*args)
    except Exception:
        if os.path.exists(log_path):
            with open(log_path, errors="replace") as f:
                sys.stderr.write(f.read()[-4000:])
        raise
    finally:
        stop_all()



def run_cases(cases, make, artifact, prog_of, log_of, tail=30):
    """Runs the (index, case) pairs one after another, each made by
    make(case, index) into an object whose run() drives it; one case's
    failure does not hide the others'. A failed case leaves the window as it
    was (test-artifacts/<artifact>-<index>.png) and the end of the program's
    log at log_of(c). Every process a case started is stopped after it.
    Exits 1 when any case failed."""
    failed = 0
    for i, case in cases:
        c = make(case, i)
        try:
            c.run()
            print("PASS: %s" % case["name"])
        except Exception as e:
            failed += 1
            print("FAIL: %s: %s" % (case["name"], e))
            win, prog = getattr(c, "win", None), prog_of(c)
            if win and prog and prog.poll() is None:
                shot = os.path.join(os.environ.get("ZK_BUILD_DIR", os.getcwd()), "test-artifacts",
                                    "%s-%d.png" % (artifact, i))
                os.makedirs(os.path.dirname(shot), exist_ok=True)
                subprocess.run(["import", "-silent", "-window", win.id, shot], timeout=30)
                print("the window as it was: " + shot)
            log = log_of(c)
            if os.path.exists(log):
                with open(log, errors="replace") as f:
                    sys.stdout.write("".join(f.readlines()[-tail:]))
        finally:
            stop_all()
            procs.clear()
        sys.stdout.flush()
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    sys.exit(1 if failed else 0)


class Window:
    """A top-level window of the program, driven at points of its own: clicks
    with xdotool, and what is drawn there read back with ImageMagick's
    import, so that a script waits on what the user would see."""

    def __init__(self, win):
        self.id = win
        g = dict(l.split("=") for l in xdo("getwindowgeometry", "--shell", win).split())
        self.x, self.y = int(g["X"]), int(g["Y"])
        self.width, self.height = int(g["WIDTH"]), int(g["HEIGHT"])

    def click(self, x, y):
        xdo("mousemove", self.x + x, self.y + y, "click", "1")

    def clicks(self, points, pause=0.15):
        """Clicks the points one after the other, `pause` seconds apart, at
        a user's pace, without waiting for what each click does."""
        args = []
        for x, y in points:
            if args:
                args += ["sleep", pause]
            args += ["mousemove", self.x + x, self.y + y, "click", "1"]
        xdo(*args)

    def area(self, x, y, w, h):
        """The RGB bytes drawn in the rectangle; b"" when it cannot be read.
        Bounded: reading a window that goes away meanwhile (the program
        quits) may never return."""
        try:
            return subprocess.run(["import", "-silent", "-window", self.id, "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                                   "-depth", "8", "rgb:-"], capture_output=True, timeout=10).stdout
        except subprocess.TimeoutExpired:
            return b""

    def pixel(self, x, y):
        """(r, g, b) drawn at the point; black when it cannot be read."""
        data = self.area(x, y, 1, 1)
        return tuple(data[:3]) if len(data) >= 3 else (0, 0, 0)

    def wait_pixel(self, what, x, y, pred, timeout=30.0):
        return wait_for(what, lambda: pred(self.pixel(x, y)), timeout)

    def wait_change(self, what, rect, before, timeout=10.0):
        """Waits until the rectangle (x, y, w, h) shows something else than
        `before` (an earlier area()); returns what it shows now."""
        return wait_for(what, lambda: (lambda now: now if now and now != before else None)(self.area(*rect)),
                        timeout)

    def wait_rest(self, what, timeout=30.0):
        """Waits until two reads of the whole window in a row agree: whatever
        was sliding or fading has come to rest. A program too busy to draw
        agrees too: before a click, wait for its target with wait_in_place."""
        whole = (0, 0, self.width, self.height)
        last = [self.area(*whole)]

        def still():
            now = self.area(*whole)
            same, last[0] = now == last[0], now
            return same
        wait_for(what + " at rest", still, timeout)

    def light_span(self, x, y):
        """(first, last): the run of light pixels on row y through x; None
        when the point is not light or the row cannot be read."""
        data = self.area(0, y, self.width, 1)
        row = [tuple(data[i:i + 3]) for i in range(0, len(data) - 2, 3)]
        if x >= len(row) or not light(row[x]):
            return None
        first = last = x
        while first > 0 and light(row[first - 1]):
            first -= 1
        while last + 1 < len(row) and light(row[last + 1]):
            last += 1
        return first, last

    def wait_in_place(self, what, face, timeout=30.0):
        """Waits until a light face (x, y, first, last: its row and where it
        spans at rest) lies in its place, give or take two pixels. A page
        that still slides or fades, a box over it, or another page shows no
        such run there; a program too busy to draw keeps showing an older
        frame and fools a wait for the window to stop changing, not this."""
        x, y, first, last = face

        def there():
            span = self.light_span(x, y)
            return span is not None and abs(span[0] - first) <= 2 and abs(span[1] - last) <= 2
        return wait_for(what + " in its place", there, timeout)

    def ink(self, x, y, w, h):
        """How many columns of the rectangle hold a dark pixel: the width of
        the text drawn on a light face there."""
        data = self.area(x, y, w, h)
        if len(data) < w * h * 3:
            return 0
        return sum(1 for c in range(w)
                   if any(max(data[(r * w + c) * 3:(r * w + c) * 3 + 3]) < 160 for r in range(h)))

    def wait_text(self, what, rect, text, timeout=30.0):
        """Waits until the field's face (x, y, w, h inside its frame) shows
        the text typed into it: more ink than a text cursor."""
        wanted = min(2 * len(text), rect[2] // 2)
        return wait_for(what, lambda: self.ink(*rect) >= wanted, timeout)


def light(c):
    return min(c) > 200


def green(c):
    # Above blue too: the window's blue background, lit while the pages
    # slide in, passes green's lead over red alone, e.g. (49, 111, 158).
    return c[1] > c[0] + 60 and c[1] > c[2] + 30


def red(c):
    return c[0] > c[1] + 60 and c[0] > c[2] + 30


def answer_box(win, face, button, done=None):
    """Clicks a button of a box (face: a light face of it at rest, see
    Window.wait_in_place) until the box has gone, or done() tells the
    program has taken the click. The box takes no click until it has grown
    in whole, which no picture tells for sure (its buttons overshoot their
    place and come back): a click too early is swallowed, and the button is
    clicked again while the box stays. A click while it goes is swallowed
    too, so none reaches the page behind."""
    x, y, first, last = face

    def gone():
        if done is not None:
            return done()
        span = win.light_span(x, y)
        return span is None or abs(span[0] - first) > 2 or abs(span[1] - last) > 2
    for _ in range(20):
        win.click(*button)
        try:
            wait_for("the box's answer taken", gone, timeout=1.0, step=0.05)
            return
        except AssertionError:
            pass
    raise AssertionError("the box took no click at %s" % (button,))


# Points of the main window (260 x 590) the scripts below use.
USER_FIELD, PASSWORD_FIELD, LOGIN_BUTTON = (90, 197), (145, 265), (130, 395)
# A point of the user name field's light face that a remembered name leaves
# uncovered: light there means the log-in form is (coming) up.
USER_FIELD_FACE = (165, 197)
# The log-in form's faces at rest, on rows clear of their texts, for
# wait_in_place(); and the faces of the two fields inside their frames.
USER_FIELD_PLACE, PASSWORD_FIELD_PLACE, LOGIN_BUTTON_PLACE = (90, 190, 61, 198), (145, 274, 61, 228), (130, 388, 76, 183)
USER_TEXT, PASSWORD_TEXT = (64, 189, 112, 18), (64, 256, 160, 17)
CALL_BUTTON, HANG_UP_BUTTON = (72, 463), (130, 463)
# A point of the in-call side's red disc beside the handset drawn on it.
HANG_UP_DISC = (130, 473)
# A point of the incoming-call card's light face where the pad shows its dark
# background: the card's buttons stand where the pad's do, in the same colours.
CARD_FACE = (24, 150)
# The middle of the card's green Answer button.
ANSWER_BUTTON = (66, 468)


def wait_log_in_form(win, what="the log-in form", timeout=30.0):
    """Waits until the log-in form has slid in whole: a click on its fields
    then lands on them."""
    for name, face in (("user name", USER_FIELD_PLACE), ("password", PASSWORD_FIELD_PLACE),
                       ("Login button", LOGIN_BUTTON_PLACE)):
        win.wait_in_place("%s: the %s" % (what, name), face, timeout)


def log_in(win, user, password, key=None):
    """Fills in the log-in form and sends it with the Login button (or the
    key named), once the form is in its place; each text must show in its
    field before the next step."""
    wait_log_in_form(win)
    win.click(*USER_FIELD)
    xdo("type", "--delay", "40", user)
    win.wait_text("the user name in its field", USER_TEXT, user)
    win.click(*PASSWORD_FIELD)
    xdo("type", "--delay", "40", password)
    win.wait_text("the password in its field", PASSWORD_TEXT, password)
    if key:
        xdo("key", key)
    else:
        win.click(*LOGIN_BUTTON)


# The dial pad's top row of keys and the number entry above them.
PAD_KEYS = {"1": (54, 261), "2": (129, 261), "3": (204, 261)}
NUMBER_ENTRY = (20, 200, 220, 40)


def dial(win, number):
    """Clicks the number on the pad, each digit once the one before shows in
    the entry, then the green call button."""
    win.wait_pixel("the pad's green call button", *CALL_BUTTON, green)
    shown = win.area(*NUMBER_ENTRY)
    for digit in number:
        win.click(*PAD_KEYS[digit])
        shown = win.wait_change("digit %s in the number entry" % digit, NUMBER_ENTRY, shown)
    win.click(*CALL_BUTTON)
