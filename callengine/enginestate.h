// Process-wide state of the engine, shared by its translation units.
#pragma once

#include "callmanager.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace engine
{

extern EngineConfig g_config;
extern std::atomic<CallManager *> g_manager;
extern std::atomic<int> g_currentCall;
// An account whose un-REGISTER is under way; its answers are not reported.
extern std::atomic<int> g_unregisteringAcc;
// Guards the ring and ring-back ports and slots: the SIP thread stops rings
// while the GUI thread may be tearing the generators down.
extern std::mutex g_ringLock;
extern bool g_nullSound;
extern const char *const kSender;

} // namespace engine
