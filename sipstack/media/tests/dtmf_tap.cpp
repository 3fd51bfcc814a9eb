// Reaches the stream of a call inside the stack to hear its telephone events.
#include "src/core.h"

#include "stack_util.h"

namespace zktest {

void record_dtmf(int call, char digit);

namespace {
void on_digit(sip::media::CallStream *, char digit, void *arg) {
    record_dtmf(static_cast<int>(reinterpret_cast<intptr_t>(arg)), digit);
}
}  // namespace

bool tap_dtmf(int call) {
    using namespace sip::detail;
    Lock lk;
    if (!g || call < 0 || call >= sip::kMaxCalls || !g->calls[call] || !g->calls[call]->stream) return false;
    sip::media::stream_set_dtmf_handler(g->calls[call]->stream, on_digit,
                                        reinterpret_cast<void *>(static_cast<intptr_t>(call)));
    return true;
}

}  // namespace zktest
