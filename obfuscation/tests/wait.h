// Waiting for a condition with a deadline, shared by the tests that run the
// real stack.
#pragma once

#include <chrono>
#include <thread>

namespace obftest {

template <class Pred>
bool wait_for(Pred pred, int ms = 30000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

}  // namespace obftest
