// iLBC encoder and decoder. Floating point throughout; the decoder follows
// the codec's normative reconstruction, the rest (LSF search, start-state
// and codebook search, concealment) is this implementation's own choice.
#include "ilbc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp.h"
#include "enhancer.h"
#include "excitation.h"
#include "plc.h"
#include "tables.h"

namespace sip::media::ilbc
{

using namespace dsp;

namespace
{

Lsf meanLsf()
{
    Lsf l;
    std::copy(tables::kLsfMean, tables::kLsfMean + kOrder, l.begin());
    return l;
}

Lpc unitLpc()
{
    Lpc a{};
    a[0] = 1.0f;
    return a;
}

int nearest(const float *table, int n, float v)
{
    int best = 0;
    float bestErr = std::fabs(v - table[0]);
    for (int i = 1; i < n; ++i) {
        const float e = std::fabs(v - table[i]);
        if (e < bestErr) {
            bestErr = e;
            best = i;
        }
    }
    return best;
}

int16_t toPcm(float v)
{
    if (std::isnan(v))
        return 0;
    const float r = std::nearbyint(v);
    return int16_t(std::clamp(r, -32768.0f, 32767.0f));
}

constexpr float kWeightChirp = 0.4222f;
constexpr float kAnalysisChirp = 0.9f;
constexpr float kMaxGain = 1.3f;

} // namespace

// ---------------------------------------------------------------- encoder

struct Encoder::State {
    Mode mode;
    Layout l;
    float hp[4] = {};
    float lpcBuf[300] = {};
    Lsf lsfOld = meanLsf();
    Lsf lsfDeqOld = meanLsf();
    float anaMem[kOrder] = {};
    float residual[kMaxBlock] = {};
    Lpc weight[kMaxSub];

    void analyse(const float *speech, Params &p, Lpc *synt);
    void chooseStart(Params &p);
    void quantiseState(Params &p, const Lpc *synt);
    void search(const Target &t, Params &p);
};

void Encoder::State::analyse(const float *speech, Params &p, Lpc *synt)
{
    const int len = l.lookback + l.block;
    std::memmove(lpcBuf, lpcBuf + l.block, sizeof(float) * l.lookback);
    std::memcpy(lpcBuf + l.lookback, speech, sizeof(float) * l.block);

    Lsf lsf[2], qlsf[2];
    for (int v = 0; v < l.nlsf; ++v) {
        // The symmetric window looks at the first 240 samples; the last set
        // uses the asymmetric one over the newest 240, for no look-ahead.
        const bool first = l.nlsf == 2 && v == 0;
        const float *win = first ? tables::kLpcWin : tables::kLpcAsymWin;
        const float *x = first ? lpcBuf : lpcBuf + len - 240;
        float w[240];
        for (int i = 0; i < 240; ++i)
            w[i] = x[i] * win[i];
        float acf[kOrder + 1];
        for (int lag = 0; lag <= kOrder; ++lag) {
            double acc = 0.0;
            for (int i = 0; i + lag < 240; ++i)
                acc += double(w[i]) * w[i + lag];
            acf[lag] = float(acc) * tables::kLpcLagWin[lag];
        }
        const Lpc a = chirp(levinson(acf), kAnalysisChirp);
        if (!lpcToLsf(a, lsf[v]))
            lsf[v] = v ? lsf[v - 1] : lsfOld;
        quantLsf(lsf[v], p.lsf[v]);
        qlsf[v] = dequantLsf(p.lsf[v]);
        stabilise(qlsf[v]);
    }
    Lsf per[kMaxSub], qper[kMaxSub];
    interpolate(mode, lsfOld, lsf, per);
    interpolate(mode, lsfDeqOld, qlsf, qper);
    for (int k = 0; k < l.nsub; ++k) {
        weight[k] = chirp(lsfToLpc(per[k]), kWeightChirp);
        synt[k] = lsfToLpc(qper[k]);
    }
    lsfOld = lsf[l.nlsf - 1];
    lsfDeqOld = qlsf[l.nlsf - 1];

    for (int k = 0; k < l.nsub; ++k)
        analysis(synt[k], speech + k * kSubl, residual + k * kSubl, kSubl, anaMem);
}

void Encoder::State::chooseStart(Params &p)
{
    // The two neighbouring sub-blocks of most energy, edges played down and
    // the middle of the frame preferred.
    static const float edge[5] = {1.0f / 6, 2.0f / 6, 3.0f / 6, 4.0f / 6, 5.0f / 6};
    static const float bias20[3] = {0.9f, 1.0f, 0.9f};
    static const float bias30[5] = {0.8f, 0.9f, 1.0f, 0.9f, 0.8f};
    const float *bias = l.nsub == 4 ? bias20 : bias30;
    float best = -1.0f;
    p.start = 1;
    for (int n = 1; n < l.nsub; ++n) {
        const int from = (n - 1) * kSubl, to = (n + 1) * kSubl;
        float e = 0.0f;
        for (int i = from; i < to; ++i) {
            float w = 1.0f;
            if (i < from + 5)
                w = edge[i - from];
            else if (i >= to - 5)
                w = edge[to - i - 1];
            e += w * residual[i] * residual[i];
        }
        e *= bias[n - 1];
        if (e > best) {
            best = e;
            p.start = n;
        }
    }
    const int diff = kStateLen - l.shortLen;
    const float *seg = residual + (p.start - 1) * kSubl;
    float head = 0.0f, tail = 0.0f;
    for (int i = 0; i < diff; ++i) {
        head += seg[i] * seg[i];
        tail += seg[kStateLen - diff + i] * seg[kStateLen - diff + i];
    }
    // Leave out the quieter end.
    p.stateFirst = head > tail ? 1 : 0;
}

void Encoder::State::quantiseState(Params &p, const Lpc *synt)
{
    const int n = l.shortLen;
    const int pos = (p.start - 1) * kSubl + (p.stateFirst ? 0 : kStateLen - n);
    const Lpc &a = synt[p.start - 1];
    const Lpc &w = weight[p.start - 1];
    float cc[64];
    allPassCircular(a, residual + pos, cc, n);
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(cc[i]));
    peak = std::max(peak, 10.0f);
    p.scale = nearest(tables::kStateFrgq, 64, std::log10(peak));
    const float scal = 4.5f / std::pow(10.0f, tables::kStateFrgq[p.scale]);
    for (int i = 0; i < n; ++i)
        cc[i] *= scal;

    // Noise feedback in the weighted domain: the quantiser sees the weighted
    // target less what the past quantised samples predict.
    float x[64];
    float zero[kOrder] = {};
    allPole(w, cc, x, n, zero);
    float hist[kOrder + 64] = {};
    for (int i = 0; i < n; ++i) {
        float y = 0.0f;
        for (int j = 1; j <= kOrder; ++j)
            y -= w[j] * hist[kOrder + i - j];
        const int q = nearest(tables::kStateSq3, 8, x[i] - y);
        p.state[i] = q;
        hist[kOrder + i] = tables::kStateSq3[q] + y;
    }
}

void Encoder::State::search(const Target &t, Params &p)
{
    // The target and its memory through the weighting filter, from rest.
    float in[kCbMem + kSubl], wIn[kCbMem + kSubl];
    std::copy(t.mem, t.mem + t.memLen, in);
    for (int i = 0; i < t.len; ++i)
        in[t.memLen + i] = t.reversed ? residual[t.pos + t.len - 1 - i] : residual[t.pos + i];
    float zero[kOrder] = {};
    allPole(weight[t.sub], in, wIn, t.memLen + t.len, zero);
    float target[kSubl];
    std::copy(wIn + t.memLen, wIn + t.memLen + t.len, target);

    Codebook book;
    book.build(wIn, t.memLen, t.len);
    const int size = book.size();
    static thread_local float vecs[256][kSubl];
    float energy[256];
    for (int i = 0; i < size; ++i) {
        book.vector(i, vecs[i]);
        float e = 0.0f;
        for (int k = 0; k < t.len; ++k)
            e += vecs[i][k] * vecs[i][k];
        energy[i] = e;
    }

    float tene = 0.0f;
    for (int k = 0; k < t.len; ++k)
        tene += target[k] * target[k];

    int chosen[kStages];
    float gq[kStages];
    for (int s = 0; s < kStages; ++s) {
        const bool compact = t.slot == 1 && s > 0;
        int best = -1;
        float bestMeasure = 0.0f, bestGain = 0.0f;
        for (int i = 0; i < size; ++i) {
            if (energy[i] < 1e-6f || (compact && compactFirstBlockIndex(i) < 0))
                continue;
            float c = 0.0f;
            for (int k = 0; k < t.len; ++k)
                c += target[k] * vecs[i][k];
            const float gain = c / energy[i];
            if (std::fabs(gain) >= kMaxGain || (s == 0 && c <= 0.0f))
                continue;
            const float measure = c * gain;
            if (best < 0 || measure > bestMeasure) {
                best = i;
                bestMeasure = measure;
                bestGain = gain;
            }
        }
        if (best < 0) {
            best = 0;
            bestGain = 0.0f;
        }
        chosen[s] = best;
        if (s == 0) {
            p.gain[t.slot][0] = nearest(tables::kGainSq5, 32, bestGain);
            gq[0] = tables::kGainSq5[p.gain[t.slot][0]];
        } else {
            const float scale = std::max(0.1f, std::fabs(gq[s - 1]));
            const float *tbl = s == 1 ? tables::kGainSq4 : tables::kGainSq3;
            const int n = s == 1 ? 16 : 8;
            p.gain[t.slot][s] = nearest(tbl, n, bestGain / scale);
            gq[s] = scale * tbl[p.gain[t.slot][s]];
        }
        for (int k = 0; k < t.len; ++k)
            target[k] -= gq[s] * vecs[best][k];
        p.cb[t.slot][s] = compact ? compactFirstBlockIndex(best) : best;
    }

    // Codebook matches lose energy on noisy segments; raise the first gain
    // (the others scale with it) while the coded energy stays below the
    // target's, at most to twice the searched gain.
    float cene = 0.0f;
    for (int k = 0; k < t.len; ++k) {
        float v = 0.0f;
        for (int s = 0; s < kStages; ++s)
            v += gq[s] * vecs[chosen[s]][k];
        cene += v * v;
    }
    const float g0 = gq[0];
    if (g0 > 0.0f && cene > 0.0f) {
        for (int i = p.gain[t.slot][0] + 1; i < 32; ++i) {
            const float g = tables::kGainSq5[i];
            if (g > 2.0f * g0 || cene * g * g / (g0 * g0) >= tene)
                break;
            p.gain[t.slot][0] = i;
        }
    }
}

Encoder::Encoder(Mode mode) : s_(std::make_unique<State>())
{
    s_->mode = mode;
    s_->l = layout(mode);
}
Encoder::~Encoder() = default;
Mode Encoder::mode() const
{
    return s_->mode;
}

void Encoder::encode(const int16_t *pcm, uint8_t *out)
{
    State &st = *s_;
    float speech[kMaxBlock];
    for (int i = 0; i < st.l.block; ++i)
        speech[i] = pcm[i];
    hpFilter(tables::kHpInZero, tables::kHpInPole, speech, speech, st.l.block, st.hp);

    Params p;
    Lpc synt[kMaxSub];
    st.analyse(speech, p, synt);
    st.chooseStart(p);
    st.quantiseState(p, synt);
    float decoded[kMaxBlock];
    buildExcitation(st.mode, p, synt, decoded,
                    [&st](const Target &t, Params &pp) { st.search(t, pp); });
    pack(st.mode, p, out);
}

// ---------------------------------------------------------------- decoder

struct Decoder::State {
    Mode mode;
    Layout l;
    bool enhance;
    Lsf lsfOld = meanLsf();
    float synMem[kOrder] = {};
    Lpc oldSynt[kMaxSub];
    float hp[4] = {};
    // The unenhanced excitation of the last frames, newest last: the
    // enhancer's and the concealment's history.
    float hist[kHistory] = {};
    Enhancer enh;
    Concealer plc;

    void frame(const Params *p, int16_t *pcm);
};

void Decoder::State::frame(const Params *p, int16_t *pcm)
{
    const int block = l.block;
    float res[kMaxBlock];
    Lpc synt[kMaxSub];
    if (p) {
        Lsf q[2];
        for (int v = 0; v < l.nlsf; ++v) {
            q[v] = dequantLsf(p->lsf[v]);
            stabilise(q[v]);
        }
        Lsf per[kMaxSub];
        interpolate(mode, lsfOld, q, per);
        for (int k = 0; k < l.nsub; ++k)
            synt[k] = lsfToLpc(per[k]);
        lsfOld = q[l.nlsf - 1];
        Params copy = *p;
        buildExcitation(mode, copy, synt, res, nullptr);
        plc.received(hist, res, block);
    } else {
        for (int k = 0; k < l.nsub; ++k)
            synt[k] = oldSynt[l.nsub - 1];
        plc.conceal(hist, res, block);
    }
    std::memmove(hist, hist + block, sizeof(float) * (kHistory - block));
    std::memcpy(hist + kHistory - block, res, sizeof(float) * block);

    float exc[kMaxBlock];
    // The enhancer looks ahead, so its output lags; the synthesis filters lag
    // with it by whole sub-blocks.
    int lagSubs = 0;
    if (enhance) {
        lagSubs = enh.process(hist, mode, exc);
    } else {
        std::memcpy(exc, res, sizeof(float) * block);
    }
    float speech[kMaxBlock];
    for (int k = 0; k < l.nsub; ++k) {
        const Lpc &a = k < lagSubs ? oldSynt[l.nsub - lagSubs + k] : synt[k - lagSubs];
        allPole(a, exc + k * kSubl, speech + k * kSubl, kSubl, synMem);
    }
    std::copy(synt, synt + l.nsub, oldSynt);
    hpFilter(tables::kHpOutZero, tables::kHpOutPole, speech, speech, block, hp);
    for (int i = 0; i < block; ++i)
        pcm[i] = toPcm(speech[i]);
}

Decoder::Decoder(Mode mode, bool enhancer) : s_(std::make_unique<State>())
{
    s_->mode = mode;
    s_->l = layout(mode);
    s_->enhance = enhancer;
    for (auto &a : s_->oldSynt)
        a = unitLpc();
}
Decoder::~Decoder() = default;
Mode Decoder::mode() const
{
    return s_->mode;
}

bool Decoder::decode(const uint8_t *bits, size_t len, int16_t *pcm)
{
    if (!bits || len != frame_bytes(s_->mode)) {
        conceal(pcm);
        return false;
    }
    Params p;
    unpack(s_->mode, bits, p);
    if (!valid(s_->mode, p)) {
        conceal(pcm);
        return false;
    }
    s_->frame(&p, pcm);
    return true;
}

void Decoder::conceal(int16_t *pcm)
{
    s_->frame(nullptr, pcm);
}

} // namespace sip::media::ilbc
