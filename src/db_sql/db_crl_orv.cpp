#include "src/db_sql/db_crl_orv.h"

#include <stdexcept>

#include "libutils/src/file.h"
#include "libutils/src/vidid.h"
#include "src/db_sql/crl_index.h"
#include "src/db_sql/db_files.h"
#include "src/db_sql/db_lock.h"
#include "src/src/filesemaphore.h"
#include "src/src/miscutils.h"

namespace {

std::vector<std::uint8_t> checkRecordOf(const std::vector<std::uint8_t> &content) {
    const std::size_t tail = content.size() < 4 ? content.size() : 4;
    return crlCheckRecord(static_cast<std::uint32_t>(content.size()), content.data() + content.size() - tail, tail);
}

}  // namespace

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
    if (!semaphore_ || !semaphore_->p(lock.exclusive()))
        throw std::runtime_error("FileSemaphore::p: blad zajecia semafora");
    lock.setOwner(this);
    readFile(indexPath_, indexDer, true);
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

    std::list<std::string> backups;
    listFiles(directory_, backups, ".bak");
    for (const std::string &name : backups) deleteFile(directory_ + name);

    // A file that is not there is not backed up.
    moveFile(indexPath_, indexPath_ + ".bak");
    moveFile(indexCheckPath_, indexCheckPath_ + ".bak");
    copyFile(numbered(previous, ".crl"), numbered(previous, ".crl.bak"));
    moveFile(numbered(previous, ".chk"), numbered(previous, ".chk.bak"));

    writeFile(indexPath_, indexDer);
    writeFile(indexCheckPath_, checkRecordOf(indexDer));
    writeFile(numbered(fileNumber, ".crl"), crlDer);
    writeFile(numbered(fileNumber, ".chk"), checkRecordOf(crlDer));
    if (replacedFileNumber != -1) deleteFile(numbered(replacedFileNumber, ".crl"));
}

void DbCrlOrv::restore(std::int32_t fileNumber) {
    appendLogLine(directory_ + "crl_rollback_log.txt", "rollback crlNUm = " + std::to_string(fileNumber));
    deleteFile(numbered(fileNumber, ".crl"));
    deleteFile(numbered(fileNumber, ".chk"));
    std::list<std::string> backups;
    listFiles(directory_, backups, ".bak");
    for (const std::string &name : backups) copyFile(directory_ + name, directory_ + name.substr(0, name.size() - 4));
}
