// Calls against SIPp as the far end, states reported in order.
#include "peers.h"

#include <gtest/gtest.h>

#include <strings.h>

using namespace zktest;
using sip::InvState;

namespace {

const char *kAddr = "127.0.0.22";

class Calls : public ::testing::Test {
protected:
    Process sipp;
    int port = 0;

    void start_sipp(const std::vector<std::string> &scenario_args)
    {
        port = free_udp_port(kAddr);
        // In the foreground (no -bg), so that we keep its PID.
        std::vector<std::string> argv = {ZK_SIPP, "-i", kAddr, "-p", std::to_string(port), "-m", "1",
                                         "-nostdin", "-trace_err",
                                         "-error_file", temp_dir() + "/sipp_err.log"};
        argv.insert(argv.end(), scenario_args.begin(), scenario_args.end());
        ASSERT_TRUE(sipp.start(argv, temp_dir() + "/sipp.log"));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(sipp.running());
    }
    // The id of the first incoming call, or -1 when none arrived in time.
    int first_incoming_call()
    {
        if (!wait_for([&] {
                std::lock_guard<std::mutex> lk(events->mu);
                return !events->incoming.empty();
            }))
            return -1;
        std::lock_guard<std::mutex> lk(events->mu);
        return events->incoming[0];
    }
    std::string peer_uri(const std::string &user) const
    {
        return "sip:" + user + "@" + kAddr + ":" + std::to_string(port);
    }
    void SetUp() override
    {
        ASSERT_EQ(sip::kOk, start_stack());
        events->clear();
    }
    void TearDown() override
    {
        stop_stack();
        sipp.stop();
    }
};

}  // namespace

TEST_F(Calls, OutgoingCallRunsThroughTheStatesAndEndsWithOurBye)
{
    start_sipp({"-sn", "uas"});
    int call = -1;
    ASSERT_EQ(sip::kOk, sip::call_make_call(0, peer_uri("1234"), &call));
    ASSERT_TRUE(wait_for([&] {
        auto s = events->states_of(call);
        return !s.empty() && s.back() == InvState::Confirmed;
    }));
    EXPECT_TRUE(sip::call_is_active(call));
    EXPECT_EQ(1u, sip::call_get_count());
    sip::CallInfo ci;
    ASSERT_EQ(sip::kOk, sip::call_get_info(call, &ci));
    EXPECT_EQ(sip::MediaStatus::Active, ci.media_status);
    EXPECT_EQ(sip::Role::Caller, ci.role);
    ASSERT_EQ(sip::kOk, sip::call_hangup(call));
    EXPECT_EQ(0, sipp.wait_exit(20000));
    auto s = events->states_of(call);
    std::vector<InvState> want = {InvState::Calling, InvState::Early, InvState::Connecting,
                                  InvState::Confirmed, InvState::Disconnected};
    EXPECT_EQ(want, s);
    EXPECT_FALSE(sip::call_is_active(call));
}

TEST_F(Calls, PeerByeDisconnectsTheCall)
{
    start_sipp({"-sf", std::string(ZK_SIPSTACK_TESTDATA) + "/uas_bye.xml"});
    int call = -1;
    ASSERT_EQ(sip::kOk, sip::call_make_call(0, peer_uri("1234"), &call));
    ASSERT_TRUE(wait_for([&] {
        auto s = events->states_of(call);
        return !s.empty() && s.back() == InvState::Disconnected;
    }));
    auto s = events->states_of(call);
    std::vector<InvState> want = {InvState::Calling, InvState::Early, InvState::Connecting,
                                  InvState::Confirmed, InvState::Disconnected};
    EXPECT_EQ(want, s);
    EXPECT_EQ(0, sipp.wait_exit(20000));
}

TEST_F(Calls, IncomingCallIsAnsweredAndTheCallerHangsUp)
{
    start_sipp({"-sn", "uac", "-d", "500", "-s", "0001",
                std::string("127.0.0.1:") + std::to_string(sip::transport_local_port())});
    const int call = first_incoming_call();
    ASSERT_NE(-1, call);
    sip::CallInfo ci;
    ASSERT_EQ(sip::kOk, sip::call_get_info(call, &ci));
    EXPECT_EQ(InvState::Incoming, ci.state);
    EXPECT_EQ(std::string::npos, ci.remote_info.find("tag="));
    EXPECT_NE(std::string::npos, ci.remote_info.find("<sip:"));
    ASSERT_EQ(sip::kOk, sip::call_answer(call, 200));
    ASSERT_TRUE(wait_for([&] {
        auto s = events->states_of(call);
        return !s.empty() && s.back() == InvState::Disconnected;
    }));
    std::vector<InvState> want = {InvState::Incoming, InvState::Connecting, InvState::Confirmed,
                                  InvState::Disconnected};
    EXPECT_EQ(want, events->states_of(call));
    EXPECT_EQ(0, sipp.wait_exit(20000));
}

TEST_F(Calls, EarlyOutgoingCallIsCancelled)
{
    start_sipp({"-sf", std::string(ZK_SIPSTACK_TESTDATA) + "/uas_ring_cancel.xml"});
    int call = -1;
    ASSERT_EQ(sip::kOk, sip::call_make_call(0, peer_uri("1234"), &call));
    ASSERT_TRUE(wait_for([&] {
        auto s = events->states_of(call);
        return !s.empty() && s.back() == InvState::Early;
    }));
    ASSERT_EQ(sip::kOk, sip::call_hangup(call));
    std::vector<InvState> want = {InvState::Calling, InvState::Early, InvState::Disconnected};
    EXPECT_EQ(want, events->states_of(call));
    EXPECT_FALSE(sip::call_is_active(call));
    // The peer saw CANCEL, answered 487 and got its ACK.
    EXPECT_EQ(0, sipp.wait_exit(30000));
}

TEST_F(Calls, IncomingCallCancelledByThePeerIsMissed)
{
    start_sipp({"-sf", std::string(ZK_SIPSTACK_TESTDATA) + "/uac_cancel.xml", "-s", "0001",
                std::string("127.0.0.1:") + std::to_string(sip::transport_local_port())});
    const int call = first_incoming_call();
    ASSERT_NE(-1, call);
    sip::CallInfo ci;
    ASSERT_EQ(sip::kOk, sip::call_get_info(call, &ci));
    EXPECT_EQ("\"Early Bird\" <sip:caller@" + std::string(kAddr) + ":" + std::to_string(port) + ">",
              ci.remote_info);
    ASSERT_TRUE(wait_for([&] {
        auto s = events->states_of(call);
        return !s.empty() && s.back() == InvState::Disconnected;
    }));
    std::vector<InvState> want = {InvState::Incoming, InvState::Disconnected};
    EXPECT_EQ(want, events->states_of(call));
    {
        std::lock_guard<std::mutex> lk(events->mu);
        ASSERT_EQ(1u, events->disconnect_status.size());
        EXPECT_EQ(487, events->disconnect_status[0].second);
    }
    EXPECT_FALSE(sip::call_is_active(call));
    EXPECT_EQ(0u, sip::call_get_count());
    EXPECT_EQ(0, sipp.wait_exit(30000));
}

TEST_F(Calls, HoldAndResumeReachThePeerAsSendonlyThenSendrecv)
{
    start_sipp({"-sf", std::string(ZK_SIPSTACK_TESTDATA) + "/uas_hold.xml"});
    int call = -1;
    ASSERT_EQ(sip::kOk, sip::call_make_call(0, peer_uri("1234"), &call));
    ASSERT_TRUE(wait_for([&] {
        auto s = events->states_of(call);
        return !s.empty() && s.back() == InvState::Confirmed;
    }));
    auto media_now = [&] {
        sip::CallInfo ci;
        sip::call_get_info(call, &ci);
        return ci.media_status;
    };
    EXPECT_EQ(sip::MediaStatus::Active, media_now());
    ASSERT_EQ(sip::kOk, sip::call_set_hold(call));
    ASSERT_TRUE(wait_for([&] { return media_now() == sip::MediaStatus::LocalHold; }));
    ASSERT_EQ(sip::kOk, sip::call_reinvite(call, true));
    ASSERT_TRUE(wait_for([&] { return media_now() == sip::MediaStatus::Active; }));
    // Hold and resume do not change the invite state.
    std::vector<InvState> want = {InvState::Calling, InvState::Connecting, InvState::Confirmed};
    EXPECT_EQ(want, events->states_of(call));
    ASSERT_EQ(sip::kOk, sip::call_hangup(call));
    // SIPp fails the call (exit status 1) if either re-INVITE lacked its attribute.
    EXPECT_EQ(0, sipp.wait_exit(30000));
}

// iLBC on the wire, against a peer written by hand on a UDP socket: what our
// INVITE offers, what we answer, and the frames our RTP then carries.
namespace {

// The engine's priorities: iLBC, narrow-band Speex, G.729, then G.711.
void engine_priorities()
{
    const std::pair<const char *, uint8_t> engine[] = {
        {"G729/8000/1", 200}, {"iLBC/8000/1", 220}, {"speex/8000/1", 210},
        {"speex/16000/1", 0}, {"speex/32000/1", 0}, {"GSM/8000/1", 0},
    };
    for (auto &e : engine)
        sip::codec_set_priority(e.first, e.second);
}

// Every header line of `msg` named `name`, each with its CRLF.
std::string header_lines(const std::string &msg, const std::string &name)
{
    std::string out;
    const std::string head = msg.substr(0, msg.find("\r\n\r\n") + 2);
    for (size_t pos = head.find("\r\n") + 2; pos < head.size();) {
        size_t end = head.find("\r\n", pos);
        std::string line = head.substr(pos, end - pos);
        if (strncasecmp(line.c_str(), (name + ":").c_str(), name.size() + 1) == 0)
            out += line + "\r\n";
        pos = end + 2;
    }
    return out;
}

std::string body_of(const std::string &msg)
{
    size_t p = msg.find("\r\n\r\n");
    return p == std::string::npos ? std::string() : msg.substr(p + 4);
}

bool has_line(const std::string &sdp, const std::string &line)
{
    return sdp.find(line + "\r\n") != std::string::npos;
}

std::string media_formats(const std::string &sdp)
{
    size_t m = sdp.find("m=audio ");
    if (m == std::string::npos)
        return {};
    size_t p = sdp.find(" RTP/AVP ", m);
    return sdp.substr(p + 9, sdp.find("\r\n", m) - p - 9);
}

// The peer's SDP: iLBC at payload type `pt` with an fmtp line when one is
// given, telephone events, media on `rtp_port`.
std::string peer_sdp(int rtp_port, int pt, const std::string &enc, const std::string &fmtp)
{
    const std::string p = std::to_string(pt);
    std::string sdp = "v=0\r\no=peer 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                      "m=audio " + std::to_string(rtp_port) + " RTP/AVP " + p + " 101\r\n"
                      "a=rtpmap:" + p + " " + enc + "\r\n";
    if (!fmtp.empty())
        sdp += "a=fmtp:" + p + " " + fmtp + "\r\n";
    return sdp + "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n";
}

// The first message on `u` that starts with `start`, skipping others
// (retransmissions, provisional answers); "" when none came.
std::string recv_starting(UdpPeer &u, const std::string &start)
{
    for (int i = 0; i < 20; ++i) {
        std::string m = u.recv();
        if (m.empty())
            return {};
        if (m.rfind(start, 0) == 0)
            return m;
    }
    return {};
}

struct RtpPacket {
    int pt;
    uint16_t seq;
    uint32_t ts;
    size_t payload;
};

std::vector<RtpPacket> recv_rtp(UdpPeer &u, size_t count)
{
    std::vector<RtpPacket> out;
    for (size_t i = 0; i < count * 3 && out.size() < count; ++i) {
        std::string p = u.recv();
        if (p.empty())
            break;
        if (p.size() < 12 || (uint8_t(p[0]) >> 6) != 2)
            continue;
        auto b = [&](int k) { return uint32_t(uint8_t(p[k])); };
        out.push_back({int(b(1) & 0x7f), uint16_t(b(2) << 8 | b(3)), b(4) << 24 | b(5) << 16 | b(6) << 8 | b(7),
                       p.size() - 12});
    }
    return out;
}

// The packets carry frames of `payload` bytes, one per packet, timestamps
// `step` apart, in sequence.
void expect_frames(const std::vector<RtpPacket> &rtp, int pt, size_t payload, uint32_t step, const char *name)
{
    ASSERT_GE(rtp.size(), 6u) << name;
    for (size_t i = 0; i < rtp.size(); ++i) {
        EXPECT_EQ(pt, rtp[i].pt) << name << " packet " << i;
        EXPECT_EQ(payload, rtp[i].payload) << name << " packet " << i;
        if (i) {
            EXPECT_EQ(step, rtp[i].ts - rtp[i - 1].ts) << name << " packet " << i;
            EXPECT_EQ(uint16_t(rtp[i - 1].seq + 1), rtp[i].seq) << name << " packet " << i;
        }
    }
}

// Our BYE, answered 200 by the peer, so that the stack stops without waiting.
void hang_up(UdpPeer &peer, int call)
{
    ASSERT_EQ(sip::kOk, sip::call_hangup(call));
    const std::string bye = recv_starting(peer, "BYE ");
    ASSERT_FALSE(bye.empty());
    peer.send_to(int(sip::transport_local_port()),
                 "SIP/2.0 200 OK\r\n" + header_lines(bye, "Via") + header_lines(bye, "From") +
                     header_lines(bye, "To") + header_lines(bye, "Call-ID") + header_lines(bye, "CSeq") +
                     "Content-Length: 0\r\n\r\n");
}

sip::MediaConfig media_with_ilbc_mode(unsigned mode)
{
    sip::MediaConfig m;
    m.no_vad = true;   // a packet every frame, silence or not
    m.ilbc_mode = mode;
    return m;
}

}  // namespace

// Our INVITE offers iLBC first, in our mode; the mode both sides then use is
// the lower bandwidth of offer and answer (RFC 3952): 20 ms frames (38 bytes,
// 160 samples a packet) only when both say mode=20, else 30 ms frames (50
// bytes, 240 samples a packet, sent every tick and a half).
TEST(IlbcCalls, OurOfferListsIlbcFirstAndTheAnswerSettlesTheFrames)
{
    struct Case {
        const char *name;
        unsigned our_mode;
        const char *offer_fmtp;
        const char *answer_fmtp;
        size_t payload;
        uint32_t step;
    } cases[] = {
        {"answered mode=30", 30, "a=fmtp:102 mode=30", "mode=30", 50, 240},
        {"answered mode=20", 30, "a=fmtp:102 mode=30", "mode=20", 50, 240},
        {"answered without a mode", 30, "a=fmtp:102 mode=30", "", 50, 240},
        {"both say mode=20", 20, "a=fmtp:102 mode=20", "mode=20", 38, 160},
        {"we say 20, the answer nothing", 20, "a=fmtp:102 mode=20", "", 50, 240},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const sip::MediaConfig media = media_with_ilbc_mode(c.our_mode);
        ASSERT_EQ(sip::kOk, start_stack(0, nullptr, &media));
        engine_priorities();
        UdpPeer peer, rtp;
        int call = -1;
        ASSERT_EQ(sip::kOk, sip::call_make_call(0, "sip:peer@127.0.0.1:" + std::to_string(peer.port), &call));
        const std::string invite = recv_starting(peer, "INVITE ");
        ASSERT_FALSE(invite.empty());
        const std::string offer = body_of(invite);
        EXPECT_EQ("102 97 18 0 8 101", media_formats(offer)) << offer;
        EXPECT_TRUE(has_line(offer, "a=rtpmap:102 iLBC/8000")) << offer;
        EXPECT_TRUE(has_line(offer, c.offer_fmtp)) << offer;

        const std::string sdp = peer_sdp(rtp.port, 102, "iLBC/8000", c.answer_fmtp);
        std::string to = header_lines(invite, "To");
        to.insert(to.size() - 2, ";tag=peer1");
        peer.send_to(int(sip::transport_local_port()),
                     "SIP/2.0 200 OK\r\n" + header_lines(invite, "Via") + header_lines(invite, "From") + to +
                         header_lines(invite, "Call-ID") + header_lines(invite, "CSeq") +
                         "Contact: <sip:peer@127.0.0.1:" + std::to_string(peer.port) + ">\r\n"
                         "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) +
                         "\r\n\r\n" + sdp);
        EXPECT_FALSE(recv_starting(peer, "ACK ").empty());
        expect_frames(recv_rtp(rtp, 8), 102, c.payload, c.step, c.name);
        hang_up(peer, call);
        stop_stack();
    }
}

// An offer of iLBC alone is a common codec (answered 200 with iLBC in the
// offer's payload number and the offer's mode), unless iLBC is switched off;
// one of nothing we have is refused with 488 before the call is announced.
TEST(IlbcCalls, IlbcOfferIsAnsweredWithItsModeAndOthersRefused)
{
    struct Case {
        const char *name;
        const char *enc;
        const char *offer_fmtp;
        bool ilbc_on;
        unsigned code;
        const char *answer_fmtp;
        size_t payload;
        uint32_t step;
    } cases[] = {
        {"iLBC mode=20", "iLBC/8000", "mode=20", true, 200, "a=fmtp:97 mode=20", 38, 160},
        {"iLBC mode=30", "iLBC/8000", "mode=30", true, 200, "a=fmtp:97 mode=30", 50, 240},
        {"iLBC without a mode", "iLBC/8000", "", true, 200, "a=fmtp:97 mode=30", 50, 240},
        {"iLBC switched off", "iLBC/8000", "mode=30", false, 488, nullptr, 0, 0},
        {"AMR", "AMR/8000", "", true, 488, nullptr, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const sip::MediaConfig media = media_with_ilbc_mode(30);
        ASSERT_EQ(sip::kOk, start_stack(0, nullptr, &media));
        events->clear();
        engine_priorities();
        if (!c.ilbc_on)
            sip::codec_set_priority("iLBC/8000/1", 0);
        UdpPeer caller, rtp;
        const std::string port = std::to_string(sip::transport_local_port());
        const std::string callid = std::string("ilbc-") + std::to_string(&c - cases);
        const std::string dialog = "From: <sip:caller@127.0.0.1>;tag=c1\r\n"
                                   "Call-ID: " + callid + "\r\nMax-Forwards: 70\r\n";
        const std::string sdp = peer_sdp(rtp.port, 97, c.enc, c.offer_fmtp);
        caller.send_to(int(sip::transport_local_port()),
                       "INVITE sip:me@127.0.0.1:" + port + " SIP/2.0\r\n"
                       "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(caller.port) + ";branch=z9hG4bK" + callid +
                       "\r\n" + dialog + "To: <sip:me@127.0.0.1>\r\nCSeq: 1 INVITE\r\n"
                       "Contact: <sip:caller@127.0.0.1:" + std::to_string(caller.port) + ">\r\n"
                       "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) +
                       "\r\n\r\n" + sdp);
        if (c.code == 488) {
            EXPECT_FALSE(recv_starting(caller, "SIP/2.0 488").empty());
            std::lock_guard<std::mutex> lk(events->mu);
            EXPECT_TRUE(events->incoming.empty());
        } else {
            int call = -1;
            ASSERT_TRUE(wait_for([&] {
                std::lock_guard<std::mutex> lk(events->mu);
                if (events->incoming.empty())
                    return false;
                call = events->incoming[0];
                return true;
            }));
            ASSERT_EQ(sip::kOk, sip::call_answer(call, 200));
            const std::string ok = recv_starting(caller, "SIP/2.0 200");
            ASSERT_FALSE(ok.empty());
            const std::string answer = body_of(ok);
            EXPECT_EQ("97 101", media_formats(answer)) << answer;
            EXPECT_TRUE(has_line(answer, "a=rtpmap:97 iLBC/8000")) << answer;
            EXPECT_TRUE(has_line(answer, c.answer_fmtp)) << answer;
            caller.send_to(int(sip::transport_local_port()),
                           "ACK sip:me@127.0.0.1:" + port + " SIP/2.0\r\n"
                           "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(caller.port) + ";branch=z9hG4bK" +
                           callid + "ack\r\n" + dialog + header_lines(ok, "To") + "CSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n");
            expect_frames(recv_rtp(rtp, 8), 97, c.payload, c.step, c.name);
            hang_up(caller, call);
        }
        stop_stack();
    }
}
