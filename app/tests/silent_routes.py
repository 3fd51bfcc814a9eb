#!/usr/bin/env python3
"""The real program logging in by itself with the route left to measure,
while neither SIP host answers the latency probes: six probes of 2 s each.
The window must keep handling its events all along (pinged through X the
whole time), the probes must still go out in their order (route 1's three,
then route 2's) and the tie must still choose route 2.

Runs inside the GUI harness; every process it starts is stopped by PID, all
traffic stays on 127.0.25.x."""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.environ["ZK_SOURCE_DIR"], "tests", "harness"))
from drive import wait_for  # noqa: E402
from eventloop import Pinger  # noqa: E402
from program import FakeSip, Service, main_window, run_program, run_script, seed_database  # noqa: E402

WORK = tempfile.mkdtemp(prefix="routes.", dir=os.environ.get("ZK_TEST_TMP"))


def probes(sip):
    return [r["time"] for r in sip.requests("OPTIONS") if r.get("headers") and
            any(n == "call-id" and v == "SendRecv-Test" for n, v in r["headers"])]


def main():
    route1 = FakeSip(WORK, "127.0.25.20", "--no-probe-answer")
    route2 = FakeSip(WORK, "127.0.25.21", "--no-probe-answer")
    service = Service(WORK, "127.0.25.10", route1, route2)
    seed_database(os.environ["XDG_DATA_HOME"], network=-1)
    p = run_program(WORK, service.env(), "routes")
    pinger = Pinger(wait_for("the main window", lambda: main_window(p.pid))[0])

    # (sent, round trip) of every ping until the log-in reaches route 2.
    pings = []
    deadline = time.monotonic() + 120
    while not route2.requests("REGISTER"):
        assert time.monotonic() < deadline, "no REGISTER after the probes"
        assert p.poll() is None, "the program ended"
        sent = time.time()
        pings.append((sent, pinger.ping()))
        time.sleep(0.05)
    registered = route2.requests("REGISTER")[0]["time"]
    pinger.close()

    first, second = probes(route1), probes(route2)
    assert len(first) == 3 and len(second) == 3, (first, second)
    assert max(first) < min(second), "route 1's probes first"
    assert not route1.requests("REGISTER"), "a tie goes to route 2"
    # The window's longest wait while the probes ran, against the time they
    # took: a blocked event loop waits about as long as the probes.
    phase = registered - min(first)
    during = [rtt for sent, rtt in pings if sent + rtt >= min(first) and sent <= registered]
    assert during, "no ping while the probes ran"
    longest = max(during)
    print("probes took %.1f s; longest wait of the window %.3f s over %d pings"
          % (phase, longest, len(during)), flush=True)
    assert longest < 0.25 * phase, "the window stood still %.1f s of %.1f s" % (longest, phase)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    run_script(main, WORK)
