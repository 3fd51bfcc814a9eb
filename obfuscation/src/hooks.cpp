// The layer's seat on the SIP stack's hooks.
#include "internal.h"

#include "sipstack/ua.h"

namespace obf {

namespace {

void on_stack_created()
{
    table_reset();
}

void on_acc_added(int acc_id, const sip::AccConfig &cfg)
{
    if (cfg.cred_info.empty())
        table_fill(acc_id, {}, {}, cfg.encrypt_flag);
    else
        table_fill(acc_id, cfg.cred_info[0].username, cfg.cred_info[0].data, cfg.encrypt_flag);
}

void stack_log(int level, const char *sender, const char *text)
{
    sip::log_write(level, sender, "%s", text);
}

size_t hook_rtp_tx(const uint8_t *pkt, size_t len, uint8_t *out, size_t out_cap)
{
    if (len + 1 > out_cap)
        return 0;
    return rtp_scramble(pkt, out, len);
}

}  // namespace

void install_hooks()
{
    set_log_sink(stack_log);
    sip::Hooks h = sip::hooks();
    h.on_stack_created = on_stack_created;
    h.on_acc_added = on_acc_added;
    h.on_msg_rx = capture_keys_rx;
    h.on_msg_tx = capture_keys_tx;
    h.sip_tx = sip_tx;
    h.sip_rx = sip_rx;
    h.rtp_tx = hook_rtp_tx;
    h.rtp_rx = rtp_restore;
    sip::set_hooks(h);
}

}  // namespace obf
