#include "peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace zktest {

Events *events = new Events();

bool wait_for(const std::function<bool()> &cond, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
}

int free_udp_port(const char *addr)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, addr, &sa.sin_addr);
    bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa));
    socklen_t len = sizeof(sa);
    getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    close(fd);
    return ntohs(sa.sin_port);
}

std::string temp_dir()
{
    const char *t = getenv("ZK_TEST_TMP");
    return t ? t : "/tmp";
}

std::string write_file(const std::string &name, const std::string &text)
{
    std::string path = temp_dir() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

bool Process::start(const std::vector<std::string> &argv, const std::string &log_path)
{
    pid_ = fork();
    if (pid_ < 0)
        return false;
    if (pid_ == 0) {
        // A group of its own, so that stop() reaches the workers a server
        // forks as well as the server itself.
        setpgid(0, 0);
        int fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        int nul = open("/dev/null", O_RDONLY);
        if (nul >= 0)
            dup2(nul, 0);
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return true;
}

bool Process::running()
{
    if (pid_ <= 0)
        return false;
    int st;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        pid_ = -1;
        return false;
    }
    return true;
}

int Process::wait_exit(int ms)
{
    wait_for([&] { return !running(); }, ms);
    return running() ? -1 : status_;
}

void Process::stop()
{
    if (pid_ <= 0)
        return;
    const pid_t group = pid_;
    kill(-group, SIGTERM);
    if (wait_exit(5000) < 0 && pid_ > 0) {
        kill(-group, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // Workers the server left behind when it went.
    kill(-group, SIGKILL);
    pid_ = -1;
}

std::vector<sip::InvState> Events::states_of(int call)
{
    std::lock_guard<std::mutex> lk(mu);
    std::vector<sip::InvState> out;
    for (auto &s : states)
        if (s.first == call)
            out.push_back(s.second);
    return out;
}

int Events::count_reg(int acc, int code)
{
    std::lock_guard<std::mutex> lk(mu);
    int n = 0;
    for (auto &r : reg)
        if (r.first == acc && r.second == code)
            ++n;
    return n;
}

bool Events::log_contains(const std::string &needle)
{
    std::lock_guard<std::mutex> lk(mu);
    for (auto &l : log)
        if (l.find(needle) != std::string::npos)
            return true;
    return false;
}

void Events::clear()
{
    std::lock_guard<std::mutex> lk(mu);
    states.clear();
    disconnect_status.clear();
    reg.clear();
    incoming.clear();
    media.clear();
    log.clear();
    tx.clear();
    rx.clear();
}

namespace {
void on_call_state(int call_id, const sip::CallEvent &)
{
    sip::CallInfo ci;
    sip::call_get_info(call_id, &ci);
    std::lock_guard<std::mutex> lk(events->mu);
    events->states.emplace_back(call_id, ci.state);
    if (ci.state == sip::InvState::Disconnected)
        events->disconnect_status.emplace_back(call_id, ci.last_status);
}
void on_incoming(int, int call_id, const sip::RxMsg &)
{
    std::lock_guard<std::mutex> lk(events->mu);
    events->incoming.push_back(call_id);
}
void on_media(int call_id)
{
    sip::CallInfo ci;
    sip::call_get_info(call_id, &ci);
    std::lock_guard<std::mutex> lk(events->mu);
    events->media.emplace_back(call_id, ci.media_status);
}
void on_reg(int acc_id)
{
    sip::AccInfo ai;
    int code = sip::acc_get_info(acc_id, &ai) == sip::kOk ? ai.status : 0;
    std::lock_guard<std::mutex> lk(events->mu);
    events->reg.emplace_back(acc_id, code);
}
void on_log(int, const char *data, int)
{
    std::lock_guard<std::mutex> lk(events->mu);
    events->log.emplace_back(data);
}
}  // namespace

sip::status_t start_stack(unsigned port, sip::UaConfig *ua_in, const sip::MediaConfig *media_in)
{
    sip::status_t st = sip::create();
    if (st)
        return st;
    sip::UaConfig ua;
    if (ua_in)
        ua = *ua_in;
    ua.cb.on_call_state = on_call_state;
    ua.cb.on_incoming_call = on_incoming;
    ua.cb.on_call_media_state = on_media;
    ua.cb.on_reg_state = on_reg;
    if (ua.user_agent.empty())
        ua.user_agent = "sipstack-test";
    sip::LogConfig log;
    log.cb = on_log;
    log.decor &= ~sip::kLogDecorNewline;
    sip::MediaConfig media;
    if (media_in)
        media = *media_in;
    media.null_snd_dev = true;
    st = sip::init(ua, log, media);
    if (st)
        return st;
    sip::TransportConfig tc;
    tc.port = port;
    int tp;
    st = sip::transport_create_udp(tc, &tp);
    if (st)
        return st;
    int acc;
    st = sip::acc_add_local(tp, true, &acc);
    if (st)
        return st;
    return sip::start();
}

void stop_stack()
{
    sip::destroy();
}

UdpPeer::UdpPeer(const char *addr, int timeout_s)
{
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, addr, &sa.sin_addr);
    bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa));
    socklen_t len = sizeof(sa);
    getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    port = ntohs(sa.sin_port);
    timeval tv{timeout_s, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
}

UdpPeer::~UdpPeer() { close(fd); }

void UdpPeer::send_to(int dport, const std::string &data)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(dport));
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&sa), sizeof(sa));
}

std::string UdpPeer::recv()
{
    std::string buf(65536, '\0');
    ssize_t n = ::recv(fd, &buf[0], buf.size(), 0);
    buf.resize(n > 0 ? size_t(n) : 0);
    return buf;
}

}  // namespace zktest
