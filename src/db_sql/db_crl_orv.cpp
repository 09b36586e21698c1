#include "src/db_sql/db_crl_orv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

#include "file/rewrite.h"
#include "libutils/src/file.h"
#include "libutils/src/vidid.h"
#include "src/db_sql/crl_index.h"
#include "src/db_sql/db_files.h"
#include "src/db_sql/db_lock.h"
#include "src/base/filereplace.h"
#include "src/base/filesemaphore.h"
#include "src/base/fileutils.h"

namespace {

// What File gives the files it creates.
constexpr mode_t kNewFileMode = 0600;
constexpr char kBackup[] = ".bak";

void (*stepHook)(int) = nullptr;

void step(int number) {
    if (stepHook) stepHook(number);
}

std::vector<std::uint8_t> checkRecordOf(const std::vector<std::uint8_t> &content) {
    const std::size_t tail = content.size() < 4 ? content.size() : 4;
    return crlCheckRecord(static_cast<std::uint32_t>(content.size()), content.data() + content.size() - tail, tail);
}

bool exists(const std::string &path) { return ::access(path.c_str(), F_OK) == 0; }

// No store file is empty when whole.
bool missingOrEmpty(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 || st.st_size == 0;
}

// Makes the renames and removals in the folder durable.
void syncFolder(const std::string &directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    orvalis::platform::syncFile(fd);
    ::close(fd);
}

// The file holds either its old or its new bytes, whenever the process stops.
void replaceWhole(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    switch (replaceFileContents(path, bytes, kNewFileMode)) {
    case FileReplaceResult::Done: return;
    case FileReplaceResult::NotOpened: throw std::runtime_error("writeFile: blad otwarcia pliku: " + path);
    case FileReplaceResult::NotWritten: throw std::runtime_error("writeFile: blad zapisy pliku");
    }
}

// A copy made the same way; false when it could not be made.
bool copyWhole(const std::string &from, const std::string &to) {
    try {
        std::vector<std::uint8_t> bytes;
        if (!readFile(from, bytes, false)) return false;
        replaceWhole(to, bytes);
        return true;
    } catch (const std::runtime_error &) {
        return false;
    }
}

// The journal: the number of the CRL being stored and of the CRL it
// replaces (or -1), four bytes each, big-endian.
std::vector<std::uint8_t> journalOf(std::int32_t fileNumber, std::int32_t replaced) {
    std::vector<std::uint8_t> bytes(8);
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(fileNumber) >> (24 - 8 * i));
        bytes[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(replaced) >> (24 - 8 * i));
    }
    return bytes;
}

std::int32_t journalField(const std::vector<std::uint8_t> &journal, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | journal[at + i];
    return static_cast<std::int32_t>(value);
}

// Whether the index has an item for file `fileNumber`; false also when it
// does not decode.
bool indexNames(const std::vector<std::uint8_t> &indexDer, std::int32_t fileNumber) {
    CrlIndex index;
    if (fileNumber < 0 || indexDer.empty() || index.readFrom(indexDer, 0) <= 0) return false;
    for (ListPosition pos = index.items.GetHeadPosition(); pos;)
        if (index.items.GetNext(pos)->fileNumber.equalsUint64(static_cast<std::uint64_t>(fileNumber))) return true;
    return false;
}

// The index's next file number, -1 when it does not decode or is out of range.
std::int32_t nextNumberOf(const std::vector<std::uint8_t> &indexDer) {
    CrlIndex index;
    if (indexDer.empty() || index.readFrom(indexDer, 0) <= 0 || index.nextFileNumber.significantLength() > 4)
        return -1;
    const std::uint64_t value = index.nextFileNumber.toUint64();
    return value < 0x7FFFFFFFu ? static_cast<std::int32_t>(value) : -1;
}

}  // namespace

void DbCrlOrv::setStepHook(void (*hook)(int step)) { stepHook = hook; }

std::vector<std::uint8_t> crlCheckRecord(std::uint32_t length, const std::uint8_t *tail, std::size_t tailLength) {
    std::vector<std::uint8_t> record(8, 0);
    for (int i = 0; i < 4; ++i) record[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    for (std::size_t i = 0; i < tailLength && i < 4; ++i) record[8 - tailLength + i] = tail[i];
    return record;
}

DbCrlOrv::DbCrlOrv(const std::string &directory, FileSemaphore *semaphore)
    : directory_(directory),
      indexPath_(directory + "crl_idx.asn"),
      indexCheckPath_(directory + "crl_idx.chk"),
      journalPath_(directory + "crl_idx.jrn"),
      semaphore_(semaphore) {}

std::string DbCrlOrv::numbered(std::int32_t fileNumber, const char *suffix) const {
    return directory_ + std::to_string(fileNumber) + suffix;
}

void DbCrlOrv::create() {
    CrlIndex empty;
    std::vector<std::uint8_t> der;
    if (empty.encode(der) <= 0) vididAssertFailed("empty.encode(der) > 0", "db_crl_orv", __LINE__);
    writeFile(indexPath_, der);
}

void DbCrlOrv::loadAllCrls(std::list<std::vector<std::uint8_t>> &crls) {
    if (!semaphore_) throw std::runtime_error("FileSemaphore::p: blad zajecia semafora");
    recoverBeforeReading();
    FileSemaphoreLock hold(*semaphore_, false);
    std::list<std::string> names;
    listFiles(directory_, names, ".crl");
    for (const std::string &name : names) {
        std::vector<std::uint8_t> bytes;
        try {
            if (readFile(directory_ + name, bytes, false)) crls.push_back(std::move(bytes));
        } catch (const std::runtime_error &) {
            // an unreadable file is left out
        }
    }
}

void DbCrlOrv::getCrlIndex(std::vector<std::uint8_t> &indexDer, CrlIndexLock &lock) {
    if (!semaphore_) throw std::runtime_error("FileSemaphore::p: blad zajecia semafora");
    if (!lock.exclusive()) recoverBeforeReading();
    if (!semaphore_->p(lock.exclusive())) throw std::runtime_error("FileSemaphore::p: blad zajecia semafora");
    lock.setOwner(this);
    if (lock.exclusive()) recover();
    readFile(indexPath_, indexDer, true);
}

// A reader that finds a store stopped half-way takes the lock exclusively
// once to finish or undo it; a store under way in another process merely
// makes it wait for that store's end.
void DbCrlOrv::recoverBeforeReading() {
    if (!interrupted()) return;
    FileSemaphoreLock hold(*semaphore_, true);
    recover();
}

bool DbCrlOrv::interrupted() const {
    return exists(journalPath_) || (missingOrEmpty(indexPath_) && exists(indexPath_ + kBackup));
}

void DbCrlOrv::recover() {
    std::vector<std::uint8_t> journal;
    if (readFile(journalPath_, journal, false)) {
        if (journal.size() == 8) {
            const std::int32_t fileNumber = journalField(journal, 0);
            std::vector<std::uint8_t> indexDer;
            readFile(indexPath_, indexDer, false);
            if (indexNames(indexDer, fileNumber)) finishStore(indexDer, fileNumber, journalField(journal, 4));
            else undoStore(fileNumber);
        }
        removeTemporaries();
        endStore();
    } else if (missingOrEmpty(indexPath_) && exists(indexPath_ + kBackup)) {
        restoreMovedBackups();
    }
}

// The steps of a store after its new index is in place.
void DbCrlOrv::finishStore(const std::vector<std::uint8_t> &indexDer, std::int32_t fileNumber,
                           std::int32_t replaced) {
    replaceWhole(indexCheckPath_, checkRecordOf(indexDer));
    step(8);
    // Backed up already; only the CRL written last keeps its check record.
    deleteFile(numbered(fileNumber - 1, ".chk"));
    step(9);
    if (replaced != -1 && replaced != fileNumber) deleteFile(numbered(replaced, ".crl"));
    step(10);
}

// Before its new index was in place nothing but the new CRL's files changed.
void DbCrlOrv::undoStore(std::int32_t fileNumber) {
    logRollback(fileNumber);
    deleteFile(numbered(fileNumber, ".crl"));
    deleteFile(numbered(fileNumber, ".chk"));
}

// A folder left by a store that moved the index and the check records to
// their backups and stopped before writing the new index into its place:
// the backups go back where their files are missing or empty.
void DbCrlOrv::restoreMovedBackups() {
    std::vector<std::uint8_t> indexDer;
    readFile(indexPath_ + kBackup, indexDer, false);
    logRollback(nextNumberOf(indexDer));
    std::list<std::string> backups;
    listFiles(directory_, backups, kBackup);
    for (const std::string &name : backups) {
        const std::string original = directory_ + name.substr(0, name.size() - 4);
        if (missingOrEmpty(original)) copyWhole(directory_ + name, original);
    }
    syncFolder(directory_);
}

// Those of the index, the journal, the numbered files and their backups.
void DbCrlOrv::removeTemporaries() {
    std::list<std::string> names;
    listFiles(directory_, names, nullptr);
    for (const std::string &name : names) {
        const std::string original = replacedByTemporary(name);
        if (original.empty()) continue;
        if (original.compare(0, 8, "crl_idx.") == 0 || std::isdigit(static_cast<unsigned char>(original[0])))
            deleteFile(directory_ + name);
    }
}

void DbCrlOrv::endStore() {
    deleteFile(journalPath_);
    syncFolder(directory_);
}

void DbCrlOrv::logRollback(std::int32_t fileNumber) {
    if (fileNumber >= 0)
        appendLogLine(directory_ + "crl_rollback_log.txt", "rollback crlNUm = " + std::to_string(fileNumber));
}

void DbCrlOrv::getCrlByFileNum(std::int32_t fileNumber, std::vector<std::uint8_t> &crlDer) {
    readFile(numbered(fileNumber, ".crl"), crlDer, true);
}

void DbCrlOrv::unlock() {
    if (semaphore_ && !semaphore_->v()) throw std::runtime_error("FileSemaphore::v: blad zwolnienia semafora");
}

DbCrlOrv::CheckResult DbCrlOrv::checkFile(const std::string &path, const std::string &checkPath) {
    std::vector<std::uint8_t> check;
    try {
        if (!readFile(checkPath, check, false)) return CheckResult::NoCheck;
    } catch (const std::runtime_error &) {
        return CheckResult::NoCheck;
    }
    File data(false);
    if (data.Open(path.c_str(), "rb") != 0) return CheckResult::Damaged;
    const std::int32_t size = data.GetSize();
    if (size <= 0) return CheckResult::Damaged;
    const std::int32_t tail = size < 4 ? size : 4;
    std::uint8_t last[4];
    std::int32_t got = 0;
    if (data.Seek(size - tail) != 0 || data.Read(tail, last, &got) != 0 || got != tail) return CheckResult::Damaged;
    if (check.size() != 8) return CheckResult::Damaged;
    const auto expected = crlCheckRecord(static_cast<std::uint32_t>(size), last, static_cast<std::size_t>(tail));
    return check == expected ? CheckResult::Intact : CheckResult::Damaged;
}

void DbCrlOrv::insertCrl(const std::vector<std::uint8_t> &indexDer, const std::vector<std::uint8_t> &crlDer,
                         std::int32_t fileNumber, std::int32_t replacedFileNumber) {
    const std::int32_t previous = fileNumber - 1;
    const CheckResult crl = checkFile(numbered(previous, ".crl"), numbered(previous, ".chk"));
    if (crl == CheckResult::Damaged) {
        restore(previous);
        throw std::runtime_error("Naruszona integralność bazy CRL (plik CRL). Wykonano operację restore");
    }
    if (crl == CheckResult::Intact && checkFile(indexPath_, indexCheckPath_) == CheckResult::Damaged) {
        restore(previous);
        throw std::runtime_error("Naruszona integralność bazy CRL (plik indeksu CRL-i). Wykonano operację restore");
    }

    step(1);
    replaceWhole(journalPath_, journalOf(fileNumber, replacedFileNumber));
    syncFolder(directory_);
    try {
        step(2);
        std::list<std::string> backups;
        listFiles(directory_, backups, kBackup);
        for (const std::string &name : backups) deleteFile(directory_ + name);
        step(3);
        // Copies: the files in use stay as they are until the new index is in
        // place. A file that is not there is not backed up.
        for (const std::string &path :
             {indexPath_, indexCheckPath_, numbered(previous, ".crl"), numbered(previous, ".chk")})
            copyWhole(path, path + kBackup);
        step(4);
        replaceWhole(numbered(fileNumber, ".crl"), crlDer);
        step(5);
        replaceWhole(numbered(fileNumber, ".chk"), checkRecordOf(crlDer));
        step(6);
        replaceWhole(indexPath_, indexDer);
        syncFolder(directory_);
        step(7);
        finishStore(indexDer, fileNumber, replacedFileNumber);
    } catch (...) {
        try {
            recover();
        } catch (const std::exception &) {
            // left for the next use of the store
        }
        throw;
    }
    endStore();
}

void DbCrlOrv::restore(std::int32_t fileNumber) {
    logRollback(fileNumber);
    deleteFile(numbered(fileNumber, ".crl"));
    deleteFile(numbered(fileNumber, ".chk"));
    std::list<std::string> backups;
    listFiles(directory_, backups, kBackup);
    for (const std::string &name : backups) copyWhole(directory_ + name, directory_ + name.substr(0, name.size() - 4));
    syncFolder(directory_);
}
