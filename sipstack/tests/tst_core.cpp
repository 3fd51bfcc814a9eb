// Life cycle, logging, the transport and its hooks, stateless requests and
// modules, all on loopback without outside peers.
#include "peers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <regex>

using namespace zktest;

namespace {

int open_fds()
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (readdir(d))
        ++n;
    closedir(d);
    return n;
}

using Udp = UdpPeer;

std::atomic<int> g_created{0};
std::atomic<int> g_added{0};
std::mutex g_mu;
std::vector<std::string> g_seen;     // "module:method" in the order modules saw them
std::string g_reason;

bool low_request(const sip::RxMsg &m)
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_seen.push_back("low:" + m.method());
    return false;
}

bool engine_request(const sip::RxMsg &m)
{
    {
        std::lock_guard<std::mutex> lk(g_mu);
        g_seen.push_back("engine:" + m.method());
    }
    if (m.method() == "OPTIONS")
        sip::respond_stateless(m, 200, "Balance 12.34 EUR", {{"X-Test", "1"}});
    else if (m.method() != "ACK")
        sip::respond_stateless(m, 405, "Method Not Allowed", {{"Allow", sip::endpoint_allow()}});
    return true;
}

bool engine_response(const sip::RxMsg &m)
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_reason = m.reason();
    g_seen.push_back("engine:response " + std::to_string(m.status()));
    return true;
}

void register_modules()
{
    sip::Module engine;
    engine.name = "mod-default-handler";
    engine.priority = 163;
    engine.on_rx_request = engine_request;
    engine.on_rx_response = engine_response;
    sip::Module low;
    low.name = "low";
    low.priority = 40;
    low.on_rx_request = low_request;
    // Registered out of order: the priority decides.
    ASSERT_EQ(sip::kOk, sip::register_module(engine));
    ASSERT_EQ(sip::kOk, sip::register_module(low));
}

std::atomic<long> g_sent{0};
void on_sent(long sent, void *) { g_sent = sent; }

sip::StatelessRequest options_to(unsigned port, const std::string &call_id)
{
    sip::StatelessRequest r;
    std::string host = "127.0.0.1:" + std::to_string(port);
    r.request_uri = "sip:queryaccount@" + host;
    r.from = "<sip:alice@" + host + ">";
    r.to = "<sip:0001@" + host + ">";
    r.contact = "\"test\" <sip:0001@" + host + ">";
    r.call_id = call_id;
    r.body = "test";
    return r;
}

}  // namespace

TEST(SipStackLifecycle, CreateAndDestroyRepeatedlyLeavesNothingBehind)
{
    sip::Hooks h;
    h.on_stack_created = [] { ++g_created; };
    h.on_acc_added = [](int, const sip::AccConfig &) { ++g_added; };
    sip::set_hooks(h);

    // One round first, so that lazily made process-wide state exists.
    ASSERT_EQ(sip::kOk, start_stack());
    stop_stack();
    int fds = open_fds();
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(sip::kOk, start_stack()) << "round " << i;
        EXPECT_TRUE(sip::is_created());
        EXPECT_NE(0u, sip::transport_local_port());
        EXPECT_EQ("127.0.0.1", sip::transport_local_addr());
        EXPECT_EQ(0, sip::acc_get_default());
        ASSERT_EQ(sip::kOk, sip::destroy());
        EXPECT_FALSE(sip::is_created());
    }
    EXPECT_EQ(fds, open_fds());
    EXPECT_EQ(11, g_created.load());
    EXPECT_EQ(11, g_added.load());
    sip::set_hooks(sip::Hooks());
    // Operations on a destroyed stack fail instead of crashing.
    EXPECT_EQ(sip::kErrNotCreated, sip::init({}, {}, {}));
    EXPECT_EQ(sip::kErrInvalidId, sip::call_hangup(0));
    EXPECT_FALSE(sip::acc_is_valid(0));
}

TEST(SipStackLifecycle, PortInUseIsAnError)
{
    Udp busy;
    ASSERT_EQ(sip::kOk, sip::create());
    sip::LogConfig log;
    log.console_level = 0;
    ASSERT_EQ(sip::kOk, sip::init({}, log, {}));
    sip::TransportConfig tc;
    tc.port = unsigned(busy.port);
    int tp = -1;
    sip::status_t st = sip::transport_create_udp(tc, &tp);
    EXPECT_NE(sip::kOk, st);
    EXPECT_EQ(0u, sip::transport_local_port());
    EXPECT_EQ(sip::kOk, sip::destroy());
    // The log names the system's reason, not an empty text.
    EXPECT_EQ(EADDRINUSE, st);
    EXPECT_EQ(std::string(::strerror(EADDRINUSE)), sip::strerror(st));
}

TEST(SipStackLogging, SystemErrorsAreNamedInTheLog)
{
    for (int err : {EADDRINUSE, ECONNREFUSED, ETIMEDOUT, ENOMEM, EINVAL}) {
        SCOPED_TRACE(err);
        EXPECT_EQ(std::string(::strerror(err)), sip::strerror(err));
    }
    // Our own codes and codes the system does not know still say something.
    EXPECT_EQ("Invalid identifier", sip::strerror(sip::kErrInvalidId));
    EXPECT_FALSE(sip::strerror(123456).empty());

    ASSERT_EQ(sip::kOk, start_stack());
    events->clear();
    sip::perror("callmanager", "init failed at SIP UDP transport", EADDRINUSE);
    EXPECT_TRUE(events->log_contains(std::string("init failed at SIP UDP transport: ") +
                                     ::strerror(EADDRINUSE) + " [status=" +
                                     std::to_string(EADDRINUSE) + "]"));
    stop_stack();
}

TEST(SipStackLogging, LinesCarryTimeSenderAndNoNewline)
{
    ASSERT_EQ(sip::kOk, start_stack());
    events->clear();
    sip::log_write(3, "callmanager", "Call %d state changed to %s", 1, "CALLING");
    sip::perror("callmanager", "Unable to send DTMF", sip::kErrNoMedia);
    {
        std::lock_guard<std::mutex> lk(events->mu);
        ASSERT_GE(events->log.size(), 2u);
        std::regex line(R"(^\d\d:\d\d:\d\d\.\d\d\d callmanager  Call 1 state changed to CALLING$)");
        EXPECT_TRUE(std::regex_match(events->log[0], line)) << events->log[0];
        EXPECT_NE(std::string::npos, events->log[1].find("Unable to send DTMF: "));
        EXPECT_NE(std::string::npos, events->log[1].find("[status=-1004]"));
    }
    stop_stack();
}

TEST(SipStackStateless, OptionsAnswerReachesTheEngineModuleInPriorityOrder)
{
    ASSERT_EQ(sip::kOk, start_stack());
    register_modules();
    {
        std::lock_guard<std::mutex> lk(g_mu);
        g_seen.clear();
        g_reason.clear();
    }
    unsigned port = sip::transport_local_port();
    g_sent = 0;
    ASSERT_EQ(sip::kOk, sip::send_request_stateless(options_to(port, "test"), on_sent, nullptr));
    EXPECT_GT(g_sent.load(), 100);
    ASSERT_TRUE(wait_for([] {
        std::lock_guard<std::mutex> lk(g_mu);
        return !g_reason.empty();
    }));
    {
        std::lock_guard<std::mutex> lk(g_mu);
        EXPECT_EQ("Balance 12.34 EUR", g_reason);
        ASSERT_GE(g_seen.size(), 3u);
        EXPECT_EQ("low:OPTIONS", g_seen[0]);
        EXPECT_EQ("engine:OPTIONS", g_seen[1]);
        EXPECT_EQ("engine:response 200", g_seen[2]);
    }
    // handle_events returns once something was handled, or after its time.
    sip::handle_events(10);
    stop_stack();
}

TEST(SipStackHooks, SendHookReplacesDatagramAndDestination)
{
    static Udp *sink;
    Udp sink_sock;
    sink = &sink_sock;
    static std::atomic<int> rx_calls{0};
    sip::Hooks h;
    h.sip_tx = [](const char *msg, size_t len, uint8_t *out, size_t cap, uint16_t *port) -> size_t {
        if (len < 7 || memcmp(msg, "OPTIONS", 7))
            return 0;
        const char wrapped[] = "WRAPPED";
        if (cap < sizeof(wrapped))
            return 0;
        memcpy(out, wrapped, sizeof(wrapped) - 1);
        *port = uint16_t(sink->port);
        return sizeof(wrapped) - 1;
    };
    h.sip_rx = [](uint8_t *buf, size_t len) -> size_t {
        ++rx_calls;
        // Drops a marker prefix, as an unwrapping layer would.
        if (len > 4 && !memcmp(buf, "XXXX", 4)) {
            memmove(buf, buf + 4, len - 4);
            return len - 4;
        }
        return len;
    };
    std::vector<std::string> *tx_seen = &events->tx;
    (void)tx_seen;
    h.on_msg_tx = [](const char *msg, size_t len) {
        std::lock_guard<std::mutex> lk(events->mu);
        events->tx.emplace_back(msg, len);
    };
    sip::set_hooks(h);
    ASSERT_EQ(sip::kOk, start_stack());
    register_modules();
    events->clear();
    unsigned port = sip::transport_local_port();
    ASSERT_EQ(sip::kOk, sip::send_request_stateless(options_to(port, "wrapped"), nullptr, nullptr));
    EXPECT_EQ("WRAPPED", sink_sock.recv());
    {
        std::lock_guard<std::mutex> lk(events->mu);
        ASSERT_FALSE(events->tx.empty());
        EXPECT_EQ(0u, events->tx[0].rfind("OPTIONS sip:queryaccount@", 0));
    }

    // A prefixed datagram is unwrapped by the receive hook before parsing.
    {
        std::lock_guard<std::mutex> lk(g_mu);
        g_seen.clear();
    }
    Udp peer;
    std::string req = "XXXXOPTIONS sip:x@127.0.0.1 SIP/2.0\r\n"
                      "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port) + ";branch=z9hG4bK77\r\n"
                      "From: <sip:a@127.0.0.1>;tag=1\r\nTo: <sip:x@127.0.0.1>\r\n"
                      "Call-ID: rx-hook\r\nCSeq: 1 OPTIONS\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    peer.send_to(int(port), req);
    std::string answer = peer.recv();
    EXPECT_EQ(0u, answer.rfind("SIP/2.0 200 Balance 12.34 EUR", 0)) << answer;
    EXPECT_GT(rx_calls.load(), 0);
    stop_stack();
    sip::set_hooks(sip::Hooks());
}

TEST(SipStackStateless, UnknownMethodGetsTheEngineAnswerAndAckNone)
{
    ASSERT_EQ(sip::kOk, start_stack());
    register_modules();
    unsigned port = sip::transport_local_port();
    Udp peer;
    auto req = [&](const std::string &method, const std::string &callid) {
        return method + " sip:x@127.0.0.1 SIP/2.0\r\n"
               "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port) + ";branch=z9hG4bK" + callid + "\r\n"
               "From: <sip:a@127.0.0.1>;tag=1\r\nTo: <sip:x@127.0.0.1>\r\n"
               "Call-ID: " + callid + "\r\nCSeq: 1 " + method + "\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    };
    peer.send_to(int(port), req("PUBLISH", "c1"));
    std::string a = peer.recv();
    EXPECT_EQ(0u, a.rfind("SIP/2.0 405", 0)) << a;
    EXPECT_NE(std::string::npos, a.find("Allow: INVITE"));
    // An ACK outside any transaction is swallowed: the next answer is the OPTIONS one.
    peer.send_to(int(port), req("ACK", "c2"));
    peer.send_to(int(port), req("OPTIONS", "c3"));
    a = peer.recv();
    EXPECT_EQ(0u, a.rfind("SIP/2.0 200", 0)) << a;
    stop_stack();
}

// A CANCEL that matched no transaction has nothing to cancel: the stack says
// so itself, and the engine's module, which would refuse the method, never
// sees it. The INVITE it names may never have come, or its transaction may
// have ended long ago.
TEST(SipStackStateless, CancelMatchingNoTransactionIs481)
{
    ASSERT_EQ(sip::kOk, start_stack());
    register_modules();
    const int port = int(sip::transport_local_port());
    Udp peer;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        g_seen.clear();
    }
    auto req = [&](const std::string &method, const std::string &callid, const std::string &to_tag) {
        return method + " sip:x@127.0.0.1 SIP/2.0\r\n"
               "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port) + ";branch=z9hG4bK" + callid + "\r\n"
               "From: <sip:a@127.0.0.1>;tag=1\r\nTo: <sip:x@127.0.0.1>" + to_tag + "\r\n"
               "Call-ID: " + callid + "\r\nCSeq: 1 " + method + "\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    };
    struct Case {
        const char *callid;
        const char *to_tag;
    } cases[] = {
        {"as-a-caller-sends-it", ""},
        {"with-a-to-tag", ";tag=2"},
    };
    for (const Case &c : cases) {
        peer.send_to(port, req("CANCEL", c.callid, c.to_tag));
        const std::string a = peer.recv();
        EXPECT_EQ(0u, a.rfind("SIP/2.0 481 Call/Transaction Does Not Exist\r\n", 0)) << a;
        EXPECT_NE(std::string::npos, a.find("CSeq: 1 CANCEL")) << a;
        EXPECT_EQ(std::string::npos, a.find("Allow:")) << a;
    }
    // Any other method nobody took is still the module's to refuse.
    peer.send_to(port, req("PUBLISH", "pub", ""));
    const std::string a = peer.recv();
    EXPECT_EQ(0u, a.rfind("SIP/2.0 405", 0)) << a;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        EXPECT_EQ((std::vector<std::string>{"low:PUBLISH", "engine:PUBLISH"}), g_seen);
    }
    stop_stack();
}

// Requests that open a dialog or reach the user outside one come only from
// the addresses the dialog peers stand for; the rest of the traffic is as
// before, from anyone.
TEST(SipStackPeers, OnlyDialogPeersMayOpenDialogs)
{
    ASSERT_EQ(sip::kOk, start_stack());
    register_modules();
    const int port = int(sip::transport_local_port());
    int n = 0;
    auto ask = [&](const char *from, const std::string &method, bool tagged) {
        UdpPeer peer(from, 5);
        const std::string id = "p" + std::to_string(++n);
        const std::string sdp = "v=0\r\no=x 1 1 IN IP4 " + std::string(from) +
                                "\r\ns=-\r\nc=IN IP4 " + from + "\r\nt=0 0\r\n"
                                "m=audio 9 RTP/AVP 0\r\n";
        const bool invite = method == "INVITE";
        peer.send_to(port, method + " sip:x@127.0.0.1 SIP/2.0\r\n"
                     "Via: SIP/2.0/UDP " + from + ":" + std::to_string(peer.port) + ";rport;branch=z9hG4bK" + id + "\r\n"
                     "From: <sip:a@" + from + ">;tag=1\r\nTo: <sip:x@127.0.0.1>" + (tagged ? ";tag=2" : "") + "\r\n"
                     "Call-ID: " + id + "\r\nCSeq: 1 " + method + "\r\nMax-Forwards: 70\r\n" +
                     (invite ? "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) +
                                   "\r\n\r\n" + sdp
                             : std::string("Content-Length: 0\r\n\r\n")));
        std::string a = peer.recv();
        while (a.rfind("SIP/2.0 1", 0) == 0)
            a = peer.recv();
        return a.substr(0, 11);   // "SIP/2.0 NNN"
    };
    // Nobody named: anyone may.
    EXPECT_EQ("SIP/2.0 405", ask("127.0.0.3", "MESSAGE", false));

    ASSERT_EQ(sip::kOk, sip::set_dialog_peers({"127.0.0.2:5999", "localhost"}));
    struct Case {
        const char *from;
        const char *method;
        bool tagged;
        const char *answer;
    } cases[] = {
        {"127.0.0.3", "INVITE", false, "SIP/2.0 403"},
        {"127.0.0.3", "MESSAGE", false, "SIP/2.0 403"},
        {"127.0.0.3", "SUBSCRIBE", false, "SIP/2.0 403"},
        {"127.0.0.3", "REFER", false, "SIP/2.0 403"},
        // A question, no dialog: answered to anyone.
        {"127.0.0.3", "OPTIONS", false, "SIP/2.0 200"},
        // Inside a dialog (none here): the sessions' answer, not ours.
        {"127.0.0.3", "BYE", true, "SIP/2.0 481"},
        // Nothing to cancel: the stack's answer, to anyone.
        {"127.0.0.3", "CANCEL", false, "SIP/2.0 481"},
        // The peers, by address whatever the port; localhost by its name,
        // looked up on a helper thread.
        {"127.0.0.2", "MESSAGE", false, "SIP/2.0 405"},
        {"127.0.0.1", "MESSAGE", false, "SIP/2.0 405"},
    };
    for (const Case &c : cases) {
        std::string a;
        wait_for([&] { return (a = ask(c.from, c.method, c.tagged)) == c.answer; }, 3000);
        EXPECT_EQ(c.answer, a) << c.method << " from " << c.from;
    }
    EXPECT_EQ(0u, sip::call_get_count());
    stop_stack();
}

TEST(SipStackLifecycle, DestroyWhileCallsAndRegistrationsAreUnderWay)
{
    // The peers never answer: the stack is torn down with an incoming call
    // ringing, an outgoing INVITE and a REGISTER in their transactions.
    Udp silent;
    Udp caller;
    ASSERT_EQ(sip::kOk, start_stack());
    stop_stack();
    int fds = open_fds();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(sip::kOk, start_stack());
        register_modules();
        events->clear();
        unsigned port = sip::transport_local_port();
        std::string callid = "teardown-" + std::to_string(round);
        caller.send_to(int(port),
                       "INVITE sip:me@127.0.0.1 SIP/2.0\r\n"
                       "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(caller.port) +
                       ";branch=z9hG4bK" + callid + "\r\n"
                       "From: <sip:caller@127.0.0.1>;tag=1\r\nTo: <sip:me@127.0.0.1>\r\n"
                       "Call-ID: " + callid + "\r\nCSeq: 1 INVITE\r\nMax-Forwards: 70\r\n"
                       "Contact: <sip:caller@127.0.0.1:" + std::to_string(caller.port) + ">\r\n"
                       "Content-Type: application/sdp\r\n"
                       "Content-Length: 70\r\n\r\n"
                       "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                       "m=audio 9 RTP/AVP 0\r\n");
        ASSERT_TRUE(wait_for([] {
            std::lock_guard<std::mutex> lk(events->mu);
            return !events->incoming.empty();
        }));
        int out = -1;
        std::string target = "sip:nobody@127.0.0.1:" + std::to_string(silent.port);
        ASSERT_EQ(sip::kOk, sip::call_make_call(0, target, &out));
        sip::AccConfig acc;
        acc.id = "sip:alice@127.0.0.1:" + std::to_string(silent.port);
        acc.reg_uri = "sip:127.0.0.1:" + std::to_string(silent.port);
        sip::Credential cred;
        cred.username = "alice";
        cred.data = "pw";
        acc.cred_info.push_back(cred);
        int acc_id = -1;
        ASSERT_EQ(sip::kOk, sip::acc_add(acc, true, &acc_id));
        EXPECT_EQ(2u, sip::call_get_count());
        ASSERT_EQ(sip::kOk, sip::destroy());
        EXPECT_FALSE(sip::is_created());
        // The stack's calls ended as a hang-up would end them.
        std::vector<sip::InvState> in = events->states_of(0), outs = events->states_of(out);
        ASSERT_FALSE(in.empty());
        ASSERT_FALSE(outs.empty());
        EXPECT_EQ(sip::InvState::Disconnected, in.back());
        EXPECT_EQ(sip::InvState::Disconnected, outs.back());
    }
    EXPECT_EQ(fds, open_fds());
}

namespace {
int header_count(const std::string &msg, const std::string &name)
{
    int n = 0;
    std::string head = msg.substr(0, msg.find("\r\n\r\n"));
    size_t pos = 0;
    while ((pos = head.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        if (strncasecmp(head.c_str() + pos, (name + ":").c_str(), name.size() + 1) == 0)
            ++n;
    }
    return n;
}
}  // namespace

TEST(SipStackHeaders, EveryRequestWeStartCarriesOneUserAgent)
{
    sip::UaConfig ua;
    ua.user_agent = "ua-under-test/1";
    ASSERT_EQ(sip::kOk, start_stack(0, &ua));
    Udp peer("127.0.0.1", 5);
    const std::string host = "127.0.0.1:" + std::to_string(peer.port);
    auto first_line = [](const std::string &m) { return m.substr(0, m.find("\r\n")); };
    auto recv_request = [&](const std::string &method) {
        for (int i = 0; i < 10; ++i) {
            std::string m = peer.recv();
            if (m.empty() || m.rfind(method + " ", 0) == 0)
                return m;
        }
        return std::string();
    };

    int call = -1;
    ASSERT_EQ(sip::kOk, sip::call_make_call(0, "sip:123@" + host, &call));
    std::string invite = recv_request("INVITE");
    ASSERT_FALSE(invite.empty());

    sip::AccConfig acc;
    acc.id = "sip:alice@" + host;
    acc.reg_uri = "sip:" + host;
    acc.reg_timeout = 300;
    int acc_id = -1;
    ASSERT_EQ(sip::kOk, sip::acc_add(acc, false, &acc_id));
    std::string reg = recv_request("REGISTER");
    ASSERT_FALSE(reg.empty());

    sip::StatelessRequest q;
    q.method = "OPTIONS";
    q.request_uri = "sip:queryaccount@" + host;
    q.from = "<sip:alice@" + host + ">";
    q.to = "<sip:0001@" + host + ">";
    q.call_id = "ua-count";
    q.cseq = 100;
    ASSERT_EQ(sip::kOk, sip::send_request_stateless(q, nullptr, nullptr));
    std::string options = recv_request("OPTIONS");
    ASSERT_FALSE(options.empty());

    for (const std::string *m : {&invite, &reg, &options}) {
        SCOPED_TRACE(first_line(*m));
        EXPECT_EQ(1, header_count(*m, "User-Agent")) << *m;
        EXPECT_NE(std::string::npos, m->find("User-Agent: ua-under-test/1\r\n"));
        EXPECT_EQ(0, header_count(*m, "Server"));
    }
    stop_stack();
}
