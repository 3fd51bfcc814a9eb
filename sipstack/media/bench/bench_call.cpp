// The whole media path of one call, driven by hand: per 20 ms the bridge
// ticks once, the caller's stream encodes and sends RTP over loopback, the
// callee's stream receives it (libre's loop), buffers and decodes it.
// Reports the CPU time per frame and the share of one core, per codec; then
// the resident memory over a 10-minute call and over 100 calls in a row.
// With --sound-device: the resident memory before and in a PCMU call on the
// default sound device (the caller's end takes the microphone, the callee's
// plays in the speaker), and the ALSA plug-in libraries mapped then.
#include "internal.h"
#include "stream.h"

extern "C" {
#include <re_types.h>
#include <re_main.h>
#include <re_mem.h>
#include <re_mqueue.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <thread>

using namespace sip;
using namespace sip::media;

namespace {

double cpu_s() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}
long rss_kb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

struct Tone : MediaPort {
    Tone() : MediaPort("tone", 16000, 320) {}
    uint64_t n = 0;
    bool get_frame(int16_t *o) override {
        for (int i = 0; i < 320; ++i, ++n) o[i] = int16_t(6000 * std::sin(2 * M_PI * 440 * n / 16000.0));
        return true;
    }
};

// The ALSA plug-in libraries this process has mapped.
std::string alsa_plugins() {
    std::ifstream f("/proc/self/maps");
    std::set<std::string> found;
    std::string line;
    while (std::getline(f, line)) {
        const size_t at = line.rfind("/libasound_module_");
        if (at != std::string::npos) found.insert(line.substr(at + 1));
    }
    std::string list;
    for (const std::string &name : found) list += (list.empty() ? "" : " ") + name;
    return list.empty() ? "none" : list;
}

struct Call {
    CallStream *a = nullptr, *b = nullptr;
    // `source_slot` is what the caller's end sends: a tone, or 0 for the microphone.
    bool open(Bridge &br, int source_slot) {
        re_thread_enter();
        std::string offer, answer;
        bool ok = !stream_create(&a) && !stream_create(&b) && !stream_make_offer(a, Dir::SendRecv, &offer) &&
                  !stream_make_answer(b, offer, Dir::SendRecv, &answer) && !stream_accept_answer(a, answer);
        re_thread_leave();
        if (!ok) return false;
        br.connect(source_slot, stream_conf_slot(a));   // microphone side of one end
        br.connect(stream_conf_slot(b), 0);           // the other end to the speaker
        return true;
    }
    void close() {
        re_thread_enter();
        stream_destroy(a);
        stream_destroy(b);
        re_thread_leave();
    }
};

// The media half on the default sound device, as the engine opens it.
void sound_device() {
    MediaConfig cfg;
    subsys_init(cfg, RtpConfig{}, "127.0.0.1");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long idle = rss_kb();
    const std::string idle_plugins = alsa_plugins();
    for (auto &c : codec_table()) codec_set_priority(c.id, 0);
    codec_set_priority("PCMU/8000/1", 200);
    Call call;
    if (!call.open(*bridge(), 0)) {
        std::printf("no call\n");
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const long in_call = rss_kb();
        std::printf("media half on the default sound device (VmRSS kB)\n");
        std::printf("idle: %ld, ALSA plug-ins: %s\n", idle, idle_plugins.c_str());
        std::printf("in a PCMU call (%s): %ld (x%.2f), ALSA plug-ins: %s\n",
                    snd_device_open() ? "device open" : "no device opened", in_call, double(in_call) / double(idle),
                    alsa_plugins().c_str());
        call.close();
    }
    subsys_destroy();
}

}  // namespace

int main(int argc, char **argv) {
    libre_init();
    struct mqueue *mq = nullptr;
    mqueue_alloc(&mq, [](int, void *, void *) { re_cancel(); }, nullptr);
    std::thread loop([] { re_main(nullptr); });
    auto finish = [&] {
        mqueue_push(mq, 0, nullptr);
        loop.join();
        mem_deref(mq);
        libre_close();
    };
    if (argc > 1 && std::strcmp(argv[1], "--sound-device") == 0) {
        sound_device();
        finish();
        return 0;
    }

    MediaConfig cfg;
    cfg.null_snd_dev = true;
    subsys_init(cfg, RtpConfig{}, "127.0.0.1");
    Tone tone;
    int tslot;
    conf_add_port(&tone, &tslot);

    const char *codecs[] = {"speex/8000/1", "G729/8000/1", "iLBC/8000/1", "PCMU/8000/1", "PCMA/8000/1", "GSM/8000/1"};
    std::printf("%-14s %12s %10s\n", "codec", "us/frame", "%core");
    for (const char *id : codecs) {
        for (auto &c : codec_table()) codec_set_priority(c.id, 0);
        codec_set_priority(id, 200);
        Call call;
        if (!call.open(*bridge(), tslot)) {
            std::printf("%s: no call\n", id);
            continue;
        }
        // Let the null clock run the call for 10 s; the process CPU time over
        // that span is the cost of the media path of one call (both ends).
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double c0 = cpu_s();
        const uint64_t t0 = bridge()->ticks();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double c1 = cpu_s();
        const uint64_t t1 = bridge()->ticks();
        call.close();
        const double per_frame_us = (c1 - c0) / double(t1 - t0) * 1e6;
        // Both ends of the call run in this process: half is one call's media.
        std::printf("%-14s %12.1f %10.2f\n", id, per_frame_us / 2, per_frame_us / 2 / 20000.0 * 100);
    }

    codec_reset_priorities();
    codec_set_priority("speex/8000/1", 210);
    std::printf("\nmemory (VmRSS kB)\n");
    {
        Call call;
        call.open(*bridge(), tslot);
        const long before = rss_kb();
        // The clock runs in real time: a full 10-minute call with
        // ZK_BENCH_LONG=1, else one minute.
        const int seconds = std::getenv("ZK_BENCH_LONG") ? 600 : 60;
        for (int s = 0; s < seconds; s += 10) std::this_thread::sleep_for(std::chrono::seconds(10));
        std::printf("one call of %d s: %ld -> %ld\n", seconds, before, rss_kb());
        call.close();
    }
    {
        const long before = rss_kb();
        for (int i = 0; i < 100; ++i) {
            Call call;
            call.open(*bridge(), tslot);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            call.close();
        }
        std::printf("100 calls in a row: %ld -> %ld\n", before, rss_kb());
    }
    conf_remove_port(tslot);
    subsys_destroy();
    finish();
    return 0;
}
