// Prints what the layer puts on the wire, so that the service's side of the
// format (tools/fakesip/envelope.py) can check it: one line per request.
//   stdin:  env <user> <password> <message-hex>      -> envelope hex
//           open <user> <password> <datagram-hex>    -> plain message hex, or "-"
//           rtp <key> <packet-hex>                   -> scrambled hex
//           unrtp <key> <packet-hex>                 -> restored hex, or "-"
#include "obfuscation/obfuscation.h"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> unhex(const std::string &h)
{
    std::vector<uint8_t> v;
    for (size_t k = 0; k + 1 < h.size(); k += 2)
        v.push_back(static_cast<uint8_t>(std::stoi(h.substr(k, 2), nullptr, 16)));
    return v;
}

std::string tohex(const uint8_t *p, size_t n)
{
    static const char *d = "0123456789abcdef";
    std::string s;
    for (size_t k = 0; k < n; ++k) {
        s += d[p[k] >> 4];
        s += d[p[k] & 15];
    }
    return n ? s : "";
}

}  // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string op, a, b, c;
        in >> op >> a >> b >> c;
        obf::table_reset();
        obf::encrypt_current = 1;
        if (op == "env" || op == "open") {
            obf::table_fill(1, a, b, 1);
            auto data = unhex(c);
            if (op == "env") {
                std::vector<uint8_t> out(obf::kEncBufSize);
                uint16_t port = 0;
                size_t n = obf::sip_tx(reinterpret_cast<const char *>(data.data()), data.size(),
                                       out.data(), out.size(), &port);
                std::cout << (n ? tohex(out.data(), n) : "-") << ' ' << port << '\n';
            } else {
                size_t n = obf::sip_rx(data.data(), data.size());
                std::cout << tohex(data.data(), n) << "\n";
            }
        } else if (op == "rtp" || op == "unrtp") {
            obf::table_fill(1, "u", "p", 1);
            uint8_t key = static_cast<uint8_t>(std::stoi(a));
            obf::encrypt_table[1].tx_key = key;
            obf::encrypt_table[1].rx_key = key;
            auto data = unhex(b);
            if (op == "rtp") {
                std::vector<uint8_t> out(data.size() + 1);
                size_t n = obf::rtp_scramble(data.data(), out.data(), data.size());
                std::cout << tohex(out.data(), n) << '\n';
            } else {
                size_t n = obf::rtp_restore(data.data(), data.size());
                std::cout << (n == data.size() ? "-" : tohex(data.data(), n)) << '\n';
            }
        }
        std::cout.flush();
    }
    return 0;
}
