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
