#!/usr/bin/env python3
"""A fake of the calling service's SIP server, for tests on loopback.

Standard library only. It serves one UDP address and port:

- REGISTER: a Digest registrar (MD5, with or without qop=auth) for the users
  given with --user NAME:PASSWORD; a wrong password gets 401 again; --silent
  answers nothing at all (the client then times out), --silent-unregister
  nothing to a REGISTER with Expires 0 (a client that leaves then waits out
  its bound). With --one-time-nonces a nonce is good for one request only,
  and the next request gets a plain 401 (or 407) with a fresh nonce, without
  stale=true.
- OPTIONS with request-URI user "queryaccount": 200 whose reason phrase is the
  balance (--credit); OPTIONS with Call-ID "SendRecv-Test": 200 (after
  --probe-delay-ms, or never with --no-probe-answer); any other OPTIONS: 200.
- INVITE: 100, 180 without body (--no-ringing leaves it out), then 200 with an
  SDP answer after --answer-delay-ms; the audio is echoed back as it arrives;
  RFC 2833 events are recorded. Re-INVITEs are answered with the mirrored
  direction. BYE and CANCEL end the call. --challenge-invites asks every
  INVITE and re-INVITE for Digest credentials with 407, as a proxy does.

Every SIP message received and every event is appended to --log as one JSON
object a line, for the tests to read. --port 0 lets the system choose the port;
the bound port is written to --port-file.

All datagrams pass through Transport.send / Transport.on_datagram and the
RTP echo through RtpEcho.send / RtpEcho.on_packet, so that a layer (such as
the envelope of envelope.py) can hook the wire forms in one place: set
Transport.tx_filter(data, addr) -> (data, addr), Transport.rx_filter(data,
addr) -> data or None, and FakeSipServer.rtp_tx_filter / rtp_rx_filter(call,
packet) -> packet or None.
"""

import argparse
import hashlib
import json
import os
import random
import re
import signal
import socket
import sys
import threading
import time

COMPACT = {"i": "call-id", "f": "from", "t": "to", "v": "via", "m": "contact",
           "l": "content-length", "c": "content-type", "k": "supported"}

REASONS = {100: "Trying", 180: "Ringing", 200: "OK", 400: "Bad Request",
           401: "Unauthorized", 407: "Proxy Authentication Required", 481: "Call/Transaction Does Not Exist",
           487: "Request Terminated", 501: "Not Implemented"}


class SipMessage:
    """A parsed SIP message: start line, ordered headers, body."""

    def __init__(self, raw):
        self.raw = raw
        head, _, body = raw.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        self.start = lines[0]
        self.headers = []
        for line in lines[1:]:
            if line[:1] in (" ", "\t") and self.headers:
                name, value = self.headers[-1]
                self.headers[-1] = (name, value + " " + line.strip())
                continue
            name, _, value = line.partition(":")
            name = name.strip().lower()
            self.headers.append((COMPACT.get(name, name), value.strip()))
        length = self.header("content-length")
        self.body = body[:int(length)] if length and length.isdigit() else body
        parts = self.start.split(" ", 2)
        if self.start.startswith("SIP/2.0"):
            self.is_request = False
            self.status = int(parts[1])
            self.reason = parts[2] if len(parts) > 2 else ""
            self.method = self.cseq_method()
            self.uri = ""
        else:
            self.is_request = True
            self.method, self.uri = parts[0], parts[1]
            self.status, self.reason = 0, ""

    def header(self, name):
        for n, v in self.headers:
            if n == name:
                return v
        return None

    def all(self, name):
        return [v for n, v in self.headers if n == name]

    def call_id(self):
        return self.header("call-id") or ""

    def cseq_method(self):
        cseq = self.header("cseq") or "0 X"
        return cseq.split()[-1]

    def transaction(self):
        """What a retransmission of this request repeats: the top Via's
        branch, the Call-ID and the CSeq."""
        via = (self.all("via") or [""])[0]
        m = re.search(r";\s*branch=([^;,\s]+)", via)
        return (m.group(1) if m else via, self.call_id(), self.header("cseq") or "")

    def to_json(self):
        return {"start": self.start, "method": self.method, "status": self.status,
                "reason": self.reason, "uri": self.uri, "headers": self.headers,
                "body": self.body.decode("latin-1")}


def uri_user(uri):
    m = re.search(r"sips?:([^@;>]+)@", uri)
    return m.group(1) if m else ""


def header_tag(value):
    m = re.search(r";\s*tag=([^;>\s]+)", value or "", re.I)
    return m.group(1) if m else None


def digest_params(value):
    return {k.lower(): (v1 if v1 else v2)
            for k, v1, v2 in re.findall(r'(\w+)\s*=\s*(?:"([^"]*)"|([^,\s]+))', value)}


def md5(text):
    return hashlib.md5(text.encode("latin-1")).hexdigest()


class Transport:
    """The server's one UDP socket: every datagram in and out passes here."""

    def __init__(self, addr, port):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((addr, port))
        self.tx_filter = None
        self.rx_filter = None
        self.handler = None

    @property
    def address(self):
        return self.sock.getsockname()

    def send(self, data, addr):
        if self.tx_filter:
            data, addr = self.tx_filter(data, addr)
        self.sock.sendto(data, addr)

    def on_datagram(self, data, addr):
        if self.rx_filter:
            data = self.rx_filter(data, addr)
            if data is None:
                return
        if self.handler:
            self.handler(data, addr)

    def serve(self, stop):
        self.sock.settimeout(0.2)
        while not stop.is_set():
            try:
                data, addr = self.sock.recvfrom(65535)
            except socket.timeout:
                continue
            except OSError:
                return
            self.on_datagram(data, addr)


class RtpEcho:
    """The media of one call: sends every packet back where it came from."""

    def __init__(self, server, call_id, addr, remote, dtmf_pt):
        self.server = server
        self.call_id = call_id
        self.remote = remote
        self.dtmf_pt = dtmf_pt
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((addr, 0))
        self.sock.settimeout(0.2)
        self.stop = threading.Event()
        self.packets = 0
        self.last_event_ts = None
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    @property
    def port(self):
        return self.sock.getsockname()[1]

    def send(self, packet, addr):
        if self.server.rtp_tx_filter:
            packet = self.server.rtp_tx_filter(self, packet)
            if packet is None:
                return
        self.sock.sendto(packet, addr)

    def on_packet(self, packet, addr):
        if self.server.rtp_rx_filter:
            packet = self.server.rtp_rx_filter(self, packet)
            if packet is None:
                return
        if len(packet) < 12:
            return
        self.packets += 1
        if self.packets == 1:
            self.server.event({"event": "rtp", "call_id": self.call_id,
                               "pt": packet[1] & 0x7F, "from": "%s:%d" % addr})
        pt = packet[1] & 0x7F
        if pt == self.dtmf_pt and len(packet) >= 16:
            ts = int.from_bytes(packet[4:8], "big")
            if ts != self.last_event_ts:
                self.last_event_ts = ts
                self.server.event({"event": "dtmf", "call_id": self.call_id,
                                   "digit": "0123456789*#ABCD"[packet[12]] if packet[12] < 16 else "?"})
        self.send(packet, addr)

    def run(self):
        while not self.stop.is_set():
            try:
                packet, addr = self.sock.recvfrom(2048)
            except socket.timeout:
                continue
            except OSError:
                return
            self.on_packet(packet, addr)

    def close(self):
        self.stop.set()
        self.thread.join(1)
        self.sock.close()


class FakeSipServer:
    def __init__(self, args):
        self.args = args
        self.users = dict(u.split(":", 1) for u in args.user)
        self.transport = Transport(args.addr, args.port)
        self.transport.handler = self.on_datagram
        self.rtp_tx_filter = None
        self.rtp_rx_filter = None
        self.log_lock = threading.Lock()
        self.log = open(args.log, "a", buffering=1) if args.log else None
        self.calls = {}
        self.nonces = set()
        # The final answer sent to each request, by transaction, for its
        # retransmissions.
        self.finals = {}
        self.stop = threading.Event()

    # ------------------------------------------------------------ output
    def event(self, obj):
        obj["time"] = time.time()
        if self.log:
            with self.log_lock:
                self.log.write(json.dumps(obj) + "\n")

    def reply(self, req, addr, code, reason=None, headers=(), body=b"", to_tag=None):
        lines = ["SIP/2.0 %d %s" % (code, reason if reason is not None else REASONS.get(code, "Unknown"))]
        for via in req.all("via"):
            lines.append("Via: " + via)
        lines.append("From: " + (req.header("from") or ""))
        to = req.header("to") or ""
        if to_tag and not header_tag(to):
            to += ";tag=" + to_tag
        lines.append("To: " + to)
        lines.append("Call-ID: " + req.call_id())
        lines.append("CSeq: " + (req.header("cseq") or ""))
        for name, value in headers:
            lines.append("%s: %s" % (name, value))
        lines.append("Server: fakesip")
        lines.append("Content-Length: %d" % len(body))
        data = ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body
        if code >= 200 and req.method != "ACK":
            if len(self.finals) >= 4096:
                self.finals.pop(next(iter(self.finals)))
            self.finals[req.transaction()] = data
        self.transport.send(data, addr)

    # ------------------------------------------------------------ input
    def on_datagram(self, data, addr):
        if data.strip() == b"":
            return  # keep-alive
        try:
            msg = SipMessage(data)
        except (ValueError, IndexError):
            self.event({"event": "garbage", "len": len(data)})
            return
        entry = msg.to_json()
        entry["dir"] = "rx"
        entry["src"] = "%s:%d" % addr
        self.event(entry)
        if not msg.is_request:
            return
        final = self.finals.get(msg.transaction()) if msg.method != "ACK" else None
        if final is not None:
            # A retransmission (its sender missed or has not yet had our
            # answer, as on a busy machine) is one request, not a new one:
            # it gets the same answer again, as a server transaction gives,
            # not a fresh challenge that a test would count twice.
            self.event({"event": "retransmission", "method": msg.method})
            self.transport.send(final, addr)
            return
        handler = getattr(self, "on_" + msg.method.lower(), None)
        if handler:
            handler(msg, addr)
        else:
            self.reply(msg, addr, 501)

    def authorized(self, req, header):
        """The user name when `header` carries a right Digest answer to a nonce
        of ours, else None. A one-time nonce is used up here."""
        auth = req.header(header)
        if not auth:
            return None
        p = digest_params(auth)
        password = self.users.get(p.get("username", ""))
        if password is None or p.get("nonce") not in self.nonces:
            return None
        ha1 = md5("%s:%s:%s" % (p.get("username"), p.get("realm", ""), password))
        ha2 = md5("%s:%s" % (req.method, p.get("uri", "")))
        if p.get("qop"):
            expect = md5("%s:%s:%s:%s:%s:%s" % (ha1, p["nonce"], p.get("nc", ""),
                                               p.get("cnonce", ""), p["qop"], ha2))
        else:
            expect = md5("%s:%s:%s" % (ha1, p["nonce"], ha2))
        if expect != p.get("response", "").lower():
            return None
        if self.args.one_time_nonces:
            self.nonces.discard(p["nonce"])
        return p.get("username")

    def challenge(self, req, addr, code, header, to_tag=None):
        nonce = "%032x" % random.getrandbits(128)
        self.nonces.add(nonce)
        self.event({"event": "challenge", "user": uri_user(req.header("to") or ""),
                    "method": req.method, "code": code})
        self.reply(req, addr, code, headers=[(
            header,
            'Digest realm="%s", nonce="%s", algorithm=MD5%s' % (
                self.args.realm, nonce, ', qop="auth"' if self.args.qop else ""))],
            to_tag=to_tag or "ch%06d" % random.randrange(10 ** 6))

    def on_register(self, req, addr):
        if self.args.silent:
            return
        if self.args.silent_unregister and (req.header("expires") or "").strip() == "0":
            return
        user = self.authorized(req, "authorization")
        if user is None:
            self.challenge(req, addr, 401, "WWW-Authenticate")
            return
        expires = req.header("expires") or "300"
        contact = req.header("contact") or ""
        self.event({"event": "registered", "user": user, "expires": expires})
        self.reply(req, addr, 200, headers=[("Contact", contact + ";expires=" + expires),
                                            ("Expires", expires)],
                   to_tag="reg%06d" % random.randrange(10 ** 6))

    def on_options(self, req, addr):
        if req.call_id() == "SendRecv-Test":
            if self.args.no_probe_answer:
                return
            delay = self.args.probe_delay_ms / 1000.0
            if delay > 0:
                threading.Timer(delay, self.reply, (req, addr, 200)).start()
            else:
                self.reply(req, addr, 200)
            return
        if uri_user(req.uri) == "queryaccount":
            if self.args.credit is not None:
                self.reply(req, addr, 200, reason=self.args.credit, to_tag="cq")
            return
        self.reply(req, addr, 200, to_tag="opt")

    # ------------------------------------------------------------ calls
    def sdp_answer(self, offer, call, direction):
        ip = self.transport.address[0]
        pt = call["pt"]
        fmts = [str(pt)] + ([str(call["dtmf_pt"])] if call["dtmf_pt"] is not None else [])
        lines = ["v=0", "o=fakesip %d %d IN IP4 %s" % (call["sess"], call["ver"], ip), "s=fakesip",
                 "c=IN IP4 %s" % ip, "t=0 0",
                 "m=audio %d RTP/AVP %s" % (call["rtp"].port, " ".join(fmts))]
        for f in fmts:
            if f in call["rtpmap"]:
                lines.append("a=rtpmap:%s %s" % (f, call["rtpmap"][f]))
        if call["dtmf_pt"] is not None:
            lines.append("a=fmtp:%d 0-16" % call["dtmf_pt"])
        lines.append("a=" + direction)
        return ("\r\n".join(lines) + "\r\n").encode("latin-1")

    @staticmethod
    def parse_sdp(body):
        text = body.decode("latin-1")
        ip = (re.search(r"^c=IN IP4 (\S+)", text, re.M) or [None, "127.0.0.1"])[1]
        m = re.search(r"^m=audio (\d+) \S+ ([\d ]+)", text, re.M)
        port, fmts = (int(m.group(1)), m.group(2).split()) if m else (0, [])
        rtpmap = dict(re.findall(r"^a=rtpmap:(\d+) (\S+)", text, re.M))
        direction = "sendrecv"
        for d in ("sendonly", "recvonly", "inactive", "sendrecv"):
            if re.search(r"^a=%s" % d, text, re.M):
                direction = d
        return ip, port, fmts, rtpmap, direction

    def on_invite(self, req, addr):
        cid = req.call_id()
        call = self.calls.get(cid)
        if self.args.challenge_invites and (call is None or call.get("state") == "confirmed"):
            if self.authorized(req, "proxy-authorization") is None:
                self.challenge(req, addr, 407, "Proxy-Authenticate",
                               to_tag=call["tag"] if call else None)
                return
        ip, port, fmts, rtpmap, direction = self.parse_sdp(req.body)
        mirror = {"sendonly": "recvonly", "recvonly": "sendonly"}.get(direction, direction)
        if call is not None:
            if call.get("state") == "confirmed" and header_tag(req.header("to")):
                call["ver"] += 1
                self.event({"event": "reinvite", "call_id": cid, "direction": direction})
                self.reply(req, addr, 200, headers=[("Contact", self.contact()),
                                                    ("Content-Type", "application/sdp")],
                           body=self.sdp_answer(req.body, call, mirror), to_tag=call["tag"])
            return  # a retransmission
        codecs = [rtpmap.get(f, f) for f in fmts]
        self.event({"event": "offer", "call_id": cid, "codecs": codecs})
        dtmf_pt = next((int(f) for f in fmts if rtpmap.get(f, "").lower().startswith("telephone-event")), None)
        audio = [f for f in fmts if int(f) != dtmf_pt]
        call = {"tag": "fs%06d" % random.randrange(10 ** 6), "sess": random.randrange(10 ** 6),
                "ver": 1, "pt": int(audio[0]) if audio else 0, "dtmf_pt": dtmf_pt,
                "rtpmap": rtpmap, "invite": req, "addr": addr, "state": "early"}
        call["rtp"] = RtpEcho(self, cid, self.transport.address[0], (ip, port), dtmf_pt)
        self.calls[cid] = call
        self.reply(req, addr, 100)
        if not self.args.no_ringing:
            self.reply(req, addr, 180, to_tag=call["tag"])

        def answer():
            if call["state"] != "early":
                return
            call["state"] = "confirmed"
            self.reply(req, addr, 200, headers=[("Contact", self.contact()),
                                                ("Content-Type", "application/sdp")],
                       body=self.sdp_answer(req.body, call, mirror), to_tag=call["tag"])
        threading.Timer(self.args.answer_delay_ms / 1000.0, answer).start()

    def contact(self):
        return "<sip:fakesip@%s:%d>" % self.transport.address

    def on_ack(self, req, addr):
        pass

    def end_call(self, cid):
        call = self.calls.pop(cid, None)
        if call:
            call["state"] = "ended"
            call["rtp"].close()
            self.event({"event": "call_end", "call_id": cid, "rtp_packets": call["rtp"].packets})
        return call

    def on_bye(self, req, addr):
        call = self.end_call(req.call_id())
        self.reply(req, addr, 200 if call else 481)

    def on_cancel(self, req, addr):
        call = self.calls.get(req.call_id())
        self.reply(req, addr, 200 if call else 481)
        if call and call["state"] == "early":
            self.end_call(req.call_id())
            self.reply(call["invite"], call["addr"], 487, to_tag=call["tag"])

    def serve(self):
        self.transport.serve(self.stop)
        for cid in list(self.calls):
            self.end_call(cid)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--addr", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--port-file")
    ap.add_argument("--log")
    ap.add_argument("--user", action="append", default=[], help="NAME:PASSWORD")
    ap.add_argument("--realm", default="fakesip")
    ap.add_argument("--qop", action="store_true")
    ap.add_argument("--silent", action="store_true", help="never answer REGISTER")
    ap.add_argument("--silent-unregister", action="store_true", help="never answer a REGISTER with Expires 0")
    ap.add_argument("--one-time-nonces", action="store_true",
                    help="a nonce is good for one request only")
    ap.add_argument("--challenge-invites", action="store_true",
                    help="ask every INVITE and re-INVITE for credentials (407)")
    ap.add_argument("--credit", default="10.00")
    ap.add_argument("--probe-delay-ms", type=int, default=0)
    ap.add_argument("--no-probe-answer", action="store_true")
    ap.add_argument("--no-ringing", action="store_true")
    ap.add_argument("--answer-delay-ms", type=int, default=300)
    ap.add_argument("--envelope", action="store_true",
                    help="also serve the envelope on port 5070 of --addr (see envelope.py)")
    args = ap.parse_args(argv)
    server = FakeSipServer(args)
    if args.envelope:
        import envelope
        envelope.EnvelopeEndpoint(server)
    signal.signal(signal.SIGTERM, lambda *a: server.stop.set())
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(str(server.transport.address[1]))
        os.replace(tmp, args.port_file)
    try:
        server.serve()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
