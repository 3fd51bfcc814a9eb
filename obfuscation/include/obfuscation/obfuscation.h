// Per-account obfuscation of SIP and RTP traffic.
//
// An account switched to "encrypt" sends every SIP datagram inside an
// RC4-encrypted envelope to port 5070 of the destination host, and every RTP
// packet in a scrambled form keyed by one byte per direction, taken from the
// call's Call-ID. Arriving envelopes are opened whatever the switch says.
//
// The layer keeps one entry per account slot of the SIP stack and sits on the
// stack's hooks (sipstack/ua.h); `install_hooks()` puts it there.
//
// Threads: every function may be called from any thread. The user name and
// password copies are guarded by a lock; keys, `enabled` and `encrypt_current`
// are single atomics read and written without one, so a reader sees either the
// old or the new value.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace obf {

constexpr int kEntries = 8;                 // one per account slot of the stack
constexpr uint16_t kEnvelopePort = 5070;    // where envelopes are sent
constexpr size_t kEncBufSize = 4000;        // the envelope buffer of one send
constexpr size_t kEnvelopeHeader = 10;      // bytes before the user name
constexpr size_t kMaxRtp = 1500;            // largest RTP packet the stack sends
extern const uint8_t kEnvelopeMagic[6];

// ------------------------------------------------------------------ RC4

struct rc4_state {
    uint8_t s[256];
    uint8_t i;
    uint8_t j;
};

// Key schedule. The key length is taken modulo 256, as the peer does; a key
// whose length is a multiple of 256 is no key at all: returns false and leaves
// the state unusable.
bool rc4_setup(rc4_state &st, const uint8_t *key, size_t key_len);
// Key stream XOR of n bytes; `in` and `out` may be the same buffer.
void rc4_crypt(rc4_state &st, const uint8_t *in, uint8_t *out, size_t n);

// ------------------------------------------------------------------ the table

struct encrypt_entry {
    std::string user;                 // first credential's user name
    std::string password;             // its password: the RC4 key
    std::atomic<uint8_t> tx_key{0};   // XORed into outgoing RTP
    std::atomic<uint8_t> rx_key{0};   // XORed into incoming scrambled RTP
    int index = 0;                    // own position, 0..7
    std::atomic<int> enabled{0};      // 1 = obfuscate, anything else = plain
};

extern encrypt_entry encrypt_table[kEntries];
// The entry every wrap, unwrap, scramble and restore uses; chosen by the send path.
extern std::atomic<uint8_t> encrypt_current;

// Key schedule with an entry's password (entry's strings must be stable).
bool rc4_setup(rc4_state &st, const encrypt_entry &e);
inline void rc4_crypt(rc4_state &st, const encrypt_entry &, const uint8_t *in, uint8_t *out,
                      size_t n)
{
    rc4_crypt(st, in, out, n);
}

// Stack creation: empties every entry, sets `index`, `encrypt_current` := 0.
void table_reset();
// Account added in slot `acc_id`: replaces the copies, sets `enabled`.
// An account without credentials passes empty strings.
void table_fill(int acc_id, std::string_view user, std::string_view password, int encrypt_flag);

// The switch's writer and reader for one account slot (the engine's
// setEncryptEnable / getEncryptEnable go through the engine's own copy and this).
void encrypt_set_enabled(int acc_id, bool on);
bool encrypt_get_enabled(int acc_id);

// A consistent copy of one entry, for tests and diagnostics.
struct EntrySnapshot {
    std::string user, password;
    uint8_t tx_key = 0, rx_key = 0;
    int index = 0, enabled = 0;
};
EntrySnapshot entry_snapshot(int acc_id);

// ------------------------------------------------------------------ key capture

// The message logger's view of a plain SIP message received / about to be sent.
// Received: a 100 response sets rx_key, an INVITE sets both keys. Sent: an
// INVITE sets tx_key. Always the first byte of the Call-ID value, into entry
// `encrypt_current`.
void capture_keys_rx(const char *msg, size_t len);
void capture_keys_tx(const char *msg, size_t len);

// ------------------------------------------------------------------ SIP envelope

// Builds the envelope of `msg` (L bytes) with entry `encrypt_current` into
// `out` (capacity `out_cap`). Returns 10 + U + L, or 0 when the entry is off,
// has no key, or the envelope would not fit.
size_t envelope_wrap(const uint8_t *msg, size_t len, uint8_t *out, size_t out_cap);

// The send path: selects the entry by the Contact's user part, and when the
// entry is on wraps the message into `out` and sets *dst_port to 5070.
// Returns the envelope's length, or 0 to send the message plain as it is.
size_t sip_tx(const char *msg, size_t len, uint8_t *out, size_t out_cap, uint16_t *dst_port);

// The receive path: opens an envelope in place with entry `encrypt_current`
// and returns the plain message's length; a datagram without the magic is
// returned unchanged (its length). An envelope that cannot be opened (shorter
// than its header and user name, or the entry has no key) is cleared and 0
// returned: nothing is left to parse.
size_t sip_rx(uint8_t *buf, size_t len);

// ------------------------------------------------------------------ RTP

// Writes the scrambled form of the L-byte packet `in` (1 <= L <= 1500) into
// `out` (at least L + 1 bytes) with entry `encrypt_current`; returns L + 1, or
// 0 when the entry is off.
size_t rtp_scramble(const uint8_t *in, uint8_t *out, size_t len);
// Restores a scrambled packet in place when the entry is on and the packet has
// the form; returns the new length, else `len` unchanged.
size_t rtp_restore(uint8_t *pkt, size_t len);

// ------------------------------------------------------------------ wiring

// Log sink for the layer's few lines (level, sender, text). Defaults to none;
// install_hooks() routes it into the stack's log.
using LogSink = void (*)(int level, const char *sender, const char *text);
void set_log_sink(LogSink sink);

// Puts the layer on the SIP stack's hooks. Call once, before sip::create().
void install_hooks();

}  // namespace obf
