// The download threads: their start from a profile, their cache folder and
// its lock, their waits and the process-wide stop that ends them.

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "libutils/src/vidid.h"
#include "src/misc/no_oop.h"
#include "src/api/orvapi.h"
#include "src/api/orvclock.h"
#include "src/api/orvctx.h"
#include "src/api/orvresultcodes.h"
#include "src/src/commonerror.h"
#include "src/src/filesemaphore.h"
#include "src/src/miscutils.h"
#include "src/src/net_threads.h"
#include "src/src/orvprofile.h"

namespace {

constexpr const char *kLastCrlTime = "ostatni_crl_czas.txt";
constexpr const char *kFolderLock = "semaphore.lck";
// How long the stop waits for the threads to finish.
constexpr std::chrono::seconds kStopWait{10};

// Whether the downloads were stopped, and how many threads run. Never
// destroyed, so that a thread still ending at exit finds it.
struct DownloadState {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
    int running = 0;
};

DownloadState &state() {
    static auto *downloads = new DownloadState;
    return *downloads;
}

void countThread(int change) {
    std::lock_guard<std::mutex> hold(state().mutex);
    state().running += change;
    state().changed.notify_all();
}

// Ends the count of a thread, counted when it was started.
class RunningThread {
public:
    RunningThread() = default;
    ~RunningThread() { countThread(-1); }
    RunningThread(const RunningThread &) = delete;
    RunningThread &operator=(const RunningThread &) = delete;
};

// The profile's text attribute `id` read into a buffer of `size` bytes.
bool profileText(const OrvProfile &profile, int id, std::size_t size, std::string &out) {
    std::string buffer(size, '\0');
    unsigned length = static_cast<unsigned>(size);
    if (profile.getAttr(id, buffer.data(), &length) != CE_OK) return false;
    out.assign(buffer.c_str(), ::strnlen(buffer.c_str(), std::min<std::size_t>(length, size)));
    return true;
}

// One pass over the local certificates, asking the server for certificates
// of each subject; the certificate queries come with the network clients.
int certificateDownloadPass(DownloadThreadParams &, DownloadProgress &) { return kDownloadNotBuilt; }

// One download of the server's CRLs; it comes with the network clients.
int crlDownloadPass(DownloadThreadParams &) { return kDownloadNotBuilt; }

void certificateDownloadThread(std::unique_ptr<DownloadThreadParams> params) {
    DownloadProgress progress = readDownloadProgress(params->directory);
    std::int64_t passStart = progress.time;
    for (;;) {
        certificateDownloadPass(*params, progress);
        progress.record = 0;
        if (!waitForDownloadTime(passStart + params->server.periodSeconds)) return;
        passStart = orvClockNow();
    }
}

void crlDownloadThread(std::unique_ptr<DownloadThreadParams> params) {
    std::int64_t lastPass = 0;
    std::ifstream in(joinPath(params->directory, kLastCrlTime));
    std::string line;
    if (in && std::getline(in, line)) lastPass = parseProgressTime(line);
    in.close();
    while (waitForDownloadTime(lastPass + params->server.periodSeconds)) {
        const int result = crlDownloadPass(*params);
        lastPass = orvClockNow();
        // A pass that did not run leaves the folder as it was.
        if (result == kDownloadNotBuilt) continue;
        const std::string text = formatProgressTime(lastPass);
        writeCacheFile(joinPath(params->directory, kLastCrlTime), std::vector<std::uint8_t>(text.begin(), text.end()));
    }
}

void runDownloadThread(std::unique_ptr<DownloadThreadParams> params) {
    // Declared first, so the thread counts until its context copy has ended.
    const RunningThread running;
    try {
        if (!prepareDownloadDirectory(params->directory)) return;
        if (params->kind == kDownloadCertificates)
            certificateDownloadThread(std::move(params));
        else
            crlDownloadThread(std::move(params));
    } catch (const std::exception &) {
        // Nothing is reported from a download thread; it ends.
    }
}

}  // namespace

DownloadThreadParams::~DownloadThreadParams() {
    if (!context) return;
    if (orvDeinit(context) > WORV_GENERIC_WARNING) {
        context->keyManager.releaseDevice();
        delete context;
    }
}

bool prepareDownloadDirectory(const std::string &directory) {
    if (::access(directory.c_str(), F_OK) != 0 && !createDirectories(directory.c_str(), false)) return false;
    if (::access(directory.c_str(), R_OK | W_OK) != 0) return false;
    FileSemaphore lock(joinPath(directory, kFolderLock), false);
    return lock.p(true) && lock.v();
}

bool waitForDownloadTime(std::int64_t until, std::chrono::milliseconds step) {
    std::unique_lock<std::mutex> hold(state().mutex);
    while (!state().stopped && orvClockNow() < until) state().changed.wait_for(hold, step);
    return !state().stopped;
}

void stopBackgroundDownloads() {
    std::unique_lock<std::mutex> hold(state().mutex);
    state().stopped = true;
    state().changed.notify_all();
    state().changed.wait_for(hold, kStopWait, [] { return state().running == 0; });
}

bool backgroundDownloadsStopped() {
    std::lock_guard<std::mutex> hold(state().mutex);
    return state().stopped;
}

int runningDownloadThreads() {
    std::lock_guard<std::mutex> hold(state().mutex);
    return state().running;
}

void startBackgroundDownloads(const OrvProfile *profile, ORVctx *context) {
    startBackgroundDownload(profile, context, kDownloadCrls);
    startBackgroundDownload(profile, context, kDownloadCertificates);
}

void startBackgroundDownload(const OrvProfile *profile, ORVctx *context, int kind) {
    if (kind != kDownloadCertificates && kind != kDownloadCrls) vididAssertFailed("0", "src/src/net_threads", 500);
    if (!profile || !context || backgroundDownloadsStopped()) return;
    std::string dbType, dbFolder;
    if (!profileText(*profile, ORVPROFILE_ATTR_DB_TYPE, 32, dbType) || dbType != "orvalis") return;
    if (!profileText(*profile, ORVPROFILE_ATTR_DB, 256, dbFolder)) return;
    std::map<std::int32_t, ServerEntry> servers;
    profile->collectServers(std::string(), kind == kDownloadCertificates ? 1 : 2, servers);
    static std::once_flag stopAtExit;
    for (const auto &[sequence, entry] : servers) {
        if (entry.periodSeconds == 0) continue;
        auto params = std::make_unique<DownloadThreadParams>();
        params->kind = kind;
        params->directory = downloadCacheDirectory(dbFolder, kind, entry.url);
        params->dbFolder = dbFolder;
        QUENZELLIBS::Abs_Mutex &mutex = NetDownloadRegistry::instance().mutex();
        mutex.lock();
        try {
            if (NetDownloadRegistry::instance().add(kind, params->directory)) {
                params->server.setFromConfig(entry);
                // The copy routine itself: the caller's report and warnings stay.
                if (context->clone(&params->context) <= WORV_GENERIC_WARNING) {
                    std::call_once(stopAtExit, [] { std::atexit(stopBackgroundDownloads); });
                    countThread(1);
                    try {
                        std::thread(runDownloadThread, std::move(params)).detach();
                    } catch (const std::system_error &) {
                        // No thread: the copy has ended with the parameters.
                        countThread(-1);
                    }
                } else {
                    params->context = nullptr;
                }
            }
        } catch (...) {
            mutex.unlock();
            throw;
        }
        mutex.unlock();
    }
}
