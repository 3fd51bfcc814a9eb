// Conference bridge: every tick reads one frame from each source that someone
// listens to, then sends each sink the saturated sum of its sources.
#include "internal.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cstring>

namespace sip::media {

// Clamps a 32-bit mix back into the 16-bit sample range; for example, two sources at 20000 sum to
// 40000, which comes out as 32767.
int16_t saturate(int32_t v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(v);
}

namespace {

// Slot 0: the frame captured this tick in, the frame to play out.
struct SoundPort : MediaPort {
    // Runs at the bridge's own rate and frame size, so slot 0 never needs a resampler.
    SoundPort() : MediaPort("sound-device", kBridgeRate, kBridgeFrame) {}
    const int16_t *mic = nullptr;
    int16_t *spk = nullptr;
    // Outside a tick `mic` is null, and the port reports no frame.
    bool get_frame(int16_t *out) override {
        if (!mic) return false;
        std::memcpy(out, mic, kBridgeFrame * sizeof(int16_t));
        return true;
    }
    // A null frame means no source fed slot 0 this tick, so the speaker buffer is filled with
    // silence instead of being left unwritten.
    void put_frame(const int16_t *in) override {
        if (!spk) return;
        if (in)
            std::memcpy(spk, in, kBridgeFrame * sizeof(int16_t));
        else
            std::memset(spk, 0, kBridgeFrame * sizeof(int16_t));
    }
};

// A level of exactly 1 is skipped to save the loop; other levels scale and clamp, so a sample of
// 20000 at level 2 becomes 32767.
void apply_level(int16_t *s, unsigned n, float level) {
    if (level == 1.0f) return;
    for (unsigned i = 0; i < n; ++i) s[i] = saturate(static_cast<int32_t>(s[i] * level));
}

}  // namespace

struct Bridge::Slot {
    MediaPort *port = nullptr;
    std::unique_ptr<SoundPort> own;   // slot 0 only
    float rx_level = 1.0f;
    float tx_level = 1.0f;
    std::vector<int> sources;         // slots connected to this one
    unsigned listeners = 0;           // slots this one is connected to
    // For example, an 8000 Hz port with 80-sample frames has 160 samples per 20 ms, so it gives 2
    // port frames per tick.
    unsigned sub_frames = 1;          // port frames per 20 ms
    unsigned port_samples = kBridgeFrame;
    // `up` turns the port's frames into the bridge rate for mixing; `down` turns the mix back into
    // the port's rate. Both are null when the rates match.
    SpeexResamplerState *up = nullptr, *down = nullptr;
    std::vector<int16_t> port_buf;
    // Holds this tick's frame at the bridge rate; it may only be read while `in_valid` is set.
    int16_t in[kBridgeFrame];
    bool in_valid = false;

    ~Slot() {
        if (up) speex_resampler_destroy(up);
        if (down) speex_resampler_destroy(down);
    }
};

// The slot count is kept between 1 and kMaxConfPorts, so slot 0 always exists. It is built here
// directly rather than through add_port.
Bridge::Bridge(unsigned max_ports) {
    slots_.resize(std::min<unsigned>(std::max<unsigned>(max_ports, 1), kMaxConfPorts));
    auto s = std::make_unique<Slot>();
    s->own = std::make_unique<SoundPort>();
    s->port = s->own.get();
    s->port->slot = 0;
    s->port_buf.resize(kBridgeFrame);
    slots_[0] = std::move(s);
}

// Ports still in the bridge may already be gone; they are not touched.
Bridge::~Bridge() = default;

bool Bridge::valid(int slot) const {
    return slot >= 0 && slot < static_cast<int>(slots_.size()) && slots_[slot];
}

// A port is accepted only if a whole number of its frames fills one ptime. At 8000 Hz and 20 ms
// that is 160 samples, so frames of 160 or 80 pass and 480 gives EINVAL.
status_t Bridge::add_port(MediaPort *port, int *slot) {
    if (!port || port->clock_rate == 0 || port->samples_per_frame == 0) return EINVAL;
    const unsigned per20 = port->clock_rate * kPtimeMs / 1000;
    if (per20 % port->samples_per_frame != 0) return EINVAL;
    std::lock_guard<std::mutex> lk(mu_);
    // A port whose `slot` is set already belongs to a bridge and is refused. The search for a free
    // slot starts after slot 0.
    if (port->slot != kInvalidId) return kErrBusy;
    auto it = std::find(slots_.begin() + 1, slots_.end(), nullptr);
    if (it == slots_.end()) return kErrTooMany;
    auto s = std::make_unique<Slot>();
    s->port = port;
    s->sub_frames = per20 / port->samples_per_frame;
    s->port_samples = per20;
    s->port_buf.resize(per20);
    if (port->clock_rate != kBridgeRate) {
        int err = 0;
        s->up = speex_resampler_init(1, port->clock_rate, kBridgeRate, SPEEX_RESAMPLER_QUALITY_VOIP, &err);
        s->down = speex_resampler_init(1, kBridgeRate, port->clock_rate, SPEEX_RESAMPLER_QUALITY_VOIP, &err);
        // On failure the unique_ptr frees whichever resampler was made, and the port keeps
        // kInvalidId.
        if (!s->up || !s->down) return ENOMEM;
        // Drops the filter's leading zeros, so the first samples out are not delay padding.
        speex_resampler_skip_zeros(s->up);
        speex_resampler_skip_zeros(s->down);
    }
    const int idx = static_cast<int>(it - slots_.begin());
    port->slot = idx;
    *it = std::move(s);
    if (slot) *slot = idx;
    // Runs the change handler with `mu_` held; the mutex is not recursive, so a handler that calls
    // back into this bridge deadlocks.
    changed_locked();
    return kOk;
}

status_t Bridge::remove_port(int slot) {
    // The sound device is refused before taking the lock, since slot 0 is never freed.
    if (slot == 0) return kErrInvalidId;   // the sound device stays
    std::lock_guard<std::mutex> lk(mu_);
    if (!valid(slot)) return kErrInvalidId;
    remove_locked(slot);
    return kOk;
}

// First removes this slot from every sink's source list, its own included. Then it drops one
// listener count from each of its sources, which keeps `listeners` equal to the number of sinks
// that list a slot.
void Bridge::remove_locked(int slot) {
    for (auto &s : slots_) {
        if (!s) continue;
        s->sources.erase(std::remove(s->sources.begin(), s->sources.end(), slot), s->sources.end());
    }
    for (int src : slots_[slot]->sources)
        if (valid(src)) --slots_[src]->listeners;
    // Listeners of the removed slot already lost it above.
    slots_[slot]->port->slot = kInvalidId;
    slots_[slot].reset();
    changed_locked();
}

void Bridge::remove_port(MediaPort *port) {
    if (!port) return;
    // One lock for the look-up and the removal: between two, another thread
    // could free the slot and a new port take its number.
    std::lock_guard<std::mutex> lk(mu_);
    const int slot = port->slot;
    // `port->slot` may name a slot that has since gone to another port, so the stored pointer must
    // match too.
    if (slot == 0 || !valid(slot) || slots_[slot]->port != port) return;
    remove_locked(slot);
}

status_t Bridge::connect(int source, int sink) {
    std::lock_guard<std::mutex> lk(mu_);
    if (!valid(source) || !valid(sink)) return kErrInvalidId;
    auto &srcs = slots_[sink]->sources;
    // Connecting a pair twice succeeds without counting a second listener, so one disconnect
    // undoes it.
    if (std::find(srcs.begin(), srcs.end(), source) != srcs.end()) return kOk;
    srcs.push_back(source);
    ++slots_[source]->listeners;
    changed_locked();
    return kOk;
}

status_t Bridge::disconnect(int source, int sink) {
    std::lock_guard<std::mutex> lk(mu_);
    if (!valid(source) || !valid(sink)) return kErrInvalidId;
    auto &srcs = slots_[sink]->sources;
    auto it = std::find(srcs.begin(), srcs.end(), source);
    // Disconnecting a pair that is not connected is an error, which keeps `listeners` from going
    // below the real count.
    if (it == srcs.end()) return kErrInvalidId;
    srcs.erase(it);
    --slots_[source]->listeners;
    changed_locked();
    return kOk;
}

status_t Bridge::adjust_tx_level(int slot, float level) {
    std::lock_guard<std::mutex> lk(mu_);
    // Negative levels are rejected; there is no upper bound, because saturation limits the result.
    if (!valid(slot) || level < 0.0f) return kErrInvalidId;
    slots_[slot]->tx_level = level;
    return kOk;
}

status_t Bridge::adjust_rx_level(int slot, float level) {
    std::lock_guard<std::mutex> lk(mu_);
    if (!valid(slot) || level < 0.0f) return kErrInvalidId;
    slots_[slot]->rx_level = level;
    return kOk;
}

unsigned Bridge::active_ports() const {
    std::lock_guard<std::mutex> lk(mu_);
    // Slot 0 is included in the count.
    return static_cast<unsigned>(std::count_if(slots_.begin(), slots_.end(), [](auto &s) { return s != nullptr; }));
}

bool Bridge::is_connected(int source, int sink) const {
    std::lock_guard<std::mutex> lk(mu_);
    if (!valid(source) || !valid(sink)) return false;
    auto &srcs = slots_[sink]->sources;
    return std::find(srcs.begin(), srcs.end(), source) != srcs.end();
}

void Bridge::set_change_handler(void (*fn)(void *), void *arg) {
    std::lock_guard<std::mutex> lk(mu_);
    on_change_ = fn;
    on_change_arg_ = arg;
}

void Bridge::changed_locked() {
    if (on_change_) on_change_(on_change_arg_);
}

BridgeUse Bridge::use() const {
    std::lock_guard<std::mutex> lk(mu_);
    return use_locked();
}

BridgeUse Bridge::use_locked() const {
    BridgeUse u;
    const Slot &snd = *slots_[0];
    // The device counts as used when anything is mixed into slot 0 or anything listens to it.
    u.device = !snd.sources.empty() || snd.listeners > 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot *s = slots_[i].get();
        if (!s) continue;
        if (s->port->keeps_clock()) u.timed = true;
        // Any slot with sources is mixed each tick, so it needs the clock to run even if no port
        // keeps time.
        if (!s->sources.empty() || s->port->keeps_clock()) u.clock = true;
        if (!s->port->is_call_audio()) continue;
        const bool to_device = std::find(snd.sources.begin(), snd.sources.end(), int(i)) != snd.sources.end();
        const bool from_device = std::find(s->sources.begin(), s->sources.end(), 0) != s->sources.end();
        if (to_device || from_device) u.call_audio = true;
    }
    return u;
}

uint64_t Bridge::ticks() const {
    std::lock_guard<std::mutex> lk(mu_);
    return ticks_;
}

// Works in two passes under one lock. First every listened-to source is read, then every sink is
// mixed, so each sink sees the same set of input frames. `mic` and `spk` are only borrowed for
// this call.
BridgeUse Bridge::tick(const int16_t *mic, int16_t *spk) {
    std::lock_guard<std::mutex> lk(mu_);
    auto *snd = slots_[0]->own.get();
    snd->mic = mic;
    snd->spk = spk;

    for (auto &sp : slots_) {
        if (!sp) continue;
        Slot &s = *sp;
        s.in_valid = false;
        if (s.listeners == 0) {
            // Sources nobody hears are not read, but they still get one skip_frame call for each
            // sub-frame.
            for (unsigned i = 0; i < s.sub_frames; ++i) s.port->skip_frame();
            continue;
        }
        bool any = false;
        for (unsigned i = 0; i < s.sub_frames; ++i) {
            int16_t *dst = s.port_buf.data() + i * s.port->samples_per_frame;
            if (s.port->get_frame(dst))
                any = true;
            else
                std::memset(dst, 0, s.port->samples_per_frame * sizeof(int16_t));
        }
        if (!any) continue;
        if (s.up) {
            spx_uint32_t in_len = s.port_samples, out_len = kBridgeFrame;
            speex_resampler_process_int(s.up, 0, s.port_buf.data(), &in_len, s.in, &out_len);
            // If the resampler gives fewer than a full frame, the rest is padded with zeros.
            if (out_len < kBridgeFrame) std::memset(s.in + out_len, 0, (kBridgeFrame - out_len) * sizeof(int16_t));
        } else {
            std::memcpy(s.in, s.port_buf.data(), sizeof s.in);
        }
        apply_level(s.in, kBridgeFrame, s.rx_level);
        s.in_valid = true;
    }

    int32_t acc[kBridgeFrame];
    int16_t out[kBridgeFrame];
    for (auto &sp : slots_) {
        if (!sp) continue;
        Slot &s = *sp;
        if (s.sources.empty()) {
            // One null frame goes out for each sub-frame, so the port is still called at its own
            // frame rate.
            for (unsigned i = 0; i < s.sub_frames; ++i) s.port->put_frame(nullptr);
            continue;
        }
        std::memset(acc, 0, sizeof acc);
        for (int src : s.sources) {
            const Slot &from = *slots_[src];
            if (!from.in_valid) continue;
            // Summing in 32 bits avoids wrap-around; clamping happens once, on the total.
            for (unsigned i = 0; i < kBridgeFrame; ++i) acc[i] += from.in[i];
        }
        // The transmit level scales the whole sum before clamping, while the receive level was
        // applied to each source on its own.
        if (s.tx_level == 1.0f) {
            for (unsigned i = 0; i < kBridgeFrame; ++i) out[i] = saturate(acc[i]);
        } else {
            for (unsigned i = 0; i < kBridgeFrame; ++i) out[i] = saturate(static_cast<int32_t>(acc[i] * s.tx_level));
        }
        const int16_t *frame = out;
        if (s.down) {
            spx_uint32_t in_len = kBridgeFrame, out_len = s.port_samples;
            // `port_buf` can be reused for output here, because the input pass no longer needs it.
            speex_resampler_process_int(s.down, 0, out, &in_len, s.port_buf.data(), &out_len);
            if (out_len < s.port_samples)
                std::memset(s.port_buf.data() + out_len, 0, (s.port_samples - out_len) * sizeof(int16_t));
            frame = s.port_buf.data();
        }
        for (unsigned i = 0; i < s.sub_frames; ++i) s.port->put_frame(frame + i * s.port->samples_per_frame);
    }
    snd->mic = nullptr;
    snd->spk = nullptr;
    ++ticks_;
    // Hands back the usage after this tick's mix, so the caller can decide whether the clock and
    // device are still needed.
    return use_locked();
}

}  // namespace sip::media
