// Walks the targets of a frame's excitation in coding order (the start
// state, its short remainder, the sub-blocks after it, then those before it,
// time-reversed) and decodes each from the codebook memory built so far. The
// encoder hooks in before each target to choose its indices.
#pragma once

#include <functional>

#include "dsp.h"

namespace sip::media::ilbc::dsp
{

struct Target {
    int slot;         // 0: the short remainder of the start state; then the 40-sample blocks
    const float *mem; // unweighted codebook memory, in the target's direction
    int memLen;
    int len;
    int sub;       // the sub-block whose filters apply
    int pos;       // first sample of the target in time order
    bool reversed; // coded backwards in time
};

using Chooser = std::function<void(const Target &, Params &)>;

// Fills res (one frame) from p; choose, when set, picks the indices first.
void buildExcitation(Mode m, Params &p, const Lpc *synt, float *res, const Chooser &choose);

// One target's samples from its indices (in the target's direction).
void decodeTarget(const Target &t, const int cb[kStages], const int gain[kStages], float *out);

} // namespace sip::media::ilbc::dsp
