// Internal state of the SIP layer shared by its parts (transport, accounts,
// calls, messages). Everything here is touched with the loop lock held: on
// the SIP worker thread, or on a caller's thread between Lock's enter/leave.
#pragma once

// libre names its stack object `struct sip`, which clashes with our
// namespace; its headers see it under another name here.
#define sip re_sip_stack
#include <re.h>
#undef sip

#include "sipstack/ua.h"
#include "media/stream.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sip::media {
class CallStream;
}

namespace sip::detail {


// An account slot with its registration client (account.cpp).
struct Account {
    int id = kInvalidId;
    bool local = false;
    AccConfig cfg;
    bool online = false;
    std::string user;          // user part of the account id
    std::string domain;        // host[:port] of the account id

    // Registration.
    struct sip_request *req = nullptr;
    struct sip_auth *auth = nullptr;
    struct tmr tmr;            // renewal or retry
    struct tmr ka_tmr;         // keep-alive
    struct tmr leave_tmr;      // bounds the un-REGISTER of a removed account
    std::string call_id;
    std::string from_tag;
    uint32_t cseq = 0;
    bool auth_retried = false;
    bool want_registered = false;
    bool registered = false;
    unsigned expires_sent = 0;
    int status = 0;
    std::string status_text;
    uint64_t expires_at = 0;   // tmr_jiffies() of expiry, 0 when not registered
    uint64_t lookup_since = 0; // tmr_jiffies() when the registrar's name lookup began
    struct sa ka_dst;
    bool ka_dst_set = false;

    Account()
    {
        tmr_init(&tmr);
        tmr_init(&ka_tmr);
        tmr_init(&leave_tmr);
    }
    ~Account()
    {
        tmr_cancel(&tmr);
        tmr_cancel(&ka_tmr);
        tmr_cancel(&leave_tmr);
        mem_deref(req);
        mem_deref(auth);
    }
};

// A call slot (call.cpp).
struct Call {
    int id = kInvalidId;
    Role role = Role::Caller;
    int acc_id = kInvalidId;
    InvState state = InvState::Null;
    struct sipsess *sess = nullptr;
    struct sip_strans *st = nullptr;     // incoming INVITE before the session exists
    const struct sip_msg *inv = nullptr; // the incoming INVITE
    std::string remote_offer;
    media::CallStream *stream = nullptr;
    MediaStatus media_status = MediaStatus::None;
    bool hold = false;
    std::string local_info, remote_info, call_id;
    int last_status = 0;
    std::string last_text;
    uint64_t start_us = 0, connect_us = 0, end_us = 0;
    struct tmr unanswered_tmr;   // ends an incoming call nobody answers
    bool offer_unanswered = false;   // an ACK owed the answer to our offer and lacked it
    struct tmr end_tmr;          // ends the call with BYE after such an ACK

    Call()
    {
        tmr_init(&unanswered_tmr);
        tmr_init(&end_tmr);
    }
    ~Call()
    {
        tmr_cancel(&unanswered_tmr);
        tmr_cancel(&end_tmr);
        mem_deref(sess);
        mem_deref(st);
        mem_deref(const_cast<struct sip_msg *>(inv));
        if (stream)
            media::stream_destroy(stream);
    }
};

struct Stack {
    UaConfig ua;
    LogConfig log;
    MediaConfig media;
    RtpConfig rtp;
    bool inited = false;
    bool started = false;
    bool media_up = false;
    bool closing = false;

    std::thread worker;
    std::thread::id worker_id;
    struct mqueue *mq = nullptr;

    struct re_sip_stack *sip = nullptr;
    bool sip_exited = false;
    struct sipsess_sock *sess_sock = nullptr;
    struct sip_lsnr *lsnr_req = nullptr;
    struct sip_lsnr *lsnr_resp = nullptr;
    struct sip_lsnr *guard_req = nullptr;
    struct sip_lsnr *guard_resp = nullptr;
    struct tmr close_tmr;
    uint64_t leave_deadline = 0;   // tmr_jiffies() bound of the shutdown's un-REGISTERs

    // The SIP UDP transport.
    bool has_transport = false;
    struct udp_sock *us = nullptr;
    struct udp_helper *uh = nullptr;
    struct sa laddr;

    std::unique_ptr<Account> acc[kMaxAccounts];
    // Accounts already removed whose un-REGISTER is still under way.
    std::vector<std::unique_ptr<Account>> leaving;
    int default_acc = kInvalidId;

    std::unique_ptr<Call> calls[kMaxCalls];

    std::vector<Module> modules;

    // Hosts whose addresses may open dialogs (empty: anyone).
    std::vector<std::string> dialog_peers;

    // Lets handle_events() sleep until the worker has handled something.
    std::mutex ev_mu;
    std::condition_variable ev_cv;
    uint64_t ev_count = 0;
};

extern Stack *g;

// Holds the loop lock (recursive) for the lifetime of the object and wakes
// the worker when left so that new timers and sockets are seen at once.
class Lock {
public:
    Lock();
    ~Lock();
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
};

// The occupant of slot `id` of one of the stack's tables (accounts, calls);
// null without a stack, out of range or when the slot is free.
template <typename T, size_t N> T *slot_get(std::unique_ptr<T> (Stack::*table)[N], int id)
{
    return g && id >= 0 && id < int(N) ? (g->*table)[id].get() : nullptr;
}

// Runs `fn` on that occupant with the loop locked; kErrInvalidId when there is none.
template <typename T, size_t N, typename Fn>
status_t with_slot(std::unique_ptr<T> (Stack::*table)[N], int id, Fn fn)
{
    Lock lk;
    T *p = slot_get(table, id);
    return p ? fn(*p) : kErrInvalidId;
}

bool on_worker();
void notify_event();
void logf(int level, const char *sender, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
std::string mask_secrets(const std::string &msg);

// Looks a host name up on a helper thread and waits for the answer at most
// `wait_ms` (0: never waits; Pending until a later call finds it done).
enum class Lookup { Pending, Done, Failed };
Lookup lookup_host(const std::string &host, unsigned wait_ms, std::string *ip);
// Bounds of the waits for a name: REGISTER (polled by the worker), calls and
// stateless requests (waited for by the caller, outside the loop lock).
constexpr unsigned kRegisterLookupMs = 5000;
constexpr unsigned kCallLookupMs = 3000;
constexpr unsigned kStatelessLookupMs = 2000;
// How long an incoming call may stay unanswered before it is ended with 480.
constexpr uint64_t kUnansweredMs = 120000;
// How long the shutdown waits for the final answers to its un-REGISTERs.
constexpr unsigned kShutdownUnregisterMs = 2000;

// The next hop for a SIP URI. When the host is not a numeric address,
// `route` receives "sip:addr:port". EINPROGRESS when wait_ms is 0 and the
// lookup is still under way, ETIMEDOUT when the wait ran out, EDESTADDRREQ
// when the name does not resolve.
status_t next_hop(const std::string &uri, std::string *route, unsigned wait_ms);
std::string pl_str(const struct pl &pl);
std::string local_hostport();

// A received message as the engine sees it.
class RxMsgImpl final : public RxMsg {
public:
    explicit RxMsgImpl(const struct sip_msg *m) : m_(m) {}
    const struct sip_msg *msg() const { return m_; }
    bool is_request() const override;
    std::string method() const override;
    int status() const override;
    std::string reason() const override;
    std::string call_id() const override;
    uint32_t cseq() const override;
    std::string header(const std::string &name) const override;
    bool has_header(const std::string &name) const override;
    std::string body() const override;
    std::string from_uri() const override;
    std::string to_uri() const override;
    std::string request_uri() const override;
    std::string raw() const override;
    std::string src_addr() const override;
    static std::string addr_text(const struct sa *sa);

private:
    const struct sip_msg *m_;
};

// Checks of what arrives on the SIP port (validate.cpp). The guards listen
// after the transactions and before the sessions.
bool datagram_plausible(const uint8_t *p, size_t len);
void add_missing_branch(struct mbuf *mb);
int guard_listen(struct re_sip_stack *sip, struct sip_lsnr **req, struct sip_lsnr **resp);
// Hands a response no transaction or session took to the engine's modules.
void dispatch_response(const struct sip_msg *msg);

// Accounts (account.cpp).
void accounts_shutdown();
void accounts_free();
int account_for_incoming(const struct sip_msg *msg);
Account *account_get(int acc_id);
std::string account_contact_user(int acc_id);
std::string account_uri(int acc_id);
int account_auth(int acc_id, char **user, char **pass, const char *realm);

// Calls (call.cpp).
void calls_conn_handler(const struct sip_msg *msg, void *arg);
bool calls_refuse_offer(const struct sip_msg *msg);   // true when it answered the request
void calls_shutdown();
int call_of_dialog(const std::string &call_id); // kInvalidId when no call has it
// "display <uri>" of a From or To value, without its tag and other parameters.
std::string addr_text(const struct sip_taddr &ta);

// Instant messages (pager.cpp): true when the request was a MESSAGE it answered.
bool pager_request(const struct sip_msg *msg);

}  // namespace sip::detail
