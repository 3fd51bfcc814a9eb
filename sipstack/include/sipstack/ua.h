// The user-agent API of the SIP layer: what the call engine drives.
//
// This is a thin layer over libre/librem shaped after what a pjsua-style
// engine expects: one process-wide stack that is created, initialised,
// started and destroyed (and created again any number of times), accounts in
// eight slots, calls in a table of `kMaxCalls` ids, a conference bridge with
// numbered slots, tone generators, a WAV recorder, codec priorities, sound
// devices, stateless requests and modules of the engine's own.
//
// No Qt here. Every function returns 0 (`kOk`) on success or a non-zero
// status; statuses are errno values from libre, or the negative codes below.
//
// Threads: the stack runs libre's loop on one SIP worker thread. Every
// function here may be called from any thread (it enters the loop's lock).
// Callbacks run on the SIP worker thread, or on the calling thread while it is
// inside a call into the stack (for instance the DISCONNECTED state during
// `call_hangup`). A callback may call back into this API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sip {

using status_t = int;
constexpr status_t kOk = 0;

// Negative statuses of our own (positive ones are errno values).
constexpr status_t kErrNotCreated = -1001;   // stack not created / not started
constexpr status_t kErrInvalidId = -1002;    // no such account, call, slot, port
constexpr status_t kErrTooMany = -1003;      // table full (accounts, calls, slots)
constexpr status_t kErrNoMedia = -1004;      // call has no active media
constexpr status_t kErrHookMissing = -1005;  // SIP socket could not be hooked
constexpr status_t kErrBusy = -1006;         // wrong state for the operation

constexpr int kMaxAccounts = 8;
constexpr int kMaxCalls = 32;        // size of the call-id space
constexpr int kMaxConfPorts = 254;
constexpr int kInvalidId = -1;

// Version text of the layer, used in the User-Agent ("RoRuzed v%s/%s").
const char *version();

// ---------------------------------------------------------------- configuration

enum class InvState {
    Null = 0,
    Calling = 1,
    Incoming = 2,
    Early = 3,
    Connecting = 4,
    Confirmed = 5,
    Disconnected = 6,
};
const char *inv_state_name(InvState st);  // "NULL", "CALLING", ... "DISCONNECTED"

enum class MediaStatus { None = 0, Active = 1, LocalHold = 2, RemoteHold = 3, Error = 4 };

enum class Role { Caller = 0, Callee = 1 };

class RxMsg;   // a received SIP message (see below)

// The event that caused a call-state change.
struct CallEvent {
    enum class Kind { Unknown, RxMsg, TxMsg, Timer, User } kind = Kind::Unknown;
    const RxMsg *rx = nullptr;   // the received message (kind RxMsg), else null
    int tx_status = 0;           // status code of a sent response (kind TxMsg)
    std::string tx_reason;       // its reason phrase
    bool tx_has_body = false;    // whether the sent message carries a body
};

struct Callbacks {
    // SIP worker thread or the calling thread (see above).
    void (*on_call_state)(int call_id, const CallEvent &ev) = nullptr;
    void (*on_incoming_call)(int acc_id, int call_id, const RxMsg &rdata) = nullptr;
    void (*on_call_media_state)(int call_id) = nullptr;
    void (*on_reg_state)(int acc_id) = nullptr;
    void (*on_pager)(int call_id, const std::string &from, const std::string &to,
                     const std::string &contact, const std::string &mime,
                     const std::string &body) = nullptr;
    void (*on_buddy_state)(int buddy_id) = nullptr;
    void (*on_nat_detect)(int status, const std::string &nat_type) = nullptr;
    // The media's device thread: the sound device could not be opened when
    // something first needed it (a call's audio, a ring, a key tone). The
    // bridge goes on without it; the next use tries again.
    void (*on_snd_dev_failed)() = nullptr;
};

struct UaConfig {
    unsigned max_calls = 4;
    unsigned thread_cnt = 1;
    std::string user_agent;          // User-Agent header of every request
    Callbacks cb;
};

// Log decoration flags (the line is "time.ms sender  text").
enum LogDecor : unsigned {
    kLogDecorTime = 1,
    kLogDecorMicroSec = 2,     // milliseconds
    kLogDecorSender = 4,
    kLogDecorNewline = 8,      // trailing newline
    kLogDecorColor = 16,
};

struct LogConfig {
    bool msg_logging = true;   // log every SIP message sent and received
    int level = 5;
    int console_level = 4;
    unsigned decor = kLogDecorTime | kLogDecorMicroSec | kLogDecorSender |
                     kLogDecorNewline | kLogDecorColor;
    // Receives every formatted line of `level` or lower (NUL-terminated, ASCII).
    void (*cb)(int level, const char *data, int len) = nullptr;
};

struct MediaConfig {
    unsigned clock_rate = 16000;
    unsigned channel_count = 1;
    unsigned audio_frame_ptime = 20;   // ms
    unsigned max_media_ports = 254;
    unsigned thread_cnt = 1;
    unsigned quality = 8;
    bool no_vad = false;
    unsigned ilbc_mode = 30;
    unsigned ec_tail_len = 200;        // ms, 0 = no echo canceller
    unsigned snd_rec_latency = 100;    // ms
    unsigned snd_play_latency = 140;   // ms
    bool null_snd_dev = false;         // use the null sound device (also when none exists)
};

struct TransportConfig {
    unsigned port = 5060;              // 0 = the system chooses
    std::string bound_addr;            // empty: ZK_SIP_BIND, or all addresses
};

struct RtpConfig {
    unsigned port = 4000;              // first RTP port; RTCP is port + 1
};

enum class CredDataType { PlainPassword = 0, Digest = 1 };

struct Credential {
    std::string realm = "*";
    std::string scheme = "Digest";
    std::string username;
    CredDataType data_type = CredDataType::PlainPassword;
    std::string data;                  // the password
};

struct AccConfig {
    std::string id;                    // "sip:user@host"
    std::string reg_uri;               // "sip:host" (may carry ":port")
    std::vector<Credential> cred_info; // at most one is used
    unsigned reg_timeout = 300;        // s
    unsigned reg_retry_interval = 300; // s, after a failed registration
    unsigned reg_renew_before = 5;     // s before expiry
    unsigned unreg_timeout = 4000;     // ms
    unsigned ka_interval = 15;         // s, CRLF keep-alive; 0 = off
    int encrypt_flag = 0;              // obfuscation switch (see obfuscation/)
};

// Defaults as the stack's version gives them.
void config_default(UaConfig &cfg);
void logging_config_default(LogConfig &cfg);
void media_config_default(MediaConfig &cfg);
void acc_config_default(AccConfig &cfg);

// ---------------------------------------------------------------- life cycle

status_t create();                     // the stack's global state; resets the hooks' tables
status_t init(const UaConfig &ua, const LogConfig &log, const MediaConfig &media);
status_t start();
// Ends calls and un-REGISTERs accounts (waiting at most 2 s for the final
// answers, challenges answered), then ends threads and transports.
status_t destroy();
bool is_created();
// Runs the stack's pending events on the calling thread for at most `max_ms`.
// Returns the number of events handled.
int handle_events(unsigned max_ms);

// Writes a line through the stack's log ("sender" as given).
void log_write(int level, const char *sender, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Reports an error with its status text ("title: <status text> [status=N]").
void perror(const char *sender, const char *title, status_t status);
std::string strerror(status_t status);

// High-resolution monotonic timestamp in microseconds.
uint64_t timestamp_us();

// ---------------------------------------------------------------- transport

status_t transport_create_udp(const TransportConfig &cfg, int *tp_id);
// Records the RTP configuration for the calls' media (first port, RTCP + 1).
status_t media_transports_create(const RtpConfig &cfg);
// The bound local port and address of the SIP UDP transport.
unsigned transport_local_port();
std::string transport_local_addr();

// ---------------------------------------------------------------- accounts

struct AccInfo {
    int id = kInvalidId;
    bool is_default = false;
    std::string acc_uri;
    bool has_registration = false;
    int status = 0;                    // SIP code of the last registration answer (408 made locally)
    std::string status_text;
    int expires = -1;                  // s until expiry, -1 when not registered
    bool online_status = false;
};

status_t acc_add_local(int tp_id, bool is_default, int *acc_id);
status_t acc_add(const AccConfig &cfg, bool is_default, int *acc_id);
status_t acc_del(int acc_id);           // un-REGISTERs first (waits at most unreg_timeout)
bool acc_is_valid(int acc_id);
int acc_get_default();
status_t acc_set_default(int acc_id);
status_t acc_get_info(int acc_id, AccInfo *info);
status_t acc_get_config(int acc_id, AccConfig *cfg);
status_t acc_set_registration(int acc_id, bool renew);  // renew=false un-REGISTERs
status_t acc_set_online_status(int acc_id, bool online);

// ---------------------------------------------------------------- calls

struct CallInfo {
    int id = kInvalidId;
    Role role = Role::Caller;
    int acc_id = kInvalidId;
    std::string local_info;
    std::string remote_info;           // display name and <URI>, without the tag
    std::string call_id;
    InvState state = InvState::Null;
    std::string state_text;
    int last_status = 0;
    std::string last_status_text;
    MediaStatus media_status = MediaStatus::None;
    int conf_slot = kInvalidId;
    uint64_t connect_duration_ms = 0;
    uint64_t total_duration_ms = 0;
};

// Incoming calls: an INVITE whose offer names none of the enabled codecs is
// refused with 488 and never reported; an incoming call still unanswered
// after 120 s is ended with 480 (reported as DISCONNECTED).
//
// Host names in URIs are looked up on a helper thread: the REGISTER waits for
// the answer at most 5 s (then 408), a call at most 3 s and a stateless
// request at most 2 s, outside the loop's lock.
status_t call_make_call(int acc_id, const std::string &dst_uri, int *call_id);
status_t call_answer(int call_id, unsigned code, const std::string &reason = {});
status_t call_hangup(int call_id, unsigned code = 0);   // 0: BYE, CANCEL or 603 by state
void call_hangup_all();
status_t call_set_hold(int call_id);                    // re-INVITE sendonly
status_t call_reinvite(int call_id, bool unhold);       // unhold: sendrecv
status_t call_dial_dtmf(int call_id, const std::string &digits);  // RFC 2833
status_t call_get_info(int call_id, CallInfo *info);
bool call_is_active(int call_id);
bool call_has_media(int call_id);
int call_get_conf_port(int call_id);
unsigned call_get_max_count();
unsigned call_get_count();

// ---------------------------------------------------------------- conference bridge
// 16 kHz mono, 20 ms frames; slot 0 is the sound device.

struct MediaPort;                       // a port that can join the bridge (opaque)

status_t conf_add_port(MediaPort *port, int *slot);
status_t conf_remove_port(int slot);
status_t conf_connect(int source, int sink);
status_t conf_disconnect(int source, int sink);
status_t conf_adjust_tx_level(int slot, float level);   // what the bridge sends to the slot
status_t conf_adjust_rx_level(int slot, float level);   // what enters the bridge from the slot
unsigned conf_get_active_ports();
bool conf_is_connected(int source, int sink);

// Tone generator: plays its descriptors all the time (looping when asked).
struct ToneDesc {
    int16_t freq1 = 0;
    int16_t freq2 = 0;
    int16_t on_msec = 0;
    int16_t off_msec = 0;
    int16_t volume = 0;                 // 0 = default
    int16_t flags = 0;
};
status_t tonegen_create(const char *name, unsigned clock_rate, unsigned channels,
                        unsigned samples_per_frame, unsigned bits_per_sample,
                        bool loop, MediaPort **port);
status_t tonegen_play(MediaPort *port, const std::vector<ToneDesc> &tones, bool loop);
status_t tonegen_rewind(MediaPort *port);
status_t port_destroy(MediaPort *port);   // a port must leave the bridge first

// WAV recorder (16-bit PCM, bridge format); the file is complete after destroy.
status_t recorder_create(const std::string &path, int *rec_id);
int recorder_get_conf_port(int rec_id);
status_t recorder_destroy(int rec_id);

// ---------------------------------------------------------------- codecs

struct CodecInfo {
    std::string id;                     // "speex/8000/1", "G729/8000/1", "PCMU/8000/1" ...
    uint8_t priority = 0;
};
// Case-insensitive prefix match on the ids; 0 disables. No match is not an error.
status_t codec_set_priority(const std::string &id_prefix, uint8_t priority);
std::vector<CodecInfo> codec_enum();    // in priority order, highest first

// ---------------------------------------------------------------- sound devices

struct SndDevInfo {
    std::string name;
    unsigned input_count = 0;
    unsigned output_count = 0;
    unsigned default_samples_per_sec = 0;
};
unsigned snd_get_dev_count();
status_t snd_get_dev_info(int index, SndDevInfo *info);
status_t set_snd_dev(int capture_dev, int playback_dev);   // -1 = default
status_t get_snd_dev(int *capture_dev, int *playback_dev);
status_t set_null_snd_dev();

// ---------------------------------------------------------------- messages

// A received request or response. Valid only during the callback that gets it.
class RxMsg {
public:
    virtual ~RxMsg() = default;
    virtual bool is_request() const = 0;
    virtual std::string method() const = 0;         // request method, or CSeq method
    virtual int status() const = 0;                  // response code, 0 for requests
    virtual std::string reason() const = 0;          // response reason phrase
    virtual std::string call_id() const = 0;
    virtual uint32_t cseq() const = 0;
    virtual std::string header(const std::string &name) const = 0;  // first value, "" if absent
    virtual bool has_header(const std::string &name) const = 0;
    virtual std::string body() const = 0;
    virtual std::string from_uri() const = 0;
    virtual std::string to_uri() const = 0;
    virtual std::string request_uri() const = 0;
    virtual std::string raw() const = 0;             // the message as received
    virtual std::string src_addr() const = 0;        // "ip:port"
};

// A request sent outside any dialog and transaction.
struct StatelessRequest {
    std::string method = "OPTIONS";
    std::string request_uri;
    std::string from;                   // full header value, e.g. "<sip:0001@host>"
    std::string to;
    std::string contact;
    std::string call_id;
    uint32_t cseq = 100;
    std::string content_type = "text/plain";
    std::string body;
    std::vector<std::pair<std::string, std::string>> extra_headers;
};

// `on_sent` runs once the datagram was handed to the socket: `sent` is the
// number of bytes sent, or the negative status of the failure.
using SentHandler = void (*)(long sent, void *arg);
status_t send_request_stateless(const StatelessRequest &req, SentHandler on_sent, void *arg);

// Answers a received request statelessly at its response address.
status_t respond_stateless(const RxMsg &req, int code, const std::string &reason,
                           const std::vector<std::pair<std::string, std::string>> &headers = {},
                           const std::string &body = {});
// The stack's Allow header value ("INVITE, ACK, BYE, CANCEL, OPTIONS ...").
std::string endpoint_allow();

// A module of the caller's own: sees every request and response that no part
// of the stack with a lower priority number handled. Returning true consumes it.
// A CANCEL never reaches one: the stack answers it 200 when it matches a
// transaction, else 481.
struct Module {
    std::string name;
    int priority = 0;
    bool (*on_rx_request)(const RxMsg &msg) = nullptr;
    bool (*on_rx_response)(const RxMsg &msg) = nullptr;
};
status_t register_module(const Module &mod);

// ---------------------------------------------------------------- peers
// The service routes every call through its SIP hosts. With a list set, a
// request that opens a dialog or reaches the user outside one (anything
// without a To tag but ACK, CANCEL and OPTIONS) is taken only from the
// addresses these hosts ("host" or "host:port"; a name counts once its
// lookup, on a helper thread, has answered) resolve to; any other sender
// gets 403 and nothing is reported or counted. An empty list (the default)
// takes them from anyone.
status_t set_dialog_peers(const std::vector<std::string> &hosts);

// ---------------------------------------------------------------- hooks
// The obfuscation layer's view into the stack. All hooks are optional and are
// kept across create/destroy; `on_stack_created` runs inside every `create`.
struct Hooks {
    // Inside create(), before anything else runs.
    void (*on_stack_created)() = nullptr;
    // Inside acc_add(), once the slot id is known, before the account is used.
    void (*on_acc_added)(int acc_id, const AccConfig &cfg) = nullptr;
    // The message logger's view of every SIP message received / about to be sent
    // (plain text, after unwrapping / before wrapping).
    void (*on_msg_rx)(const char *msg, size_t len) = nullptr;
    void (*on_msg_tx)(const char *msg, size_t len) = nullptr;
    // Before a SIP datagram leaves the UDP socket. The hook may write a
    // replacement into `out` (capacity `out_cap`) and return its length, and
    // may change `dst_port`; returning 0 sends the original unchanged.
    size_t (*sip_tx)(const char *msg, size_t len, uint8_t *out, size_t out_cap,
                     uint16_t *dst_port) = nullptr;
    // A datagram arrived on the SIP socket; the hook may rewrite it in place
    // and return the new length (<= len). Runs before parsing.
    size_t (*sip_rx)(uint8_t *buf, size_t len) = nullptr;
    // Before an RTP packet is sent: may write a replacement into `out`
    // (capacity `out_cap`, at least 1501) and return its length; 0 = unchanged.
    size_t (*rtp_tx)(const uint8_t *pkt, size_t len, uint8_t *out, size_t out_cap) = nullptr;
    // Before a received RTP packet is parsed: may rewrite in place; returns the
    // new length. RTCP never passes through these hooks.
    size_t (*rtp_rx)(uint8_t *pkt, size_t len) = nullptr;
};
void set_hooks(const Hooks &hooks);
const Hooks &hooks();

}  // namespace sip
