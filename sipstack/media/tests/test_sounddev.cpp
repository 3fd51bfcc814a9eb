// The media clock and the sound device on a real ALSA set-up written into the
// test's private HOME: the bridge never ticks while nothing uses it, ticks at
// 50 frames a second while something does, whatever pace the device keeps,
// and the device is open only while slot 0 is in use; its first opening
// leaves the process environment as it was.
#include "audio_util.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <string>
#include <vector>

extern char **environ;

using namespace sip;
using namespace sip::media;

namespace {

constexpr int kToneHz = 700;

std::string home() {
    const char *h = std::getenv("HOME");
    return h ? h : "";
}

// A tone of `seconds` as raw 16 kHz mono samples.
void write_tone(const std::string &path, int seconds) {
    std::ofstream f(path, std::ios::binary);
    for (int i = 0; i < seconds * 16000; ++i) {
        const int16_t v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * kToneHz * i / 16000.0));
        f.write(reinterpret_cast<const char *>(&v), 2);
    }
}

// The median over the 20 ms blocks that are not silent of the tone's share of
// a block's energy: the few blocks where a frame was dropped or repeated to
// follow the device do not count.
double tone_share(const std::vector<int16_t> &s) {
    std::vector<double> shares;
    for (size_t i = 0; i + 320 <= s.size(); i += 320)
        if (zktest::rms(s.data() + i, 320) >= 1000)
            shares.push_back(zktest::tone_ratio(s.data() + i, 320, kToneHz, 16000));
    if (shares.empty()) return 0.0;
    std::nth_element(shares.begin(), shares.begin() + long(shares.size() / 2), shares.end());
    return shares[shares.size() / 2];
}

std::set<std::string> environment() {
    std::set<std::string> vars;
    for (char **e = environ; e && *e; ++e) vars.insert(*e);
    return vars;
}

// The environment the process was started with, taken before main(): no
// device has been opened yet, so nothing the device thread adds is in it,
// also after earlier cases of this binary opened the device.
const std::vector<std::string> g_given_environment = [] {
    std::vector<std::string> vars;
    for (char **e = environ; e && *e; ++e) vars.emplace_back(*e);
    return vars;
}();

std::vector<int16_t> read_raw(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(f)), {});
    std::vector<int16_t> s(b.size() / 2);
    std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}

struct SetUpCase {
    const char *name;
    bool force_null;    // the null device by configuration
    bool alsa_null;     // ALSA's default is the null device (capture from a tone file, playback to a file)
};

class MediaClock : public ::testing::TestWithParam<SetUpCase> {
protected:
    void SetUp() override {
        const std::string h = home();
        // The test must not write into a real user's ALSA configuration.
        ASSERT_NE(h.find("zktest"), std::string::npos) << "runs under tests/harness/testenv.sh";
        tone_ = h + "/tone.raw";
        played_ = h + "/played.raw";
        if (GetParam().alsa_null) {
            write_tone(tone_, 60);
            // ALSA reads this file instead of the system's configuration,
            // whose hooks would load plug-ins (PulseAudio's among them) that
            // have nothing to do with the test.
            const std::string conf = h + "/alsa.conf";
            std::ofstream rc(conf);
            rc << "pcm.!default {\n type asym\n"
                  " playback.pcm { type plug slave { pcm { type file slave.pcm { type null } file \""
               << played_
               << "\" format \"raw\" } format S16_LE rate 16000 channels 1 } }\n"
                  " capture.pcm { type plug slave { pcm { type file slave.pcm { type null } file \"/dev/null\""
                  " infile \""
               << tone_ << "\" format \"raw\" } format S16_LE rate 16000 channels 1 } }\n}\n";
            rc.close();
            setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
        }
        MediaConfig cfg;
        cfg.null_snd_dev = GetParam().force_null;
        ASSERT_EQ(subsys_init(cfg, RtpConfig{}, "127.0.0.1"), kOk);
        // As the engine has them: key tones and ring tones, playing, not connected.
        for (int i = 0; i < 18; ++i) {
            MediaPort *t = nullptr;
            ASSERT_EQ(tonegen_create("t", 8000, 1, 160, 16, true, &t), kOk);
            ASSERT_EQ(conf_add_port(t, nullptr), kOk);
            ASSERT_EQ(tonegen_play(t, {ToneDesc{int16_t(400 + 50 * i), 0, 200, 0, 0, 0}}, true), kOk);
            tones_.push_back(t);
        }
    }
    void TearDown() override {
        for (auto *t : tones_) port_destroy(t);
        subsys_destroy();
    }

    // Ticks over about `ms` of wall time.
    static uint64_t ticks_over(int ms) {
        const uint64_t t0 = bridge()->ticks();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return bridge()->ticks() - t0;
    }

    std::vector<MediaPort *> tones_;
    std::string tone_, played_;
};

}  // namespace

TEST_P(MediaClock, RunsOnlyWhileUsedAndNeverFasterThanRealTime) {
    const bool real = GetParam().alsa_null;
    EXPECT_EQ(snd_is_null(), !real);

    // Idle: no clock, no device.
    EXPECT_EQ(ticks_over(500), 0u) << "idle, nothing may tick";
    EXPECT_FALSE(snd_device_open());

    // A key tone in the speaker: the clock runs and the device opens.
    ASSERT_EQ(conf_connect(1, 0), kOk);
    if (real) {
        ASSERT_TRUE(zktest::wait_for([] { return snd_device_open(); }, std::chrono::seconds(20)));
    }
    ASSERT_TRUE(zktest::wait_for([] { return bridge()->ticks() > 5; }, std::chrono::seconds(20)));
    // 100 ticks are due in two seconds; a device that sets the pace gives thousands.
    const uint64_t n = ticks_over(2000);
    EXPECT_GE(n, 50u);
    EXPECT_LE(n, 150u);

    // Released: the clock stops with the last connection, the device soon after.
    ASSERT_EQ(conf_disconnect(1, 0), kOk);
    ASSERT_TRUE(zktest::wait_for([] { return !snd_device_open(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(zktest::wait_for([] { return ticks_over(100) == 0; }));   // the tick in flight
    EXPECT_EQ(ticks_over(500), 0u) << "idle again, nothing may tick";
}

INSTANTIATE_TEST_SUITE_P(SetUps, MediaClock,
                         ::testing::Values(SetUpCase{"NullDevice", true, false},
                                           SetUpCase{"AlsaNullDevice", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The device test loops the microphone into the speaker through our clock:
// the tone captured from the device reaches its playback whole, though the
// device runs ahead of real time.
class DeviceLoop : public MediaClock {};

TEST_P(DeviceLoop, MicrophoneReachesTheSpeaker) {
    ASSERT_EQ(conf_connect(0, 0), kOk);
    ASSERT_TRUE(zktest::wait_for([] { return snd_device_open(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(zktest::wait_for([] { return bridge()->ticks() > 100; }, std::chrono::seconds(20)));
    ASSERT_EQ(conf_disconnect(0, 0), kOk);
    ASSERT_TRUE(zktest::wait_for([] { return !snd_device_open(); }, std::chrono::seconds(20)));

    std::vector<int16_t> played = read_raw(played_);
    ASSERT_GT(played.size(), 16000u) << "at least a second was played";
    EXPECT_GT(tone_share(played), 0.8);
    size_t loud = 0;
    for (int16_t v : played) loud += std::abs(v) > 4000;
    EXPECT_GT(loud, 16000u / 4) << "the tone's peaks are there for more than a second";
}

INSTANTIATE_TEST_SUITE_P(SetUps, DeviceLoop, ::testing::Values(SetUpCase{"AlsaNullDevice", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The first key tone of a session opens the sound device on the engine's
// device thread while the program's other threads read the environment all
// the time (getenv, and tzset for every local time: Qt's dates, the news
// feed's parser). A variable added then makes the C library move the
// environment's array and free the old one under a reader, which crashes.
// The check runs in a process of its own, started with the environment the
// program has from its user, where nothing has opened the device yet. The
// engine adds what it needs to the environment before main(), while the
// process has its one thread; from the engine's start on (the program starts
// its SIP worker before the media) the environment stays as it is, so the
// child takes it before its set-up starts anything.
constexpr const char *kChildMark = "ZK_FIRST_OPENING_CHILD";
// Set by the engine, so never in a user's environment.
constexpr const char *kEngineVariable = "JACK_NO_START_SERVER";
// Set by the fixture's set-up; the child is given it, so that the set-up
// changes nothing there.
constexpr const char *kSetUpVariable = "ALSA_CONFIG_PATH";

bool named(const std::string &var, const char *name) {
    const size_t n = std::strlen(name);
    return var.compare(0, n, name) == 0 && var.size() > n && var[n] == '=';
}

int thread_count() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 8, "Threads:") == 0) return std::stoi(line.substr(8));
    return -1;
}

class FirstOpening : public MediaClock {
protected:
    void SetUp() override {
        // In the child, before anything of the engine has run.
        if (std::getenv(kChildMark)) {
            threads_ = thread_count();
            array_ = environ;
            given_ = environment();
        }
        MediaClock::SetUp();
    }

    int threads_ = 0;
    char **array_ = nullptr;
    std::set<std::string> given_;
};

TEST_P(FirstOpening, LeavesTheEnvironmentAlone) {
    if (std::getenv(kChildMark)) {
        ASSERT_EQ(threads_, 1) << "the environment was taken after a thread had started";
        ASSERT_EQ(conf_connect(1, 0), kOk);
        ASSERT_TRUE(zktest::wait_for([] { return snd_device_open(); }, std::chrono::seconds(20)));
        ASSERT_EQ(conf_disconnect(1, 0), kOk);
        const std::set<std::string> after = environment();
        for (const auto &v : after) EXPECT_TRUE(given_.count(v)) << "added after the engine's start: " << v;
        for (const auto &v : given_) EXPECT_TRUE(after.count(v)) << "removed after the engine's start: " << v;
        EXPECT_EQ(environ, array_) << "the environment's array was replaced, the old one freed under its readers";
        return;
    }
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const char *set_up = std::getenv(kSetUpVariable);
    ASSERT_NE(set_up, nullptr);
    // Not this process's environment now: earlier cases opened the device,
    // and a child given what that added would find it there already.
    std::vector<std::string> env;
    for (const auto &v : g_given_environment)
        if (!named(v, kEngineVariable) && !named(v, kSetUpVariable)) env.push_back(v);
    env.push_back(std::string(kSetUpVariable) + "=" + set_up);
    env.push_back(std::string(kChildMark) + "=1");
    std::vector<char *> envp;
    for (auto &v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    char *argv[] = {self.data(), const_cast<char *>(filter.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the first opening in a fresh process failed (its output is above), status " << status;
}

INSTANTIATE_TEST_SUITE_P(SetUps, FirstOpening, ::testing::Values(SetUpCase{"AlsaNullDevice", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });
