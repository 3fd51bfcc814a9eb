// Start and stop of the media half, and the process-wide media state.
#include "internal.h"
#include "stream.h"

#include <atomic>

namespace sip::media {

namespace {
std::mutex g_mu;
std::unique_ptr<Bridge> g_bridge;
std::atomic<Bridge *> g_bridge_ptr{nullptr};
MediaConfig g_cfg;
}  // namespace

Bridge *bridge() { return g_bridge_ptr.load(); }
const MediaConfig &media_config() { return g_cfg; }

status_t subsys_init(const MediaConfig &cfg, const RtpConfig &rtp, const std::string &local_addr,
                     void (*on_snd_failed)()) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (g_bridge) return kErrBusy;
    if (cfg.clock_rate != kBridgeRate || cfg.channel_count != 1 || cfg.audio_frame_ptime != kPtimeMs)
        return EINVAL;   // the bridge runs one format only
    g_cfg = cfg;
    codec_reset_priorities();
    stream_config(rtp, local_addr);
    g_bridge = std::make_unique<Bridge>(cfg.max_media_ports);
    g_bridge_ptr = g_bridge.get();
    status_t st = snd_open(cfg, g_bridge.get(), on_snd_failed);
    if (st) {
        g_bridge_ptr = nullptr;
        g_bridge.reset();
        snd_pa_terminate();
    }
    return st;
}

void subsys_destroy() {
    std::lock_guard<std::mutex> lk(g_mu);
    if (!g_bridge) return;
    snd_close();   // stops the clock first: nothing ticks while ports go
    recorders_close_all();
    g_bridge_ptr = nullptr;
    g_bridge.reset();
    snd_pa_terminate();
}

}  // namespace sip::media
