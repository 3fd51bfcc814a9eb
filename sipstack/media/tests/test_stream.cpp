// Two call streams on loopback, joined through the bridge: audio, hold,
// telephone events and the RTP hooks.
#include "audio_util.h"
#include "reloop.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

using namespace sip;
using namespace sip::media;
using zktest::SinkPort;
using zktest::SourcePort;

namespace {

struct Digits {
    std::mutex mu;
    std::string got;
    static void on(CallStream *, char d, void *arg) {
        auto *self = static_cast<Digits *>(arg);
        std::lock_guard<std::mutex> lk(self->mu);
        self->got += d;
    }
    std::string get() {
        std::lock_guard<std::mutex> lk(mu);
        return got;
    }
};

class StreamPair : public ::testing::Test {
protected:
    static constexpr int kFirstPort = 27000;
    void SetUp() override {
        MediaConfig cfg;
        cfg.null_snd_dev = true;
        cfg.no_vad = true;
        codec_reset_priorities();   // a case that picks its codec leaves none picked for the next
        // Away from the program's own first port: programs started by other
        // tests take and free pairs from there while these cases run.
        RtpConfig rtp;
        rtp.port = kFirstPort;
        ASSERT_EQ(subsys_init(cfg, rtp, "127.0.0.1"), kOk);
        ASSERT_EQ(conf_add_port(&tone, &tone_slot), kOk);
        ASSERT_EQ(conf_add_port(&ear, &ear_slot), kOk);
    }
    void TearDown() override {
        loop.run([&] {
            stream_destroy(a);
            stream_destroy(b);
            return 0;
        });
        conf_remove_port(tone_slot);
        conf_remove_port(ear_slot);
        subsys_destroy();
        set_hooks(Hooks{});
    }
    // a offers, b answers; the tone goes into a, b's audio into the ear.
    void connect_call() {
        ASSERT_EQ(loop.run([&] { return stream_create(&a); }), kOk);
        ASSERT_EQ(loop.run([&] { return stream_create(&b); }), kOk);
        negotiate(a, Dir::SendRecv, b, Dir::SendRecv);
        ASSERT_EQ(stream_status(a), MediaStatus::Active);
        ASSERT_EQ(stream_status(b), MediaStatus::Active);
        ASSERT_EQ(conf_connect(tone_slot, stream_conf_slot(a)), kOk);
        ASSERT_EQ(conf_connect(stream_conf_slot(b), ear_slot), kOk);
    }
    void negotiate(CallStream *off, Dir odir, CallStream *ans, Dir adir) {
        std::string offer, answer;
        ASSERT_EQ(loop.run([&] { return stream_make_offer(off, odir, &offer); }), kOk);
        ASSERT_EQ(loop.run([&] { return stream_make_answer(ans, offer, adir, &answer); }), kOk) << offer;
        ASSERT_EQ(loop.run([&] { return stream_accept_answer(off, answer); }), kOk) << answer;
    }
    // The talker's tone reaches the ear clearly (see Listener for why a
    // window is waited for rather than taken as it comes).
    bool hears_tone() { return listen.tone(1000, 0.7, 2000); }
    bool hears_nothing() { return listen.silence(100); }
    std::string last() const {
        return "ratio " + std::to_string(listen.last.ratio) + " rms " + std::to_string(listen.last.rms);
    }

    zktest::ReLoop loop;
    SourcePort tone{16000, 320, 1000, 8000};
    SinkPort ear;
    int tone_slot = -1, ear_slot = -1;
    CallStream *a = nullptr, *b = nullptr;
    zktest::Listener listen{ear};
};

}  // namespace

class EachCodec : public StreamPair, public ::testing::WithParamInterface<const char *> {};

TEST_P(EachCodec, ToneSentIsToneHeard) {
    for (auto &c : codec_table()) codec_set_priority(c.id, 0);
    codec_set_priority(GetParam(), 200);
    connect_call();
    EXPECT_TRUE(hears_tone()) << GetParam() << " " << last();
}

INSTANTIATE_TEST_SUITE_P(All, EachCodec,
                         ::testing::Values("speex/8000/1", "speex/16000/1", "GSM/8000/1", "PCMU/8000/1",
                                           "PCMA/8000/1", "G729/8000/1", "iLBC/8000/1"),
                         zktest::CodecParamName{});

TEST_F(StreamPair, HoldStopsTheAudioAndResumeBringsItBack) {
    connect_call();   // the default codec, wide-band Speex: a frame lost across the re-offers must not spoil it
    EXPECT_TRUE(hears_tone()) << last();

    // The listener holds: it offers sendonly, so the talker stops sending.
    negotiate(b, Dir::SendOnly, a, Dir::SendRecv);
    EXPECT_EQ(stream_status(b), MediaStatus::LocalHold);
    EXPECT_EQ(stream_status(a), MediaStatus::RemoteHold);
    EXPECT_EQ(conf_is_connected(stream_conf_slot(b), ear_slot), true) << "the slot stays";
    EXPECT_TRUE(hears_nothing()) << "nothing arrives while held: " << last();

    negotiate(b, Dir::SendRecv, a, Dir::SendRecv);
    EXPECT_EQ(stream_status(b), MediaStatus::Active);
    EXPECT_EQ(stream_status(a), MediaStatus::Active);
    EXPECT_TRUE(hears_tone()) << last();

    // The talker holds: it still sends (sendonly), the listener still hears.
    negotiate(a, Dir::SendOnly, b, Dir::SendRecv);
    EXPECT_EQ(stream_status(a), MediaStatus::LocalHold);
    EXPECT_EQ(stream_status(b), MediaStatus::RemoteHold);
    EXPECT_TRUE(hears_tone()) << last();
}

// One packet of each direction lost on the way, a second into the call: the
// tone is still heard clean seconds later (a decoder out of step with the far
// encoder may drift off slowly, so the ear listens well after the loss).
namespace {
std::mutex g_seen_mu;
std::map<uint32_t, int> g_seen;   // packets received, by SSRC
std::atomic<int> g_dropped{0};
size_t drop_fiftieth(uint8_t *p, size_t len) {
    if (len < 12) return len;
    std::lock_guard<std::mutex> lk(g_seen_mu);
    if (++g_seen[uint32_t(p[8]) << 24 | uint32_t(p[9]) << 16 | uint32_t(p[10]) << 8 | p[11]] != 50) return len;
    ++g_dropped;
    return 0;   // nothing left to parse: the packet is gone
}
}  // namespace

class LostPacket : public StreamPair, public ::testing::WithParamInterface<const char *> {};

TEST_P(LostPacket, ToneComesBackAfterIt) {
    for (auto &c : codec_table()) codec_set_priority(c.id, 0);
    codec_set_priority(GetParam(), 200);
    {
        std::lock_guard<std::mutex> lk(g_seen_mu);
        g_seen.clear();
        g_dropped = 0;
    }
    Hooks h;
    h.rtp_rx = drop_fiftieth;
    set_hooks(h);
    connect_call();
    ASSERT_TRUE(zktest::wait_for([] { return g_dropped.load() == 2; })) << GetParam();
    auto frames = [&] {
        std::lock_guard<std::mutex> lk(ear.mu);
        return ear.frames;
    };
    const unsigned at_loss = frames();
    ASSERT_TRUE(zktest::wait_for([&] { return frames() >= at_loss + 150; }, std::chrono::seconds(60)));
    EXPECT_TRUE(hears_tone()) << GetParam() << " three seconds after the loss: " << last();
}

INSTANTIATE_TEST_SUITE_P(Speex, LostPacket, ::testing::Values("speex/8000/1", "speex/16000/1"),
                         zktest::CodecParamName{});

// Resuming, the listener offers to receive again; the talker answers and
// sends at once, while the answer is still on its way back through the
// network. Those first packets are heard, not dropped: dropped, they cut the
// start of what the far end says and leave a predicting decoder out of step.
TEST_F(StreamPair, ResumingSideHearsTheFarEndBeforeTheAnswerArrives) {
    connect_call();
    ASSERT_TRUE(hears_tone()) << last();
    negotiate(b, Dir::SendOnly, a, Dir::SendRecv);
    ASSERT_TRUE(hears_nothing()) << last();

    std::string offer, answer;
    ASSERT_EQ(loop.run([&] { return stream_make_offer(b, Dir::SendRecv, &offer); }), kOk);
    ASSERT_EQ(loop.run([&] { return stream_make_answer(a, offer, Dir::SendRecv, &answer); }), kOk);
    EXPECT_TRUE(hears_tone()) << "before the answer: " << last();
    ASSERT_EQ(loop.run([&] { return stream_accept_answer(b, answer); }), kOk);
    EXPECT_EQ(stream_status(b), MediaStatus::Active);
    EXPECT_TRUE(hears_tone()) << last();
}

TEST_F(StreamPair, DtmfDigitsArriveInOrderAsEvents) {
    connect_call();
    Digits digits;
    stream_set_dtmf_handler(b, &Digits::on, &digits);
    EXPECT_EQ(stream_send_dtmf(a, "12x"), EINVAL) << "nothing of a bad string is sent";
    ASSERT_EQ(stream_send_dtmf(a, "159#*0A"), kOk);
    ASSERT_EQ(stream_send_dtmf(a, "55"), kOk);
    EXPECT_TRUE(zktest::wait_for([&] { return digits.get().size() >= 9; }));
    EXPECT_EQ(digits.get(), "159#*0A55");
    // Audio carries on after the events.
    EXPECT_TRUE(hears_tone()) << last();
}

TEST_F(StreamPair, DtmfNeedsMedia) {
    ASSERT_EQ(loop.run([&] { return stream_create(&a); }), kOk);
    EXPECT_EQ(stream_status(a), MediaStatus::None);
    EXPECT_EQ(stream_conf_slot(a), kInvalidId);
    EXPECT_EQ(stream_send_dtmf(a, "1"), kErrNoMedia);
}

TEST_F(StreamPair, PortPairsAreAllocatedInOrderFromTheFirstPort) {
    CallStream *c = nullptr;
    ASSERT_EQ(loop.run([&] { return stream_create(&a); }), kOk);
    ASSERT_EQ(loop.run([&] { return stream_create(&b); }), kOk);
    ASSERT_EQ(loop.run([&] { return stream_create(&c); }), kOk);
    auto port_of = [&](CallStream *s) {
        std::string sdp;
        loop.run([&] { return stream_make_offer(s, Dir::SendRecv, &sdp); });
        auto p = sdp.find("m=audio ");
        return std::stoi(sdp.substr(p + 8));
    };
    const int pa = port_of(a), pb = port_of(b), pc = port_of(c);
    EXPECT_GE(pa, kFirstPort);
    EXPECT_EQ(pa % 2, 0);
    EXPECT_GT(pb, pa);
    EXPECT_GT(pc, pb);
    // A freed pair is found again before higher ones.
    loop.run([&] {
        stream_destroy(b);
        return 0;
    });
    b = nullptr;
    ASSERT_EQ(loop.run([&] { return stream_create(&b); }), kOk);
    EXPECT_LT(port_of(b), pc);
    loop.run([&] {
        stream_destroy(c);
        return 0;
    });
}

// The obfuscation layer's view: every RTP packet passes the hooks, and a
// longer replacement is carried and undone on the other side.
namespace {
std::atomic<int> g_tx{0}, g_rx{0};
size_t wrap(const uint8_t *pkt, size_t len, uint8_t *out, size_t cap) {
    ++g_tx;
    if (len + 1 > cap || len > 255) return 0;
    out[0] = 0x00;
    out[1] = static_cast<uint8_t>(len);
    for (size_t i = 1; i < len; ++i) out[i + 1] = pkt[i] ^ 0x5a;
    return len + 1;
}
size_t unwrap(uint8_t *pkt, size_t len) {
    ++g_rx;
    if (len < 2 || pkt[0] != 0x00 || pkt[1] != len - 1) return len;
    pkt[0] = 0x80;
    for (size_t i = 1; i + 1 < len; ++i) pkt[i] = pkt[i + 1] ^ 0x5a;
    return len - 1;
}
}  // namespace

TEST_F(StreamPair, RtpHooksRewriteEveryPacketBothWays) {
    Hooks h;
    h.rtp_tx = wrap;
    h.rtp_rx = unwrap;
    set_hooks(h);
    connect_call();
    EXPECT_TRUE(hears_tone()) << "audio survives the round trip through the hooks: " << last();
    EXPECT_GT(g_tx.load(), 20);
    EXPECT_GT(g_rx.load(), 20);

    // Only one side unwraps: the other drops what it cannot parse.
    Hooks half;
    half.rtp_tx = wrap;
    set_hooks(half);
    EXPECT_TRUE(hears_nothing()) << last();
}

// What leaves the talker while the listener holds and resumes: sequence
// numbers run on without a gap, the timestamp jumps by the time that passed,
// and the first packet after the pause is marked.
namespace {
struct SentPacket {
    uint32_t ssrc;
    uint16_t seq;
    uint32_t ts;
    bool marker;
    uint64_t tick;   // the bridge's tick count when it was sent
};
std::mutex g_sent_mu;
std::vector<SentPacket> g_sent;
std::atomic<uint64_t> g_tick{0};   // the null device's tick, read inside the bridge's own
size_t record(const uint8_t *p, size_t len, uint8_t *, size_t) {
    if (len < 12) return 0;
    std::lock_guard<std::mutex> lk(g_sent_mu);
    g_sent.push_back({uint32_t(p[8]) << 24 | uint32_t(p[9]) << 16 | uint32_t(p[10]) << 8 | p[11],
                      uint16_t(p[2] << 8 | p[3]), uint32_t(p[4]) << 24 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7],
                      (p[1] & 0x80) != 0, g_tick.load()});
    return 0;
}
size_t sent_count() {
    std::lock_guard<std::mutex> lk(g_sent_mu);
    return g_sent.size();
}
struct TickTap {
    TickTap() {
        snd_set_null_tap([](uint64_t n, int64_t, const int16_t *, int16_t *) { g_tick = n; });
    }
    ~TickTap() { snd_set_null_tap(nullptr); }
};
}  // namespace

TEST_F(StreamPair, RtpClockRunsOnWhileNothingIsSent) {
    for (auto &c : codec_table()) codec_set_priority(c.id, 0);
    codec_set_priority("PCMU", 200);   // 160 samples a packet
    Hooks h;
    h.rtp_tx = record;
    set_hooks(h);
    TickTap tap;
    connect_call();
    ASSERT_TRUE(zktest::wait_for([] { return sent_count() >= 10; }));

    negotiate(b, Dir::SendOnly, a, Dir::SendRecv);   // a stops sending
    ASSERT_EQ(stream_status(a), MediaStatus::RemoteHold);
    const uint64_t held_from = g_tick;
    ASSERT_TRUE(zktest::wait_for([&] { return g_tick >= held_from + 25; }));
    const uint64_t held_to = g_tick;
    negotiate(b, Dir::SendRecv, a, Dir::SendRecv);
    // Both sides have sent a few packets since.
    ASSERT_TRUE(zktest::wait_for([&] {
        std::lock_guard<std::mutex> lk(g_sent_mu);
        std::map<uint32_t, int> after;
        for (auto &p : g_sent)
            if (p.tick > held_to) ++after[p.ssrc];
        return after.size() == 2 && after.begin()->second >= 5 && after.rbegin()->second >= 5;
    }));

    std::lock_guard<std::mutex> lk(g_sent_mu);
    // Both streams pass the hook; the holder goes on sending (sendonly), the
    // talker pauses: its packets are the ones with neighbours far apart in ticks.
    std::map<uint32_t, std::vector<SentPacket>> by_ssrc;
    for (auto &p : g_sent) by_ssrc[p.ssrc].push_back(p);
    ASSERT_EQ(by_ssrc.size(), 2u);
    std::vector<SentPacket> sent;
    size_t gap = 0, paused = 0;
    for (auto &kv : by_ssrc) {
        for (size_t i = 1; i < kv.second.size(); ++i)
            if (kv.second[i].tick >= kv.second[i - 1].tick + 20) {
                ++paused;
                sent = kv.second;
                gap = i;
                break;
            }
    }
    ASSERT_EQ(paused, 1u) << "one side paused, the other did not";
    ASSERT_LT(gap + 1, sent.size());
    const SentPacket &last = sent[gap - 1], &first = sent[gap];
    EXPECT_EQ(uint16_t(last.seq + 1), first.seq) << "no packet numbers are skipped";
    EXPECT_TRUE(first.marker) << "the packet after the pause starts a talk spurt";
    EXPECT_FALSE(sent[gap + 1].marker);
    EXPECT_GE(first.ts - last.ts, (held_to - held_from) * 160) << "the timestamp counts the paused time";
    EXPECT_EQ(first.ts - last.ts, (first.tick - last.tick) * 160) << "one frame per tick, sent or not";
    for (size_t i = 1; i < sent.size(); ++i)
        if (i != gap) EXPECT_EQ(sent[i].ts - sent[i - 1].ts, 160u) << i;
}
