// Cost of the layer per datagram: wrap and unwrap of a typical SIP message,
// scramble and restore of a typical RTP packet. Prints ns per operation.
#include "obfuscation/obfuscation.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

volatile size_t sink;

template <class F>
double ns_per_op(long iterations, F &&op)
{
    auto t0 = std::chrono::steady_clock::now();
    for (long k = 0; k < iterations; ++k)
        sink = op();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / double(iterations);
}

std::string sip_message(size_t len)
{
    std::string m = "INVITE sip:0042@127.0.0.5 SIP/2.0\r\n"
                    "Contact: <sip:alice@127.0.0.1:5060>\r\n"
                    "Call-ID: 4a0c1f7e@127.0.0.1\r\n";
    while (m.size() + 2 < len)
        m += 'x';
    return m + "\r\n";
}

}  // namespace

int main(int argc, char **argv)
{
    long scale = argc > 1 ? std::atol(argv[1]) : 1;
    if (scale < 1)
        scale = 1;
    obf::table_reset();
    obf::table_fill(1, "alice", "s3cret-password", 1);
    obf::encrypt_current = 1;
    obf::encrypt_table[1].tx_key = 'a';
    obf::encrypt_table[1].rx_key = 'a';

    std::vector<uint8_t> out(obf::kEncBufSize), buf(obf::kEncBufSize);
    std::printf("%-34s %12s\n", "operation", "ns/op");
    for (size_t len : {500, 1000, 3000}) {
        std::string msg = sip_message(len);
        uint16_t port = 5060;
        double wrap = ns_per_op(20000 * scale, [&] {
            return obf::sip_tx(msg.data(), msg.size(), out.data(), out.size(), &port);
        });
        size_t env = obf::sip_tx(msg.data(), msg.size(), out.data(), out.size(), &port);
        double unwrap = ns_per_op(20000 * scale, [&] {
            std::memcpy(buf.data(), out.data(), env);
            return obf::sip_rx(buf.data(), env);
        });
        std::printf("wrap   SIP message of %4zu bytes   %12.1f\n", msg.size(), wrap);
        std::printf("unwrap SIP message of %4zu bytes   %12.1f  (incl. copy)\n", msg.size(),
                    unwrap);
    }
    for (size_t len : {32, 172, 1500}) {
        std::vector<uint8_t> pkt(len, 0x55);
        pkt[0] = 0x80;
        uint8_t scr[obf::kMaxRtp + 1];
        double scramble = ns_per_op(2000000 * scale,
                                    [&] { return obf::rtp_scramble(pkt.data(), scr, len); });
        obf::rtp_scramble(pkt.data(), scr, len);
        uint8_t work[obf::kMaxRtp + 1];
        double restore = ns_per_op(2000000 * scale, [&] {
            std::memcpy(work, scr, len + 1);
            return obf::rtp_restore(work, len + 1);
        });
        std::printf("scramble RTP packet of %4zu bytes  %12.1f\n", len, scramble);
        std::printf("restore  RTP packet of %4zu bytes  %12.1f  (incl. copy%s)\n", len, restore,
                    len > 255 ? "; too long to restore, passes as it is" : "");
    }
    return 0;
}
