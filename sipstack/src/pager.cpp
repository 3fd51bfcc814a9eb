// Instant messages: an incoming MESSAGE is answered 200 and handed to the
// engine's pager callback. A stack without that callback leaves MESSAGE to
// the engine's modules.
#include "core.h"

namespace sip {
namespace detail {

bool pager_request(const struct sip_msg *msg)
{
    if (pl_strcasecmp(&msg->met, "MESSAGE") || !g->ua.cb.on_pager)
        return false;
    // Through a server transaction, so that a retransmission is answered
    // again without a second report.
    int err = sip_treply(nullptr, g->sip, msg, 200, "OK");
    if (err)
        logf(2, "pager", "Unable to answer a MESSAGE: %s", strerror(err).c_str());
    RxMsgImpl rx(msg);
    std::string mime;
    if (pl_isset(&msg->ctyp.type))
        mime = pl_str(msg->ctyp.type) + "/" + pl_str(msg->ctyp.subtype);
    g->ua.cb.on_pager(call_of_dialog(rx.call_id()), addr_text(msg->from), addr_text(msg->to),
                      rx.header("Contact"), mime, rx.body());
    return true;
}

}  // namespace detail
}  // namespace sip
