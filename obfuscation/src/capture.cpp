#include "internal.h"
#include "sipmsg.h"

namespace obf {

namespace {

// First byte of the Call-ID value; false when the message has none.
bool call_id_key(std::string_view msg, uint8_t *key)
{
    std::string_view value;
    if (!detail::find_header(msg, "Call-ID", 'i', &value) || value.empty())
        return false;
    *key = static_cast<uint8_t>(value.front());
    return true;
}

encrypt_entry &current_entry()
{
    return encrypt_table[encrypt_current.load() % kEntries];
}

}  // namespace

void capture_keys_rx(const char *msg, size_t len)
{
    std::string_view m(msg, len);
    detail::StartLine sl;
    if (!detail::parse_start_line(m, &sl))
        return;
    uint8_t key;
    if (!sl.is_request && sl.status == 100) {
        if (!call_id_key(m, &key))
            return;
        current_entry().rx_key = key;
        detail::log_line(1, "RTP receive key taken from a 100 response");
    } else if (sl.is_request && sl.method == "INVITE") {
        if (!call_id_key(m, &key))
            return;
        encrypt_entry &e = current_entry();
        e.rx_key = key;
        e.tx_key = key;
        detail::log_line(1, "RTP keys taken from a received INVITE");
    }
}

void capture_keys_tx(const char *msg, size_t len)
{
    std::string_view m(msg, len);
    detail::StartLine sl;
    if (!detail::parse_start_line(m, &sl) || !sl.is_request || sl.method != "INVITE")
        return;
    uint8_t key;
    if (!call_id_key(m, &key))
        return;
    current_entry().tx_key = key;
    detail::log_line(1, "RTP send key taken from an INVITE");
}

}  // namespace obf
