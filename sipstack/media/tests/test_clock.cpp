// The media clock keeps time by absolute deadlines: over ten seconds its
// ticks stay on the 20 ms grid instead of drifting behind it.
#include "audio_util.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

using namespace sip;
using namespace sip::media;

namespace {
int64_t now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

TEST(NullDevice, TenSecondsOfTicksStayOnTheGrid) {
    struct Tick {
        uint64_t n;
        int64_t deadline, ran;
    };
    std::mutex mu;
    std::vector<Tick> ticks;
    snd_set_null_tap([&](uint64_t n, int64_t deadline, const int16_t *spk, int16_t *) {
        if (!spk) return;
        std::lock_guard<std::mutex> lk(mu);
        ticks.push_back({n, deadline, now_ns()});
    });
    MediaConfig cfg;
    cfg.null_snd_dev = true;
    ASSERT_EQ(subsys_init(cfg, RtpConfig{}, "127.0.0.1"), kOk);
    // The clock runs while something is connected: a tone in the speaker.
    MediaPort *tone = nullptr;
    int slot = -1;
    ASSERT_EQ(tonegen_create("t", 8000, 1, 160, 16, true, &tone), kOk);
    ASSERT_EQ(conf_add_port(tone, &slot), kOk);
    ASSERT_EQ(conf_connect(slot, 0), kOk);
    ASSERT_TRUE(zktest::wait_for([&] {
        std::lock_guard<std::mutex> lk(mu);
        return ticks.size() >= 501;
    }, std::chrono::seconds(60)));
    port_destroy(tone);
    subsys_destroy();
    snd_set_null_tap(nullptr);

    std::lock_guard<std::mutex> lk(mu);
    const int64_t period = 20000000;
    const Tick first = ticks[0];
    const Tick last = ticks[500];
    // The grid itself: tick n is due exactly n periods after tick 0.
    for (size_t i = 0; i < ticks.size(); ++i) {
        ASSERT_EQ(ticks[i].n, i);
        ASSERT_EQ(ticks[i].deadline - first.deadline, int64_t(i) * period);
        ASSERT_GE(ticks[i].ran, ticks[i].deadline) << "never early";
    }
    // Late wake-ups do not add up: the median lateness of the last second is
    // below one frame, whatever the load was before it.
    std::vector<int64_t> late;
    for (size_t i = 450; i <= 500; ++i) late.push_back(ticks[i].ran - ticks[i].deadline);
    std::nth_element(late.begin(), late.begin() + late.size() / 2, late.end());
    EXPECT_LT(late[late.size() / 2], period);
    EXPECT_EQ(last.deadline - first.deadline, 500 * period);
}
