// When a peer's RTP counts as a new stream: the packets that must empty the
// jitter buffer, and the ordinary ones (losses, late and repeated packets,
// silence, the wrap of the numbers, a straggler) that must not.
#include "resync.h"

#include <gtest/gtest.h>

#include <vector>

using sip::media::RtpResync;
using Verdict = sip::media::RtpResync::Verdict;

namespace {

struct Pkt {
    uint32_t ssrc;
    uint16_t seq;
    uint32_t ts;
};

constexpr uint32_t kSsrc = 0x1234abcd;

std::vector<Pkt> run(uint16_t seq, uint32_t ts, int n, uint32_t ssrc = kSsrc)
{
    std::vector<Pkt> v;
    for (int i = 0; i < n; ++i)
        v.push_back({ssrc, uint16_t(seq + i), ts + 160u * unsigned(i)});
    return v;
}

std::vector<Verdict> feed(RtpResync &r, const std::vector<Pkt> &pkts)
{
    std::vector<Verdict> out;
    for (const Pkt &p : pkts)
        out.push_back(r.check(p.ssrc, p.seq, p.ts));
    return out;
}

TEST(RtpResync, OrdinaryPacketsAreKept)
{
    const auto base = run(5000, 800000, 10);   // last: seq 5009, ts 801440
    const struct {
        const char *name;
        std::vector<Pkt> before;
        Pkt next;
    } cases[] = {
        {"next packet", base, {kSsrc, 5010, 801600}},
        {"a few lost", base, {kSsrc, 5015, 802400}},
        {"late by one", base, {kSsrc, 5008, 801280}},
        {"repeated", base, {kSsrc, 5009, 801440}},
        {"talk spurt after silence", base, {kSsrc, 5010, 801600 + 8000 * 30}},
        {"numbers wrap", run(65530, 1000, 6), {kSsrc, 0, 1960}},
        {"timestamps wrap", run(100, 0xffffff00u, 2), {kSsrc, 102, 0x40}},
    };
    for (const auto &c : cases) {
        RtpResync r;
        feed(r, c.before);
        EXPECT_EQ(r.check(c.next.ssrc, c.next.seq, c.next.ts), Verdict::Keep) << c.name;
    }
}

TEST(RtpResync, ANewStreamRestartsAtItsSecondPacket)
{
    const struct {
        const char *name;
        std::vector<Pkt> fresh;
    } cases[] = {
        {"new SSRC, numbers go on", run(5010, 801600, 3, 0x99999999)},
        {"sequence far behind", run(500, 1920, 3)},
        {"sequence far ahead", run(9000, 900000, 3)},
        {"sequence goes on, time runs back", run(5010, 1920, 3)},
    };
    for (const auto &c : cases) {
        RtpResync r;
        feed(r, run(5000, 800000, 10));
        EXPECT_EQ(feed(r, c.fresh), (std::vector<Verdict>{Verdict::Drop, Verdict::Restart, Verdict::Keep}))
            << c.name;
    }
}

TEST(RtpResync, AStragglerIsDroppedAndThrowsNothingAway)
{
    RtpResync r;
    feed(r, run(20000, 3200000, 50));
    std::vector<Pkt> pkts = run(500, 1920, 4);
    // A packet of the old stream arrives after the new one has begun.
    pkts.insert(pkts.begin() + 3, Pkt{kSsrc, 20049, 3200000 + 160 * 49});
    EXPECT_EQ(feed(r, pkts), (std::vector<Verdict>{Verdict::Drop, Verdict::Restart, Verdict::Keep,
                                                   Verdict::Drop, Verdict::Keep}));
}

}  // namespace
