// Shared between the layer's sources only.
#pragma once

#include "obfuscation/obfuscation.h"

#include <mutex>

namespace obf::detail {

// Guards the user name and password copies of every entry: they are replaced
// on the thread that adds an account while other threads wrap and unwrap.
extern std::mutex table_mutex;

void log_line(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Under table_mutex.
size_t wrap_locked(const encrypt_entry &e, const uint8_t *msg, size_t len, uint8_t *out,
                   size_t out_cap);

}  // namespace obf::detail
