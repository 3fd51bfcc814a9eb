// Two instances of the stack calling each other: this process and a second
// one (the stack is one per process) driven over its stdin and stdout.
// A tone on one side is heard on the other, hold stops what the holder
// would hear, and digits arrive on the far side as telephone events.
#include "child.h"
#include "stack_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

using namespace zktest;

namespace {

const char *kOurs = "127.0.0.33";
const char *kPeer = "127.0.0.34";
constexpr int kOurTone = 1000, kPeerTone = 600;

class TwoStacks : public ::testing::Test {
protected:
    void SetUp() override {
        StackOptions o;
        o.addr = kOurs;
        ASSERT_EQ(stack_start(o), sip::kOk);
        ASSERT_TRUE(peer.start({ZK_MEDIA_PEER}, temp_dir() + "/sipmedia_peer.log", true));
        peer.send(std::string("start ") + kPeer);
        const std::string ready = peer.expect("ready ");
        ASSERT_NE(ready, "<timeout>") << "the second instance did not start";
        peer_port = std::stoi(ready);
    }
    void TearDown() override {
        audio.detach();
        peer.send("quit");
        EXPECT_TRUE(wait_for([&] { return !peer.seen("bye").empty(); })) << "the second instance stops cleanly";
        // A sanitizer's report in the second instance shows in its exit status.
        EXPECT_EQ(peer.wait_exit(20000), 0);
        peer.stop();
        stack_stop();
        if (HasFailure()) {
            // The second instance's own log, for whoever reads the failure.
            std::ifstream log(temp_dir() + "/sipmedia_peer.log");
            std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            std::cerr << "---- second instance ----\n" << text << "---- end ----\n";
        }
    }

    // We call the peer, which answers at once; `peer_call` is its id of the call.
    void connect() {
        ASSERT_EQ(sip::call_make_call(0, "sip:peer@" + std::string(kPeer) + ":" + std::to_string(peer_port), &call),
                  sip::kOk);
        ASSERT_TRUE(wait_event("state " + std::to_string(call) + " CONFIRMED"));
        const std::string inc = peer.expect("incoming ");
        ASSERT_NE(inc, "<timeout>");
        peer_call = std::stoi(inc);
        ASSERT_TRUE(our_media(sip::MediaStatus::Active));
        ASSERT_TRUE(peer_media(sip::MediaStatus::Active, 1));
    }
    bool our_media(sip::MediaStatus want) {
        return wait_for([&] {
            sip::CallInfo ci;
            return sip::call_get_info(call, &ci) == sip::kOk && ci.media_status == want;
        });
    }
    // The peer has reported `want` for its call at least `times` times.
    bool peer_media(sip::MediaStatus want, int times) {
        const std::string line = std::to_string(peer_call) + " " + std::to_string(static_cast<int>(want));
        return wait_for([&] {
            auto v = peer.seen("media ");
            return std::count(v.begin(), v.end(), line) >= times;
        });
    }
    std::string peer_cmd(const std::string &cmd, const std::string &reply) {
        peer.send(cmd);
        return peer.expect(reply);
    }
    // Whether the peer hears our tone, or nothing; the reply ends with what
    // its last window held.
    std::string peer_hears() { return peer_cmd("hears " + std::to_string(kOurTone), "hears "); }
    std::string peer_silent() { return peer_cmd("silent", "silent "); }

    Child peer;
    int peer_port = 0, call = -1, peer_call = -1;
    CallAudio audio;
};

}  // namespace

TEST_F(TwoStacks, ToneCrossesBothWaysAndHoldStopsWhatTheHolderHears) {
    connect();
    ASSERT_EQ(audio.attach(call, kOurTone), sip::kOk);
    ASSERT_EQ(peer_cmd("attach " + std::to_string(peer_call) + " " + std::to_string(kPeerTone), "attached "), "0");

    EXPECT_EQ(peer_hears().substr(0, 4), "yes ") << "our tone reaches the peer";
    EXPECT_TRUE(audio.hears(kPeerTone)) << audio.last();

    // We hold: we still send, the peer no longer does.
    ASSERT_EQ(sip::call_set_hold(call), sip::kOk);
    ASSERT_TRUE(our_media(sip::MediaStatus::LocalHold));
    ASSERT_TRUE(peer_media(sip::MediaStatus::RemoteHold, 1));
    EXPECT_TRUE(audio.hears_nothing()) << "nothing comes in while we hold: " << audio.last();
    EXPECT_EQ(peer_hears().substr(0, 4), "yes ") << "the held peer still hears us";

    ASSERT_EQ(sip::call_reinvite(call, true), sip::kOk);
    ASSERT_TRUE(our_media(sip::MediaStatus::Active));
    ASSERT_TRUE(peer_media(sip::MediaStatus::Active, 2));
    EXPECT_TRUE(audio.hears(kPeerTone)) << audio.last();

    // The peer holds: now it is the one that hears nothing.
    ASSERT_EQ(peer_cmd("hold " + std::to_string(peer_call), "done hold "), "0");
    ASSERT_TRUE(our_media(sip::MediaStatus::RemoteHold));
    ASSERT_TRUE(peer_media(sip::MediaStatus::LocalHold, 1));
    EXPECT_EQ(peer_silent().substr(0, 4), "yes ") << "nothing reaches the peer while it holds";
    EXPECT_TRUE(audio.hears(kPeerTone)) << audio.last();

    // The peer ends the call.
    ASSERT_EQ(peer_cmd("hangup " + std::to_string(peer_call), "done hangup "), "0");
    EXPECT_TRUE(wait_event("state " + std::to_string(call) + " DISCONNECTED"));
}

namespace {
// Payload sizes of the RTP packets this process sends.
std::mutex g_sizes_mu;
std::map<size_t, int> g_sizes;
size_t count_payload(const uint8_t *, size_t len, uint8_t *, size_t) {
    std::lock_guard<std::mutex> lk(g_sizes_mu);
    if (len > 12) ++g_sizes[len - 12];
    return 0;   // sent as it is
}
}  // namespace

// With the engine's priorities our offer puts iLBC first; the peer (its own
// table, iLBC enabled) takes it, both settle on 30 ms frames, and a tone
// crosses each way.
TEST_F(TwoStacks, IlbcCallCarriesToneBothWaysIn30msFrames) {
    const std::pair<const char *, uint8_t> engine[] = {
        {"G729/8000/1", 200}, {"iLBC/8000/1", 220}, {"speex/8000/1", 210},
        {"speex/16000/1", 0}, {"speex/32000/1", 0}, {"GSM/8000/1", 0},
    };
    for (auto &e : engine) ASSERT_EQ(sip::codec_set_priority(e.first, e.second), sip::kOk);
    sip::Hooks h;
    h.rtp_tx = count_payload;
    sip::set_hooks(h);
    connect();
    ASSERT_EQ(audio.attach(call, kOurTone), sip::kOk);
    ASSERT_EQ(peer_cmd("attach " + std::to_string(peer_call) + " " + std::to_string(kPeerTone), "attached "), "0");
    EXPECT_EQ(peer_hears().substr(0, 4), "yes ") << "our tone reaches the peer";
    EXPECT_TRUE(audio.hears(kPeerTone)) << audio.last();
    sip::set_hooks(sip::Hooks{});
    {
        std::lock_guard<std::mutex> lk(g_sizes_mu);
        ASSERT_FALSE(g_sizes.empty());
        EXPECT_GT(g_sizes[50], 20) << "30 ms frames of 50 bytes";
        EXPECT_EQ(g_sizes.size(), 1u) << "and nothing else";
    }
    ASSERT_EQ(sip::call_hangup(call), sip::kOk);
    EXPECT_TRUE(wait_event("state " + std::to_string(call) + " DISCONNECTED"));
}

TEST_F(TwoStacks, DtmfDigitsArriveAsTelephoneEvents) {
    connect();
    ASSERT_TRUE(tap_dtmf(call));
    const std::string sent = "159#*0D";
    ASSERT_EQ(sip::call_dial_dtmf(call, sent), sip::kOk);
    const std::string prefix = std::to_string(peer_call) + " ";
    auto peer_digits = [&] {
        std::string d;
        for (auto &l : peer.seen("dtmf "))
            if (l.compare(0, prefix.size(), prefix) == 0) d += l.substr(prefix.size());
        return d;
    };
    EXPECT_TRUE(wait_for([&] { return peer_digits().size() >= sent.size(); }));
    EXPECT_EQ(peer_digits(), sent);

    ASSERT_EQ(peer_cmd("dtmf " + std::to_string(peer_call) + " 27", "done dtmf "), "0");
    EXPECT_TRUE(wait_for([&] { return dtmf_received(call).size() >= 2; }));
    EXPECT_EQ(dtmf_received(call), "27");

    ASSERT_EQ(sip::call_hangup(call), sip::kOk);
    EXPECT_TRUE(wait_for([&] {
        auto v = peer.seen("state ");
        return std::find(v.begin(), v.end(), std::to_string(peer_call) + " DISCONNECTED") != v.end();
    }));
}
