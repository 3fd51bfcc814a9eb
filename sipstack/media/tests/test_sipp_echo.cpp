// The whole stack against SIPp, which answers with the codec we offer and
// sends every RTP packet straight back: for each codec the tone we send comes
// back as the same tone.
#include "child.h"
#include "stack_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

using namespace zktest;

namespace {

const char *kOurs = "127.0.0.31";
const char *kPeer = "127.0.0.32";

struct Case {
    const char *codec;   // the only codec left enabled
    int freq;
};

class SippEcho : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        StackOptions o;
        o.addr = kOurs;
        started_ = stack_start(o) == sip::kOk;
    }
    static void TearDownTestSuite() { stack_stop(); }
    void SetUp() override { ASSERT_TRUE(started_); }

    // SIPp answering one call on a free SIP port and a free media pair.
    bool start_echo(Child &sipp, int *sip_port) {
        int mport = -1;
        for (int i = 0; i < 20 && mport < 0; ++i) {
            int p = free_udp_port(kPeer) & ~1;
            if (p > 0 && !udp_port_taken(kPeer, p) && !udp_port_taken(kPeer, p + 2)) mport = p;
        }
        *sip_port = free_udp_port(kPeer);
        const std::string log = temp_dir() + "/sipp_echo_" + std::to_string(*sip_port);
        if (!sipp.start({ZK_SIPP, "-sf", std::string(ZK_MEDIA_TESTDATA) + "/echo_uas.xml", "-i", kPeer, "-p",
                         std::to_string(*sip_port), "-mi", kPeer, "-mp", std::to_string(mport), "-rtp_echo",
                         "-m", "1", "-timeout", "120", "-nostdin", "-trace_err", "-error_file", log + ".err"},
                        log + ".log"))
            return false;
        // Calling before SIPp has its socket would only cost retransmissions,
        // but a refused datagram can end the transaction early.
        return wait_for([&] { return !sipp.running() || udp_port_taken(kPeer, *sip_port); }) && sipp.running();
    }

    static bool started_;
};
bool SippEcho::started_ = false;

}  // namespace

TEST_P(SippEcho, ToneComesBackDecoded) {
    const Case c = GetParam();
    ASSERT_EQ(sip::codec_set_priority("", 0), sip::kOk);   // every codec off ...
    ASSERT_EQ(sip::codec_set_priority(c.codec, 200), sip::kOk);   // ... but this one
    auto enabled = sip::codec_enum();
    ASSERT_FALSE(enabled.empty());
    ASSERT_EQ(enabled[0].id.compare(0, strlen(c.codec), c.codec), 0);
    ASSERT_EQ(enabled.size() > 1 ? enabled[1].priority : 0, 0);

    Child sipp;
    int port = 0;
    ASSERT_TRUE(start_echo(sipp, &port));
    int call = -1;
    ASSERT_EQ(sip::call_make_call(0, "sip:echo@" + std::string(kPeer) + ":" + std::to_string(port), &call),
              sip::kOk);
    ASSERT_TRUE(wait_event("state " + std::to_string(call) + " CONFIRMED"));
    ASSERT_TRUE(wait_for([&] {
        sip::CallInfo ci;
        return sip::call_get_info(call, &ci) == sip::kOk && ci.media_status == sip::MediaStatus::Active;
    }));

    CallAudio audio;
    ASSERT_EQ(audio.attach(call, c.freq), sip::kOk);
    EXPECT_TRUE(audio.hears(c.freq)) << c.codec << ": " << audio.last();
    audio.detach();

    ASSERT_EQ(sip::call_hangup(call), sip::kOk);
    EXPECT_TRUE(wait_event("state " + std::to_string(call) + " DISCONNECTED"));
    EXPECT_EQ(sipp.wait_exit(20000), 0) << "SIPp saw the whole call";
    if (HasFailure()) {
        std::ifstream err(temp_dir() + "/sipp_echo_" + std::to_string(port) + ".err");
        std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        std::cerr << "---- SIPp errors ----\n" << text << "---- end ----\n";
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, SippEcho,
                         ::testing::Values(Case{"speex/8000", 1000}, Case{"G729", 700}, Case{"PCMU", 1200},
                                           Case{"PCMA", 900}, Case{"GSM", 600}, Case{"iLBC", 800}),
                         [](const auto &info) {
                             std::string s = info.param.codec;
                             for (auto &ch : s)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });
