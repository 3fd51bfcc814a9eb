#!/usr/bin/env python3
"""The program's envelope and RTP forms against the service's side of them.

Runs the obf_vectors helper (argv[1]) and checks its output with
tools/fakesip/envelope.py, in both directions.
"""
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ["ZK_SOURCE_DIR"], "tools", "fakesip"))
import envelope  # noqa: E402

rng = random.Random(7)
helper = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          text=True)


def ask(line):
    helper.stdin.write(line + "\n")
    helper.stdin.flush()
    return helper.stdout.readline().split()


failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


cases = [("alice", "s3cret"), ("0123456789", "x"), ("u" * 40, "p" * 255), ("bob", "p" * 300)]
for user, password in cases:
    for size in (3, 100, 1400, 3000):
        msg = (b"INVITE sip:0042@127.0.0.5 SIP/2.0\r\nCall-ID: k1\r\n\r\n" +
               bytes(rng.randrange(32, 127) for _ in range(size)))[:max(size, 3)]
        reply = ask("env %s %s %s" % (user, password, msg.hex()))
        env = bytes.fromhex(reply[0])
        check(reply[1] == "5070", "port for %s/%d" % (user, size))
        check(env == envelope.wrap(user, password, msg), "bytes for %s/%d" % (user, size))
        check(envelope.unwrap(env, {user.encode(): password}.get) == (user.encode(), msg)
              or not envelope.looks_like_sip(msg), "service opens %s/%d" % (user, size))
        back = ask("open %s %s %s" % (user, password, envelope.wrap(user, password, msg).hex()))
        check(bytes.fromhex(back[0] if back else "") == msg, "program opens %s/%d" % (user, size))

for length in (1, 2, 12, 32, 160, 255, 256, 300, 1500):
    key = rng.randrange(256)
    pkt = bytes([0x80]) + bytes(rng.randrange(256) for _ in range(length - 1))
    scr = ask("rtp %d %s" % (key, pkt.hex()))[0]
    check(bytes.fromhex(scr) == envelope.rtp_scramble(pkt, key), "scramble %d" % length)
    restored = ask("unrtp %d %s" % (key, envelope.rtp_scramble(pkt, key).hex()))[0]
    expect = envelope.rtp_restore(envelope.rtp_scramble(pkt, key), key)
    check((restored == "-" and expect is None) or
          (expect is not None and bytes.fromhex(restored) == expect), "restore %d" % length)

helper.stdin.close()
helper.wait(timeout=30)
for f in failures:
    print("FAIL:", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
