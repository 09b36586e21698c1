#include "libutils/src/file.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

#include "libutils/src/utfcodec.h"
#include "libutils/src/vidid.h"

namespace platform = orvalis::platform;

namespace {

std::atomic<bool> utf8Names{false};

constexpr std::int64_t kMaxStream = std::numeric_limits<std::int32_t>::max();

std::int32_t streamValue(std::int64_t value) { return value < 0 || value > kMaxStream ? -1 : static_cast<std::int32_t>(value); }

// A path that the switch accepts: valid UTF-8 within the Basic Multilingual Plane.
const char *checkedPath(const char *name) {
    if (!utf8FileNames() || !name || !*name) return name;
    return utf8ToUtf16(name, -1, nullptr, 0) > 0 ? name : "";
}

}  // namespace

void setUtf8FileNames(bool on) { utf8Names = on; }

bool utf8FileNames() { return utf8Names; }

// ---- File -----------------------------------------------------------------

File::File(bool lock) : bLock(lock) {}

File::~File() { Close(); }

std::string File::LockName(const char *name) {
    std::string lockName = name ? name : "";
    for (char &c : lockName)
        if (c == '\\' || c == '/') c = '#';
    return lockName;
}

std::int16_t File::openUnderLock(const char *name, unsigned access, platform::FileDisposition disposition, int perm,
                                 bool toEnd) {
    if (!name) return -1;
    if (handle != InvalidFileHandleValue) Close();
    bufferFill_ = bufferPos_ = 0;
    bool locked = false;
    if (bLock) {
        if (!mutex) mutex = platform::NamedMutex::create(LockName(name));
        if (!mutex || !mutex->acquire()) return -1;
        locked = true;
    }
    handle = platform::openFile(checkedPath(name), access, disposition, perm);
    int error = errno;
    // What is read must be a regular file: a FIFO, a device or a socket
    // could block the reader for good.
    if (handle != InvalidFileHandleValue && (access & platform::kFileRead) && !platform::isRegularFile(handle)) {
        platform::closeFile(handle);
        handle = InvalidFileHandleValue;
        error = EINVAL;
    }
    if (locked) mutex->release();
    errno = error;
    if (handle == InvalidFileHandleValue) return -1;
    if (toEnd && platform::seekFile(handle, 0, platform::SeekOrigin::End) < 0) return -1;
    return 0;
}

std::int16_t File::Open(const char *name, const char *mode, int perm) {
    unsigned access = platform::kFileRead;
    auto disposition = platform::FileDisposition::OpenExisting;
    bool toEnd = false;
    for (const char *m = mode ? mode : ""; *m; ++m) {
        switch (*m) {
        case 'r':
            access = platform::kFileRead;
            disposition = platform::FileDisposition::OpenExisting;
            toEnd = false;
            break;
        case 'w':
            access = platform::kFileWrite;
            disposition = platform::FileDisposition::CreateAlways;
            toEnd = false;
            break;
        case 'a':
            access = platform::kFileWrite;
            disposition = platform::FileDisposition::OpenAlways;
            toEnd = true;
            break;
        case '+':
            access = platform::kFileRead | platform::kFileWrite;
            break;
        case 'b':
        case 't':
            break;
        default:
            VIDID_ASSERT(0);
        }
    }
    return openUnderLock(name, access, disposition, perm, toEnd);
}

std::int16_t File::CreateNew(const char *name) {
    return openUnderLock(name, platform::kFileRead | platform::kFileWrite, platform::FileDisposition::CreateNew,
                         platform::kDefaultFilePermission, false);
}

std::int16_t File::Close() {
    const bool locked = bLock && mutex && mutex->acquire();
    bool ok = true;
    if (handle != InvalidFileHandleValue) {
        ok = platform::closeFile(handle);
        handle = InvalidFileHandleValue;
    }
    bufferFill_ = bufferPos_ = 0;
    if (locked) mutex->release();
    mutex.reset();
    return ok ? 0 : -1;
}

bool File::dropReadAhead() {
    if (bufferFill_ == 0) return true;
    const std::int64_t position = bufferStart_ + bufferPos_;
    bufferFill_ = bufferPos_ = 0;
    return platform::seekFile(handle, position, platform::SeekOrigin::Begin) == position;
}

std::int32_t File::Extend(std::int32_t change) {
    if (handle == InvalidFileHandleValue || !dropReadAhead()) return -1;
    const std::int64_t size = platform::fileSize(handle);
    if (size < 0 || size > kMaxStream) return -1;
    const std::int64_t newSize = size + change;
    if (newSize < 0 || newSize > kMaxStream || !platform::resizeFile(handle, newSize)) return -1;
    return static_cast<std::int32_t>(size);
}

std::int16_t File::Read(std::int32_t len, void *buf, std::int32_t *got) {
    if (got) *got = 0;
    if (handle == InvalidFileHandleValue || len < 0) return -1;
    if (bLock) {
        std::size_t n = 0;
        if (!platform::readFile(handle, buf, static_cast<std::size_t>(len), n)) return -1;
        if (got) *got = static_cast<std::int32_t>(n);
        return 0;
    }
    // The buffered bytes first, then at most one system read: straight into
    // `buf` for a rest of a buffer or more, else a refill of the buffer.
    auto *out = static_cast<std::uint8_t *>(buf);
    std::int32_t done = std::min(len, bufferFill_ - bufferPos_);
    if (done > 0) {
        std::memcpy(out, buffer_.get() + bufferPos_, static_cast<std::size_t>(done));
        bufferPos_ += done;
    }
    const std::int32_t rest = len - done;
    if (rest > 0) {
        const std::int64_t position = bufferStart_ + bufferPos_;
        const bool buffered = bufferFill_ != 0;
        bufferFill_ = bufferPos_ = 0;
        std::size_t n = 0;
        if (rest >= kReadAhead) {
            if (!platform::readFile(handle, out + done, static_cast<std::size_t>(rest), n)) return -1;
            done += static_cast<std::int32_t>(n);
        } else {
            if (!buffer_) buffer_ = std::make_unique<std::uint8_t[]>(kReadAhead);
            if (!platform::readFile(handle, buffer_.get(), kReadAhead, n)) return -1;
            bufferStart_ = buffered ? position : platform::seekFile(handle, 0, platform::SeekOrigin::Current) -
                                                     static_cast<std::int64_t>(n);
            bufferFill_ = static_cast<std::int32_t>(n);
            bufferPos_ = std::min(rest, bufferFill_);
            std::memcpy(out + done, buffer_.get(), static_cast<std::size_t>(bufferPos_));
            done += bufferPos_;
            if (bufferStart_ < 0) bufferFill_ = bufferPos_ = 0;
        }
    }
    if (got) *got = done;
    return 0;
}

std::int16_t File::Write(std::int32_t len, const void *buf) {
    if (handle == InvalidFileHandleValue || len < 0 || !dropReadAhead()) return -1;
    return platform::writeFile(handle, buf, static_cast<std::size_t>(len)) ? 0 : -1;
}

std::int16_t File::Seek(std::int32_t pos) {
    VIDID_ASSERT(handle != InvalidFileHandleValue);
    if (pos < 0) return -1;
    if (bufferFill_ != 0 && pos >= bufferStart_ && pos <= bufferStart_ + bufferFill_) {
        bufferPos_ = static_cast<std::int32_t>(pos - bufferStart_);
        return 0;
    }
    bufferFill_ = bufferPos_ = 0;
    return platform::seekFile(handle, pos, platform::SeekOrigin::Begin) == pos ? 0 : -1;
}

std::int32_t File::Tell() {
    if (handle == InvalidFileHandleValue) return -1;
    if (bufferFill_ != 0) return streamValue(bufferStart_ + bufferPos_);
    return streamValue(platform::seekFile(handle, 0, platform::SeekOrigin::Current));
}

std::int32_t File::GetSize() {
    if (handle == InvalidFileHandleValue) return -1;
    return streamValue(platform::fileSize(handle));
}

// ---- StdioFile ------------------------------------------------------------

StdioFile::StdioFile(std::FILE *s) : stream(s) {}

StdioFile::~StdioFile() {
    if (!stream) return;
    std::fflush(stream);
    if (stream != stdin && stream != stdout && stream != stderr) std::fclose(stream);
}

std::FILE *StdioFile::Detach() {
    std::FILE *detached = stream;
    stream = nullptr;
    return detached;
}

std::int16_t StdioFile::Read(std::int32_t len, void *buf, std::int32_t *got) {
    if (got) *got = 0;
    if (!stream || len < 0) return -1;
    if (std::feof(stream) || len == 0) return 0;
    const std::size_t n = std::fread(buf, 1, static_cast<std::size_t>(len), stream);
    if (n < static_cast<std::size_t>(len) && std::ferror(stream)) return -1;
    if (got) *got = static_cast<std::int32_t>(n);
    return 0;
}

std::int16_t StdioFile::Write(std::int32_t len, const void *buf) {
    if (!stream || len < 0) return -1;
    std::clearerr(stream);
    const std::size_t n = len > 0 ? std::fwrite(buf, 1, static_cast<std::size_t>(len), stream) : 0;
    return n == static_cast<std::size_t>(len) || !std::ferror(stream) ? 0 : -1;
}

std::int16_t StdioFile::Seek(std::int32_t pos) {
    if (!stream || pos < 0) return -1;
    return std::fseek(stream, pos, SEEK_SET) == 0 && std::ftell(stream) == pos ? 0 : -1;
}

std::int32_t StdioFile::Tell() { return stream ? streamValue(std::ftell(stream)) : -1; }

std::int32_t StdioFile::GetSize() {
    if (!stream) return -1;
    const int fd = ::fileno(stream);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    return streamValue(st.st_size);
}

std::int32_t StdioFile::VPrintf(const char *format, va_list args) {
    if (!stream) return 0;
    const int n = std::vfprintf(stream, format, args);
    return n < 0 ? -1 : n;
}
