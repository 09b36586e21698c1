/*
 * Exercises the module lock in its three modes: switched off, a system mutex, or mutex callbacks
 * supplied by the application. The mode comes from the initialize arguments, and the normal order
 * of calls is Initialize, Create, Lock, Unlock, Destroy. Callbacks that count their calls in
 * static state reveal which mode did the work, and the fixture resets them before each test. Other
 * tests leave out a step, make locking fail, run several threads or read back the log lines.
 */
#include "app/pkcs11_lock.h"

#include "app/pkcs11_log.h"
#include "libsmartcard/sc_trace.h"
#include "testsupport/tempdir.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Callbacks over a std::mutex that count their calls; LockMutex can be made
// to fail.
struct Counted {
    // Static because PKCS#11 callbacks are plain functions without a context argument, and atomic
    // because several threads call them at once.
    static inline std::atomic<int> creates{0}, destroys{0}, locks{0}, unlocks{0};
    // Any value but CKR_OK makes lock() return it without taking the mutex or counting. It is not
    // atomic, so it may change only while no other thread uses the lock.
    static inline CK_RV lockResult = CKR_OK;
    static inline std::vector<std::string> order;

    static void reset()
    {
        creates = destroys = locks = unlocks = 0;
        lockResult = CKR_OK;
        order.clear();
    }
    // Ownership passes out through the pointer, and destroy() has to delete it as the same type.
    static CK_RV create(CK_VOID_PTR_PTR mutex)
    {
        ++creates;
        *mutex = new std::mutex;
        return CKR_OK;
    }
    static CK_RV destroy(CK_VOID_PTR mutex)
    {
        ++destroys;
        order.push_back("destroy");
        delete static_cast<std::mutex *>(mutex);
        return CKR_OK;
    }
    static CK_RV lock(CK_VOID_PTR mutex)
    {
        if (lockResult != CKR_OK)
            return lockResult;
        static_cast<std::mutex *>(mutex)->lock();
        // Counted only once the mutex is held.
        ++locks;
        return CKR_OK;
    }
    static CK_RV unlock(CK_VOID_PTR mutex)
    {
        ++unlocks;
        // The vector has no protection of its own, so it must be written before the mutex is
        // released below. The cap keeps it short in the threaded test, which unlocks thousands of
        // times.
        if (order.size() < 8)
            order.push_back("unlock");
        static_cast<std::mutex *>(mutex)->unlock();
        return CKR_OK;
    }
};

CK_C_INITIALIZE_ARGS callbacks(CK_FLAGS flags)
{
    return {Counted::create, Counted::destroy, Counted::lock, Counted::unlock, flags, nullptr};
}

class ModuleLock : public ::testing::Test {
protected:
    void SetUp() override { Counted::reset(); }
};

TEST_F(ModuleLock, ModesChosenFromTheArguments)
{
    const CK_C_INITIALIZE_ARGS none{};
    CK_C_INITIALIZE_ARGS os{};
    os.flags = CKF_OS_LOCKING_OK;
    const CK_C_INITIALIZE_ARGS all = callbacks(0);
    const CK_C_INITIALIZE_ARGS allAndOs = callbacks(CKF_OS_LOCKING_OK);
    // Two of the four callbacks are set. PKCS#11 wants all or none, so this must be refused.
    CK_C_INITIALIZE_ARGS partial{};
    partial.CreateMutex = Counted::create;
    partial.LockMutex = Counted::lock;
    // Null arguments switch locking off. Empty arguments leave it off too, but select the system
    // mode. When both the callbacks and CKF_OS_LOCKING_OK are given, the system mutex wins.
    const struct {
        const CK_C_INITIALIZE_ARGS *args;
        CK_RV rv;
        bool enabled, useSystem;
    } cases[] = {
        {nullptr, CKR_OK, false, false},
        {&none, CKR_OK, false, true},
        {&os, CKR_OK, true, true},
        {&all, CKR_OK, true, false},
        {&allAndOs, CKR_OK, true, true},
    };
    for (const auto &c : cases) {
        Pkcs11Lock lock;
        EXPECT_EQ(lock.Initialize(c.args), c.rv);
        EXPECT_EQ(lock.IsEnabled(), c.enabled);
        EXPECT_EQ(lock.UsesSystem(), c.useSystem);
        // With locking off these four calls still succeed, so callers need not ask for the mode
        // first.
        EXPECT_EQ(lock.Create(), CKR_OK);
        EXPECT_EQ(lock.Lock(), CKR_OK);
        EXPECT_EQ(lock.Unlock(), CKR_OK);
        EXPECT_EQ(lock.Destroy(), CKR_OK);
    }
    // Only the callback mode without CKF_OS_LOCKING_OK touched the callbacks.
    EXPECT_EQ(Counted::creates, 1);
    EXPECT_EQ(Counted::locks, 1);
    EXPECT_EQ(Counted::unlocks, 1);
    EXPECT_EQ(Counted::destroys, 1);

    Pkcs11Lock lock;
    ASSERT_EQ(lock.Initialize(&os), CKR_OK);
    // A refused Initialize leaves the earlier mode in force.
    EXPECT_EQ(lock.Initialize(&partial), CKR_ARGUMENTS_BAD);
    EXPECT_TRUE(lock.IsEnabled());
    EXPECT_TRUE(lock.UsesSystem());
}

TEST_F(ModuleLock, MissingMutexAndDestroyWhileLocked)
{
    const CK_C_INITIALIZE_ARGS all = callbacks(0);
    Pkcs11Lock lock;
    ASSERT_EQ(lock.Initialize(&all), CKR_OK);
    EXPECT_EQ(lock.Lock(), CKR_MUTEX_BAD);
    // The lock counts as taken although Lock reported CKR_MUTEX_BAD; the matching Unlock fails the
    // same way but clears the state.
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_EQ(lock.Unlock(), CKR_MUTEX_BAD);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_EQ(lock.Destroy(), CKR_MUTEX_BAD);

    ASSERT_EQ(lock.Create(), CKR_OK);
    ASSERT_EQ(lock.Lock(), CKR_OK);
    // Destroying a std::mutex that is still held is undefined behaviour, so Destroy has to unlock
    // first; the recorded order proves it.
    EXPECT_EQ(lock.Destroy(), CKR_OK);
    EXPECT_EQ(Counted::order, (std::vector<std::string>{"unlock", "destroy"}));
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_EQ(lock.Destroy(), CKR_MUTEX_BAD);
}

TEST_F(ModuleLock, AMemberDoesNotRunWhenTheLockFails)
{
    const CK_C_INITIALIZE_ARGS all = callbacks(0);
    Pkcs11Lock lock;
    ASSERT_EQ(lock.Initialize(&all), CKR_OK);
    ASSERT_EQ(lock.Create(), CKR_OK);
    Counted::lockResult = CKR_CANT_LOCK;
    bool ran = false;
    // The pattern for a locked member: take the guard, check its result, and do no work if the
    // lock was not obtained.
    const auto member = [&]() -> CK_RV {
        LockGuard guard(&lock);
        if (guard.Result() != CKR_OK)
            return guard.Result();
        ran = true;
        return CKR_OK;
    };
    EXPECT_EQ(member(), CKR_CANT_LOCK);
    EXPECT_FALSE(ran);
    EXPECT_EQ(Counted::unlocks, 0);  // what was not taken is not released
    Counted::lockResult = CKR_OK;
    EXPECT_EQ(member(), CKR_OK);
    EXPECT_TRUE(ran);
    EXPECT_EQ(Counted::unlocks, 1);
    // A guard without a lock reports success, so the same pattern works where there is no lock.
    LockGuard none(nullptr);
    EXPECT_EQ(none.Result(), CKR_OK);

    // An exception leaving the member releases the lock on its way out.
    EXPECT_THROW(
        {
            LockGuard guard(&lock);
            throw std::runtime_error("member failed");
        },
        std::runtime_error);
    // One unlock comes from the member that ran and one from the exception.
    EXPECT_EQ(Counted::unlocks, 2);
    EXPECT_FALSE(lock.IsLocked());
}

// Splits the increment into a read and a write with a yield between them, so that updates would be
// lost if two threads got in together. The ASSERT leaves only this function, not the test.
void raise(Pkcs11Lock &lock, long &counter, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        LockGuard guard(&lock);
        ASSERT_EQ(guard.Result(), CKR_OK);
        const long seen = counter;
        std::this_thread::yield();
        counter = seen + 1;
    }
}

TEST_F(ModuleLock, FourThreadsRaiseACounterExactly)
{
    constexpr int kRounds = 2000;
    CK_C_INITIALIZE_ARGS os{};
    os.flags = CKF_OS_LOCKING_OK;
    const CK_C_INITIALIZE_ARGS all = callbacks(0);
    // The cast gives both pointers the same type, which the braced list needs.
    for (const CK_C_INITIALIZE_ARGS *args : {static_cast<const CK_C_INITIALIZE_ARGS *>(&os), &all}) {
        Counted::reset();
        Pkcs11Lock lock;
        ASSERT_EQ(lock.Initialize(args), CKR_OK);
        ASSERT_EQ(lock.Create(), CKR_OK);
        long counter = 0;
        std::vector<std::thread> threads;
        // std::thread copies its arguments, so the shared lock and counter go in by std::ref.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(raise, std::ref(lock), std::ref(counter), kRounds);
        for (auto &thread : threads)
            thread.join();
        EXPECT_EQ(counter, 4 * kRounds);
        ASSERT_EQ(lock.Destroy(), CKR_OK);
        // The callback mode takes the lock 4 * 2000 = 8000 times; the system mode must not touch
        // the callbacks at all.
        const int expected = args == &all ? 4 * kRounds : 0;
        EXPECT_EQ(Counted::locks, expected);
        EXPECT_EQ(Counted::unlocks, expected);
        EXPECT_EQ(Counted::creates, args == &all ? 1 : 0);
        EXPECT_EQ(Counted::destroys, args == &all ? 1 : 0);
    }
}

TEST_F(ModuleLock, SystemMutexIsRecursiveForItsOwner)
{
    CK_C_INITIALIZE_ARGS os{};
    os.flags = CKF_OS_LOCKING_OK;
    Pkcs11Lock lock;
    ASSERT_EQ(lock.Initialize(&os), CKR_OK);
    ASSERT_EQ(lock.Create(), CKR_OK);
    ASSERT_EQ(lock.Lock(), CKR_OK);
    // A mutex that is not recursive would block its own thread here.
    ASSERT_EQ(lock.Lock(), CKR_OK);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        LockGuard guard(&lock);
        entered = true;
    });
    EXPECT_EQ(lock.Unlock(), CKR_OK);
    // One of two levels is still held, so the other thread has to wait. The pause gives it time to
    // enter if it could, and a slow start cannot fail the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered);
    // The last level must go before the join, or both threads would wait forever.
    EXPECT_EQ(lock.Unlock(), CKR_OK);
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(lock.Destroy(), CKR_OK);
}

TEST_F(ModuleLock, LockLinesAroundACall)
{
    orvalis::test::TempDir dir;
    const std::string file = dir.file("lock.log").string();
    ASSERT_EQ(setCardTraceFile(file.c_str()), 0);
    Pkcs11Log log("PKCS#11: ");
    log.SetEnabled(true);
    CK_C_INITIALIZE_ARGS os{};
    os.flags = CKF_OS_LOCKING_OK;
    Pkcs11Lock lock;
    // The second argument is the number that appears as "ID: 0" in the lines below.
    lock.SetLog(&log, 0);
    lock.Initialize(&os);
    lock.Create();
    {
        LockGuard guard(&lock);
        log.Call("C_GetSlotList", Pkcs11Log::Inside, CKR_OK, nullptr);
    }
    // The guard's scope has ended, so its unlock lines are already written. Detaching the log now
    // keeps Destroy out of the file.
    lock.SetLog(nullptr, 0);
    lock.Destroy();
    stopCardTrace();

    std::vector<std::string> lines;
    std::ifstream in(file);
    // Cuts off the prefix up to "]: ", leaving the text that the log was given.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(line.find("]: ") + 3));
    const std::string state = ", enabled: true, useSystem: true, locked: ";
    // One line for Initialize, two each for Create, Lock and Unlock, and one for the call inside:
    // 8. The ASSERT protects the indexing that follows.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].rfind("PKCS#11: Pkcs11Lock::Initialize() [inside]   <CKR_OK> ID: 0 (0x", 0), 0u);
    EXPECT_NE(lines[0].find(state + "false"), std::string::npos);
    EXPECT_EQ(lines[1].rfind("PKCS#11: Pkcs11Lock::Create() [starting] <CKR_OK> ID: 0", 0), 0u);
    EXPECT_EQ(lines[2].rfind("PKCS#11: Pkcs11Lock::Create() [complete] <CKR_OK>", 0), 0u);
    EXPECT_EQ(lines[3].rfind("PKCS#11: Pkcs11Lock::Lock() [starting] <CKR_OK>", 0), 0u);
    EXPECT_NE(lines[3].find(state + "false"), std::string::npos);
    EXPECT_EQ(lines[4].rfind("PKCS#11: Pkcs11Lock::Lock() [complete] <CKR_OK>", 0), 0u);
    EXPECT_NE(lines[4].find(state + "true"), std::string::npos);
    EXPECT_EQ(lines[5], "PKCS#11: C_GetSlotList() [inside]   <CKR_OK>");
    EXPECT_EQ(lines[6].rfind("PKCS#11: Pkcs11Lock::Unlock() [starting] <CKR_OK>", 0), 0u);
    EXPECT_EQ(lines[7].rfind("PKCS#11: Pkcs11Lock::Unlock() [complete] <CKR_OK>", 0), 0u);
}

TEST_F(ModuleLock, ReinitialisingReleasesTheOldModesMutex)
{
    const CK_C_INITIALIZE_ARGS all = callbacks(0);
    CK_C_INITIALIZE_ARGS os{};
    os.flags = CKF_OS_LOCKING_OK;
    Pkcs11Lock lock;
    ASSERT_EQ(lock.Initialize(&all), CKR_OK);
    ASSERT_EQ(lock.Create(), CKR_OK);
    // The mutex came from the old callbacks, so it must go back through them before the mode
    // changes.
    ASSERT_EQ(lock.Initialize(&os), CKR_OK);
    EXPECT_EQ(Counted::destroys, 1);
    // The new mode starts without a mutex, and Create is needed again before Lock can work.
    EXPECT_EQ(lock.Lock(), CKR_MUTEX_BAD);
    ASSERT_EQ(lock.Create(), CKR_OK);
    ASSERT_EQ(lock.Initialize(&all), CKR_OK);
    // Here the system mutex must not reach the callbacks, which would treat it as a std::mutex;
    // the count of 0 shows that it did not.
    EXPECT_EQ(lock.Lock(), CKR_MUTEX_BAD);
    EXPECT_EQ(Counted::locks, 0);
}

}  // namespace
