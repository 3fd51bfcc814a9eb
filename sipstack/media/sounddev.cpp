// The media clock and the sound devices. The bridge ticks on our own clock,
// one tick per 20 ms frame; the sound device (PortAudio) is only read and
// written through buffers, and is open only while something uses slot 0.
// Without a device the clock runs alone (the null device).
#include "internal.h"

#include <alsa/asoundlib.h>
#include <pa_linux_alsa.h>
#include <portaudio.h>
#include <pthread.h>
#include <sched.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// The clock keeps the 20 ms beat of every call's audio and of the device's
// buffers; on a busy machine an ordinary thread is held off long enough for
// the far jitter buffer to run dry and then to get a burst. Real-time
// round-robin at a low priority where the system grants it, else the best
// nice level it allows; neither is an error when refused. Nothing is logged:
// the thread starts with the engine, and a line from it would land at a
// random place among the engine's own.
void raise_priority() {
    sched_param sp{};
    sp.sched_priority = sched_get_priority_min(SCHED_RR) + 4;
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &sp) == 0) return;
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    for (int nice = -10; nice < 0; nice += 5)
        if (setpriority(PRIO_PROCESS, tid, nice) == 0) return;
}

// Each tick runs the tap itself, not a copy of it: a tap keeps its state
// from tick to tick (a tone's phase). The tick holds it while it runs, so a
// tap set meanwhile neither waits for the tick nor pulls it away.
std::mutex g_tap_mu;
std::shared_ptr<NullTap> g_tap;

// PortAudio's calls other than the stream callbacks are not safe from two
// threads at once; g_pa_mu guards them and the state below.
std::mutex g_pa_mu;
bool g_pa_ready = false;
bool g_pa_listed = false;   // started with the probe of every device: its numbers are the list's
unsigned g_pa_epoch = 0;    // counts Pa_Terminate calls, each of which closed every stream still open

// ALSA's default device, opened by its name.
constexpr const char *kDefaultDevice = "default";

// PortAudio's start probes every device that ALSA's configuration names by
// opening it, and opening a plug-in's device loads its library and all the
// libraries it links (the A/52 encoder alone brings three video codecs)
// until the process ends. The default device needs none of that: PortAudio
// is started on a stand-in configuration whose one device is cheap to probe
// (PortAudio insists on one), and ALSA's own is back in place before the
// default device is opened by its name. Needs g_pa_mu.
PaError pa_initialize_unprobed() {
    if (snd_config_update() < 0) return Pa_Initialize();   // PortAudio reports what is wrong
    static const char kStandIn[] = "pcm.default { type null }";
    snd_config_t *stand_in = nullptr;
    snd_input_t *in = nullptr;
    bool made = snd_config_top(&stand_in) >= 0 && snd_input_buffer_open(&in, kStandIn, -1) >= 0 &&
                snd_config_load(stand_in, in) >= 0;
    if (in) snd_input_close(in);
    if (!made) {
        if (stand_in) snd_config_delete(stand_in);
        return Pa_Initialize();
    }
    // ALSA reads its files again only when one changed since the update above.
    snd_config_t *const own = snd_config;
    snd_config = stand_in;
    const PaError err = Pa_Initialize();
    if (snd_config == stand_in) {
        snd_config = own;
        snd_config_delete(stand_in);
    } else {
        snd_config_delete(own);   // a file changed meanwhile: ALSA dropped the stand-in for a fresh reading
    }
    return err;
}

void pa_stop_locked() {
    if (!g_pa_ready) return;
    Pa_Terminate();
    g_pa_ready = g_pa_listed = false;
    ++g_pa_epoch;
}

// Never let PortAudio's JACK back end start a server of its own. Set while
// the process has its one thread, before main(): set later, from the device
// thread, the variable makes the C library move the environment's array and
// free the old one under whatever thread reads it (getenv, tzset), which
// crashes the program at the first key tone on a busy machine.
const bool g_no_jack_server = setenv("JACK_NO_START_SERVER", "1", 0) == 0;

// PortAudio starts when a device is first opened or asked about, not with
// the engine. `list`: the device numbers are wanted (the list, or a device
// chosen from it), which takes the probe of every device; a PortAudio
// started without it is started again. Needs g_pa_mu.
bool pa_start_locked(bool list) {
    if (g_pa_ready && (g_pa_listed || !list)) return true;
    pa_stop_locked();
    g_pa_ready = (list ? Pa_Initialize() : pa_initialize_unprobed()) == paNoError;
    g_pa_listed = g_pa_ready && list;
    if (g_pa_listed) {
        // What the probe loaded for devices nobody opens goes again, as far as
        // those libraries let themselves be unloaded. PortAudio keeps nothing
        // of the configuration; ALSA reads it again at the next opening.
        snd_config_update_free_global();
    }
    return g_pa_ready;
}

// Whether device `i` exists and can capture (or play). Needs g_pa_mu and a
// PortAudio started with its list.
bool has_side_locked(PaDeviceIndex i, bool input) {
    if (i < 0 || i >= Pa_GetDeviceCount()) return false;
    const PaDeviceInfo *d = Pa_GetDeviceInfo(i);
    return d && (input ? d->maxInputChannels : d->maxOutputChannels) > 0;
}

// One side's stream parameters: the device of that number in PortAudio's
// list, or for -1 ALSA's default device by its name.
struct StreamSide {
    StreamSide(int index, double latency) : params{index, 1, paInt16, latency, nullptr} {
        if (index >= 0) return;
        PaAlsa_InitializeStreamInfo(&alsa);
        alsa.deviceString = kDefaultDevice;
        params.device = paUseHostApiSpecificDeviceSpecification;
        params.hostApiSpecificStreamInfo = &alsa;
    }
    StreamSide(const StreamSide &) = delete;
    StreamSide &operator=(const StreamSide &) = delete;
    PaStreamParameters params;
    PaAlsaStreamInfo alsa{};
};

// Samples between a device callback and the clock. Writing into a full ring
// drops the oldest samples.
class Ring {
public:
    explicit Ring(size_t cap) : buf_(cap) {}
    void write(const int16_t *s, size_t n) {
        std::lock_guard<std::mutex> lk(mu_);
        for (size_t i = 0; i < n; ++i) {
            if (level_ == buf_.size()) {
                head_ = (head_ + 1) % buf_.size();
                --level_;
            }
            buf_[(head_ + level_) % buf_.size()] = s[i];
            ++level_;
        }
    }
    // Up to n samples; returns how many there were.
    size_t read(int16_t *s, size_t n) {
        std::lock_guard<std::mutex> lk(mu_);
        const size_t k = std::min(n, level_);
        for (size_t i = 0; i < k; ++i) s[i] = buf_[(head_ + i) % buf_.size()];
        head_ = (head_ + k) % buf_.size();
        level_ -= k;
        return k;
    }
    size_t level() const {
        std::lock_guard<std::mutex> lk(mu_);
        return level_;
    }
    void drop(size_t n) {
        std::lock_guard<std::mutex> lk(mu_);
        n = std::min(n, level_);
        head_ = (head_ + n) % buf_.size();
        level_ -= n;
    }

private:
    mutable std::mutex mu_;
    std::vector<int16_t> buf_;
    size_t head_ = 0, level_ = 0;
};

// A device that never blocks (ALSA's null device, some plug-in chains) calls
// back as fast as the CPU allows. Its callbacks are held to real time here:
// once a stream has run more than `slack` ahead of the monotonic clock the
// callback sleeps off the excess. A real device never gets that far ahead;
// the reference restarts every ten seconds so that the slow drift of a real
// device's crystal never adds up to the slack.
class Pacer {
public:
    explicit Pacer(double slack_s) : slack_ns_(static_cast<int64_t>(slack_s * 1e9)) {}
    void pace(unsigned long frames) {
        const int64_t now = mono_ns();
        if (t0_ == 0 || now - t0_ > kWindowNs) {
            t0_ = now;
            frames_ = 0;
        }
        frames_ += frames;
        const int64_t media_ns = static_cast<int64_t>(frames_ * 1000000000ull / kBridgeRate);
        int64_t ahead = media_ns - (now - t0_) - slack_ns_;
        if (ahead <= 0) return;
        ahead = std::min<int64_t>(ahead, 200000000);
        timespec ts{static_cast<time_t>(ahead / 1000000000), static_cast<long>(ahead % 1000000000)};
        nanosleep(&ts, nullptr);
    }

private:
    static constexpr int64_t kWindowNs = 10000000000ll;
    const int64_t slack_ns_;
    int64_t t0_ = 0;
    uint64_t frames_ = 0;
};

// Capture and playback as two PortAudio streams, each feeding or draining a
// ring of the engine's. The media clock reads and writes the rings one frame
// per tick, so the device's own pace never reaches the bridge. Two
// half-duplex streams rather than one duplex stream: a duplex stream through
// ALSA's pulse plug-in waits for both directions together and may never
// start, and two streams need not share one device or one rate of callbacks.
class PaDevice {
public:
    PaDevice(const MediaConfig &cfg, Ring &mic, Ring &spk)
        : rec_latency_(cfg.snd_rec_latency / 1000.0),
          play_latency_(cfg.snd_play_latency / 1000.0),
          in_pace_(0.5 + rec_latency_),
          out_pace_(0.5 + play_latency_),
          mic_(mic),
          spk_(spk) {}
    ~PaDevice() {
        std::lock_guard<std::mutex> lk(g_pa_mu);
        if (epoch_ != g_pa_epoch) return;   // Pa_Terminate has closed them since
        for (PaStream *s : {in_, out_}) {
            if (!s) continue;
            Pa_StopStream(s);
            Pa_CloseStream(s);
        }
    }

    // Whichever of the two sides exists; an error when neither opens. A
    // device of the list opens only on the sides it has; the default device
    // (-1) is tried on both.
    PaError open(int cap, int play) {
        std::lock_guard<std::mutex> lk(g_pa_mu);
        const bool numbered = cap >= 0 || play >= 0;
        if (!pa_start_locked(numbered)) return paNotInitialized;
        epoch_ = g_pa_epoch;
        if (numbered && (cap >= Pa_GetDeviceCount() || play >= Pa_GetDeviceCount())) return paInvalidDevice;
        const bool have_in = cap < 0 || has_side_locked(cap, true);
        const bool have_out = play < 0 || has_side_locked(play, false);
        PaError in_err = paInvalidDevice, out_err = paInvalidDevice;
        if (have_in) {
            StreamSide side(cap, rec_latency_);
            in_err = start(&in_, &side.params, nullptr, &PaDevice::in_cb);
        }
        if (have_out) {
            StreamSide side(play, play_latency_);
            out_err = start(&out_, nullptr, &side.params, &PaDevice::out_cb);
        }
        capturing_ = in_ != nullptr;
        if (in_err != paNoError && have_in)
            log_write(3, "snd", "Unable to open capture device (%s)", Pa_GetErrorText(in_err));
        if (out_err != paNoError && have_out)
            log_write(3, "snd", "Unable to open playback device (%s)", Pa_GetErrorText(out_err));
        if (!in_ && !out_) return have_out ? out_err : in_err;
        return paNoError;
    }

    bool has_capture() const { return capturing_; }

private:
    PaError start(PaStream **s, const PaStreamParameters *in, const PaStreamParameters *out, PaStreamCallback *cb) {
        PaError err = Pa_OpenStream(s, in, out, kBridgeRate, kBridgeFrame, paClipOff, cb, this);
        const PaDeviceIndex index = in ? in->device : out->device;
        const bool by_name = index == paUseHostApiSpecificDeviceSpecification;   // always an ALSA name here
        // PortAudio's word for an ALSA device that would not open.
        if (by_name && err == paBadIODeviceCombination) err = paDeviceUnavailable;
        // The device's callbacks feed and drain the clock's buffers; through
        // ALSA they may ask for real-time scheduling too (PortAudio falls back
        // to an ordinary thread when refused). Only an ALSA stream takes it.
        const PaDeviceInfo *dev = by_name ? nullptr : Pa_GetDeviceInfo(index);
        const PaHostApiInfo *api = dev ? Pa_GetHostApiInfo(dev->hostApi) : nullptr;
        if (err == paNoError && (by_name || (api && api->type == paALSA))) PaAlsa_EnableRealtimeScheduling(*s, 1);
        if (err == paNoError) err = Pa_StartStream(*s);
        if (err != paNoError && *s) {
            Pa_CloseStream(*s);
            *s = nullptr;
        }
        return err;
    }

    static int in_cb(const void *input, void *, unsigned long frames, const PaStreamCallbackTimeInfo *,
                     PaStreamCallbackFlags, void *arg) {
        auto *self = static_cast<PaDevice *>(arg);
        if (input) self->mic_.write(static_cast<const int16_t *>(input), frames);
        self->in_pace_.pace(frames);
        return paContinue;
    }
    static int out_cb(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
                      PaStreamCallbackFlags, void *arg) {
        auto *self = static_cast<PaDevice *>(arg);
        auto *out = static_cast<int16_t *>(output);
        // A stream starts by filling the device's buffer, callback after
        // callback with no wait between them, before it plays at the device's
        // pace. That first fill gets silence: taking the ring's few frames
        // into it would leave a hole after them, where the ring ran dry, and
        // PulseAudio may throw the first fill away when it starts the stream.
        // The ring waits for the first callback the device had to wait for.
        const int64_t now = mono_ns();
        if (self->first_fill_ && self->last_cb_ns_ != 0 && now - self->last_cb_ns_ > kFillGapNs)
            self->first_fill_ = false;
        self->last_cb_ns_ = now;
        const size_t got = self->first_fill_ ? 0 : self->spk_.read(out, frames);
        if (got < frames) std::memset(out + got, 0, (frames - got) * sizeof(int16_t));
        self->out_pace_.pace(frames);
        return paContinue;
    }

    // Callbacks closer together than a quarter of a frame come from a fill.
    static constexpr int64_t kFillGapNs = int64_t(kPtimeMs) * 1000000 / 4;

    const double rec_latency_, play_latency_;
    Pacer in_pace_, out_pace_;
    bool first_fill_ = true;    // callback thread only
    int64_t last_cb_ns_ = 0;    // callback thread only
    Ring &mic_, &spk_;
    unsigned epoch_ = 0;   // g_pa_epoch when opened
    PaStream *in_ = nullptr;
    PaStream *out_ = nullptr;
    std::atomic<bool> capturing_{false};
};

// The media clock and the sound device's life.
//
// The clock thread ticks the bridge every 20 ms on absolute deadlines, so that
// late wake-ups never accumulate: a tick that ran late is followed at once by
// the next one that is due. It runs only while the bridge has work (a
// connection, or a call that keeps RTP time) and sleeps otherwise.
//
// The device thread opens the sound device when something is connected to or
// from slot 0 and closes it a second after the last such connection went, so
// that a key press or a ring does not reopen it each time. Opening may take a
// while; it never holds up the clock.
class MediaEngine {
public:
    MediaEngine(Bridge *b, const MediaConfig &cfg, void (*on_failed)(), bool force_null, int cap, int play)
        : bridge_(b), cfg_(cfg), on_failed_(on_failed), force_null_(force_null), cap_(cap), play_(play),
          mic_(kRingSamples),
          spk_(kRingSamples) {
        bridge_->set_change_handler(&MediaEngine::poke, this);
        clock_th_ = std::thread([this] { clock_loop(); });
        dev_th_ = std::thread([this] { device_loop(); });
    }
    ~MediaEngine() {
        bridge_->set_change_handler(nullptr, nullptr);
        {
            std::lock_guard<std::mutex> lk(mu_);
            stop_ = true;
            ++gen_;
        }
        cv_.notify_all();
        clock_th_.join();
        dev_th_.join();
        std::lock_guard<std::mutex> lk(dev_mu_);
        dev_.reset();
    }

    // Takes effect at the next opening; an open device is reopened.
    void select(bool force_null, int cap, int play) {
        {
            std::lock_guard<std::mutex> lk(mu_);
            force_null_ = force_null;
            cap_ = cap;
            play_ = play;
            reopen_ = true;
            ++gen_;
        }
        cv_.notify_all();
    }
    bool device_open() const {
        std::lock_guard<std::mutex> lk(dev_mu_);
        return dev_ != nullptr;
    }

private:
    static constexpr size_t kRingSamples = kBridgeRate;                // one second
    static constexpr size_t kHighWater = kBridgeRate * 300 / 1000;     // 300 ms

    // One frame for the clock. A device that delivers too little gets its
    // last frame repeated; one that delivers too much loses a frame.
    void read_mic(int16_t *mic) {
        if (mic_.level() > kHighWater) mic_.drop(kBridgeFrame);
        if (mic_.level() >= kBridgeFrame) {
            mic_.read(mic, kBridgeFrame);
            std::memcpy(last_mic_, mic, sizeof last_mic_);
        } else {
            std::memcpy(mic, last_mic_, sizeof last_mic_);
        }
    }
    // A device that takes too little loses the oldest frame; one that takes
    // too much plays silence where nothing was left. What comes while the
    // device is still opening waits for it: the first key tone is not lost.
    void write_spk(const int16_t *spk) {
        if (spk_.level() > kHighWater) spk_.drop(kBridgeFrame);
        spk_.write(spk, kBridgeFrame);
    }

    static void poke(void *arg) {
        auto *self = static_cast<MediaEngine *>(arg);
        {
            std::lock_guard<std::mutex> lk(self->mu_);
            ++self->gen_;
        }
        self->cv_.notify_all();
    }

    // Waits for a change after `seen` or for `timeout_ms` (< 0: no limit).
    // Returns false when stopping.
    bool wait_change(uint64_t seen, int timeout_ms) {
        std::unique_lock<std::mutex> lk(mu_);
        auto pred = [&] { return stop_ || gen_ != seen; };
        if (timeout_ms < 0)
            cv_.wait(lk, pred);
        else
            cv_.wait_for(lk, std::chrono::milliseconds(timeout_ms), pred);
        return !stop_;
    }
    uint64_t generation(bool *stop) {
        std::lock_guard<std::mutex> lk(mu_);
        *stop = stop_;
        return gen_;
    }

    void clock_loop() {
        raise_priority();
        uint64_t n = 0;
        for (;;) {
            bool stop;
            const uint64_t g = generation(&stop);
            if (stop) return;
            if (!bridge_->use().clock) {
                if (!wait_change(g, -1)) return;
                continue;
            }
            run_clock(&n);
        }
    }

    // Ticks until the bridge has no work left or the engine stops.
    void run_clock(uint64_t *n) {
        int16_t mic[kBridgeFrame], spk[kBridgeFrame];
        const int64_t period = int64_t(kPtimeMs) * 1000000;
        int64_t deadline = mono_ns();
        std::unique_ptr<MicDsp> dsp;
        bool call_audio = false;
        const BridgeUse start = bridge_->use();
        bool want_device = start.device, timed = start.timed;
        for (;; ++*n) {
            deadline += period;
            timespec ts{static_cast<time_t>(deadline / 1000000000), static_cast<long>(deadline % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
            }
            bool force_null;
            {
                std::lock_guard<std::mutex> lk(mu_);
                if (stop_) return;
                force_null = force_null_;
            }
            // After a suspend or a long stall the lost time is not replayed.
            const int64_t late = mono_ns() - deadline;
            if (late > 50 * period) deadline += late / period * period;

            std::shared_ptr<PaDevice> dev;
            {
                std::lock_guard<std::mutex> lk(dev_mu_);
                dev = dev_;
            }
            BridgeUse use;
            // The device's buffers serve from the tick that first wants the
            // device, while it still opens, until it is closed.
            if (!dev) std::memset(last_mic_, 0, sizeof last_mic_);   // nothing stale from the last opening
            const bool device_side = dev || (want_device && !force_null);
            if (device_side && !timed && spk_.level() >= kHighWater) {
                // Only local sounds (a ring-back, a key tone) play and the
                // device takes nothing: it is still opening, or, as through
                // PulseAudio, it has filled its buffer and waits up to a
                // second before it takes more. Nothing that keeps time needs
                // this tick, so the sounds wait for the device instead of
                // losing their start to the high-water rule.
                read_mic(mic);
                use = bridge_->use();
            } else if (device_side) {
                read_mic(mic);
                // The echo canceller and the noise filter serve calls only.
                if (call_audio && dev && dev->has_capture()) {
                    if (!dsp) dsp = std::make_unique<MicDsp>(cfg_.ec_tail_len, !cfg_.no_vad);
                    dsp->process(mic);
                } else {
                    dsp.reset();
                }
                use = bridge_->tick(mic, spk);
                if (dsp) dsp->played(spk);
                write_spk(spk);
            } else {
                dsp.reset();
                std::shared_ptr<NullTap> tap;
                {
                    std::lock_guard<std::mutex> lk(g_tap_mu);
                    tap = g_tap;
                }
                std::memset(mic, 0, sizeof mic);
                if (tap) (*tap)(*n, deadline, nullptr, mic);
                use = bridge_->tick(mic, spk);
                if (tap) (*tap)(*n, deadline, spk, nullptr);
            }
            want_device = use.device;
            call_audio = use.call_audio;
            timed = use.timed;
            if (!use.clock) {
                ++*n;
                return;
            }
        }
    }

    void device_loop() {
        bool failed = false;   // this use of the device could not open it; wait for the next
        for (;;) {
            bool stop;
            const uint64_t g = generation(&stop);
            if (stop) return;
            bool force_null, reopen;
            int cap, play;
            {
                std::lock_guard<std::mutex> lk(mu_);
                force_null = force_null_;
                reopen = reopen_;
                reopen_ = false;
                cap = cap_;
                play = play_;
            }
            const bool want = bridge_->use().device && !force_null;
            const bool open = device_open();
            if (reopen || (open && force_null)) {
                close_device();
                failed = false;
                if (want) continue;
            }
            if (!want) failed = false;
            if (want && !device_open() && !failed) {
                // The clock fills its buffers while the streams open.
                auto dev = std::make_shared<PaDevice>(cfg_, mic_, spk_);
                {
                    std::lock_guard<std::mutex> lk(dev_mu_);
                    dev_ = dev;
                }
                const PaError err = dev->open(cap, play);
                if (err == paNoError) {
                    log_write(4, "snd", "Sound device opened");
                } else {
                    log_write(3, "snd", "Unable to open sound device (%s)", Pa_GetErrorText(err));
                    failed = true;
                    {
                        std::lock_guard<std::mutex> lk(dev_mu_);
                        dev_.reset();
                    }
                    if (on_failed_) on_failed_();
                }
                continue;
            }
            if (!want && device_open()) {
                // Closed only when nothing has used it for a whole second.
                if (!wait_change(g, 1000)) return;
                bool s;
                if (generation(&s) == g && !bridge_->use().device) close_device();
                continue;
            }
            if (!wait_change(g, -1)) return;
        }
    }

    void close_device() {
        std::shared_ptr<PaDevice> dev;
        {
            std::lock_guard<std::mutex> lk(dev_mu_);
            dev.swap(dev_);
        }
        if (dev) log_write(4, "snd", "Sound device closed");
        dev.reset();
        // Nothing stale is played or sent when it opens again.
        mic_.drop(kRingSamples);
        spk_.drop(kRingSamples);
        // The clock may still hold it for the tick in progress; the last owner closes it.
    }

    Bridge *bridge_;
    const MediaConfig cfg_;
    void (*const on_failed_)();

    std::mutex mu_;   // taken inside the bridge's lock (poke): never call the bridge holding it
    std::condition_variable cv_;
    uint64_t gen_ = 0;
    bool stop_ = false;
    bool force_null_;
    bool reopen_ = false;
    int cap_, play_;

    // Declared before the device, which writes into them until it is gone.
    Ring mic_, spk_;
    int16_t last_mic_[kBridgeFrame] = {};   // clock thread only

    mutable std::mutex dev_mu_;
    std::shared_ptr<PaDevice> dev_;

    std::thread clock_th_, dev_th_;
};

std::mutex g_mu;
std::unique_ptr<MediaEngine> g_engine;
Bridge *g_bridge = nullptr;
int g_cap = -1, g_play = -1;
bool g_force_null = false;

// Runs `f` with g_pa_mu held on PortAudio started with its list of devices;
// false when it cannot start. Starting it again for the list ends the
// streams of a device the engine holds open: the engine opens it again.
// Needs g_mu.
template <class F>
bool with_list(F f) {
    bool ok, restarted;
    {
        std::lock_guard<std::mutex> pl(g_pa_mu);
        const unsigned epoch = g_pa_epoch;
        ok = pa_start_locked(true);
        restarted = epoch != g_pa_epoch;
        if (ok) f();
    }
    if (restarted && g_engine) g_engine->select(g_force_null, g_cap, g_play);
    return ok;
}

// 0 also when PortAudio cannot start. Needs g_mu.
unsigned device_count() {
    int n = 0;
    with_list([&] { n = Pa_GetDeviceCount(); });
    return n > 0 ? static_cast<unsigned>(n) : 0;
}

// A device the caller named must exist and have the side it is named for.
// Needs g_mu.
bool device_exists(int index, bool input) {
    if (index < 0) return true;
    bool exists = false;
    with_list([&] { exists = has_side_locked(index, input); });
    return exists;
}

}  // namespace

void snd_pa_terminate() {
    std::lock_guard<std::mutex> lk(g_mu);
    g_engine.reset();
    std::lock_guard<std::mutex> pl(g_pa_mu);
    pa_stop_locked();
}

status_t snd_open(const MediaConfig &cfg, Bridge *b, void (*on_failed)()) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (!b) return kErrNotCreated;
    g_engine.reset();
    g_bridge = b;
    g_force_null = cfg.null_snd_dev;
    g_cap = g_play = -1;
    g_engine = std::make_unique<MediaEngine>(b, cfg, on_failed, g_force_null, g_cap, g_play);
    return kOk;
}

void snd_close() {
    std::lock_guard<std::mutex> lk(g_mu);
    g_engine.reset();
    g_bridge = nullptr;
}

void snd_set_null_tap(NullTap tap) {
    std::shared_ptr<NullTap> next = tap ? std::make_shared<NullTap>(std::move(tap)) : nullptr;
    std::lock_guard<std::mutex> lk(g_tap_mu);
    g_tap.swap(next);   // the old tap goes after the lock, or with the tick that still runs it
}

bool snd_is_null() {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_engine && (g_force_null || device_count() == 0);
}

bool snd_device_open() {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_engine && g_engine->device_open();
}

}  // namespace sip::media

namespace sip {

using namespace media;

unsigned snd_get_dev_count() {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_bridge ? device_count() : 0;
}

status_t snd_get_dev_info(int index, SndDevInfo *info) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (!g_bridge || !info) return kErrNotCreated;
    status_t st = kErrInvalidId;
    const bool started = with_list([&] {
        const PaDeviceInfo *d = index >= 0 && index < Pa_GetDeviceCount() ? Pa_GetDeviceInfo(index) : nullptr;
        if (!d) return;
        info->name = d->name ? d->name : "";
        info->input_count = d->maxInputChannels > 0 ? d->maxInputChannels : 0;
        info->output_count = d->maxOutputChannels > 0 ? d->maxOutputChannels : 0;
        info->default_samples_per_sec = static_cast<unsigned>(d->defaultSampleRate);
        st = kOk;
    });
    return started ? st : kErrNotCreated;
}

// The device opens when something first uses slot 0; here it is only checked.
status_t set_snd_dev(int capture_dev, int playback_dev) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (capture_dev < -1 || playback_dev < -1) return kErrInvalidId;
    if (g_bridge && !g_force_null) {
        if (!device_exists(capture_dev, true) || !device_exists(playback_dev, false)) {
            log_write(3, "snd", "Unable to open sound device (%s)", Pa_GetErrorText(paInvalidDevice));
            return EINVAL;   // the previous devices stay in use
        }
    }
    g_cap = capture_dev;
    g_play = playback_dev;
    // Tests and machines told to stay silent keep the null clock.
    if (g_engine) g_engine->select(g_force_null, g_cap, g_play);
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
    if (!g_bridge || !g_engine) return kErrNotCreated;
    g_force_null = true;
    g_engine->select(true, g_cap, g_play);
    return kOk;
}

}  // namespace sip
