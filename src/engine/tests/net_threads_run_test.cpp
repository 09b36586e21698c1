/*
 * Tests when the download threads wait, start and stop, using a replaceable clock, a lock held by
 * another process and addresses where no server answers. The fixture gives each test a fresh
 * directory, but the stop state and the set of running threads belong to the whole process. The
 * test that ends with the stop therefore has to come last, since no download starts after it. That
 * test starts threads through the authentication calls of a context and then calls the start
 * functions directly with a second profile.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "libutils/src/vidid.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/base/tests/lock_holder.h"
#include "src/core/orvclock.h"
#include "src/stores/dbmanager.h"
#include "src/engine/net_threads.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

using namespace std::chrono_literals;

// Atomic because the waiting thread reads it through fakeClock while the test thread changes it.
std::atomic<std::int64_t> fakeNow{0};
std::int64_t fakeClock() { return fakeNow; }

// Polls `done` for at most five seconds.
template <class Condition>
bool eventually(Condition done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
}

class DownloadThreads : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
    }

    orvalis::test::TempDir root;
};

// Runs before the test that stops the downloads for good.
TEST_F(DownloadThreads, AWaitEndsAtItsTimeOnTheEngineClock) {
    fakeNow = 100;
    orvSetClock(fakeClock);
    // A target equal to the present time counts as reached, so this returns true with the clock
    // standing still.
    EXPECT_TRUE(waitForDownloadTime(100));
    auto waiting = std::async(std::launch::async, [] { return waitForDownloadTime(200, 5ms); });
    // Fifty real milliseconds leave room for several 5 ms polls, yet the engine clock still stands
    // at 100, so the wait for 200 must go on.
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    fakeNow = 200;
    EXPECT_TRUE(waiting.get());
    // Later tests must not run on the frozen value of fakeNow.
    orvSetClock(nullptr);
}

TEST_F(DownloadThreads, TheFolderWaitsForTheLockOfAnotherProcess) {
    const std::string folder = root.file("db/cache/CRL__x").string();
    ASSERT_TRUE(prepareDownloadDirectory(folder)) << "made with its parents";
    LockHolder holder(folder + "/semaphore.lck", true);
    // Waits until the holder reports its lock; otherwise the call below could get in first and
    // would not be held up.
    ASSERT_TRUE(holder.reported('i', 5s));
    auto preparing = std::async(std::launch::async, [&] { return prepareDownloadDirectory(folder); });
    EXPECT_EQ(preparing.wait_for(300ms), std::future_status::timeout);
    holder.release();
    EXPECT_TRUE(preparing.get());
    EXPECT_TRUE(holder.reported('o', 5s));

    // A regular file stands where the parent folder would be, so the directory cannot be made and
    // the result is false.
    orvalis::test::writeFile(root.file("plain"), std::string("x"));
    EXPECT_FALSE(prepareDownloadDirectory(root.file("plain/sub").string()));
}

TEST_F(DownloadThreads, OneThreadPerFolderOfAServerWithAPeriodUntilTheStop) {
    const auto db = root.file("db");
    {
        DbConfig config;
        config.setParam("dbtype", "orvalis");
        config.setParam("db", db.string());
        DbManager manager(config);
        ASSERT_EQ(manager.createDb(), 1);
    }
    std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
    profile->dbConfig->setParam("dbtype", "orvalis");
    profile->dbConfig->setParam("db", db.string());
    // Two threads are due from these four entries. The first two addresses differ in ':' and '?',
    // both replaced by '_', so they share one CRL folder and one thread; the third has period 0
    // and gets none; the fourth adds the certificate thread.
    const struct {
        const char *name, *url;
        std::int32_t type, period;
    } servers[] = {
        // Loopback ports nobody listens on: the passes reach no server.
        {"crl", "http://127.0.0.1:1/a:b", 2, 3600},
        {"crl-same-folder", "http://127.0.0.1:1/a?b", 2, 60},
        {"crt-no-period", "dc://127.0.0.1:2", 1, 0},
        {"crt", "dc://127.0.0.1:1", 1, 18000},
    };
    for (const auto &s : servers) {
        ServerEntry entry;
        entry.name = s.name;
        entry.url = s.url;
        entry.type = s.type;
        entry.periodSeconds = s.period;
        profile->addSrv(entry);
    }
    ORVctx *ctx = nullptr;
    ASSERT_EQ(orvInitEx(&ctx, profile.release()), ORV_OK);
    ASSERT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
    EXPECT_EQ(runningDownloadThreads(), 0) << "option 41 is off";
    ASSERT_EQ(orvSetOption(ctx, ORVOPT_BACKGROUND_DOWNLOADS, 1), ORV_OK);
    ASSERT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
    EXPECT_EQ(runningDownloadThreads(), 2);
    ASSERT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
    EXPECT_EQ(runningDownloadThreads(), 2) << "no second thread for a folder";

    const std::filesystem::path crlFolder = downloadCacheDirectory(db.string(), kDownloadCrls, servers[0].url);
    const std::filesystem::path crtFolder = downloadCacheDirectory(db.string(), kDownloadCertificates, servers[3].url);
    EXPECT_TRUE(eventually([&] { return std::filesystem::is_directory(crlFolder); }));
    EXPECT_TRUE(eventually([&] { return std::filesystem::is_directory(crtFolder); }));
    EXPECT_FALSE(std::filesystem::exists(downloadCacheDirectory(db.string(), kDownloadCertificates, servers[2].url)));

    // Another database type starts nothing.
    std::unique_ptr<OrvProfile> memory = createProfile(ORVPROFILE_MEMORY);
    memory->dbConfig->setParam("dbtype", "w pamieci");
    memory->addSrv([] {
        ServerEntry entry;
        entry.name = "other";
        entry.url = "http://other.example.pl/";
        entry.type = 2;
        entry.periodSeconds = 3600;
        return entry;
    }());
    startBackgroundDownloads(memory.get(), ctx);
    EXPECT_EQ(runningDownloadThreads(), 2);
    EXPECT_THROW(startBackgroundDownload(memory.get(), ctx, 3), VididException);

    // A CRL pass that reached no server still notes its time.
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(crlFolder / "ostatni_crl_czas.txt"); }));
    stopBackgroundDownloads();
    EXPECT_TRUE(backgroundDownloadsStopped());
    // The count is read with no polling, so the stop has to have waited for the threads to end.
    EXPECT_EQ(runningDownloadThreads(), 0);
    EXPECT_FALSE(std::filesystem::exists(crlFolder / "ostatni.crl"));
    EXPECT_TRUE(std::filesystem::is_empty(crtFolder)) << "no local certificate to ask for";

    // With the database type and directory that started threads earlier, the stop is what has to
    // keep the count at 0.
    memory->dbConfig->setParam("dbtype", "orvalis");
    memory->dbConfig->setParam("db", db.string());
    startBackgroundDownloads(memory.get(), ctx);
    EXPECT_EQ(runningDownloadThreads(), 0) << "nothing starts after the stop";
    EXPECT_EQ(orvDeinit(ctx), ORV_OK);
}

}  // namespace
