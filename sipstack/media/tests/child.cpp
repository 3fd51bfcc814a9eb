#include "child.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zktest {

namespace {
bool bind_udp(const char *addr, int port, int *fd_out) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, addr, &sa.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        close(fd);
        return false;
    }
    *fd_out = fd;
    return true;
}
}  // namespace

int free_udp_port(const char *addr) {
    int fd;
    if (!bind_udp(addr, 0, &fd)) return -1;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    close(fd);
    return ntohs(sa.sin_port);
}

bool udp_port_taken(const char *addr, int port) {
    int fd;
    if (bind_udp(addr, port, &fd)) {
        close(fd);
        return false;
    }
    return errno == EADDRINUSE;
}

std::string temp_dir() {
    const char *t = getenv("ZK_TEST_TMP");
    if (t && *t) return t;
    t = getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

bool Child::start(const std::vector<std::string> &argv, const std::string &log_path, bool piped) {
    int to_child[2] = {-1, -1}, from_child[2] = {-1, -1};
    if (piped && (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (piped) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
        } else {
            int nul = open("/dev/null", O_RDONLY);
            if (nul >= 0) dup2(nul, 0);
            if (log >= 0) dup2(log, 1);
        }
        if (log >= 0) dup2(log, 2);
        std::vector<char *> args;
        for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (piped) {
        close(to_child[0]);
        close(from_child[1]);
        in_fd_ = to_child[1];
        out_fd_ = from_child[0];
        reader_ = std::thread([this] { reader(); });
    }
    return true;
}

void Child::reader() {
    std::string buf;
    char chunk[512];
    for (;;) {
        ssize_t n = read(out_fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buf.append(chunk, static_cast<size_t>(n));
        size_t nl;
        while ((nl = buf.find('\n')) != std::string::npos) {
            std::lock_guard<std::mutex> lk(mu_);
            lines_.push_back(buf.substr(0, nl));
            all_.push_back(lines_.back());
            buf.erase(0, nl + 1);
            cv_.notify_all();
        }
    }
    std::lock_guard<std::mutex> lk(mu_);
    eof_ = true;
    cv_.notify_all();
}

bool Child::running() {
    if (pid_ <= 0) return false;
    int st;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        pid_ = -1;
        return false;
    }
    return true;
}

int Child::wait_exit(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return running() ? -1 : status_;
}

void Child::stop() {
    close_stdin();
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        if (wait_exit(5000) < 0 && pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    if (reader_.joinable()) reader_.join();
    if (out_fd_ >= 0) close(out_fd_);
    out_fd_ = -1;
}

void Child::close_stdin() {
    if (in_fd_ >= 0) close(in_fd_);
    in_fd_ = -1;
}

void Child::send(const std::string &line) {
    if (in_fd_ < 0) return;
    std::string l = line + "\n";
    const char *p = l.data();
    size_t left = l.size();
    while (left > 0) {
        ssize_t n = write(in_fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

std::string Child::expect(const std::string &prefix, int ms) {
    std::unique_lock<std::mutex> lk(mu_);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        while (!lines_.empty()) {
            std::string l = std::move(lines_.front());
            lines_.pop_front();
            if (l.compare(0, prefix.size(), prefix) == 0) return l.substr(prefix.size());
        }
        if (eof_ || cv_.wait_until(lk, end) == std::cv_status::timeout) {
            if (lines_.empty()) return "<timeout>";
        }
    }
}

std::vector<std::string> Child::seen(const std::string &prefix) {
    std::lock_guard<std::mutex> lk(mu_);
    std::vector<std::string> out;
    for (auto &l : all_)
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l.substr(prefix.size()));
    return out;
}

}  // namespace zktest
