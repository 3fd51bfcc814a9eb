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

    enum class Verdict {
        Keep,      // the stream goes on
        Drop,      // far off the stream: a straggler, or the first packet of a new one
        Restart,   // the second packet of a new stream: empty the buffer, then keep it
    };

    // Called for every audio packet in arrival order. A new stream counts
    // from its second packet in a row, so that one stray packet of the old
    // stream arriving late never throws the new one away.
    Verdict check(uint32_t ssrc, uint16_t seq, uint32_t ts) {
        if (!have_) {
            cur_ = {ssrc, seq, ts};
            have_ = true;
            return Verdict::Keep;
        }
        if (follows(cur_, ssrc, seq, ts)) {
            if (newer(cur_, seq)) cur_ = {ssrc, seq, ts};
            probing_ = false;
            return Verdict::Keep;
        }
        if (probing_ && follows(cand_, ssrc, seq, ts) && newer(cand_, seq)) {
            cur_ = {ssrc, seq, ts};
            probing_ = false;
            return Verdict::Restart;
        }
        cand_ = {ssrc, seq, ts};
        probing_ = true;
        return Verdict::Drop;
    }

private:
    struct Last {
        uint32_t ssrc = 0;
        uint16_t seq = 0;
        uint32_t ts = 0;
    };

    static int dseq(const Last &l, uint16_t seq) {
        return static_cast<int16_t>(static_cast<uint16_t>(seq - l.seq));
    }
    static bool newer(const Last &l, uint16_t seq) { return dseq(l, seq) > 0; }

    // Whether the packet belongs to the stream whose last packet is `l`:
    // the same source, numbers near it, and time that runs the same way.
    static bool follows(const Last &l, uint32_t ssrc, uint16_t seq, uint32_t ts) {
        const int ds = dseq(l, seq);
        const int32_t dt = static_cast<int32_t>(ts - l.ts);
        if (ssrc != l.ssrc || ds >= kMaxDropout || ds <= -kMaxMisorder) return false;
        return ds > 0 ? dt >= 0 : ds < 0 ? dt <= 0 : dt == 0;
    }

    bool have_ = false;
    bool probing_ = false;
    Last cur_, cand_;
};

}  // namespace sip::media
