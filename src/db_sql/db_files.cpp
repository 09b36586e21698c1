/*
 * Reads and writes whole files, copies store files between directories and appends stamped log
 * lines. Reading, writing and copying report failures by exception, apart from the cases answered
 * with false, while logging gives up silently so that it cannot stop its caller. The helpers share
 * no state.
 */
#include "src/db_sql/db_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <stdexcept>

#include "libutils/src/file.h"
#include "src/base/fileutils.h"

namespace {

constexpr char kSeparator = '/';

}  // namespace

bool readFile(const std::string &path, std::vector<std::uint8_t> &bytes, bool mustExist) {
    File file(false);
    if (file.Open(path.c_str(), "rb") != 0) {
        if (!mustExist) return false;
        throw std::runtime_error("readFile(): Blad otwarcia bliku: " + path);
    }
    const std::int32_t size = file.GetSize();
    if (size < 0) throw std::runtime_error("readFile: blad odczytu pliku");
    bytes.resize(static_cast<std::size_t>(size));
    std::int32_t got = 0;
    // An empty file skips the read and gives an empty vector. Otherwise a short read counts as a
    // failure, so the caller does not get a partly filled buffer.
    if (size > 0 && (file.Read(size, bytes.data(), &got) != 0 || got != size))
        throw std::runtime_error("readFile: blad odczytu pliku");
    return true;
}

bool writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    File file(false);
    if (file.Open(path.c_str(), "wb") != 0) throw std::runtime_error("writeFile: blad otwarcia pliku: " + path);
    // Empty input skips the write; opening with "wb" has already left an empty file.
    if (!bytes.empty() && file.Write(static_cast<std::int32_t>(bytes.size()), bytes.data()) != 0) {
        file.Close();
        throw std::runtime_error("writeFile: blad zapisy pliku");
    }
    // Buffered data may reach the file only at the close, so its result matters as well.
    return file.Close() == 0;
}

std::string withTrailingBackslash(const std::string &path) {
    if (!path.empty() && path.back() == kSeparator) return path;
    // An empty path also gets the separator and becomes "/".
    return path + kSeparator;
}

bool copyFileIfExists(const std::string &sourceDir, const std::string &targetDir, const std::string &fileName) {
    const std::string source = withTrailingBackslash(sourceDir) + fileName;
    const std::string target = withTrailingBackslash(targetDir) + fileName;
    // F_OK asks only whether the path exists; a source that exists but cannot be read goes on to
    // copyFile().
    if (::access(source.c_str(), F_OK) != 0) return false;
    if (!copyFile(source, target))
        throw std::runtime_error("Blad kopiowania pliku: " + source + " do polozenia: " + target);
    return true;
}

std::string localTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // An int prints in at most 11 characters, so six take 66; five separators and the closing zero
    // make 72.
    char text[72];  // room for six fields of any int value
    std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

void appendLogLine(const std::string &path, const std::string &text) {
    const std::string line = localTimestamp() + "   " + text + "\n";
    // O_APPEND moves each write to the current end of the file, so lines from several processes do
    // not overwrite one another.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::size_t done = 0;
    // A write may take only part of the line, so the loop goes on from the first unwritten byte
    // and repeats a call that a signal interrupted.
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}
