#!/usr/bin/env python3
"""The engine on a real sound set-up: idle it must cost nothing, and a call
must send one RTP packet per frame (iLBC, the engine's first codec, in its
30 ms mode: 33 1/3 a second) whatever pace the sound device keeps, with the
far end's audio reaching the speaker and the recording; and the ring-back of
a call that rings must reach the speaker whole, however long the device takes
to start playing.

Two set-ups, each private to the test:
- AlsaNullTest: ALSA's default device is the null device, which never blocks
  (capture reads a tone from a file, playback writes to a file);
- PulseTest: a private PulseAudio daemon with a null sink and a tone source,
  reached through ALSA's pulse plug-in as on a desktop.

Run one group: sound_it.py AlsaNullTest (unittest names)."""

import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from media import RtpRelay, level  # noqa: E402
from peers import Engine, Sipp, Workdir, free_udp_port, stop_process, wait_until  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
SCENARIO = os.path.join(DATA, "echo_via_relay.xml")
RINGBACK = os.path.join(DATA, "ringback_uas.xml")
RINGBACK_BLOCKS = 100   # the ring-back's first burst: 2 s of tone, then 4 s of pause
RATE = 16000
TONE_HZ = 600
IDLE_SECONDS = 5.0
CALL_SECONDS = 10.0
CLK_TCK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of every thread of the process so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def cpu_share(pid, seconds):
    """The share of one core the process used over `seconds` of wall time."""
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - c0) / (time.monotonic() - t0)


def tone_share(blocks, freq, rate=RATE):
    """The median over the 20 ms blocks that are not silent of the share of a
    block's energy at `freq` (Goertzel); 0 when all are silent. The median
    leaves aside the few blocks where a frame was repeated or concealed.
    `blocks` yields the samples 20 ms at a time (see read_blocks)."""
    n = rate // 50
    k = 2.0 * math.cos(2.0 * math.pi * freq / rate)
    shares = []
    for block in blocks:
        energy = sum(x * x for x in block)
        if energy < n * 100.0:
            continue
        s1 = s2 = 0.0
        for x in block:
            s1, s2 = x + k * s1 - s2, s1
        shares.append(2.0 * (s1 * s1 + s2 * s2 - k * s1 * s2) / n / energy)
    return sorted(shares)[len(shares) // 2] if shares else 0.0


# At most this much of a recording is read: a device fed faster than real
# time can leave gigabytes, which must end in a failed check, not in the
# machine running out of memory.
MAX_READ_SECONDS = 120


def blocks_of(read, rate=RATE):
    """20 ms blocks of 16-bit samples from read(samples) -> bytes, one block
    in memory at a time and no more than MAX_READ_SECONDS of them."""
    n = rate // 50
    for _ in range(MAX_READ_SECONDS * 50):
        data = read(n)
        if len(data) < 2 * n:
            return
        yield struct.unpack("<%dh" % n, data)


def raw_blocks(path):
    with open(path, "rb") as f:
        yield from blocks_of(lambda n: f.read(2 * n))


def loud_blocks(path):
    """The indices of a raw recording's 20 ms blocks that are not silent, and
    how many blocks it has."""
    loud, n = [], 0
    for n, block in enumerate(raw_blocks(path), 1):
        if level(block) > 300:
            loud.append(n - 1)
    return loud, n


def wav_blocks(path):
    with wave.open(path, "rb") as w:
        assert w.getframerate() == RATE and w.getnchannels() == 1 and w.getsampwidth() == 2
        yield from blocks_of(w.readframes)


def alsa_plugins(pid):
    """The ALSA plug-in libraries the process has mapped."""
    with open("/proc/%d/maps" % pid) as f:
        return {os.path.basename(l.split()[-1]) for l in f
                if os.path.basename(l.split()[-1]).startswith("libasound_module_pcm_")}


def wav_frames(path):
    with wave.open(path, "rb") as w:
        return w.getnframes()


class Spinner:
    """A process that does nothing but spin: the share of a core it gets is
    what a spinning thread gets on this machine now, however busy it is."""

    def __init__(self):
        self.proc = subprocess.Popen([sys.executable, "-c", "while True: pass"])

    def close(self):
        stop_process(self.proc)


def write_tone(path, seconds, freq=TONE_HZ, rate=RATE):
    with open(path, "wb") as f:
        f.write(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * freq * i / rate)))
                         for i in range(int(seconds * rate))))


class SoundCase(unittest.TestCase):
    """enginectl on the default sound device of a private set-up."""

    # What the default device of the set-up loads: its ALSA plug-ins, and the
    # devices the setup page lists (name: both directions) at least.
    default_plugins = set()
    listed = set()

    def setUp(self):
        self.work = Workdir(self.id().split(".")[-1]).path
        self.home = os.environ.get("HOME")
        self.assertTrue(self.home and self.home.startswith(os.environ.get("ZK_TEST_TMP", "/nonexistent")),
                        "runs only under tests/harness/testenv.sh, with a private HOME")
        self.tone_in = os.path.join(self.work, "tone.raw")
        self.played = os.path.join(self.work, "played.raw")
        self.env = {}
        self.prepare()

    def prepare(self):
        raise NotImplementedError

    def playback(self):
        """The file of what reached the speaker, 16 kHz mono raw."""
        return self.played

    def start_engine(self, host="127.0.0.1:9"):
        env = dict(self.env, ZK_SIP_HOST_1=host, ZK_SIP_HOST_2=host)
        engine = Engine(self.work, env, args=["--sound-device"])
        self.addCleanup(engine.close)
        engine.send("app_restart %d -1 -1" % free_udp_port())
        engine.call("getEncryptEnable")   # the engine has started
        return engine

    def test_idle_engine_does_no_work(self):
        engine = self.start_engine()
        time.sleep(1.5)   # start-up is over
        share = cpu_share(engine.proc.pid, IDLE_SECONDS)
        print("idle: %.2f %% of a core" % (share * 100), file=sys.stderr)
        self.assertLess(share, 0.05, "idle engine used %.1f %% of a core" % (share * 100))
        # A key tone opens the device for a moment; a second after the key
        # is up the engine is idle again.
        engine.send("playtone 5", "sleep 300", "stoptone 5")
        time.sleep(3.0)
        share = cpu_share(engine.proc.pid, IDLE_SECONDS)
        self.assertLess(share, 0.05, "after a key tone the engine used %.1f %% of a core" % (share * 100))

    def test_call_sends_a_packet_per_frame_and_hears_the_echo(self):
        echo_port = free_udp_port()
        relay = RtpRelay(echo_port)
        self.addCleanup(relay.close)
        sip_port = free_udp_port()
        log = os.path.join(self.work, "sipp")
        sipp_out = open(log + ".out", "wb")
        self.addCleanup(sipp_out.close)
        sipp = subprocess.Popen(
            ["sipp", "-sf", SCENARIO, "-i", "127.0.0.1", "-p", str(sip_port), "-mi", "127.0.0.1",
             "-mp", str(echo_port), "-rtp_echo", "-key", "relay_port", str(relay.port), "-m", "1",
             "-timeout", "120", "-nostdin", "-trace_err", "-error_file", log + ".err"],
            stdout=sipp_out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.addCleanup(stop_process, sipp)
        engine = self.start_engine("127.0.0.1:%d" % sip_port)
        engine.send("createRecorder", "sleep 300", "dial 4567 1")
        self.assertEqual(engine.states_until(6), [2, 4, 5, 6])
        engine.send("startRecording")
        # A sound-device callback that spins instead of waiting for the
        # device shows as a core kept busy: measured against a process that
        # spins beside it, so that a busy machine moves both alike.
        spinner = Spinner()
        self.addCleanup(spinner.close)
        start = time.monotonic()
        c0, s0 = cpu_seconds(engine.proc.pid), cpu_seconds(spinner.proc.pid)
        time.sleep(CALL_SECONDS)
        call_cpu = cpu_seconds(engine.proc.pid) - c0
        spin_cpu = cpu_seconds(spinner.proc.pid) - s0
        end = time.monotonic()
        spinner.close()
        engine.send("stopRecording", "hangupAll")
        engine.states_until(7)
        engine.send("destroyRecorder")
        engine.call("getEncryptEnable")
        self.assertEqual(sipp.wait(30), 0, "SIPp saw the whole call")

        sent = relay.count(start, end)
        print("RTP packets sent in %.1f s: %d" % (end - start, sent), file=sys.stderr)
        self.assertEqual(relay.payload_sizes(), {50}, "iLBC's 30 ms frames")
        frames = CALL_SECONDS * 1000 / 30
        self.assertGreaterEqual(sent, frames * 0.9, "RTP packets in %.0f s" % CALL_SECONDS)
        self.assertLessEqual(sent, frames * 1.1, "RTP packets in %.0f s" % CALL_SECONDS)

        print("CPU in the call: %.1f %% of a core (a spin got %.1f %%)"
              % (call_cpu / (end - start) * 100, spin_cpu / (end - start) * 100), file=sys.stderr)
        self.assertLess(call_cpu, 0.5 * spin_cpu, "the engine in a call kept a core busy")

        recording = os.path.join(self.work, "tmpfiles", "record.wav")
        self.assertGreater(wav_frames(recording), RATE * CALL_SECONDS * 0.8)
        self.assertGreater(tone_share(wav_blocks(recording), TONE_HZ), 0.8, "the recording holds the tone")
        played = self.playback()
        self.assertGreater(os.path.getsize(played), RATE * 2 * 2, "the speaker played")
        self.assertGreater(tone_share(raw_blocks(played), TONE_HZ), 0.8, "the echoed tone reached the speaker")

    def test_ringback_is_heard_whole_from_its_start(self):
        # The far end rings (180 without SDP) and answers 3 s later. The
        # ring-back is the first sound of the call and opens the device: its
        # first burst must reach the speaker whole, none of it lost while the
        # device starts.
        sipp = Sipp(self.work, RINGBACK, "-m", "1", "-d", "3000")
        self.addCleanup(sipp.close)
        engine = self.start_engine(sipp.host)
        engine.send("dial 4567 1")
        self.assertEqual(engine.states_until(6), [2, 4, 5, 6])

        def burst_over():
            # Half a second of silence after it in what the speaker played.
            loud, n = loud_blocks(self.played) if os.path.exists(self.played) else ([], 0)
            return loud and n - loud[-1] > 25
        wait_until(burst_over, what="the end of the ring-back's first burst at the speaker")
        engine.send("hangupAll")
        self.assertEqual(engine.states_until(7), [7])
        self.assertEqual(sipp.wait(), 0)
        loud, _ = loud_blocks(self.playback())
        print("ring-back heard: %d samples (%d ms) of its first burst's %d ms, in %d ms from its first block"
              % (len(loud) * RATE // 50, len(loud) * 20, RINGBACK_BLOCKS * 20, (loud[-1] - loud[0] + 1) * 20),
              file=sys.stderr)
        # Nothing torn out of its middle, and three quarters of it at least.
        # The engine hands the device all of it; PulseAudio, whose stream
        # starts playing a second after it opened, may still drop up to a few
        # hundred ms as it starts (in the recording of its null sink), where
        # a ring-back thrown away while the device starts loses half or more.
        self.assertGreaterEqual(len(loud), RINGBACK_BLOCKS * 3 // 4, "20 ms blocks of the ring-back heard")
        self.assertLessEqual(loud[-1] - loud[0] + 1, RINGBACK_BLOCKS + 1, "the burst heard in one piece")


    def test_first_call_loads_only_what_the_default_device_needs(self):
        sipp = Sipp(self.work, RINGBACK, "-m", "1", "-d", "1000")
        self.addCleanup(sipp.close)
        engine = self.start_engine(sipp.host)
        engine.send("dial 4567 1")
        self.assertEqual(engine.states_until(6), [2, 4, 5, 6])
        wait_until(lambda: "Sound device opened" in engine.log_text(), what="the device opened")
        self.assertEqual(alsa_plugins(engine.proc.pid), self.default_plugins)
        # The setup page's list, asked in the call, still names what a user
        # can pick; the call's device, opened without it, is opened again.
        engine.send("refreshDevices")
        engine.call("devices")
        devices = {m.group(4): (int(m.group(2)), int(m.group(3)))
                   for m in (re.match(r"^device (\d+) (\d+) (\d+) (.*)$", l) for l in engine.lines) if m}
        print("devices listed: %s" % devices, file=sys.stderr)
        for name in self.listed:
            self.assertIn(name, devices)
            self.assertTrue(devices[name][0] > 0 and devices[name][1] > 0, "%s: %s" % (name, devices[name]))
        wait_until(lambda: engine.log_text().count("Sound device opened") >= 2, what="the device opened again")
        engine.send("hangupAll")
        self.assertEqual(engine.states_until(7), [7])
        self.assertEqual(sipp.wait(), 0)
        self.assertNotIn("Unable to open", engine.log_text())


class AlsaNullTest(SoundCase):
    listed = {"default"}

    def prepare(self):
        # Seconds enough for a device that runs ahead of real time.
        write_tone(self.tone_in, 60)
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write("""
pcm.!default {
    type asym
    playback.pcm {
        type plug
        slave { pcm { type file slave.pcm { type null } file "%s" format "raw" }
                format S16_LE rate 16000 channels 1 }
    }
    capture.pcm {
        type plug
        slave { pcm { type file slave.pcm { type null } file "/dev/null" infile "%s" format "raw" }
                format S16_LE rate 16000 channels 1 }
    }
}
""" % (self.played, self.tone_in))


class PulseTest(SoundCase):
    default_plugins = {"libasound_module_pcm_pulse.so"}
    listed = {"default", "pulse"}

    def prepare(self):
        runtime = os.environ["XDG_RUNTIME_DIR"]
        script = os.path.join(self.work, "pulse.pa")
        with open(script, "w") as f:
            f.write("load-module module-native-protocol-unix\n"
                    "load-module module-null-sink sink_name=nullsink rate=%d\n"
                    "load-module module-null-source source_name=nullsrc\n"
                    "load-module module-sine-source source_name=tonesrc rate=%d frequency=%d\n"
                    "set-default-sink nullsink\n"
                    "set-default-source tonesrc\n" % (RATE, RATE, TONE_HZ))
        self.pulse_log = open(os.path.join(self.work, "pulseaudio.log"), "wb")
        self.addCleanup(self.pulse_log.close)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        self.pulse = subprocess.Popen(
            ["pulseaudio", "-n", "-F", script, "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
             "--use-pid-file=no", "--log-target=stderr", "--system=no"],
            env=env, stdout=self.pulse_log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.addCleanup(stop_process, self.pulse)
        wait_until(lambda: os.path.exists(os.path.join(runtime, "pulse", "native")), what="PulseAudio's socket")
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type pulse }\nctl.!default { type pulse }\n")
        # What the sink plays, as the speaker would.
        self.parec = subprocess.Popen(
            ["parec", "-d", "nullsink.monitor", "--rate=%d" % RATE, "--channels=1", "--format=s16le", "--raw",
             self.played], env=env, stdout=subprocess.DEVNULL, stderr=self.pulse_log)
        self.addCleanup(stop_process, self.parec)

    def playback(self):
        stop_process(self.parec)
        return self.played


if __name__ == "__main__":
    if shutil.which("sipp") is None:
        print("sipp is missing", file=sys.stderr)
        sys.exit(1)
    unittest.main()
