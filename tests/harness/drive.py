"""What the scripts that drive the real program share: processes stopped by
their own id, bounded waits and xdotool."""

import subprocess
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


def wait_for(what, pred, timeout=30.0, step=0.2):
    """pred()'s first true value, or AssertionError after timeout seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = pred()
        if value:
            return value
        time.sleep(step)
    raise AssertionError("timed out waiting for " + what)


def xdo(*args, check=True):
    """xdotool's standard output."""
    return subprocess.run(["xdotool"] + [str(a) for a in args], check=check,
                          capture_output=True, text=True).stdout
