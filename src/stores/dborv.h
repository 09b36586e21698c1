#pragma once

// The file database: the stores' files in one directory, guarded by one
// cross-process lock named from the directory.

#include <array>
#include <memory>
#include <string>

#include "src/stores/dbbase.h"

class DbCrlOrv;
class DbCrtOrv;
class DbSrvOrv;
class FileSemaphore;

// The files of a database directory, in the order checkDb counts them.
inline constexpr std::array<const char *, 11> kDbOrvFiles = {
    "ca.dta", "ca.idx", "certific.dta", "certific.idx", "dnfld.dta", "dnfld.idx",
    "version.txt", "addidx.dta", "addidx.idx", "imports.dat", "crl_idx.asn"};

// The one byte of "version.txt": the layout version of the directory.
inline constexpr char kDbOrvVersion = '7';

class DbOrv : public DbBase {
public:
    // Results of checkDb besides 0 (usable) and 2 (damaged or incomplete).
    static constexpr int kOldLayout = 46;   // the version file missing in an old directory, or not "7"
    static constexpr int kMissing = 47;     // the directory or its first file does not exist
    static constexpr int kNoAccess = 49;    // the directory may not be read

    DbOrv();
    ~DbOrv() override;

    // Sets the directory of the database name (an absolute path, or a name
    // in the product's data folder), creates the lock and the stores; looks
    // at no file.
    void connect(const std::string &name);

    // Creates the directory with its parents, the stores' empty files and "version.txt".
    void create() override;
    int checkDb() override;
    // Copies the files of the directory table from `sourceDirectory`; false,
    // keeping what was copied, at the first file the source lacks.
    bool copyDb(const std::string &sourceDirectory) override;

    // "Global\" and the SHA-1 of the directory's bytes in upper-case hexadecimal.
    static std::string createSemaforeName(const std::string &directory);

    // The directory with its trailing separator.
    const std::string &directory() const { return directory_; }

private:
    // The state of the directory's files, looked at without the lock.
    int checkFiles() const;
    int countPresentFiles() const;
    void createStores();
    void createStoreFiles();

    std::string directory_;
    std::string directoryPath_;  // without the trailing separator
    std::unique_ptr<FileSemaphore> lock_;
    // The base's stores, typed: the same objects, owned by the base.
    DbCrtOrv *crtOrv_ = nullptr;
    DbCrlOrv *crlOrv_ = nullptr;
    DbSrvOrv *srvOrv_ = nullptr;
};
