// Packet-loss concealment on the excitation: a lost frame repeats the last
// pitch period, mixed with noise drawn from the past excitation as far as the
// signal was unvoiced, and fades over a run of losses; the first frame back
// is cross-faded in from that continuation.
#pragma once

#include <cstdint>

namespace sip::media::ilbc::dsp
{

class Concealer
{
public:
    // hist: the last kHistory samples of excitation, newest last.
    void conceal(const float *hist, float *res, int block);
    void received(const float *hist, float *res, int block);

private:
    void analyse(const float *hist);
    void continuation(const float *hist, float *out, int n, bool noisy);
    float noise(const float *hist);

    int run_ = 0; // frames concealed in a row
    int lag_ = 80;
    float voiced_ = 0.0f;
    float energy_ = 0.0f; // mean square of the excitation before the loss
    float gain_ = 1.0f;
    uint32_t seed_ = 0x2545f491u;
};

} // namespace sip::media::ilbc::dsp
