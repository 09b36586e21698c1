// The download threads: their start from a profile, their cache folder and
// its lock, their waits and the process-wide stop that ends them.

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "libasn/asnseql.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "src/base/api/orvapi.h"
#include "src/base/filesemaphore.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/miscutils.h"
#include "src/core/commonerror.h"
#include "src/core/orvclock.h"
#include "src/db/datafile.h"
#include "src/validation/certmgr.h"
#include "src/stores/crldb.h"
#include "src/engine/keymanager.h"
#include "src/engine/net_threads.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/revmgr.h"
#include "src/misc/no_oop.h"

namespace {

constexpr const char *kLastCrlTime = "ostatni_crl_czas.txt";
constexpr const char *kCertificateData = "certific.dta";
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

// "0x" and the record reference in 8 lower-case hexadecimal digits.
std::string recordText(std::uint32_t record) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(record));
    return text;
}

// Asks the server for the certificates of the local certificate's subject
// and leaves those whose serial number no local certificate of that subject
// and issuer has in "<record>_<n>.crt" files of the cache folder.
void downloadForCertificate(DownloadThreadParams &params, SignedCertificate &local, std::uint32_t record) {
    ORVctx &context = *params.context;
    DistinguishedName &subject = local.tbsCertificate.subject;
    ASNsequenceList<SignedCertificate> fetched;
    context.netManager.queryCertificatesFromServer(params.server, 0, subject, fetched);
    if (fetched.GetCount() == 0) return;
    ASNsequenceList<SignedCertificate> held;
    context.certManager.findBySubject(held, subject, &local.tbsCertificate.issuer, false, false);
    int counter = 0;
    for (ListPosition pos = fetched.GetHeadPosition(); pos;) {
        SignedCertificate *certificate = fetched.GetNext(pos);
        bool known = false;
        for (ListPosition at = held.GetHeadPosition(); at && !known;)
            known = held.GetNext(at)->tbsCertificate.serialNumber.equals(certificate->tbsCertificate.serialNumber);
        if (known) continue;
        std::vector<std::uint8_t> der;
        if (certificate->encode(der) <= 0) continue;
        const std::string name = recordText(record) + "_" + std::to_string(++counter) + ".crt";
        writeCacheFile(joinPath(params.directory, name), der);
    }
}

// One pass over the records of the local certificate database after
// `progress.record` (0: from the first), asking the server for certificates
// of each subject and noting the progress after each.
void certificateDownloadPass(DownloadThreadParams &params, DownloadProgress &progress, std::int64_t passStart) {
    DataFile records;
    if (records.open(joinPath(params.dbFolder, kCertificateData).c_str()) != 1) return;
    std::int32_t current = static_cast<std::int32_t>(progress.record);
    while (!backgroundDownloadsStopped()) {
        std::int32_t next = 0;
        if ((current == 0 ? records.firstRecord(&next) : records.nextRecord(current, &next)) != 1) break;
        current = next;
        std::vector<std::uint8_t> der;
        const int read = records.read(current, nullptr, &der, nullptr, false);
        if (read == 2) continue;
        if (read != 1) break;
        SignedCertificate local;
        if (der.empty() || local.readFrom(der, 0) <= 0) continue;
        try {
            downloadForCertificate(params, local, static_cast<std::uint32_t>(current));
        } catch (const std::exception &) {
            // Nothing is reported from a pass; it goes on with the next certificate.
        }
        progress.index ^= 1;
        progress.record = static_cast<std::uint32_t>(current);
        writeDownloadProgress(params.directory, progress.index, passStart, progress.record);
    }
    records.close();
}

// The scope of `crl` by its issuingDistributionPoint; false when that does not read.
bool crlScope(SignedCertRevList &crl, std::int32_t &scope) {
    try {
        scope = Crldb::checkIssuingDistributionPoint(crl.tbsCertList.crlExtensions.inner);
        return true;
    } catch (const OrvApiException &) {
        return false;
    }
}

// One download of the server's CRLs: the last one that the CRL store does
// not hold with the same scope and thisUpdate is left in "ostatni.crl".
void crlDownloadPass(DownloadThreadParams &params) {
    ORVctx &context = *params.context;
    NetworkManager::CrlList downloaded;
    context.netManager.fetchCrlFromServer(params.server, downloaded);
    if (downloaded.empty()) return;
    std::list<std::unique_ptr<SignedCertRevList>> local;
    if (Crldb *crldb = context.revManager.crlDatabase()) crldb->loadCrlsOfIssuer(params.server.caName, local);
    for (const auto &crl : downloaded) {
        std::int32_t scope = 0;
        // The store would refuse a CRL whose scope does not read.
        if (!crlScope(*crl, scope)) continue;
        const bool held = std::any_of(local.begin(), local.end(), [&](const auto &stored) {
            std::int32_t storedScope = 0;
            return crlScope(*stored, storedScope) && storedScope == scope &&
                   stored->tbsCertList.thisUpdate == crl->tbsCertList.thisUpdate;
        });
        if (held) continue;
        std::vector<std::uint8_t> der;
        if (crl->encode(der) > 0) writeCacheFile(joinPath(params.directory, kLastCrlFile), der);
    }
}

void certificateDownloadThread(std::unique_ptr<DownloadThreadParams> params) {
    DownloadProgress progress = readDownloadProgress(params->directory);
    std::int64_t passStart = progress.time;
    for (;;) {
        certificateDownloadPass(*params, progress, passStart);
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
        crlDownloadPass(*params);
        lastPass = orvClockNow();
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
