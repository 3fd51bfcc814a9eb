// Accounts and our REGISTER client: expiry, renewal before expiry, retry
// after failure, one Digest retry per challenge, CRLF keep-alive, and every
// final answer reported with its status code (408 made here on silence).
#include "core.h"

#include <cstring>

namespace sip {
namespace detail {

namespace {
const char *kSender = "sip_reg";
}


namespace {

void send_register(Account *a, unsigned expires);

// Tells the application that this account's registration state changed. It stays silent while the
// stack is closing and for local accounts. It also stays silent once the account has left
// `g->acc`, for example after acc_del moved it to the leaving list.
void report(Account *a)
{
    if (g->closing || a->local)
        return;
    bool still_ours = false;
    for (auto &p : g->acc)
        if (p.get() == a)
            still_ours = true;
    if (still_ours && g->ua.cb.on_reg_state)
        g->ua.cb.on_reg_state(a->id);
}

// Serves both the renewal timer and the retry timer. It sends only if registration is still
// wanted, and always with the configured `reg_timeout` rather than the value sent last.
void retry_timer(void *arg)
{
    auto *a = static_cast<Account *>(arg);
    if (a->want_registered)
        send_register(a, a->cfg.reg_timeout);
}

// Sends a bare CRLF by UDP to the registrar host that send_register stored in `ka_dst`, then
// re-arms itself every `ka_interval` seconds. With an interval of zero this run is the last.
void keepalive_timer(void *arg)
{
    auto *a = static_cast<Account *>(arg);
    if (a->ka_dst_set && g->us) {
        struct mbuf *mb = mbuf_alloc(2);
        if (mb) {
            mbuf_write_str(mb, "\r\n");
            mb->pos = 0;
            udp_send(g->us, &a->ka_dst, mb);
            mem_deref(mb);
        }
    }
    if (a->cfg.ka_interval)
        tmr_start(&a->ka_tmr, uint64_t(a->cfg.ka_interval) * 1000, keepalive_timer, a);
}

// Returns the first credential whose realm is "*" or equals the challenge's realm. acc_add trims
// `cred_info` to one entry, so at most one is checked. EAUTH means no credential fits.
int auth_handler(char **user, char **pass, const char *realm, void *arg)
{
    auto *a = static_cast<Account *>(arg);
    for (const Credential &c : a->cfg.cred_info) {
        if (c.realm == "*" || c.realm == realm) {
            int err = str_dup(user, c.username.c_str());
            if (!err)
                err = str_dup(pass, c.data.c_str());
            return err;
        }
    }
    return EAUTH;
}

// Later sources override earlier ones: the expiry we asked for, then the Expires header, then the
// expires parameter of any Contact holding "@" plus our host:port. The last such Contact wins.
// Example: sent 3600, Expires: 1800, our Contact ;expires=600 gives 600.
unsigned granted_expiry(Account *a, const struct sip_msg *msg)
{
    unsigned expires = a->expires_sent;
    if (pl_isset(&msg->expires))
        expires = pl_u32(&msg->expires);
    // A Contact of ours with an expires parameter overrides the header.
    std::string mine = "@" + local_hostport();
    struct le *le = list_head(&msg->hdrl);
    for (; le; le = le->next) {
        const auto *h = static_cast<const struct sip_hdr *>(le->data);
        if (h->id != SIP_HDR_CONTACT)
            continue;
        std::string v = pl_str(h->val);
        if (v.find(mine) == std::string::npos)
            continue;
        struct sip_addr addr;
        if (sip_addr_decode(&addr, &h->val))
            continue;
        struct pl ex;
        if (!msg_param_decode(&addr.params, "expires", &ex))
            expires = pl_u32(&ex);
    }
    return expires;
}

bool is_leaving(const Account *a)
{
    for (const auto &p : g->leaving)
        if (p.get() == a)
            return true;
    return false;
}

// Erasing the owning pointer destroys the Account, so no caller may touch `a` after this returns.
void finish_leaving(Account *a)
{
    for (auto it = g->leaving.begin(); it != g->leaving.end(); ++it) {
        if (it->get() == a) {
            g->leaving.erase(it);
            return;
        }
    }
}

// Bounds how long a deleted account waits for the answer to its unregistering REGISTER.
void leave_timeout(void *arg)
{
    finish_leaving(static_cast<Account *>(arg));
}

// Provisional answers are ignored; only final answers and transport errors (msg null, err set) go
// on.
void response_handler(int err, const struct sip_msg *msg, void *arg)
{
    auto *a = static_cast<Account *>(arg);
    if (msg && msg->scode < 200)
        return;

    // Read before anything else, because finish_leaving below destroys the account.
    const bool leaving = is_leaving(a);

    // `auth_retried` allows one authenticated resend per challenge. A second 401/407 in a row
    // falls through and is reported as a failure.
    if (!err && (msg->scode == 401 || msg->scode == 407) && !a->auth_retried) {
        a->auth_retried = true;
        // A fresh challenge to credentials of an earlier one (the registrar's
        // nonce expired, or it restarted) is answered too (auth.cpp).
        if (!sip_auth_authenticate(a->auth, msg)) {
            send_register(a, a->expires_sent);
            return;
        }
    }

    // Cleared on every final outcome so the next challenge can be answered again.
    a->auth_retried = false;
    // A refused answer starts the next attempt without stale credentials;
    // after a success the next REGISTER reuses the server's nonce.
    if (err || msg->scode >= 300)
        sip_auth_reset(a->auth);

    // A transport error or timeout is shown to the application as 408, the same as a REGISTER that
    // could not be sent.
    if (err) {
        a->status = 408;
        a->status_text = "Request Timeout";
    } else {
        a->status = msg->scode;
        a->status_text = pl_str(msg->reason);
    }

    if (leaving) {
        finish_leaving(a);
        return;
    }

    if (!err && msg->scode >= 200 && msg->scode < 300) {
        // An `expires_sent` of zero was an unregister, so its 2xx counts as unregistered whatever
        // the server says.
        unsigned exp = a->expires_sent ? granted_expiry(a, msg) : 0;
        if (exp && a->want_registered) {
            a->registered = true;
            a->expires_at = tmr_jiffies() + uint64_t(exp) * 1000;
            unsigned before = a->cfg.reg_renew_before;
            // Renews `reg_renew_before` seconds ahead of expiry, or at half the expiry when it is
            // too short for that. Example: 300 s granted, 60 before, renews in 240000 ms. 30 s
            // granted renews in 15000 ms.
            uint64_t delay = exp > before ? uint64_t(exp - before) * 1000 : uint64_t(exp) * 500;
            tmr_start(&a->tmr, delay ? delay : 500, retry_timer, a);
            logf(3, kSender, "%s: registration success, status=%d (%s), will re-register in %u seconds",
                 a->cfg.id.c_str(), a->status, a->status_text.c_str(), unsigned(delay / 1000));
        } else {
            a->registered = false;
            a->expires_at = 0;
            logf(3, kSender, "%s: unregistration success", a->cfg.id.c_str());
        }
    } else {
        a->registered = false;
        a->expires_at = 0;
        logf(2, kSender, "%s: registration failed, status=%d (%s)", a->cfg.id.c_str(), a->status,
             a->status_text.c_str());
        // Retries only while registration is still wanted; a zero `reg_retry_interval` stops
        // retrying.
        if (a->want_registered && a->cfg.reg_retry_interval)
            tmr_start(&a->tmr, uint64_t(a->cfg.reg_retry_interval) * 1000, retry_timer, a);
    }
    report(a);
}

// A REGISTER that could not be sent gets its 408 reported from the loop,
// never from inside the caller's own call into the stack.
void send_failed_timer(void *arg)
{
    // `status` was already set to 408 by send_register. A deleted account is finished here instead
    // of being reported.
    auto *a = static_cast<Account *>(arg);
    if (is_leaving(a)) {
        finish_leaving(a);
        return;
    }
    if (a->want_registered && a->cfg.reg_retry_interval)
        tmr_start(&a->tmr, uint64_t(a->cfg.reg_retry_interval) * 1000, retry_timer, a);
    report(a);
}

// Polls again with the same expiry, so a pending lookup for an unregister still sends 0.
void lookup_timer(void *arg)
{
    auto *a = static_cast<Account *>(arg);
    send_register(a, a->expires_sent);
}

void send_register(Account *a, unsigned expires)
{
    // Cancels whatever renewal, retry or lookup timer is pending, so only this attempt stays live.
    tmr_cancel(&a->tmr);
    // A request still under way is dropped in favour of the new one.
    a->req = static_cast<struct sip_request *>(mem_deref(a->req));
    // Stored before the lookup, so the polls from lookup_timer and the answer handling see this
    // value.
    a->expires_sent = expires;

    std::string route;
    status_t err = next_hop(a->cfg.reg_uri, &route, 0);
    if (err == EINPROGRESS) {
        // The lookup runs on its own thread; look again shortly, within a bound.
        uint64_t now = tmr_jiffies();
        // `lookup_since` marks when the first poll started. After `kRegisterLookupMs` the lookup
        // counts as failed with ETIMEDOUT.
        if (!a->lookup_since)
            a->lookup_since = now;
        if (now - a->lookup_since < kRegisterLookupMs) {
            tmr_start(&a->tmr, 20, lookup_timer, a);
            return;
        }
        err = ETIMEDOUT;
    }
    // Reset so the next attempt gets a full lookup window.
    a->lookup_since = 0;
    struct uri ru;
    struct pl rpl;
    const struct uri *rp = nullptr;
    // A non-empty route is decoded and passed as the route URI for the request; its decoding error
    // aborts the send.
    if (!err && !route.empty()) {
        pl_set_str(&rpl, route.c_str());
        err = uri_decode(&ru, &rpl);
        rp = &ru;
    }
    // The keep-alive target is the route's host, or the registrar's, on port 5060 when no port is
    // given. If the hop does not decode, `ka_dst_set` keeps its earlier value.
    if (!err) {
        std::string hop = route.empty() ? a->cfg.reg_uri : route;
        struct uri hu;
        struct pl hpl;
        pl_set_str(&hpl, hop.c_str());
        if (!uri_decode(&hu, &hpl)) {
            std::string host = pl_str(hu.host);
            a->ka_dst_set = !sa_set_str(&a->ka_dst, host.c_str(), hu.port ? hu.port : 5060);
        }
    }
    if (!err) {
        std::string ua = g->ua.user_agent.empty() ? std::string() : "User-Agent: " + g->ua.user_agent + "\r\n";
        // `call_id` and `from_tag` stay fixed for the account, while `cseq` rises on every
        // request, authenticated resends included.
        err = sip_requestf(&a->req, g->sip, true, "REGISTER", a->cfg.reg_uri.c_str(), rp, a->auth,
                           nullptr, response_handler, a,
                           "To: <%s>\r\n"
                           "From: <%s>;tag=%s\r\n"
                           "Call-ID: %s\r\n"
                           "CSeq: %u REGISTER\r\n"
                           "Contact: <sip:%s@%s>\r\n"
                           "Expires: %u\r\n"
                           "Allow: %s\r\n"
                           "%s"
                           "Content-Length: 0\r\n"
                           "\r\n",
                           a->cfg.id.c_str(), a->cfg.id.c_str(), a->from_tag.c_str(),
                           a->call_id.c_str(), ++a->cseq, a->user.c_str(), local_hostport().c_str(),
                           expires, endpoint_allow().c_str(), ua.c_str());
    }
    // The failure is reported through a zero-delay timer, so the application's callback never runs
    // inside its own call such as acc_add.
    if (err) {
        logf(1, kSender, "%s: unable to send REGISTER: %s", a->cfg.id.c_str(), strerror(err).c_str());
        a->status = 408;
        a->status_text = "Request Timeout";
        a->registered = false;
        a->expires_at = 0;
        a->auth_retried = false;
        tmr_start(&a->tmr, 0, send_failed_timer, a);
    }
}

// Slot 0 is tried first for local accounts. Other accounts take slots from 1 upward and fall back
// to 0 only when all others are used.
int free_slot(bool local)
{
    int first = local ? 0 : 1;
    for (int i = first; i < kMaxAccounts; ++i)
        if (!g->acc[i])
            return i;
    if (!local && !g->acc[0])
        return 0;
    return kInvalidId;
}

// Accepts a name-addr such as "<sip:u@h>" and falls back to a bare URI. False only when neither
// form decodes.
bool split_id(const std::string &id, std::string *user, std::string *domain)
{
    struct sip_addr addr;
    struct pl pl;
    pl_set_str(&pl, id.c_str());
    if (sip_addr_decode(&addr, &pl)) {
        struct uri u;
        if (uri_decode(&u, &pl))
            return false;
        *user = pl_str(u.user);
        *domain = pl_str(u.host);
        return true;
    }
    *user = pl_str(addr.uri.user);
    *domain = pl_str(addr.uri.host);
    return true;
}

// Picks the lowest occupied slot. Callers empty the removed slot first, so it is never picked
// again.
void make_default_after_removal(int removed)
{
    if (g->default_acc != removed)
        return;
    g->default_acc = kInvalidId;
    for (int i = 0; i < kMaxAccounts; ++i) {
        if (g->acc[i]) {
            g->default_acc = i;
            break;
        }
    }
}

// Two hex characters per byte: 16 bytes give the 32-character Call-ID, 8 the 16-character tag.
std::string random_hex(unsigned bytes)
{
    std::string s;
    char buf[3];
    for (unsigned i = 0; i < bytes; ++i) {
        snprintf(buf, sizeof(buf), "%02x", unsigned(rand_u32() & 0xff));
        s += buf;
    }
    return s;
}

}  // namespace

Account *account_get(int acc_id)
{
    return slot_get(&Stack::acc, acc_id);
}

std::string account_uri(int acc_id)
{
    Account *a = account_get(acc_id);
    return a ? a->cfg.id : std::string();
}

// Accounts without a user part, such as local ones, use "sipstack" in their Contact.
std::string account_contact_user(int acc_id)
{
    Account *a = account_get(acc_id);
    return a && !a->user.empty() ? a->user : std::string("sipstack");
}

int account_auth(int acc_id, char **user, char **pass, const char *realm)
{
    Account *a = account_get(acc_id);
    if (!a)
        return EAUTH;
    return auth_handler(user, pass, realm, a);
}

// Matches the request-URI user, ignoring case, against non-local accounts. Otherwise the default
// is used, which is `kInvalidId` when none is set.
int account_for_incoming(const struct sip_msg *msg)
{
    std::string user = pl_str(msg->uri.user);
    for (int i = 0; i < kMaxAccounts; ++i) {
        Account *a = g->acc[i].get();
        if (a && !a->local && !user.empty() && !strcasecmp(a->user.c_str(), user.c_str()))
            return i;
    }
    return g->default_acc;
}

// Accounts that are registered over a working transport send an expiry of 0 and wait in the
// leaving list for the answer. The others are destroyed at once. No leave timer is started here;
// accounts_free clears the list.
void accounts_shutdown()
{
    for (auto &p : g->acc) {
        Account *a = p.get();
        if (!a)
            continue;
        a->want_registered = false;
        tmr_cancel(&a->tmr);
        tmr_cancel(&a->ka_tmr);
        if (a->registered && g->has_transport) {
            send_register(a, 0);
            g->leaving.push_back(std::move(p));
        } else {
            p.reset();
        }
    }
}

void accounts_free()
{
    for (auto &p : g->acc)
        p.reset();
    g->leaving.clear();
}

}  // namespace detail

using namespace detail;

// Only transport 0 is accepted. A `reg_timeout` of zero and an empty `reg_uri` mean a local
// account never registers.
status_t acc_add_local(int tp_id, bool is_default, int *acc_id)
{
    Lock lk;
    if (!g || !g->inited)
        return kErrNotCreated;
    if (!g->has_transport || tp_id != 0)
        return kErrInvalidId;
    // Becomes the default when asked, or when no default exists yet.
    int id = free_slot(true);
    if (id == kInvalidId)
        return kErrTooMany;
    auto a = std::make_unique<Account>();
    a->id = id;
    a->local = true;
    a->cfg.id = "<sip:" + local_hostport() + ">";
    a->cfg.reg_timeout = 0;
    a->domain = local_hostport();
    Account *raw = a.get();
    g->acc[id] = std::move(a);
    if (hooks().on_acc_added)
        hooks().on_acc_added(id, raw->cfg);
    if (is_default || g->default_acc == kInvalidId)
        g->default_acc = id;
    if (acc_id)
        *acc_id = id;
    return kOk;
}

status_t acc_add(const AccConfig &cfg, bool is_default, int *acc_id)
{
    Lock lk;
    if (!g || !g->inited)
        return kErrNotCreated;
    auto a = std::make_unique<Account>();
    // The id and `reg_uri` are checked before a slot is taken, so a rejected config uses no slot.
    if (!split_id(cfg.id, &a->user, &a->domain))
        return EINVAL;
    {
        struct uri u;
        struct pl pl;
        pl_set_str(&pl, cfg.reg_uri.c_str());
        if (!cfg.reg_uri.empty() && uri_decode(&u, &pl))
            return EINVAL;
    }
    int id = free_slot(false);
    if (id == kInvalidId)
        return kErrTooMany;
    a->id = id;
    a->cfg = cfg;
    if (a->cfg.cred_info.size() > 1)
        a->cfg.cred_info.resize(1);
    a->call_id = random_hex(16);
    a->from_tag = random_hex(8);
    a->cseq = rand_u32() & 0xffff;
    // On failure the unique_ptr frees the account; nothing was placed in `g->acc`.
    int err = sip_auth_alloc(&a->auth, auth_handler, a.get(), false);
    if (err)
        return err;
    Account *raw = a.get();
    g->acc[id] = std::move(a);
    if (hooks().on_acc_added)
        hooks().on_acc_added(id, raw->cfg);
    if (is_default)
        g->default_acc = id;
    else if (g->default_acc == kInvalidId)
        g->default_acc = id;
    if (acc_id)
        *acc_id = id;
    // Registration starts only with a registrar URI, a nonzero `reg_timeout` and a transport. The
    // keep-alive starts only then too.
    if (!raw->cfg.reg_uri.empty() && raw->cfg.reg_timeout && g->has_transport) {
        raw->want_registered = true;
        send_register(raw, raw->cfg.reg_timeout);
        if (raw->cfg.ka_interval)
            tmr_start(&raw->ka_tmr, uint64_t(raw->cfg.ka_interval) * 1000, keepalive_timer, raw);
    }
    return kOk;
}

status_t acc_del(int acc_id)
{
    return with_slot(&Stack::acc, acc_id, [acc_id](Account &acc) {
        Account *a = &acc;
        a->want_registered = false;
        tmr_cancel(&a->tmr);
        tmr_cancel(&a->ka_tmr);
        // A pending request also counts, so a registration still under way is cancelled at the
        // registrar. The leave timer, 4000 ms by default, bounds the wait for the answer.
        if ((a->registered || a->req) && g->has_transport) {
            send_register(a, 0);
            tmr_start(&a->leave_tmr, a->cfg.unreg_timeout ? a->cfg.unreg_timeout : 4000,
                      leave_timeout, a);
            g->leaving.push_back(std::move(g->acc[acc_id]));
        } else {
            g->acc[acc_id].reset();
        }
        // Runs after the slot was emptied by the move or reset above.
        make_default_after_removal(acc_id);
        return kOk;
    });
}

bool acc_is_valid(int acc_id)
{
    Lock lk;
    return account_get(acc_id) != nullptr;
}

int acc_get_default()
{
    Lock lk;
    return g ? g->default_acc : kInvalidId;
}

status_t acc_set_default(int acc_id)
{
    return with_slot(&Stack::acc, acc_id, [acc_id](Account &) {
        g->default_acc = acc_id;
        return kOk;
    });
}

status_t acc_get_info(int acc_id, AccInfo *info)
{
    if (!info)
        return kErrInvalidId;
    return with_slot(&Stack::acc, acc_id, [acc_id, info](Account &acc) {
        const Account *a = &acc;
        *info = AccInfo();
        info->id = acc_id;
        info->is_default = g->default_acc == acc_id;
        info->acc_uri = a->cfg.id;
        info->has_registration = !a->local && !a->cfg.reg_uri.empty();
        info->status = a->status;
        info->status_text = a->status_text;
        if (a->registered && a->expires_at) {
            uint64_t now = tmr_jiffies();
            // Whole seconds left, rounded down; 0 once the expiry has passed.
            info->expires = a->expires_at > now ? int((a->expires_at - now) / 1000) : 0;
        }
        info->online_status = a->online;
        return kOk;
    });
}

status_t acc_get_config(int acc_id, AccConfig *cfg)
{
    if (!cfg)
        return kErrInvalidId;
    return with_slot(&Stack::acc, acc_id, [cfg](Account &a) {
        *cfg = a.cfg;
        return kOk;
    });
}

status_t acc_set_registration(int acc_id, bool renew)
{
    return with_slot(&Stack::acc, acc_id, [renew](Account &acc) {
        Account *a = &acc;
        // Local accounts and accounts without a registrar cannot register and get `kErrBusy`.
        if (a->local || a->cfg.reg_uri.empty())
            return kErrBusy;
        if (!g->has_transport)
            return kErrNotCreated;
        a->want_registered = renew;
        a->auth_retried = false;
        // With `renew` false this sends an expiry of 0, and response_handler then treats its 2xx
        // as an unregistration.
        send_register(a, renew ? a->cfg.reg_timeout : 0);
        return kOk;
    });
}

status_t acc_set_online_status(int acc_id, bool online)
{
    return with_slot(&Stack::acc, acc_id, [online](Account &a) {
        a.online = online;
        return kOk;
    });
}

}  // namespace sip
