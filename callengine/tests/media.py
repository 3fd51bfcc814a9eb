"""Audio for the engine's tests: tones written as RTP in a pcap file for
SIPp to play, enginectl's tap (what the null sound device played, frame
by frame in media time) read back and searched for those tones, a relay
that counts the RTP the engine sends on its way to SIPp's echo, and a far
end's socket that keeps the RTP the engine sends, whose tone is followed
from packet to packet."""

import math
import os
import socket
import struct
import threading
import time
import wave

RATE = 16000                 # the bridge
FRAME = RATE * 20 // 1000    # samples a 20 ms tick


def _ulaw(sample):
    bias, clip = 0x84, 32635
    sign = 0x80 if sample < 0 else 0
    sample = min(abs(sample), clip) + bias
    exponent = 7
    mask = 0x4000
    while exponent > 0 and not sample & mask:
        exponent -= 1
        mask >>= 1
    mantissa = (sample >> (exponent + 3)) & 0x0F
    return ~(sign | (exponent << 4) | mantissa) & 0xFF


def _alaw(sample):
    sign = 0x80 if sample >= 0 else 0
    sample = min(abs(sample), 32767) >> 3
    if sample < 32:
        code = sample >> 1
    else:
        exponent = 1
        while sample >= 64 and exponent < 7:
            sample >>= 1
            exponent += 1
        code = (exponent << 4) | ((sample >> 1) & 0x0F)
    return (code | sign) ^ 0x55


ENCODERS = {0: _ulaw, 8: _alaw}


def _ulaw_decode(code):
    code = ~code & 0xFF
    exponent, mantissa = (code >> 4) & 0x07, code & 0x0F
    sample = (((mantissa << 3) + 0x84) << exponent) - 0x84
    return -sample if code & 0x80 else sample


ULAW_DECODED = [_ulaw_decode(c) for c in range(256)]


def _ip_checksum(header):
    total = sum(struct.unpack("!10H", header))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def write_rtp_pcap(path, payloads, pt, samples, seq=1000, ts=8000, ssrc=0x5A5A1234):
    """A pcap of RTP packets carrying `payloads` in order at payload type `pt`,
    one every `samples` samples of an 8 kHz clock, from sequence number `seq`
    and timestamp `ts` on."""
    with open(path, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        for i, payload in enumerate(payloads):
            rtp = struct.pack("!BBHII", 0x80, pt | (0x80 if i == 0 else 0), (seq + i) & 0xFFFF,
                              (ts + samples * i) & 0xFFFFFFFF, ssrc) + payload
            udp = struct.pack("!HHHH", 6000, 6002, 8 + len(rtp), 0) + rtp
            ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), i & 0xFFFF, 0, 64, 17, 0,
                             bytes([127, 0, 0, 1]), bytes([127, 0, 0, 1]))
            ip = ip[:10] + struct.pack("!H", _ip_checksum(ip)) + ip[12:]
            frame = b"\x00" * 12 + b"\x08\x00" + ip + udp
            usec = i * samples * 1000000 // 8000
            f.write(struct.pack("<IIII", 1000 + usec // 1000000, usec % 1000000, len(frame), len(frame)))
            f.write(frame)


def write_tone_pcap(path, freq, seconds, pt=0, seq=1000, ts=8000, ssrc=0x5A5A1234, amplitude=8000):
    """A pcap of 20 ms RTP packets (8 kHz G.711 `pt`) carrying a `freq` Hz tone
    from sequence number `seq` and timestamp `ts` on."""
    encode = ENCODERS[pt]
    payloads = [bytes(encode(int(amplitude * math.sin(2 * math.pi * freq * (i * 160 + n) / 8000)))
                      for n in range(160)) for i in range(int(seconds * 50))]
    write_rtp_pcap(path, payloads, pt, 160, seq, ts, ssrc)


class Tap:
    """enginectl's --tap files: one frame of what was played per media tick,
    and which bridge slots fed the device at that tick."""

    def __init__(self, prefix):
        self.prefix = prefix

    def frames(self):
        with open(self.prefix + ".pcm", "rb") as f:
            data = f.read()
        n = len(data) // (2 * FRAME)
        return [struct.unpack("<%dh" % FRAME, data[i * 2 * FRAME:(i + 1) * 2 * FRAME]) for i in range(n)]

    def masks(self):
        with open(self.prefix + ".ticks") as f:
            return [int(line.split()[1], 16) for line in f if line.endswith("\n")]

    def ready(self):
        return os.path.exists(self.prefix + ".pcm")


def level(frame):
    return math.sqrt(sum(s * s for s in frame) / len(frame))


def tone_level(frame, freq, rate=RATE):
    """The level of one frequency in a frame (Goertzel), on the scale of `level`."""
    coeff = 2 * math.cos(2 * math.pi * freq / rate)
    s1 = s2 = 0.0
    for x in frame:
        s1, s2 = x + coeff * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - coeff * s1 * s2
    return math.sqrt(max(power, 0.0) * 2) / len(frame)


def has_tone(frame, freq, floor=300, rate=RATE):
    """Whether the frame is mostly the tone `freq` (and not silence)."""
    total = level(frame)
    return total > floor and tone_level(frame, freq, rate) > 0.5 * total


def write_tone_wav(path, freq, seconds, rate=8000, amplitude=8000):
    """A mono 16-bit WAV file of a `freq` Hz tone."""
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(amplitude * math.sin(2 * math.pi * freq * i / rate)))
                               for i in range(int(seconds * rate))))


def wav_frames(path):
    """A mono 16-bit WAV file in 20 ms frames, and its rate."""
    with wave.open(path, "rb") as w:
        rate = w.getframerate()
        data = w.readframes(w.getnframes())
    samples = struct.unpack("<%dh" % (len(data) // 2), data)
    n = rate // 50
    return [samples[i:i + n] for i in range(0, len(samples) - n + 1, n)], rate


class _UdpReader:
    """A UDP socket of the test on loopback whose datagrams a thread of its
    own hands to `_take(data, src)` until `close()`."""

    def __init__(self, addr="127.0.0.1"):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((addr, 0))
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.lock = threading.Lock()
        self.stop = False
        self.thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        while not self.stop:
            try:
                data, src = self.sock.recvfrom(2048)
            except socket.timeout:
                continue
            except OSError:
                return
            self._take(data, src)

    def close(self):
        self.stop = True
        self.thread.join(5)
        self.sock.close()


class RtpRelay(_UdpReader):
    """Stands between the engine and SIPp's echo: counts the RTP packets the
    engine sends and passes them on, and passes the echo back."""

    def __init__(self, echo_port):
        super().__init__()
        self.echo = ("127.0.0.1", echo_port)
        self.engine = None
        self.times = []
        self.sizes = set()
        self.thread.start()

    def _take(self, data, src):
        if src == self.echo:
            if self.engine:
                self.sock.sendto(data, self.engine)
            return
        if len(data) >= 12 and data[0] >> 6 == 2:
            with self.lock:
                self.engine = src
                self.times.append(time.monotonic())
                self.sizes.add(len(data) - 12)
        self.sock.sendto(data, self.echo)

    def count(self, since=0.0, until=float("inf")):
        with self.lock:
            return sum(1 for t in self.times if since <= t < until)

    def payload_sizes(self):
        with self.lock:
            return set(self.sizes)


class RtpListener(_UdpReader):
    """A far end's media socket: keeps every RTP packet sent to it, as
    (sequence number, timestamp, payload type, payload)."""

    def __init__(self, addr="127.0.0.1"):
        super().__init__(addr)
        self.received = []
        self.thread.start()

    def _take(self, data, src):
        if len(data) >= 12 and data[0] >> 6 == 2:
            seq, ts = struct.unpack("!HI", data[2:8])
            with self.lock:
                self.received.append((seq, ts, data[1] & 0x7F, data[12:]))

    def packets(self):
        with self.lock:
            return list(self.received)


def pcmu_peak(payload):
    """The loudest sample of a PCMU payload."""
    return max((abs(ULAW_DECODED[code]) for code in payload), default=0)


def pcmu_phase_steps(packets, freq, rate=8000):
    """How far the phase of a steady `freq` Hz tone steps (in cycles, -0.5 to
    0.5) from each PCMU packet to the next (the next sequence number, one
    packet on in time): each packet's phase is fitted on the timeline of the
    RTP timestamps, so a tone that runs on whole has none. Packets far below
    the loudest (the tone's start) do not count."""
    w = 2 * math.pi * freq / rate
    fitted = {}
    for seq, ts, pt, payload in packets:
        if pt != 0 or not payload:
            continue
        # Least squares of a*cos + b*sin over the packet's samples.
        scc = scs = sss = sxc = sxs = 0.0
        for i, code in enumerate(payload):
            c, s = math.cos(w * (ts + i)), math.sin(w * (ts + i))
            x = ULAW_DECODED[code]
            scc, scs, sss, sxc, sxs = scc + c * c, scs + c * s, sss + s * s, sxc + x * c, sxs + x * s
        det = scc * sss - scs * scs
        a, b = (sxc * sss - sxs * scs) / det, (sxs * scc - sxc * scs) / det
        fitted[seq] = (ts, len(payload), math.hypot(a, b), math.atan2(a, b) / (2 * math.pi))
    if not fitted:
        return []
    loudest = max(f[2] for f in fitted.values())
    steps = []
    for seq, (ts, n, amplitude, phase) in fitted.items():
        before = fitted.get((seq - 1) & 0xFFFF)
        if before and before[0] + before[1] == ts and min(amplitude, before[2]) >= loudest / 2:
            steps.append((phase - before[3] + 0.5) % 1.0 - 0.5)
    return steps
