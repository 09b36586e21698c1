/*
 * Exercises the mutex, semaphore and thread wrappers with real threads and real time. Failed mutex
 * calls are compared by exception text through thrownText. The semaphore cases cover its bounds,
 * its wait modes and a time limit that restarts on each change. The thread cases start a job that
 * is held until startSemaphore is posted, then look at who frees the record.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "src/quenzellibs/abs_sync.h"
#include "src/quenzellibs/abs_thread.h"

using namespace QUENZELLIBS;
using namespace std::chrono_literals;

namespace {

template <class F>
std::string thrownText(F &&f) {
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(nothing thrown)";
}

}  // namespace

TEST(AbsMutex, NotInitiatedAndForeignUnlockFail) {
    Abs_Mutex none(false);
    EXPECT_EQ(thrownText([&] { none.lock(); }), "Abs_Mutex::lock. Mutex lock failed - not initiated.");
    EXPECT_EQ(thrownText([&] { none.unlock(); }), "Abs_Mutex::unlock(). Mutex unlock failed - not initiated.");

    Abs_Mutex m(true);
    m.lock();
    m.lock();  // the owner may take it again
    std::string foreign;
    // Joined at once, so foreign is written before it is read. The failed unlock must leave the
    // owner's two holds in place: the next two unlocks succeed and the third fails.
    std::thread([&] { foreign = thrownText([&] { m.unlock(); }); }).join();
    EXPECT_EQ(foreign, "Abs_Mutex::unlock(). Mutex unlock failed.");
    m.unlock();
    m.unlock();
    EXPECT_EQ(thrownText([&] { m.unlock(); }), "Abs_Mutex::unlock(). Mutex unlock failed.");

    Abs_Mutex moved(std::move(m));
    EXPECT_FALSE(m.initiated());
    EXPECT_TRUE(moved.initiated());
    moved.lock();
    moved.unlock();
}

TEST(AbsMutex, ExcludesOtherThreads) {
    Abs_Mutex m(true);
    // Not atomic, so updates could be lost without exclusion; 2 threads of 20000 steps give 40000.
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            m.lock();
            ++counter;
            m.unlock();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}

TEST(AbsSemaphore, BoundsAndWaitModes) {
    // Lower bound 0, upper bound 2, start 0: the decrease stays at 0 and the third post stays at
    // 2. A bound of -1, as below, means none on that side.
    Abs_Semaphore s(0, 2, 0);
    s.decrease();
    EXPECT_EQ(s.count(), 0);
    s.post();
    s.post();
    s.post();
    EXPECT_EQ(s.count(), 2);
    // The condition holds already: no wait.
    EXPECT_EQ(s.wait(2, 1, 1), 0);
    EXPECT_EQ(s.wait(5, 2, 1), 0);
    // Mode 2 is satisfied below the target, mode 1 only at it.
    EXPECT_EQ(s.wait(3, 1, 1), 1);

    Abs_Semaphore open(-1, -1, 0);
    for (int i = 0; i < 3; ++i) open.decrease();
    EXPECT_EQ(open.count(), -3);
}

TEST(AbsSemaphore, WaitWakesOnChangeAndStepLimitIsPerStep) {
    Abs_Semaphore s(0, -1, 3);
    std::thread t([&] {
        // Three steps of 400 ms take the count through 3, 2, 1, 0; the whole 1200 ms exceeds the 1
        // s limit, which each change starts anew.
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(400ms);
            s.decrease();
        }
    });
    const auto begin = std::chrono::steady_clock::now();
    // Each step is under 1 s although the whole wait takes about 1.2 s.
    EXPECT_EQ(s.waitEqual(0, 1), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 1100ms);
    t.join();

    // A step that passes without change ends the wait.
    const auto before = std::chrono::steady_clock::now();
    // The count is 0, not below -1, and nothing changes it, so the 1 s limit ends the wait with 1.
    EXPECT_EQ(s.wait(-1, 2, 1), 1);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_GE(took, 950ms);
    EXPECT_LT(took, 3s);
}

namespace {

struct Job {
    std::atomic<bool> ran{false};
    bool shouldThrow = false;
};

void jobFunction(void *p) {
    auto *job = static_cast<Job *>(p);
    job->ran = true;
    if (job->shouldThrow) throw std::runtime_error("failed job");
}

}  // namespace

TEST(AbsThread, HeldUntilPostedAndKeptRecord) {
    Job job;
    job.shouldThrow = true;  // ends the thread normally all the same
    Abs_Thread *t = Abs_Thread::start(&job, &jobFunction, -1, -1, -1);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(job.ran);
    EXPECT_FALSE(t->selfDeleting);
    t->startSemaphore.post();
    // Waits about 2 s at most for the thread to clear handle. Another thread writes that field,
    // hence atomic_ref.
    for (int i = 0; i < 200 && std::atomic_ref<std::uintptr_t>(t->handle).load() != 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(job.ran);
    EXPECT_EQ(std::atomic_ref<std::uintptr_t>(t->handle).load(), 0u);
    EXPECT_EQ(t->startSemaphore.count(), 0);
    EXPECT_NE(t->threadId, 0u);
    delete t;
}

TEST(AbsThread, DetachedRecordFreesItself) {
    // AddressSanitizer's leak check at exit shows a record left behind.
    for (bool fails : {false, true}) {
        Job job;
        job.shouldThrow = fails;
        // A third argument of 0 makes the record delete itself; -1 above leaves that to the
        // caller. Read t only before the post, as afterwards it may be gone.
        Abs_Thread *t = Abs_Thread::start(&job, &jobFunction, 0, -1, -1);
        EXPECT_TRUE(t->selfDeleting);
        t->startSemaphore.post();
        for (int i = 0; i < 200 && !job.ran; ++i) std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(job.ran);
    }
    std::this_thread::sleep_for(100ms);
}
