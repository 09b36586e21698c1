#include "src/cloudconfig/cloudconfigfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kMaxFileBytes = 16u << 20;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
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
    text.clear();
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ENOENT ? FileRead::Missing : FileRead::Unreadable;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return FileRead::Unreadable;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileRead::Unreadable;
        if (n == 0)
            return FileRead::Read;
        if (text.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
            text.clear();
            return FileRead::Unreadable;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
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
    Descriptor fd(::mkstemp(temporary.data()));
    if (fd.get() < 0)
        throw CloudConfigError("Nie można zapisać pliku z konfiguracją: " + path);
    const bool written = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    if (fd.close() != 0 || !written || ::rename(temporary.data(), path.c_str()) != 0) {
        ::unlink(temporary.data());
        throw CloudConfigError("Nie można zapisać pliku z konfiguracją: " + path);
    }
}
