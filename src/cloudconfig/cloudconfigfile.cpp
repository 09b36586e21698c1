/*
 * Reads the remote-token file whole, dropping a leading byte-order mark, and replaces it through a
 * temporary file that is renamed over it. Descriptor owns the temporary's descriptor, and writeAll
 * fills it.
 */
#include "src/cloudconfig/cloudconfigfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    // Clearing fd_ keeps the destructor from closing the number again. The result matters to
    // replaceConfigFile, as close can report a late write error.
    int close()
    {
        const int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

bool writeAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // An interrupted write is tried again, and a short one goes on from `done`.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

FileRead readConfigFile(const std::string &path, std::string &text)
{
    const FileRead result = readRegularFile(path, text, kMaxConfigFileBytes);
    if (result == FileRead::Read && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        // Moved down in place (the text may hold stored passwords): the
        // octets left behind are cleared.
        std::memmove(text.data(), text.data() + 3, text.size() - 3);
        // Must come before the resize: of 10 octets, 7 move down, the last 3 are cleared, and then
        // the size becomes 7.
        std::fill(text.end() - 3, text.end(), '\0');
        text.resize(text.size() - 3);
    }
    return result;
}

void replaceConfigFile(const std::string &path, const std::string &text)
{
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        mode = status.st_mode & 07777;
    std::vector<char> temporary(path.begin(), path.end());
    for (const char c : std::string(".XXXXXX"))
        temporary.push_back(c);
    temporary.push_back('\0');
    // mkstemp writes the chosen name over the X's, hence the writable, null-terminated buffer.
    Descriptor fd(::mkstemp(temporary.data()));
    if (fd.get() < 0)
        throw CloudConfigError("Nie można zapisać pliku z konfiguracją: " + path);
    // The sync comes before the rename, so the new name never stands for text not yet on disk.
    const bool written = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    // The close is evaluated first, so the descriptor is closed even when writing failed.
    if (fd.close() != 0 || !written || ::rename(temporary.data(), path.c_str()) != 0) {
        ::unlink(temporary.data());
        throw CloudConfigError("Nie można zapisać pliku z konfiguracją: " + path);
    }
}
