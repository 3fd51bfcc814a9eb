// The whole stack under test: started on one loopback address with the null
// sound device, its callbacks written down as lines ("state 0 CONFIRMED",
// "media 0 1", "incoming 0", "dtmf 0 5"), and a tone and an ear on the bridge
// for one call.
#pragma once

#include "audio_util.h"

#include "sipstack/ua.h"

#include <string>
#include <vector>

namespace zktest {

struct StackOptions {
    std::string addr = "127.0.0.1";   // SIP and RTP bind here
    bool auto_answer = false;          // answer every incoming call with 200
    void (*on_line)(const std::string &line) = nullptr;   // each event line as it happens
};

sip::status_t stack_start(const StackOptions &opt);
void stack_stop();

// Event lines so far.
std::vector<std::string> stack_events();
// Waits until a line equal to `line` was recorded.
bool wait_event(const std::string &line, int ms = 20000);
// The digits received on `call` as telephone events, in order.
std::string dtmf_received(int call);

// Turns telephone events of the call's stream into "dtmf" lines. Internal:
// the engine has no use for received digits, so the stack does not pass them up.
bool tap_dtmf(int call);

// A looping tone into a call and an ear on what the call receives.
class CallAudio {
public:
    ~CallAudio() { detach(); }
    sip::status_t attach(int call, int freq);
    void detach();
    // Waits for the tone `freq`, clear and loud, or for lasting silence
    // (see Listener); `last()` tells what the last window held.
    bool hears(double freq) { return listen_.tone(freq, 0.7, 1500); }
    bool hears_nothing() { return listen_.silence(100); }
    std::string last() const;

private:
    sip::MediaPort *tone_ = nullptr;
    int tone_slot_ = sip::kInvalidId, ear_slot_ = sip::kInvalidId;
    SinkPort ear_;
    Listener listen_{ear_};
};

}  // namespace zktest
