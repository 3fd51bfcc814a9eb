// Digest answers for every request libre sends with credentials (REGISTER,
// INVITE, re-INVITE, BYE). libre answers a challenge for a realm it already
// holds credentials for only when the challenge says stale=true; registrars
// and proxies as people run them send a plain 401/407 with a fresh nonce when
// their nonce expired, was used up, or they restarted. The linker routes
// libre's calls through here (-Wl,--wrap=sip_auth_authenticate) so that such
// a challenge is answered once: a second challenge to the request that
// answered it is the real refusal.
#include "core.h"

#include <deque>
#include <mutex>

extern "C" {
int __real_sip_auth_authenticate(struct sip_auth *auth, const struct sip_msg *msg);
int __wrap_sip_auth_authenticate(struct sip_auth *auth, const struct sip_msg *msg);
}

namespace {

using sip::detail::pl_str;

// The last challenge answered through each credential set. A retried request
// goes out with the next CSeq of the same Call-ID and method.
struct Answered {
    const struct sip_auth *auth;
    std::string call_id;
    std::string method;
    uint32_t cseq;
};

std::mutex g_mu;
std::deque<Answered> g_answered;   // newest first, bounded
constexpr size_t kRemembered = 64;

bool answers_our_retry(const struct sip_auth *auth, const struct sip_msg *msg)
{
    std::lock_guard<std::mutex> lk(g_mu);
    for (const Answered &a : g_answered)
        if (a.auth == auth)
            return a.call_id == pl_str(msg->callid) && a.method == pl_str(msg->cseq.met) &&
                   msg->cseq.num == a.cseq + 1;
    return false;
}

void remember(const struct sip_auth *auth, const struct sip_msg *msg)
{
    std::lock_guard<std::mutex> lk(g_mu);
    for (auto it = g_answered.begin(); it != g_answered.end(); ++it) {
        if (it->auth == auth) {
            g_answered.erase(it);
            break;
        }
    }
    g_answered.push_front({auth, pl_str(msg->callid), pl_str(msg->cseq.met), msg->cseq.num});
    if (g_answered.size() > kRemembered)
        g_answered.pop_back();
}

}  // namespace

extern "C" int __wrap_sip_auth_authenticate(struct sip_auth *auth, const struct sip_msg *msg)
{
    int err = __real_sip_auth_authenticate(auth, msg);
    if (err == EAUTH && auth && msg && !answers_our_retry(auth, msg)) {
        // Credentials from an earlier challenge: start over with this one.
        sip_auth_reset(auth);
        err = __real_sip_auth_authenticate(auth, msg);
    }
    if (!err && auth && msg)
        remember(auth, msg);
    return err;
}
