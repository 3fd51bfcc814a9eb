#include "enhancer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp.h"
#include "tables.h"

namespace sip::media::ilbc::dsp
{

namespace
{

constexpr int kLen = 80;
constexpr int kSlop = 2;        // search around the predicted position, in samples
constexpr int kHalfFilter = 3;  // the fractional-delay filters reach this far each side
constexpr float kBound = 0.05f; // the enhanced block stays this close to the input, in energy

const float *phase(int f)
{
    return tables::kPolyphase + 7 * f;
}

float dot(const float *a, const float *b, int n)
{
    float acc = 0.0f;
    for (int i = 0; i < n; ++i)
        acc += a[i] * b[i];
    return acc;
}

int estimatePitch(const float *hist, int from)
{
    const float *x = hist + from;
    int best = 20;
    float bestScore = -1.0f;
    for (int lag = 20; lag <= 120; ++lag) {
        const float *y = x - lag;
        const float c = dot(x, y, kLen);
        const float e = dot(y, y, kLen);
        const float score = (c > 0.0f && e > 0.0f) ? c * c / e : 0.0f;
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// Finds the best match for x near position est (quarter-sample resolution)
// and writes it to seq; false when the search would leave the history.
bool refine(const float *hist, const float *x, float est, float &pos, float *seq)
{
    const int base = int(std::floor(est));
    const int reach = kSlop + kHalfFilter + 1;
    if (base - reach - kHalfFilter < 0 || base + reach + kHalfFilter + kLen + 1 > kHistory)
        return false;
    float c[2 * (kSlop + kHalfFilter) + 1];
    constexpr int kOff = kSlop + kHalfFilter;
    for (int k = -kOff; k <= kOff; ++k)
        c[k + kOff] = dot(x, hist + base + k, kLen);
    int bestK = 0, bestF = 0;
    float best = -1e30f;
    for (int k = -kSlop; k <= kSlop; ++k) {
        for (int f = 0; f < 4; ++f) {
            const float *h = phase(f);
            float u = 0.0f;
            for (int j = 0; j < 7; ++j)
                u += h[j] * c[k + kHalfFilter - j + kOff];
            if (u > best) {
                best = u;
                bestK = k;
                bestF = f;
            }
        }
    }
    pos = float(base + bestK) + 0.25f * bestF;
    const float *h = phase(bestF);
    const float *src = hist + base + bestK;
    for (int i = 0; i < kLen; ++i) {
        float v = 0.0f;
        for (int j = 0; j < 7; ++j)
            v += h[j] * src[i + kHalfFilter - j];
        seq[i] = v;
    }
    return true;
}

} // namespace

int Enhancer::process(const float *hist, Mode m, float *out)
{
    const int block = m == Mode::ms20 ? 160 : 240;
    const int delay = m == Mode::ms20 ? 40 : 80;
    const int fresh = block / kLen;
    std::memmove(period_, period_ + fresh, sizeof(int) * (kBlocks - fresh));
    for (int b = kBlocks - fresh; b < kBlocks; ++b)
        period_[b] = estimatePitch(hist, b * kLen);

    auto periodAt = [this](float pos) {
        const int b = std::clamp(int(std::floor(pos / kLen + 0.5f)), 0, kBlocks - 1);
        return float(period_[b]);
    };
    static const float weight[7] = {0.14644661f, 0.5f, 0.85355339f, 1.0f,
                                    0.85355339f, 0.5f, 0.14644661f};

    const int first = kHistory - block - delay;
    for (int j = 0; j < fresh; ++j) {
        const int s0 = first + j * kLen;
        const float *x = hist + s0;
        float y[kLen] = {};
        float seq[kLen];
        for (int dir = -1; dir <= 1; dir += 2) {
            float pos = float(s0);
            for (int n = 1; n <= 3; ++n) {
                const float est = pos + dir * periodAt(pos);
                if (!refine(hist, x, est, pos, seq))
                    break;
                const float w = weight[3 + dir * n];
                for (int i = 0; i < kLen; ++i)
                    y[i] += w * seq[i];
            }
        }
        float *z = out + j * kLen;
        const float xx = dot(x, x, kLen), yy = dot(y, y, kLen), xy = dot(x, y, kLen);
        if (!(yy > 0.0f) || !(xx > 0.0f)) {
            std::memcpy(z, x, sizeof(float) * kLen);
            continue;
        }
        const float c = std::sqrt(xx / yy);
        float err = 0.0f;
        for (int i = 0; i < kLen; ++i) {
            z[i] = c * y[i];
            err += (x[i] - z[i]) * (x[i] - z[i]);
        }
        if (err < kBound * xx)
            continue;
        // Too far from the input: the mix of the two on the bound, keeping
        // the input's energy.
        const float det = xx * yy - xy * xy;
        if (!(det > 1e-6f * xx * yy)) {
            std::memcpy(z, x, sizeof(float) * kLen);
            continue;
        }
        const float a = std::sqrt((kBound - kBound * kBound / 4.0f) * xx * xx / det);
        const float b = 1.0f - kBound / 2.0f - a * xy / xx;
        for (int i = 0; i < kLen; ++i)
            z[i] = a * y[i] + b * x[i];
    }
    // In 20 ms frames the enhanced blocks straddle the sub-blocks: the frame's
    // output is late by one sub-block, by two in 30 ms frames.
    return delay / kSubl;
}

} // namespace sip::media::ilbc::dsp
