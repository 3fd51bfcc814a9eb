// A call through the envelope with scrambled RTP against the fake SIP server
// (tools/fakesip with its envelope endpoint): a tone sent into the call comes
// back in the server's echo and is heard in a recording of the call.
#include "wait.h"

#include "obfuscation/obfuscation.h"

#include "sipstack/ua.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {


using obftest::wait_for;

std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The fake server as a child process, stopped by its PID.
class FakeServer {
public:
    bool start(const std::string &dir, const std::string &addr)
    {
        port_file_ = dir + "/fakesip.port";
        log_ = dir + "/fakesip.jsonl";
        unlink(port_file_.c_str());
        const char *src = getenv("ZK_SOURCE_DIR");
        const std::string script =
            std::string(src ? src : ZK_SOURCE_DIR_DEFAULT) + "/tools/fakesip/fakesip.py";
        pid_ = fork();
        if (pid_ == 0) {
            execlp("python3", "python3", script.c_str(), "--addr", addr.c_str(), "--port", "0",
                   "--port-file", port_file_.c_str(), "--log", log_.c_str(), "--user",
                   "alice:s3cret", "--envelope", "--no-ringing", "--answer-delay-ms", "100",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        bool up = wait_for([&] { return access(port_file_.c_str(), R_OK) == 0 || exited(); });
        if (!up || exited())
            return false;
        port_ = std::stoi(read_file(port_file_));
        return true;
    }
    bool exited()
    {
        if (pid_ <= 0)
            return true;
        int st;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        return false;
    }
    ~FakeServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }
    std::string log() const { return read_file(log_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string port_file_, log_;
};

std::atomic<int> g_reg_status{0};
std::atomic<int> g_call_state{0};

void on_reg_state(int acc_id)
{
    sip::AccInfo info;
    if (sip::acc_get_info(acc_id, &info) == sip::kOk)
        g_reg_status = info.status;
}

void on_call_state(int call_id, const sip::CallEvent &)
{
    sip::CallInfo info;
    if (sip::call_get_info(call_id, &info) == sip::kOk)
        g_call_state = static_cast<int>(info.state);
}

// Power of `freq` in 16-bit mono samples at `rate` (Goertzel).
double tone_power(const std::vector<int16_t> &x, double freq, double rate)
{
    const double w = 2 * M_PI * freq / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int16_t v : x) {
        double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / double(x.size() * x.size());
}

TEST(ObfEcho, ToneComesBackThroughScrambledRtp)
{
    const std::string dir = getenv("HOME") ? getenv("HOME") : "/tmp";
    // Port 5070 is fixed: a random loopback address of this run's own.
    std::random_device rd;
    FakeServer *server = nullptr;
    std::string server_addr, stack_addr;
    std::vector<std::unique_ptr<FakeServer>> tries;
    for (int k = 0; k < 10 && !server; ++k) {
        unsigned x = rd() % 250 + 1, y = rd() % 120 * 2 + 2;
        server_addr = "127.79." + std::to_string(x) + "." + std::to_string(y);
        stack_addr = "127.79." + std::to_string(x) + "." + std::to_string(y + 1);
        tries.push_back(std::make_unique<FakeServer>());
        if (tries.back()->start(dir, server_addr))
            server = tries.back().get();
    }
    ASSERT_TRUE(server) << "the fake server did not start";

    obf::install_hooks();
    ASSERT_EQ(sip::create(), sip::kOk);
    sip::UaConfig ua;
    sip::LogConfig log;
    sip::MediaConfig media;
    sip::config_default(ua);
    sip::logging_config_default(log);
    sip::media_config_default(media);
    ua.cb.on_reg_state = on_reg_state;
    ua.cb.on_call_state = on_call_state;
    log.console_level = 0;
    media.null_snd_dev = true;
    media.no_vad = true;
    media.ec_tail_len = 0;
    ASSERT_EQ(sip::init(ua, log, media), sip::kOk);
    sip::TransportConfig tc;
    tc.port = 0;
    tc.bound_addr = stack_addr;
    int tp = -1;
    ASSERT_EQ(sip::transport_create_udp(tc, &tp), sip::kOk);
    ASSERT_EQ(sip::start(), sip::kOk);
    int local = -1;
    ASSERT_EQ(sip::acc_add_local(tp, true, &local), sip::kOk);

    const std::string host = server_addr + ":" + std::to_string(server->port());
    sip::AccConfig cfg;
    sip::acc_config_default(cfg);
    cfg.id = "sip:alice@" + host;
    cfg.reg_uri = "sip:" + host;
    sip::Credential cred;
    cred.username = "alice";
    cred.data = "s3cret";
    cfg.cred_info.push_back(cred);
    cfg.encrypt_flag = 1;
    int acc = -1;
    ASSERT_EQ(sip::acc_add(cfg, true, &acc), sip::kOk);
    ASSERT_TRUE(wait_for([] { return g_reg_status == 200; })) << server->log();

    int call = -1;
    ASSERT_EQ(sip::call_make_call(acc, "sip:123@" + host, &call), sip::kOk);
    ASSERT_TRUE(wait_for([&] {
        return g_call_state == int(sip::InvState::Confirmed) && sip::call_has_media(call);
    })) << server->log();
    const int call_slot = sip::call_get_conf_port(call);
    ASSERT_NE(call_slot, sip::kInvalidId);

    sip::MediaPort *tone = nullptr;
    ASSERT_EQ(sip::tonegen_create("probe", 16000, 1, 320, 16, true, &tone), sip::kOk);
    sip::ToneDesc d;
    d.freq1 = 1000;
    d.on_msec = 1000;
    d.off_msec = 0;
    ASSERT_EQ(sip::tonegen_play(tone, {d}, true), sip::kOk);
    int tone_slot = -1;
    ASSERT_EQ(sip::conf_add_port(tone, &tone_slot), sip::kOk);
    const std::string wav = dir + "/echo.wav";
    int rec = -1;
    ASSERT_EQ(sip::recorder_create(wav, &rec), sip::kOk);
    const int rec_slot = sip::recorder_get_conf_port(rec);
    ASSERT_EQ(sip::conf_connect(tone_slot, call_slot), sip::kOk);
    ASSERT_EQ(sip::conf_connect(call_slot, rec_slot), sip::kOk);

    // Record until the echo has been running for a while.
    ASSERT_TRUE(wait_for([&] { return server->log().find("rtp_restored") != std::string::npos; }));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    sip::conf_disconnect(call_slot, rec_slot);
    sip::recorder_destroy(rec);
    sip::call_hangup(call);
    sip::conf_remove_port(tone_slot);
    sip::port_destroy(tone);
    sip::destroy();

    // The call went through the envelope, and the RTP arrived scrambled.
    std::string slog = server->log();
    EXPECT_NE(slog.find("\"event\": \"envelope\""), std::string::npos);
    EXPECT_NE(slog.find("rtp_restored"), std::string::npos);
    EXPECT_EQ(slog.find("envelope_rejected"), std::string::npos);

    std::string data = read_file(wav);
    ASSERT_GT(data.size(), 44u + 16000u);   // over half a second of audio
    std::vector<int16_t> samples((data.size() - 44) / 2);
    memcpy(samples.data(), data.data() + 44, samples.size() * 2);
    // The last second: the echo has long arrived by then.
    std::vector<int16_t> tail(samples.end() - 16000, samples.end());
    double p1000 = tone_power(tail, 1000, 16000);
    double p_off = std::max(tone_power(tail, 700, 16000), tone_power(tail, 1400, 16000));
    EXPECT_GT(p1000, 100.0) << "no tone in the echo";
    EXPECT_GT(p1000, 20 * p_off) << "the echo is not the tone sent";
}

}  // namespace
