/*
 * Holds the file side of the background downloads: naming cache folders, reading and writing
 * progress files, and importing what the download threads left behind. A thread saves its place
 * with writeDownloadProgress and finds it again after a restart through readDownloadProgress,
 * which relies on the two parse functions accepting what the format functions write. Finished
 * downloads reach their final name through writeCacheFile, and the import later loads them into
 * the stores and deletes them. Threads and import share the registry's folder sets, which its
 * methods do not lock themselves, so callers hold its mutex.
 */
#include "src/engine/net_threads.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <list>
#include <sstream>
#include <vector>

#include "libutils/src/file.h"
#include "libx509/certificate.h"
#include "src/config/miscutils.h"
#include "src/stores/crldb.h"
#include "src/stores/localcrtdb.h"

namespace {

// The certificate pass switches between the two names on successive writes, so while one file is
// replaced the other still holds the previous position.
constexpr const char *kProgressFiles[2] = {"certyfikaty_czas0.txt", "certyfikaty_czas1.txt"};
// Progress and cache files are small; anything larger is not one of them.
constexpr std::size_t kMaxReadSize = 1 << 20;

// A decimal integer after optional white space and sign; false past `limit`.
bool readNumber(const std::string &text, std::size_t &at, long &value, long limit) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::size_t first = at;
    long number = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        number = number * 10 + (text[at++] - '0');
        // Checked after every digit, so the number is at most 10 * limit + 9 here: with a limit of
        // 100000 even an endless run of digits cannot overflow.
        if (number > limit) return false;
    }
    // A lone sign or an empty rest is no number; `value` is then left untouched.
    if (at == first) return false;
    value = negative ? -number : number;
    return true;
}

bool readSeparator(const std::string &text, std::size_t &at, char separator) {
    if (at >= text.size() || text[at] != separator) return false;
    ++at;
    return true;
}

// The whole file, false when it does not open or is too large.
bool readSmallFile(const std::string &path, std::string &content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    content.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad() && content.size() <= kMaxReadSize;
}

}  // namespace

NetDownloadRegistry &NetDownloadRegistry::instance() {
    static NetDownloadRegistry registry;
    return registry;
}

// False for a duplicate is what keeps a folder to one thread: the starter launches a thread only
// when the insert took place.
bool NetDownloadRegistry::add(int kind, const std::string &directory) {
    return (kind == kDownloadCertificates ? certificateDirs_ : crlDirs_).insert(directory).second;
}

const std::set<std::string> &NetDownloadRegistry::directories(int kind) const {
    return kind == kDownloadCertificates ? certificateDirs_ : crlDirs_;
}

std::string downloadCacheDirectory(const std::string &dbFolder, int kind, const std::string &address) {
    std::string name = address;
    for (char &c : name)
        if (std::string_view("/:?\\|*<>").find(c) != std::string_view::npos) c = '_';
    std::string path = joinPath(joinPath(dbFolder, "cache"), (kind == kDownloadCertificates ? "CRT__" : "CRL__") + name);
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t begin = 0, end = path.size();
    while (begin < end && isSpace(path[begin])) ++begin;
    while (end > begin && isSpace(path[end - 1])) --end;
    return path.substr(begin, end - begin);
}

std::int64_t parseProgressTime(const std::string &text) {
    long year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::size_t at = 0;
    constexpr long kLimit = 100000;
    if (!readNumber(text, at, year, kLimit) || !readSeparator(text, at, '.') || !readNumber(text, at, month, kLimit) ||
        !readSeparator(text, at, '.') || !readNumber(text, at, day, kLimit))
        return 0;
    // readNumber treats white space as optional and accepts a sign, so without this check
    // "2024.01.05+10:00:00" would read as a time.
    if (at >= text.size() || !std::isspace(static_cast<unsigned char>(text[at]))) return 0;
    if (!readNumber(text, at, hour, kLimit) || !readSeparator(text, at, ':') || !readNumber(text, at, minute, kLimit) ||
        !readSeparator(text, at, ':') || !readNumber(text, at, second, kLimit))
        return 0;
    // The day is not checked against the month; mktime carries an excess over, so 2024.02.31
    // becomes 2 March. Seconds 60 and 61 roll into the next minute likewise.
    if (year == 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 61)
        return 0;
    std::tm fields{};
    fields.tm_year = static_cast<int>(year - 1900);
    fields.tm_mon = static_cast<int>(month - 1);
    fields.tm_mday = static_cast<int>(day);
    fields.tm_hour = static_cast<int>(hour);
    fields.tm_min = static_cast<int>(minute);
    fields.tm_sec = static_cast<int>(second);
    // Negative lets mktime work out whether daylight saving time applies at that date, matching
    // the local time that formatProgressTime writes.
    fields.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&fields);
    return seconds == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(seconds);
}

// `time` may already be set when the record line fails, so the outputs count only when the result
// is true.
bool parseProgressFile(const std::string &content, std::int64_t &time, std::uint32_t &record) {
    std::istringstream in(content);
    std::string first, second;
    if (!std::getline(in, first) || !std::getline(in, second)) return false;
    // getline removes only the LF; the CR that writeDownloadProgress puts before it stays in
    // `first` and does no harm, as parseProgressTime ignores what follows the seconds.
    time = parseProgressTime(first);
    if (time == 0) return false;
    if (second.size() < 3 || second[0] != '0' || second[1] != 'x') return false;
    std::uint64_t value = 0;
    std::size_t at = 2;
    for (; at < second.size() && std::isxdigit(static_cast<unsigned char>(second[at])); ++at) {
        // A ninth digit is refused, even after leading zeros, so the value always fits the 32 bits
        // of `record`.
        if (at - 2 == 8) return false;
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(second[at])));
        value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (at == 2 || value == 0xFFFFFFFFu) return false;
    record = static_cast<std::uint32_t>(value);
    return true;
}

DownloadProgress readDownloadProgress(const std::string &directory) {
    DownloadProgress chosen;
    bool any = false;
    for (int index = 0; index < 2; ++index) {
        std::string content;
        std::int64_t time = 0;
        std::uint32_t record = 0;
        if (!readSmallFile(joinPath(directory, kProgressFiles[index]), content) ||
            !parseProgressFile(content, time, record))
            continue;
        // Writes of one pass all carry its start time, so the record decides between them: with
        // equal times, 0x10 in file 0 and 0x12 in file 1 choose index 1, and the next write goes
        // to file 0.
        if (!any || time > chosen.time || (time == chosen.time && record > chosen.record)) chosen = {index, time, record};
        any = true;
    }
    return chosen;
}

std::string formatProgressTime(std::int64_t seconds) {
    const std::time_t at = static_cast<std::time_t>(seconds);
    std::tm fields{};
    // An empty text does not parse as a time, so a progress file written with it is passed over on
    // reading.
    if (!localtime_r(&at, &fields)) return {};
    char text[72];  // room for six fields of any int value
    std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d:%02d", fields.tm_year + 1900, fields.tm_mon + 1,
                  fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return text;
}

bool writeDownloadProgress(const std::string &directory, int index, std::int64_t time, std::uint32_t record) {
    char recordText[16];
    std::snprintf(recordText, sizeof recordText, "0x%08x", static_cast<unsigned>(record));
    const std::string content = formatProgressTime(time) + "\r\n" + recordText;
    return writeCacheFile(joinPath(directory, kProgressFiles[index & 1]),
                          std::vector<std::uint8_t>(content.begin(), content.end()));
}

bool writeCacheFile(const std::string &path, const std::vector<std::uint8_t> &data) {
    // The process id keeps two processes writing the same target from sharing a temporary file.
    // Staying in the target's folder keeps the rename within one file system, where it replaces
    // the old file in one step.
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
        // Closing flushes the buffer, so the single check after it covers a failed open, write or
        // flush.
        out.close();
        if (out.fail()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void importDownloadedCrls(DbManager &db) {
    Crldb crldb(db);
    for (const std::string &directory : NetDownloadRegistry::instance().directories(kDownloadCrls)) {
        const std::string path = joinPath(directory, kLastCrlFile);
        File file;
        // A folder without the file is normal: nothing new was downloaded, or an earlier import
        // took it.
        if (file.Open(path.c_str(), "rb") != 0) continue;
        crldb.insertCrlFile(file);
        file.Close();
        // Reached only when insertCrlFile returns; an exception from it leaves the file in place
        // and ends the whole import.
        deleteFile(path);
    }
}

void importDownloadedCertificates(DbManager &db) {
    LocalCertificateDb certificates;
    certificates.attach(db);
    for (const std::string &directory : NetDownloadRegistry::instance().directories(kDownloadCertificates)) {
        std::list<std::string> names;
        try {
            listFiles(directory, names, ".crt");
        } catch (const std::exception &) {
            // A folder is registered before its thread creates it, so one that cannot be listed is
            // skipped and the others are still imported.
            continue;
        }
        for (const std::string &name : names) {
            const std::string path = joinPath(directory, name);
            std::string content;
            if (!readSmallFile(path, content)) continue;
            const std::vector<std::uint8_t> der(content.begin(), content.end());
            SignedCertificate certificate;
            // A file that does not read as a certificate is passed over and stays in the folder.
            if (certificate.readFrom(der.data(), static_cast<int>(der.size()), 0) <= 0) continue;
            // A database failure keeps the file for the next import.
            if (certificates.insertCertificate(certificate) == 0) continue;
            deleteFile(path);
        }
    }
}

void importDownloadedCache(DbManager &db) {
    // Held throughout because the imports iterate the registered sets, to which a starting
    // download adds under the same mutex. The lock is released by hand, hence the catch that
    // unlocks before rethrowing.
    QUENZELLIBS::Abs_Mutex &mutex = NetDownloadRegistry::instance().mutex();
    mutex.lock();
    try {
        importDownloadedCrls(db);
        importDownloadedCertificates(db);
    } catch (...) {
        mutex.unlock();
        throw;
    }
    mutex.unlock();
}
