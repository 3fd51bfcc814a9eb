// The pieces the iLBC encoder and decoder share: LPC and LSF handling, the
// start-state and adaptive-codebook reconstruction, and the frame layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ilbc.h"

namespace sip::media::ilbc::dsp
{

constexpr int kOrder = 10;
constexpr int kSubl = 40;
constexpr int kStages = 3;
constexpr int kStateLen = 80; // the two sub-blocks that hold the start state
constexpr int kCbMem = 147;   // codebook memory for a 40-sample target
constexpr int kShortMem = 85; // codebook memory for the short target
constexpr int kMaxBlock = 240;
constexpr int kMaxSub = 6;

using Lpc = std::array<float, kOrder + 1>;
using Lsf = std::array<float, kOrder>;

struct Layout {
    int nsub;     // 40-sample sub-blocks per frame
    int block;    // samples per frame
    int nlsf;     // LSF vectors per frame
    int shortLen; // scalar-quantised part of the start state
    int lookback; // samples of the previous frame the LPC analysis sees
};
Layout layout(Mode m);

// Everything a frame carries, unpacked.
struct Params {
    int lsf[2][3] = {};
    int start = 0;      // 1..nsub-1: the start state covers sub-blocks start-1, start
    int stateFirst = 0; // 1: the scalar part is the first shortLen samples
    int scale = 0;
    int state[58] = {};
    int cb[5][kStages] = {}; // [0] the short target, then the 40-sample blocks in coding order
    int gain[5][kStages] = {};
    int empty = 0;
};

void pack(Mode m, const Params &p, uint8_t *out);
void unpack(Mode m, const uint8_t *in, Params &p);
// Indices a frame may not carry (checked before decoding it).
bool valid(Mode m, const Params &p);

// LPC and LSF.
Lpc levinson(const float *acf);
bool lpcToLsf(const Lpc &a, Lsf &lsf);
Lpc lsfToLpc(const Lsf &lsf);
void stabilise(Lsf &lsf);
Lsf dequantLsf(const int idx[3]);
void quantLsf(const Lsf &lsf, int idx[3]);
Lpc chirp(const Lpc &a, float g);
// Per-sub-block LSFs from the previous frame's last set and this frame's sets.
void interpolate(Mode m, const Lsf &old, const Lsf *cur, Lsf *perSub);

// y = x / A(z), with the filter memory mem (most recent last), in place allowed.
void allPole(const Lpc &a, const float *x, float *y, int n, float *mem);
// y = A(z) x.
void analysis(const Lpc &a, const float *x, float *y, int n, float *mem);
// The phase-dispersion filter of the start state, circular over n samples.
void allPassCircular(const Lpc &a, const float *in, float *out, int n);

// The start state from its indices: n samples in the residual domain.
void decodeState(const Lpc &a, int scale, const int *idx, int n, float *out);

// Codebook vectors and decoding of one target from the unweighted memory.
struct Codebook {
    const float *mem = nullptr;
    int memLen = 0;
    int len = 0;
    float filtered[kCbMem] = {};
    void build(const float *m, int ml, int l);
    int size() const;
    int baseSize() const;
    void vector(int index, float *out) const;
};
void decodeGains(const int idx[kStages], float g[kStages]);
// The compact 7-bit index of the later stages of the first 40-sample block.
int expandFirstBlockIndex(int compact);
int compactFirstBlockIndex(int full); // -1 when the index has no compact form

void hpFilter(const float zero[3], const float pole[3], const float *x, float *y, int n,
              float st[4]);

} // namespace sip::media::ilbc::dsp
