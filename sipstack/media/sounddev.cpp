// Sound devices: PortAudio when a device can be opened, else the null device.
// Whichever is open drives the bridge's clock, one tick per 20 ms frame.
#include "internal.h"

#include <portaudio.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace sip::media {

namespace {

int64_t mono_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Echo canceller and voice detector on the captured signal.
class MicDsp {
public:
    MicDsp(unsigned tail_ms, bool vad) {
        if (tail_ms > 0) {
            ec_ = speex_echo_state_init(kBridgeFrame, static_cast<int>(kBridgeRate * tail_ms / 1000));
            int rate = kBridgeRate;
            speex_echo_ctl(ec_, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
        }
        pp_ = speex_preprocess_state_init(kBridgeFrame, kBridgeRate);
        int on = vad ? 1 : 0;
        speex_preprocess_ctl(pp_, SPEEX_PREPROCESS_SET_VAD, &on);
        if (ec_) speex_preprocess_ctl(pp_, SPEEX_PREPROCESS_SET_ECHO_STATE, ec_);
        std::memset(played_, 0, sizeof played_);
    }
    ~MicDsp() {
        if (ec_) speex_echo_state_destroy(ec_);
        speex_preprocess_state_destroy(pp_);
    }
    // In place; `played` is what the speaker got in the previous frame.
    void process(int16_t *mic) {
        if (ec_) {
            int16_t clean[kBridgeFrame];
            speex_echo_cancellation(ec_, mic, played_, clean);
            std::memcpy(mic, clean, sizeof clean);
        }
        speex_preprocess_run(pp_, mic);
    }
    void played(const int16_t *spk) { std::memcpy(played_, spk, sizeof played_); }

private:
    SpeexEchoState *ec_ = nullptr;
    SpeexPreprocessState *pp_ = nullptr;
    int16_t played_[kBridgeFrame];
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    virtual bool is_null() const = 0;
};

std::mutex g_tap_mu;
NullTap g_tap;

// Ticks on absolute deadlines so that late wake-ups never accumulate: a tick
// that ran late is followed at once by the next one that is due.
class NullDevice : public SoundDevice {
public:
    explicit NullDevice(Bridge *b) : bridge_(b), th_([this] { run(); }) {}
    ~NullDevice() override {
        stop_ = true;
        th_.join();
    }
    bool is_null() const override { return true; }

private:
    void run() {
        int16_t mic[kBridgeFrame], spk[kBridgeFrame];
        const int64_t period = int64_t(kPtimeMs) * 1000000;
        int64_t deadline = mono_ns();
        for (uint64_t n = 0; !stop_; ++n) {
            deadline += period;
            timespec ts{static_cast<time_t>(deadline / 1000000000), static_cast<long>(deadline % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
            }
            if (stop_) break;
            NullTap tap;
            {
                std::lock_guard<std::mutex> lk(g_tap_mu);
                tap = g_tap;
            }
            std::memset(mic, 0, sizeof mic);
            if (tap) tap(n, deadline, nullptr, mic);
            bridge_->tick(mic, spk);
            if (tap) tap(n, deadline, spk, nullptr);
        }
    }
    Bridge *bridge_;
    std::atomic<bool> stop_{false};
    std::thread th_;
};

class PaDevice : public SoundDevice {
public:
    PaDevice(Bridge *b, const MediaConfig &cfg) : bridge_(b), dsp_(cfg.ec_tail_len, !cfg.no_vad) {
        rec_latency_ = cfg.snd_rec_latency / 1000.0;
        play_latency_ = cfg.snd_play_latency / 1000.0;
    }
    ~PaDevice() override {
        if (stream_) {
            Pa_StopStream(stream_);
            Pa_CloseStream(stream_);
        }
    }
    bool is_null() const override { return false; }

    // Full duplex when both sides exist, else whichever side does.
    PaError open(int cap, int play) {
        PaStreamParameters in{}, out{};
        const PaDeviceIndex ci = cap < 0 ? Pa_GetDefaultInputDevice() : cap;
        const PaDeviceIndex pi = play < 0 ? Pa_GetDefaultOutputDevice() : play;
        const int n = Pa_GetDeviceCount();
        if ((cap >= n) || (play >= n)) return paInvalidDevice;
        bool have_in = ci != paNoDevice && Pa_GetDeviceInfo(ci) && Pa_GetDeviceInfo(ci)->maxInputChannels > 0;
        bool have_out = pi != paNoDevice && Pa_GetDeviceInfo(pi) && Pa_GetDeviceInfo(pi)->maxOutputChannels > 0;
        if (!have_in && !have_out) return paInvalidDevice;
        if (have_in) in = {ci, 1, paInt16, rec_latency_, nullptr};
        if (have_out) out = {pi, 1, paInt16, play_latency_, nullptr};
        PaError err = Pa_OpenStream(&stream_, have_in ? &in : nullptr, have_out ? &out : nullptr, kBridgeRate,
                                    kBridgeFrame, paClipOff, &PaDevice::callback, this);
        if (err == paNoError) err = Pa_StartStream(stream_);
        if (err != paNoError && stream_) {
            Pa_CloseStream(stream_);
            stream_ = nullptr;
        }
        return err;
    }

private:
    static int callback(const void *input, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
                        PaStreamCallbackFlags, void *arg) {
        auto *self = static_cast<PaDevice *>(arg);
        const int16_t *in = static_cast<const int16_t *>(input);
        int16_t *out = static_cast<int16_t *>(output);
        // PortAudio was asked for 20 ms buffers; anything else is cut into them.
        for (unsigned long off = 0; off + kBridgeFrame <= frames; off += kBridgeFrame) {
            int16_t mic[kBridgeFrame], spk[kBridgeFrame];
            if (in) {
                std::memcpy(mic, in + off, sizeof mic);
                self->dsp_.process(mic);
            }
            self->bridge_->tick(in ? mic : nullptr, spk);
            self->dsp_.played(spk);
            if (out) std::memcpy(out + off, spk, sizeof spk);
        }
        return paContinue;
    }

    Bridge *bridge_;
    MicDsp dsp_;
    PaStream *stream_ = nullptr;
    double rec_latency_, play_latency_;
};

std::mutex g_mu;
std::unique_ptr<SoundDevice> g_dev;
Bridge *g_bridge = nullptr;
MediaConfig g_cfg;
bool g_pa_ready = false;
int g_cap = -1, g_play = -1;
bool g_force_null = false;

status_t open_locked(int cap, int play) {
    if (!g_bridge) return kErrNotCreated;
    if (!g_force_null && g_pa_ready && Pa_GetDeviceCount() > 0) {
        auto pa = std::make_unique<PaDevice>(g_bridge, g_cfg);
        g_dev.reset();   // one clock at a time
        PaError err = pa->open(cap, play);
        if (err == paNoError) {
            g_dev = std::move(pa);
            return kOk;
        }
        log_write(3, "snd", "Unable to open sound device (%s)", Pa_GetErrorText(err));
        if (cap >= 0 || play >= 0) return EINVAL;
    }
    g_dev = std::make_unique<NullDevice>(g_bridge);
    return kOk;
}

}  // namespace

void snd_pa_init() {
    std::lock_guard<std::mutex> lk(g_mu);
    if (g_pa_ready) return;
    // Never let PortAudio's JACK back end start a server of its own.
    setenv("JACK_NO_START_SERVER", "1", 0);
    g_pa_ready = Pa_Initialize() == paNoError;
}

void snd_pa_terminate() {
    std::lock_guard<std::mutex> lk(g_mu);
    g_dev.reset();
    if (g_pa_ready) Pa_Terminate();
    g_pa_ready = false;
}

status_t snd_open(const MediaConfig &cfg, Bridge *b) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_bridge = b;
    g_cfg = cfg;
    g_force_null = cfg.null_snd_dev;
    g_cap = g_play = -1;
    return open_locked(-1, -1);
}

void snd_close() {
    std::lock_guard<std::mutex> lk(g_mu);
    g_dev.reset();
    g_bridge = nullptr;
}

void snd_set_null_tap(NullTap tap) {
    std::lock_guard<std::mutex> lk(g_tap_mu);
    g_tap = std::move(tap);
}

bool snd_is_null() {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_dev && g_dev->is_null();
}

}  // namespace sip::media

namespace sip {

using namespace media;

unsigned snd_get_dev_count() {
    std::lock_guard<std::mutex> lk(g_mu);
    if (!g_pa_ready || !g_bridge) return 0;
    int n = Pa_GetDeviceCount();
    return n > 0 ? static_cast<unsigned>(n) : 0;
}

status_t snd_get_dev_info(int index, SndDevInfo *info) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (!g_pa_ready || !g_bridge || !info) return kErrNotCreated;
    if (index < 0 || index >= Pa_GetDeviceCount()) return kErrInvalidId;
    const PaDeviceInfo *d = Pa_GetDeviceInfo(index);
    if (!d) return kErrInvalidId;
    info->name = d->name ? d->name : "";
    info->input_count = d->maxInputChannels > 0 ? d->maxInputChannels : 0;
    info->output_count = d->maxOutputChannels > 0 ? d->maxOutputChannels : 0;
    info->default_samples_per_sec = static_cast<unsigned>(d->defaultSampleRate);
    return kOk;
}

status_t set_snd_dev(int capture_dev, int playback_dev) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (capture_dev < -1 || playback_dev < -1) return kErrInvalidId;
    if (!g_bridge) {
        g_cap = capture_dev;
        g_play = playback_dev;
        return kOk;
    }
    if (g_force_null) {   // tests and machines told to stay silent keep the null clock
        g_cap = capture_dev;
        g_play = playback_dev;
        return kOk;
    }
    g_force_null = false;
    status_t st = open_locked(capture_dev, playback_dev);
    if (st) {
        open_locked(g_cap, g_play);   // the previous devices stay in use
        return st;
    }
    g_cap = capture_dev;
    g_play = playback_dev;
    return kOk;
}

status_t get_snd_dev(int *capture_dev, int *playback_dev) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (capture_dev) *capture_dev = g_cap;
    if (playback_dev) *playback_dev = g_play;
    return kOk;
}

status_t set_null_snd_dev() {
    std::lock_guard<std::mutex> lk(g_mu);
    if (!g_bridge) return kErrNotCreated;
    g_force_null = true;
    g_dev.reset();
    g_dev = std::make_unique<NullDevice>(g_bridge);
    return kOk;
}

}  // namespace sip
