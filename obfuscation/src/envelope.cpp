#include "internal.h"
#include "sipmsg.h"

#include <cstring>

namespace obf {

const uint8_t kEnvelopeMagic[6] = {0x4B, 0x53, 0x00, 0x00, 0x00, 0x01};

namespace detail {

size_t wrap_locked(const encrypt_entry &e, const uint8_t *msg, size_t len, uint8_t *out,
                   size_t out_cap)
{
    if (e.enabled != 1)
        return 0;
    const size_t ulen = e.user.size();
    const size_t total = kEnvelopeHeader + ulen + len;
    // Room for a trailing NUL too, inside the one buffer a send may use.
    const size_t cap = out_cap < kEncBufSize ? out_cap : kEncBufSize;
    if (total + 1 > cap) {
        log_line(2, "SIP message of %zu bytes does not fit an envelope; sent plain", len);
        return 0;
    }
    rc4_state st;
    if (!rc4_setup(st, e))
        return 0;
    memcpy(out, kEnvelopeMagic, sizeof kEnvelopeMagic);
    out[6] = static_cast<uint8_t>(len >> 8);
    out[7] = static_cast<uint8_t>(len);
    out[8] = 0;
    out[9] = static_cast<uint8_t>(ulen);
    memcpy(out + kEnvelopeHeader, e.user.data(), ulen);
    rc4_crypt(st, msg, out + kEnvelopeHeader + ulen, len);
    out[total] = 0;
    return total;
}

}  // namespace detail

size_t envelope_wrap(const uint8_t *msg, size_t len, uint8_t *out, size_t out_cap)
{
    std::lock_guard<std::mutex> lock(detail::table_mutex);
    return detail::wrap_locked(encrypt_table[encrypt_current.load() % kEntries], msg, len, out,
                               out_cap);
}

size_t sip_tx(const char *msg, size_t len, uint8_t *out, size_t out_cap, uint16_t *dst_port)
{
    std::lock_guard<std::mutex> lock(detail::table_mutex);

    // The account is known by the user part of the message's Contact.
    std::string_view contact, user;
    if (detail::find_header(std::string_view(msg, len), "Contact", 'm', &contact) &&
        detail::contact_user(contact, &user)) {
        for (int k = 0; k < kEntries; ++k) {
            if (detail::iequals(user, encrypt_table[k].user)) {
                encrypt_current = static_cast<uint8_t>(k);
                break;
            }
        }
    }

    const encrypt_entry &e = encrypt_table[encrypt_current.load() % kEntries];
    // A CRLF keep-alive stays plain.
    if (e.user.empty() || e.password.empty() || len <= 2 || e.enabled != 1)
        return 0;
    size_t n = detail::wrap_locked(e, reinterpret_cast<const uint8_t *>(msg), len, out, out_cap);
    if (n && dst_port)
        *dst_port = kEnvelopePort;
    return n;
}

size_t sip_rx(uint8_t *buf, size_t len)
{
    if (len < sizeof kEnvelopeMagic || memcmp(buf, kEnvelopeMagic, sizeof kEnvelopeMagic) != 0)
        return len;

    std::lock_guard<std::mutex> lock(detail::table_mutex);
    const encrypt_entry &e = encrypt_table[encrypt_current.load() % kEntries];
    const size_t ulen = e.user.size();
    if (ulen == 0)
        return len;   // no account to open it with: the parser will refuse it
    // The envelope's own length fields are not trusted: the message is what
    // follows this entry's user name.
    const size_t off = kEnvelopeHeader + ulen;
    rc4_state st;
    if (len < off || !rc4_setup(st, e)) {
        memset(buf, 0, len);
        return 0;
    }
    const size_t n = len - off;
    // Decrypting forward into the start of the same buffer never overtakes the
    // bytes still to be read.
    rc4_crypt(st, buf + off, buf, n);
    memset(buf + n, 0, len - n);
    return n;
}

}  // namespace obf
