// Life cycle of the stack, the worker thread, logging, the UDP transport with
// its hooks, stateless requests and the engine's modules.
#include "core.h"

#include "media/stream.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <system_error>

// The SIP transport creates its UDP socket inside sip_transp_add(); the
// linker routes libre's call through here (-Wl,--wrap=udp_listen) so that we
// can put our helper on exactly that socket.
extern "C" {
int __real_udp_listen(struct udp_sock **usp, const struct sa *local, udp_recv_h *rh, void *arg);
int __wrap_udp_listen(struct udp_sock **usp, const struct sa *local, udp_recv_h *rh, void *arg);
}

namespace {
// Armed only for the duration of sip_transp_add in transport_create_udp; the captured socket is
// handed over and cleared right after.
std::atomic<bool> g_capture_armed{false};
struct udp_sock *g_captured = nullptr;
}  // namespace

// Always runs libre's own udp_listen. The exchange disarms the capture at the same moment it reads
// it, so only the first socket created successfully while armed is recorded, and any later one is
// left alone.
extern "C" int __wrap_udp_listen(struct udp_sock **usp, const struct sa *local, udp_recv_h *rh,
                                 void *arg)
{
    int err = __real_udp_listen(usp, local, rh, arg);
    if (!err && usp && g_capture_armed.exchange(false))
        g_captured = *usp;
    return err;
}

namespace sip {
namespace detail {

// The single stack instance: null before create() and again once destroy() has finished.
Stack *g = nullptr;

namespace {

// Handed to libre by re_set_mutex in create(); it is recursive, so code already inside the loop
// may take a Lock again.
pthread_mutex_t g_loop_mutex;
// Makes sure the mutex is initialised only once, even when the stack is created and destroyed
// several times.
std::once_flag g_mutex_once;
// Kept outside the Stack, so hooks set before create() apply and stay set across destroy().
Hooks g_hooks;

void init_loop_mutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&g_loop_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

const char *kSender = "sipstack";

}  // namespace

Lock::Lock()
{
    re_thread_enter();
}

Lock::~Lock()
{
    // Only a thread other than the worker has to wake it. Message id 0 does nothing in
    // mqueue_handler except break the worker out of its poll, so it sees the new timers and
    // sockets.
    bool wake = g && g->mq && !on_worker();
    if (wake)
        mqueue_push(g->mq, 0, nullptr);
    re_thread_leave();
}

bool on_worker()
{
    // False while there is no stack.
    return g && g->worker_id == std::this_thread::get_id();
}

// Bumps the counter under ev_mu before notifying, so a handle_events() waiter that compares counts
// cannot miss the change.
void notify_event()
{
    if (!g)
        return;
    {
        std::lock_guard<std::mutex> lk(g->ev_mu);
        ++g->ev_count;
    }
    g->ev_cv.notify_all();
}

std::string pl_str(const struct pl &pl)
{
    // A null or empty pl gives an empty string.
    if (!pl.p || !pl.l)
        return {};
    return std::string(pl.p, pl.l);
}

// Digest responses never reach the log.
std::string mask_secrets(const std::string &msg)
{
    std::string out = msg;
    size_t pos = 0;
    for (;;) {
        size_t best = std::string::npos;
        for (const char *key : {"response=", "RESPONSE=", "Response="}) {
            size_t p = out.find(key, pos);
            if (p < best)
                best = p;
        }
        if (best == std::string::npos)
            break;
        // 9 is the length of each key, so start points just past the '='.
        size_t start = best + 9;
        size_t end = start;
        if (end < out.size() && out[end] == '"') {
            size_t close = out.find('"', end + 1);
            end = close == std::string::npos ? out.size() : close + 1;
        } else {
            while (end < out.size() && out[end] != ',' && out[end] != '\r' && out[end] != '\n' &&
                   out[end] != ' ')
                ++end;
        }
        out.replace(start, end - start, "\"***\"");
        // Skips the 5 characters of the inserted "***" with its quotes, so the next search begins
        // after the mask.
        pos = start + 5;
    }
    return out;
}

static void vlog(int level, const char *sender, const char *fmt, va_list ap)
{
    if (!g)
        return;
    const LogConfig &lc = g->log;
    // With a callback set, messages go only to the callback and are filtered by level; without
    // one, they go only to stderr and are filtered by console_level.
    bool to_cb = lc.cb && level <= lc.level;
    bool to_console = !lc.cb && level <= lc.console_level;
    if (!to_cb && !to_console)
        return;

    char text[4096];
    // Text beyond 4095 characters is cut off.
    vsnprintf(text, sizeof(text), fmt, ap);

    std::string line;
    if (lc.decor & kLogDecorTime) {
        struct timeval tv;
        gettimeofday(&tv, nullptr);
        struct tm tmv;
        localtime_r(&tv.tv_sec, &tmv);
        char ts[32];
        // The fraction printed is milliseconds, tv_usec divided by 1000, in three digits.
        if (lc.decor & kLogDecorMicroSec)
            snprintf(ts, sizeof(ts), "%02d:%02d:%02d.%03d ", tmv.tm_hour, tmv.tm_min, tmv.tm_sec,
                     int(tv.tv_usec / 1000));
        else
            snprintf(ts, sizeof(ts), "%02d:%02d:%02d ", tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
        line += ts;
    }
    if (lc.decor & kLogDecorSender) {
        line += sender ? sender : "";
        line += "  ";
    }
    line += text;
    if (lc.decor & kLogDecorNewline)
        line += '\n';

    if (to_cb)
        lc.cb(level, line.c_str(), int(line.size()));
    if (to_console) {
        fputs(line.c_str(), stderr);
        // The console line always ends in a newline, even when the decoration leaves it out.
        if (!(lc.decor & kLogDecorNewline))
            fputc('\n', stderr);
    }
}

void logf(int level, const char *sender, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vlog(level, sender, fmt, ap);
    va_end(ap);
}

std::string local_hostport()
{
    // Empty until a UDP transport exists; otherwise the bound address with its port.
    if (!g || !g->has_transport)
        return {};
    char buf[64];
    re_snprintf(buf, sizeof(buf), "%J", &g->laddr);
    return buf;
}

namespace {

// Host names are looked up on helper threads so that neither the caller nor
// the SIP worker ever waits for a name server; answers are kept for a while.
// The table lives on the heap and is never freed: a lookup thread may still
// finish after the stack, or the process, has ended.
struct LookupEntry {
    Lookup state = Lookup::Pending;
    std::string ip;
    std::chrono::steady_clock::time_point at;
    // While true, a Done entry keeps serving its old address and lookup_host starts no second
    // refresh.
    bool refreshing = false;   // an older answer is served while a new lookup runs
};
struct LookupTable {
    std::mutex mu;
    std::condition_variable cv;
    std::map<std::string, LookupEntry> entries;
};
LookupTable &lookups()
{
    static LookupTable *t = new LookupTable;
    return *t;
}

// The host is taken by value because the thread is detached and may outlive its caller. Only the
// first IPv4 address returned is kept, and an empty ip means the lookup failed.
void lookup_thread(std::string host)
{
    // Only A records: no NAPTR/SRV.
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    struct addrinfo *res = nullptr;
    std::string ip;
    if (!getaddrinfo(host.c_str(), nullptr, &hints, &res) && res) {
        char buf[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<struct sockaddr_in *>(res->ai_addr)->sin_addr, buf,
                  sizeof(buf));
        ip = buf;
    }
    if (res)
        freeaddrinfo(res);
    LookupTable &t = lookups();
    {
        std::lock_guard<std::mutex> lk(t.mu);
        // operator[] creates the entry if it is missing.
        LookupEntry &e = t.entries[host];
        e.refreshing = false;
        // A name that resolved before and fails now keeps its last address
        // until the next refresh: a passing resolver hiccup is no reason to
        // stop registering.
        if (!ip.empty() || e.state != Lookup::Done) {
            e.state = ip.empty() ? Lookup::Failed : Lookup::Done;
            e.ip = ip;
        }
        e.at = std::chrono::steady_clock::now();
    }
    // Wakes every waiter in lookup_host; each one checks only the state of its own host.
    t.cv.notify_all();
}

// Starts a lookup; a thread that cannot be had counts as a failed lookup.
void start_lookup(LookupEntry &e, const std::string &host)
{
    try {
        // The thread is never joined; it reports through the table, which is never freed.
        std::thread(lookup_thread, host).detach();
    } catch (const std::system_error &) {
        // When no thread can be had, a former answer stays Done and refreshing is cleared, so a
        // later call after 60 s tries again; an entry without an answer becomes Failed.
        e.refreshing = false;
        if (e.state != Lookup::Done)
            e.state = Lookup::Failed;
        e.at = std::chrono::steady_clock::now();
    }
}

}  // namespace

// A new host starts a lookup as Pending; a Done answer older than 60 s is served while a refresh
// runs; a Failed one older than 2 s is retried and becomes Pending again; a Pending one starts no
// second thread. Example: the first call with wait_ms 0 returns Pending, and a later call returns
// Done or Failed.
Lookup lookup_host(const std::string &host, unsigned wait_ms, std::string *ip)
{
    using namespace std::chrono;
    LookupTable &t = lookups();
    std::unique_lock<std::mutex> lk(t.mu);
    const auto now = steady_clock::now();
    auto it = t.entries.find(host);
    if (it == t.entries.end()) {
        LookupEntry &e = t.entries[host];
        e.at = now;
        start_lookup(e, host);
    } else {
        LookupEntry &e = it->second;
        if (e.state == Lookup::Done && !e.refreshing && now - e.at >= seconds(60)) {
            // Served as it is while a fresh answer is looked up.
            e.refreshing = true;
            start_lookup(e, host);
        } else if (e.state == Lookup::Failed && now - e.at >= seconds(2)) {
            e.state = Lookup::Pending;
            e.at = now;
            start_lookup(e, host);
        }
    }
    // wait_for releases the table lock while it waits, and the predicate re-reads this host's
    // state after each notify_all from any lookup.
    if (wait_ms)
        t.cv.wait_for(lk, milliseconds(wait_ms),
                      [&] { return t.entries[host].state != Lookup::Pending; });
    // After a timeout the state may still be Pending; ip is written only for Done.
    const LookupEntry &e = t.entries[host];
    if (e.state == Lookup::Done && ip)
        *ip = e.ip;
    return e.state;
}

status_t next_hop(const std::string &uri_text, std::string *route, unsigned wait_ms)
{
    route->clear();
    struct uri u;
    struct pl pl;
    pl_set_str(&pl, uri_text.c_str());
    if (uri_decode(&u, &pl))
        return EINVAL;
    std::string host = pl_str(u.host);
    struct sa tmp;
    // sa_set_str returns 0 only when the host parses as a numeric address, and then no lookup is
    // needed.
    if (!sa_set_str(&tmp, host.c_str(), u.port ? u.port : 5060))
        return kOk;
    std::string ip;
    switch (lookup_host(host, wait_ms, &ip)) {
    case Lookup::Pending:
        return wait_ms ? ETIMEDOUT : EINPROGRESS;
    case Lookup::Failed:
        return EDESTADDRREQ;
    case Lookup::Done:
        break;
    }
    *route = std::string("sip:") + ip + ":" + std::to_string(u.port ? u.port : 5060);
    return kOk;
}

// ---------------------------------------------------------------- messages

bool RxMsgImpl::is_request() const { return m_->req; }
// A response has no method of its own, so the method is taken from its CSeq.
std::string RxMsgImpl::method() const { return pl_str(m_->req ? m_->met : m_->cseq.met); }
// A request has no status code and gives 0.
int RxMsgImpl::status() const { return m_->req ? 0 : m_->scode; }
std::string RxMsgImpl::reason() const { return pl_str(m_->reason); }
std::string RxMsgImpl::call_id() const { return pl_str(m_->callid); }
uint32_t RxMsgImpl::cseq() const { return m_->cseq.num; }
std::string RxMsgImpl::header(const std::string &name) const
{
    const struct sip_hdr *h = sip_msg_xhdr(m_, name.c_str());
    return h ? pl_str(h->val) : std::string();
}
bool RxMsgImpl::has_header(const std::string &name) const
{
    return sip_msg_xhdr(m_, name.c_str()) != nullptr;
}
std::string RxMsgImpl::body() const
{
    if (!m_->mb)
        return {};
    // Returns only the bytes from the buffer's current read position to its end, which is where
    // the body is.
    return std::string(reinterpret_cast<const char *>(mbuf_buf(m_->mb)), mbuf_get_left(m_->mb));
}
std::string RxMsgImpl::from_uri() const { return pl_str(m_->from.auri); }
std::string RxMsgImpl::to_uri() const { return pl_str(m_->to.auri); }
std::string RxMsgImpl::request_uri() const { return pl_str(m_->ruri); }
std::string RxMsgImpl::raw() const
{
    if (!m_->mb)
        return {};
    // Unlike body(), this takes the whole buffer from offset 0, whatever the read position is.
    return std::string(reinterpret_cast<const char *>(m_->mb->buf), m_->mb->end);
}
std::string RxMsgImpl::src_addr() const
{
    char buf[64];
    re_snprintf(buf, sizeof(buf), "%J", &m_->src);
    return buf;
}

// Modules run in priority order, and the first that returns true stops the rest; waiters in
// handle_events() are woken either way.
void dispatch_response(const struct sip_msg *msg)
{
    RxMsgImpl rx(msg);
    // Copy: a module may register another one while it runs.
    std::vector<Module> mods = g->modules;
    for (const Module &m : mods) {
        if (m.on_rx_response && m.on_rx_response(rx))
            break;
    }
    notify_event();
}

std::string RxMsgImpl::addr_text(const struct sa *sa)
{
    char buf[64];
    re_snprintf(buf, sizeof(buf), "%J", sa);
    return buf;
}

namespace {

// ---------------------------------------------------------------- worker

void mqueue_handler(int id, void *data, void *arg)
{
    (void)data;
    (void)arg;
    // Id 1 stops the loop; id 0 is only the wake-up pushed by Lock and destroy() and does nothing
    // here.
    if (id == 1)
        re_cancel();
}

void worker_main()
{
    // Runs libre's loop on the worker thread until re_cancel() comes through message id 1.
    re_main(nullptr);
}

// May run on the thread inside destroy(); the loop itself is stopped from
// the queue so that it cannot miss the request before it started polling.
void exit_handler(void *arg)
{
    (void)arg;
    if (!g)
        return;
    // Tells close_timeout not to force a close and tells destroy() to release the stack object
    // instead of closing it.
    g->sip_exited = true;
    mqueue_push(g->mq, 1, nullptr);
}

void close_timeout(void *arg);

// libre's gentle close does not wait for client transactions, so the
// un-REGISTERs (and the answers to their challenges) are waited for here
// first, within a bound.
void close_when_unregistered(void *arg)
{
    (void)arg;
    if (!g || !g->sip)
        return;
    // Checks every 20 ms while removed accounts still wait for answers to their un-REGISTERs, but
    // no later than leave_deadline, which destroy() sets kShutdownUnregisterMs ahead.
    if (!g->leaving.empty() && tmr_jiffies() < g->leave_deadline) {
        tmr_start(&g->close_tmr, 20, close_when_unregistered, nullptr);
        return;
    }
    if (!g->leaving.empty())
        logf(3, kSender, "Shutdown: %zu un-REGISTER(s) unanswered", g->leaving.size());
    // Wait for BYEs to finish, but not for long.
    const unsigned wait_ms = 4000;
    // The gentle close calls exit_handler once the transactions are done, and exit_handler stops
    // the loop.
    sip_close(g->sip, false);
    // If exit_handler has not run within 4 s, close_timeout forces the close.
    tmr_start(&g->close_tmr, wait_ms, close_timeout, nullptr);
}

void close_timeout(void *arg)
{
    (void)arg;
    if (!g)
        return;
    // The forced close runs only when libre has not reported its exit; in either case id 1 then
    // stops the loop.
    if (!g->sip_exited) {
        logf(3, kSender, "Shutdown: forcing the close of pending transactions");
        sip_close(g->sip, true);
    }
    mqueue_push(g->mq, 1, nullptr);
}

// ---------------------------------------------------------------- transport hooks

void log_msg(bool tx, const struct sa *peer, const uint8_t *p, size_t len)
{
    // Nothing is logged when message logging is off or the datagram is shorter than 4 bytes.
    if (!g || !g->log.msg_logging || len < 4)
        return;
    std::string text(reinterpret_cast<const char *>(p), len);
    std::string first = text.substr(0, text.find("\r\n"));
    // A first line that begins with "SIP/2.0" is a status line, so the message is a response.
    const char *what = first.rfind("SIP/2.0", 0) == 0 ? "Response msg" : "Request msg";
    char peer_txt[64];
    re_snprintf(peer_txt, sizeof(peer_txt), "%J", peer);
    std::string masked = mask_secrets(text);
    // Trailing line ends are trimmed so that "--end msg--" follows the last header or body line
    // directly.
    while (!masked.empty() && (masked.back() == '\n' || masked.back() == '\r'))
        masked.pop_back();
    logf(4, "sip_transport", "%s %zu bytes %s %s %s UDP %s:\n%s\n--end msg--", tx ? "TX" : "RX",
         len, what, first.c_str(), tx ? "to" : "from", peer_txt, masked.c_str());
}

// Returning false lets libre send the original buffer itself; returning true means the message
// went out here and *err holds that send's result. Without a sip_tx hook, the message goes out
// unchanged.
bool udp_send_hook(int *err, struct sa *dst, struct mbuf *mb, void *arg)
{
    (void)arg;
    const uint8_t *p = mbuf_buf(mb);
    size_t len = mbuf_get_left(mb);
    log_msg(true, dst, p, len);
    if (g_hooks.on_msg_tx)
        g_hooks.on_msg_tx(reinterpret_cast<const char *>(p), len);
    if (!g_hooks.sip_tx)
        return false;

    // The request's buffer is kept for retransmissions; a replacement goes
    // out from a buffer of its own.
    const size_t cap = len + 4096;
    struct mbuf *out = mbuf_alloc(cap);
    if (!out)
        return false;
    uint16_t port = sa_port(dst);
    size_t n = g_hooks.sip_tx(reinterpret_cast<const char *>(p), len, out->buf, cap, &port);
    // A port the hook changes is written into dst even when the original is sent after all.
    if (port != sa_port(dst))
        sa_set_port(dst, port);
    if (!n || n > cap) {
        mem_deref(out);
        return false;
    }
    out->end = n;
    out->pos = 0;
    *err = udp_send_helper(g->us, dst, out, g->uh);
    mem_deref(out);
    return true;
}

// Returning true drops the datagram; returning false passes it on to libre. The sip_rx hook
// rewrites the bytes in place and returns their new length.
bool udp_recv_hook(struct sa *src, struct mbuf *mb, void *arg)
{
    (void)arg;
    size_t len = mbuf_get_left(mb);
    if (g_hooks.sip_rx && len) {
        size_t n = g_hooks.sip_rx(mbuf_buf(mb), len);
        // Only a length no greater than the received one is taken, since the hook works inside the
        // same buffer; a larger value leaves the datagram unchanged.
        if (n <= len)
            mb->end = mb->pos + n;
        len = mbuf_get_left(mb);
    }
    log_msg(false, src, mbuf_buf(mb), len);
    if (g_hooks.on_msg_rx && len)
        g_hooks.on_msg_rx(reinterpret_cast<const char *>(mbuf_buf(mb)), len);
    // Datagrams without a SIP start line are dropped before libre parses them.
    if (!datagram_plausible(mbuf_buf(mb), len)) {
        logf(4, "sip_guard", "Dropping a datagram without a SIP start line from %s",
             RxMsgImpl::addr_text(src).c_str());
        return true;
    }
    // Runs before libre parses the message, so the rest of the stack sees a branch parameter in
    // the Via.
    add_missing_branch(mb);
    return false;
}

// ---------------------------------------------------------------- modules

bool request_listener(const struct sip_msg *msg, void *arg)
{
    (void)arg;
    if (pager_request(msg)) {
        notify_event();
        return true;
    }
    // libre's transactions took every CANCEL that matched one (200, and 487
    // to an INVITE still unanswered); this one has nothing left to cancel,
    // and no module has a better answer (RFC 3261, 9.2).
    if (!pl_strcmp(&msg->met, "CANCEL")) {
        (void)sip_reply(g->sip, msg, 481, "Call/Transaction Does Not Exist");
        notify_event();
        return true;
    }
    RxMsgImpl rx(msg);
    bool done = false;
    // Copy: a module may register another one while it runs.
    std::vector<Module> mods = g->modules;
    for (const Module &m : mods) {
        if (m.on_rx_request && m.on_rx_request(rx)) {
            done = true;
            break;
        }
    }
    // An ACK that no module claims still counts as handled, because an ACK never gets a response.
    if (!done && !pl_strcmp(&msg->met, "ACK"))
        done = true;
    notify_event();
    return done;
}

bool response_listener(const struct sip_msg *msg, void *arg)
{
    (void)arg;
    // Every response that reaches this listener is claimed after the modules have seen it.
    dispatch_response(msg);
    return true;
}

// The configured address comes first, then the ZK_SIP_BIND environment variable; empty means all
// addresses.
std::string bind_address(const std::string &configured)
{
    if (!configured.empty())
        return configured;
    const char *env = getenv("ZK_SIP_BIND");
    if (env && *env)
        return env;
    return {};
}

bool parse_local(const std::string &addr, unsigned port, struct sa *out)
{
    if (!addr.empty())
        return sa_set_str(out, addr.c_str(), uint16_t(port)) == 0;
    // All addresses: the socket is bound to the default source address so
    // that Via, Contact and SDP carry an address peers can reach.
    struct sa ip;
    if (net_default_source_addr_get(AF_INET, &ip))
        sa_set_str(&ip, "127.0.0.1", 0);
    *out = ip;
    sa_set_port(out, uint16_t(port));
    return true;
}

void teardown_partial();

}  // namespace
}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------- public API

const char *version() { return "1.10"; }

const char *inv_state_name(InvState st)
{
    switch (st) {
    case InvState::Null: return "NULL";
    case InvState::Calling: return "CALLING";
    case InvState::Incoming: return "INCOMING";
    case InvState::Early: return "EARLY";
    case InvState::Connecting: return "CONNECTING";
    case InvState::Confirmed: return "CONFIRMED";
    case InvState::Disconnected: return "DISCONNECTED";
    }
    // Reached only for values outside the enumeration.
    return "UNKNOWN";
}

void config_default(UaConfig &cfg) { cfg = UaConfig(); }
void logging_config_default(LogConfig &cfg) { cfg = LogConfig(); }
void media_config_default(MediaConfig &cfg) { cfg = MediaConfig(); }
void acc_config_default(AccConfig &cfg) { cfg = AccConfig(); }

// Takes effect from the next message sent or received; the hooks are kept even while no stack
// exists.
void set_hooks(const Hooks &h) { g_hooks = h; }
const Hooks &hooks() { return g_hooks; }

bool is_created() { return g != nullptr; }

status_t create()
{
    std::call_once(g_mutex_once, init_loop_mutex);
    // A second create() while a stack exists gives EALREADY; the once flag above still ran first,
    // so the mutex always exists.
    if (g)
        return EALREADY;
    // Recursive, so that callbacks may call back into this API.
    re_set_mutex(&g_loop_mutex);
    Lock lk;
    // The hook runs with the loop lock held, before libre_init.
    if (g_hooks.on_stack_created)
        g_hooks.on_stack_created();
    int err = libre_init();
    if (err)
        return err;
    g = new Stack();
    tmr_init(&g->close_tmr);
    sa_init(&g->laddr, AF_INET);
    err = mqueue_alloc(&g->mq, mqueue_handler, nullptr);
    // When the queue cannot be had, the stack is deleted and libre closed again, so a later
    // create() starts afresh.
    if (err) {
        delete g;
        g = nullptr;
        libre_close();
        return err;
    }
    // The worker blocks on the lock we hold until create() returns.
    g->worker = std::thread(worker_main);
    // Stored while create() still holds the lock, so the worker cannot reach any on_worker() check
    // before its id is known.
    g->worker_id = g->worker.get_id();
    return kOk;
}

status_t init(const UaConfig &ua, const LogConfig &log, const MediaConfig &media)
{
    Lock lk;
    if (!g)
        return kErrNotCreated;
    if (g->inited)
        return EALREADY;
    g->ua = ua;
    g->log = log;
    g->media = media;
    // A max_calls of 0, or one above kMaxCalls, is replaced by 4.
    if (g->ua.max_calls == 0 || g->ua.max_calls > unsigned(kMaxCalls))
        g->ua.max_calls = 4;

    std::string ua_text = ua.user_agent.empty() ? std::string("sipstack ") + version() : ua.user_agent;
    int err = sip_alloc(&g->sip, nullptr, 32, 32, 32, ua_text.c_str(), exit_handler, nullptr);
    // Each step runs only when the ones before it succeeded. The guards listen before the sessions
    // and the request and response listeners after them; libre offers requests to its listeners in
    // that order.
    if (!err)
        err = guard_listen(g->sip, &g->guard_req, &g->guard_resp);
    if (!err)
        err = sipsess_listen(&g->sess_sock, g->sip, 32, calls_conn_handler, nullptr);
    // Our listeners come after the transactions' and the sessions' own.
    if (!err)
        err = sip_listen(&g->lsnr_req, g->sip, true, request_listener, nullptr);
    if (!err)
        err = sip_listen(&g->lsnr_resp, g->sip, false, response_listener, nullptr);
    if (!err) {
        // The transport's own address is not passed here, so the media address is ZK_SIP_BIND or
        // the default source address, printed without its port by %j.
        std::string addr = bind_address({});
        struct sa la;
        parse_local(addr, 0, &la);
        char ip[64];
        re_snprintf(ip, sizeof(ip), "%j", &la);
        // g->rtp is whatever media_transports_create stored before init(); a later call does not
        // reach the media layer.
        err = media::subsys_init(g->media, g->rtp, ip, g->ua.cb.on_snd_dev_failed);
        if (!err)
            g->media_up = true;
    }
    if (err) {
        logf(1, kSender, "Stack initialisation failed: %s", strerror(err).c_str());
        // A failure at any step frees everything allocated so far, leaves inited false and returns
        // the error.
        teardown_partial();
        return err;
    }
    g->inited = true;
    logf(4, kSender, "SIP stack %s initialised", version());
    return kOk;
}

status_t start()
{
    Lock lk;
    if (!g || !g->inited)
        return kErrNotCreated;
    // A transport whose socket could not be hooked blocks the start; a stack without any transport
    // may still start.
    if (g->has_transport && !g->uh) {
        logf(1, kSender, "The SIP socket is not hooked; refusing to start");
        return kErrHookMissing;
    }
    g->started = true;
    return kOk;
}

namespace detail {
namespace {
// Releases every handle init() and transport_create_udp may have made and nulls each pointer, so
// init() can be tried again.
void teardown_partial()
{
    g->lsnr_req = static_cast<struct sip_lsnr *>(mem_deref(g->lsnr_req));
    g->lsnr_resp = static_cast<struct sip_lsnr *>(mem_deref(g->lsnr_resp));
    g->guard_req = static_cast<struct sip_lsnr *>(mem_deref(g->guard_req));
    g->guard_resp = static_cast<struct sip_lsnr *>(mem_deref(g->guard_resp));
    g->sess_sock = static_cast<struct sipsess_sock *>(mem_deref(g->sess_sock));
    g->uh = static_cast<struct udp_helper *>(mem_deref(g->uh));
    g->sip = static_cast<struct re_sip_stack *>(mem_deref(g->sip));
    g->has_transport = false;
    // The UDP socket belongs to the transport inside the SIP stack object, so only the pointer is
    // cleared here.
    g->us = nullptr;
    if (g->media_up) {
        media::subsys_destroy();
        g->media_up = false;
    }
}
}  // namespace
}  // namespace detail

status_t destroy()
{
    // The worker cannot join itself, so destroy() from inside a callback gives kErrBusy.
    if (on_worker())
        return kErrBusy;
    Stack *s;
    {
        Lock lk;
        if (!g)
            return kOk;
        s = g;
        // First phase, under the lock: calls and accounts are shut down, modules and listeners
        // dropped and the close started; the worker finishes that close and stops its loop.
        s->closing = true;
        calls_shutdown();
        accounts_shutdown();
        s->modules.clear();
        s->lsnr_req = static_cast<struct sip_lsnr *>(mem_deref(s->lsnr_req));
        s->lsnr_resp = static_cast<struct sip_lsnr *>(mem_deref(s->lsnr_resp));
        s->guard_req = static_cast<struct sip_lsnr *>(mem_deref(s->guard_req));
        s->guard_resp = static_cast<struct sip_lsnr *>(mem_deref(s->guard_resp));
        s->sess_sock = static_cast<struct sipsess_sock *>(mem_deref(s->sess_sock));
        if (s->sip) {
            s->leave_deadline = tmr_jiffies() + kShutdownUnregisterMs;
            close_when_unregistered(nullptr);
        } else {
            // Without a SIP stack object there is nothing to close, so the loop is stopped at
            // once.
            mqueue_push(s->mq, 1, nullptr);
        }
        mqueue_push(s->mq, 0, nullptr);
    }
    // Joined outside the lock, because the worker needs the lock to run its loop until re_cancel.
    if (s->worker.joinable())
        s->worker.join();

    Lock lk;
    // The close timer may still be armed if the loop stopped before it fired.
    tmr_cancel(&s->close_tmr);
    accounts_free();
    for (auto &c : s->calls)
        c.reset();
    s->uh = static_cast<struct udp_helper *>(mem_deref(s->uh));
    if (s->sip) {
        // After libre's exit a plain release is enough; otherwise the close is forced.
        if (s->sip_exited)
            mem_deref(s->sip);
        else
            sip_close(s->sip, true);
        s->sip = nullptr;
    }
    if (s->media_up)
        media::subsys_destroy();
    s->mq = static_cast<struct mqueue *>(mem_deref(s->mq));
    // g is cleared before the Stack is deleted and libre closed, so every on_worker() and g check
    // from then on sees no stack.
    g = nullptr;
    delete s;
    libre_close();
    return kOk;
}

// Does not run the loop itself; it sleeps until the worker has notified an event or max_ms has
// passed. It returns the number of notifications counted by then, and 0 on timeout, without a
// stack or on the worker.
int handle_events(unsigned max_ms)
{
    if (!g || on_worker())
        return 0;
    std::unique_lock<std::mutex> lk(g->ev_mu);
    uint64_t before = g->ev_count;
    // The predicate guards against spurious wake-ups and against a notification that arrives
    // before the wait starts.
    g->ev_cv.wait_for(lk, std::chrono::milliseconds(max_ms), [&] { return g->ev_count != before; });
    return int(g->ev_count - before);
}

void log_write(int level, const char *sender, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vlog(level, sender, fmt, ap);
    va_end(ap);
}

std::string strerror(status_t status)
{
    // The stack's own codes come first, then libre's text for the code, then "Unknown error N".
    switch (status) {
    case kOk: return "Success";
    case kErrNotCreated: return "Stack not created or not started";
    case kErrInvalidId: return "Invalid identifier";
    case kErrTooMany: return "Too many objects";
    case kErrNoMedia: return "No active media";
    case kErrHookMissing: return "SIP socket could not be hooked";
    case kErrBusy: return "Invalid operation in this state";
    default: break;
    }
    // libre may hand back a static text instead of filling the buffer.
    char buf[128] = {};
    const char *text = str_error(status, buf, sizeof(buf));
    if (text && *text)
        return text;
    return "Unknown error " + std::to_string(status);
}

void perror(const char *sender, const char *title, status_t status)
{
    logf(1, sender, "%s: %s [status=%d]", title, strerror(status).c_str(), status);
}

uint64_t timestamp_us()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The monotonic clock is unaffected by changes to the wall clock; the result is in
    // microseconds.
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

status_t transport_create_udp(const TransportConfig &cfg, int *tp_id)
{
    Lock lk;
    if (!g || !g->inited)
        return kErrNotCreated;
    // Only one transport exists; a second call gives EALREADY.
    if (g->has_transport)
        return EALREADY;
    struct sa la;
    if (!parse_local(bind_address(cfg.bound_addr), cfg.port, &la))
        return EINVAL;
    g_captured = nullptr;
    // The capture is armed only around sip_transp_add, so __wrap_udp_listen records exactly the
    // socket that call creates.
    g_capture_armed = true;
    int err = sip_transp_add(g->sip, SIP_TRANSP_UDP, &la);
    g_capture_armed = false;
    if (err) {
        logf(1, kSender, "Unable to create the SIP UDP transport on %s: %s",
             local_hostport().c_str(), strerror(err).c_str());
        return err;
    }
    // Set before the hook checks below, so a transport whose socket cannot be hooked still blocks
    // start() with kErrHookMissing.
    g->has_transport = true;
    g->us = g_captured;
    g_captured = nullptr;
    if (!g->us) {
        logf(1, kSender, "The SIP UDP socket was not captured; its hooks cannot run");
        return kErrHookMissing;
    }
    err = udp_register_helper(&g->uh, g->us, 0, udp_send_hook, udp_recv_hook, nullptr);
    if (err) {
        logf(1, kSender, "Unable to hook the SIP UDP socket: %s", strerror(err).c_str());
        return kErrHookMissing;
    }
    udp_local_get(g->us, &g->laddr);
    logf(4, kSender, "SIP UDP transport started, bound address is %s", local_hostport().c_str());
    // The single transport always has id 0.
    if (tp_id)
        *tp_id = 0;
    return kOk;
}

unsigned transport_local_port()
{
    Lock lk;
    return g && g->has_transport ? sa_port(&g->laddr) : 0;
}

std::string transport_local_addr()
{
    Lock lk;
    if (!g || !g->has_transport)
        return {};
    char buf[64];
    re_snprintf(buf, sizeof(buf), "%j", &g->laddr);
    return buf;
}

status_t media_transports_create(const RtpConfig &cfg)
{
    Lock lk;
    if (!g)
        return kErrNotCreated;
    // Only stored; init() hands it to the media layer, so it matters only when called before
    // init().
    g->rtp = cfg;
    return kOk;
}

// ---------------------------------------------------------------- stateless

namespace {
// Receives the buffer's end offset from the send handler, which send_request_stateless uses to
// work out the number of bytes sent.
struct SendCount {
    size_t head = 0;
};
int count_send_handler(enum sip_transp tp, const struct sa *src, const struct sa *dst,
                       struct mbuf *mb, void *arg)
{
    (void)tp;
    (void)src;
    (void)dst;
    static_cast<SendCount *>(arg)->head = mb->end;
    return 0;
}
}  // namespace

status_t send_request_stateless(const StatelessRequest &req, SentHandler on_sent, void *arg)
{
    long sent = 0;
    // The name is looked up before the loop is locked; the probe's own
    // deadline bounds the wait.
    std::string route;
    // The name is resolved before the loop is locked, and a failed lookup returns before anything
    // is built or sent.
    status_t err = next_hop(req.request_uri, &route, kStatelessLookupMs);
    if (err)
        return err;
    {
        Lock lk;
        if (!g || !g->has_transport)
            return kErrNotCreated;
        std::string from = req.from;
        // Without a tag in From, one of 16 hex digits is made from a 64-bit random number.
        if (from.find(";tag=") == std::string::npos) {
            char tag[24];
            re_snprintf(tag, sizeof(tag), "%016llx", rand_u64());
            from += std::string(";tag=") + tag;
        }
        std::string h;
        h += "From: " + from + "\r\n";
        h += "To: " + req.to + "\r\n";
        h += "Call-ID: " + req.call_id + "\r\n";
        h += "CSeq: " + std::to_string(req.cseq) + " " + req.method + "\r\n";
        if (!req.contact.empty())
            h += "Contact: " + req.contact + "\r\n";
        for (const auto &kv : req.extra_headers)
            h += kv.first + ": " + kv.second + "\r\n";
        if (!g->ua.user_agent.empty())
            h += "User-Agent: " + g->ua.user_agent + "\r\n";
        // Content-Type is added only when there is a body; Content-Length is always added, 0 when
        // the body is empty.
        if (!req.body.empty())
            h += "Content-Type: " + req.content_type + "\r\n";
        h += "Content-Length: " + std::to_string(req.body.size()) + "\r\n\r\n";
        h += req.body;

        struct uri ru;
        struct pl rpl;
        const struct uri *rp = nullptr;
        // A route exists only for named hosts; numeric hosts are reached through the request URI
        // itself.
        if (!route.empty()) {
            pl_set_str(&rpl, route.c_str());
            if (uri_decode(&ru, &rpl))
                return EINVAL;
            rp = &ru;
        }
        SendCount cnt;
        err = sip_requestf(nullptr, g->sip, false, req.method.c_str(), req.request_uri.c_str(), rp,
                           nullptr, count_send_handler, nullptr, &cnt, "%s", h.c_str());
        if (err)
            return err;
        // The total is the end offset the handler saw, plus the Max-Forwards line and the text
        // built here.
        sent = long(cnt.head + strlen("Max-Forwards: 70\r\n") + h.size());
    }
    // on_sent is called after the lock is released, so it may call back into this API.
    if (on_sent)
        on_sent(sent, arg);
    return kOk;
}

status_t respond_stateless(const RxMsg &req, int code, const std::string &reason,
                           const std::vector<std::pair<std::string, std::string>> &headers,
                           const std::string &body)
{
    Lock lk;
    // Only messages received by this stack can be answered; any other RxMsg gives kErrNotCreated.
    const auto *impl = dynamic_cast<const RxMsgImpl *>(&req);
    if (!g || !g->sip || !impl)
        return kErrNotCreated;
    std::string h;
    for (const auto &kv : headers)
        h += kv.first + ": " + kv.second + "\r\n";
    h += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    h += body;
    return sip_replyf(g->sip, impl->msg(), uint16_t(code), reason.c_str(), "%s", h.c_str());
}

std::string endpoint_allow() { return "INVITE, ACK, BYE, CANCEL, OPTIONS, INFO, NOTIFY, REFER"; }

status_t register_module(const Module &mod)
{
    Lock lk;
    if (!g)
        return kErrNotCreated;
    // upper_bound keeps the list sorted by ascending priority and places a new module after those
    // of equal priority, so the listeners try lower values first and, among equal ones, the
    // earliest registered.
    auto it = std::upper_bound(g->modules.begin(), g->modules.end(), mod,
                               [](const Module &a, const Module &b) { return a.priority < b.priority; });
    g->modules.insert(it, mod);
    return kOk;
}

}  // namespace sip
