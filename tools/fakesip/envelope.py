#!/usr/bin/env python3
"""The service's side of the SIP envelope and of RTP scrambling.

Envelope (what travels to and from UDP port 5070):

    offset 0  6 bytes  magic 4B 53 00 00 00 01
    offset 6  2 bytes  length L of the SIP message, big-endian
    offset 8  1 byte   0
    offset 9  1 byte   length U of the user name (low 8 bits)
    offset 10 U bytes  user name
    then      L bytes  the SIP message, RC4 under the account's password
                       (fresh key schedule for every envelope, key length
                       taken modulo 256)

Scrambled RTP: 00, L & 0xff, then bytes 1..L-1 of the plain packet XOR a key
byte; the first plain byte (always 0x80) is not carried. The key of both
directions is the first byte of the call's Call-ID.

Standard library only. `python3 envelope.py --selftest` checks the module.
"""

MAGIC = b"KS\x00\x00\x00\x01"
ENVELOPE_PORT = 5070
HEADER = 10


def rc4(key, data):
    """RC4 of `data` under `key` (bytes); key length modulo 256 as the peer."""
    klen = len(key) % 256
    if klen == 0:
        raise ValueError("a key whose length is a multiple of 256 is no key")
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % klen]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray(len(data))
    i = j = 0
    for n, byte in enumerate(data):
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out[n] = byte ^ s[(s[i] + s[j]) & 0xFF]
    return bytes(out)


def _b(x):
    return x.encode("latin-1") if isinstance(x, str) else bytes(x)


def wrap(user, password, message):
    """The envelope of `message` for account `user` under `password`."""
    user, password, message = _b(user), _b(password), _b(message)
    if len(message) > 0xFFFF:
        raise ValueError("message too long for an envelope")
    header = MAGIC + len(message).to_bytes(2, "big") + bytes([0, len(user) & 0xFF])
    return header + user + rc4(password, message)


def is_envelope(datagram):
    return len(datagram) >= len(MAGIC) and datagram[:6] == MAGIC


def parse(datagram):
    """(user, encrypted message) of a well-formed envelope, else None.

    The service is strict: the header's lengths must account for every byte.
    """
    if not is_envelope(datagram) or len(datagram) < HEADER:
        return None
    length = int.from_bytes(datagram[6:8], "big")
    ulen = datagram[9]
    if datagram[8] != 0 or len(datagram) != HEADER + ulen + length:
        return None
    return bytes(datagram[HEADER:HEADER + ulen]), bytes(datagram[HEADER + ulen:])


def unwrap(datagram, password_of):
    """(user, plain message) of an envelope.

    `password_of(user_bytes)` returns the account's password (bytes or str) or
    None for an unknown user. Returns None when the datagram is no well-formed
    envelope, the user is unknown, or the message does not decrypt to SIP.
    """
    parsed = parse(datagram)
    if parsed is None:
        return None
    user, encrypted = parsed
    password = password_of(user)
    if password is None:
        return None
    password = _b(password)
    if len(password) % 256 == 0:
        return None
    plain = rc4(password, encrypted)
    if not looks_like_sip(plain):
        return None
    return user, plain


def looks_like_sip(message):
    """A start line of a SIP request or response: what a wrong key never gives."""
    line = message.split(b"\r\n", 1)[0]
    if line.startswith(b"SIP/2.0 "):
        return len(line) >= 11 and line[8:11].isdigit()
    parts = line.split(b" ")
    return len(parts) == 3 and parts[2] == b"SIP/2.0" and parts[0].isalpha() and parts[0].isupper()


def call_key(call_id):
    """The RTP key byte of a call: the first byte of its Call-ID."""
    return _b(call_id)[0]


def rtp_scramble(packet, key):
    """The scrambled form of a plain RTP packet."""
    packet = bytes(packet)
    if not 1 <= len(packet) <= 1500:
        raise ValueError("RTP packet length out of range")
    body = bytes(b ^ key for b in packet[1:])
    return bytes([0, len(packet) & 0xFF]) + body


def is_scrambled(packet):
    return len(packet) >= 2 and packet[0] == 0 and packet[1] == len(packet) - 1


def rtp_restore(packet, key):
    """The plain RTP packet of a scrambled one, or None when it has not the form."""
    if not is_scrambled(packet):
        return None
    return bytes([0x80]) + bytes(b ^ key for b in packet[2:])


class EnvelopeEndpoint:
    """The service's envelope endpoint beside a fake SIP server.

    Listens on port 5070 of the server's address, opens envelopes with the
    password of the user they name and hands the plain message to the
    server's transport; answers about a Call-ID whose last message arrived
    enveloped leave enveloped for the same user (from the server's socket). RTP of a
    call is restored when it arrives scrambled and echoed back in the form it
    arrived in, with the first byte of the call's Call-ID as the key.

    `server` offers: transport (with send/on_datagram, tx_filter, address),
    users {name: password}, event(dict), stop (threading.Event) and the RTP
    filters rtp_tx_filter / rtp_rx_filter(call, packet) where call has call_id.
    """

    def __init__(self, server, port=ENVELOPE_PORT):
        import socket
        import threading
        self.server = server
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((server.transport.address[0], port))
        self.sock.settimeout(0.2)
        self.lock = threading.Lock()
        self.by_call = {}       # Call-ID -> user name of its last envelope, or None when plain
        self.scrambled = {}     # Call-ID -> last RTP packet arrived scrambled
        server.transport.tx_filter = self._tx
        inner_rx = server.transport.rx_filter
        server.transport.rx_filter = lambda data, addr: self._plain_rx(data, addr, inner_rx)
        server.rtp_tx_filter = self._rtp_tx
        server.rtp_rx_filter = self._rtp_rx
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    @staticmethod
    def _call_id(data):
        import re
        m = re.search(rb"\r\n(?:call-id|i)[ \t]*:[ \t]*([^\r\n]*)", data, re.I)
        return m.group(1).strip() if m else None

    def _password_of(self, user):
        password = self.server.users.get(user.decode("latin-1"))
        return None if password is None else _b(password)

    def _serve(self):
        import socket
        while not self.server.stop.is_set():
            try:
                data, addr = self.sock.recvfrom(65535)
            except socket.timeout:
                continue
            except OSError:
                return
            opened = unwrap(data, self._password_of)
            if opened is None:
                self.server.event({"event": "envelope_rejected", "len": len(data),
                                   "src": "%s:%d" % addr})
                continue
            user, message = opened
            cid = self._call_id(message)
            with self.lock:
                self.by_call[cid] = user
            self.server.event({"event": "envelope", "user": user.decode("latin-1"),
                               "len": len(data), "start": message.split(b"\r\n", 1)[0].decode("latin-1"),
                               "call_id": (cid or b"").decode("latin-1"), "src": "%s:%d" % addr})
            # Straight to the server: the plain-path filter would mark the call plain.
            self.server.transport.handler(message, addr)

    def _plain_rx(self, data, addr, inner):
        cid = self._call_id(data)
        if cid is not None:
            with self.lock:
                self.by_call[cid] = None
        return inner(data, addr) if inner else data

    def _tx(self, data, addr):
        cid = self._call_id(data)
        with self.lock:
            user = self.by_call.get(cid)
        if user is None:
            return data, addr
        return wrap(user, self._password_of(user), data), addr

    def _rtp_rx(self, call, packet):
        key = call_key(call.call_id)
        restored = rtp_restore(packet, key)
        with self.lock:
            first = restored is not None and call.call_id not in self.scrambled
            self.scrambled[call.call_id] = restored is not None
        if first:
            self.server.event({"event": "rtp_restored", "call_id": call.call_id, "len": len(packet)})
        return packet if restored is None else restored

    def _rtp_tx(self, call, packet):
        with self.lock:
            scrambled = self.scrambled.get(call.call_id, False)
        return rtp_scramble(packet, call_key(call.call_id)) if scrambled else packet

    def close(self):
        self.sock.close()


def _selftest():
    vectors = [(b"Key", b"Plaintext", "bbf316e8d940af0ad3"),
               (b"Wiki", b"pedia", "1021bf0420"),
               (b"Secret", b"Attack at dawn", "45a01f645fc35b383552544b9bf5")]
    for key, plain, cipher in vectors:
        assert rc4(key, plain).hex() == cipher, key
    assert rc4(b"k" * 257, b"abc") == rc4(b"k", b"abc")

    msg = b"REGISTER sip:127.0.0.5 SIP/2.0\r\nCall-ID: abc\r\n\r\n"
    env = wrap("alice", "s3cret", msg)
    assert env[:6] == MAGIC and env[6:8] == len(msg).to_bytes(2, "big")
    assert env[9] == 5 and env[10:15] == b"alice" and len(env) == 15 + len(msg)
    assert env == wrap("alice", "s3cret", msg)
    pw = {b"alice": "s3cret"}.get
    assert unwrap(env, pw) == (b"alice", msg)
    assert unwrap(wrap("alice", "other", msg), pw) is None
    assert unwrap(env[:-1], pw) is None
    assert unwrap(wrap("bob", "s3cret", msg), pw) is None

    pkt = bytes([0x80]) + bytes(range(1, 32))
    scr = rtp_scramble(pkt, 0x5A)
    assert len(scr) == 33 and scr[:2] == b"\x00\x20"
    assert rtp_restore(scr, 0x5A) == pkt
    assert rtp_scramble(bytes([0x80]) * 300, 1)[1] == 44
    assert rtp_restore(rtp_scramble(bytes([0x80]) * 300, 1), 1) is None
    assert rtp_restore(pkt, 0x5A) is None
    print("envelope.py: ok")


if __name__ == "__main__":
    import sys
    if "--selftest" in sys.argv:
        _selftest()
