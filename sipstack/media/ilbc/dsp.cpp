/*
 * Implements the shared iLBC signal steps: bit packing of frame parameters, LPC and LSF
 * conversion, LSF quantisation and interpolation, the synthesis, analysis and all-pass filters,
 * start-state decoding and the adaptive codebook. pack and unpack both walk the fields through
 * forEachField, so the field order and each field's split into three bit classes are defined once
 * and the two directions stay in step. The LSF helpers convert between direct-form LPC and sorted
 * line spectral frequencies and quantise them against the three-split table in tables.h. Codebook
 * keeps a pointer to caller memory plus a filtered copy made in build.
 */
#include "dsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tables.h"

namespace sip::media::ilbc::dsp
{

// 20 ms frames are four sub-blocks, 160 samples, one LSF set and a 57-sample scalar start state;
// 30 ms frames are six sub-blocks, 240 samples, two LSF sets and 58 samples.
Layout layout(Mode m)
{
    if (m == Mode::ms20)
        return {4, 160, 1, 57, 80};
    return {6, 240, 2, 58, 60};
}

namespace
{

struct Split {
    int bits;
    int cls[3]; // bits in class 1, 2, 3; the most significant go to the lowest class
};

// Visits every field of a frame in the order of the bit allocation table.
template <class P, class F> void forEachField(Mode m, P &p, F &&f)
{
    const bool m30 = m == Mode::ms30;
    const Layout l = layout(m);
    for (int v = 0; v < l.nlsf; ++v) {
        f(p.lsf[v][0], Split{6, {6, 0, 0}});
        f(p.lsf[v][1], Split{7, {7, 0, 0}});
        f(p.lsf[v][2], Split{7, {7, 0, 0}});
    }
    f(p.start, m30 ? Split{3, {3, 0, 0}} : Split{2, {2, 0, 0}});
    f(p.stateFirst, Split{1, {1, 0, 0}});
    f(p.scale, Split{6, {6, 0, 0}});
    // Each 3-bit start-state index puts its top bit in the second class and its low two bits in
    // the third.
    for (int k = 0; k < l.shortLen; ++k)
        f(p.state[k], Split{3, {0, 1, 2}});
    f(p.cb[0][0], m30 ? Split{7, {4, 2, 1}} : Split{7, {6, 0, 1}});
    f(p.cb[0][1], Split{7, {0, 0, 7}});
    f(p.cb[0][2], Split{7, {0, 0, 7}});
    f(p.gain[0][0], m30 ? Split{5, {1, 1, 3}} : Split{5, {2, 0, 3}});
    f(p.gain[0][1], Split{4, {1, 1, 2}});
    f(p.gain[0][2], Split{3, {0, 0, 3}});
    // Two 40-sample blocks follow slot 0 in 20 ms frames and four in 30 ms ones; block 1 has an
    // 8-bit first stage and 7-bit compact later stages, the others full 8-bit indices.
    const int blocks = l.nsub - 2;
    for (int b = 1; b <= blocks; ++b) {
        if (b == 1) {
            f(p.cb[b][0], m30 ? Split{8, {6, 1, 1}} : Split{8, {7, 0, 1}});
            f(p.cb[b][1], Split{7, {0, 0, 7}});
            f(p.cb[b][2], Split{7, {0, 0, 7}});
        } else {
            f(p.cb[b][0], m30 ? Split{8, {0, 7, 1}} : Split{8, {0, 0, 8}});
            f(p.cb[b][1], Split{8, {0, 0, 8}});
            f(p.cb[b][2], Split{8, {0, 0, 8}});
        }
    }
    // Gains of blocks 1 onwards, indexed [block-1][stage]; every block's codebook indices come
    // before any of these gains.
    static const Split g20[2][3] = {{{5, {1, 2, 2}}, {4, {1, 1, 2}}, {3, {0, 0, 3}}},
                                    {{5, {1, 1, 3}}, {4, {0, 2, 2}}, {3, {0, 0, 3}}}};
    static const Split g30[4][3] = {{{5, {1, 2, 2}}, {4, {1, 2, 1}}, {3, {0, 0, 3}}},
                                    {{5, {0, 2, 3}}, {4, {0, 2, 2}}, {3, {0, 0, 3}}},
                                    {{5, {0, 1, 4}}, {4, {0, 1, 3}}, {3, {0, 0, 3}}},
                                    {{5, {0, 1, 4}}, {4, {0, 1, 3}}, {3, {0, 0, 3}}}};
    for (int b = 1; b <= blocks; ++b)
        for (int s = 0; s < kStages; ++s)
            f(p.gain[b][s], m30 ? g30[b - 1][s] : g20[b - 1][s]);
    // One trailing bit in the last class; valid rejects a frame that has it set.
    f(p.empty, Split{1, {0, 0, 1}});
}

// Bits of one class of a field: its position below the field's top bit.
int classShift(const Split &s, int cls)
{
    // Example Split{7,{4,2,1}}: class 0 gives shift 3 (bits 6..3), class 1 shift 1 (bits 2..1),
    // class 2 shift 0 (bit 0).
    int above = 0;
    for (int c = 0; c <= cls; ++c)
        above += s.cls[c];
    return s.bits - above;
}

} // namespace

// Writes the class-0 bits of every field, then all class-1 bits, then class-2, each field's bits
// most significant first.
void pack(Mode m, const Params &p, uint8_t *out)
{
    // Bits are only ORed in, so the buffer must start at zero; any bits after the last field stay
    // zero.
    std::memset(out, 0, frame_bytes(m));
    size_t pos = 0;
    for (int cls = 0; cls < 3; ++cls) {
        forEachField(m, p, [&](const int &v, const Split &s) {
            const int shift = classShift(s, cls);
            // pos is a running bit count across all three passes; bit pos lands in byte pos/8
            // under mask 0x80 >> pos%8.
            for (int b = s.cls[cls] - 1; b >= 0; --b, ++pos)
                if ((v >> (shift + b)) & 1)
                    out[pos >> 3] |= uint8_t(0x80 >> (pos & 7));
        });
    }
}

void unpack(Mode m, const uint8_t *in, Params &p)
{
    // Fields are rebuilt by ORing bits in, so each must start at zero.
    p = Params{};
    size_t pos = 0;
    for (int cls = 0; cls < 3; ++cls) {
        forEachField(m, p, [&](int &v, const Split &s) {
            const int shift = classShift(s, cls);
            for (int b = s.cls[cls] - 1; b >= 0; --b, ++pos)
                if ((in[pos >> 3] >> (7 - (pos & 7))) & 1)
                    v |= 1 << (shift + b);
        });
    }
}

bool valid(Mode m, const Params &p)
{
    const Layout l = layout(m);
    // The state covers sub-blocks start-1 and start, so both must lie inside the frame.
    if (p.empty || p.start < 1 || p.start > l.nsub - 1)
        return false;
    // The short target is 80 minus shortLen samples (23 or 22), so its codebook has 2*(85-23+1) =
    // 126 or 128 entries; with 7-bit fields only 20 ms frames can carry an out-of-range index.
    const int shortTarget = kStateLen - l.shortLen;
    const int shortSize = 2 * (kShortMem - shortTarget + 1);
    for (int s = 0; s < kStages; ++s)
        if (p.cb[0][s] >= shortSize)
            return false;
    return true;
}

// Levinson-Durbin recursion in double precision: r holds kOrder+1 autocorrelation values and the
// result is A(z) with a[0] = 1.
Lpc levinson(const float *r)
{
    Lpc a{};
    a[0] = 1.0f;
    double err = r[0];
    // A zero, negative or NaN energy gives the trivial filter 1.
    if (!(err > 0.0))
        return a;
    double cur[kOrder + 1] = {1.0};
    for (int i = 1; i <= kOrder; ++i) {
        double acc = r[i];
        for (int j = 1; j < i; ++j)
            acc += cur[j] * r[i - j];
        const double k = -acc / err;
        double next[kOrder + 1];
        // next starts as a copy so cur[i-j] is still the previous order's value when read.
        std::copy(cur, cur + kOrder + 1, next);
        for (int j = 1; j < i; ++j)
            next[j] = cur[j] + k * cur[i - j];
        next[i] = k;
        std::copy(next, next + kOrder + 1, cur);
        err *= (1.0 - k * k);
        // Once the prediction error is no longer positive the recursion stops and higher
        // coefficients keep their current values, zero if never reached.
        if (!(err > 0.0))
            break;
    }
    for (int i = 0; i <= kOrder; ++i)
        a[i] = float(cur[i]);
    return a;
}

// Scales a[i] by g^i; with g = 0.9, a[2] is scaled by 0.81.
Lpc chirp(const Lpc &a, float g)
{
    Lpc out;
    float f = 1.0f;
    for (int i = 0; i <= kOrder; ++i) {
        out[i] = a[i] * f;
        f *= g;
    }
    return out;
}

namespace
{

// A symmetric polynomial of degree 10 on the unit circle, as a real function
// of x = cos(w): c5 + 2 sum c_i T_(5-i)(x).
double evalSym(const double *c, double x)
{
    double t[6];
    t[0] = 1.0;
    t[1] = x;
    // Chebyshev recurrence, so each cos(k w) comes from x alone; only c[0..5] are read, the other
    // half of a symmetric polynomial being equal.
    for (int k = 2; k <= 5; ++k)
        t[k] = 2.0 * x * t[k - 1] - t[k - 2];
    double v = c[5];
    for (int i = 0; i < 5; ++i)
        v += 2.0 * c[i] * t[5 - i];
    return v;
}

int roots(const double *c, double *out)
{
    // A grid uniform in frequency, searched in x = cos(w) so the bisection
    // needs no cosines.
    constexpr int kGrid = 256;
    // Built once on first call; grid[0] is x = 1 (w = 0) and grid[256] is x = -1 (w = pi), so
    // roots come out in increasing frequency.
    static const auto grid = [] {
        std::array<double, kGrid + 1> g{};
        for (int i = 0; i <= kGrid; ++i)
            g[i] = std::cos(M_PI * i / kGrid);
        return g;
    }();
    int n = 0;
    double prev = evalSym(c, grid[0]);
    for (int g = 1; g <= kGrid; ++g) {
        const double v = evalSym(c, grid[g]);
        // Zero is grouped with the negative values, so a grid value exactly on zero yields one
        // crossing, not two.
        if ((prev <= 0.0) != (v <= 0.0)) {
            double lo = grid[g - 1], hi = grid[g], vlo = prev;
            // 24 halvings shrink the bracket about 1.7e7 times; lo always keeps the sign of vlo,
            // so the crossing stays between lo and hi.
            for (int it = 0; it < 24; ++it) {
                const double mid = 0.5 * (lo + hi);
                const double vm = evalSym(c, mid);
                if ((vm <= 0.0) == (vlo <= 0.0)) {
                    lo = mid;
                    vlo = vm;
                } else {
                    hi = mid;
                }
            }
            // Only five roots are stored but all are counted, so the caller sees when there are
            // more.
            if (n < 5)
                out[n] = std::acos(std::clamp(0.5 * (lo + hi), -1.0, 1.0));
            ++n;
        }
        prev = v;
    }
    return n;
}

} // namespace

bool lpcToLsf(const Lpc &a, Lsf &lsf)
{
    // p and q hold the 12 coefficients of A(z) + z^-11 A(1/z) and A(z) - z^-11 A(1/z).
    double p[kOrder + 2], q[kOrder + 2];
    for (int i = 0; i <= kOrder + 1; ++i) {
        const double ai = i <= kOrder ? a[i] : 0.0;
        const double ar = (kOrder + 1 - i) <= kOrder ? a[kOrder + 1 - i] : 0.0;
        p[i] = ai + ar;
        q[i] = ai - ar;
    }
    // Take out the fixed roots at z = -1 and z = 1.
    double ps[kOrder + 1], qs[kOrder + 1];
    ps[0] = p[0];
    qs[0] = q[0];
    // Each step is synthetic division, ps by (1 + z^-1) and qs by (1 - z^-1); the 11 results are
    // symmetric, which evalSym relies on.
    for (int i = 1; i <= kOrder; ++i) {
        ps[i] = p[i] - ps[i - 1];
        qs[i] = q[i] + qs[i - 1];
    }
    double rp[5], rq[5];
    // On a root count other than five lsf is left untouched.
    if (roots(ps, rp) != 5 || roots(qs, rq) != 5)
        return false;
    // Even slots take P's roots and odd slots Q's; the set is accepted only if the two interlace
    // in ascending order.
    for (int i = 0; i < 5; ++i) {
        lsf[2 * i] = float(rp[i]);
        lsf[2 * i + 1] = float(rq[i]);
    }
    return std::is_sorted(lsf.begin(), lsf.end());
}

Lpc lsfToLpc(const Lsf &lsf)
{
    // p and q grow into the products of (1 - 2cos(w) z^-1 + z^-2) over the even-index and
    // odd-index frequencies respectively.
    double p[kOrder + 2] = {1.0}, q[kOrder + 2] = {1.0};
    int deg = 0;
    for (int k = 0; k < kOrder; k += 2) {
        const double cp = -2.0 * std::cos(double(lsf[k]));
        const double cq = -2.0 * std::cos(double(lsf[k + 1]));
        // Multiply by (1 + c z^-1 + z^-2).
        for (int i = deg + 2; i >= 0; --i) {
            // Running from the highest coefficient down lets the update work in place, since
            // p[i-1] and p[i-2] still hold the old values.
            double vp = p[i], vq = q[i];
            if (i >= 1) {
                vp += cp * p[i - 1];
                vq += cq * q[i - 1];
            }
            if (i >= 2) {
                vp += p[i - 2];
                vq += q[i - 2];
            }
            p[i] = vp;
            q[i] = vq;
        }
        deg += 2;
    }
    Lpc a;
    for (int i = 0; i <= kOrder; ++i) {
        // Multiplying back by (1 + z^-1) and (1 - z^-1) and averaging gives A; its z^-11 term is
        // 0.5 (p[10] - q[10]) = 0, both products being monic, so 11 coefficients suffice.
        const double pi = p[i] + (i ? p[i - 1] : 0.0);
        const double qi = q[i] - (i ? q[i - 1] : 0.0);
        a[i] = float(0.5 * (pi + qi));
    }
    return a;
}

void stabilise(Lsf &lsf)
{
    // Formant peaks no narrower than 50 Hz; the range kept off 0 and pi.
    constexpr float kGap = 0.039f, kMin = 0.01f, kMax = 3.14f;
    std::sort(lsf.begin(), lsf.end());
    // Spreading one pair can close the gap to its neighbour, hence a second pass.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i + 1 < kOrder; ++i) {
            // A pair closer than kGap is spread to exactly kGap about its midpoint: 1.00 and 1.02
            // become 0.9905 and 1.0295.
            if (lsf[i + 1] - lsf[i] < kGap) {
                const float mid = 0.5f * (lsf[i] + lsf[i + 1]);
                lsf[i] = mid - 0.5f * kGap;
                lsf[i + 1] = mid + 0.5f * kGap;
            }
        }
    }
    // The final sweeps ask only half of kGap between neighbours, upwards from kMin then downwards
    // from kMax, so the downward sweep has the last word.
    lsf[0] = std::max(lsf[0], kMin);
    for (int i = 1; i < kOrder; ++i)
        lsf[i] = std::max(lsf[i], lsf[i - 1] + kGap * 0.5f);
    lsf[kOrder - 1] = std::min(lsf[kOrder - 1], kMax);
    for (int i = kOrder - 2; i >= 0; --i)
        lsf[i] = std::min(lsf[i], lsf[i + 1] - kGap * 0.5f);
}

namespace
{
constexpr int kSplitDim[3] = {3, 3, 4};
// Sizes 64, 128, 128 match the 6, 7 and 7 bits the LSF indices get in forEachField, so any
// unpacked index stays inside its split.
constexpr int kSplitSize[3] = {64, 128, 128};
// Offsets in floats: 64 entries of 3 take 192, then 128 entries of 3 take 384 more.
constexpr int kSplitOffset[3] = {0, 64 * 3, 64 * 3 + 128 * 3};
} // namespace

Lsf dequantLsf(const int idx[3])
{
    Lsf out;
    int pos = 0;
    for (int s = 0; s < 3; ++s) {
        const float *cb = tables::kLsfCb + kSplitOffset[s] + idx[s] * kSplitDim[s];
        for (int d = 0; d < kSplitDim[s]; ++d)
            out[pos++] = cb[d];
    }
    return out;
}

// Exhaustive nearest-neighbour search per split on squared error; strict < keeps the lowest index
// on ties, and NaN input leaves the index at 0.
void quantLsf(const Lsf &lsf, int idx[3])
{
    int pos = 0;
    for (int s = 0; s < 3; ++s) {
        float best = 1e30f;
        idx[s] = 0;
        for (int c = 0; c < kSplitSize[s]; ++c) {
            const float *cb = tables::kLsfCb + kSplitOffset[s] + c * kSplitDim[s];
            float e = 0.0f;
            for (int d = 0; d < kSplitDim[s]; ++d) {
                const float diff = lsf[pos + d] - cb[d];
                e += diff * diff;
            }
            if (e < best) {
                best = e;
                idx[s] = c;
            }
        }
        pos += kSplitDim[s];
    }
}

namespace
{
Lsf mix(const Lsf &a, const Lsf &b, float wa)
{
    Lsf o;
    for (int i = 0; i < kOrder; ++i)
        o[i] = wa * a[i] + (1.0f - wa) * b[i];
    return o;
}
} // namespace

// perSub needs nsub entries and cur nlsf entries; in 20 ms frames the weight of old falls 0.75,
// 0.5, 0.25, 0, so sub-block 3 uses cur[0] alone.
void interpolate(Mode m, const Lsf &old, const Lsf *cur, Lsf *perSub)
{
    if (m == Mode::ms20) {
        for (int n = 0; n < 4; ++n)
            perSub[n] = mix(old, cur[0], float(3 - n) / 4.0f);
        return;
    }
    perSub[0] = mix(old, cur[0], 0.5f);
    perSub[1] = cur[0];
    perSub[2] = mix(cur[0], cur[1], 2.0f / 3.0f);
    perSub[3] = mix(cur[0], cur[1], 1.0f / 3.0f);
    perSub[4] = cur[1];
    perSub[5] = cur[1];
}

// buf holds kOrder past outputs followed by the new ones, so n may not exceed 2*kMaxBlock;
// afterwards mem holds the last kOrder outputs.
void allPole(const Lpc &a, const float *x, float *y, int n, float *mem)
{
    float buf[kOrder + kMaxBlock * 2];
    std::memcpy(buf, mem, sizeof(float) * kOrder);
    for (int i = 0; i < n; ++i) {
        float acc = x[i];
        for (int j = 1; j <= kOrder; ++j)
            acc -= a[j] * buf[kOrder + i - j];
        buf[kOrder + i] = acc;
        y[i] = acc;
    }
    std::memcpy(mem, buf + n, sizeof(float) * kOrder);
}

// Same buffer layout as allPole, but mem holds past inputs; x is copied into buf first, so y may
// alias x.
void analysis(const Lpc &a, const float *x, float *y, int n, float *mem)
{
    float buf[kOrder + kMaxBlock * 2];
    std::memcpy(buf, mem, sizeof(float) * kOrder);
    std::memcpy(buf + kOrder, x, sizeof(float) * n);
    for (int i = 0; i < n; ++i) {
        float acc = 0.0f;
        for (int j = 0; j <= kOrder; ++j)
            acc += a[j] * buf[kOrder + i - j];
        y[i] = acc;
    }
    std::memcpy(mem, buf + n, sizeof(float) * kOrder);
}

void allPassCircular(const Lpc &a, const float *in, float *out, int n)
{
    // Numerator: A's coefficients reversed; the filter runs over twice the
    // length, zero-padded, and the tail folds back onto the start.
    float x[kOrder + 2 * 64] = {};
    // Both buffers start at zero, so the filter has no history; n may be at most 64.
    float y[kOrder + 2 * 64] = {};
    std::memcpy(x + kOrder, in, sizeof(float) * n);
    for (int i = 0; i < 2 * n; ++i) {
        float acc = 0.0f;
        for (int j = 0; j <= kOrder; ++j)
            acc += a[kOrder - j] * x[kOrder + i - j];
        for (int j = 1; j <= kOrder; ++j)
            acc -= a[j] * y[kOrder + i - j];
        y[kOrder + i] = acc;
    }
    // The response past n wraps round: sample k gets the response at k plus that at k + n.
    for (int k = 0; k < n; ++k)
        out[k] = y[kOrder + k] + y[kOrder + k + n];
}

void decodeState(const Lpc &a, int scale, const int *idx, int n, float *out)
{
    const float maxVal = std::pow(10.0f, tables::kStateFrgq[scale]) / 4.5f;
    float rev[64] = {}, tmp[64];
    // Reversing before and after the filter makes the all-pass act backwards in time over the
    // state; n may not exceed 64.
    for (int k = 0; k < n; ++k)
        rev[k] = tables::kStateSq3[idx[n - 1 - k]] * maxVal;
    allPassCircular(a, rev, tmp, n);
    for (int k = 0; k < n; ++k)
        out[k] = tmp[n - 1 - k];
}

// Keeps a pointer to m, not a copy, and derives filtered from it, so ml may not exceed kCbMem and
// build must run again after m changes.
void Codebook::build(const float *m, int ml, int l)
{
    mem = m;
    memLen = ml;
    len = l;
    // The expansion filter, its four-sample delay taken out.
    for (int k = 0; k < ml; ++k) {
        float acc = 0.0f;
        for (int i = 0; i < 8; ++i) {
            // Tap 4 sits on sample k; samples outside the memory count as zero.
            const int j = k - i + 4;
            if (j >= 0 && j < ml)
                acc += tables::kCbFilter[i] * m[j];
        }
        filtered[k] = acc;
    }
}

int Codebook::baseSize() const
{
    // Example: memLen 147 and len 40 give 108 plain lags plus 20 extended, 128, so size is 256; 85
    // and 23 give 63, size 126. The first half of indices reads mem, the second filtered.
    return memLen - len + 1 + (len == kSubl ? kSubl / 2 : 0);
}

int Codebook::size() const
{
    return 2 * baseSize();
}

void Codebook::vector(int index, float *out) const
{
    const int base = baseSize();
    const float *src = index < base ? mem : filtered;
    const int j = index < base ? index : index - base;
    const int plain = memLen - len + 1;
    // j = 0 is the last len samples of memory, each further j one sample earlier; extended lags
    // arise only when len is kSubl.
    if (j < plain) {
        std::memcpy(out, src + memLen - len - j, sizeof(float) * len);
        return;
    }
    // Lags shorter than the target: one period, a five-sample cross-fade into
    // its repetition, then the repetition.
    const int d = j - plain + kSubl / 2;
    for (int i = 0; i < d - 5; ++i)
        out[i] = src[memLen - d + i];
    for (int k = 0; k < 5; ++k) {
        const float w = 0.2f * k;
        out[d - 5 + k] = (1.0f - w) * src[memLen - 5 + k] + w * src[memLen - 5 - d + k];
    }
    for (int i = d; i < len; ++i)
        out[i] = src[memLen - 2 * d + i];
}

// Each later stage scales by the previous gain's magnitude, floored at 0.1 so a near-zero gain
// does not silence the stages after it.
void decodeGains(const int idx[kStages], float g[kStages])
{
    g[0] = tables::kGainSq5[idx[0]];
    g[1] = std::max(0.1f, std::fabs(g[0])) * tables::kGainSq4[idx[1]];
    g[2] = std::max(0.1f, std::fabs(g[1])) * tables::kGainSq3[idx[2]];
}

int expandFirstBlockIndex(int c)
{
    if (c < 44)
        return c;
    if (c < 108)
        return c + 64;
    return c + 128;
}

// Inverse of expandFirstBlockIndex: 114 gives 50, which expands back to 114.
int compactFirstBlockIndex(int full)
{
    if (full < 44)
        return full;
    if (full >= 108 && full < 172)
        return full - 64;
    if (full >= 236)
        return full - 128;
    return -1;
}

void hpFilter(const float zero[3], const float pole[3], const float *x, float *y, int n,
              float st[4])
{
    for (int i = 0; i < n; ++i) {
        const float in = x[i];
        const float out =
            zero[0] * in + zero[1] * st[0] + zero[2] * st[1] - pole[1] * st[2] - pole[2] * st[3];
        st[1] = st[0];
        st[0] = in;
        st[3] = st[2];
        st[2] = out;
        y[i] = out;
    }
}

} // namespace sip::media::ilbc::dsp
