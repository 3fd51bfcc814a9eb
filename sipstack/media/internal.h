// Shared pieces of the media half: the port every bridge member derives from,
// the bridge itself and the process-wide media state. Internal to sipstack/.
#pragma once

#include "sipstack/ua.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct SpeexResamplerState_;

namespace sip {

// Anything that can sit in a bridge slot. Frames are 16-bit mono at the port's
// own clock rate; a frame lasts samples_per_frame / clock_rate seconds, which
// must divide the bridge's 20 ms.
struct MediaPort {
    MediaPort(std::string n, unsigned rate, unsigned spf)
        : name(std::move(n)), clock_rate(rate), samples_per_frame(spf) {}
    virtual ~MediaPort() = default;

    // Called on the bridge's clock thread with the bridge locked.
    // Fills `out`; false when the port has nothing to give (treated as silence).
    virtual bool get_frame(int16_t *out) { return false; }
    // `in` is null when no source is connected to the port.
    virtual void put_frame(const int16_t *in) {}
    // A source nobody listens to: keep its own clock going.
    virtual void skip_frame() {}
    // True for ports that need the media clock while they are members even
    // when nothing is connected to them (a call's RTP keeps its own time).
    virtual bool keeps_clock() const { return false; }
    // True for a call's audio: the microphone's echo canceller runs only
    // while such a port is connected with the sound device.
    virtual bool is_call_audio() const { return false; }

    const std::string name;
    const unsigned clock_rate;
    const unsigned samples_per_frame;
    int slot = kInvalidId;   // written by the bridge
};

}  // namespace sip

namespace sip::media {

constexpr unsigned kBridgeRate = 16000;
constexpr unsigned kPtimeMs = 20;
constexpr unsigned kBridgeFrame = kBridgeRate * kPtimeMs / 1000;   // 320

int16_t saturate(int32_t v);

// What the bridge needs from the clock and the sound device right now.
struct BridgeUse {
    bool clock = false;        // any connection, or a port that keeps time
    bool device = false;       // something connected to or from slot 0
    bool call_audio = false;   // a call's audio connected with slot 0
    bool timed = false;        // a port that keeps time (a call's stream): the clock may not wait
};

// The conference bridge. Slot 0 is the sound device: `tick` takes the captured
// frame and returns the frame to play. Thread-safe; `tick` runs on the clock.
class Bridge {
public:
    explicit Bridge(unsigned max_ports = kMaxConfPorts);
    ~Bridge();
    Bridge(const Bridge &) = delete;
    Bridge &operator=(const Bridge &) = delete;

    status_t add_port(MediaPort *port, int *slot);
    status_t remove_port(int slot);
    void remove_port(MediaPort *port);   // no-op when the port is not a member
    status_t connect(int source, int sink);
    status_t disconnect(int source, int sink);
    status_t adjust_tx_level(int slot, float level);
    status_t adjust_rx_level(int slot, float level);
    unsigned active_ports() const;
    bool is_connected(int source, int sink) const;

    // One 20 ms frame: `mic` (may be null = silence) enters through slot 0,
    // `spk` receives what slot 0 is sent (kBridgeFrame samples each).
    // Returns the use after the tick.
    BridgeUse tick(const int16_t *mic, int16_t *spk);
    uint64_t ticks() const;
    BridgeUse use() const;

    // Called with the bridge locked after every change of membership or
    // connections; it must not call back into the bridge.
    void set_change_handler(void (*fn)(void *), void *arg);

private:
    struct Slot;
    bool valid(int slot) const;
    void remove_locked(int slot);
    BridgeUse use_locked() const;
    void changed_locked();
    mutable std::mutex mu_;
    std::vector<std::unique_ptr<Slot>> slots_;
    uint64_t ticks_ = 0;
    void (*on_change_)(void *) = nullptr;
    void *on_change_arg_ = nullptr;
};

// ------------------------------------------------------------ process state

// The running bridge; null outside subsys_init/subsys_destroy.
Bridge *bridge();
const MediaConfig &media_config();

// Tone generator and recorder internals the tests reach.
MediaPort *tonegen_new(const char *name, unsigned rate, unsigned spf, bool loop);

class WavWriter {
public:
    ~WavWriter();
    status_t open(const std::string &path, unsigned rate);
    void write(const int16_t *s, size_t n);
    void close();   // patches the header sizes
    size_t samples() const { return samples_; }

private:
    FILE *f_ = nullptr;
    size_t samples_ = 0;
};

// ------------------------------------------------------------ codecs

class Codec {
public:
    virtual ~Codec() = default;
    // One frame of `frame_samples()` samples (20 ms; iLBC's 30 ms mode: 30 ms);
    // returns the payload size.
    virtual size_t encode(const int16_t *pcm, uint8_t *out, size_t cap) = 0;
    // Decodes one payload into `frame_samples()` samples; false on a bad payload.
    virtual bool decode(const uint8_t *payload, size_t len, int16_t *pcm) = 0;
    // A received payload, which may hold several whole frames (iLBC): decodes
    // them in order into `pcm`, at most `cap` samples. Returns the samples
    // written, 0 for a payload that could not be decoded.
    virtual size_t decode_frames(const uint8_t *payload, size_t len, int16_t *pcm, size_t cap);
    // A lost frame: the codec's own concealment, or a fading repeat. Returns
    // the samples written: `frame_samples()`, or for a codec that decodes
    // frames of another size than it sends, one of those.
    virtual size_t conceal(int16_t *pcm);
    unsigned frame_samples() const { return spf_; }

protected:
    explicit Codec(unsigned spf) : spf_(spf), last_(spf, 0) {}
    void remember(const int16_t *pcm);
    unsigned spf_;
    std::vector<int16_t> last_;
    unsigned lost_run_ = 0;
};

struct CodecDesc {
    const char *id;          // "speex/8000/1"
    const char *enc_name;    // rtpmap encoding name
    unsigned clock_rate;
    unsigned channels;
    int pt;                  // payload type we offer
    const char *fmtp;        // or null
    std::unique_ptr<Codec> (*make)(unsigned quality);
    // Codecs whose fmtp the offer and the answer settle (iLBC's frame mode),
    // null for the others: our fmtp for an offer (`offered` null) or for the
    // answer to `offered`, and the codec for what our fmtp and theirs agree on.
    std::string (*local_fmtp)(const char *offered);
    std::unique_ptr<Codec> (*make_agreed)(const char *ours, const char *theirs);
};

// Enabled codecs, highest priority first.
std::vector<const CodecDesc *> codec_enabled();
const CodecDesc *codec_find(const char *enc_name, unsigned rate, unsigned channels);
const std::vector<CodecDesc> &codec_table();
void codec_reset_priorities();

constexpr int kTelevPt = 101;

// ------------------------------------------------------------ sound devices

// The selected device or the null one; `on_failed` runs on the device thread
// after each failed opening.
status_t snd_open(const MediaConfig &cfg, Bridge *b, void (*on_failed)() = nullptr);
void snd_close();
void snd_pa_terminate();

// The null device's view for tests: `mic` may be filled with the frame to
// capture; `spk` is what the bridge played; `when_ns` the tick's deadline
// on CLOCK_MONOTONIC. Called on the clock's thread, the same tap each tick
// until another is set: it may keep state from tick to tick.
using NullTap = std::function<void(uint64_t tick, int64_t when_ns, const int16_t *spk, int16_t *mic)>;
void snd_set_null_tap(NullTap tap);
bool snd_is_null();
bool snd_device_open();   // a real sound device is open right now

}  // namespace sip::media

namespace sip::media {
void stream_config(const RtpConfig &rtp, const std::string &addr);
void recorders_close_all();
}  // namespace sip::media
