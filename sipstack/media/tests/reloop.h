// libre's loop on a thread of its own, as the SIP worker thread runs it.
#pragma once

extern "C" {
#include <re_types.h>
#include <re_main.h>
#include <re_mqueue.h>
#include <re_mem.h>
}


#include <thread>

namespace zktest {

class ReLoop {
public:
    ReLoop() {
        libre_init();
        mqueue_alloc(&mq_, [](int, void *, void *) { re_cancel(); }, nullptr);
        th_ = std::thread([] { re_main(nullptr); });
    }
    ~ReLoop() {
        mqueue_push(mq_, 0, nullptr);
        th_.join();
        mem_deref(mq_);
        libre_close();
    }
    // Runs `f` inside the loop's lock, as calls from other threads must.
    template <typename F> auto run(F f) {
        struct Leave {
            ~Leave() { re_thread_leave(); }
        };
        re_thread_enter();
        Leave leave;
        return f();
    }

private:
    struct mqueue *mq_ = nullptr;
    std::thread th_;
};

}  // namespace zktest
