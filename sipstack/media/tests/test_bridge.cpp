// The conference bridge, tone generators and the WAV recorder.
#include "audio_util.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

using namespace sip;
using namespace sip::media;
using zktest::SinkPort;
using zktest::SourcePort;

namespace {

void run(Bridge &b, int frames, const int16_t *mic = nullptr, int16_t *spk = nullptr) {
    int16_t dummy[kBridgeFrame];
    for (int i = 0; i < frames; ++i) b.tick(mic, spk ? spk : dummy);
}

}  // namespace

TEST(Bridge, SlotsAreLowestFreeAndSlotZeroIsTheSoundDevice) {
    Bridge b(6);
    EXPECT_EQ(b.active_ports(), 1u);
    SinkPort p[6];
    int slot = -1;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(b.add_port(&p[i], &slot), kOk);
        EXPECT_EQ(slot, i + 1);
    }
    EXPECT_EQ(b.add_port(&p[5], &slot), kErrTooMany);
    EXPECT_EQ(b.add_port(&p[0], &slot), kErrBusy) << "a port sits in one slot only";
    ASSERT_EQ(b.remove_port(3), kOk);
    ASSERT_EQ(b.remove_port(2), kOk);
    EXPECT_EQ(p[1].slot, kInvalidId);
    ASSERT_EQ(b.add_port(&p[5], &slot), kOk);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(b.remove_port(0), kErrInvalidId) << "the sound device cannot leave";
    EXPECT_EQ(b.remove_port(3), kErrInvalidId);
    EXPECT_EQ(b.active_ports(), 5u);
}

TEST(Bridge, ConnectionsAnyToAny) {
    Bridge b;
    SinkPort a, c;
    int sa, sc;
    ASSERT_EQ(b.add_port(&a, &sa), kOk);
    ASSERT_EQ(b.add_port(&c, &sc), kOk);
    struct Case { int src, dst; status_t want; } cases[] = {
        {0, 0, kOk}, {sa, 0, kOk}, {0, sa, kOk}, {sa, sc, kOk}, {sa, sa, kOk}, {0, 7, kErrInvalidId}, {-1, 0, kErrInvalidId},
    };
    for (auto &t : cases) {
        EXPECT_EQ(b.connect(t.src, t.dst), t.want) << t.src << "->" << t.dst;
        EXPECT_EQ(b.is_connected(t.src, t.dst), t.want == kOk);
    }
    EXPECT_EQ(b.connect(sa, sc), kOk) << "connecting twice is harmless";
    EXPECT_EQ(b.disconnect(sa, sc), kOk);
    EXPECT_FALSE(b.is_connected(sa, sc));
    EXPECT_EQ(b.disconnect(sa, sc), kErrInvalidId);
    // Removing a port drops its connections both ways.
    ASSERT_EQ(b.remove_port(sa), kOk);
    EXPECT_FALSE(b.is_connected(0, sa));
    EXPECT_TRUE(b.is_connected(0, 0));
}

TEST(Bridge, LoopbackLevelsMixingAndSaturation) {
    Bridge b;
    int16_t mic[kBridgeFrame], spk[kBridgeFrame];
    for (auto &s : mic) s = 1000;

    // Nothing connected: the speaker gets silence.
    run(b, 1, mic, spk);
    EXPECT_EQ(spk[10], 0);

    ASSERT_EQ(b.connect(0, 0), kOk);   // the microphone in the speaker
    struct Case { float rx, tx; int16_t want; } cases[] = {
        {1.0f, 1.0f, 1000}, {0.5f, 1.0f, 500}, {1.0f, 2.0f, 2000}, {1.0f, 0.0f, 0}, {40.0f, 1.0f, 32767},
    };
    for (auto &t : cases) {
        ASSERT_EQ(b.adjust_rx_level(0, t.rx), kOk);
        ASSERT_EQ(b.adjust_tx_level(0, t.tx), kOk);
        run(b, 1, mic, spk);
        EXPECT_EQ(spk[100], t.want) << "rx " << t.rx << " tx " << t.tx;
    }
    b.adjust_rx_level(0, 1.0f);
    b.adjust_tx_level(0, 1.0f);

    // Two sources sum; past full scale they clip instead of wrapping.
    SourcePort loud(16000, 320, 0, 20000), quiet(16000, 320, 0, 3000);
    int sl, sq;
    ASSERT_EQ(b.add_port(&quiet, &sq), kOk);
    ASSERT_EQ(b.connect(sq, 0), kOk);
    run(b, 1, mic, spk);
    EXPECT_EQ(spk[0], 4000);
    ASSERT_EQ(b.add_port(&loud, &sl), kOk);
    ASSERT_EQ(b.connect(sl, 0), kOk);
    run(b, 1, mic, spk);
    EXPECT_EQ(spk[0], 24000);
    loud.amp = -20000;
    quiet.amp = -20000;
    run(b, 1, mic, spk);
    EXPECT_EQ(spk[0], -32768) << "(-20000)+(-20000)+1000 saturates";
}

TEST(Bridge, PortsAt8kHzAreResampledBothWays) {
    Bridge b;
    SourcePort src(8000, 160, 1000, 8000);
    SinkPort sink8(8000, 160);
    int ss, sk;
    ASSERT_EQ(b.add_port(&src, &ss), kOk);
    ASSERT_EQ(b.add_port(&sink8, &sk), kOk);
    ASSERT_EQ(b.connect(ss, 0), kOk);
    ASSERT_EQ(b.connect(ss, sk), kOk);
    std::vector<int16_t> out;
    int16_t spk[kBridgeFrame];
    for (int i = 0; i < 50; ++i) {
        b.tick(nullptr, spk);
        if (i >= 5) out.insert(out.end(), spk, spk + kBridgeFrame);
    }
    EXPECT_GT(zktest::tone_ratio(out, 1000, 16000), 0.9);
    auto got = sink8.take();
    ASSERT_EQ(got.size(), 50u * 160);
    std::vector<int16_t> tail(got.begin() + 800, got.end());
    EXPECT_GT(zktest::tone_ratio(tail, 1000, 8000), 0.9);
    EXPECT_NEAR(zktest::rms(tail), 8000 / std::sqrt(2.0), 800);
}

// ------------------------------------------------------------ tone generators

TEST(ToneGen, PlaysBothFrequenciesOnlyWhileConnected) {
    Bridge b;
    MediaPort *tone = nullptr;
    ASSERT_EQ(tonegen_create("tone-941,1336", 8000, 1, 160, 16, true, &tone), kOk);
    std::unique_ptr<MediaPort> guard(tone);
    ASSERT_EQ(tonegen_play(tone, {{941, 1336, 300, 0, 0, 0}}, true), kOk);
    int slot;
    ASSERT_EQ(b.add_port(tone, &slot), kOk);

    int16_t spk[kBridgeFrame];
    std::vector<int16_t> out;
    for (int i = 0; i < 25; ++i) {
        b.tick(nullptr, spk);
        out.insert(out.end(), spk, spk + kBridgeFrame);
    }
    EXPECT_EQ(zktest::rms(out), 0.0) << "not connected, not heard";

    ASSERT_EQ(b.connect(slot, 0), kOk);
    out.clear();
    for (int i = 0; i < 50; ++i) {   // a second: continuous, off time 0
        b.tick(nullptr, spk);
        if (i >= 2) out.insert(out.end(), spk, spk + kBridgeFrame);
    }
    const double r1 = zktest::tone_ratio(out, 941, 16000), r2 = zktest::tone_ratio(out, 1336, 16000);
    EXPECT_GT(r1, 0.35);
    EXPECT_GT(r2, 0.35);
    EXPECT_GT(r1 + r2, 0.9);
    EXPECT_LT(zktest::tone_ratio(out, 1209, 16000), 0.02);
    b.remove_port(tone);
}

TEST(ToneGen, CadenceOnOffLoopsAndRewinds) {
    // 16 kHz ring-back: 2 s on, 4 s off (here scaled: 100 ms on, 200 ms off).
    MediaPort *tone = nullptr;
    ASSERT_EQ(tonegen_create("ringback", 16000, 1, 320, 16, true, &tone), kOk);
    std::unique_ptr<MediaPort> guard(tone);
    ASSERT_EQ(tonegen_play(tone, {{440, 480, 100, 200, 0, 0}}, true), kOk);
    std::vector<double> frame_rms;
    int16_t f[320];
    for (int i = 0; i < 30; ++i) {   // two cycles of 15 frames
        ASSERT_TRUE(tone->get_frame(f));
        frame_rms.push_back(zktest::rms(f, 320));
    }
    for (int i = 0; i < 30; ++i) {
        const bool on = (i % 15) < 5;
        if (on)
            EXPECT_GT(frame_rms[i], 1000) << "frame " << i;
        else
            EXPECT_EQ(frame_rms[i], 0) << "frame " << i;
    }
    // Skipped frames (no listener) keep the cadence moving; rewind restarts it.
    for (int i = 0; i < 7; ++i) tone->skip_frame();
    ASSERT_TRUE(tone->get_frame(f));
    EXPECT_EQ(zktest::rms(f, 320), 0);
    ASSERT_EQ(tonegen_rewind(tone), kOk);
    ASSERT_TRUE(tone->get_frame(f));
    EXPECT_GT(zktest::rms(f, 320), 1000);

    // Not looping: one pass, then nothing.
    ASSERT_EQ(tonegen_play(tone, {{1000, 0, 40, 0, 0, 0}}, false), kOk);
    EXPECT_TRUE(tone->get_frame(f));
    EXPECT_TRUE(tone->get_frame(f));
    EXPECT_FALSE(tone->get_frame(f));
}

TEST(ToneGen, RejectsFormatsOtherThanMono16Bit) {
    MediaPort *p = nullptr;
    EXPECT_NE(tonegen_create("x", 8000, 2, 160, 16, true, &p), kOk);
    EXPECT_NE(tonegen_create("x", 8000, 1, 160, 8, true, &p), kOk);
    EXPECT_NE(tonegen_create("x", 8000, 1, 0, 16, true, &p), kOk);
}

// ------------------------------------------------------------ WAV

namespace {
uint32_t le32(const std::vector<uint8_t> &b, size_t o) {
    return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t> &b, size_t o) { return uint16_t(b[o] | b[o + 1] << 8); }
}  // namespace

TEST(Recorder, WritesA16kMonoWavWhileConnectedAndCompletesItOnDestroy) {
    MediaConfig cfg;
    cfg.null_snd_dev = true;
    ASSERT_EQ(subsys_init(cfg, RtpConfig{}, "127.0.0.1"), kOk);
    const std::string path = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/record.wav";
    int rec = -1;
    ASSERT_EQ(recorder_create(path, &rec), kOk);
    const int rslot = recorder_get_conf_port(rec);
    ASSERT_GT(rslot, 0);
    SourcePort src(16000, 320, 1000, 5000);
    int sslot;
    ASSERT_EQ(conf_add_port(&src, &sslot), kOk);

    // Nothing is written before anything is connected, however long the
    // clock runs for other connections.
    SourcePort other(16000, 320, 500, 1000);
    SinkPort other_ear;
    int oslot, eslot;
    ASSERT_EQ(conf_add_port(&other, &oslot), kOk);
    ASSERT_EQ(conf_add_port(&other_ear, &eslot), kOk);
    ASSERT_EQ(conf_connect(oslot, eslot), kOk);
    const uint64_t t0 = bridge()->ticks();
    ASSERT_TRUE(zktest::wait_for([&] { return bridge()->ticks() > t0 + 10; }));
    ASSERT_EQ(conf_connect(sslot, rslot), kOk);
    ASSERT_TRUE(zktest::wait_for([&] { return src.n >= 16000; }));
    ASSERT_EQ(conf_disconnect(sslot, rslot), kOk);
    const uint64_t played = src.n;
    ASSERT_EQ(recorder_destroy(rec), kOk);
    EXPECT_EQ(recorder_get_conf_port(rec), kInvalidId);
    EXPECT_EQ(recorder_destroy(rec), kErrInvalidId);
    conf_remove_port(sslot);
    conf_remove_port(oslot);
    conf_remove_port(eslot);
    subsys_destroy();

    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), {});
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le16(b, 20), 1);       // PCM
    EXPECT_EQ(le16(b, 22), 1);       // mono
    EXPECT_EQ(le32(b, 24), 16000u);
    EXPECT_EQ(le32(b, 28), 32000u);
    EXPECT_EQ(le16(b, 34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    const uint32_t data = le32(b, 40);
    EXPECT_EQ(data + 44, b.size());
    EXPECT_EQ(le32(b, 4), data + 36);
    EXPECT_EQ(data % 640, 0u) << "whole frames";
    // Only the connected stretch: what the source gave, give or take a frame.
    EXPECT_LE(data / 2, played);
    EXPECT_GE(data / 2 + 2 * 320, 16000u) << "connected for at least a second";
    std::vector<int16_t> pcm(data / 2);
    std::memcpy(pcm.data(), b.data() + 44, data);
    EXPECT_GT(zktest::tone_ratio(pcm, 1000, 16000), 0.9);
}

TEST(Subsys, StartsWithTheSoundDeviceInSlotZeroAndStopsCleanly) {
    MediaConfig cfg;
    cfg.null_snd_dev = true;
    EXPECT_EQ(conf_connect(0, 0), kErrNotCreated);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(subsys_init(cfg, RtpConfig{}, "127.0.0.1"), kOk);
        EXPECT_EQ(subsys_init(cfg, RtpConfig{}, "127.0.0.1"), kErrBusy);
        EXPECT_EQ(conf_get_active_ports(), 1u);
        EXPECT_TRUE(snd_is_null());
        // Sixteen key tones and two ring tones take slots 1 to 18.
        std::vector<MediaPort *> tones;
        for (int i = 0; i < 18; ++i) {
            MediaPort *t;
            ASSERT_EQ(tonegen_create("t", 8000, 1, 160, 16, true, &t), kOk);
            int slot;
            ASSERT_EQ(conf_add_port(t, &slot), kOk);
            EXPECT_EQ(slot, i + 1);
            tones.push_back(t);
        }
        EXPECT_EQ(conf_get_active_ports(), 19u);
        EXPECT_EQ(port_destroy(tones[0]), kOk) << "destroying a member takes it out first";
        EXPECT_EQ(conf_get_active_ports(), 18u);
        for (size_t i = 1; i < tones.size(); ++i) {
            EXPECT_EQ(conf_remove_port(int(i + 1)), kOk);
            EXPECT_EQ(port_destroy(tones[i]), kOk);
        }
        subsys_destroy();
        EXPECT_EQ(conf_get_active_ports(), 0u);
    }
}
