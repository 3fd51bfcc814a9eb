// The layer seated on the real SIP stack: what leaves the stack's socket and
// what it accepts, seen from a peer made of plain UDP sockets on loopback.
#include "wait.h"

#include "obfuscation/obfuscation.h"
#include "ref_rc4.h"

#include "sipstack/ua.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Loopback addresses of this test run's own, so that the fixed envelope port
// 5070 does not collide with other tests (or other build trees' runs of this
// one) running at the same time: the peer takes a random 127.77.x.y whose
// port 5070 is free, the stack the next address.
std::string g_peer_addr, g_stack_addr;
const char *peer_addr() { return g_peer_addr.c_str(); }
const char *stack_addr() { return g_stack_addr.c_str(); }

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

class Udp {
public:
    Udp(const char *addr, uint16_t port)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        inet_pton(AF_INET, addr, &sa.sin_addr);
        ok_ = bind(fd_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
        socklen_t len = sizeof sa;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~Udp() { close(fd_); }
    bool ok() const { return ok_; }
    uint16_t port() const { return port_; }

    // Waits up to `ms` for one datagram; false on timeout.
    bool recv(Bytes *out, int ms, sockaddr_in *from = nullptr)
    {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return false;
        out->resize(65536);
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        ssize_t n = recvfrom(fd_, out->data(), out->size(), 0, reinterpret_cast<sockaddr *>(&sa),
                             &len);
        if (n < 0)
            return false;
        out->resize(size_t(n));
        if (from)
            *from = sa;
        return true;
    }
    void send(const Bytes &data, const char *addr, uint16_t port)
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        inet_pton(AF_INET, addr, &sa.sin_addr);
        sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    }

private:
    int fd_ = -1;
    bool ok_ = false;
    uint16_t port_ = 0;
};

Bytes envelope(const std::string &user, const std::string &password, const std::string &msg)
{
    Bytes d(10 + user.size());
    const uint8_t header[10] = {0x4B, 0x53, 0, 0, 0, 1, uint8_t(msg.size() >> 8),
                                uint8_t(msg.size()), 0, uint8_t(user.size())};
    memcpy(d.data(), header, 10);
    memcpy(d.data() + 10, user.data(), user.size());
    auto c = ref_rc4(password, msg);
    d.insert(d.end(), c.begin(), c.end());
    return d;
}

bool is_envelope(const Bytes &d)
{
    static const uint8_t magic[6] = {0x4B, 0x53, 0, 0, 0, 1};
    return d.size() >= 10 && memcmp(d.data(), magic, 6) == 0;
}

std::string open_envelope(const Bytes &d, const std::string &password)
{
    size_t u = d[9];
    std::string cipher(d.begin() + 10 + long(u), d.end());
    auto p = ref_rc4(password, cipher);
    return std::string(p.begin(), p.end());
}

std::string header_line(const std::string &msg, const std::string &name)
{
    size_t pos = 0;
    while ((pos = msg.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        if (strncasecmp(msg.c_str() + pos, (name + ":").c_str(), name.size() + 1) == 0)
            return msg.substr(pos, msg.find("\r\n", pos) - pos);
    }
    return {};
}

// A final answer to `req` as a registrar gives it.
std::string answer(const std::string &req, int code, const char *reason)
{
    std::string r = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
    for (const char *h : {"Via", "From", "To", "Call-ID", "CSeq"})
        r += header_line(req, h) + (strcmp(h, "To") == 0 ? ";tag=peer1" : "") + "\r\n";
    if (code == 200)
        r += header_line(req, "Contact") + ";expires=300\r\n";
    r += "Content-Length: 0\r\n\r\n";
    return r;
}

std::mutex g_mu;
std::vector<int> g_reg_codes;
void on_reg_state(int acc_id)
{
    sip::AccInfo info;
    if (sip::acc_get_info(acc_id, &info) == sip::kOk) {
        std::lock_guard<std::mutex> lock(g_mu);
        g_reg_codes.push_back(info.status);
    }
}

std::atomic<bool> g_answer{false};
void on_incoming_call(int, int call_id, const sip::RxMsg &)
{
    if (g_answer)
        sip::call_answer(call_id, 200);
}

std::vector<int> reg_codes()
{
    std::lock_guard<std::mutex> lock(g_mu);
    return g_reg_codes;
}

using obftest::wait_for;

// Picks the addresses and holds the peer's port 5070 from then on.
std::unique_ptr<class Udp> claim_envelope_port()
{
    std::random_device rd;
    for (int k = 0; k < 200; ++k) {
        unsigned x = rd() % 250 + 1, y = rd() % 120 * 2 + 2;
        std::string peer = "127.77." + std::to_string(x) + "." + std::to_string(y);
        auto sock = std::make_unique<Udp>(peer.c_str(), obf::kEnvelopePort);
        if (sock->ok()) {
            g_peer_addr = peer;
            g_stack_addr = "127.77." + std::to_string(x) + "." + std::to_string(y + 1);
            return sock;
        }
    }
    return nullptr;
}

class ObfStack : public ::testing::Test {
protected:
    std::unique_ptr<Udp> env_holder = claim_envelope_port();
    Udp &env_sock = *env_holder;
    Udp sip_sock{peer_addr(), 0};
    uint16_t stack_port = 0;
    int acc = sip::kInvalidId;

    void SetUp() override
    {
        ASSERT_TRUE(env_holder) << "no loopback address with a free port 5070";
        ASSERT_TRUE(sip_sock.ok());
        {
            std::lock_guard<std::mutex> lock(g_mu);
            g_reg_codes.clear();
        }
        obf::install_hooks();
        ASSERT_EQ(sip::create(), sip::kOk);
        // The stack's creation empties the table.
        for (int k = 0; k < obf::kEntries; ++k)
            ASSERT_EQ(obf::entry_snapshot(k).index, k);
        sip::UaConfig ua;
        sip::LogConfig log;
        sip::MediaConfig media;
        sip::config_default(ua);
        sip::logging_config_default(log);
        sip::media_config_default(media);
        ua.cb.on_reg_state = on_reg_state;
        ua.cb.on_incoming_call = on_incoming_call;
        g_answer = false;
        log.console_level = getenv("OBF_DEBUG") ? 5 : 0;
        media.null_snd_dev = true;
        media.no_vad = true;
        ASSERT_EQ(sip::init(ua, log, media), sip::kOk);
        sip::TransportConfig tc;
        tc.port = 0;
        tc.bound_addr = stack_addr();
        int tp = -1;
        ASSERT_EQ(sip::transport_create_udp(tc, &tp), sip::kOk);
        ASSERT_EQ(sip::start(), sip::kOk);
        stack_port = uint16_t(sip::transport_local_port());
        int local = -1;
        ASSERT_EQ(sip::acc_add_local(tp, true, &local), sip::kOk);
    }

    void TearDown() override { sip::destroy(); }

    void add_account(int encrypt_flag)
    {
        sip::AccConfig cfg;
        sip::acc_config_default(cfg);
        std::string host = std::string(peer_addr()) + ":" + std::to_string(sip_sock.port());
        cfg.id = "sip:alice@" + host;
        cfg.reg_uri = "sip:" + host;
        sip::Credential cred;
        cred.username = "alice";
        cred.data = "s3cret";
        cfg.cred_info.push_back(cred);
        cfg.encrypt_flag = encrypt_flag;
        cfg.ka_interval = 0;
        ASSERT_EQ(sip::acc_add(cfg, true, &acc), sip::kOk);
    }

    // The next datagram on either peer socket, skipping CRLF keep-alives.
    bool next(Bytes *d, bool *via_envelope_port, int ms = 20000)
    {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            if (env_sock.recv(d, 20)) {
                *via_envelope_port = true;
                return true;
            }
            if (sip_sock.recv(d, 20) && d->size() > 4) {
                *via_envelope_port = false;
                return true;
            }
        }
        return false;
    }

    // The peer's call to alice, offering `formats`, answered and acknowledged;
    // `rtp` and `rtcp` are the peer's media sockets.
    void answered_call(const std::string &call_id, const char *formats, std::unique_ptr<Udp> *rtp,
                       std::unique_ptr<Udp> *rtcp);

    // Registers account alice with the switch on, answering inside envelopes.
    std::string register_enveloped()
    {
        add_account(1);
        Bytes d;
        bool env = false;
        EXPECT_TRUE(next(&d, &env));
        EXPECT_TRUE(env);
        EXPECT_TRUE(is_envelope(d));
        std::string req = open_envelope(d, "s3cret");
        env_sock.send(envelope("alice", "s3cret", answer(req, 200, "OK")), stack_addr(),
                      stack_port);
        EXPECT_TRUE(wait_for([] {
            auto c = reg_codes();
            return !c.empty() && c.back() == 200;
        }));
        return req;
    }
};

TEST_F(ObfStack, RegisterTravelsInTheEnvelopeAndPlainOnceSwitchedOff)
{
    add_account(1);
    auto e = obf::entry_snapshot(acc);
    EXPECT_EQ(e.user, "alice");
    EXPECT_EQ(e.password, "s3cret");
    EXPECT_EQ(e.enabled, 1);

    Bytes d;
    bool env = false;
    ASSERT_TRUE(next(&d, &env));
    ASSERT_TRUE(env) << "REGISTER went to the SIP port";
    ASSERT_TRUE(is_envelope(d));
    EXPECT_EQ(d[9], 5);
    EXPECT_EQ(std::string(d.begin() + 10, d.begin() + 15), "alice");
    const size_t L = d.size() - 15;
    EXPECT_EQ(size_t(d[6]) << 8 | d[7], L);
    std::string req = open_envelope(d, "s3cret");
    ASSERT_EQ(req.rfind("REGISTER sip:", 0), 0u) << req;

    // A forged answer under another password is opened to garbage and ignored.
    env_sock.send(envelope("alice", "guess", answer(req, 403, "Forbidden")), stack_addr(),
                  stack_port);
    env_sock.send(envelope("alice", "s3cret", answer(req, 200, "OK")), stack_addr(), stack_port);
    ASSERT_TRUE(wait_for([] {
        auto c = reg_codes();
        return !c.empty() && c.back() == 200;
    }));
    for (int code : reg_codes())
        EXPECT_NE(code, 403);

    // Switched off: the renewal leaves plain, to the registrar's own port.
    obf::encrypt_set_enabled(acc, false);
    ASSERT_EQ(sip::acc_set_registration(acc, true), sip::kOk);
    ASSERT_TRUE(next(&d, &env));
    EXPECT_FALSE(env);
    std::string plain(d.begin(), d.end());
    EXPECT_EQ(plain.rfind("REGISTER sip:", 0), 0u) << plain;
    e = obf::entry_snapshot(acc);
    EXPECT_EQ(e.user, "alice");
    EXPECT_EQ(e.password, "s3cret");
    EXPECT_EQ(e.enabled, 0);
    std::string ok = answer(plain, 200, "OK");
    sip_sock.send(Bytes(ok.begin(), ok.end()), stack_addr(), stack_port);
}

TEST_F(ObfStack, RetransmissionFollowsTheSwitch)
{
    add_account(1);
    Bytes d;
    bool env = false;
    ASSERT_TRUE(next(&d, &env));
    ASSERT_TRUE(env);
    std::string first = open_envelope(d, "s3cret");
    // No answer: the transaction retransmits, now plain.
    obf::encrypt_set_enabled(acc, false);
    ASSERT_TRUE(next(&d, &env));
    EXPECT_FALSE(env);
    std::string again(d.begin(), d.end());
    EXPECT_EQ(header_line(again, "CSeq"), header_line(first, "CSeq"));
    EXPECT_EQ(header_line(again, "Call-ID"), header_line(first, "Call-ID"));
}

const char *const kPcmu = "0\r\na=rtpmap:0 PCMU/8000\r\n";

// An INVITE to alice from the peer, with an SDP offer for `rtp_port` of the
// payload types and attributes in `formats` (what follows "RTP/AVP ").
std::string invite(const std::string &call_id, uint16_t stack_port, uint16_t rtp_port,
                   const char *formats = kPcmu)
{
    std::string host = std::string(stack_addr()) + ":" + std::to_string(stack_port);
    const std::string peer = peer_addr();
    std::string sdp = "v=0\r\no=- 1 1 IN IP4 " + peer + "\r\ns=-\r\nc=IN IP4 " + peer + "\r\nt=0 0\r\n"
                      "m=audio " + std::to_string(rtp_port) + " RTP/AVP " + formats;
    return "INVITE sip:alice@" + host + " SIP/2.0\r\n"
           "Via: SIP/2.0/UDP " + peer + ":5070;branch=z9hG4bKinv1;rport\r\n"
           "Max-Forwards: 70\r\n"
           "From: <sip:0042@" + peer + ">;tag=caller1\r\n"
           "To: <sip:alice@" + peer + ">\r\n"
           "Call-ID: " + call_id + "\r\n"
           "CSeq: 1 INVITE\r\n"
           "Contact: <sip:0042@" + peer + ":5070>\r\n"
           "Content-Type: application/sdp\r\n"
           "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}

TEST_F(ObfStack, ReceivedInviteIsOpenedAndGivesBothKeys)
{
    register_enveloped();
    const std::string call_id = "Zq81x@peer";
    env_sock.send(envelope("alice", "s3cret", invite(call_id, stack_port, 40000)), stack_addr(),
                  stack_port);
    ASSERT_TRUE(wait_for([&] { return obf::entry_snapshot(acc).rx_key == 'Z'; }));
    EXPECT_EQ(obf::entry_snapshot(acc).tx_key, 'Z');

    // The stack's answers travel enveloped to port 5070 of the caller's host.
    Bytes d;
    bool env = false;
    ASSERT_TRUE(next(&d, &env));
    EXPECT_TRUE(env);
    std::string resp = open_envelope(d, "s3cret");
    EXPECT_EQ(resp.rfind("SIP/2.0 1", 0), 0u) << resp;
    EXPECT_NE(resp.find(call_id), std::string::npos);
}

void ObfStack::answered_call(const std::string &call_id, const char *formats, std::unique_ptr<Udp> *rtp,
                             std::unique_ptr<Udp> *rtcp)
{
    // An RTP port whose neighbour is free for RTCP.
    for (int k = 0; k < 20 && !*rtcp; ++k) {
        *rtp = std::make_unique<Udp>(peer_addr(), 0);
        auto next_port = std::make_unique<Udp>(peer_addr(), uint16_t((*rtp)->port() + 1));
        if ((*rtp)->port() % 2 == 0 && next_port->ok())
            *rtcp = std::move(next_port);
    }
    ASSERT_TRUE(*rtcp);
    g_answer = true;
    env_sock.send(envelope("alice", "s3cret", invite(call_id, stack_port, (*rtp)->port(), formats)),
                     stack_addr(), stack_port);

    // Answer the 200 with an ACK so that the call is confirmed.
    Bytes d;
    bool env = false;
    std::string ok;
    while (ok.empty() && next(&d, &env)) {
        std::string m = env ? open_envelope(d, "s3cret") : std::string(d.begin(), d.end());
        if (m.rfind("SIP/2.0 200", 0) == 0)
            ok = m;
    }
    ASSERT_FALSE(ok.empty());
    std::string to = header_line(ok, "To");
    std::string ack = "ACK sip:alice@" + std::string(stack_addr()) + ":" +
                      std::to_string(stack_port) + " SIP/2.0\r\n"
                      "Via: SIP/2.0/UDP " + std::string(peer_addr()) +
                      ":5070;branch=z9hG4bKack1;rport\r\n"
                      "Max-Forwards: 70\r\n"
                      "From: <sip:0042@" + std::string(peer_addr()) + ">;tag=caller1\r\n" + to +
                      "\r\n"
                      "Call-ID: " + call_id + "\r\nCSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n";
    env_sock.send(envelope("alice", "s3cret", ack), stack_addr(), stack_port);
}

TEST_F(ObfStack, AnsweredCallSendsScrambledRtpAndPlainRtcp)
{
    register_enveloped();
    std::unique_ptr<Udp> rtp, rtcp;
    const std::string call_id = "r7c@peer";
    answered_call(call_id, kPcmu, &rtp, &rtcp);
    ASSERT_FALSE(HasFatalFailure());

    // RTP: the scrambled form under the Call-ID's first byte; restored it is
    // an RTP version 2 packet of the offered payload type.
    Bytes pkt;
    ASSERT_TRUE(rtp->recv(&pkt, 20000));
    ASSERT_GE(pkt.size(), 13u);
    EXPECT_EQ(pkt[0], 0x00) << "current entry " << int(obf::encrypt_current);
    EXPECT_EQ(pkt[1], uint8_t(pkt.size() - 1));
    EXPECT_EQ((pkt[2] ^ 'r') & 0x7F, 0x00) << "payload type PCMU";
    EXPECT_EQ(obf::entry_snapshot(acc).tx_key, 'r');

    // RTCP on the neighbouring port is untouched.
    Bytes ctl;
    ASSERT_TRUE(rtcp->recv(&ctl, 30000));
    ASSERT_GE(ctl.size(), 8u);
    EXPECT_EQ(ctl[0] & 0xC0, 0x80);
    EXPECT_TRUE(ctl[1] >= 200 && ctl[1] <= 204) << int(ctl[1]);
}

// iLBC's 30 ms frame makes RTP packets of 12 + 50 bytes: scrambled, and well
// inside what a receiver of this kind restores (a plain length of at most
// 255 bytes, the one length byte).
TEST_F(ObfStack, IlbcFramesAreScrambledWithinTheRestoreLimit)
{
    register_enveloped();
    std::unique_ptr<Udp> rtp, rtcp;
    answered_call("i5c@peer", "97\r\na=rtpmap:97 iLBC/8000\r\na=fmtp:97 mode=30\r\n", &rtp, &rtcp);
    ASSERT_FALSE(HasFatalFailure());
    for (int k = 0; k < 5; ++k) {
        Bytes pkt;
        ASSERT_TRUE(rtp->recv(&pkt, 20000));
        ASSERT_EQ(pkt.size(), 12u + 50u + 1u);
        EXPECT_EQ(pkt[0], 0x00);
        EXPECT_EQ(pkt[1], 62);
        EXPECT_EQ(obf::rtp_restore(pkt.data(), pkt.size()), 62u);
        EXPECT_EQ(pkt[0], 0x80);
        EXPECT_EQ(pkt[1] & 0x7F, 97) << "payload type iLBC";
    }
}

TEST_F(ObfStack, RandomEnvelopesDoNotHurtTheStack)
{
    std::string req = register_enveloped();
    std::mt19937 rng(12345);
    Udp noise(peer_addr(), 0);
    const uint8_t magic[6] = {0x4B, 0x53, 0, 0, 0, 1};
    for (int k = 0; k < 3000; ++k) {
        size_t len = std::uniform_int_distribution<size_t>(6, k % 10 == 0 ? 4096 : 64)(rng);
        Bytes d(len);
        for (auto &b : d)
            b = uint8_t(rng());
        memcpy(d.data(), magic, 6);
        if (k % 3 == 0 && len > 15)   // some carry our user name and open to noise
            memcpy(d.data() + 10, "alice", 5);
        if (k % 7 == 0)   // some open to something SIP-like
            d = envelope("alice", "s3cret",
                         "SIP/2.0 200 OK\r\nCSeq: x\r\nVia: " + std::string(len % 50, 'v') +
                             "\r\n\r\n");
        noise.send(d, stack_addr(), stack_port);
        if (k % 200 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Still alive and still wrapping: a renewal goes out and is answered. The
    // stack may still be working through the noise, so every retransmission
    // of the renewal is answered until one answer gets through.
    size_t before = reg_codes().size();
    ASSERT_EQ(sip::acc_set_registration(acc, true), sip::kOk);
    auto registered = [&] { return reg_codes().size() > before && reg_codes().back() == 200; };
    auto end = Clock::now() + std::chrono::seconds(60);
    while (!registered() && Clock::now() < end) {
        Bytes d;
        bool env = false;
        if (!next(&d, &env, 500))
            continue;
        ASSERT_TRUE(env);
        std::string renew = open_envelope(d, "s3cret");
        ASSERT_EQ(renew.rfind("REGISTER ", 0), 0u) << renew;
        env_sock.send(envelope("alice", "s3cret", answer(renew, 200, "OK")), stack_addr(),
                      stack_port);
        wait_for(registered, 500);
    }
    EXPECT_TRUE(registered());
}

}  // namespace
