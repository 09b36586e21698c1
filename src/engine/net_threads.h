#pragma once

// Background downloads: the process-wide registry of download cache
// folders, the download threads, the progress files of the certificate
// download and the import of what the downloads left in the cache folders
// into the local stores.

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "src/config/srvdsc.h"
#include "src/quenzellibs/abs_sync.h"

class DbManager;
class OrvProfile;
struct ORVctx;

// Option: background downloads from the profile's servers.
inline constexpr std::int32_t ORVOPT_BACKGROUND_DOWNLOADS = 41;

// Kinds of download.
inline constexpr int kDownloadCertificates = 1;
inline constexpr int kDownloadCrls = 2;

// The cache folders of the process's download threads, one set per kind.
// Its mutex also serialises the import.
class NetDownloadRegistry {
public:
    static NetDownloadRegistry &instance();

    // False when the folder is registered already.
    bool add(int kind, const std::string &directory);
    // The registered folders of `kind`; the caller holds the mutex.
    const std::set<std::string> &directories(int kind) const;
    QUENZELLIBS::Abs_Mutex &mutex() { return mutex_; }

private:
    NetDownloadRegistry() : mutex_(true) {}

    QUENZELLIBS::Abs_Mutex mutex_;
    std::set<std::string> certificateDirs_;
    std::set<std::string> crlDirs_;
};

// The cache folder of a server: "<db folder>/cache/<CRT|CRL>__<address>"
// with / : ? \ | * < > of the address replaced by '_', the whole path
// without surrounding white space.
std::string downloadCacheDirectory(const std::string &dbFolder, int kind, const std::string &address);

// "yyyy.mm.dd hh:mm:ss" as local time in seconds since 1970; 0 for any text
// that does not read so or whose fields are out of range.
std::int64_t parseProgressTime(const std::string &text);

// Where the certificate download resumes: the progress file `index` (0 or
// 1), the start time of its pass and the last record processed.
struct DownloadProgress {
    int index = 0;
    std::int64_t time = 0;
    std::uint32_t record = 0;
};

// The content of a progress file: a time line and the record line
// "0x<hex>"; false when it does not count (no time, or a record text that
// does not read or reads as 0xFFFFFFFF).
bool parseProgressFile(const std::string &content, std::int64_t &time, std::uint32_t &record);
// The later of "certyfikaty_czas0.txt" and "certyfikaty_czas1.txt" in
// `directory` (on equal times the higher record); zeros when neither counts.
DownloadProgress readDownloadProgress(const std::string &directory);

// "yyyy.mm.dd hh:mm:ss" of `seconds` since 1970 as local time.
std::string formatProgressTime(std::int64_t seconds);
// Writes progress file `index` (0 or 1) of `directory`: the time line, CR
// LF, "0x" and the record in 8 lower-case hexadecimal digits.
bool writeDownloadProgress(const std::string &directory, int index, std::int64_t time, std::uint32_t record);

// The CRL a CRL download thread leaves for the import.
inline constexpr const char *kLastCrlFile = "ostatni.crl";

// Writes `data` under a temporary name in the folder of `path` and moves it
// to `path` when complete, replacing an older file, so that an import never
// reads a part; false, with the temporary file removed, when that fails.
bool writeCacheFile(const std::string &path, const std::vector<std::uint8_t> &data);

// What a download thread owns for its life; the context copy is ended with it.
struct DownloadThreadParams {
    DownloadThreadParams() = default;
    DownloadThreadParams(const DownloadThreadParams &) = delete;
    DownloadThreadParams &operator=(const DownloadThreadParams &) = delete;
    ~DownloadThreadParams();

    int kind = 0;
    std::string directory;
    std::string dbFolder;
    SrvDsc server;
    ORVctx *context = nullptr;
};

// With a file database ("orvalis") in the profile: one detached thread per
// server of the kind with a download period and a cache folder no thread of
// this process has, each with its own copy of `context`; the CRL servers
// first. Nothing starts once the downloads were stopped.
void startBackgroundDownloads(const OrvProfile *profile, ORVctx *context);
// A kind other than 1 and 2 is an assertion failure.
void startBackgroundDownload(const OrvProfile *profile, ORVctx *context, int kind);

// Creates `directory` with its parents when missing, then takes and
// releases the lock of its "semaphore.lck", waiting while another process
// holds it; false when the folder cannot be made, read and written, or the
// lock cannot be used.
bool prepareDownloadDirectory(const std::string &directory);

// The step of the download threads' waits.
inline constexpr std::chrono::milliseconds kDownloadWaitStep{5000};
// Waits until `until` (seconds since 1970 on the engine clock), in steps of
// `step`; false, at once, when the downloads are stopped.
bool waitForDownloadTime(std::int64_t until, std::chrono::milliseconds step = kDownloadWaitStep);
// Ends the download threads at their next wait and waits a bounded time for
// them to finish; runs at process exit once a thread was started.
void stopBackgroundDownloads();
bool backgroundDownloadsStopped();
// The download threads that have not finished.
int runningDownloadThreads();

// Under the registry mutex: the "ostatni.crl" of every CRL cache folder
// into the CRL store, then the ".crt" files of every certificate cache folder
// into the certificate store.
void importDownloadedCache(DbManager &db);
// The same, without the mutex.
void importDownloadedCrls(DbManager &db);
void importDownloadedCertificates(DbManager &db);
