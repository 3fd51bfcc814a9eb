// Bad input on the SIP port: the RFC 4475 messages, truncated messages and
// random datagrams. Valid messages are handled, invalid ones rejected or
// dropped, and the stack keeps answering afterwards.
//
// Every case is followed by an OPTIONS from the same socket. The stack
// handles datagrams in order on one thread, so everything it answered to the
// case has arrived once the OPTIONS' answer is in: no guessing with timeouts.
#include "peers.h"
#include "torture_data.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>

using namespace zktest;
using torture::Expect;

namespace {

const char *kPeerAddr = "127.0.0.23";

struct Peer : UdpPeer {
    Peer() : UdpPeer(kPeerAddr, 15) {}
    std::string via() const { return std::string(kPeerAddr) + ":" + std::to_string(port); }
    void send(const std::string &data) { send_to(int(sip::transport_local_port()), data); }

    // Sends an OPTIONS and returns every datagram that arrived before its
    // answer; `ok` is false when the answer never came.
    std::vector<std::string> flush(const std::string &tag, bool *ok)
    {
        std::string callid = "sentinel-" + tag + "-" + std::to_string(++seq_);
        send("OPTIONS sip:probe@127.0.0.1 SIP/2.0\r\n"
             "Via: SIP/2.0/UDP " + via() + ";branch=z9hG4bK" + callid + "\r\n"
             "From: <sip:probe@" + kPeerAddr + ">;tag=s1\r\nTo: <sip:probe@127.0.0.1>\r\n"
             "Call-ID: " + callid + "\r\nCSeq: 1 OPTIONS\r\nMax-Forwards: 70\r\n"
             "Content-Length: 0\r\n\r\n");
        std::vector<std::string> before;
        *ok = false;
        for (int i = 0; i < 10000; ++i) {
            std::string d = recv();
            if (d.empty())
                break;
            if (d.find("Call-ID: " + callid) != std::string::npos) {
                *ok = d.rfind("SIP/2.0 200 ", 0) == 0;
                break;
            }
            before.push_back(d);
        }
        return before;
    }

private:
    int seq_ = 0;
};

int status_of(const std::string &d)
{
    if (d.rfind("SIP/2.0 ", 0) != 0 || d.size() < 11)
        return 0;
    return atoi(d.substr(8, 3).c_str());
}

std::string to_crlf(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

// Expands the placeholders of torture_data.h (see there).
std::string expand(const std::string &text, const std::string &via)
{
    std::string s;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 4, "$VIA") == 0) {
            s += via;
            i += 4;
        } else if (text.compare(i, 4, "$NUL") == 0) {
            s += '\0';
            i += 4;
        } else if (text.compare(i, 4, "$BEL") == 0) {
            s += '\x07';
            i += 4;
        } else if (text.compare(i, 4, "$DEL") == 0) {
            s += '\x7f';
            i += 4;
        } else if (text.compare(i, 4, "$SDP") == 0) {
            s += torture::kSdp;
            i += 4;
        } else if (text.compare(i, 4, "$REP") == 0) {
            size_t open = text.find('(', i);
            size_t close = text.find(')', open);
            int n = atoi(text.substr(i + 4, open - i - 4).c_str());
            for (int k = 0; k < n; ++k)
                s += text.substr(open + 1, close - open - 1);
            i = close + 1;
        } else if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size() &&
                   isxdigit(uint8_t(text[i + 2])) && isxdigit(uint8_t(text[i + 3]))) {
            s += char(strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 4;
        } else {
            s += text[i++];
        }
    }
    s = to_crlf(s);
    size_t body = s.find("\r\n\r\n");
    size_t at = s.find("$CLEN");
    if (at != std::string::npos && body != std::string::npos) {
        // The placeholder sits in the head, so its own length does not change the body.
        size_t len = s.size() - (body + 4);
        s.replace(at, 5, std::to_string(len));
    }
    return s;
}

// The engine's module of these tests.
std::mutex g_mu;
std::map<std::string, std::pair<int, std::string>> g_responses;   // Call-ID -> status, reason

bool on_request(const sip::RxMsg &m)
{
    if (m.method() == "ACK")
        return true;
    if (m.method() == "OPTIONS")
        sip::respond_stateless(m, 200, "OK");
    else
        sip::respond_stateless(m, 405, "Method Not Allowed", {{"Allow", sip::endpoint_allow()}});
    return true;
}

bool on_response(const sip::RxMsg &m)
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_responses[m.call_id()] = {m.status(), m.reason()};
    return true;
}

class Torture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sip::kOk, start_stack());
        sip::Module mod;
        mod.name = "mod-default-handler";
        mod.priority = 163;
        mod.on_rx_request = on_request;
        mod.on_rx_response = on_response;
        ASSERT_EQ(sip::kOk, sip::register_module(mod));
        events->clear();
        std::lock_guard<std::mutex> lk(g_mu);
        g_responses.clear();
    }
    void TearDown() override
    {
        if (HasFailure() && getenv("ZK_TORTURE_LOG")) {
            std::lock_guard<std::mutex> lk(events->mu);
            for (auto &l : events->log)
                fprintf(stderr, "%s\n", l.c_str());
        }
        stop_stack();
    }

    size_t incoming_calls()
    {
        std::lock_guard<std::mutex> lk(events->mu);
        return events->incoming.size();
    }

    // The stack still makes requests of its own and sees their answers.
    void expect_still_working()
    {
        sip::StatelessRequest r;
        std::string host = "127.0.0.1:" + std::to_string(sip::transport_local_port());
        r.request_uri = "sip:self@" + host;
        r.from = "<sip:self@" + host + ">";
        r.to = r.from;
        r.call_id = "still-working";
        ASSERT_EQ(sip::kOk, sip::send_request_stateless(r, nullptr, nullptr));
        EXPECT_TRUE(wait_for([] {
            std::lock_guard<std::mutex> lk(g_mu);
            auto it = g_responses.find("still-working");
            return it != g_responses.end() && it->second.first == 200;
        }));
    }
};

}  // namespace

TEST_F(Torture, Rfc4475MessagesAreHandledOrRejected)
{
    // Each case sends from a port of its own (several reuse a Via branch),
    // and keeps it to the end: an INVITE that rang is declined at the end of
    // its case, nobody ACKs the 603, so the stack sends it again after
    // 500 ms, 1 s, ...; on a busy machine a later case given the same port
    // took the copy for an answer of its own.
    std::vector<std::unique_ptr<Peer>> peers;
    for (const torture::Case &c : torture::kCases) {
        SCOPED_TRACE(c.name);
        peers.push_back(std::make_unique<Peer>());
        Peer &peer = *peers.back();
        std::string msg = expand(c.text, peer.via());
        size_t calls_before = incoming_calls();
        peer.send(msg);
        bool ok = false;
        std::vector<std::string> answers = peer.flush(c.name, &ok);
        ASSERT_TRUE(ok) << "no answer to the OPTIONS after " << c.name;
        std::string first = answers.empty() ? std::string() : answers[0];
        size_t new_calls = incoming_calls() - calls_before;

        switch (c.expect) {
        case Expect::Answer:
            ASSERT_FALSE(answers.empty()) << "dropped";
            EXPECT_EQ(c.code, status_of(first)) << first;
            // One request, one answer (the INVITE behind dblreq is not seen).
            for (size_t i = 1; i < answers.size(); ++i)
                EXPECT_EQ(status_of(first), status_of(answers[i])) << answers[i];
            EXPECT_EQ(c.code == 100 ? 1u : 0u, new_calls);
            break;
        case Expect::Reject:
            EXPECT_EQ(0u, new_calls);
            for (const std::string &a : answers) {
                EXPECT_GE(status_of(a), 400) << a;
                if (c.code) {
                    EXPECT_EQ(c.code, status_of(a)) << a;
                }
            }
            if (c.code) {
                EXPECT_FALSE(answers.empty()) << "expected " << c.code;
            }
            break;
        case Expect::Either:
            for (const std::string &a : answers)
                EXPECT_NE(0, status_of(a)) << a;
            break;
        case Expect::Response:
        case Expect::Dropped: {
            EXPECT_TRUE(answers.empty()) << "a response was answered: " << first;
            size_t pos = msg.find("Call-ID: ") + 9;
            std::string callid = msg.substr(pos, msg.find("\r\n", pos) - pos);
            std::lock_guard<std::mutex> lk(g_mu);
            auto it = g_responses.find(callid);
            if (c.expect == Expect::Dropped) {
                EXPECT_TRUE(it == g_responses.end()) << "module saw status " << it->second.first;
            } else {
                ASSERT_TRUE(it != g_responses.end()) << "module never saw it";
                EXPECT_EQ(c.code, it->second.first);
                EXPECT_EQ(c.reason, it->second.second);
            }
            break;
        }
        }
        if (c.code == 100 && new_calls == 1) {
            int call;
            {
                std::lock_guard<std::mutex> lk(events->mu);
                call = events->incoming.back();
            }
            sip::CallInfo ci;
            ASSERT_EQ(sip::kOk, sip::call_get_info(call, &ci));
            EXPECT_EQ(sip::InvState::Incoming, ci.state);
            EXPECT_EQ(std::string::npos, ci.remote_info.find("tag="));
        }
        sip::call_hangup_all();
        EXPECT_EQ(0u, sip::call_get_count());
    }
    expect_still_working();
}

TEST_F(Torture, TruncatedMutatedAndRandomDatagramsAreSurvived)
{
    std::mt19937 rng(4475);
    Peer peer;
    std::vector<std::string> valid;
    for (const torture::Case &c : torture::kCases)
        valid.push_back(expand(c.text, peer.via()));

    unsigned sent = 0;
    auto flush = [&](const std::string &what) {
        bool ok = false;
        peer.flush(what, &ok);
        ASSERT_TRUE(ok) << "the stack stopped answering after " << what;
        sip::call_hangup_all();
    };

    // Every message cut at a spread of lengths, the end of the head included.
    for (size_t m = 0; m < valid.size(); ++m) {
        const std::string &full = valid[m];
        size_t head = full.find("\r\n\r\n");
        std::vector<size_t> cuts = {1, 7, 8, 16, head == std::string::npos ? 30 : head,
                                    head == std::string::npos ? 31 : head + 2, full.size() - 1};
        for (int k = 0; k < 12; ++k)
            cuts.push_back(1 + rng() % (full.size() - 1));
        for (size_t cut : cuts) {
            if (cut == 0 || cut >= full.size())
                continue;
            peer.send(full.substr(0, cut));
            ++sent;
        }
        flush(std::string("truncated ") + torture::kCases[m].name);
    }

    // Octets changed, lines dropped and duplicated, outside the top Via so
    // that every answer still comes back here.
    for (int round = 0; round < 20; ++round) {
        for (const std::string &full : valid) {
            std::string d = full;
            size_t via = d.find(peer.via());
            size_t via_end = via == std::string::npos ? 0 : via + peer.via().size();
            int kind = int(rng() % 3);
            size_t pos = rng() % d.size();
            if (pos >= (via == std::string::npos ? d.size() : via - 20) && pos < via_end)
                pos = via_end;
            if (pos >= d.size())
                continue;
            if (kind == 0) {
                for (int k = 0; k < 4 && pos + k < d.size(); ++k)
                    d[pos + k] = char(rng());
            } else if (kind == 1) {
                d.erase(pos, std::min<size_t>(d.size() - pos, 1 + rng() % 40));
            } else {
                // A header line twice.
                size_t line = d.rfind("\r\n", pos);
                size_t end = d.find("\r\n", pos);
                if (line != std::string::npos && end != std::string::npos && end > line)
                    d.insert(end, d.substr(line, end - line));
            }
            peer.send(d);
            ++sent;
        }
        flush("mutated round " + std::to_string(round));
    }

    // Random octets, some starting like a SIP message.
    static const char *starts[] = {"", "SIP/2.0 ", "INVITE sip:", "OPTIONS ", "\r\n\r\n"};
    for (int round = 0; round < 10; ++round) {
        for (int k = 0; k < 40; ++k) {
            std::string d = starts[rng() % 5];
            size_t n = 1 + rng() % 1400;
            for (size_t i = 0; i < n; ++i)
                d += char(rng());
            peer.send(d);
            ++sent;
        }
        flush("random round " + std::to_string(round));
    }
    RecordProperty("datagrams", int(sent));
    EXPECT_EQ(0u, sip::call_get_count());
    expect_still_working();
}
