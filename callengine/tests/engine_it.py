#!/usr/bin/env python3
"""The engine end to end through enginectl against real peers on loopback.

Run one group: engine_it.py RegistrationTest (unittest names)."""

import os
import re
import signal
import socket
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peers import (BIN_DIR, PROBE_FAILED, SOURCE_DIR, TIMEOUT, Engine, FakeSip, Kamailio, Linphone,  # noqa: E402
                   NetNamespace, Sipp, Workdir, free_udp_port, header, uri_of, wait_until)
from media import (RtpListener, RtpRelay, Tap, has_tone, level, pcmu_peak, pcmu_phase_steps, wav_frames,  # noqa: E402
                   write_rtp_pcap, write_tone_pcap, write_tone_wav)
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "fakesip"))
from fakesip import SipMessage  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")


class EngineCase(unittest.TestCase):
    """One enginectl per test, started on a free SIP port."""

    route1_args = ()
    route2_args = None
    engine_args = ()

    def setUp(self):
        self.work = Workdir(self.id().split(".")[-1]).path
        self.peers = []
        self.route1 = self.fake("route1", *self.route1_args)
        self.route2 = self.fake("route2", *self.route2_args) if self.route2_args is not None else None
        env = {"ZK_SIP_HOST_1": self.route1.host,
               "ZK_SIP_HOST_2": self.route2.host if self.route2 else "127.0.0.1:9"}
        env.update(self.extra_env())
        self.engine = Engine(self.work, env, args=self.engine_args)
        self.addCleanup(self.engine.close)
        self.sip_port = free_udp_port()
        self.engine.send("app_restart %d -1 -1" % self.sip_port)
        self.engine.call("getEncryptEnable")   # the engine has started

    def extra_env(self):
        return {}

    def fake(self, name, *args):
        f = FakeSip(self.work, name, *args)
        self.addCleanup(f.close)
        return f

    def login_ok(self, user="alice", network=1):
        self.engine.send("login %s s3cret %d 0" % (user, network))
        self.engine.wait_line(r"^connected$")
        self.assertEqual(self.engine.wait_line(r"^regStateChanged (\d+)$").group(1), "200")


class RegistrationTest(EngineCase):
    route1_args = ("--user", "alice:s3cret", "--user", "bob:pw2", "--realm", "anything.example")
    route2_args = ("--user", "alice:s3cret", "--qop")

    def test_login_uses_route_host_in_request_uri_from_and_to(self):
        for network, server in ((1, self.route1), (2, self.route2), (0, self.route2)):
            with self.subTest(network=network):
                before = len(server.requests("REGISTER"))
                self.login_ok(network=network)
                reg = server.requests("REGISTER")[before]
                self.assertEqual(reg["uri"], "sip:" + server.host)
                self.assertEqual(uri_of(header(reg, "from")), "sip:alice@" + server.host)
                self.assertEqual(uri_of(header(reg, "to")), "sip:alice@" + server.host)
                # The Digest answer went to the challenge of the server's realm.
                self.assertTrue(server.events("registered"))

    def test_new_login_replaces_the_previous_account(self):
        self.login_ok("alice")
        self.engine.send("login bob pw2 1 0")
        self.assertEqual(self.engine.wait_line(r"^regStateChanged (\d+)$").group(1), "200")

        def unregistered(e):
            contact = header(e, "contact") or ""
            return (uri_of(header(e, "from")).startswith("sip:alice@") and
                    (header(e, "expires") == "0" or "expires=0" in contact.replace(" ", "")))
        self.route1.wait_request("REGISTER", unregistered)
        self.assertEqual(self.engine.signals("regStateChanged"), ["200", "200"])

    def test_wrong_password_reports_401(self):
        self.engine.send("login alice wrong 1 0")
        self.assertEqual(self.engine.wait_line(r"^regStateChanged (\d+)$").group(1), "401")
        self.assertEqual(self.engine.signals("connected"), [])

    def test_encrypt_switch_is_read_back_from_the_login_account(self):
        self.engine.send("login alice s3cret 1 1")
        self.assertEqual(self.engine.call("getEncryptEnable"), "true")
        self.engine.send("setEncryptEnable 0")
        self.assertEqual(self.engine.call("getEncryptEnable"), "false")
        self.engine.send("setEncryptEnable 1", "logout")
        self.assertEqual(self.engine.call("getEncryptEnable"), "false")


class NamedHostTest(EngineCase):
    """The route's host given by name: looked up, then used by every request."""
    route1_args = ("--user", "alice:s3cret")

    def extra_env(self):
        return {"ZK_SIP_HOST_1": "localhost:%d" % self.route1.port}

    def test_registration_credit_and_call_reach_the_named_host(self):
        self.login_ok()
        reg = self.route1.wait_request("REGISTER")
        self.assertEqual(reg["uri"], "sip:localhost:%d" % self.route1.port)
        self.engine.send("querycredit")
        self.assertEqual(self.engine.wait_line(r"^queryState (.*)$").group(1), "10.00")
        self.engine.send("dial 123 1")
        self.assertEqual(self.engine.states_until(6), [2, 4, 5, 6])
        self.engine.send("hangupAll")
        self.assertEqual(self.engine.states_until(7), [7])
        self.route1.wait_request("BYE")


class RegistrationFailureTest(EngineCase):
    route1_args = ("--silent",)

    def test_silent_registrar_reports_408(self):
        self.engine.send("login alice s3cret 1 0")
        self.assertEqual(self.engine.wait_line(r"^regStateChanged (\d+)$", timeout=90).group(1), "408")

    def test_login_on_a_stopped_engine_reports_a_failure(self):
        self.engine.send("app_destroy")
        self.engine.wait_line(r"^= ")
        self.engine.send("login alice s3cret 1 0")
        code = int(self.engine.wait_line(r"^regStateChanged (\d+)$").group(1))
        self.assertNotEqual(code, 200)

    def test_dial_on_a_stopped_engine_ends_in_disconnected(self):
        self.engine.send("app_destroy")
        self.engine.wait_line(r"^= ")
        self.engine.send("dial 123 1")
        self.assertEqual(self.engine.states_until(7), [7])


class KamailioRegistrationTest(unittest.TestCase):
    def setUp(self):
        self.work = Workdir("kamailio").path
        self.kam = Kamailio(self.work, "carol", "k4mpass")
        self.addCleanup(self.kam.close)
        self.engine = Engine(self.work, {"ZK_SIP_HOST_1": self.kam.host, "ZK_SIP_HOST_2": self.kam.host})
        self.addCleanup(self.engine.close)
        self.engine.send("app_restart %d -1 -1" % free_udp_port())

    def test_registration_answers(self):
        for user, password, network, code in (("carol", "bad", 1, "401"),
                                              ("carol", "k4mpass", 1, "200"),
                                              ("carol", "k4mpass", 2, "200")):
            with self.subTest(password=password, network=network):
                self.engine.send("login %s %s %d 0" % (user, password, network))
                self.assertEqual(self.engine.wait_line(r"^regStateChanged (\d+)$").group(1), code)


def wav_format(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        return None
    channels, rate = struct.unpack("<HI", data[22:28])
    bits = struct.unpack("<H", data[34:36])[0]
    return channels, rate, bits, len(data)


class OutgoingCallTest(EngineCase):
    route1_args = ("--user", "alice:s3cret")

    def test_answered_call_with_dtmf_hold_recording_and_hangup(self):
        self.login_ok()
        self.engine.send("dial 123 1")
        self.assertEqual(self.engine.states_until(6), [2, 4, 5, 6])
        invite = self.route1.wait_request("INVITE")
        self.assertEqual(invite["uri"], "sip:123@" + self.route1.host)

        offer = self.route1.wait_event("offer")[0]["codecs"]
        names = [c.lower() for c in offer if not c.lower().startswith("telephone-event")]
        self.assertEqual(names[:3], ["ilbc/8000", "speex/8000", "g729/8000"])
        self.assertNotIn("gsm/8000", names)
        self.assertNotIn("speex/16000", names)
        # What the README promises, no more and no less.
        self.assertEqual(sorted(names), ["g729/8000", "ilbc/8000", "pcma/8000", "pcmu/8000", "speex/8000"])

        self.engine.send("sendDTMF 12#")
        self.engine.wait_line(r"^DTMF digits enqueued for transmission$")
        digits = self.route1.wait_event("dtmf", count=3)
        self.assertEqual("".join(d["digit"] for d in digits), "12#")

        self.engine.send("answerCall")   # our own call: nothing to answer
        self.engine.send("startRecording", "hold")
        self.assertEqual(self.route1.wait_event("reinvite")[0]["direction"], "sendonly")
        self.engine.send("reinvite")
        self.assertEqual(self.route1.wait_event("reinvite", count=2)[1]["direction"], "sendrecv")
        self.engine.send("sleep 500", "stopRecording", "hangupAll")
        self.assertEqual(self.engine.states_until(7), [7])
        self.route1.wait_request("BYE")

        # One User-Agent on everything the engine sent, the opening INVITE too.
        counts = {}
        for e in self.route1.entries():
            if e.get("dir") == "rx" and e.get("status") == 0:
                n = sum(1 for name, _ in e["headers"] if name == "user-agent")
                counts.setdefault(e["method"], set()).add(n)
        self.assertIn("INVITE", counts)
        self.assertEqual(counts, {method: {1} for method in counts})
        record = os.path.join(self.work, "tmpfiles", "record.wav")
        fmt = wait_until(lambda: os.path.exists(record) and wav_format(record), what="record.wav")
        self.assertEqual(fmt[:3], (1, 16000, 16))
        self.assertGreater(fmt[3], 44)



class FreshChallengeTest(EngineCase):
    """A server whose nonces are good for one request each: every request that
    reuses the last answer meets a plain 401/407 with a fresh nonce."""
    route1_args = ("--user", "alice:s3cret", "--one-time-nonces", "--challenge-invites")

    def test_every_request_answers_the_fresh_challenge(self):
        self.login_ok()
        # A renewal on demand reuses the log-in's answer.
        self.engine.send("setEncryptEnable 0")
        self.assertEqual(self.engine.wait_line(r"^regStateChanged (\d+)$").group(1), "200")
        self.engine.send("dial 123 1")
        self.assertEqual(self.engine.states_until(6), [2, 4, 5, 6])
        # Hold and resume: the second re-INVITE carries the first one's answer.
        self.engine.send("hold")
        self.assertEqual(self.route1.wait_event("reinvite")[0]["direction"], "sendonly")
        self.engine.send("reinvite")
        self.assertEqual(self.route1.wait_event("reinvite", count=2)[1]["direction"], "sendrecv")
        self.engine.send("hangupAll")
        self.assertEqual(self.engine.states_until(7), [7])
        self.assertEqual(self.engine.signals("regStateChanged"), ["200", "200"])
        challenged = [(e["method"], e["code"]) for e in self.route1.events("challenge")]
        self.assertEqual(challenged, [("REGISTER", 401)] * 2 + [("INVITE", 407)] * 3)

    def test_a_refused_answer_is_not_retried(self):
        self.engine.send("login alice wrong 1 0")
        self.assertEqual(self.engine.wait_line(r"^regStateChanged (\d+)$").group(1), "401")
        self.engine.send("dial 123 1")
        self.assertEqual(self.engine.states_until(7), [2, 7])
        challenged = [(e["method"], e["code"]) for e in self.route1.events("challenge")]
        self.assertEqual(challenged, [("REGISTER", 401)] * 2 + [("INVITE", 407)] * 2)

    def test_a_request_repeated_while_the_server_is_busy_is_one_request(self):
        # The server stalls, as on a busy machine, until the engine has sent
        # its first REGISTER again: the copy is the same request and gets
        # the same challenge, so the two cases above count requests, not
        # copies.
        os.kill(self.route1.proc.pid, signal.SIGSTOP)
        try:
            self.engine.send("login alice wrong 1 0")
            one = wait_until(lambda: udp_queued(self.route1.port), what="the REGISTER at the stalled server")
            wait_until(lambda: udp_queued(self.route1.port) >= 2 * one, what="the REGISTER sent again")
        finally:
            os.kill(self.route1.proc.pid, signal.SIGCONT)
        self.assertEqual(self.engine.wait_line(r"^regStateChanged (\d+)$").group(1), "401")
        challenged = [(e["method"], e["code"]) for e in self.route1.events("challenge")]
        self.assertEqual(challenged, [("REGISTER", 401)] * 2)
        self.assertTrue(self.route1.events("retransmission"))


def udp_queued(port):
    """The bytes waiting in the receive queue of the UDP socket on `port`."""
    with open("/proc/net/udp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if int(fields[1].split(":")[1], 16) == port:
                return int(fields[4].split(":")[1], 16)
    return 0


class EarlyDtmfTest(EngineCase):
    route1_args = ("--user", "alice:s3cret", "--answer-delay-ms", "4000")

    def test_dtmf_before_media_sends_nothing(self):
        self.engine.send("sendDTMF 5")
        self.engine.call("getEncryptEnable")
        self.assertIn("No current call", self.engine.log_text())
        self.login_ok()
        self.engine.send("dial 123 1")
        self.assertEqual(self.engine.states_until(4), [2, 4])
        self.engine.send("sendDTMF 5")
        self.engine.call("getEncryptEnable")
        self.assertIn("Media is not established yet!", self.engine.log_text())
        self.assertEqual(self.engine.states_until(6), [5, 6])
        self.engine.send("hangupAll")
        self.assertEqual(self.engine.states_until(7), [7])
        self.assertEqual(self.route1.events("dtmf"), [])


class SippCallTest(unittest.TestCase):
    def setUp(self):
        self.work = Workdir("sipp").path
        self.port = free_udp_port()

    def engine(self, host):
        engine = Engine(self.work, {"ZK_SIP_HOST_1": host, "ZK_SIP_HOST_2": host})
        self.addCleanup(engine.close)
        engine.send("app_restart %d -1 -1" % self.port)
        return engine

    def test_outgoing_call_to_sipp_runs_through_the_states(self):
        sipp = Sipp(self.work, "uas", "-m", "1", "-rtp_echo")
        self.addCleanup(sipp.close)
        engine = self.engine(sipp.host)
        engine.send("sleep 300", "dial 4567 1")
        self.assertEqual(engine.states_until(6), [2, 4, 5, 6])
        engine.send("sleep 300", "hangupAll")
        self.assertEqual(engine.states_until(7), [7])
        self.assertEqual(sipp.wait(), 0)

    def test_incoming_call_from_sipp_is_announced_and_answered(self):
        engine = self.engine("127.0.0.1:9")
        engine.send("sleep 300")
        sipp = Sipp(self.work, "uac", "-m", "1", "-s", "777", "-d", "1000", "-rtp_echo",
                    remote="127.0.0.1:%d" % self.port)
        self.addCleanup(sipp.close)
        text = engine.wait_line(r"^incomingCall (.*)$").group(1)
        self.assertRegex(text, r"^sipp <sip:sipp@127\.0\.0\.1:%d>$" % sipp.port)
        engine.send("answerCall")
        engine.states_until(7)
        self.assertEqual(engine.signals("invstateChanged"), ["3", "5", "6", "7"])
        self.assertEqual(sipp.wait(), 0)
        engine.send("answerCall")   # nothing left to answer
        self.assertEqual(engine.call("getEncryptEnable"), "false")


class GatewayCallTest(unittest.TestCase):
    """Calls as telephone gateways and B2BUAs make them (SIPp), heard through
    the null sound device's tap: one frame per 20 ms of media time."""

    def setUp(self):
        self.work = Workdir(self.id().split(".")[-1]).path
        self.tap = Tap(os.path.join(self.work, "heard"))

    def start(self, scenario, calls, *sipp_args):
        sipp = Sipp(self.work, os.path.join(DATA, scenario), "-m", str(calls), *sipp_args)
        self.addCleanup(sipp.close)
        engine = Engine(self.work, {"ZK_SIP_HOST_1": sipp.host, "ZK_SIP_HOST_2": sipp.host},
                        args=("--tap", self.tap.prefix))
        self.addCleanup(engine.close)
        engine.send("app_restart %d -1 -1" % free_udp_port())
        return sipp, engine

    def tone_frames(self, freq):
        return [i for i, f in enumerate(self.tap.frames()) if has_tone(f, freq)]

    def test_early_media_is_heard_before_the_answer_which_then_updates_it(self):
        # 1 s of 1000 Hz in PCMU after the 183, 1 s of 1600 Hz in PCMA after the
        # 200 (both far from the ring-back's 440 and 480 Hz).
        write_tone_pcap(os.path.join(self.work, "early.pcap"), 1000, 1.0, pt=0)
        write_tone_pcap(os.path.join(self.work, "answered.pcap"), 1600, 1.0, pt=8, seq=9000, ts=720000)
        sipp, engine = self.start("early_media_uas.xml", 1)
        engine.send("dial 4567 1")
        self.assertEqual(engine.states_until(6), [2, 4, 4, 5, 6])   # 180, 183
        wait_until(lambda: len(self.tone_frames(1600)) >= 45, what="the tone after the answer")
        engine.send("hangupAll")
        self.assertEqual(engine.states_until(7), [7])
        self.assertEqual(sipp.wait(), 0)
        early, answered = self.tone_frames(1000), self.tone_frames(1600)
        self.assertGreaterEqual(len(early), 45, "of the 50 frames sent before the answer")
        self.assertLess(max(early), min(answered))
        # Our ring-back played for the 180 and stopped when the gateway's
        # media began.
        ringback = [i for i, m in enumerate(self.tap.masks()) if m & (1 << 17)]
        self.assertTrue(ringback)
        self.assertLess(max(ringback), min(early))

    def test_ringback_starts_with_every_180(self):
        calls = 20
        sipp, engine = self.start("ringback_uas.xml", calls, "-d", "600")
        for _ in range(calls):
            engine.send("dial 4567 1")
            self.assertEqual(engine.states_until(6), [2, 4, 5, 6])
            # The call lasts past the ring-back's first burst (2 s): the
            # generator's clock runs on through it.
            engine.send("sleep 2300", "hangupAll")
            self.assertEqual(engine.states_until(7), [7])
        self.assertEqual(sipp.wait(), 0)
        frames, masks = self.tap.frames(), self.tap.masks()
        starts = [i for i, m in enumerate(masks) if m & (1 << 17) and not (i and masks[i - 1] & (1 << 17))]
        self.assertEqual(len(starts), calls)
        for n, start in enumerate(starts):
            # Heard within 100 ms (5 frames) of its connection to the device.
            heard = [i for i in range(start, min(start + 5, len(frames))) if level(frames[i]) > 300]
            self.assertTrue(heard, "ring-back %d of %d silent at its start" % (n + 1, calls))

    def test_audio_returns_at_once_when_the_peer_restarts_its_stream(self):
        # 2 s of 700 Hz, a re-INVITE, then 2 s of 1300 Hz whose sequence numbers
        # and timestamps start again far below the first tone's, same SSRC.
        write_tone_pcap(os.path.join(self.work, "before.pcap"), 700, 2.0, seq=20000, ts=3200000)
        write_tone_pcap(os.path.join(self.work, "after.pcap"), 1300, 2.0, seq=500, ts=1920)
        sipp, engine = self.start("restart_reinvite_uas.xml", 1)
        engine.send("dial 4567 1")
        self.assertEqual(engine.states_until(6), [2, 5, 6])
        wait_until(lambda: len(self.tone_frames(700)) >= 95, what="the first tone")
        # 3 s of media after the first tone: the second has come and gone.
        wait_until(lambda: len(self.tap.frames()) >= max(self.tone_frames(700)) + 150, timeout=60,
                   what="media time after the first tone")
        engine.send("hangupAll")
        self.assertEqual(engine.states_until(7), [7])
        self.assertEqual(sipp.wait(), 0)
        # 100 frames sent: at most 100 ms of them lost to the restart.
        self.assertGreaterEqual(len(self.tone_frames(1300)), 95)

    def test_ilbc_frames_of_the_other_mode_are_heard(self):
        # We offer 30 ms frames; the answer's mode=20 leaves the call at 30 ms
        # (RFC 3952), and the gateway sends 20 ms frames anyway: 5 s of the
        # reference encoder's speech, 183 of whose 250 frames are louder than
        # 300 as its decoder plays them.
        with open(os.path.join(SOURCE_DIR, "sipstack", "media", "tests", "data", "ilbc", "enc20.bit"), "rb") as f:
            bits = f.read()
        write_rtp_pcap(os.path.join(self.work, "sent.pcap"), [bits[i * 38:(i + 1) * 38] for i in range(250)],
                       102, 160)
        sipp, engine = self.start("ilbc_mode20_uas.xml", 1)
        engine.send("dial 4567 1")
        self.assertEqual(engine.states_until(6), [2, 5, 6])
        wait_until(self.tap.ready, what="the tap")
        # The whole of it played, and a second more.
        start = len(self.tap.frames())
        wait_until(lambda: len(self.tap.frames()) >= start + 300, what="six seconds of the call")
        engine.send("hangupAll")
        self.assertEqual(engine.states_until(7), [7])
        self.assertEqual(sipp.wait(), 0)
        loud = sum(level(f) > 300 for f in self.tap.frames()[start:])
        self.assertGreaterEqual(loud, 120, "frames of speech heard")

    def test_message_is_answered_and_reported(self):
        engine = Engine(self.work, {"ZK_SIP_HOST_1": "127.0.0.1:9", "ZK_SIP_HOST_2": "127.0.0.1:9"})
        self.addCleanup(engine.close)
        port = free_udp_port()
        engine.send("app_restart %d -1 -1" % port)
        engine.call("getEncryptEnable")
        sipp = Sipp(self.work, os.path.join(DATA, "message_uac.xml"), "-m", "1",
                    remote="127.0.0.1:%d" % port)
        self.addCleanup(sipp.close)
        self.assertEqual(sipp.wait(), 0)
        self.assertEqual(engine.wait_line(r"^newIm (.*)$").group(1),
                         '"Pager" <sip:pager@127.0.0.1:%d> hello from the pager' % sipp.port)


class StaticPayloadTypeTest(unittest.TestCase):
    """Phones that name a static payload type (RFC 3551) in the m= line with
    no a=rtpmap line for it, both as the answer to our call and as the offer
    of theirs. SIPp echoes the RTP it gets, so the engine's microphone (a
    1000 Hz tone) comes back and is heard only if both directions carry it."""

    CASES = ((0, "PCMU"), (8, "PCMA"), (18, "G.729"))

    def setUp(self):
        self.work = Workdir(self.id().split(".")[-1]).path

    def engine(self, host, tap):
        engine = Engine(self.work, {"ZK_SIP_HOST_1": host, "ZK_SIP_HOST_2": host},
                        args=("--tap", tap.prefix, "--mic-tone", "1000"))
        self.addCleanup(engine.close)
        port = free_udp_port()
        engine.send("app_restart %d -1 -1" % port)
        engine.call("getEncryptEnable")
        return engine, port

    def sipp(self, scenario, pt, remote=None):
        sipp = Sipp(self.work, os.path.join(DATA, scenario), "-m", "1", "-rtp_echo", "-set", "pt", str(pt),
                    remote=remote)
        self.addCleanup(sipp.close)
        return sipp

    def assert_echo_heard(self, engine, tap, what):
        """A second of our own tone back through the peer, the call still up."""
        def settled():
            ended = "7" in engine.signals("invstateChanged")
            return ended or (tap.ready() and sum(has_tone(f, 1000) for f in tap.frames()) >= 50)
        wait_until(settled, what=what + ": the echo or the call's end")
        self.assertNotIn("7", engine.signals("invstateChanged"), what + ": the call was ended")

    def test_answer_without_rtpmap(self):
        for pt, name in self.CASES:
            with self.subTest(codec=name):
                tap = Tap(os.path.join(self.work, "answer%d" % pt))
                sipp = self.sipp("static_pt_uas.xml", pt)
                engine, _ = self.engine(sipp.host, tap)
                engine.send("dial 4567 1")
                self.assertEqual(engine.states_until(6), [2, 5, 6])
                self.assert_echo_heard(engine, tap, name)
                engine.send("hangupAll")
                self.assertEqual(engine.states_until(7), [7])
                self.assertEqual(sipp.wait(), 0)
                engine.close()

    def test_offer_without_rtpmap(self):
        for pt, name in self.CASES:
            with self.subTest(codec=name):
                tap = Tap(os.path.join(self.work, "offer%d" % pt))
                engine, port = self.engine("127.0.0.1:9", tap)
                sipp = self.sipp("static_pt_uac.xml", pt, remote="127.0.0.1:%d" % port)
                engine.wait_line(r"^incomingCall ")
                engine.send("answerCall")
                self.assertEqual(engine.states_until(6), [5, 6])
                self.assert_echo_heard(engine, tap, name)
                engine.send("hangupAll")
                self.assertEqual(engine.states_until(7), [7])
                self.assertEqual(sipp.wait(), 0)
                engine.close()


# RFC 3261's reason phrases (21.1 to 21.6) for the codes the engine answers with.
RFC3261_PHRASES = {100: "Trying", 180: "Ringing", 183: "Session Progress", 200: "OK", 400: "Bad Request",
                   403: "Forbidden", 404: "Not Found", 405: "Method Not Allowed", 408: "Request Timeout",
                   480: "Temporarily Unavailable", 481: "Call/Transaction Does Not Exist", 486: "Busy Here",
                   487: "Request Terminated", 488: "Not Acceptable Here", 491: "Request Pending",
                   500: "Server Internal Error", 501: "Not Implemented", 603: "Decline"}


def responses_to(sipp, cseq=None):
    """(CSeq number, status line) of each response SIPp received to its
    INVITEs (numbered `cseq` only, when given)."""
    found = []
    for direction, text in sipp.messages():
        head = text.split("\r\n\r\n", 1)[0]
        m = re.search(r"(?im)^CSeq:\s*(\d+) INVITE\s*$", head)
        if direction == "received" and head.startswith("SIP/2.0 ") and m and \
                (cseq is None or int(m.group(1)) == cseq):
            found.append((int(m.group(1)), head.split("\r\n", 1)[0]))
    return found


def sdp_origin(sipp, first_line, cseq=None):
    """(session id, version) of the o= line of the first message SIPp
    received that starts with `first_line` (and has CSeq number `cseq`)."""
    for direction, text in sipp.messages():
        if direction == "received" and text.startswith(first_line) and \
                (cseq is None or re.search(r"(?im)^CSeq:\s*%d " % cseq, text)):
            m = re.search(r"(?m)^o=\S+ (\d+) (\d+) ", text)
            return (int(m.group(1)), int(m.group(2))) if m else None
    return None


class DelayedOfferTest(unittest.TestCase):
    """Gateways and PBXes that leave the offer to us (RFC 3264, 8): an INVITE,
    or a re-INVITE in a running call, without SDP. The 200 carries our offer
    and the ACK the answer, which the media follow; an ACK without an answer
    we can use ends the call with our BYE. Every response carries RFC 3261's
    phrase. The engine's microphone is a 1000 Hz tone that SIPp echoes, so
    the tone is heard only while both directions carry it."""

    HZ = 1000
    # The ACK's answer: name, SIPp's settings for it, whether the call goes on.
    ANSWERS = (("PCMU", ("-set", "no_answer", "0", "-key", "answer_pt", "0", "-key", "answer_codec", "PCMU/8000"),
                True),
               ("none", ("-set", "no_answer", "1", "-key", "answer_pt", "0", "-key", "answer_codec", "PCMU/8000"),
                False),
               ("AMR alone", ("-set", "no_answer", "0", "-key", "answer_pt", "98", "-key", "answer_codec",
                              "AMR/8000"), False))

    def setUp(self):
        self.work = Workdir(self.id().split(".")[-1]).path

    def engine(self, work, host, tap):
        engine = Engine(work, {"ZK_SIP_HOST_1": host, "ZK_SIP_HOST_2": host},
                        args=("--tap", tap.prefix, "--mic-tone", str(self.HZ)))
        self.addCleanup(engine.close)
        port = free_udp_port()
        engine.send("app_restart %d -1 -1" % port)
        engine.call("getEncryptEnable")
        return engine, port

    def heard(self, tap, since=0):
        return sum(has_tone(f, self.HZ) for f in tap.frames()[since:]) if tap.ready() else 0

    def assert_echo_heard(self, engine, tap, since, what):
        """A second of our own tone back from `since` on, the call still up."""
        wait_until(lambda: "7" in engine.signals("invstateChanged") or self.heard(tap, since) >= 50,
                   what=what + ": the echo or the call's end")
        self.assertNotIn("7", engine.signals("invstateChanged"), what + ": the call was ended")

    def assert_sipp_going(self, sipp, what):
        self.assertIsNone(sipp.proc.poll(), "%s: SIPp failed; the engine answered its INVITEs with %r"
                          % (what, responses_to(sipp)))

    def hang_up(self, engine, sipp):
        engine.send("hangupAll")
        self.assertEqual(engine.states_until(7), [7])
        self.assertEqual(sipp.wait(), 0)

    def assert_ended_by_us(self, engine, sipp, states, what):
        """Our BYE (SIPp waits for it), and a reason that names the answer."""
        wait_until(lambda: "7" in engine.signals("invstateChanged") or sipp.proc.poll() is not None,
                   what=what + ": our BYE")
        self.assertEqual(sipp.wait(), 0, "%s: SIPp failed; the engine answered its INVITEs with %r"
                         % (what, responses_to(sipp)))
        self.assertEqual(engine.states_until(7), states, what)
        reasons = re.findall(r"Call \d+ is DISCONNECTED \[reason=(.*)\]$", engine.log_text(), re.M)
        self.assertEqual(set(reasons), {"488 (Not Acceptable Here)"}, what)

    def assert_rfc_phrases(self, sipp, what):
        for direction, text in sipp.messages():
            m = re.match(r"SIP/2.0 (\d+) ([^\r\n]*)", text)
            if direction == "received" and m:
                self.assertEqual(m.group(2), RFC3261_PHRASES.get(int(m.group(1))),
                                 "%s: the engine answered \"%s\"" % (what, text.split("\r\n", 1)[0]))

    def test_reinvite_without_offer_is_answered_with_ours(self):
        for name, sipp_args, goes_on in self.ANSWERS:
            with self.subTest(answer=name):
                work = os.path.join(self.work, "reinvite-" + name.split()[0])
                os.makedirs(work)
                tap = Tap(os.path.join(work, "heard"))
                echo_port = free_udp_port()
                relay = RtpRelay(echo_port)
                self.addCleanup(relay.close)
                sipp = Sipp(work, os.path.join(DATA, "reinvite_without_offer_uas.xml"), "-m", "1",
                            "-rtp_echo", "-key", "relay_port", str(relay.port), *sipp_args,
                            media_port=echo_port)
                self.addCleanup(sipp.close)
                engine, _ = self.engine(work, sipp.host, tap)
                engine.send("dial 4567 1")
                self.assertEqual(engine.states_until(6), [2, 5, 6])
                self.assert_echo_heard(engine, tap, 0, name + ", before the re-INVITEs")
                if goes_on:
                    # Our RTP reaches the answer's new port, and the echo
                    # comes back through it.
                    wait_until(lambda: relay.count() >= 50 or sipp.proc.poll() is not None,
                               what=name + ": our RTP at the answer's port")
                    self.assert_sipp_going(sipp, name)
                    self.assert_echo_heard(engine, tap, len(tap.frames()), name + ", after the move")
                    self.hang_up(engine, sipp)
                else:
                    self.assert_ended_by_us(engine, sipp, [7], name)
                self.assert_rfc_phrases(sipp, name)
                # The offer refused, the call going on; then the offer in the
                # 200: the session of our INVITE, its next version.
                self.assertEqual(responses_to(sipp, 2), [(2, "SIP/2.0 488 Not Acceptable Here")])
                self.assertEqual(responses_to(sipp, 3), [(3, "SIP/2.0 200 OK")])
                sid, version = sdp_origin(sipp, "INVITE ")
                self.assertEqual(sdp_origin(sipp, "SIP/2.0 200", 3), (sid, version + 1))
                engine.close()
                relay.close()

    def test_invite_without_offer_is_answered_with_ours(self):
        for name, sipp_args, goes_on in self.ANSWERS:
            with self.subTest(answer=name):
                work = os.path.join(self.work, "invite-" + name.split()[0])
                os.makedirs(work)
                tap = Tap(os.path.join(work, "heard"))
                engine, port = self.engine(work, "127.0.0.1:9", tap)
                sipp = Sipp(work, os.path.join(DATA, "delayed_offer_uac.xml"), "-m", "1", "-rtp_echo",
                            *sipp_args, remote="127.0.0.1:%d" % port)
                self.addCleanup(sipp.close)
                engine.wait_line(r"^incomingCall ")
                engine.send("answerCall")
                if goes_on:
                    self.assertEqual(engine.states_until(6), [5, 6])
                    self.assert_echo_heard(engine, tap, 0, name)
                    self.hang_up(engine, sipp)
                else:
                    self.assert_ended_by_us(engine, sipp, [5, 7], name)
                self.assert_rfc_phrases(sipp, name)
                self.assertEqual(responses_to(sipp)[-1], (1, "SIP/2.0 200 OK"))
                self.assertIsNotNone(sdp_origin(sipp, "SIP/2.0 200", 1), "the 200 carries our offer")
                engine.close()


class NamespaceCase(unittest.TestCase):
    """A case in a network namespace of its own (`self.ns`), skipped where
    none can be made."""

    def setUp(self):
        self.work = Workdir(self.id().split(".")[-1]).path
        try:
            self.ns = NetNamespace()
        except OSError:
            self.skipTest("no network namespaces here")
        self.addCleanup(self.ns.close)


class LostRouteTest(NamespaceCase):
    """The way to the server goes while our INVITE is still unanswered (a
    network that drops, a route that a VPN or a firewall takes away): its
    next retransmission cannot be sent, and the call ends as a failure of
    ours, reported as 500 with RFC 3261's phrase, never the system's text
    for the send's error. SIPp, the server, takes the INVITE and answers
    nothing. All of it in a network namespace of its own, where the
    server's address is one of lo's and the test takes it away."""

    SERVER = "10.99.0.2"
    # (what goes, the commands after the server's address left lo)
    LOSSES = (("the address gone", ()),
              ("the route refused", (("ip", "route", "add", "prohibit", SERVER + "/32"),)))

    def net(self, *command):
        subprocess.run(self.ns.prefix + list(command), check=True)

    def test_a_call_whose_invite_can_no_longer_be_sent_ends_with_500(self):
        for name, then in self.LOSSES:
            with self.subTest(loss=name):
                work = os.path.join(self.work, name.split()[-1])
                os.makedirs(work)
                self.net("ip", "addr", "add", self.SERVER + "/32", "dev", "lo")
                sipp = Sipp(work, os.path.join(DATA, "unanswered_invite_uas.xml"), "-m", "1",
                            addr=self.SERVER, prefix=self.ns.prefix)
                self.addCleanup(sipp.close)
                engine = Engine(work, {"ZK_SIP_HOST_1": sipp.host, "ZK_SIP_HOST_2": sipp.host},
                                prefix=self.ns.prefix)
                self.addCleanup(engine.close)
                engine.send("app_restart %d -1 -1" % free_udp_port())
                engine.call("getEncryptEnable")
                engine.send("dial 4567 1")
                # Calling, and SIPp has the INVITE: on a busy machine SIPp may
                # listen only after the first one, and have a retransmission.
                self.assertEqual(engine.states_until(2), [2])
                wait_until(lambda: os.path.exists(os.path.join(work, "invite-received")),
                           what=name + ": the INVITE at SIPp")
                self.net("ip", "addr", "del", self.SERVER + "/32", "dev", "lo")
                for command in then:
                    self.net(*command)
                self.assertEqual(engine.states_until(7), [7], name)
                sipp.close()
                self.assertTrue(any(d == "received" and t.startswith("INVITE ") for d, t in sipp.messages()),
                                name + ": SIPp never had the INVITE")
                reasons = re.findall(r"Call \d+ is DISCONNECTED \[reason=(.*)\]$", engine.log_text(), re.M)
                self.assertEqual(set(reasons), {"500 (%s)" % RFC3261_PHRASES[500]}, name)
                engine.close()
                for command in then:
                    self.net(*(command[:2] + ("del",) + command[3:]))


class LinphoneCallTest(NamespaceCase):
    """Calls with linphone, which names static payload types without a=rtpmap
    lines, both ways in PCMU, PCMA and G.729. linphone plays a 700 Hz tone
    and records what it hears; the engine's microphone is a 1000 Hz tone.
    Both run in a network namespace of their own."""

    def call(self, codec, outgoing):
        work = os.path.join(self.work, "%s-%s" % (codec, "out" if outgoing else "in"))
        os.makedirs(work)
        write_tone_wav(os.path.join(work, "tone.wav"), 700, 30)
        record = os.path.join(work, "linphone-heard.wav")
        lin = Linphone(work, codec, os.path.join(work, "tone.wav"), record, prefix=self.ns.prefix)
        self.addCleanup(lin.close)
        tap = Tap(os.path.join(work, "heard"))
        host = "127.0.0.1:%d" % lin.port
        engine = Engine(work, {"ZK_SIP_HOST_1": host, "ZK_SIP_HOST_2": host},
                        args=("--tap", tap.prefix, "--mic-tone", "1000"), prefix=self.ns.prefix)
        self.addCleanup(engine.close)
        port = free_udp_port()
        engine.send("app_restart %d -1 -1" % port)
        engine.call("getEncryptEnable")
        if outgoing:
            engine.send("dial 123 1")
            self.assertEqual(engine.states_until(6)[-1], 6)
        else:
            lin.send("call sip:alice@127.0.0.1:%d" % port)
            engine.wait_line(r"^incomingCall ")
            engine.send("answerCall")
            self.assertEqual(engine.states_until(6), [5, 6])
        wait_until(tap.ready, what="the tap")
        start = len(tap.frames())
        wait_until(lambda: sum(has_tone(f, 700) for f in tap.frames()[start:]) >= 100 or
                   "7" in engine.signals("invstateChanged"), what="two seconds of linphone's tone")
        self.assertNotIn("7", engine.signals("invstateChanged"), "the call was ended")
        # As long again for linphone's side.
        heard_at = len(tap.frames())
        wait_until(lambda: len(tap.frames()) >= heard_at + 100, what="two more seconds")
        engine.send("hangupAll")
        self.assertEqual(engine.states_until(7), [7])
        lin.close()
        frames, rate = wav_frames(record)
        self.assertGreaterEqual(sum(has_tone(f, 1000, rate=rate) for f in frames), 100,
                                "frames of the engine's tone linphone heard")

    def test_calls_both_ways_carry_audio_both_ways(self):
        for codec in ("PCMU", "PCMA", "G729"):
            for outgoing in (True, False):
                with self.subTest(codec=codec, outgoing=outgoing):
                    self.call(codec, outgoing)


class LocalHoldTest(unittest.TestCase):
    """Two engines call each other, each with a tone as its microphone and a
    tap on what it plays: A (1000 Hz) calls B (1600 Hz), holds and resumes.
    What B hears of A in media time is what A's user would have been heard
    saying."""

    A_HZ, B_HZ = 1000, 1600

    def setUp(self):
        self.work = Workdir(self.id().split(".")[-1]).path
        port_a, port_b = free_udp_port("127.0.0.1"), free_udp_port("127.0.0.2")
        self.tap_a, self.tap_b = Tap(os.path.join(self.work, "a")), Tap(os.path.join(self.work, "b"))
        self.a = self.engine("a", "127.0.0.1", "127.0.0.2:%d" % port_b, self.tap_a, self.A_HZ)
        self.b = self.engine("b", "127.0.0.2", "127.0.0.1:%d" % port_a, self.tap_b, self.B_HZ)
        self.a.send("app_restart %d -1 -1" % port_a)
        self.b.send("app_restart %d -1 -1" % port_b)
        self.a.call("getEncryptEnable")
        self.b.call("getEncryptEnable")

    def engine(self, name, addr, peer, tap, hz):
        work = os.path.join(self.work, name)
        os.makedirs(work)
        engine = Engine(work, {"ZK_SIP_BIND": addr, "ZK_SIP_HOST_1": peer, "ZK_SIP_HOST_2": peer},
                        args=("--tap", tap.prefix, "--mic-tone", str(hz)))
        self.addCleanup(engine.close)
        return engine

    @staticmethod
    def heard(tap, hz, since=0):
        return sum(has_tone(f, hz) for f in tap.frames()[since:]) if tap.ready() else 0

    def both_hear_each_other(self, since_a, since_b, what):
        wait_until(lambda: self.heard(self.tap_b, self.A_HZ, since_b) >= 25, what=what + ": B hearing A")
        wait_until(lambda: self.heard(self.tap_a, self.B_HZ, since_a) >= 25, what=what + ": A hearing B")

    def media_state(self, engine, text, count):
        """Waits until the engine has logged `text` as a call's media state `count` times."""
        wait_until(lambda: engine.log_text().count("PJSUA_CALL_MEDIA_" + text + ":") >= count,
                   what="media state " + text)

    def test_the_held_end_hears_nothing_of_the_holder_until_resumed(self):
        self.a.send("dial 123 1")
        self.b.wait_line(r"^incomingCall ")
        self.b.send("answerCall")
        self.assertEqual(self.a.states_until(6)[-1], 6)
        self.both_hear_each_other(0, 0, "before the hold")

        self.a.send("hold")
        self.media_state(self.a, "LOCAL_HOLD", 1)
        self.media_state(self.b, "REMOTE_HOLD", 1)
        held_from = len(self.tap_b.frames())
        # Two seconds of media time on hold.
        wait_until(lambda: len(self.tap_b.frames()) >= held_from + 100, what="two seconds on hold")
        self.a.send("reinvite")
        self.media_state(self.a, "ACTIVE", 2)
        self.media_state(self.b, "ACTIVE", 2)
        resumed_b, resumed_a = len(self.tap_b.frames()), len(self.tap_a.frames())
        self.both_hear_each_other(resumed_a, resumed_b, "after the resume")

        # What was still under way when the hold took effect aside (200 ms).
        held = self.tap_b.frames()[held_from + 10:resumed_b]
        self.assertGreaterEqual(len(held), 90)
        leaked = sum(has_tone(f, self.A_HZ) for f in held)
        self.assertEqual(leaked, 0, "B heard A's microphone in %d of %d frames on hold" % (leaked, len(held)))
        self.a.send("hangupAll")
        self.assertEqual(self.a.states_until(7), [7])
        self.assertEqual(self.b.states_until(7)[-1], 7)


class MicToneTest(unittest.TestCase):
    """enginectl's microphone tone (--mic-tone) as the far end receives it:
    SIPp answers with PCMU alone, its media at the test's own socket. A
    steady tone runs on whole from packet to packet, at any frequency: the
    ones that are no whole number of cycles in a 20 ms frame too."""

    FREQUENCIES = (440, 1000, 1234)
    # A step in phase larger than this (in cycles) between two packets that
    # follow each other is a click; PCMU's own error stays far below it.
    MAX_STEP = 0.02

    def setUp(self):
        self.work = Workdir(self.id().split(".")[-1]).path

    def test_the_tone_runs_on_across_frames(self):
        for hz in self.FREQUENCIES:
            with self.subTest(hz=hz):
                work = os.path.join(self.work, str(hz))
                os.makedirs(work)
                listener = RtpListener()
                self.addCleanup(listener.close)
                sipp = Sipp(work, os.path.join(DATA, "pcmu_to_listener_uas.xml"), "-m", "1",
                            "-key", "listener_port", str(listener.port))
                self.addCleanup(sipp.close)
                engine = Engine(work, {"ZK_SIP_HOST_1": sipp.host, "ZK_SIP_HOST_2": sipp.host},
                                args=("--mic-tone", str(hz)))
                self.addCleanup(engine.close)
                engine.send("app_restart %d -1 -1" % free_udp_port())
                engine.send("dial 4567 1")
                self.assertEqual(engine.states_until(6), [2, 5, 6])
                wait_until(lambda: len(listener.packets()) >= 150, what="%d Hz: three seconds of RTP" % hz)
                engine.send("hangupAll")
                self.assertEqual(engine.states_until(7), [7])
                self.assertEqual(sipp.wait(), 0)
                # The first packet of the tone holds its start: the
                # resampler's delay leaves its last 3 ms silent. On a busy
                # machine the microphone may join the call a tick after the
                # stream has begun, and silent packets come before it.
                packets = listener.packets()
                first = next((i for i, p in enumerate(packets) if pcmu_peak(p[3]) > 1000), len(packets))
                steps = pcmu_phase_steps(packets[first + 1:], hz)
                self.assertGreaterEqual(len(steps), 100, "%d Hz: PCMU packets of the tone that follow another" % hz)
                jumps = [abs(s) for s in steps if abs(s) > self.MAX_STEP]
                self.assertEqual(len(jumps), 0, "%d Hz: %d of %d PCMU packets the far end received jump in phase, "
                                 "by up to %.2f cycle" % (hz, len(jumps), len(steps), max(jumps or [0])))
                engine.close()
                listener.close()


class NoSoundDeviceTest(EngineCase):
    """The engine on the default sound device of a machine that has none,
    restarted as the setup page's Save does with no device picked."""
    route1_args = ("--user", "alice:s3cret")
    engine_args = ("--sound-device",)

    def extra_env(self):
        # Its own HOME with an empty .asoundrc: ALSA's stock configuration on
        # a machine without a card, whatever the machine running the test has.
        open(os.path.join(self.work, ".asoundrc"), "w").close()
        return {"HOME": self.work}

    def test_registers_and_calls_and_tells_once(self):
        if os.path.exists("/dev/snd"):
            self.skipTest("this machine has a sound card")
        for _ in range(2):
            self.engine.send("app_restart %d 0 0" % self.sip_port)
            self.login_ok()
            self.engine.send("dial 123 1")
            self.assertEqual(self.engine.states_until(6), [2, 4, 5, 6])
            self.engine.send("hangupAll")
            self.assertEqual(self.engine.states_until(7), [7])
        self.assertEqual(self.engine.signals("noSoundDevice"), [""])
        self.assertNotIn("Sound device opened", self.engine.log_text())
        # A device turns up (ALSA's null device as the default, device 0): the
        # next restart uses it.
        with open(os.path.join(self.work, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        self.engine.send("app_restart %d 0 0" % self.sip_port)
        self.login_ok()
        self.engine.send("dial 123 1")
        self.assertEqual(self.engine.states_until(6), [2, 4, 5, 6])
        wait_until(lambda: "Sound device opened" in self.engine.log_text(), what="the device opened")
        self.engine.send("hangupAll")
        self.assertEqual(self.engine.states_until(7), [7])
        self.assertEqual(self.engine.log_text().count("unusable"), 2)
        self.assertEqual(self.engine.signals("noSoundDevice"), [""])

    def test_devices_gone_leave_the_default_device_and_no_word(self):
        # Stored devices this machine does not have (any more), with ALSA's
        # null device as the default: the default plays, nobody is told.
        with open(os.path.join(self.work, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        self.engine.send("app_restart %d 7 7" % self.sip_port, "playtone 1")
        wait_until(lambda: "Sound device opened" in self.engine.log_text(), what="the default device opened")
        self.engine.send("stoptone 1")
        self.engine.call("getEncryptEnable")   # a queued word would be out by now
        self.assertIn("sound devices 7/7 unusable", self.engine.log_text())
        self.assertEqual(self.engine.signals("noSoundDevice"), [])
        # Then no device at all: that is told, once however often it fails.
        if os.path.exists("/dev/snd"):
            self.skipTest("this machine has a sound card")
        open(os.path.join(self.work, ".asoundrc"), "w").close()
        for n in (1, 2):
            self.engine.send("app_restart %d 7 7" % self.sip_port, "playtone 1")
            wait_until(lambda: self.engine.log_text().count("Unable to open sound device") >= n,
                       what="failure %d of the device" % n)
            wait_until(lambda: self.engine.signals("noSoundDevice"), what="the user told")
            self.engine.send("stoptone 1")
        self.engine.call("getEncryptEnable")
        self.assertEqual(self.engine.signals("noSoundDevice"), [""])

    def test_default_device_failing_at_its_first_use_is_told_once(self):
        # The default devices are opened only when a call first needs them.
        if os.path.exists("/dev/snd"):
            self.skipTest("this machine has a sound card")
        self.login_ok()
        self.assertEqual(self.engine.signals("noSoundDevice"), [])
        for n in (1, 2):
            self.engine.send("dial 123 1")
            self.assertEqual(self.engine.states_until(6), [2, 4, 5, 6])
            wait_until(lambda: self.engine.log_text().count("Unable to open sound device") >= n,
                       what="the device's failure in call %d" % n)
            wait_until(lambda: self.engine.signals("noSoundDevice"), what="the user told")
            self.engine.send("hangupAll")
            self.assertEqual(self.engine.states_until(7), [7])
        self.engine.call("getEncryptEnable")   # a queued second word would be out by now
        self.assertEqual(self.engine.signals("noSoundDevice"), [""])


class CreditAndProbeTest(EngineCase):
    route1_args = ("--user", "alice:s3cret", "--credit", "12.34 USD")
    route2_args = ("--no-probe-answer",)

    def test_credit_query_fields_and_answer(self):
        self.login_ok()
        self.engine.send("querycredit")
        self.assertEqual(self.engine.wait_line(r"^queryState (.*)$").group(1), "12.34 USD")
        q = self.route1.wait_request("OPTIONS", lambda e: header(e, "call-id") == "test")
        self.assertEqual(q["uri"], "sip:queryaccount@" + self.route1.host)
        self.assertEqual(uri_of(header(q, "to")), "sip:0001@" + self.route1.host)
        self.assertEqual(uri_of(header(q, "from")), "sip:alice@" + self.route1.host)
        self.assertRegex(header(q, "contact"), r'^"test" <sip:0001@%s>' % self.route1.host)
        self.assertEqual(header(q, "cseq"), "100 OPTIONS")
        self.assertEqual(q["body"], "test")

    def test_stray_200_is_no_credit(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind(("127.0.0.1", 0))
            stray = ("SIP/2.0 200 99999 stray\r\nVia: SIP/2.0/UDP 127.0.0.1:%d;branch=z9hG4bKnone\r\n"
                     "From: <sip:x@127.0.0.1>;tag=other\r\nTo: <sip:0001@127.0.0.1>\r\nCall-ID: test\r\n"
                     "CSeq: 100 OPTIONS\r\nContent-Length: 0\r\n\r\n" % self.sip_port)
            s.sendto(stray.encode(), ("127.0.0.1", self.sip_port))
        self.login_ok()
        self.engine.send("querycredit")
        self.assertEqual(self.engine.wait_line(r"^queryState (.*)$").group(1), "12.34 USD")
        self.assertEqual(self.engine.signals("queryState"), ["12.34 USD"])

    def test_probe_of_answering_and_silent_routes(self):
        probe1 = int(self.engine.call("transport_send_recv_time 1"))
        self.assertGreater(probe1, 0)
        self.assertLess(probe1, PROBE_FAILED)
        req = self.route1.wait_request("OPTIONS", lambda e: header(e, "call-id") == "SendRecv-Test")
        self.assertEqual(req["uri"], "sip:0001@" + self.route1.host)
        self.assertEqual(uri_of(header(req, "from")), "sip:0001@" + self.route1.host)
        self.assertEqual(uri_of(header(req, "to")), "sip:0001@" + self.route1.host)
        self.assertEqual(header(req, "cseq"), "100 OPTIONS")
        self.assertEqual(int(self.engine.call("transport_send_recv_time 2")), PROBE_FAILED)
        self.route2.wait_request("OPTIONS", lambda e: uri_of(e["uri"]) == "sip:0001@" + self.route2.host)


class LongCreditTest(EngineCase):
    route1_args = ("--user", "alice:s3cret", "--credit", "C" * 100)

    def test_long_reason_is_cut_to_79_bytes(self):
        self.login_ok()
        self.engine.send("querycredit")
        self.assertEqual(self.engine.wait_line(r"^queryState (.*)$").group(1), "C" * 79)


class LateProbeAnswerTest(EngineCase):
    route1_args = ("--probe-delay-ms", "30")
    route2_args = ("--probe-delay-ms", "2600")

    def test_delayed_answer_is_measured(self):
        self.assertGreaterEqual(int(self.engine.call("transport_send_recv_time 1")), 30000)

    def test_late_answer_never_counts_for_a_later_probe(self):
        # Every answer of route 2 comes after the probe gave up, and the first
        # one arrives while the second probe runs.
        self.assertEqual(int(self.engine.call("transport_send_recv_time 2")), PROBE_FAILED)
        self.assertEqual(int(self.engine.call("transport_send_recv_time 2")), PROBE_FAILED)


class DefaultModuleTest(EngineCase):
    def ask(self, method, call_id="mod-test", expect_answer=True):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind(("127.0.0.1", 0))
            s.settimeout(1.0 if not expect_answer else 10.0)
            port = s.getsockname()[1]
            msg = ("%s sip:0001@127.0.0.1:%d SIP/2.0\r\n"
                   "Via: SIP/2.0/UDP 127.0.0.1:%d;rport;branch=z9hG4bK%s%d\r\n"
                   "Max-Forwards: 70\r\nFrom: <sip:tester@127.0.0.1>;tag=t1\r\n"
                   "To: <sip:0001@127.0.0.1>\r\nCall-ID: %s\r\nCSeq: 7 %s\r\n"
                   "Content-Length: 0\r\n\r\n" % (method, self.sip_port, port, method, port,
                                                    call_id, method))
            s.sendto(msg.encode(), ("127.0.0.1", self.sip_port))
            try:
                return s.recv(65535).decode("latin-1")
            except socket.timeout:
                return None

    def test_answers_of_the_default_module(self):
        for method, call_id, code, ua in (("NOTIFY", "mod-notify", 400, True),
                                          ("FOO", "mod-foo", 405, True),
                                          ("OPTIONS", "SendRecv-Test", 200, False)):
            with self.subTest(method=method):
                answer = self.ask(method, call_id)
                self.assertIsNotNone(answer)
                self.assertTrue(answer.startswith("SIP/2.0 %d " % code), answer)
                heads = answer.split("\r\n\r\n")[0].lower()
                self.assertEqual("\r\nuser-agent: pjsua v" in heads, ua, answer)
                if code == 405:
                    self.assertIn("\r\nallow: ", heads)
        self.assertIsNone(self.ask("ACK", "mod-ack", expect_answer=False))


def invite_from(sock, port, call_id, codecs=((0, "PCMU/8000"),)):
    """Sends an INVITE with an audio offer of `codecs` from `sock` to the engine."""
    la, lp = sock.getsockname()
    sdp = ("v=0\r\no=caller 1 1 IN IP4 %s\r\ns=-\r\nc=IN IP4 %s\r\nt=0 0\r\n" % (la, la) +
           "m=audio %d RTP/AVP %s\r\n" % (lp + 2, " ".join(str(pt) for pt, _ in codecs)) +
           "".join("a=rtpmap:%d %s\r\n" % (pt, name) for pt, name in codecs))
    msg = ("INVITE sip:alice@127.0.0.1:%d SIP/2.0\r\n"
           "Via: SIP/2.0/UDP %s:%d;rport;branch=z9hG4bK%s\r\n"
           "Max-Forwards: 70\r\nFrom: \"Caller\" <sip:%s@%s:%d>;tag=%s\r\n"
           "To: <sip:alice@127.0.0.1:%d>\r\nCall-ID: %s\r\nCSeq: 1 INVITE\r\n"
           "Contact: <sip:%s@%s:%d>\r\nContent-Type: application/sdp\r\n"
           "Content-Length: %d\r\n\r\n%s" % (port, la, lp, call_id, call_id, la, lp, call_id, port,
                                              call_id, call_id, la, lp, len(sdp), sdp))
    sock.sendto(msg.encode(), ("127.0.0.1", port))


def cancel_from(sock, port, call_id):
    """The CANCEL of the INVITE that invite_from sent with the same `call_id`."""
    _follow_invite(sock, port, call_id, "CANCEL", "", "<sip:alice@127.0.0.1:%d>" % port)


def final_answer(sock, timeout=TIMEOUT):
    """The first final response that arrives on `sock` (provisional ones skipped)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        sock.settimeout(max(0.1, deadline - time.monotonic()))
        try:
            data = sock.recv(65535).decode("latin-1")
        except socket.timeout:
            break
        m = re.match(r"SIP/2.0 (\d+)", data)
        if m and int(m.group(1)) >= 200:
            return int(m.group(1))
    return None


def callers(case, addr, n):
    """`n` UDP sockets on `addr`, closed when the test ends."""
    socks = []
    for _ in range(n):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        case.addCleanup(s.close)
        s.bind((addr, 0))
        socks.append(s)
    return socks


def sip_field(msg, name):
    """The value of the first header `name` of a SIP message's text."""
    return SipMessage(msg.encode("latin-1")).header(name.lower())


def wait_message(sock, pred, what, timeout=TIMEOUT):
    """The first message on `sock` that `pred` accepts, with its sender;
    the others are passed over."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        sock.settimeout(max(0.1, deadline - time.monotonic()))
        try:
            data, addr = sock.recvfrom(65535)
        except socket.timeout:
            break
        msg = data.decode("latin-1")
        if pred(msg):
            return msg, addr
    raise AssertionError("no " + what)


def answer_of(method, code=None):
    """Accepts the answer to `method` (the final one, or one with `code`)."""
    def pred(msg):
        m = SipMessage(msg.encode("latin-1"))
        return not m.is_request and m.method == method and (m.status == code if code else m.status >= 200)
    return pred


def ack_2xx_from(sock, port, call_id, to):
    """The ACK of the 200 that answered invite_from's INVITE, its To being `to`."""
    _follow_invite(sock, port, call_id, "ACK", "-ack", to)


def _follow_invite(sock, port, call_id, method, branch_suffix, to):
    """A request that belongs to invite_from's INVITE of `call_id`: the
    CANCEL shares its branch, the ACK of a 2xx has one of its own."""
    lp = sock.getsockname()[1]
    msg = ("%s sip:alice@127.0.0.1:%d SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:%d;rport;branch=z9hG4bK%s%s\r\n"
           "Max-Forwards: 70\r\nFrom: \"Caller\" <sip:%s@127.0.0.1:%d>;tag=%s\r\n"
           "To: %s\r\nCall-ID: %s\r\nCSeq: 1 %s\r\n"
           "Content-Length: 0\r\n\r\n" % (method, port, lp, call_id, branch_suffix, call_id, lp, call_id, to,
                                            call_id, method))
    sock.sendto(msg.encode(), ("127.0.0.1", port))


def answer_200(sock, request, addr):
    """Answers a request of the engine with 200."""
    heads = "".join("%s: %s\r\n" % (n, sip_field(request, n))
                    for n in ("Via", "From", "To", "Call-ID", "CSeq"))
    sock.sendto(("SIP/2.0 200 OK\r\n" + heads + "Content-Length: 0\r\n\r\n").encode(), addr)


class CancelTest(EngineCase):
    """A caller's CANCEL: 200 when it matches the INVITE's transaction, even
    one already answered (it then changes nothing), 481 when it matches none."""

    def ring(self, call_id):
        s = callers(self, "127.0.0.1", 1)[0]
        invite_from(s, self.sip_port, call_id)
        self.engine.wait_line(r"^incomingCall .*%s@" % call_id)
        return s

    def answered(self, call_id):
        """A call the engine answered: its caller's socket and the To of the 200."""
        s = self.ring(call_id)
        self.engine.send("answerCall")
        ok, _ = wait_message(s, answer_of("INVITE", 200), "200 to the INVITE")
        return s, sip_field(ok, "to")

    def test_cancel_of_an_answered_invite_is_200_and_changes_nothing(self):
        # Crossing the 200: the CANCEL left before the caller saw the answer.
        s, to = self.answered("crossing")
        cancel_from(s, self.sip_port, "crossing")
        ok, _ = wait_message(s, answer_of("CANCEL"), "answer to the CANCEL crossing the 200")
        self.assertTrue(ok.startswith("SIP/2.0 200 "), ok)
        self.assertEqual(sip_field(ok, "to"), to)
        ack_2xx_from(s, self.sip_port, "crossing", to)
        self.engine.states_until(6)
        self.engine.call("getEncryptEnable")
        self.assertEqual(self.engine.signals("invstateChanged"), ["3", "5", "6"])

        # After the call ended: its INVITE's transaction still answers.
        self.engine.send("hangupAll")
        bye, addr = wait_message(s, lambda m: m.startswith("BYE "), "BYE")
        answer_200(s, bye, addr)
        self.assertEqual(self.engine.states_until(7), [7])
        s2, to2 = self.answered("ended")
        ack_2xx_from(s2, self.sip_port, "ended", to2)
        self.engine.states_until(6)
        self.engine.send("hangupAll")
        bye, addr = wait_message(s2, lambda m: m.startswith("BYE "), "BYE")
        answer_200(s2, bye, addr)
        self.assertEqual(self.engine.states_until(7), [7])
        cancel_from(s2, self.sip_port, "ended")
        ok, _ = wait_message(s2, answer_of("CANCEL"), "answer to the CANCEL after the end")
        self.assertTrue(ok.startswith("SIP/2.0 200 "), ok)
        self.assertEqual(sip_field(ok, "to"), to2)
        self.engine.call("getEncryptEnable")
        self.assertEqual(self.engine.signals("invstateChanged"), ["3", "5", "6", "7"] * 2)

    def test_cancel_with_nothing_to_cancel_is_481(self):
        def never_came():
            return callers(self, "127.0.0.1", 1)[0]

        def rang_before_a_restart():
            s = self.ring("restarted")
            # The new stack on the same port knows nothing of the old one's calls.
            self.engine.send("app_restart %d -1 -1" % self.sip_port)
            self.engine.wait_line(r"^invstateChanged 7$")
            self.engine.call("getEncryptEnable")
            return s

        # Its INVITE never came; its INVITE's transaction went with the stack.
        for call_id, caller in (("never-invited", never_came), ("restarted", rang_before_a_restart)):
            with self.subTest(call_id=call_id):
                s = caller()
                cancel_from(s, self.sip_port, call_id)
                answer, _ = wait_message(s, answer_of("CANCEL"), "answer to the CANCEL")
                self.assertTrue(answer.startswith("SIP/2.0 481 Call/Transaction Does Not Exist\r\n"),
                                answer)
                self.assertIsNone(sip_field(answer, "allow"), answer)
        self.engine.call("getEncryptEnable")
        self.assertEqual(len(self.engine.signals("incomingCall")), 1)


class IncomingCallLimitsTest(EngineCase):
    def extra_env(self):
        # Test-only: the limit for an unanswered call, shortened from 120 s.
        return {"ZK_SIP_UNANSWERED_MS": "5000"}

    def test_vanished_callers_are_released_and_the_next_caller_rings(self):
        socks = callers(self, "127.0.0.1", 5)
        for i, s in enumerate(socks[:4]):
            invite_from(s, self.sip_port, "vanished%d" % i)
            self.engine.wait_line(r"^incomingCall ")
        # Four calls are all the engine holds.
        invite_from(socks[4], self.sip_port, "busy")
        self.assertEqual(final_answer(socks[4]), 486)
        # The callers never CANCEL: each call ends with 480 and reports its end.
        for s in socks[:4]:
            self.assertEqual(final_answer(s), 480)
        wait_until(lambda: self.engine.signals("invstateChanged").count("7") >= 4,
                   what="four ended calls")
        self.assertEqual(self.engine.signals("invstateChanged").count("6"), 0)
        # The slots are free again: a fifth caller rings instead of hearing 486.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind(("127.0.0.1", 0))
            invite_from(s, self.sip_port, "fifth")
            self.engine.wait_line(r"^incomingCall .*fifth@")
            self.engine.send("answerCall")
            self.assertEqual(final_answer(s), 200)

    def test_offer_without_a_common_codec_is_refused_unseen(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind(("127.0.0.1", 0))
            invite_from(s, self.sip_port, "nocodec", codecs=((97, "G726-32/8000"), (98, "AMR/8000")))
            self.assertEqual(final_answer(s), 488)
            invite_from(s, self.sip_port, "gsmonly", codecs=((3, "GSM/8000"),))
            self.assertEqual(final_answer(s), 488)
        self.engine.call("getEncryptEnable")
        self.assertEqual(self.engine.signals("incomingCall"), [])
        self.assertEqual(self.engine.signals("invstateChanged"), [])

    def test_offer_of_ilbc_alone_rings_and_is_answered(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind(("127.0.0.1", 0))
            invite_from(s, self.sip_port, "ilbconly", codecs=((97, "iLBC/8000"),))
            self.engine.wait_line(r"^incomingCall .*ilbconly@")
            self.engine.send("answerCall")
            self.assertEqual(final_answer(s), 200)


class StrangerCallTest(EngineCase):
    """Calls come through the service's SIP hosts; anyone else is refused
    before a call slot is taken."""

    def test_strangers_are_refused_and_the_service_still_rings(self):
        strangers = callers(self, "127.0.0.66", 5)
        # More than the four slots, never cancelled.
        for i, s in enumerate(strangers):
            invite_from(s, self.sip_port, "stranger%d" % i)
            self.assertEqual(final_answer(s), 403)
        self.engine.call("getEncryptEnable")
        self.assertEqual(self.engine.signals("incomingCall"), [])
        self.assertEqual(self.engine.signals("invstateChanged"), [])
        # The SIP host's call rings and is answered.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind((self.route1.addr, 0))
            invite_from(s, self.sip_port, "service")
            self.engine.wait_line(r"^incomingCall .*service@")
            self.engine.send("answerCall")
            self.assertEqual(final_answer(s), 200)


class KamailioNonceTest(unittest.TestCase):
    """Kamailio with its stock challenge flags, nonces that expire after 4 s
    and registrations granted for 10 s (a renewal every 5 s, most of them
    meeting an expired nonce)."""

    def setUp(self):
        self.work = Workdir(self.id().split(".")[-1]).path
        self.kam = Kamailio(self.work, "carol", "k4mpass", nonce_expire=4, max_expires=10)
        self.addCleanup(self.kam.close)
        self.engine = Engine(self.work, {"ZK_SIP_HOST_1": self.kam.host, "ZK_SIP_HOST_2": self.kam.host})
        self.addCleanup(self.engine.close)
        self.engine.send("app_restart %d -1 -1" % free_udp_port())
        self.engine.send("login carol k4mpass 1 0")
        self.assertEqual(self.engine.wait_line(r"^regStateChanged (\d+)$").group(1), "200")

    def reports(self, count, timeout):
        """The registration reports once there are `count`, or once one failed."""
        def enough():
            codes = self.engine.signals("regStateChanged")
            return len(codes) >= count or set(codes) - {"200"}
        wait_until(enough, timeout, what="%d registration reports" % count)
        return self.engine.signals("regStateChanged")

    def test_registered_through_renewals_and_a_restart_then_logged_out(self):
        self.assertEqual(set(self.reports(6, 60)), {"200"})
        # The registrar restarts and has forgotten every nonce it gave out.
        self.kam.restart()
        codes = self.reports(12, 60)
        self.assertEqual(set(codes), {"200"}, codes)
        saved = self.kam.saved()
        self.assertGreaterEqual(len(saved), 12)
        self.assertEqual({ua for _, ua in saved}, {"1"})
        self.engine.send("logout")
        wait_until(lambda: self.kam.saved()[-1][0] == "0", what="the un-REGISTER accepted")

    def test_quit_unregisters_after_the_nonce_expired(self):
        time.sleep(5)   # outlive the nonce, not a measurement
        self.assertEqual(self.engine.quit(), 0)
        self.assertEqual(self.kam.saved()[-1][0], "0", self.kam.saved())


class UnreachableRegistrarTest(unittest.TestCase):
    """A registrar that cannot be reached is reported at once, not never."""

    def setUp(self):
        self.work = Workdir(self.id().split(".")[-1]).path

    def start(self, host, prefix=()):
        engine = Engine(self.work, {"ZK_SIP_HOST_1": host, "ZK_SIP_HOST_2": host}, prefix=prefix)
        self.addCleanup(engine.close)
        engine.send("app_restart %d -1 -1" % free_udp_port())
        engine.call("getEncryptEnable")
        return engine

    def login_code(self, host, prefix=()):
        engine = self.start(host, prefix)
        engine.send("login alice s3cret 1 0")
        return engine.wait_line(r"^regStateChanged (\d+)$", timeout=20).group(1)

    def own_namespace(self, mounts=False):
        """A prefix that runs the engine in a network namespace of its own with
        nothing but lo up (and a mount namespace of its own when asked)."""
        if subprocess.run(["unshare", "-n", "-m", "true"], capture_output=True).returncode != 0:
            self.skipTest("no namespaces here")
        return ["unshare", "-n"] + (["-m"] if mounts else [])

    def test_unresolvable_host(self):
        self.assertEqual(self.login_code("nosuch.invalid"), "408")

    def test_black_holed_address(self):
        # Only where nothing can leave the machine.
        prefix = self.own_namespace() + ["sh", "-c", 'ip link set lo up && exec "$@"', "sh"]
        self.assertEqual(self.login_code("10.255.255.1", prefix), "408")

    def test_silent_name_server_blocks_nobody(self):
        # A name server that receives and never answers, as the only one the
        # engine knows of.
        resolv = os.path.join(self.work, "resolv.conf")
        with open(resolv, "w") as f:
            f.write("nameserver 127.0.0.1\noptions timeout:4 attempts:2\n")
        # It lives as long as the engine it serves, a minute at most.
        silent = ("import os, socket, time\n"
                  "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                  "s.bind(('127.0.0.1', 53))\n"
                  "parent, end = os.getppid(), time.monotonic() + 60\n"
                  "while os.getppid() == parent and time.monotonic() < end:\n"
                  "    time.sleep(0.2)\n")
        script = ('ip link set lo up && mount --bind "$0" /etc/resolv.conf && '
                  '{ %s -c "$1" </dev/null >/dev/null 2>&1 & } && sleep 0.3 && shift 2 && '
                  'exec "$@"' % sys.executable)
        prefix = self.own_namespace(mounts=True) + ["sh", "-c", script, resolv, silent, "x"]
        engine = self.start("sip.slow.example", prefix)
        engine.send("login alice s3cret 1 0")
        # The engine's thread goes on with the next command while the name
        # is looked up, and the log-in is answered within the lookup's bound.
        engine.call("getEncryptEnable")
        self.assertEqual(engine.wait_line(r"^regStateChanged (\d+)$", timeout=20).group(1), "408")
        lines = engine.lines
        self.assertLess(lines.index("= false", 1), lines.index("regStateChanged 408"), lines)


class RestartLeakTest(unittest.TestCase):
    """Restarts, each with a registration and a caller who gives up while the
    engine restarts, under LeakSanitizer."""

    def test_restarts_leave_nothing_behind(self):
        # enginectl_lsan beside the normal build; in the sanitizer tree the
        # engine itself is built with AddressSanitizer and its leak check.
        binary = os.environ.get("ZK_LEAKCHECK_ENGINECTL", "enginectl_lsan")
        if not os.path.exists(os.path.join(BIN_DIR, binary)):
            self.skipTest(binary + " is not built in this tree")
        work = Workdir("restart-leaks").path
        fake = FakeSip(work, "route1", "--user", "alice:s3cret")
        self.addCleanup(fake.close)
        supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sipstack", "tests", "data", "lsan.supp")
        env = {"ZK_SIP_HOST_1": fake.host, "ZK_SIP_HOST_2": fake.host,
               "LSAN_OPTIONS": "exitcode=23:fast_unwind_on_malloc=0:suppressions=" + supp}
        engine = Engine(work, env, binary=binary)
        self.addCleanup(engine.close)
        port = free_udp_port()
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind(("127.0.0.1", 0))
            for i in range(10):
                engine.send("app_restart %d -1 -1" % port, "login alice s3cret 1 0")
                engine.wait_line(r"^regStateChanged 200$")
                invite_from(s, port, "restart%d" % i)
                engine.wait_line(r"^incomingCall ")
                # The ring stops on the SIP thread while the next restart runs.
                cancel_from(s, port, "restart%d" % i)
            engine.call("getEncryptEnable")
        rc = engine.quit(60)
        log = engine.log_text()
        for tool in ("LeakSanitizer", "AddressSanitizer", "runtime error:"):
            self.assertFalse(tool in log, log[log.find(tool):][:3000])
        self.assertEqual(rc, 0)


if __name__ == "__main__":
    unittest.main()
