// Helpers of the SIP layer's tests: the stack under test on loopback, peer
// processes stopped by PID, and waiting for conditions with a deadline.
#pragma once

#include "sipstack/ua.h"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zktest {

// Polls `cond` until it holds or `ms` have passed (generous by default).
bool wait_for(const std::function<bool()> &cond, int ms = 20000);

// A UDP port that was free on `addr` a moment ago.
int free_udp_port(const char *addr);

std::string temp_dir();
std::string write_file(const std::string &name, const std::string &text);

// A test's own UDP socket on a free port of `addr`, for talking to the stack
// by hand; receives time out after `timeout_s`.
struct UdpPeer {
    int fd = -1;
    int port = 0;
    explicit UdpPeer(const char *addr = "127.0.0.1", int timeout_s = 10);
    ~UdpPeer();
    UdpPeer(const UdpPeer &) = delete;
    UdpPeer &operator=(const UdpPeer &) = delete;
    void send_to(int dport, const std::string &data);   // to 127.0.0.1:dport
    std::string recv();                                  // "" on timeout
};

class Process {
public:
    ~Process() { stop(); }
    bool start(const std::vector<std::string> &argv, const std::string &log_path);
    bool running();
    // Waits for the process to end by itself; returns its exit status or -1.
    int wait_exit(int ms);
    void stop();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// What the stack reported through its callbacks, in order.
struct Events {
    std::mutex mu;
    std::vector<std::pair<int, sip::InvState>> states;
    std::vector<std::pair<int, int>> disconnect_status;   // call id, last status at DISCONNECTED
    std::vector<std::pair<int, int>> reg;        // acc id, status code
    std::vector<int> incoming;
    std::vector<std::pair<int, sip::MediaStatus>> media;
    std::vector<std::string> log;
    std::vector<std::string> tx, rx;

    std::vector<sip::InvState> states_of(int call);
    int count_reg(int acc, int code);
    bool log_contains(const std::string &needle);
    void clear();
};
extern Events *events;

// Creates, initialises and starts the stack with a UDP transport on
// 127.0.0.1 (port 0) and the local account; records every callback. The
// media configuration is the default one with the null sound device unless
// one is given.
sip::status_t start_stack(unsigned port = 0, sip::UaConfig *ua = nullptr, const sip::MediaConfig *media = nullptr);
void stop_stack();

}  // namespace zktest
