/*
 * Puts the memory store's map on disk as lines of a number and a name. A change takes the
 * directory lock exclusively, reloads the map, alters it through DbSrvMem and saves it, so changes
 * made by other processes in the meantime are kept. The file lock is taken first and the mutex
 * inside it, for short stretches.
 */
#include "src/db_sql/db_srv_orv.h"

#include <cstddef>
#include <sstream>
#include <stdexcept>

#include "libutils/src/regularfile.h"
#include "src/base/filesemaphore.h"
#include "src/base/orvexception.h"
#include "src/db_sql/db_files.h"
#include "src/db_sql/db_lock.h"
#include "src/db_sql/db_mem_lock.h"

namespace {

constexpr std::int32_t kDatabaseError = 158;  // EORV_DB
// The server numbers file is a few lines; anything near this is no such file.
constexpr std::size_t kMaxImportsBytes = 16u << 20;

}  // namespace

DbSrvOrv::DbSrvOrv(const std::string &directory, FileSemaphore *semaphore)
    : path_(directory + "imports.dat"), semaphore_(semaphore) {}

FileSemaphore &DbSrvOrv::semaphore() {
    // A null semaphore is accepted by the constructor and reported here, at the first locked
    // operation.
    if (!semaphore_) throw std::runtime_error("FileSemaphore::p: blad zajecia semafora");
    return *semaphore_;
}

void DbSrvOrv::create() { writeFile(path_, {}); }

bool DbSrvOrv::load() {
    std::string text;
    if (readRegularFile(path_, text, kMaxImportsBytes) != FileRead::Read) return false;
    std::istringstream in(text);
    MemStoreLock hold(mutex_);
    servers_.clear();
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::int32_t number = 0;
        std::string name;
        // A line that does not start with a number followed by a name is skipped.
        if (fields >> number >> name) servers_.emplace(name, number);  // the first line of a name wins
    }
    return true;
}

void DbSrvOrv::save() {
    std::string text;
    {
        // The mutex covers only the building of the text; the slower file write runs without it.
        MemStoreLock hold(mutex_);
        for (const auto &[name, number] : servers_) text += std::to_string(number) + " " + name + "\n";
    }
    writeFile(path_, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void DbSrvOrv::remove(std::int32_t type, const std::string &name) {
    FileSemaphoreLock hold(semaphore(), true);
    load();
    // Another server type leaves the map alone here without an error, and save() still rewrites
    // the file.
    DbSrvMem::remove(type, name);
    save();
}

void DbSrvOrv::get(std::int32_t type, const std::string &name, std::int32_t &number) {
    {
        FileSemaphoreLock hold(semaphore(), false);
        if (!load()) throw OrvApiException(kDatabaseError, "Błąd otwarcia tabeli numerów importów");
    }
    // The lookup uses the map just loaded, so the file lock is already released.
    DbSrvMem::get(type, name, number);
}

void DbSrvOrv::set(std::int32_t type, const std::string &name, std::int32_t number) {
    FileSemaphoreLock hold(semaphore(), true);
    load();
    // Another server type throws here, before save(), so the file keeps its content.
    DbSrvMem::set(type, name, number);
    save();
}
