#include "plc.h"

#include <algorithm>
#include <cmath>

#include "enhancer.h"

namespace sip::media::ilbc::dsp
{

namespace
{
constexpr int kCorrLen = 80;
constexpr int kMerge = 40;
constexpr int kMinLag = 20;
constexpr int kMaxLag = 120;
} // namespace

void Concealer::analyse(const float *hist)
{
    const float *x = hist + kHistory - kCorrLen;
    float xx = 0.0f;
    for (int i = 0; i < kCorrLen; ++i)
        xx += x[i] * x[i];
    float best = -1.0f;
    lag_ = 80;
    voiced_ = 0.0f;
    for (int lag = kMinLag; lag <= kMaxLag; ++lag) {
        const float *y = x - lag;
        float c = 0.0f, yy = 0.0f;
        for (int i = 0; i < kCorrLen; ++i) {
            c += x[i] * y[i];
            yy += y[i] * y[i];
        }
        const float score = (c > 0.0f && yy > 0.0f) ? c * c / yy : 0.0f;
        if (score > best) {
            best = score;
            lag_ = lag;
            voiced_ = (xx > 0.0f && yy > 0.0f && c > 0.0f) ? c / std::sqrt(xx * yy) : 0.0f;
        }
    }
    // The level to hold: the last pitch period's, or the last 80 samples'.
    const int span = std::max(lag_, kCorrLen);
    float e = 0.0f;
    for (int i = kHistory - span; i < kHistory; ++i)
        e += hist[i] * hist[i];
    energy_ = e / float(span);
}

float Concealer::noise(const float *hist)
{
    seed_ = seed_ * 1103515245u + 12345u;
    const int back = 1 + int((seed_ >> 16) % 160u);
    return hist[kHistory - 80 - back];
}

void Concealer::continuation(const float *hist, float *out, int n, bool noisy)
{
    const float periodic = noisy ? std::clamp((voiced_ - 0.4f) / 0.3f, 0.0f, 1.0f) : 1.0f;
    for (int i = 0; i < n; ++i) {
        const int j = i - lag_;
        const float p = j < 0 ? hist[kHistory + j] : out[j];
        out[i] = p;
    }
    if (periodic < 1.0f) {
        for (int i = 0; i < n; ++i)
            out[i] = periodic * out[i] + (1.0f - periodic) * noise(hist);
    }
    float e = 0.0f;
    for (int i = 0; i < n; ++i)
        e += out[i] * out[i];
    e /= float(n);
    const float scale = e > 0.0f ? gain_ * std::sqrt(energy_ / e) : 0.0f;
    for (int i = 0; i < n; ++i)
        out[i] *= scale;
}

void Concealer::conceal(const float *hist, float *res, int block)
{
    if (run_ == 0)
        analyse(hist);
    // Hold the level for about 40 ms, then fade to silence.
    const int done = run_ * block;
    gain_ = done < 320 ? 1.0f : done < 640 ? 0.9f : done < 960 ? 0.7f : done < 1280 ? 0.5f : 0.0f;
    ++run_;
    continuation(hist, res, block, true);
}

void Concealer::received(const float *hist, float *res, int block)
{
    if (run_ == 0)
        return;
    run_ = 0;
    // Carry the concealed excitation on, pick the phase of it that matches
    // the start of the received frame best, and overlap-add the two.
    const int n = std::min(kMerge, block);
    float cont[kMerge + kMaxLag];
    continuation(hist, cont, n + lag_, false);
    int shift = 0;
    float best = -1e30f;
    for (int t = 0; t < lag_; ++t) {
        float c = 0.0f;
        for (int i = 0; i < n; ++i)
            c += cont[t + i] * res[i];
        if (c > best) {
            best = c;
            shift = t;
        }
    }
    for (int i = 0; i < n; ++i) {
        const float w = float(i + 1) / float(n + 1);
        res[i] = w * res[i] + (1.0f - w) * cont[shift + i];
    }
}

} // namespace sip::media::ilbc::dsp
