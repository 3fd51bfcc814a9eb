// Tone generators and the WAV recorder port.
#include "internal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace sip::media {

namespace {

constexpr int16_t kDefaultToneVolume = 12288;   // peak of the two summed sines

class ToneGen : public MediaPort {
public:
    ToneGen(const char *name, unsigned rate, unsigned spf, bool loop)
        : MediaPort(name ? name : "tone", rate, spf), loop_(loop) {}

    void play(const std::vector<ToneDesc> &tones, bool loop) {
        std::lock_guard<std::mutex> lk(mu_);
        tones_ = tones;
        loop_ = loop;
        cycle_ = 0;
        for (auto &t : tones_) cycle_ += samples(t.on_msec) + samples(t.off_msec);
        pos_ = phase_ = 0;
    }
    void rewind() {
        std::lock_guard<std::mutex> lk(mu_);
        pos_ = phase_ = 0;
    }

    bool get_frame(int16_t *out) override {
        std::lock_guard<std::mutex> lk(mu_);
        if (!playing()) return false;
        render(out);
        return true;
    }
    void skip_frame() override {
        std::lock_guard<std::mutex> lk(mu_);
        if (playing()) render(nullptr);
    }

private:
    uint64_t samples(int16_t ms) const { return ms > 0 ? static_cast<uint64_t>(ms) * clock_rate / 1000 : 0; }
    bool playing() const { return cycle_ > 0 && (loop_ || pos_ < cycle_); }

    // The sine's phase runs on over the whole on-time, so that a tone looping
    // with no off-time has no click where one pass ends and the next begins.
    void render(int16_t *out) {
        const double two_pi = 2.0 * M_PI;
        for (unsigned i = 0; i < samples_per_frame; ++i) {
            if (!playing()) {
                if (out) std::memset(out + i, 0, (samples_per_frame - i) * sizeof(int16_t));
                return;
            }
            uint64_t p = loop_ ? pos_ % cycle_ : pos_;
            int16_t v = 0;
            for (auto &t : tones_) {
                const uint64_t on = samples(t.on_msec), off = samples(t.off_msec);
                if (p < on) {
                    if (out) {
                        const double vol = t.volume > 0 ? t.volume : kDefaultToneVolume;
                        const double x = static_cast<double>(phase_) / clock_rate;
                        double s = std::sin(two_pi * t.freq1 * x);
                        if (t.freq2 > 0) s = (s + std::sin(two_pi * t.freq2 * x)) / 2.0;
                        v = static_cast<int16_t>(std::lround(s * vol));
                    }
                    ++phase_;
                    break;
                }
                if (p < on + off) {
                    phase_ = 0;   // each burst after a pause starts at zero
                    break;
                }
                p -= on + off;
            }
            if (out) out[i] = v;
            ++pos_;
        }
    }

    std::mutex mu_;
    std::vector<ToneDesc> tones_;
    bool loop_;
    uint64_t cycle_ = 0;   // samples in one pass over all descriptors
    uint64_t pos_ = 0;
    uint64_t phase_ = 0;   // samples into the current burst
};

class RecorderPort : public MediaPort {
public:
    RecorderPort() : MediaPort("recorder", kBridgeRate, kBridgeFrame) {}
    WavWriter wav;
    void put_frame(const int16_t *in) override {
        if (in) wav.write(in, samples_per_frame);
    }
};

void put_le32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_le16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

MediaPort *tonegen_new(const char *name, unsigned rate, unsigned spf, bool loop) {
    return new ToneGen(name, rate, spf, loop);
}

// ------------------------------------------------------------ WAV

WavWriter::~WavWriter() { close(); }

status_t WavWriter::open(const std::string &path, unsigned rate) {
    close();
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) return errno ? errno : EIO;
    uint8_t h[44] = {};
    std::memcpy(h, "RIFF", 4);
    put_le32(h + 4, 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_le32(h + 16, 16);
    put_le16(h + 20, 1);          // PCM
    put_le16(h + 22, 1);          // mono
    put_le32(h + 24, rate);
    put_le32(h + 28, rate * 2);   // bytes per second
    put_le16(h + 32, 2);          // block align
    put_le16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_le32(h + 40, 0);
    if (std::fwrite(h, 1, sizeof h, f_) != sizeof h) {
        std::fclose(f_);
        f_ = nullptr;
        return EIO;
    }
    samples_ = 0;
    return kOk;
}

void WavWriter::write(const int16_t *s, size_t n) {
    if (!f_) return;
    uint8_t buf[2 * kBridgeFrame];
    while (n > 0) {
        size_t k = std::min<size_t>(n, kBridgeFrame);
        for (size_t i = 0; i < k; ++i) put_le16(buf + 2 * i, static_cast<uint16_t>(s[i]));
        samples_ += std::fwrite(buf, 2, k, f_);
        s += k;
        n -= k;
    }
}

void WavWriter::close() {
    if (!f_) return;
    const uint32_t data = static_cast<uint32_t>(samples_ * 2);
    uint8_t b[4];
    put_le32(b, 36 + data);
    std::fseek(f_, 4, SEEK_SET);
    std::fwrite(b, 1, 4, f_);
    put_le32(b, data);
    std::fseek(f_, 40, SEEK_SET);
    std::fwrite(b, 1, 4, f_);
    std::fclose(f_);
    f_ = nullptr;
}

}  // namespace sip::media

// ------------------------------------------------------------ public API

namespace sip {

using media::bridge;

status_t tonegen_create(const char *name, unsigned clock_rate, unsigned channels,
                        unsigned samples_per_frame, unsigned bits_per_sample, bool loop,
                        MediaPort **port) {
    if (!port || channels != 1 || bits_per_sample != 16 || clock_rate < 8000 ||
        samples_per_frame == 0)
        return EINVAL;
    *port = media::tonegen_new(name, clock_rate, samples_per_frame, loop);
    return kOk;
}

status_t tonegen_play(MediaPort *port, const std::vector<ToneDesc> &tones, bool loop) {
    auto *t = dynamic_cast<media::ToneGen *>(port);
    if (!t) return EINVAL;
    t->play(tones, loop);
    return kOk;
}

status_t tonegen_rewind(MediaPort *port) {
    auto *t = dynamic_cast<media::ToneGen *>(port);
    if (!t) return EINVAL;
    t->rewind();
    return kOk;
}

status_t port_destroy(MediaPort *port) {
    if (!port) return EINVAL;
    // A port still in the bridge would be read by the next tick after delete.
    if (auto *b = bridge()) {
        b->remove_port(port);
        if (port->slot != kInvalidId) return kErrBusy;
    }
    delete port;
    return kOk;
}

status_t conf_add_port(MediaPort *port, int *slot) {
    auto *b = bridge();
    return b ? b->add_port(port, slot) : kErrNotCreated;
}
status_t conf_remove_port(int slot) {
    auto *b = bridge();
    return b ? b->remove_port(slot) : kErrNotCreated;
}
status_t conf_connect(int source, int sink) {
    auto *b = bridge();
    return b ? b->connect(source, sink) : kErrNotCreated;
}
status_t conf_disconnect(int source, int sink) {
    auto *b = bridge();
    return b ? b->disconnect(source, sink) : kErrNotCreated;
}
status_t conf_adjust_tx_level(int slot, float level) {
    auto *b = bridge();
    return b ? b->adjust_tx_level(slot, level) : kErrNotCreated;
}
status_t conf_adjust_rx_level(int slot, float level) {
    auto *b = bridge();
    return b ? b->adjust_rx_level(slot, level) : kErrNotCreated;
}
unsigned conf_get_active_ports() {
    auto *b = bridge();
    return b ? b->active_ports() : 0;
}
bool conf_is_connected(int source, int sink) {
    auto *b = bridge();
    return b && b->is_connected(source, sink);
}

// ------------------------------------------------------------ recorders

namespace {
std::mutex g_rec_mu;
std::vector<std::unique_ptr<media::RecorderPort>> g_recs;
}  // namespace

status_t recorder_create(const std::string &path, int *rec_id) {
    auto *b = bridge();
    if (!b) return kErrNotCreated;
    auto rec = std::make_unique<media::RecorderPort>();
    status_t st = rec->wav.open(path, media::kBridgeRate);
    if (st) return st;
    std::lock_guard<std::mutex> lk(g_rec_mu);
    size_t id = 0;
    while (id < g_recs.size() && g_recs[id]) ++id;
    if (id == g_recs.size()) g_recs.emplace_back();
    st = b->add_port(rec.get(), nullptr);
    if (st) return st;
    g_recs[id] = std::move(rec);
    if (rec_id) *rec_id = static_cast<int>(id);
    return kOk;
}

int recorder_get_conf_port(int rec_id) {
    std::lock_guard<std::mutex> lk(g_rec_mu);
    if (rec_id < 0 || rec_id >= static_cast<int>(g_recs.size()) || !g_recs[rec_id]) return kInvalidId;
    return g_recs[rec_id]->slot;
}

status_t recorder_destroy(int rec_id) {
    std::unique_ptr<media::RecorderPort> rec;
    {
        std::lock_guard<std::mutex> lk(g_rec_mu);
        if (rec_id < 0 || rec_id >= static_cast<int>(g_recs.size()) || !g_recs[rec_id]) return kErrInvalidId;
        rec = std::move(g_recs[rec_id]);
    }
    if (auto *b = bridge()) b->remove_port(rec.get());
    rec->wav.close();
    return kOk;
}

namespace media {
// Recorders left open when the media stops are completed, not lost.
void recorders_close_all() {
    std::vector<std::unique_ptr<RecorderPort>> all;
    {
        std::lock_guard<std::mutex> lk(g_rec_mu);
        all.swap(g_recs);
    }
    for (auto &r : all) {
        if (!r) continue;
        if (auto *b = bridge()) b->remove_port(r.get());
        r->wav.close();
    }
}
}  // namespace media

}  // namespace sip
