// Helpers of the media tests: tone energy by Goertzel, a port that collects
// what the bridge sends it, and libre's loop on a thread of its own.
#pragma once

#include "internal.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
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

// Waits for `cond` up to `limit`, checking every 20 ms.
inline bool wait_for(const std::function<bool()> &cond, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
}

}  // namespace zktest
