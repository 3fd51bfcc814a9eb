// Calls over libre's sipsess: our own call table and invite-state machine,
// 100 Trying sent by us on an incoming INVITE, hold and resume by re-INVITE.
#include "core.h"

#include "media/stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace sip {
namespace detail {

namespace {
const char *kSender = "call";
}

// Builds the text form of a From or To address: just "<uri>" without a display name, otherwise
// "name <uri>". For example, a From header of "Bob" <sip:b@x> gives "Bob" <sip:b@x> with the
// quotes restored, while Bob <sip:b@x> stays unquoted.
std::string addr_text(const struct sip_taddr &ta)
{
    std::string dname = pl_str(ta.dname);
    std::string uri = pl_str(ta.auri);
    if (dname.empty())
        return "<" + uri + ">";
    // The quotes are restored only when the raw header had them. The dname.p > val.p test ensures
    // the character just before the name lies inside the header value before it is read.
    if (ta.dname.p > ta.val.p && ta.dname.p[-1] == '"')
        dname = "\"" + dname + "\"";
    return dname + " <" + uri + ">";
}

namespace {

// Looks up the call table slot for id. Every caller tests the result for null before using it.
Call *get_call(int id)
{
    return slot_get(&Stack::calls, id);
}

// Tells whether slot id still holds this very Call. Callbacks into the application may hang up and
// free the call, so code checks this before touching c again after report() or a media callback.
bool alive(int id, const Call *c)
{
    return c && get_call(id) == c;
}

// Counts occupied slots. Ended calls are freed from the table by disconnect(), so this is the
// number of calls still in progress.
unsigned active_count()
{
    unsigned n = 0;
    for (auto &c : g->calls)
        if (c)
            ++n;
    return n;
}

// The state is stored before the callback runs, so the application already sees the new state if
// it calls call_get_info from inside the callback.
void report(Call *c, InvState st, const CallEvent &ev)
{
    c->state = st;
    if (g->ua.cb.on_call_state)
        g->ua.cb.on_call_state(c->id, ev);
}

CallEvent rx_event(const RxMsg *rx)
{
    CallEvent ev;
    ev.kind = CallEvent::Kind::RxMsg;
    ev.rx = rx;
    return ev;
}

// For requests we send, code is 0 and reason carries the method name, as in tx_event(0, "INVITE",
// true) or tx_event(0, "BYE", false).
CallEvent tx_event(int code, const std::string &reason, bool body)
{
    CallEvent ev;
    ev.kind = CallEvent::Kind::TxMsg;
    ev.tx_status = code;
    ev.tx_reason = reason;
    ev.tx_has_body = body;
    return ev;
}

// Ends the call: reports DISCONNECTED and frees its slot.
void disconnect(Call *c, int code, const std::string &text, const CallEvent &ev)
{
    // The id is copied first because the DISCONNECTED callback may free c. After that, c is only
    // compared, never read.
    int id = c->id;
    c->last_status = code;
    c->last_text = text;
    // A nonzero end_us freezes the durations reported by call_get_info.
    c->end_us = timestamp_us();
    c->media_status = MediaStatus::None;
    // The session dies first so that no handler of ours runs again.
    c->sess = static_cast<struct sipsess *>(mem_deref(c->sess));
    logf(3, kSender, "Call %d is DISCONNECTED [reason=%d (%s)]", id, code, text.c_str());
    report(c, InvState::Disconnected, ev);
    // The callback may already have emptied or reused the slot, so it is reset only if it still
    // holds this call.
    if (alive(id, c))
        g->calls[id].reset();
}

// Refreshes media_status from the stream and tells the application. Calls without a stream are
// skipped.
void media_changed(Call *c)
{
    if (!c->stream)
        return;
    c->media_status = media::stream_status(c->stream);
    int id = c->id;
    if (g->ua.cb.on_call_media_state && alive(id, c))
        g->ua.cb.on_call_media_state(id);
}

// Copies s into a new mbuf and rewinds pos to 0, so whoever reads it sees the whole text. Returns
// null when allocation fails. The caller must mem_deref the buffer.
struct mbuf *to_mbuf(const std::string &s)
{
    struct mbuf *mb = mbuf_alloc(s.size() + 1);
    if (!mb)
        return nullptr;
    mbuf_write_mem(mb, reinterpret_cast<const uint8_t *>(s.data()), s.size());
    mb->pos = 0;
    return mb;
}

// Returns the bytes from the message buffer's current position to its end. It is empty when there
// is no message or no buffer.
std::string body_of(const struct sip_msg *msg)
{
    if (!msg || !msg->mb)
        return {};
    return std::string(reinterpret_cast<const char *>(mbuf_buf(msg->mb)), mbuf_get_left(msg->mb));
}

// Digest credentials for libre come from the account the call belongs to.
int auth_h(char **user, char **pass, const char *realm, void *arg)
{
    auto *c = static_cast<Call *>(arg);
    return account_auth(c->acc_id, user, pass, realm);
}

// A re-INVITE without an offer (RFC 3264, 8) is answered with ours, the
// running session's next version; the ACK brings the answer.
int offer_h(struct mbuf **descp, const struct sip_msg *msg, void *arg)
{
    auto *c = static_cast<Call *>(arg);
    const std::string offer = body_of(msg);
    // While on hold, every offer or answer we produce stays sendonly.
    const media::Dir dir = c->hold ? media::Dir::SendOnly : media::Dir::SendRecv;
    std::string sdp;
    int err = offer.empty() ? media::stream_make_offer(c->stream, dir, &sdp)
                            : media::stream_make_answer(c->stream, offer, dir, &sdp);
    if (err)
        return err;
    *descp = to_mbuf(sdp);
    if (!*descp)
        return ENOMEM;
    // Only answering a received offer changes the media now. When we made the offer, the answer
    // arrives later in the ACK and is handled by answer_h.
    if (!offer.empty())
        media_changed(c);
    return 0;
}

// Ends a call whose re-INVITE's ACK brought no answer we can use. It runs
// from a timer: the session is still in libre's hands when the ACK is handled.
void unanswered_offer(void *arg)
{
    // Runs from the zero-delay end_tmr started by answer_h.
    auto *c = static_cast<Call *>(arg);
    logf(3, kSender, "Call %d: the ACK answered our offer with nothing usable, ending it", c->id);
    disconnect(c, 488, "Not Acceptable Here", tx_event(0, "BYE", false));
}

int answer_h(const struct sip_msg *msg, void *arg)
{
    auto *c = static_cast<Call *>(arg);
    std::string body = body_of(msg);
    // A 2xx may come without a body (a 183 brought the answer); an ACK is
    // handed here only when it owes the answer to the offer in our 200.
    if (body.empty() && !msg->req)
        return 0;
    // An ACK without a body still owes the answer, so it counts as a protocol error.
    int err = body.empty() ? EPROTO : media::stream_accept_answer(c->stream, body);
    // The flag makes close_h report 488. For example, a re-INVITE without SDP gets our offer in
    // the 200; if its ACK comes back empty while the call is Confirmed, the timer ends the call
    // with 488.
    if (err && msg->req) {
        // Without the answer the session cannot go on: it ends with our BYE,
        // which libre sends itself after the call's first ACK, not later.
        c->offer_unanswered = true;
        if (c->state == InvState::Confirmed)
            tmr_start(&c->end_tmr, 0, unanswered_offer, c);
    }
    if (err)
        return err;
    int id = c->id;
    // The first 2xx that carries an answer moves a call that has not yet connected to CONNECTING.
    // estab_h later reports CONFIRMED.
    if (!msg->req && msg->scode < 300 && c->state < InvState::Connecting) {
        RxMsgImpl rx(msg);
        c->connect_us = timestamp_us();
        report(c, InvState::Connecting, rx_event(&rx));
        // The application may have hung up inside the callback.
        if (!alive(id, c))
            return 0;
    }
    media_changed(c);
    return 0;
}

void progr_h(const struct sip_msg *msg, void *arg)
{
    auto *c = static_cast<Call *>(arg);
    c->last_status = msg->scode;
    c->last_text = pl_str(msg->reason);
    // A 100 Trying only records its status; it does not move the call to EARLY.
    if (msg->scode <= 100)
        return;
    // A provisional answer with SDP is early media (a gateway's ring-back or
    // announcement): the stream starts now, and the 200's answer updates it.
    bool early_media = false;
    if (msg_ctype_cmp(&msg->ctyp, "application", "sdp")) {
        const std::string sdp = body_of(msg);
        // stream_accept_answer returns 0 on success, so early media starts only when a non-empty
        // SDP is accepted.
        early_media = !sdp.empty() && !media::stream_accept_answer(c->stream, sdp);
    }
    int id = c->id;
    RxMsgImpl rx(msg);
    logf(3, kSender, "Call %d state changed to EARLY (%u %s)", id, unsigned(msg->scode),
         c->last_text.c_str());
    report(c, InvState::Early, rx_event(&rx));
    if (early_media && alive(id, c))
        media_changed(c);
}

void estab_h(const struct sip_msg *msg, void *arg)
{
    auto *c = static_cast<Call *>(arg);
    int id = c->id;
    RxMsgImpl rx(msg);
    // CONNECTING is always reported before CONFIRMED. A 2xx without a body (the answer came in a
    // 183) never passed answer_h's report, so it happens here.
    if (c->state < InvState::Connecting) {
        c->connect_us = timestamp_us();
        report(c, InvState::Connecting, rx_event(&rx));
        if (!alive(id, c))
            return;
    }
    // For an incoming ACK, the last status stays the one we sent.
    if (!msg->req) {
        c->last_status = msg->scode;
        c->last_text = pl_str(msg->reason);
    }
    report(c, InvState::Confirmed, rx_event(&rx));
}

void close_h(int err, const struct sip_msg *msg, void *arg)
{
    auto *c = static_cast<Call *>(arg);
    int code;
    std::string text;
    // Picks the code to report. A received response gives its own code. Otherwise the checks run
    // in this order: an unanswered offer gives 488, a timeout 408, ECONNRESET gives 487 for a
    // callee that never connected and 200 otherwise, and any other error 500.
    if (msg && !msg->req) {
        code = msg->scode;
        text = pl_str(msg->reason);
    } else if (c->offer_unanswered) {
        code = 488;
        text = "Not Acceptable Here";
    } else if (err == ETIMEDOUT) {
        code = 408;
        text = "Request Timeout";
    } else if (err == ECONNRESET) {
        if (c->state < InvState::Connecting && c->role == Role::Callee) {
            code = 487;
            text = "Request Terminated";
        } else {
            code = 200;
            text = "Normal call clearing";
        }
    } else {
        code = 500;
        text = "Server Internal Error";
    }
    if (msg) {
        RxMsgImpl rx(msg);
        disconnect(c, code, text, rx_event(&rx));
    } else {
        CallEvent ev;
        // Without a message, only a timeout counts as a timer event; anything else is reported as
        // if a message had arrived.
        ev.kind = err == ETIMEDOUT ? CallEvent::Kind::Timer : CallEvent::Kind::RxMsg;
        disconnect(c, code, text, ev);
    }
}

void cancel_h(void *arg)
{
    // The CANCELled INVITE is answered 487 through our own transaction, then the call ends.
    auto *c = static_cast<Call *>(arg);
    (void)sip_treply(&c->st, g->sip, c->inv, 487, "Request Terminated");
    CallEvent ev;
    ev.kind = CallEvent::Kind::RxMsg;
    disconnect(c, 487, "Request Terminated", ev);
}

// libre's session puts its own User-Agent (the text given to sip_alloc) on
// the INVITE that opens a call; every other message gets ours.
std::string extra_headers(bool with_user_agent = true)
{
    // Allow is always added; User-Agent only when one is configured. The default argument covers
    // every message except the first INVITE.
    std::string h = "Allow: " + endpoint_allow() + "\r\n";
    if (with_user_agent && !g->ua.user_agent.empty())
        h += "User-Agent: " + g->ua.user_agent + "\r\n";
    return h;
}

// Reduces a name-addr to its bare URI, so that "Alice <sip:a@x>" gives "sip:a@x". If decoding
// fails (nonzero result), the input is returned unchanged.
std::string bare_uri(const std::string &id)
{
    struct sip_addr addr;
    struct pl pl;
    pl_set_str(&pl, id.c_str());
    if (!sip_addr_decode(&addr, &pl))
        return pl_str(addr.auri);
    return id;
}

// Declared early because unanswered_timeout calls it.
status_t hangup_call(Call *c, unsigned code);

// Whether an SDP offer names at least one audio codec we have enabled. An
// offer without one is refused before anybody is told of the call.
bool offer_has_common_codec(const std::string &sdp)
{
    // Only codecs with a nonzero priority count. Each id is cut at its last '/' and lowercased, so
    // "opus/48000/2" becomes "opus/48000" and "PCMU/8000/1" becomes "pcmu/8000".
    std::vector<std::string> enabled;
    for (const CodecInfo &c : codec_enum()) {
        if (!c.priority)
            continue;
        std::string id = c.id.substr(0, c.id.rfind('/'));   // "name/rate"
        for (char &ch : id)
            ch = char(tolower(static_cast<unsigned char>(ch)));
        enabled.push_back(id);
    }
    std::vector<std::string> pts;
    std::map<std::string, std::string> rtpmap;
    size_t pos = 0;
    bool audio = false;
    // Splits the SDP into lines on '\n' and drops a trailing '\r' from each.
    while (pos < sdp.size()) {
        size_t end = sdp.find('\n', pos);
        if (end == std::string::npos)
            end = sdp.size();
        std::string line = sdp.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("m=", 0) == 0) {
            // Each m= line switches audio on or off, so rtpmap lines of video or other sections
            // are ignored.
            audio = line.rfind("m=audio ", 0) == 0;
            if (!audio)
                continue;
            // m=audio <port> <proto> <fmt> ...
            std::vector<std::string> words;
            size_t w = 0;
            while (w < line.size()) {
                size_t sp = line.find(' ', w);
                if (sp == std::string::npos)
                    sp = line.size();
                if (sp > w)
                    words.push_back(line.substr(w, sp - w));
                w = sp + 1;
            }
            // Words from the fourth on are the formats. For example, "m=audio 4000 RTP/AVP 0 8
            // 101" adds 0, 8 and 101.
            for (size_t i = 3; i < words.size(); ++i)
                pts.push_back(words[i]);
        } else if (audio && line.rfind("a=rtpmap:", 0) == 0) {
            size_t sp = line.find(' ');
            if (sp == std::string::npos)
                continue;
            // The payload type lies between the 9-character "a=rtpmap:" and the first space.
            std::string pt = line.substr(9, sp - 9);
            std::string enc = line.substr(sp + 1);
            size_t slash = enc.find('/');
            // Keeps the encoding and rate but drops a channel count. "OPUS/48000/2" gives
            // "opus/48000"; "PCMU/8000" has no second slash and stays whole.
            size_t slash2 = slash == std::string::npos ? slash : enc.find('/', slash + 1);
            enc = enc.substr(0, slash2);
            for (char &ch : enc)
                ch = char(tolower(static_cast<unsigned char>(ch)));
            rtpmap[pt] = enc;
        }
    }
    for (const std::string &pt : pts) {
        auto it = rtpmap.find(pt);
        std::string enc;
        // A format without an rtpmap is looked up as a static payload type, but only when it is
        // all digits. An unknown one leaves enc empty and matches nothing.
        if (it != rtpmap.end()) {
            enc = it->second;
        } else if (const media::StaticFormat *f =
                       pt.find_first_not_of("0123456789") == std::string::npos
                           ? media::static_audio_format(atoi(pt.c_str()))
                           : nullptr) {
            enc = std::string(f->name) + "/" + std::to_string(f->rate);
            for (char &ch : enc)
                ch = char(tolower(static_cast<unsigned char>(ch)));
        }
        // G.722's RTP clock is 8000 for a 16000 Hz codec.
        if (enc == "g722/8000")
            enc = "g722/16000";
        // The first offered format that matches an enabled codec settles it.
        if (std::find(enabled.begin(), enabled.end(), enc) != enabled.end())
            return true;
    }
    return false;
}

// Test set-ups shorten the time an unanswered incoming call may ring.
uint64_t unanswered_limit_ms()
{
    // The value is in milliseconds. Only a positive number replaces kUnansweredMs; text that atol
    // reads as 0 keeps the default.
    const char *env = getenv("ZK_SIP_UNANSWERED_MS");
    if (env && *env) {
        long v = atol(env);
        if (v > 0)
            return uint64_t(v);
    }
    return kUnansweredMs;
}

// A caller who vanished (no CANCEL ever comes) must not hold a call slot
// for good.
void unanswered_timeout(void *arg)
{
    auto *c = static_cast<Call *>(arg);
    // The timer may still fire after the call was answered. Callers, and calls past EARLY, are
    // left alone.
    if (c->role != Role::Callee || c->state > InvState::Early)
        return;
    // The limit is logged in whole seconds, so 1500 ms is logged as 1 s.
    logf(3, kSender, "Call %d: unanswered for %llu s, ending it", c->id,
         (unsigned long long)(unanswered_limit_ms() / 1000));
    // 480 rejects the INVITE with "Temporarily Unavailable".
    hangup_call(c, 480);
}

// Returns the lowest empty slot, or kInvalidId when all kMaxCalls slots are taken.
int free_id()
{
    for (int i = 0; i < kMaxCalls; ++i)
        if (!g->calls[i])
            return i;
    return kInvalidId;
}

// Hands an incoming INVITE over from our transaction to a session.
int accept_session(Call *c, uint16_t code, const char *reason, struct mbuf *desc)
{
    // Our transaction is released before the session is created, so from here on replies to c->inv
    // go through c->sess. The first 1xx or 2xx from call_answer comes here; later ones use the
    // session directly.
    c->st = static_cast<struct sip_strans *>(mem_deref(c->st));
    return sipsess_accept(&c->sess, g->sess_sock, c->inv, code, reason,
                          account_contact_user(c->acc_id).c_str(), "application/sdp", desc, auth_h, c,
                          false, offer_h, answer_h, estab_h, nullptr, nullptr, close_h, c, "%s",
                          extra_headers().c_str());
}

status_t hangup_call(Call *c, unsigned code)
{
    CallEvent user;
    user.kind = CallEvent::Kind::User;
    // What is sent depends on role and state. An early caller sends CANCEL. A callee not yet
    // answered gets a final rejection. A connected call ends with 200.
    switch (c->state) {
    case InvState::Calling:
    case InvState::Early:
        if (c->role == Role::Caller) {
            // Dropping an early session sends CANCEL and waits for its answer.
            disconnect(c, 487, "Request Terminated", user);
            return kOk;
        }
        // A callee that already sent a provisional answer is still rejected like an incoming call.
        [[fallthrough]];
    case InvState::Incoming: {
        if (c->role != Role::Callee)
            break;
        // Codes outside 300..699, such as the 0 used at shutdown, become 603. So 0 gives 603
        // "Decline", 486 gives "Busy Here", and 404 gives "Rejected".
        unsigned rc = code >= 300 && code < 700 ? code : 603;
        const char *reason = rc == 603   ? "Decline"
                             : rc == 486 ? "Busy Here"
                             : rc == 480 ? "Temporarily Unavailable"
                             : rc == 488 ? "Not Acceptable Here"
                                         : "Rejected";
        // After a provisional answer the session exists and must send the rejection; before that,
        // our own transaction answers.
        if (c->sess)
            sipsess_reject(c->sess, uint16_t(rc), reason, "%s", extra_headers().c_str());
        else
            sip_treply(&c->st, g->sip, c->inv, uint16_t(rc), reason);
        disconnect(c, int(rc), reason, tx_event(int(rc), reason, false));
        return kOk;
    }
    case InvState::Connecting:
    case InvState::Confirmed:
        disconnect(c, 200, "Normal call clearing", user);
        return kOk;
    default:
        break;
    }
    // Any other state, including a call already DISCONNECTED, ends with the given code, or 200
    // when it is zero.
    disconnect(c, code ? int(code) : 200, "Normal call clearing", user);
    return kOk;
}

// Sends a re-INVITE offering direction dir. Its answer arrives through answer_h.
status_t send_offer(Call *c, media::Dir dir)
{
    std::string sdp;
    status_t err = media::stream_make_offer(c->stream, dir, &sdp);
    if (err)
        return err;
    struct mbuf *mb = to_mbuf(sdp);
    if (!mb)
        return ENOMEM;
    err = sipsess_modify(c->sess, mb);
    mem_deref(mb);
    return err;
}

}  // namespace

void calls_conn_handler(const struct sip_msg *msg, void *arg)
{
    (void)arg;
    RxMsgImpl rx(msg);
    int id = free_id();
    // Refuses with 486 while closing, without a transport, with no free slot, or at the configured
    // max_calls.
    if (g->closing || !g->has_transport || id == kInvalidId || active_count() >= g->ua.max_calls) {
        (void)sip_treply(nullptr, g->sip, msg, 486, "Busy Here");
        return;
    }
    const std::string offer = body_of(msg);
    // An INVITE without SDP is allowed through; call_answer then puts our offer in the 200.
    if (!offer.empty() && !offer_has_common_codec(offer)) {
        logf(3, kSender, "Incoming INVITE from %s offers no codec of ours",
             addr_text(msg->from).c_str());
        (void)sip_treply(nullptr, g->sip, msg, 488, "Not Acceptable Here");
        return;
    }
    auto c = std::make_unique<Call>();
    c->id = id;
    c->role = Role::Callee;
    c->acc_id = account_for_incoming(msg);
    c->start_us = timestamp_us();
    c->call_id = pl_str(msg->callid);
    c->remote_info = addr_text(msg->from);
    c->local_info = addr_text(msg->to);
    c->remote_offer = offer;
    // A reference to the INVITE is kept so later replies and sipsess_accept can use it.
    c->inv = static_cast<const struct sip_msg *>(mem_ref(const_cast<struct sip_msg *>(msg)));
    int err = sip_strans_alloc(&c->st, g->sip, msg, cancel_h, c.get());
    if (!err)
        err = media::stream_create(&c->stream);
    // On failure, the call never enters the table and is destroyed with c.
    if (err) {
        (void)sip_treply(nullptr, g->sip, msg, 500, "Server Internal Error");
        return;
    }
    // The transaction answers retransmissions of the INVITE with our 100.
    (void)sip_treply(&c->st, g->sip, msg, 100, "Trying");
    Call *raw = c.get();
    g->calls[id] = std::move(c);
    // The ring timer starts only once the call is in the table, so unanswered_timeout finds it
    // there.
    tmr_start(&raw->unanswered_tmr, unanswered_limit_ms(), unanswered_timeout, raw);
    logf(3, kSender, "Call %d: incoming INVITE from %s", id, raw->remote_info.c_str());
    report(raw, InvState::Incoming, rx_event(&rx));
    // The INCOMING callback may already have ended the call, so on_incoming_call runs only if it
    // is still there.
    if (alive(id, raw) && g->ua.cb.on_incoming_call)
        g->ua.cb.on_incoming_call(raw->acc_id, id, rx);
}

// libre answers a re-INVITE whose offer our handler refuses with 488 and the
// text of the handler's error code as the phrase; such an offer is refused
// here instead, before the session sees it. The call goes on as it was.
bool calls_refuse_offer(const struct sip_msg *msg)
{
    // Only in-dialog INVITEs (To tag present) for a call whose session dialog matches are checked.
    // A re-INVITE without SDP passes because we make the offer. A true result means a 488 was
    // already sent statelessly.
    if (pl_strcmp(&msg->met, "INVITE") || !pl_isset(&msg->to.tag))
        return false;
    Call *c = get_call(call_of_dialog(pl_str(msg->callid)));
    if (!c || !c->sess || !sip_dialog_cmp(sipsess_dialog(c->sess), msg))
        return false;
    const std::string offer = body_of(msg);
    if (offer.empty() || media::offer_acceptable(offer))
        return false;
    logf(3, kSender, "Call %d: a re-INVITE offers nothing we can take", c->id);
    (void)sip_treply(nullptr, g->sip, msg, 488, "Not Acceptable Here");
    return true;
}

// Returns the first slot whose Call-ID matches, or kInvalidId.
int call_of_dialog(const std::string &call_id)
{
    for (int i = 0; i < kMaxCalls; ++i)
        if (Call *c = get_call(i); c && c->call_id == call_id)
            return i;
    return kInvalidId;
}

void calls_shutdown()
{
    // Code 0 sends a pending incoming call 603, makes an early outgoing call send CANCEL, and ends
    // a connected call with 200.
    for (int i = 0; i < kMaxCalls; ++i)
        if (Call *c = get_call(i))
            hangup_call(c, 0);
}

}  // namespace detail

using namespace detail;

status_t call_make_call(int acc_id, const std::string &dst_uri, int *call_id)
{
    // The name is looked up before the loop is locked.
    std::string route;
    // The next hop is looked up before Lock is taken, since the lookup may take up to
    // kCallLookupMs.
    status_t err = next_hop(dst_uri, &route, kCallLookupMs);
    if (err)
        return err;
    Lock lk;
    if (!g || !g->inited || !g->has_transport)
        return kErrNotCreated;
    if (!account_get(acc_id))
        return kErrInvalidId;
    // Both max_calls and the kMaxCalls slots limit new calls; either one gives kErrTooMany.
    if (active_count() >= g->ua.max_calls)
        return kErrTooMany;
    int id = free_id();
    if (id == kInvalidId)
        return kErrTooMany;

    auto c = std::make_unique<Call>();
    c->id = id;
    c->role = Role::Caller;
    c->acc_id = acc_id;
    c->start_us = timestamp_us();
    err = media::stream_create(&c->stream);
    std::string sdp;
    if (!err)
        err = media::stream_make_offer(c->stream, media::Dir::SendRecv, &sdp);
    if (err)
        return err;
    struct mbuf *desc = to_mbuf(sdp);
    if (!desc)
        return ENOMEM;
    std::string from = bare_uri(account_uri(acc_id));
    // A single route is passed only when the lookup produced one; otherwise none.
    const char *routev[1] = {route.c_str()};
    Call *raw = c.get();
    err = sipsess_connect(&c->sess, g->sess_sock, dst_uri.c_str(), nullptr, from.c_str(),
                          account_contact_user(acc_id).c_str(), route.empty() ? nullptr : routev,
                          route.empty() ? 0 : 1, "application/sdp", desc, auth_h, raw, false, offer_h,
                          answer_h, progr_h, estab_h, nullptr, nullptr, close_h, raw, "%s",
                          extra_headers(false).c_str());
    mem_deref(desc);
    if (err) {
        logf(1, kSender, "Unable to make a call to %s: %s", dst_uri.c_str(), strerror(err).c_str());
        return err;
    }
    // The Call-ID is read from the new dialog so call_of_dialog can match later requests to this
    // call.
    c->call_id = sip_dialog_callid(sipsess_dialog(c->sess));
    c->remote_info = "<" + dst_uri + ">";
    c->local_info = "<" + from + ">";
    // The call enters the table only after sipsess_connect succeeded; on earlier errors c is
    // destroyed.
    g->calls[id] = std::move(c);
    if (call_id)
        *call_id = id;
    report(raw, InvState::Calling, tx_event(0, "INVITE", true));
    return kOk;
}

status_t call_answer(int call_id, unsigned code, const std::string &reason)
{
    return with_slot(&Stack::calls, call_id, [&](Call &call) -> status_t {
        Call *c = &call;
        // Only a callee between INCOMING and EARLY can be answered. Codes 100..699 are accepted:
        // 1xx is progress, 2xx answers, 3xx and up rejects.
        if (c->role != Role::Callee || c->state > InvState::Early || c->state < InvState::Incoming)
            return kErrBusy;
        if (code < 100 || code > 699)
            return EINVAL;
        if (code >= 300)
            return hangup_call(c, code);

        if (code < 200) {
            const char *r =
                reason.empty() ? (code == 180 ? "Ringing" : "Session Progress") : reason.c_str();
            int err = c->sess ? sipsess_progress(c->sess, uint16_t(code), r, nullptr, "%s",
                                                 extra_headers().c_str())
                              : accept_session(c, uint16_t(code), r, nullptr);
            if (err)
                return err;
            report(c, InvState::Early, tx_event(int(code), r, false));
            return kOk;
        }

        std::string sdp;
        // When the INVITE had an offer, the 2xx answers it. Otherwise the 2xx carries our offer
        // and the ACK must bring the answer to answer_h.
        bool had_offer = !c->remote_offer.empty();
        status_t err = had_offer ? media::stream_make_answer(c->stream, c->remote_offer,
                                                             media::Dir::SendRecv, &sdp)
                                 : media::stream_make_offer(c->stream, media::Dir::SendRecv, &sdp);
        // A failed offer or answer both rejects the call with 488 and returns the error.
        if (err) {
            // Nothing acceptable in the offer.
            hangup_call(c, 488);
            return err;
        }
        struct mbuf *desc = to_mbuf(sdp);
        if (!desc)
            return ENOMEM;
        const char *r = reason.empty() ? "OK" : reason.c_str();
        err = c->sess
                  ? sipsess_answer(c->sess, uint16_t(code), r, desc, "%s", extra_headers().c_str())
                  : accept_session(c, uint16_t(code), r, desc);
        mem_deref(desc);
        if (err)
            return err;
        c->connect_us = timestamp_us();
        report(c, InvState::Connecting, tx_event(int(code), r, true));
        // Media changes only when we answered; with our own offer pending, it changes when the
        // ACK's answer arrives.
        if (had_offer && alive(call_id, c))
            media_changed(c);
        return kOk;
    });
}

status_t call_hangup(int call_id, unsigned code)
{
    return with_slot(&Stack::calls, call_id, [code](Call &c) { return hangup_call(&c, code); });
}

void call_hangup_all()
{
    Lock lk;
    if (!g)
        return;
    for (int i = 0; i < kMaxCalls; ++i)
        if (Call *c = get_call(i))
            hangup_call(c, 0);
}

status_t call_set_hold(int call_id)
{
    return with_slot(&Stack::calls, call_id, [](Call &c) -> status_t {
        // Hold needs a confirmed call with a session. The flag is set before the offer, so later
        // offers made in offer_h are sendonly too.
        if (c.state != InvState::Confirmed || !c.sess)
            return kErrBusy;
        c.hold = true;
        return send_offer(&c, media::Dir::SendOnly);
    });
}

status_t call_reinvite(int call_id, bool unhold)
{
    return with_slot(&Stack::calls, call_id, [unhold](Call &c) -> status_t {
        if (c.state != InvState::Confirmed || !c.sess)
            return kErrBusy;
        // With unhold false, the current direction is offered again unchanged.
        if (unhold)
            c.hold = false;
        return send_offer(&c, c.hold ? media::Dir::SendOnly : media::Dir::SendRecv);
    });
}

status_t call_dial_dtmf(int call_id, const std::string &digits)
{
    return with_slot(&Stack::calls, call_id, [&digits](Call &c) -> status_t {
        // DTMF needs a stream whose media status is not None.
        if (!c.stream || c.media_status == MediaStatus::None)
            return kErrNoMedia;
        return media::stream_send_dtmf(c.stream, digits);
    });
}

status_t call_get_info(int call_id, CallInfo *info)
{
    if (!info)
        return kErrInvalidId;
    return with_slot(&Stack::calls, call_id, [info](Call &call) {
        const Call *c = &call;
        *info = CallInfo();
        info->id = c->id;
        info->role = c->role;
        info->acc_id = c->acc_id;
        info->local_info = c->local_info;
        info->remote_info = c->remote_info;
        info->call_id = c->call_id;
        info->state = c->state;
        info->state_text = inv_state_name(c->state);
        info->last_status = c->last_status;
        info->last_status_text = c->last_text;
        info->media_status = c->media_status;
        info->conf_slot = c->stream ? media::stream_conf_slot(c->stream) : kInvalidId;
        // Durations run to end_us or, while the call lasts, to now. For example, start at
        // 1,000,000 µs, connect at 3,000,000 µs and now at 10,000,000 µs give 9000 ms in total and
        // 7000 ms connected.
        uint64_t end = c->end_us ? c->end_us : timestamp_us();
        info->total_duration_ms = (end - c->start_us) / 1000;
        info->connect_duration_ms = c->connect_us ? (end - c->connect_us) / 1000 : 0;
        return kOk;
    });
}

bool call_is_active(int call_id)
{
    Lock lk;
    Call *c = get_call(call_id);
    return c && c->state != InvState::Disconnected;
}

bool call_has_media(int call_id)
{
    Lock lk;
    Call *c = get_call(call_id);
    // Media counts only when its status is neither None nor Error.
    return c && c->stream && c->media_status != MediaStatus::None &&
           c->media_status != MediaStatus::Error;
}

int call_get_conf_port(int call_id)
{
    Lock lk;
    Call *c = get_call(call_id);
    return c && c->stream ? media::stream_conf_slot(c->stream) : kInvalidId;
}

unsigned call_get_max_count()
{
    Lock lk;
    // Without a stack the maximum reported is 4.
    return g ? g->ua.max_calls : 4;
}

unsigned call_get_count()
{
    Lock lk;
    return g ? active_count() : 0;
}

}  // namespace sip
