#include "stack_util.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace zktest {

namespace {

std::mutex g_mu;
std::condition_variable g_cv;
std::vector<std::string> g_lines;
StackOptions g_opt;

void add_line(const std::string &l) {
    {
        std::lock_guard<std::mutex> lk(g_mu);
        g_lines.push_back(l);
    }
    g_cv.notify_all();
    if (g_opt.on_line) g_opt.on_line(l);
}

void on_call_state(int call, const sip::CallEvent &) {
    sip::CallInfo ci;
    if (sip::call_get_info(call, &ci) == sip::kOk)
        add_line("state " + std::to_string(call) + " " + sip::inv_state_name(ci.state));
}

void on_incoming(int, int call, const sip::RxMsg &) {
    add_line("incoming " + std::to_string(call));
    if (g_opt.auto_answer) {
        const sip::status_t st = sip::call_answer(call, 200);
        if (st) add_line("answer-failed " + std::to_string(call) + " " + std::to_string(st));
    }
}

void on_media(int call) {
    sip::CallInfo ci;
    if (sip::call_get_info(call, &ci) != sip::kOk) return;
    // Listen for digits as soon as there is media to carry them.
    if (ci.media_status != sip::MediaStatus::None) tap_dtmf(call);
    add_line("media " + std::to_string(call) + " " + std::to_string(static_cast<int>(ci.media_status)));
}

void on_log(int level, const char *data, int) {
    if (level <= 3) std::fprintf(stderr, "%s\n", data);
}

}  // namespace

void record_dtmf(int call, char digit) { add_line("dtmf " + std::to_string(call) + " " + std::string(1, digit)); }

sip::status_t stack_start(const StackOptions &opt) {
    {
        std::lock_guard<std::mutex> lk(g_mu);
        g_lines.clear();
    }
    g_opt = opt;
    setenv("ZK_SIP_BIND", opt.addr.c_str(), 1);
    sip::status_t st = sip::create();
    if (st) return st;
    sip::UaConfig ua;
    sip::config_default(ua);
    ua.user_agent = "sipmedia-test";
    ua.cb.on_call_state = on_call_state;
    ua.cb.on_incoming_call = on_incoming;
    ua.cb.on_call_media_state = on_media;
    sip::LogConfig log;
    sip::logging_config_default(log);
    log.msg_logging = false;
    log.cb = on_log;
    log.decor &= ~sip::kLogDecorNewline;
    sip::MediaConfig media;
    sip::media_config_default(media);
    media.null_snd_dev = true;
    st = sip::init(ua, log, media);
    sip::TransportConfig tc;
    tc.port = 0;
    tc.bound_addr = opt.addr;
    int tp = -1, acc = -1;
    st = st ? st : sip::transport_create_udp(tc, &tp);
    st = st ? st : sip::acc_add_local(tp, true, &acc);
    st = st ? st : sip::start();
    return st;
}

void stack_stop() { sip::destroy(); }

std::vector<std::string> stack_events() {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_lines;
}

bool wait_event(const std::string &line, int ms) {
    std::unique_lock<std::mutex> lk(g_mu);
    return g_cv.wait_for(lk, std::chrono::milliseconds(ms), [&] {
        for (auto &l : g_lines)
            if (l == line) return true;
        return false;
    });
}

std::string dtmf_received(int call) {
    const std::string prefix = "dtmf " + std::to_string(call) + " ";
    std::string out;
    std::lock_guard<std::mutex> lk(g_mu);
    for (auto &l : g_lines)
        if (l.compare(0, prefix.size(), prefix) == 0) out += l.substr(prefix.size());
    return out;
}

// ------------------------------------------------------------ audio

sip::status_t CallAudio::attach(int call, int freq) {
    detach();
    const int slot = sip::call_get_conf_port(call);
    if (slot == sip::kInvalidId) return sip::kErrNoMedia;
    sip::status_t st = sip::tonegen_create("tone", 16000, 1, 320, 16, true, &tone_);
    sip::ToneDesc t;
    t.freq1 = static_cast<int16_t>(freq);
    t.on_msec = 30000;   // one long burst, looping: a steady tone
    st = st ? st : sip::tonegen_play(tone_, {t}, true);
    st = st ? st : sip::conf_add_port(tone_, &tone_slot_);
    st = st ? st : sip::conf_add_port(&ear_, &ear_slot_);
    st = st ? st : sip::conf_connect(tone_slot_, slot);
    st = st ? st : sip::conf_connect(slot, ear_slot_);
    return st;
}

void CallAudio::detach() {
    if (tone_slot_ != sip::kInvalidId) sip::conf_remove_port(tone_slot_);
    if (ear_slot_ != sip::kInvalidId) sip::conf_remove_port(ear_slot_);
    tone_slot_ = ear_slot_ = sip::kInvalidId;
    if (tone_) sip::port_destroy(tone_);
    tone_ = nullptr;
}

std::string CallAudio::last() const {
    return std::to_string(listen_.last.ratio) + " " + std::to_string(listen_.last.rms);
}

}  // namespace zktest
