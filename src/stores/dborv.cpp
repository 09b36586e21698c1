/*
 * Ties a database name to a directory, a cross-process lock and the stores, and judges the
 * directory's state from its files. connect() has to come first, because the other operations work
 * on the paths, the lock and the stores it sets up. checkDb() looks without the lock and, only
 * when the files seem incomplete, looks again under it after a CRL recovery.
 */
#include "src/stores/dborv.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "file/fileio.h"
#include "labasic/laexception.h"
#include "lahash/lasha1.h"
#include "src/base/filesemaphore.h"
#include "src/config/miscutils.h"
#include "src/config/registryhelpers.h"
#include "src/db_sql/db_crl_orv.h"
#include "src/db_sql/db_files.h"
#include "src/db_sql/db_lock.h"
#include "src/misc/no_oop.h"

namespace {

// The longest full path of a database directory, its terminating zero included.
constexpr std::size_t kDirectoryBuffer = 256;

enum class PathState { Present, Missing, Denied };

PathState pathState(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return PathState::Present;
    // ENOTDIR means that a parent in the path is not a directory, so the file cannot exist either.
    if (errno == ENOENT || errno == ENOTDIR) return PathState::Missing;
    if (errno == EACCES) return PathState::Denied;
    return PathState::Present;  // any other failure does not tell the file is absent
}

}  // namespace

DbOrv::DbOrv() = default;

DbOrv::~DbOrv() {
    // These are second pointers to the base's stores, so they are only dropped here; ~DbBase
    // deletes the stores afterwards.
    crtOrv_ = nullptr;
    crlOrv_ = nullptr;
    srvOrv_ = nullptr;
    lock_.reset();  // the stores never touch the lock when they are destroyed
}

// The 20-byte digest gives 40 digits, so the name has 47 characters however long the directory is.
// It depends on the exact bytes: processes share the lock only if they spell the directory alike,
// trailing separator included.
std::string DbOrv::createSemaforeName(const std::string &directory) {
    LaOctet digest[20];
    try {
        LaSha1 sha;
        sha.hash(reinterpret_cast<const LaOctet *>(directory.data()), static_cast<unsigned int>(directory.size()));
        sha.getHash(sizeof digest, digest);
    } catch (const LaException &e) {
        throw std::runtime_error(std::string("DbOrv::createSemaforeName. Blad liczenia skrótu: ") + e.what());
    }
    std::string hex;
    bytesToHex(digest, sizeof digest, hex);
    return "Global\\" + hex;
}

void DbOrv::connect(const std::string &name) {
    char buffer[kDirectoryBuffer];
    if (!getDataFilePath(name.c_str(), buffer, sizeof buffer))
        throw std::runtime_error("DbOrv::connect. Blad wywolania funkcji: buildDBDirectory");
    directory_ = withTrailingBackslash(buffer);
    // The form without the separator is used to test and create the directory, the other one to
    // prefix file names.
    directoryPath_ = directory_.substr(0, directory_.size() - 1);
    lock_ = std::make_unique<FileSemaphore>(createSemaforeName(directory_), false);
    createStores();
}

void DbOrv::create() {
    // The path is empty until connect() has run.
    if (directoryPath_.empty() || !createDirectories(directoryPath_.c_str(), true))
        throw std::runtime_error("DbOrv::create. Blad tworzenia katalogu baz danych");
    createStoreFiles();
    // Written last: in a new directory, a creation that stops earlier leaves no version file, and
    // checkDb() does not return 0.
    writeFile(directory_ + "version.txt", {static_cast<std::uint8_t>(kDbOrvVersion)});
}

// Counts only up to the first missing file, so 6 means that "ca.dta" to "dnfld.idx" exist and
// "version.txt" does not. Later files are not looked at. The -1 for denied access differs from
// each count that checkFiles() tests for.
int DbOrv::countPresentFiles() const {
    int count = 0;
    for (const char *file : kDbOrvFiles) {
        const PathState state = pathState(directory_ + file);
        if (state == PathState::Missing) return count;
        if (state == PathState::Denied) return -1;
        ++count;
    }
    return count;
}

int DbOrv::checkDb() {
    const int found = checkFiles();
    if (found != 2 || !lock_ || !crlOrv_) return found;
    // A CRL store under way in another process, or one stopped half-way (its
    // process killed), is no damage: wait for the stores' lock, let the CRL
    // store finish or undo what was stopped, and look again.
    try {
        FileSemaphoreLock hold(*lock_, true);
        crlOrv_->recover();
        return checkFiles();
    } catch (const std::exception &) {
        // If locking or recovery fails, the first look's result stands.
        return found;
    }
}

int DbOrv::checkFiles() const {
    const PathState state = pathState(directoryPath_);
    if (state == PathState::Missing) return kMissing;
    if (state == PathState::Denied) return kNoAccess;
    const int count = countPresentFiles();
    if (count == 0) return kMissing;
    std::FILE *file = orvalis::platform::openRegularStream((directory_ + "version.txt").c_str());
    if (!file) return count == 6 ? kOldLayout : 2;
    // At most four bytes are read into five zeroed ones, so the text is always terminated. A file
    // holding "7" and a line feed does not compare equal and gives kOldLayout.
    char bytes[5] = {};
    const std::size_t read = std::fread(bytes, 1, 4, file);
    std::fclose(file);
    if (read == 0) return kOldLayout;
    if (std::strcmp(bytes, "7") != 0) return kOldLayout;
    // With the right version, all 11 files must be there; a missing "crl_idx.asn" gives a count of
    // 10 and the result 2.
    return count == static_cast<int>(kDbOrvFiles.size()) ? 0 : 2;
}

bool DbOrv::copyDb(const std::string &sourceDirectory) {
    if (directoryPath_.empty() || !createDirectories(directoryPath_.c_str(), true))
        throw std::runtime_error("DbOrv::copyDb");
    // Goes in table order: if the source lacks "addidx.dta", the seven files before it,
    // "version.txt" among them, have already been copied.
    for (const char *file : kDbOrvFiles)
        if (!copyFileIfExists(sourceDirectory, directory_, file)) return false;
    return true;
}
