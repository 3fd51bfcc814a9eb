#include "internal.h"

namespace obf {

size_t rtp_scramble(const uint8_t *in, uint8_t *out, size_t len)
{
    const encrypt_entry &e = encrypt_table[encrypt_current.load(std::memory_order_relaxed) % kEntries];
    if (e.enabled.load(std::memory_order_relaxed) != 1 || len < 1 || len > kMaxRtp)
        return 0;
    const uint8_t key = e.tx_key.load(std::memory_order_relaxed);
    // The first byte is always 0x80 from our sender; the receiver puts it back.
    out[0] = 0x00;
    out[1] = static_cast<uint8_t>(len);
    for (size_t k = 1; k < len; ++k)
        out[k + 1] = in[k] ^ key;
    return len + 1;
}

size_t rtp_restore(uint8_t *pkt, size_t len)
{
    if (len < 2 || pkt[0] != 0x00 || pkt[1] != len - 1)
        return len;
    const encrypt_entry &e = encrypt_table[encrypt_current.load(std::memory_order_relaxed) % kEntries];
    if (e.enabled.load(std::memory_order_relaxed) != 1)
        return len;
    const uint8_t key = e.rx_key.load(std::memory_order_relaxed);
    pkt[0] = 0x80;
    for (size_t k = 1; k + 1 < len; ++k)
        pkt[k] = pkt[k + 1] ^ key;
    return len - 1;
}

}  // namespace obf
