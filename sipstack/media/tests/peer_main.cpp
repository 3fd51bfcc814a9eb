// A second instance of the stack in a process of its own (the stack is one
// per process), driven line by line over stdin; its events and answers go to
// stdout as lines.
//
//   start <addr>           -> "ready <sip port>" or "error <status>"
//   call <uri>             -> "called <call> <status>"
//   attach <call> <freq>   -> "attached <status>": a tone into the call, an ear on it
//   hears <freq>           -> "hears yes|no <ratio> <rms>": the tone came through
//   silent                 -> "silent yes|no <ratio> <rms>": nothing comes through
//   hold <call> | unhold <call> | dtmf <call> <digits> | hangup <call>
//                          -> "done <command> <status>"
//   quit                   -> stops the stack and exits 0
// Events: "incoming N", "state N NAME", "media N STATUS", "dtmf N D".
#include "stack_util.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

std::mutex g_out_mu;

void out(const std::string &line) {
    std::lock_guard<std::mutex> lk(g_out_mu);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main() {
    std::unique_ptr<zktest::CallAudio> audio;
    bool started = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        int call = -1;
        if (cmd == "start") {
            zktest::StackOptions o;
            in >> o.addr;
            o.auto_answer = true;
            o.on_line = out;
            sip::status_t st = zktest::stack_start(o);
            started = true;
            out(st ? "error " + std::to_string(st) : "ready " + std::to_string(sip::transport_local_port()));
        } else if (cmd == "call") {
            std::string uri;
            in >> uri;
            sip::status_t st = sip::call_make_call(0, uri, &call);
            out("called " + std::to_string(call) + " " + std::to_string(st));
        } else if (cmd == "attach") {
            int freq = 0;
            in >> call >> freq;
            audio = std::make_unique<zktest::CallAudio>();
            out("attached " + std::to_string(audio->attach(call, freq)));
        } else if (cmd == "hears" || cmd == "silent") {
            double freq = 0;
            in >> freq;
            const bool ok = audio && (cmd == "hears" ? audio->hears(freq) : audio->hears_nothing());
            out(cmd + " " + (ok ? "yes " : "no ") + (audio ? audio->last() : std::string()));
        } else if (cmd == "hold" || cmd == "unhold" || cmd == "dtmf" || cmd == "hangup") {
            std::string digits;
            in >> call >> digits;
            sip::status_t st = cmd == "hold"     ? sip::call_set_hold(call)
                               : cmd == "unhold" ? sip::call_reinvite(call, true)
                               : cmd == "dtmf"   ? sip::call_dial_dtmf(call, digits)
                                                 : sip::call_hangup(call);
            out("done " + cmd + " " + std::to_string(st));
        } else if (cmd == "quit") {
            break;
        } else {
            out("unknown " + cmd);
        }
    }
    audio.reset();
    if (started) zktest::stack_stop();
    out("bye");
    return 0;
}
