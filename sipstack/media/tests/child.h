// Helpers of the tests that run the whole stack: child processes stopped by
// PID (SIPp, or a second instance of the stack talking over stdin/stdout),
// free UDP ports on a loopback address, and a port that tells whether a peer
// has bound its socket yet.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zktest {

// A UDP port that was free on `addr` a moment ago.
int free_udp_port(const char *addr);
// Whether some socket holds `addr`:`port` (binding it fails).
bool udp_port_taken(const char *addr, int port);

std::string temp_dir();

class Child {
public:
    ~Child() { stop(); }
    // With `piped`, the child's stdin and stdout are ours (see send/expect);
    // else both go to `log_path`. stderr always goes to `log_path`.
    bool start(const std::vector<std::string> &argv, const std::string &log_path, bool piped = false);
    bool running();
    // Waits for the child to end by itself; its exit status, or -1.
    int wait_exit(int ms);
    void stop();   // SIGTERM, then SIGKILL; by PID only
    pid_t pid() const { return pid_; }

    void send(const std::string &line);
    // Waits for a line starting with `prefix` (lines before it are dropped);
    // returns the rest of that line, or "<timeout>".
    std::string expect(const std::string &prefix, int ms = 20000);
    // Every line received so far that starts with `prefix` (not consumed).
    std::vector<std::string> seen(const std::string &prefix);
    void close_stdin();

private:
    void reader();
    pid_t pid_ = -1;
    int status_ = -1;
    int in_fd_ = -1, out_fd_ = -1;
    std::thread reader_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::string> lines_;
    std::vector<std::string> all_;
    bool eof_ = false;
};

}  // namespace zktest
