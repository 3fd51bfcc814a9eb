#!/usr/bin/env python3
"""The encrypt switch end to end: enginectl against the fake SIP server with
its envelope endpoint. The endpoint's port 5070 is fixed, so each test takes a
random loopback address 127.78.x.y where it is free (the engine the next one)."""

import os
import random
import socket
import sys
import unittest

SOURCE_DIR = os.environ["ZK_SOURCE_DIR"]
sys.path.insert(0, os.path.join(SOURCE_DIR, "callengine", "tests"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "fakesip"))
from peers import Engine, FakeSip, Workdir, free_udp_port, wait_until  # noqa: E402
import envelope  # noqa: E402



class EncryptSwitchTest(unittest.TestCase):
    def start_server(self):
        rng = random.SystemRandom()
        for attempt in range(20):
            x, y = rng.randrange(1, 251), rng.randrange(1, 120) * 2
            addr = "127.78.%d.%d" % (x, y)
            try:
                server = FakeSip(self.work, "route1-%d" % attempt, "--user", "alice:s3cret",
                                 "--envelope", addr=addr)
            except RuntimeError:
                continue   # port 5070 of that address is taken
            self.addCleanup(server.close)
            return server, "127.78.%d.%d" % (x, y + 1)
        raise RuntimeError("no loopback address with a free port 5070")

    def setUp(self):
        self.work = Workdir(self.id().split(".")[-1]).path
        self.server, self.engine_addr = self.start_server()
        self.engine = Engine(self.work, {"ZK_SIP_HOST_1": self.server.host,
                                         "ZK_SIP_HOST_2": "127.0.0.1:9",
                                         "ZK_SIP_BIND": self.engine_addr})
        self.addCleanup(self.engine.close)
        self.sip_port = free_udp_port(self.engine_addr)
        self.engine.send("app_restart %d -1 -1" % self.sip_port)
        self.engine.call("getEncryptEnable")

    def enveloped(self, method):
        return [e for e in self.server.events("envelope") if e["start"].startswith(method + " ")]

    def login(self, password="s3cret", encrypt=1):
        self.engine.send("login alice %s 1 %d" % (password, encrypt))

    def registered(self):
        self.engine.wait_line(r"^connected$")
        self.assertEqual(self.engine.wait_line(r"^regStateChanged (\d+)$").group(1), "200")

    def test_login_registers_through_the_envelope_and_switching_off_goes_plain(self):
        self.login()
        self.registered()
        # The challenge and the answer to it both came through port 5070.
        self.assertGreaterEqual(len(self.enveloped("REGISTER")), 2)
        self.assertEqual(len(self.server.requests("REGISTER")), len(self.enveloped("REGISTER")))
        for e in self.enveloped("REGISTER"):
            self.assertEqual(e["user"], "alice")
            self.assertEqual(e["src"].split(":")[0], self.engine_addr)
        self.assertEqual(self.engine.call("getEncryptEnable"), "true")

        before = len(self.enveloped("REGISTER"))
        self.engine.send("setEncryptEnable 0")
        self.registered()
        self.assertEqual(self.engine.call("getEncryptEnable"), "false")
        self.assertEqual(len(self.enveloped("REGISTER")), before)
        self.assertGreater(len(self.server.requests("REGISTER")), before)

        # And back on: the renewal travels enveloped again.
        self.engine.send("setEncryptEnable 1")
        self.registered()
        self.assertGreater(len(self.enveloped("REGISTER")), before)

    def test_call_through_the_envelope_with_scrambled_rtp(self):
        self.login()
        self.registered()
        self.engine.send("dial 123 1")
        self.assertEqual(self.engine.states_until(6), [2, 4, 5, 6])
        invite = self.enveloped("INVITE")[0]
        self.assertTrue(invite["call_id"])

        # The engine's RTP arrived scrambled and restored to the offered codec.
        restored = self.server.wait_event("rtp_restored")[0]
        self.assertEqual(restored["call_id"], invite["call_id"])
        rtp = self.server.wait_event("rtp")[0]
        offer = self.server.requests("INVITE")[0]["body"]
        first_pt = int(offer.split("m=audio ")[1].split("\r\n")[0].split()[2])
        self.assertEqual(rtp["pt"], first_pt)

        self.engine.send("hangupAll")
        self.assertEqual(self.engine.states_until(7), [7])
        # The server logs the BYE on its own thread, maybe after our state 7.
        wait_until(lambda: self.enveloped("BYE"), what="the enveloped BYE")

    def test_envelope_under_another_password_is_rejected_without_harm(self):
        # The server cannot open what the engine wraps with a wrong password.
        self.login(password="guess")
        self.server.wait_event("envelope_rejected")
        self.assertEqual(self.server.requests("REGISTER"), [])

        # Nor does the engine accept an envelope the server did not make.
        forged = envelope.wrap("alice", "guess",
                               "SIP/2.0 200 OK\r\nCall-ID: x\r\nCSeq: 1 REGISTER\r\n\r\n")
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind((self.server.addr, 0))
            for _ in range(20):
                s.sendto(forged, (self.engine_addr, self.sip_port))

        self.engine.send("logout")
        self.login()
        self.registered()
        self.assertEqual(self.engine.call("getEncryptEnable"), "true")


if __name__ == "__main__":
    unittest.main()
