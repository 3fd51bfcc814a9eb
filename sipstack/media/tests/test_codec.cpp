// The codec table and the codecs behind it.
#include "audio_util.h"
#include "reloop.h"
#include "stream.h"

#include <gtest/gtest.h>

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
    };
    for (auto &c : cases) {
        EXPECT_EQ(codec_set_priority(c.prefix, c.value), kOk) << c.prefix;
        for (auto &w : c.want) EXPECT_EQ(prio(w.first), w.second) << c.prefix << " -> " << w.first;
    }
    for (const char *absent : {"iLBC/8000/1", "G722/16000/1", "G7221/16000/1", "AMR/8000/1", "AMR-WB/16000/1",
                               "G723/8000/1", "G726-32/8000/1", "G728/8000/1"}) {
        EXPECT_EQ(codec_set_priority(absent, 0), kOk) << absent;
        for (auto &c : codec_enum()) EXPECT_NE(c.id, absent);
    }
    codec_reset_priorities();
}

TEST(CodecTable, EnginePrioritiesGiveSpeexThenG729ThenTheRest) {
    codec_reset_priorities();
    const std::pair<const char *, uint8_t> engine[] = {
        {"G729/8000/1", 200}, {"iLBC/8000/1", 220}, {"speex/8000/1", 210}, {"speex/16000/1", 0},
        {"speex/32000/1", 0}, {"GSM/8000/1", 0}, {"G722/16000/1", 0}, {"G7221/16000/1", 0},
    };
    for (auto &e : engine) ASSERT_EQ(codec_set_priority(e.first, e.second), kOk);
    auto list = codec_enum();
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0].id, "speex/8000/1");
    EXPECT_EQ(list[1].id, "G729/8000/1");
    EXPECT_EQ(list[2].id, "PCMU/8000/1");
    EXPECT_EQ(list[3].id, "PCMA/8000/1");
    for (size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].priority, list[i].priority);
    auto enabled = codec_enabled();
    ASSERT_EQ(enabled.size(), 4u);
    codec_reset_priorities();
}

TEST(CodecTable, OfferListsEnabledCodecsByPriorityAndAnswerPicksFirstCommon) {
    zktest::ReLoop loop;
    MediaConfig cfg;
    cfg.null_snd_dev = true;
    ASSERT_EQ(subsys_init(cfg, RtpConfig{}, "127.0.0.1"), kOk);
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
    EXPECT_NE(m.find(" RTP/AVP 97 18 0 8 101"), std::string::npos) << m;
    EXPECT_NE(offer.find("telephone-event/8000"), std::string::npos);
    EXPECT_NE(offer.find("a=fmtp:18 annexb=no"), std::string::npos);

    // The answerer prefers nothing of its own: the offer's first common codec wins.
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

class CodecRoundTrip : public ::testing::TestWithParam<const char *> {};

TEST_P(CodecRoundTrip, ToneSurvivesEncodeDecodeAndLossIsConcealed) {
    const CodecDesc *d = nullptr;
    for (auto &c : codec_table())
        if (std::string(c.id) == GetParam()) d = &c;
    ASSERT_NE(d, nullptr);
    auto codec = d->make(8);
    const unsigned n = codec->frame_samples();
    ASSERT_EQ(n, d->clock_rate / 50);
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
                                           "PCMU/8000/1", "PCMA/8000/1", "G729/8000/1"),
                         [](const auto &info) {
                             std::string s = info.param;
                             for (auto &ch : s)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });
