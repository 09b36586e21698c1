#include "src/quenzellibs/abs_thread.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <exception>

namespace QUENZELLIBS {

Abs_Thread *Abs_Thread::start(void *arg, Function function, int detach, int, int) {
    auto *record = new Abs_Thread(arg, function, detach != -1);
    pthread_attr_t attr;
    pthread_t thread;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        // The thread's resources go when it ends; nobody joins it.
        started = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
                  pthread_create(&thread, &attr, &Abs_Thread::run, record) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) {
        delete record;
        throw abs_thread_exception("blad tworzenia watku");
    }
    // The thread waits for its start semaphore, so it cannot have cleared this yet.
    std::atomic_ref<std::uintptr_t>(record->handle).store(static_cast<std::uintptr_t>(thread));
    return record;
}

void *Abs_Thread::run(void *p) {
    auto *record = static_cast<Abs_Thread *>(p);
    record->threadId = static_cast<std::uint32_t>(::gettid());
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    bool released = false;
    try {
        record->startSemaphore.waitEqual(1, 0);
        released = true;
        record->function(record->arg);
    } catch (const std::exception &) {
    }
    if (!released) return nullptr;  // the wait itself failed: the record stays to its creator
    try {
        record->startSemaphore.decrease();
        std::atomic_ref<std::uintptr_t>(record->handle).store(0);
        if (record->selfDeleting) {
            record->startSemaphore.close();
            delete record;
        }
    } catch (const std::exception &) {
    }
    return nullptr;
}

}  // namespace QUENZELLIBS
