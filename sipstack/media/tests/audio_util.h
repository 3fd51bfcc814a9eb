// Helpers of the media tests: tone energy by Goertzel, a port that collects
// what the bridge sends it, and libre's loop on a thread of its own.
#pragma once

#include "internal.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zktest {

// Power of `freq` relative to the signal's total power (0..1).
inline double tone_ratio(const int16_t *s, size_t n, double freq, double rate) {
    if (n == 0) return 0.0;
    const double k = 2.0 * std::cos(2.0 * M_PI * freq / rate);
    double s1 = 0, s2 = 0, total = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s0 = s[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += double(s[i]) * s[i];
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return total > 0 ? 2.0 * power / (n * total) : 0.0;
}
inline double tone_ratio(const std::vector<int16_t> &v, double freq, double rate) {
    return tone_ratio(v.data(), v.size(), freq, rate);
}
inline double rms(const int16_t *s, size_t n) {
    double e = 0;
    for (size_t i = 0; i < n; ++i) e += double(s[i]) * s[i];
    return n ? std::sqrt(e / n) : 0.0;
}
inline double rms(const std::vector<int16_t> &v) { return rms(v.data(), v.size()); }

// Collects frames the bridge sends it (any thread may read `take`).
struct SinkPort : sip::MediaPort {
    explicit SinkPort(unsigned rate = 16000, unsigned spf = 320) : MediaPort("sink", rate, spf) {}
    void put_frame(const int16_t *in) override {
        std::lock_guard<std::mutex> lk(mu);
        if (in) samples.insert(samples.end(), in, in + samples_per_frame);
        ++frames;
    }
    std::vector<int16_t> take() {
        std::lock_guard<std::mutex> lk(mu);
        std::vector<int16_t> out;
        out.swap(samples);
        return out;
    }
    size_t size() {
        std::lock_guard<std::mutex> lk(mu);
        return samples.size();
    }
    std::mutex mu;
    std::vector<int16_t> samples;
    unsigned frames = 0;
};

// Gives a constant-value or sine frame each tick.
struct SourcePort : sip::MediaPort {
    SourcePort(unsigned rate, unsigned spf, double freq, double amp)
        : MediaPort("source", rate, spf), freq(freq), amp(amp) {}
    bool get_frame(int16_t *out) override {
        for (unsigned i = 0; i < samples_per_frame; ++i, ++n)
            out[i] = freq > 0 ? int16_t(std::lround(amp * std::sin(2 * M_PI * freq * n / clock_rate)))
                              : int16_t(amp);
        return true;
    }
    double freq, amp;
    std::atomic<uint64_t> n{0};
};

// A test name for a case that takes a codec id ("speex/8000/1" gives speex_8000_1).
struct CodecParamName {
    template <typename Info> std::string operator()(const Info &info) const {
        std::string s = info.param;
        for (auto &ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    }
};

// Waits for `cond` up to `limit`, checking every 20 ms.
inline bool wait_for(const std::function<bool()> &cond, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
}

// What a half-second window of fresh audio held.
struct Heard {
    double ratio = 0;   // the tone's share of the power
    double rms = 0;
};

// Half-second windows of what reaches `ear`, each newer than the last. Under
// load the audio may stutter for a moment (a late clock, a burst of packets),
// so a tone counts as heard once one window holds it cleanly, and silence
// once two windows in a row are quiet.
class Listener {
public:
    explicit Listener(SinkPort &ear) : ear_(ear) {}

    Heard next(double freq) {
        const size_t win = ear_.clock_rate / 2;
        wait_for([&] { return ear_.size() >= win; }, std::chrono::seconds(30));
        auto s = ear_.take();
        if (s.size() > win) s.erase(s.begin(), s.end() - win);
        last = Heard{tone_ratio(s, freq, ear_.clock_rate), rms(s)};
        return last;
    }
    // Waits (up to `limit`) for a window where `freq` has at least
    // `min_ratio` of the power at a level of at least `min_rms`.
    bool tone(double freq, double min_ratio, double min_rms,
              std::chrono::seconds limit = std::chrono::seconds(15)) {
        ear_.take();
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            const Heard h = next(freq);
            if (h.ratio > min_ratio && h.rms > min_rms) return true;
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    // Waits (up to `limit`) until two windows in a row stay below `max_rms`.
    bool silence(double max_rms, std::chrono::seconds limit = std::chrono::seconds(15)) {
        ear_.take();
        const auto end = std::chrono::steady_clock::now() + limit;
        int quiet = 0;
        do {
            quiet = next(1000).rms < max_rms ? quiet + 1 : 0;
            if (quiet == 2) return true;
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    Heard last;

private:
    SinkPort &ear_;
};

}  // namespace zktest
