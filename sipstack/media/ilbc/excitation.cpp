/*
 * Rebuilds one frame of excitation: decodeState places the scalar start state, then each codebook
 * target is decoded from a memory of samples already rebuilt and written back, in the slot order
 * of the frame's cb and gain rows. Targets coded backwards get their memory and output in reversed
 * time. A Chooser, when given, runs before each target and may write into p the indices that
 * decodeTarget then reads.
 */
#include "excitation.h"

#include <algorithm>
#include <cstring>

namespace sip::media::ilbc::dsp
{

void decodeTarget(const Target &t, const int cb[kStages], const int gain[kStages], float *out)
{
    Codebook book;
    book.build(t.mem, t.memLen, t.len);
    float g[kStages];
    decodeGains(gain, g);
    float vec[kSubl];
    std::fill(out, out + t.len, 0.0f);
    for (int s = 0; s < kStages; ++s) {
        // In slot 1 the later stages carry compact 7-bit indices and are expanded first; vec holds
        // 40 samples, so t.len may not exceed kSubl.
        const int index = (t.slot == 1 && s > 0) ? expandFirstBlockIndex(cb[s]) : cb[s];
        book.vector(index, vec);
        for (int i = 0; i < t.len; ++i)
            out[i] += g[s] * vec[i];
    }
}

void buildExcitation(Mode m, Params &p, const Lpc *synt, float *res, const Chooser &choose)
{
    const Layout l = layout(m);
    const int n = l.shortLen;
    const int diff = kStateLen - n;
    const int s0 = (p.start - 1) * kSubl;
    // s0 starts the two state sub-blocks; the scalar part sits at their start or at their end,
    // leaving diff samples (23 or 22) for the short target.
    const int statePos = s0 + (p.stateFirst ? 0 : diff);
    std::fill(res, res + l.block, 0.0f);
    decodeState(synt[p.start - 1], p.scale, p.state, n, res + statePos);

    float mem[kCbMem];
    float out[kSubl];
    auto run = [&](Target t) {
        // choose runs before decodeTarget so the indices it writes into p are the ones decoded.
        if (choose)
            choose(t, p);
        decodeTarget(t, p.cb[t.slot], p.gain[t.slot], out);
    };

    // The short remainder, after the scalar part or (reversed) before it.
    std::fill(mem, mem + kShortMem, 0.0f);
    if (p.stateFirst) {
        std::copy(res + statePos, res + statePos + n, mem + kShortMem - n);
        run({0, mem, kShortMem, diff, p.start, statePos + n, false});
        std::copy(out, out + diff, res + statePos + n);
    } else {
        // Backward: the memory holds the scalar part reversed, and out[0] lands just before
        // statePos.
        for (int k = 0; k < n; ++k)
            mem[kShortMem - 1 - k] = res[statePos + k];
        run({0, mem, kShortMem, diff, p.start - 1, s0, true});
        for (int i = 0; i < diff; ++i)
            res[s0 + diff - 1 - i] = out[i];
    }

    int slot = 1;
    const int forward = l.nsub - 1 - p.start;
    if (forward > 0) {
        std::fill(mem, mem + kCbMem, 0.0f);
        // The memory ends with the 80 state samples; after each block it shifts by 40 and takes
        // the new block, so later blocks see earlier ones.
        std::copy(res + s0, res + s0 + kStateLen, mem + kCbMem - kStateLen);
        for (int j = 0; j < forward; ++j, ++slot) {
            const int sub = p.start + 1 + j;
            run({slot, mem, kCbMem, kSubl, sub, sub * kSubl, false});
            std::copy(out, out + kSubl, res + sub * kSubl);
            std::memmove(mem, mem + kSubl, sizeof(float) * (kCbMem - kSubl));
            std::copy(out, out + kSubl, mem + kCbMem - kSubl);
        }
    }
    const int backward = p.start - 1;
    if (backward > 0) {
        std::fill(mem, mem + kCbMem, 0.0f);
        // Reversed memory starts with everything decoded from s0 on; in a 20 ms frame with start 2
        // that is 120 samples, the rest zero.
        const int got = std::min(kCbMem, l.block - s0);
        for (int k = 0; k < got; ++k)
            mem[kCbMem - 1 - k] = res[s0 + k];
        for (int j = 0; j < backward; ++j, ++slot) {
            // Sub-blocks before the state, nearest first, each written back reversed.
            const int sub = p.start - 2 - j;
            run({slot, mem, kCbMem, kSubl, sub, sub * kSubl, true});
            for (int i = 0; i < kSubl; ++i)
                res[sub * kSubl + kSubl - 1 - i] = out[i];
            std::memmove(mem, mem + kSubl, sizeof(float) * (kCbMem - kSubl));
            std::copy(out, out + kSubl, mem + kCbMem - kSubl);
        }
    }
}

} // namespace sip::media::ilbc::dsp
