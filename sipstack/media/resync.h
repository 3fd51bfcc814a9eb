// Tells when a peer's RTP stream has started over. Gateways and B2BUAs that
// re-INVITE or transfer a call often restart their sequence numbers and
// timestamps, under the same SSRC or a new one; a jitter buffer that keeps
// waiting for the old numbers plays nothing for seconds. Internal to sipstack/.
#pragma once

#include <cstdint>

namespace sip::media {

class RtpResync {
public:
    // Packets further ahead than this are a new stream, not a loss burst.
    static constexpr int kMaxDropout = 100;
    // Packets further behind than this are a new stream, not a late arrival
    // (the jitter buffer keeps far fewer than that).
    static constexpr int kMaxMisorder = 32;

    // Called for every audio packet in arrival order; true when this one
    // begins a new stream (the buffered packets of the old one must go).
    bool restarted(uint32_t ssrc, uint16_t seq, uint32_t ts) {
        if (!have_) {
            take(ssrc, seq, ts);
            return false;
        }
        const int dseq = static_cast<int16_t>(static_cast<uint16_t>(seq - seq_));
        const int32_t dts = static_cast<int32_t>(ts - ts_);
        const bool fresh = ssrc != ssrc_ || dseq >= kMaxDropout || dseq <= -kMaxMisorder ||
                           // Time that runs against the numbering: the far end counts anew.
                           (dseq > 0 && dts < 0) || (dseq < 0 && dts > 0) || (dseq == 0 && dts != 0);
        if (fresh || dseq > 0) take(ssrc, seq, ts);
        return fresh;
    }

private:
    void take(uint32_t ssrc, uint16_t seq, uint32_t ts) {
        have_ = true;
        ssrc_ = ssrc;
        seq_ = seq;
        ts_ = ts;
    }

    bool have_ = false;
    uint32_t ssrc_ = 0;
    uint16_t seq_ = 0;
    uint32_t ts_ = 0;
};

}  // namespace sip::media
