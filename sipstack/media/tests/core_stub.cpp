// The few functions of the signalling half that the media code calls, for
// test programs that link the media objects alone.
#include "sipstack/ua.h"

#include <cstdarg>
#include <cstdio>

namespace sip {

namespace {
Hooks g_hooks;
}

void set_hooks(const Hooks &h) { g_hooks = h; }
const Hooks &hooks() { return g_hooks; }

void log_write(int level, const char *sender, const char *fmt, ...) {
    if (level > 3) return;
    va_list ap;
    va_start(ap, fmt);
    std::fprintf(stderr, "%s  ", sender);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
    va_end(ap);
}

}  // namespace sip
