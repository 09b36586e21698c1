#pragma once

// Worker threads of the portable layer: a thread is started held and runs its
// function once its start semaphore reaches 1.

#include <cstdint>

#include "src/quenzellibs/abs_sync.h"

namespace QUENZELLIBS {

class Abs_Thread {
public:
    using Function = void (*)(void *);

    // Starts a held thread for `function(arg)`; a `detach` other than -1 makes
    // the record free itself when the function has returned. The last two
    // values are not used. Throws abs_thread_exception when no thread starts.
    static Abs_Thread *start(void *arg, Function function, int detach, int, int);

    Abs_Thread(const Abs_Thread &) = delete;
    Abs_Thread &operator=(const Abs_Thread &) = delete;

    // Non-zero while the thread function has not returned.
    std::uintptr_t handle = 0;
    void *arg;
    Function function;
    Abs_Semaphore startSemaphore{0, 1, 0};
    bool selfDeleting;
    std::uint32_t threadId = 0;

private:
    Abs_Thread(void *a, Function f, bool del) : arg(a), function(f), selfDeleting(del) {}
    static void *run(void *record);
};

}  // namespace QUENZELLIBS
