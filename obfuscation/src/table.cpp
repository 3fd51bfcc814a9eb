#include "internal.h"

#include <cstdarg>
#include <cstdio>

namespace obf {

encrypt_entry encrypt_table[kEntries];
std::atomic<uint8_t> encrypt_current{0};

namespace detail {

std::mutex table_mutex;
static std::atomic<LogSink> log_sink{nullptr};

void log_line(int level, const char *fmt, ...)
{
    LogSink sink = log_sink.load();
    if (!sink)
        return;
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    sink(level, "pjsua_core.c", text);
}

}  // namespace detail

void set_log_sink(LogSink sink)
{
    detail::log_sink.store(sink);
}

void table_reset()
{
    std::lock_guard<std::mutex> lock(detail::table_mutex);
    for (int k = 0; k < kEntries; ++k) {
        encrypt_entry &e = encrypt_table[k];
        e.user.clear();
        e.password.clear();
        e.tx_key = 0;
        e.rx_key = 0;
        e.enabled = 0;
        e.index = k;
    }
    encrypt_current = 0;
}

void table_fill(int acc_id, std::string_view user, std::string_view password, int encrypt_flag)
{
    if (acc_id < 0 || acc_id >= kEntries)
        return;
    std::lock_guard<std::mutex> lock(detail::table_mutex);
    encrypt_entry &e = encrypt_table[acc_id];
    e.user.assign(user);
    e.password.assign(password);
    e.enabled = encrypt_flag;
}

void encrypt_set_enabled(int acc_id, bool on)
{
    if (acc_id >= 0 && acc_id < kEntries)
        encrypt_table[acc_id].enabled = on ? 1 : 0;
}

bool encrypt_get_enabled(int acc_id)
{
    return acc_id >= 0 && acc_id < kEntries && encrypt_table[acc_id].enabled == 1;
}

EntrySnapshot entry_snapshot(int acc_id)
{
    EntrySnapshot s;
    if (acc_id < 0 || acc_id >= kEntries)
        return s;
    std::lock_guard<std::mutex> lock(detail::table_mutex);
    const encrypt_entry &e = encrypt_table[acc_id];
    s.user = e.user;
    s.password = e.password;
    s.tx_key = e.tx_key;
    s.rx_key = e.rx_key;
    s.index = e.index;
    s.enabled = e.enabled;
    return s;
}

}  // namespace obf
