// The codec table and the codecs behind it.
#include "audio_util.h"
#include "reloop.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace sip;
using namespace sip::media;

namespace {

uint8_t prio(const std::string &id) {
    for (auto &c : codec_enum())
        if (c.id == id) return c.priority;
    return 255;
}

std::string media_line(const std::string &sdp) {
    std::istringstream in(sdp);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("m=audio", 0) == 0) return line.substr(0, line.find_last_not_of("\r") + 1);
    return {};
}

}  // namespace

TEST(CodecTable, PrefixMatchingIsCaseInsensitiveAndAbsentCodecsAreNoError) {
    codec_reset_priorities();
    struct Case { const char *prefix; uint8_t value; std::vector<std::pair<const char *, uint8_t>> want; } cases[] = {
        {"SPEEX/8000", 210, {{"speex/8000/1", 210}, {"speex/16000/1", 130}}},
        {"speex", 0, {{"speex/8000/1", 0}, {"speex/16000/1", 0}, {"speex/32000/1", 0}}},
        {"g729/8000/1", 200, {{"G729/8000/1", 200}}},
        {"pcm", 5, {{"PCMU/8000/1", 5}, {"PCMA/8000/1", 5}}},
        {"speex/8000/1/extra", 1, {{"speex/8000/1", 0}}},   // longer than any id: no match
        {"ILBC", 0, {{"iLBC/8000/1", 0}}},
        {"iLBC/8000/1", 220, {{"iLBC/8000/1", 220}}},
    };
    for (auto &c : cases) {
        EXPECT_EQ(codec_set_priority(c.prefix, c.value), kOk) << c.prefix;
        for (auto &w : c.want) EXPECT_EQ(prio(w.first), w.second) << c.prefix << " -> " << w.first;
    }
    for (const char *absent : {"G722/16000/1", "G7221/16000/1", "AMR/8000/1", "AMR-WB/16000/1",
                               "G723/8000/1", "G726-32/8000/1", "G728/8000/1"}) {
        EXPECT_EQ(codec_set_priority(absent, 0), kOk) << absent;
        for (auto &c : codec_enum()) EXPECT_NE(c.id, absent);
    }
    codec_reset_priorities();
}

TEST(CodecTable, EnginePrioritiesGiveIlbcThenSpeexThenG729ThenTheRest) {
    codec_reset_priorities();
    const std::pair<const char *, uint8_t> engine[] = {
        {"G729/8000/1", 200}, {"iLBC/8000/1", 220}, {"speex/8000/1", 210}, {"speex/16000/1", 0},
        {"speex/32000/1", 0}, {"GSM/8000/1", 0}, {"G722/16000/1", 0}, {"G7221/16000/1", 0},
    };
    for (auto &e : engine) ASSERT_EQ(codec_set_priority(e.first, e.second), kOk);
    auto list = codec_enum();
    ASSERT_GE(list.size(), 5u);
    EXPECT_EQ(list[0].id, "iLBC/8000/1");
    EXPECT_EQ(list[1].id, "speex/8000/1");
    EXPECT_EQ(list[2].id, "G729/8000/1");
    EXPECT_EQ(list[3].id, "PCMU/8000/1");
    EXPECT_EQ(list[4].id, "PCMA/8000/1");
    for (size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].priority, list[i].priority);
    auto enabled = codec_enabled();
    ASSERT_EQ(enabled.size(), 5u);
    codec_reset_priorities();
}

TEST(CodecTable, OfferListsEnabledCodecsByPriorityAndAnswerPicksFirstCommon) {
    zktest::ReLoop loop;
    MediaConfig cfg;
    cfg.null_snd_dev = true;
    ASSERT_EQ(subsys_init(cfg, RtpConfig{}, "127.0.0.1"), kOk);
    codec_set_priority("iLBC/8000/1", 220);
    codec_set_priority("speex/8000/1", 210);
    codec_set_priority("G729", 200);
    codec_set_priority("speex/16", 0);
    codec_set_priority("speex/32", 0);
    codec_set_priority("GSM", 0);

    CallStream *a = nullptr, *b = nullptr;
    ASSERT_EQ(loop.run([&] { return stream_create(&a); }), kOk);
    ASSERT_EQ(loop.run([&] { return stream_create(&b); }), kOk);
    std::string offer, answer;
    ASSERT_EQ(loop.run([&] { return stream_make_offer(a, Dir::SendRecv, &offer); }), kOk);
    const std::string m = media_line(offer);
    EXPECT_NE(m.find(" RTP/AVP 102 97 18 0 8 101"), std::string::npos) << m;
    EXPECT_NE(offer.find("telephone-event/8000"), std::string::npos);
    EXPECT_NE(offer.find("a=fmtp:18 annexb=no"), std::string::npos);

    // The answerer prefers nothing of its own: the offer's first common codec wins.
    codec_set_priority("iLBC", 0);
    codec_set_priority("speex", 0);
    ASSERT_EQ(loop.run([&] { return stream_make_answer(b, offer, Dir::SendRecv, &answer); }), kOk);
    EXPECT_NE(media_line(answer).find(" RTP/AVP 18 101"), std::string::npos) << answer;
    EXPECT_EQ(stream_status(b), MediaStatus::Active);
    ASSERT_EQ(loop.run([&] { return stream_accept_answer(a, answer); }), kOk);
    EXPECT_EQ(stream_status(a), MediaStatus::Active);
    EXPECT_GT(stream_conf_slot(a), 0);

    // Nothing in common: no answer, and the stream reports the error.
    codec_set_priority("G729", 0);
    codec_set_priority("PCM", 0);
    CallStream *c = nullptr;
    ASSERT_EQ(loop.run([&] { return stream_create(&c); }), kOk);
    EXPECT_NE(loop.run([&] { return stream_make_answer(c, offer, Dir::SendRecv, &answer); }), kOk);
    EXPECT_EQ(stream_status(c), MediaStatus::Error);

    loop.run([&] {
        stream_destroy(a);
        stream_destroy(b);
        stream_destroy(c);
        return 0;
    });
    subsys_destroy();
}

namespace {

// A peer's offer of one codec at payload type `pt` with the fmtp given, and
// telephone events.
std::string peer_offer(int pt, const std::string &enc, const std::string &fmtp) {
    const std::string p = std::to_string(pt);
    std::string sdp = "v=0\r\no=peer 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                      "m=audio 5004 RTP/AVP " + p + " 101\r\na=rtpmap:" + p + " " + enc + "\r\n";
    if (!fmtp.empty()) sdp += "a=fmtp:" + p + " " + fmtp + "\r\n";
    return sdp + "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n";
}

// iLBC alone at 97, which is speex in our own offers.
std::string ilbc_offer(const std::string &fmtp) { return peer_offer(97, "iLBC/8000", fmtp); }

bool has_line(const std::string &sdp, const std::string &line) {
    return sdp.find(line + "\r\n") != std::string::npos;
}

// The media subsystem with the engine's codec priorities (iLBC at `ilbc`)
// and one call stream, torn down however a case ends.
struct OneStream {
    explicit OneStream(MediaConfig cfg, uint8_t ilbc = 220) {
        cfg.null_snd_dev = true;
        if (subsys_init(cfg, RtpConfig{}, "127.0.0.1") != kOk) return;
        const std::pair<const char *, uint8_t> engine[] = {
            {"G729/8000/1", 200}, {"iLBC/8000/1", ilbc}, {"speex/8000/1", 210},
            {"speex/16000/1", 0}, {"speex/32000/1", 0}, {"GSM/8000/1", 0},
        };
        for (auto &e : engine) codec_set_priority(e.first, e.second);
        up = true;
        ok = loop.run([&] { return stream_create(&s); }) == kOk;
    }
    ~OneStream() {
        loop.run([&] {
            stream_destroy(s);
            return 0;
        });
        if (up) subsys_destroy();
        codec_reset_priorities();
    }
    zktest::ReLoop loop;
    CallStream *s = nullptr;
    bool up = false, ok = false;
};

}  // namespace

// The engine's priorities put iLBC first, offered with our mode (30 ms
// unless configured otherwise); a priority of 0 takes it out of the offer.
TEST(CodecTable, OfferListsIlbcFirstWithItsMode) {
    struct Case {
        const char *name;
        unsigned ilbc_mode;   // media configuration
        uint8_t ilbc_prio;
        const char *formats;
        std::vector<const char *> lines, absent;
    } cases[] = {
        {"engine priorities", 30, 220, " RTP/AVP 102 97 18 0 8 101",
         {"a=rtpmap:102 iLBC/8000", "a=fmtp:102 mode=30", "a=rtpmap:97 speex/8000"}, {}},
        {"configured for 20 ms", 20, 220, " RTP/AVP 102 97 18 0 8 101", {"a=fmtp:102 mode=20"}, {"mode=30"}},
        {"iLBC at priority 0", 30, 0, " RTP/AVP 97 18 0 8 101", {"a=rtpmap:97 speex/8000"}, {"iLBC", "mode="}},
    };
    for (auto &c : cases) {
        MediaConfig cfg;
        cfg.ilbc_mode = c.ilbc_mode;
        OneStream m(cfg, c.ilbc_prio);
        ASSERT_TRUE(m.ok) << c.name;
        std::string offer;
        EXPECT_EQ(m.loop.run([&] { return stream_make_offer(m.s, Dir::SendRecv, &offer); }), kOk) << c.name;
        const std::string ml = media_line(offer);
        EXPECT_EQ(ml.substr(ml.find(" RTP/AVP")), c.formats) << c.name;
        for (auto *l : c.lines) EXPECT_TRUE(has_line(offer, l)) << c.name << ": " << l << "\n" << offer;
        for (auto *l : c.absent) EXPECT_EQ(offer.find(l), std::string::npos) << c.name << ": " << l;
    }
}

// Answering, we take the offerer's iLBC mode: mode=20 is answered mode=20,
// and an offer without a mode means 30 ms (RFC 3952), answered mode=30. The
// answer keeps the offer's payload number.
TEST(CodecTable, IlbcAnswerTakesTheOfferedMode) {
    struct Case {
        const char *offer_fmtp;
        unsigned ilbc_mode;   // ours, for offers
        const char *answer_fmtp;
    } cases[] = {
        {"mode=20", 30, "a=fmtp:97 mode=20"},
        {"mode=30", 30, "a=fmtp:97 mode=30"},
        {"", 30, "a=fmtp:97 mode=30"},
        {"", 20, "a=fmtp:97 mode=30"},
        {"maxptime=60; MODE=20", 30, "a=fmtp:97 mode=20"},
        {"mode=0", 30, "a=fmtp:97 mode=30"},
    };
    for (auto &c : cases) {
        MediaConfig cfg;
        cfg.ilbc_mode = c.ilbc_mode;
        OneStream m(cfg);
        ASSERT_TRUE(m.ok) << c.offer_fmtp;
        std::string answer;
        ASSERT_EQ(m.loop.run([&] { return stream_make_answer(m.s, ilbc_offer(c.offer_fmtp), Dir::SendRecv, &answer); }),
                  kOk)
            << c.offer_fmtp;
        EXPECT_NE(media_line(answer).find(" RTP/AVP 97 101"), std::string::npos) << answer;
        EXPECT_TRUE(has_line(answer, "a=rtpmap:97 iLBC/8000")) << answer;
        EXPECT_TRUE(has_line(answer, c.answer_fmtp)) << c.offer_fmtp << " -> " << answer;
        EXPECT_EQ(stream_status(m.s), MediaStatus::Active);
    }
}

// Our new offer within a call (hold, resume) keeps the call's payload
// numbers and iLBC's mode; a codec of ours whose number the peer gave to
// another codec moves to a free dynamic number.
TEST(CodecTable, NewOfferInACallKeepsItsPayloadNumbersAndMode) {
    struct Case {
        int pt;
        const char *enc, *fmtp;
        const char *formats;
        std::vector<const char *> lines;
    } cases[] = {
        {97, "iLBC/8000", "mode=20", " RTP/AVP 97 96 18 0 8 101",
         {"a=rtpmap:97 iLBC/8000", "a=fmtp:97 mode=20", "a=rtpmap:96 speex/8000"}},
        {97, "iLBC/8000", "mode=30", " RTP/AVP 97 96 18 0 8 101", {"a=rtpmap:97 iLBC/8000", "a=fmtp:97 mode=30"}},
        {102, "iLBC/8000", "", " RTP/AVP 102 97 18 0 8 101", {"a=fmtp:102 mode=30", "a=rtpmap:97 speex/8000"}},
        {110, "speex/8000", "", " RTP/AVP 102 110 18 0 8 101", {"a=rtpmap:110 speex/8000", "a=fmtp:102 mode=30"}},
        {0, "PCMU/8000", "", " RTP/AVP 102 97 18 0 8 101", {"a=rtpmap:0 PCMU/8000"}},
    };
    for (auto &c : cases) {
        const std::string name = std::string(c.enc) + " at " + std::to_string(c.pt) + " " + c.fmtp;
        OneStream m(MediaConfig{});
        ASSERT_TRUE(m.ok) << name;
        std::string answer, offer;
        ASSERT_EQ(m.loop.run([&] { return stream_make_answer(m.s, peer_offer(c.pt, c.enc, c.fmtp), Dir::SendRecv, &answer); }),
                  kOk)
            << name;
        ASSERT_EQ(m.loop.run([&] { return stream_make_offer(m.s, Dir::SendOnly, &offer); }), kOk) << name;
        const std::string ml = media_line(offer);
        EXPECT_EQ(ml.substr(ml.find(" RTP/AVP")), c.formats) << name;
        for (auto *l : c.lines) EXPECT_TRUE(has_line(offer, l)) << name << ": " << l << "\n" << offer;
        // The peer's answer in its own numbers is accepted: the call holds.
        const std::string peer_answer = peer_offer(c.pt, c.enc, c.fmtp) + "a=recvonly\r\n";
        ASSERT_EQ(m.loop.run([&] { return stream_accept_answer(m.s, peer_answer); }), kOk) << name;
        EXPECT_EQ(stream_status(m.s), MediaStatus::LocalHold) << name;
    }
}

// A static payload type that no a=rtpmap line names is the codec of RFC
// 3551's table, in an offer we answer and in the answer to our offer; an
// a=rtpmap line for the type still says what it is.
TEST(CodecTable, StaticPayloadTypesWithoutRtpmapAreReadFromTheTable) {
    auto sdp = [](const std::string &formats, const std::string &lines) {
        return "v=0\r\no=peer 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
               "m=audio 5004 RTP/AVP " + formats + "\r\n" + lines + "a=rtpmap:101 telephone-event/8000\r\n";
    };
    struct Case {
        const char *formats;
        const char *lines;
        const char *answer_formats;   // our answer's, null: nothing in common
        const char *answer_rtpmap;
    } cases[] = {
        {"0 101", "", " RTP/AVP 0 101", "a=rtpmap:0 PCMU/8000"},
        {"8 101", "", " RTP/AVP 8 101", "a=rtpmap:8 PCMA/8000"},
        {"18 101", "a=fmtp:18 annexb=yes\r\n", " RTP/AVP 18 101", "a=rtpmap:18 G729/8000"},
        // GSM (3) is not enabled by the engine, G.722 (9) not ours at all.
        {"3 9 8 0 101", "", " RTP/AVP 8 101", "a=rtpmap:8 PCMA/8000"},
        {"3 9 101", "", nullptr, nullptr},
        {"0 8", "a=rtpmap:0 PCMA/8000\r\n", " RTP/AVP 0", "a=rtpmap:0 PCMA/8000"},
        {"96 0 101", "a=rtpmap:96 speex/8000\r\n", " RTP/AVP 96 101", "a=rtpmap:96 speex/8000"},
    };
    for (auto &c : cases) {
        const std::string theirs = sdp(c.formats, c.lines);
        {
            OneStream m(MediaConfig{});
            ASSERT_TRUE(m.ok) << c.formats;
            std::string answer;
            const status_t st = m.loop.run([&] { return stream_make_answer(m.s, theirs, Dir::SendRecv, &answer); });
            if (!c.answer_formats) {
                EXPECT_NE(st, kOk) << c.formats;
                EXPECT_EQ(stream_status(m.s), MediaStatus::Error) << c.formats;
            } else {
                ASSERT_EQ(st, kOk) << c.formats;
                const std::string ml = media_line(answer);
                EXPECT_EQ(ml.substr(ml.find(" RTP/AVP")), c.answer_formats) << c.formats << "\n" << answer;
                EXPECT_TRUE(has_line(answer, c.answer_rtpmap)) << c.formats << "\n" << answer;
                EXPECT_EQ(stream_status(m.s), MediaStatus::Active) << c.formats;
            }
        }
        // The same formats as the answer to our own offer.
        OneStream m(MediaConfig{});
        ASSERT_TRUE(m.ok) << c.formats;
        std::string ours;
        ASSERT_EQ(m.loop.run([&] { return stream_make_offer(m.s, Dir::SendRecv, &ours); }), kOk);
        const status_t st = m.loop.run([&] { return stream_accept_answer(m.s, theirs); });
        EXPECT_EQ(st == kOk, c.answer_formats != nullptr) << c.formats;
        EXPECT_EQ(stream_status(m.s), c.answer_formats ? MediaStatus::Active : MediaStatus::Error) << c.formats;
    }
}

// Several iLBC frames in one payload (RFC 3952: the frame count follows from
// the length) are decoded in order: the same samples as frame by frame, and
// the tone of the frames carried on. A length of no whole frames is no payload.
TEST(CodecTable, IlbcPayloadOfSeveralFramesDecodesInOrder) {
    for (const unsigned mode : {20u, 30u}) {
        const std::string fmtp = "mode=" + std::to_string(mode);
        const CodecDesc *d = codec_find("iLBC", 8000, 1);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->make_agreed, nullptr);
        auto enc = d->make_agreed(fmtp.c_str(), fmtp.c_str());
        const unsigned n = enc->frame_samples();
        ASSERT_EQ(n, mode * 8);
        const size_t bytes = mode == 20 ? 38 : 50;
        zktest::SourcePort src(8000, n, 800, 8000);
        std::vector<uint8_t> stream;   // every frame, back to back
        std::vector<int16_t> in(n);
        for (int i = 0; i < 24; ++i) {
            src.get_frame(in.data());
            uint8_t frame[64];
            ASSERT_EQ(enc->encode(in.data(), frame, sizeof frame), bytes);
            stream.insert(stream.end(), frame, frame + bytes);
        }
        auto one_by_one = d->make_agreed(fmtp.c_str(), fmtp.c_str());
        std::vector<int16_t> want(24 * n);
        for (int i = 0; i < 24; ++i)
            ASSERT_EQ(one_by_one->decode_frames(stream.data() + i * bytes, bytes, want.data() + i * n, n), n);
        for (const size_t per_packet : {2u, 3u}) {
            auto dec = d->make_agreed(fmtp.c_str(), fmtp.c_str());
            std::vector<int16_t> got(24 * n + n, 0);
            size_t at = 0;
            for (size_t off = 0; off < stream.size(); off += per_packet * bytes)
                at += dec->decode_frames(stream.data() + off, per_packet * bytes, got.data() + at, got.size() - at);
            ASSERT_EQ(at, 24 * n) << mode << " ms, " << per_packet << " a packet";
            got.resize(at);
            EXPECT_EQ(got, want) << mode << " ms, " << per_packet << " a packet";
            // Room for fewer frames than the payload holds: only whole frames are written.
            EXPECT_EQ(dec->decode_frames(stream.data(), per_packet * bytes, got.data(), n + n / 2), n);
        }
        const std::vector<int16_t> tail(want.begin() + 8 * n, want.end());
        EXPECT_GT(zktest::tone_ratio(tail, 800, 8000), 0.7) << mode << " ms";
        EXPECT_GT(zktest::rms(tail), 1500) << mode << " ms";
        auto dec = d->make_agreed(fmtp.c_str(), fmtp.c_str());
        std::vector<int16_t> pcm(4 * n);
        for (const size_t len : {size_t{0}, bytes - 1, bytes + 1, 2 * bytes + 7})
            EXPECT_EQ(dec->decode_frames(stream.data(), len, pcm.data(), pcm.size()), 0u) << mode << " ms, " << len;
    }
}

// A peer that settled on one iLBC mode and sends the other's frames all the
// same (it answered mode=20 to our mode=30 and sends 20 ms frames): the
// payload's length tells the mode, and what arrives is decoded, one frame or
// several to a packet, lost packets concealed in the frames that came.
TEST(CodecTable, IlbcFramesOfTheOtherModeAreDecoded) {
    const CodecDesc *d = codec_find("iLBC", 8000, 1);
    ASSERT_NE(d, nullptr);
    struct Case {
        const char *ours, *theirs;   // the agreed mode comes of both fmtps
        unsigned sent;               // the mode of the frames that arrive
        size_t per_packet;
    } cases[] = {
        {"mode=30", "mode=20", 20, 1}, {"mode=30", "mode=20", 20, 2}, {"mode=20", "mode=20", 30, 1},
        {"mode=20", "mode=20", 30, 3}, {"mode=30", "mode=30", 30, 1},
    };
    for (auto &c : cases) {
        const std::string name = std::string(c.ours) + "/" + c.theirs + ", " + std::to_string(c.sent) + " ms frames, " +
                                 std::to_string(c.per_packet) + " a packet";
        const std::string fmtp = "mode=" + std::to_string(c.sent);
        auto enc = d->make_agreed(fmtp.c_str(), fmtp.c_str());
        auto dec = d->make_agreed(c.ours, c.theirs);
        const unsigned n = enc->frame_samples();
        const size_t bytes = c.sent == 20 ? 38 : 50;
        zktest::SourcePort src(8000, n, 800, 8000);
        std::vector<int16_t> in(n), heard, gap;
        std::vector<uint8_t> packet;
        for (int i = 0; i < 48; ++i) {
            src.get_frame(in.data());
            uint8_t frame[64];
            ASSERT_EQ(enc->encode(in.data(), frame, sizeof frame), bytes) << name;
            packet.insert(packet.end(), frame, frame + bytes);
            if (packet.size() < c.per_packet * bytes) continue;
            std::vector<int16_t> out(c.per_packet * n + 1);
            if (i >= 24 && i < 24 + 6) {   // lost on the way
                for (size_t f = 0; f < c.per_packet; ++f) {
                    const size_t got = dec->conceal(out.data());
                    ASSERT_EQ(got, n) << name << ": a lost frame is one of the frames that arrive";
                    gap.insert(gap.end(), out.begin(), out.begin() + got);
                }
            } else {
                ASSERT_EQ(dec->decode_frames(packet.data(), packet.size(), out.data(), out.size()), c.per_packet * n)
                    << name;
                if (i >= 12) heard.insert(heard.end(), out.begin(), out.end() - 1);
            }
            packet.clear();
        }
        EXPECT_GT(zktest::tone_ratio(heard, 800, 8000), 0.7) << name;
        EXPECT_GT(zktest::rms(heard), 1500) << name;
        EXPECT_GT(zktest::rms(gap.data(), n), 300) << name << ": the first concealed frame carries the tone on";
    }
}

class CodecRoundTrip : public ::testing::TestWithParam<const char *> {};

TEST_P(CodecRoundTrip, ToneSurvivesEncodeDecodeAndLossIsConcealed) {
    const CodecDesc *d = nullptr;
    for (auto &c : codec_table())
        if (std::string(c.id) == GetParam()) d = &c;
    ASSERT_NE(d, nullptr);
    auto codec = d->make(8);
    const unsigned n = codec->frame_samples();
    // 20 ms frames; iLBC's default mode has frames of 30 ms.
    ASSERT_EQ(n * 1000 / d->clock_rate, std::string(d->id) == "iLBC/8000/1" ? 30u : 20u);
    zktest::SourcePort src(d->clock_rate, n, 1000, 8000);
    std::vector<int16_t> in(n), out(n), all;
    uint8_t payload[1500];
    for (int i = 0; i < 50; ++i) {
        src.get_frame(in.data());
        const size_t len = codec->encode(in.data(), payload, sizeof payload);
        ASSERT_GT(len, 0u);
        ASSERT_TRUE(codec->decode(payload, len, out.data()));
        if (i >= 10) all.insert(all.end(), out.begin(), out.end());
    }
    EXPECT_GT(zktest::tone_ratio(all, 1000, d->clock_rate), 0.8) << GetParam();
    EXPECT_GT(zktest::rms(all), 2000) << GetParam();
    codec->conceal(out.data());
    EXPECT_GT(zktest::rms(out.data(), n), 100) << "a lost frame is filled, not silent";

    // Lost packets (a short burst, then two seconds of a held call), then
    // packets again: the tone comes back clean, the gap did not turn to noise.
    std::vector<int16_t> gap;
    for (int i = 0; i < 3; ++i) {
        codec->conceal(out.data());
        src.get_frame(in.data());
        const size_t len = codec->encode(in.data(), payload, sizeof payload);
        ASSERT_TRUE(codec->decode(payload, len, out.data()));
    }
    for (int i = 0; i < 100; ++i) {
        codec->conceal(out.data());
        src.get_frame(in.data());
        gap.insert(gap.end(), out.begin(), out.end());
    }
    EXPECT_LT(zktest::rms(std::vector<int16_t>(gap.end() - 20 * n, gap.end())), 1000) << GetParam();
    all.clear();
    for (int i = 0; i < 40; ++i) {
        src.get_frame(in.data());
        const size_t len = codec->encode(in.data(), payload, sizeof payload);
        ASSERT_TRUE(codec->decode(payload, len, out.data()));
        if (i >= 10) all.insert(all.end(), out.begin(), out.end());
    }
    EXPECT_GT(zktest::tone_ratio(all, 1000, d->clock_rate), 0.8) << GetParam() << " after a long loss";
    EXPECT_LT(zktest::rms(all), 12000) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(All, CodecRoundTrip,
                         ::testing::Values("speex/8000/1", "speex/16000/1", "speex/32000/1", "GSM/8000/1",
                                           "PCMU/8000/1", "PCMA/8000/1", "G729/8000/1", "iLBC/8000/1"),
                         zktest::CodecParamName{});

namespace {

// What a far end sends in the loss cases below: a steady tone (ring-back,
// a test tone, a held call's music), two tones at once, and a sweep that
// glides over the voice band like speech.
enum class Signal { Tone, TwoTones, Sweep };

const char *signal_name(Signal s) {
    switch (s) {
    case Signal::Tone: return "tone";
    case Signal::TwoTones: return "two tones";
    case Signal::Sweep: return "sweep";
    }
    return "";
}

int16_t signal_at(Signal s, uint64_t n, unsigned rate) {
    const double t = double(n) / rate;
    switch (s) {
    case Signal::Tone: return int16_t(std::lround(8000 * std::sin(2 * M_PI * 1000 * t)));
    case Signal::TwoTones:
        return int16_t(std::lround(4000 * std::sin(2 * M_PI * 440 * t) + 4000 * std::sin(2 * M_PI * 1320 * t)));
    case Signal::Sweep: {
        const double p = std::fmod(t, 2.0);   // 300 Hz up to 3100 Hz every two seconds
        return int16_t(std::lround(8000 * std::sin(2 * M_PI * (300 * p + 700 * p * p))));
    }
    }
    return 0;
}

}  // namespace

// Frames lost on the way leave the decoder out of step with the far
// encoder. A few frames later the audio must be back to what a decoder that
// lost nothing gives, and stay there: one lost frame must not spoil the rest
// of the call. Both ends are ours here, as in a call between two of us.
TEST(CodecLoss, DecoderComesBackAfterLostFrames) {
    struct Loss {
        const char *name;
        std::set<int> lost;   // frame numbers
    } losses[] = {
        {"one frame", {40}},
        {"a burst of three", {40, 41, 42}},
        {"three apart", {40, 110, 180}},
    };
    constexpr int kFrames = 300, kSettle = 15, kWindow = 10;
    for (auto &d : codec_table()) {
        for (const Signal sig : {Signal::Tone, Signal::TwoTones, Signal::Sweep}) {
            for (auto &loss : losses) {
                const std::string name = std::string(d.id) + ", " + signal_name(sig) + ", " + loss.name;
                const unsigned quality = MediaConfig{}.quality;
                auto tx = d.make(quality), clean = d.make(quality), rx = d.make(quality);
                const unsigned n = tx->frame_samples();
                std::vector<int16_t> in(n), want(n), got(n);
                uint8_t payload[1500];
                uint64_t t = 0;
                int last_loss = -1000;
                double signal = 0, error = 0, worst = 0;
                int worst_at = -1, in_window = 0;
                for (int f = 0; f < kFrames; ++f) {
                    for (auto &s : in) s = signal_at(sig, t++, d.clock_rate);
                    const size_t len = tx->encode(in.data(), payload, sizeof payload);
                    ASSERT_GT(len, 0u) << name;
                    ASSERT_EQ(clean->decode_frames(payload, len, want.data(), n), n) << name;
                    if (loss.lost.count(f)) {
                        rx->conceal(got.data());
                        last_loss = f;
                        signal = error = 0;
                        in_window = 0;
                        continue;
                    }
                    ASSERT_EQ(rx->decode_frames(payload, len, got.data(), n), n) << name;
                    if (f < last_loss + kSettle || loss.lost.count(f + 1)) continue;
                    for (unsigned i = 0; i < n; ++i) {
                        signal += double(want[i]) * want[i];
                        error += double(got[i] - want[i]) * (got[i] - want[i]);
                    }
                    if (++in_window == kWindow) {
                        if (error / signal > worst) {
                            worst = error / signal;
                            worst_at = f;
                        }
                        signal = error = 0;
                        in_window = 0;
                    }
                }
                EXPECT_LT(worst, 0.1) << name << ": the error's share of the power, worst by frame " << worst_at;
            }
        }
    }
}
