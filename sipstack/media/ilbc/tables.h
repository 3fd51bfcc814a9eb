// The numeric data iLBC fixes: windows, quantiser tables, codebook filter,
// the enhancer's fractional-delay filters and the fixed high-pass filters.
#pragma once

namespace sip::media::ilbc::tables
{

extern const float kHpInZero[3];
extern const float kHpInPole[3];
extern const float kHpOutZero[3];
extern const float kHpOutPole[3];
extern const float kStateSq3[8];
extern const float kStateFrgq[64];
extern const float kCbFilter[8];
extern const float kGainSq3[8];
extern const float kGainSq4[16];
extern const float kGainSq5[32];
// Four 7-tap filters, one per quarter-sample phase.
extern const float kPolyphase[28];
extern const float kLsfMean[10];
extern const float kLpcWin[240];
extern const float kLpcAsymWin[240];
extern const float kLpcLagWin[11];
// Three split codebooks back to back: 64 x 3, 128 x 3, 128 x 4.
extern const float kLsfCb[1088];

} // namespace sip::media::ilbc::tables
