// The decoder's pitch-synchronous enhancer: each 80-sample block of the
// excitation is compared with its neighbours one, two and three pitch periods
// away on either side and pulled, within a bound, towards their weighted
// mean. Looking three periods ahead delays the output by 40 (20 ms frames)
// or 80 (30 ms frames) samples.
#pragma once

#include "ilbc.h"

namespace sip::media::ilbc::dsp
{

constexpr int kHistory = 640;

class Enhancer
{
public:
    // hist: the last kHistory samples of unenhanced excitation, this frame
    // last. Writes one frame of enhanced excitation, late by the returned
    // number of 40-sample sub-blocks.
    int process(const float *hist, Mode m, float *out);

private:
    static constexpr int kBlocks = kHistory / 80;
    int period_[kBlocks] = {40, 40, 40, 40, 40, 40, 40, 40};
};

} // namespace sip::media::ilbc::dsp
