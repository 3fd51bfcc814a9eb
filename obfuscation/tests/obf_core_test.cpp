// The envelope, the RTP scramble, the key capture and the table, byte for
// byte, without a SIP stack.
#include "obfuscation/obfuscation.h"
#include "ref_rc4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

const std::string kRegister =
    "REGISTER sip:127.0.0.5 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 127.0.0.1:5060;branch=z9hG4bK776asdhds;rport\r\n"
    "Max-Forwards: 70\r\n"
    "To: <sip:alice@127.0.0.5>\r\n"
    "From: <sip:alice@127.0.0.5>;tag=1928301774\r\n"
    "Call-ID: a84b4c76e66710@127.0.0.1\r\n"
    "CSeq: 1 REGISTER\r\n"
    "Contact: <sip:alice@127.0.0.1:5060>\r\n"
    "Expires: 300\r\n"
    "Content-Length: 0\r\n\r\n";

std::string with_contact(const std::string &contact_line)
{
    return "OPTIONS sip:127.0.0.5 SIP/2.0\r\nCall-ID: 1@x\r\n" + contact_line +
           "Content-Length: 0\r\n\r\n";
}

std::string hex(const uint8_t *p, size_t n)
{
    static const char *d = "0123456789ABCDEF";
    std::string s;
    for (size_t k = 0; k < n; ++k) {
        s += d[p[k] >> 4];
        s += d[p[k] & 15];
    }
    return s;
}

class Obf : public ::testing::Test {
protected:
    void SetUp() override
    {
        obf::table_reset();
        obf::table_fill(1, "alice", "s3cret", 1);
        obf::encrypt_current = 1;
    }
    void TearDown() override { obf::set_log_sink(nullptr); }

    // Sends through the layer's send path; returns the datagram and its port.
    std::pair<Bytes, uint16_t> send(const std::string &msg, size_t cap = obf::kEncBufSize)
    {
        Bytes out(cap);
        uint16_t port = 5060;
        size_t n = obf::sip_tx(msg.data(), msg.size(), out.data(), out.size(), &port);
        if (n == 0)
            return {Bytes(msg.begin(), msg.end()), port};
        out.resize(n);
        return {out, port};
    }
};

// ------------------------------------------------------------------ RC4

TEST(Rc4, PublishedVectorsAndKeyLengthModulo256)
{
    struct Case {
        std::string key, plain, cipher_hex;
    } cases[] = {
        {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
        {"Wiki", "pedia", "1021BF0420"},
        {"Secret", "Attack at dawn", "45A01F645FC35B383552544B9BF5"},
    };
    for (const auto &c : cases) {
        obf::rc4_state st;
        ASSERT_TRUE(obf::rc4_setup(st, reinterpret_cast<const uint8_t *>(c.key.data()),
                                   c.key.size()));
        Bytes out(c.plain.size());
        obf::rc4_crypt(st, reinterpret_cast<const uint8_t *>(c.plain.data()), out.data(),
                       out.size());
        EXPECT_EQ(hex(out.data(), out.size()), c.cipher_hex) << c.key;
    }

    // 257 key bytes act as a key of one byte; 256 give no key at all.
    std::string long_key(257, 'k');
    obf::rc4_state a, b;
    ASSERT_TRUE(obf::rc4_setup(a, reinterpret_cast<const uint8_t *>(long_key.data()), 257));
    ASSERT_TRUE(obf::rc4_setup(b, reinterpret_cast<const uint8_t *>("k"), 1));
    EXPECT_EQ(0, memcmp(a.s, b.s, 256));
    EXPECT_FALSE(obf::rc4_setup(a, reinterpret_cast<const uint8_t *>(long_key.data()), 256));
    EXPECT_FALSE(obf::rc4_setup(a, nullptr, 0));
}

// ------------------------------------------------------------------ table

TEST_F(Obf, ResetEmptiesEveryEntryAndFillReplacesCopies)
{
    obf::encrypt_table[3].tx_key = 9;
    obf::encrypt_current = 5;
    obf::table_reset();
    EXPECT_EQ(obf::encrypt_current.load(), 0);
    for (int k = 0; k < obf::kEntries; ++k) {
        auto e = obf::entry_snapshot(k);
        EXPECT_EQ(e.index, k);
        EXPECT_TRUE(e.user.empty());
        EXPECT_TRUE(e.password.empty());
        EXPECT_EQ(e.enabled, 0);
        EXPECT_EQ(e.tx_key, 0);
        EXPECT_EQ(e.rx_key, 0);
    }

    obf::table_fill(1, "alice", "a-long-password", 1);
    obf::encrypt_set_enabled(1, false);
    auto e = obf::entry_snapshot(1);
    EXPECT_EQ(e.user, "alice");
    EXPECT_EQ(e.password, "a-long-password");
    EXPECT_EQ(e.enabled, 0);
    EXPECT_FALSE(obf::encrypt_get_enabled(1));

    // The slot reused by the next log-in holds only the new copies.
    obf::table_fill(1, "bob", "pw", 1);
    e = obf::entry_snapshot(1);
    EXPECT_EQ(e.user, "bob");
    EXPECT_EQ(e.password, "pw");
    EXPECT_TRUE(obf::encrypt_get_enabled(1));

    // Ids outside the table are ignored.
    obf::table_fill(8, "x", "y", 1);
    obf::table_fill(-1, "x", "y", 1);
    obf::encrypt_set_enabled(8, true);
    EXPECT_FALSE(obf::encrypt_get_enabled(8));
}

// ------------------------------------------------------------------ key capture

TEST_F(Obf, KeysComeFromTheCallIdOfInvitesAnd100Responses)
{
    struct Case {
        const char *name;
        bool received;
        std::string msg;
        int tx, rx;   // expected keys afterwards (start: tx 1, rx 2)
    } cases[] = {
        {"sent INVITE", false, "INVITE sip:0042@h SIP/2.0\r\nCall-ID: Qx@h\r\n\r\n", 'Q', 2},
        {"received 100", true, "SIP/2.0 100 Trying\r\nCall-ID: Qx@h\r\n\r\n", 1, 'Q'},
        {"received INVITE", true, "INVITE sip:a@h SIP/2.0\r\nCALL-ID:   zz@h\r\n\r\n", 'z', 'z'},
        {"compact form", true, "SIP/2.0 100 Trying\r\ni: Kq\r\n\r\n", 1, 'K'},
        {"100 to a REGISTER", true,
         "SIP/2.0 100 Trying\r\nCSeq: 1 REGISTER\r\nCall-ID: r1\r\n\r\n", 1, 'r'},
        {"received 180", true, "SIP/2.0 180 Ringing\r\nCall-ID: Qx\r\n\r\n", 1, 2},
        {"received BYE", true, "BYE sip:a@h SIP/2.0\r\nCall-ID: Qx\r\n\r\n", 1, 2},
        {"sent REGISTER", false, kRegister, 1, 2},
        {"sent 100", false, "SIP/2.0 100 Trying\r\nCall-ID: Qx\r\n\r\n", 1, 2},
        {"received INVITE without Call-ID", true, "INVITE sip:a@h SIP/2.0\r\nTo: <sip:a@h>\r\n\r\n",
         1, 2},
        {"Call-ID only in the body", true,
         "INVITE sip:a@h SIP/2.0\r\nTo: <sip:a@h>\r\n\r\nCall-ID: Qx\r\n", 1, 2},
        {"not SIP", true, "\r\n\r\n", 1, 2},
    };
    for (const auto &c : cases) {
        obf::encrypt_table[1].tx_key = 1;
        obf::encrypt_table[1].rx_key = 2;
        if (c.received)
            obf::capture_keys_rx(c.msg.data(), c.msg.size());
        else
            obf::capture_keys_tx(c.msg.data(), c.msg.size());
        EXPECT_EQ(obf::encrypt_table[1].tx_key.load(), c.tx) << c.name;
        EXPECT_EQ(obf::encrypt_table[1].rx_key.load(), c.rx) << c.name;
    }
    // Other entries are never touched: keys go to the current entry only.
    EXPECT_EQ(obf::encrypt_table[0].tx_key.load(), 0);
    EXPECT_EQ(obf::encrypt_table[0].rx_key.load(), 0);
}

std::vector<std::string> g_log;
void collect(int level, const char *sender, const char *text)
{
    g_log.push_back(std::to_string(level) + " " + sender + " " + text);
}

TEST_F(Obf, LogLinesNameTheEventNotTheKeyOrPassword)
{
    g_log.clear();
    obf::set_log_sink(collect);
    std::string inv = "INVITE sip:a@h SIP/2.0\r\nCall-ID: ~abc\r\n\r\n";
    obf::capture_keys_rx(inv.data(), inv.size());
    obf::capture_keys_tx(inv.data(), inv.size());
    std::string trying = "SIP/2.0 100 Trying\r\nCall-ID: ~abc\r\n\r\n";
    obf::capture_keys_rx(trying.data(), trying.size());
    std::string big(obf::kEncBufSize, 'A');
    send(big);
    ASSERT_EQ(g_log.size(), 4u);
    for (const auto &line : g_log) {
        EXPECT_EQ(line.find('~'), std::string::npos) << line;
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        EXPECT_NE(line.find("pjsua_core.c"), std::string::npos) << line;
    }
    EXPECT_EQ(g_log[0][0], '1');
}

// ------------------------------------------------------------------ envelope

TEST_F(Obf, RegisterLeavesAsOneEnvelopeToPort5070)
{
    auto [dgram, port] = send(kRegister);
    const size_t L = kRegister.size();
    ASSERT_EQ(dgram.size(), 10 + 5 + L);
    EXPECT_EQ(port, 5070);
    const uint8_t header[10] = {0x4B, 0x53, 0, 0, 0, 1, uint8_t(L >> 8), uint8_t(L), 0, 5};
    EXPECT_EQ(hex(dgram.data(), 10), hex(header, 10));
    EXPECT_EQ(std::string(dgram.begin() + 10, dgram.begin() + 15), "alice");
    auto expect = ref_rc4("s3cret", kRegister);
    EXPECT_EQ(Bytes(dgram.begin() + 15, dgram.end()), Bytes(expect.begin(), expect.end()));

    // The key schedule restarts for every envelope.
    EXPECT_EQ(send(kRegister).first, dgram);

    // envelope_wrap alone gives the same bytes.
    Bytes out(obf::kEncBufSize);
    size_t n = obf::envelope_wrap(reinterpret_cast<const uint8_t *>(kRegister.data()), L,
                                  out.data(), out.size());
    out.resize(n);
    EXPECT_EQ(out, dgram);
}

TEST_F(Obf, WrapConditionAndSizeLimits)
{
    struct Case {
        const char *name;
        std::string user, password;
        int enabled;
        size_t msg_len;
        size_t cap;
        bool wrapped;
    } cases[] = {
        {"CRLF keep-alive", "alice", "s3cret", 1, 2, 4000, false},
        {"three bytes", "alice", "s3cret", 1, 3, 4000, true},
        {"switch off", "alice", "s3cret", 0, 400, 4000, false},
        {"switch neither 0 nor 1", "alice", "s3cret", 2, 400, 4000, false},
        {"no user", "", "s3cret", 1, 400, 4000, false},
        {"no password", "alice", "", 1, 400, 4000, false},
        {"password of 256 bytes", "alice", std::string(256, 'p'), 1, 400, 4000, false},
        {"password of 257 bytes", "alice", std::string(257, 'p'), 1, 400, 4000, true},
        {"envelope + NUL fills the buffer", "alice", "s3cret", 1, 3999 - 15, 4000, true},
        {"one byte too long", "alice", "s3cret", 1, 4000 - 15, 4000, false},
        {"smaller buffer offered", "alice", "s3cret", 1, 400, 415, false},
    };
    for (const auto &c : cases) {
        obf::table_reset();
        obf::table_fill(1, c.user, c.password, c.enabled);
        obf::encrypt_current = 1;
        std::string msg(c.msg_len, 'x');
        if (c.msg_len > 2)
            msg.replace(0, 2, "OP");
        else
            msg = "\r\n";
        auto [dgram, port] = send(msg, c.cap);
        if (c.wrapped) {
            EXPECT_EQ(dgram.size(), 10 + c.user.size() + c.msg_len) << c.name;
            EXPECT_EQ(port, 5070) << c.name;
            auto expect = ref_rc4(c.password, msg);
            EXPECT_EQ(Bytes(dgram.end() - c.msg_len, dgram.end()),
                      Bytes(expect.begin(), expect.end()))
                << c.name;
        } else {
            EXPECT_EQ(dgram, Bytes(msg.begin(), msg.end())) << c.name;
            EXPECT_EQ(port, 5060) << c.name;
        }
    }
}

TEST_F(Obf, ContactUserSelectsTheEntry)
{
    obf::table_fill(2, "bob", "pw2", 1);
    obf::table_fill(3, "carol", "pw3", 0);
    struct Case {
        const char *contact;   // full header line, or "" for none
        int current_before;
        int current_after;
    } cases[] = {
        {"Contact: <sip:bob@127.0.0.1:5060>\r\n", 1, 2},
        {"Contact: \"Alice\" <sip:ALICE@127.0.0.1;transport=udp>;expires=300\r\n", 2, 1},
        {"m: <sips:Carol:secret@h>\r\n", 1, 3},
        {"contact: sip:bob@h;expires=0\r\n", 3, 2},
        {"Contact: <sip:127.0.0.1:5060>\r\n", 2, 0},   // empty user part: the local account
        {"Contact: <sip:dave@h>\r\n", 2, 2},           // nobody: unchanged
        {"Contact: *\r\n", 3, 3},
        {"Contact: <tel:+123>\r\n", 3, 3},
        {"", 2, 2},
    };
    for (const auto &c : cases) {
        obf::encrypt_current = static_cast<uint8_t>(c.current_before);
        send(with_contact(c.contact));
        EXPECT_EQ(obf::encrypt_current.load(), c.current_after) << c.contact;
    }

    // The selected entry's own name and password make the envelope.
    obf::encrypt_current = 1;
    std::string msg = with_contact("Contact: <sip:bob@h>\r\n");
    auto [dgram, port] = send(msg);
    ASSERT_EQ(dgram.size(), 10 + 3 + msg.size());
    EXPECT_EQ(dgram[9], 3);
    auto expect = ref_rc4("pw2", msg);
    EXPECT_EQ(Bytes(dgram.begin() + 13, dgram.end()), Bytes(expect.begin(), expect.end()));

    // carol's entry is off: her messages leave plain even though selected.
    msg = with_contact("Contact: <sip:carol@h>\r\n");
    EXPECT_EQ(send(msg).first, Bytes(msg.begin(), msg.end()));
}

// Builds what the service sends back: an envelope under `password`, with the
// header fields as given.
Bytes service_envelope(const std::string &user, const std::string &password,
                       const std::string &msg, int byte9 = -1, int len_field = -1)
{
    size_t L = len_field < 0 ? msg.size() : size_t(len_field);
    Bytes d(10 + user.size());
    const uint8_t header[10] = {0x4B, 0x53, 0, 0, 0, 1, uint8_t(L >> 8), uint8_t(L), 0,
                                uint8_t(byte9 < 0 ? user.size() : size_t(byte9))};
    memcpy(d.data(), header, 10);
    memcpy(d.data() + 10, user.data(), user.size());
    auto c = ref_rc4(password, msg);
    d.insert(d.end(), c.begin(), c.end());
    return d;
}

TEST_F(Obf, ArrivingEnvelopesAreOpenedWithTheCurrentEntry)
{
    const std::string ok = "SIP/2.0 200 OK\r\nCall-ID: a84b4c76e66710@127.0.0.1\r\n\r\n";
    struct Case {
        const char *name;
        Bytes dgram;
        int enabled;
        bool opened;
    } cases[] = {
        {"own envelope", service_envelope("alice", "s3cret", ok), 1, true},
        {"switch off still opens", service_envelope("alice", "s3cret", ok), 0, true},
        {"byte 9 and length lie", service_envelope("alice", "s3cret", ok, 77, 9999), 1, true},
        {"other user name of the same length",
         service_envelope("ALICE", "s3cret", ok), 1, true},
    };
    for (auto &c : cases) {
        obf::encrypt_set_enabled(1, c.enabled == 1);
        Bytes buf = c.dgram;
        size_t n = obf::sip_rx(buf.data(), buf.size());
        ASSERT_EQ(n, ok.size()) << c.name;
        EXPECT_EQ(std::string(buf.begin(), buf.begin() + n), ok) << c.name;
        // Nothing of the envelope is left behind the message.
        for (size_t k = n; k < buf.size(); ++k)
            ASSERT_EQ(buf[k], 0) << c.name;
    }
}

TEST_F(Obf, DatagramsThatAreNotOwnEnvelopes)
{
    const std::string ok = "SIP/2.0 200 OK\r\nCall-ID: x\r\n\r\n";

    // Without the magic: unchanged.
    Bytes plain(ok.begin(), ok.end());
    Bytes buf = plain;
    EXPECT_EQ(obf::sip_rx(buf.data(), buf.size()), plain.size());
    EXPECT_EQ(buf, plain);
    Bytes almost = {0x4B, 0x53, 0, 0, 0, 2, 0, 0, 0, 5, 'a', 'l', 'i', 'c', 'e', 'x'};
    buf = almost;
    EXPECT_EQ(obf::sip_rx(buf.data(), buf.size()), almost.size());
    EXPECT_EQ(buf, almost);

    // Magic but shorter than header and user name: nothing left to parse.
    for (size_t len : {6, 10, 14}) {
        buf = service_envelope("alice", "s3cret", ok);
        buf.resize(len);
        EXPECT_EQ(obf::sip_rx(buf.data(), buf.size()), 0u) << len;
        EXPECT_EQ(buf, Bytes(len, 0)) << len;
    }
    // Exactly header and user name: an empty message.
    buf = service_envelope("alice", "s3cret", "");
    EXPECT_EQ(obf::sip_rx(buf.data(), buf.size()), 0u);

    // Another password: opened, but to garbage the parser refuses.
    buf = service_envelope("alice", "wrong", ok);
    size_t n = obf::sip_rx(buf.data(), buf.size());
    ASSERT_EQ(n, ok.size());
    EXPECT_NE(std::string(buf.begin(), buf.begin() + n), ok);

    // The current entry has no user name: passed on untouched.
    obf::encrypt_current = 0;
    Bytes env = service_envelope("alice", "s3cret", ok);
    buf = env;
    EXPECT_EQ(obf::sip_rx(buf.data(), buf.size()), env.size());
    EXPECT_EQ(buf, env);

    // A user name but no usable key: dropped.
    obf::table_fill(4, "dave", std::string(512, 'p'), 1);
    obf::encrypt_current = 4;
    buf = service_envelope("dave", "x", ok);
    EXPECT_EQ(obf::sip_rx(buf.data(), buf.size()), 0u);
}

TEST_F(Obf, AnswerToAMessageThatSelectedNoEntryUsesThePreviousOne)
{
    obf::table_fill(2, "bob", "pw2", 1);
    send(with_contact("Contact: <sip:bob@h>\r\n"));
    send(with_contact(""));   // e.g. a BYE without Contact
    ASSERT_EQ(obf::encrypt_current.load(), 2);
    const std::string ok = "SIP/2.0 200 OK\r\nCall-ID: x\r\n\r\n";
    Bytes buf = service_envelope("bob", "pw2", ok);
    size_t n = obf::sip_rx(buf.data(), buf.size());
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + n), ok);
}

// ------------------------------------------------------------------ RTP

Bytes rtp_packet(size_t len)
{
    Bytes p(len);
    for (size_t k = 0; k < len; ++k)
        p[k] = static_cast<uint8_t>(k * 37 + 11);
    p[0] = 0x80;
    return p;
}

TEST_F(Obf, RtpScrambleAndRestore)
{
    struct Case {
        const char *name;
        size_t len;
        uint8_t key;
        bool restored;
    } cases[] = {
        {"32-byte packet", 32, 0x5A, true},
        {"key with all bits clear", 32, 0x00, true},
        {"one byte", 1, 0xFF, true},
        {"iLBC 30 ms frame: 12 + 50 bytes", 62, 0x33, true},
        {"iLBC 20 ms frame: 12 + 38 bytes", 50, 0x33, true},
        {"255 bytes: largest restorable", 255, 0x33, true},
        {"256 bytes: length byte wraps", 256, 0x33, false},
        {"300 bytes: sent but not restorable", 300, 0x33, false},
        {"1500 bytes", 1500, 0x81, false},
    };
    for (const auto &c : cases) {
        obf::encrypt_table[1].tx_key = c.key;
        obf::encrypt_table[1].rx_key = c.key;
        Bytes in = rtp_packet(c.len);
        Bytes out(c.len + 1);
        ASSERT_EQ(obf::rtp_scramble(in.data(), out.data(), c.len), c.len + 1) << c.name;
        EXPECT_EQ(out[0], 0x00) << c.name;
        EXPECT_EQ(out[1], uint8_t(c.len)) << c.name;
        for (size_t k = 1; k < c.len; ++k)
            ASSERT_EQ(out[k + 1], in[k] ^ c.key) << c.name << " byte " << k;

        Bytes back = out;
        size_t n = obf::rtp_restore(back.data(), back.size());
        if (c.restored) {
            ASSERT_EQ(n, c.len) << c.name;
            back.resize(n);
            EXPECT_EQ(back, in) << c.name;
        } else {
            EXPECT_EQ(n, out.size()) << c.name;
            EXPECT_EQ(back, out) << c.name;
        }
    }
}

TEST_F(Obf, RtpPassesPlainWhenNotBothSidesAgree)
{
    obf::encrypt_table[1].tx_key = 0x5A;
    obf::encrypt_table[1].rx_key = 0x5A;
    Bytes in = rtp_packet(32), out(1502);

    // Too long to be an RTP packet of the stack.
    EXPECT_EQ(obf::rtp_scramble(rtp_packet(1501).data(), out.data(), 1501), 0u);

    // A plain packet (or RTCP-like data) with the switch on is left alone.
    Bytes buf = in;
    EXPECT_EQ(obf::rtp_restore(buf.data(), buf.size()), 32u);
    EXPECT_EQ(buf, in);
    Bytes tiny = {0x00};
    EXPECT_EQ(obf::rtp_restore(tiny.data(), 1), 1u);

    // A scrambled packet whose length byte is wrong stays as it is.
    ASSERT_EQ(obf::rtp_scramble(in.data(), out.data(), 32), 33u);
    Bytes scr(out.begin(), out.begin() + 33);
    buf = scr;
    EXPECT_EQ(obf::rtp_restore(buf.data(), 32), 32u);

    // Switch off: sent plain; scrambled arrivals are not restored.
    obf::encrypt_set_enabled(1, false);
    EXPECT_EQ(obf::rtp_scramble(in.data(), out.data(), 32), 0u);
    buf = scr;
    EXPECT_EQ(obf::rtp_restore(buf.data(), buf.size()), 33u);
    EXPECT_EQ(buf, scr);
}

}  // namespace
