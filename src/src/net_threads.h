#pragma once

// Background downloads: the process-wide registry of download cache
// folders, the progress files of the certificate download and the import of
// what the downloads left in the cache folders into the local stores.

#include <cstdint>
#include <set>
#include <string>

#include "src/quenzellibs/abs_sync.h"

class DbManager;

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

// Under the registry mutex: the "ostatni.crl" of every CRL cache folder
// into the CRL store, then the ".crt" files of every certificate cache folder
// into the certificate store.
void importDownloadedCache(DbManager &db);
// The same, without the mutex.
void importDownloadedCrls(DbManager &db);
void importDownloadedCertificates(DbManager &db);
