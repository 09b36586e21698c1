#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "file/fileio.h"
#include "file/namedmutex.h"
#include "libutils/src/memfile.h"

// The process-wide file-name switch (off at start): when on, every path given
// to File is UTF-8 and must convert to UTF-16 within the Basic Multilingual
// Plane, else opening fails.
void setUtf8FileNames(bool on);
bool utf8FileNames();

// A disk file. With `bLock` set, opening, creating and closing of a path are
// serialised among all processes by a named mutex derived from the path as
// passed (see LockName); the mutex is not held while the file is open.
// Without it, reads go through a read-ahead buffer of kReadAhead bytes, so
// that small reads, and seeks and tells within the buffered bytes, cost no
// system call; a write, Extend or a seek outside drops the buffer. Locked
// files, which other processes change, are read straight from the system.
class File : public GenericFile {
public:
    static constexpr orvalis::platform::FileHandle InvalidFileHandleValue = orvalis::platform::kInvalidFileHandle;
    static constexpr std::int32_t kReadAhead = 64 * 1024;

    explicit File(bool bLock = false);
    ~File() override;
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    // Modes: r (read, must exist), w (write, create or truncate), a (write,
    // open or create, positioned at the end once), + (read and write), b and
    // t (nothing); letters apply from left to right. A file this call creates
    // gets the permission `perm`. No open waits (see platform::openFile); a
    // mode that reads refuses what is not a regular file (errno EINVAL).
    // 0 success, -1 failure (reason in errno).
    std::int16_t Open(const char *name, const char *mode, int perm = orvalis::platform::kDefaultFilePermission);
    // Creates a file that must not exist yet, for reading and writing.
    std::int16_t CreateNew(const char *name);
    // 0 when nothing was open or the close succeeded; the file is closed in any case.
    std::int16_t Close();
    // Moves the end of the file by `change` bytes, keeping the position;
    // returns the size before, -1 on failure.
    std::int32_t Extend(std::int32_t change);

    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override;
    std::int16_t Write(std::int32_t len, const void *buf) override;
    std::int16_t Seek(std::int32_t pos) override;
    std::int32_t Tell() override;
    std::int32_t GetSize() override;

    // The mutex name of a path: every backslash and slash replaced by "#".
    static std::string LockName(const char *name);

protected:
    orvalis::platform::FileHandle handle = InvalidFileHandleValue;
    bool bLock;
    std::unique_ptr<orvalis::platform::NamedMutex> mutex;

private:
    std::int16_t openUnderLock(const char *name, unsigned access, orvalis::platform::FileDisposition disposition,
                               int perm, bool toEnd);
    // Puts the system's position back where the reader stands and forgets
    // the buffered bytes; false when that seek fails.
    bool dropReadAhead();

    // The buffered bytes [bufferStart_, bufferStart_ + bufferFill_) of the
    // file, the reader at bufferStart_ + bufferPos_; the system's position
    // is at the end of the buffered bytes while bufferFill_ is not 0.
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::int64_t bufferStart_ = 0;
    std::int32_t bufferFill_ = 0;
    std::int32_t bufferPos_ = 0;
};

// A GenericFile over an open standard-library stream.
class StdioFile : public GenericFile {
public:
    explicit StdioFile(std::FILE *stream);
    // Flushes and closes the stream unless it is stdin, stdout or stderr.
    ~StdioFile() override;
    StdioFile(const StdioFile &) = delete;
    StdioFile &operator=(const StdioFile &) = delete;

    // Forgets the stream without flushing or closing it.
    std::FILE *Detach();

    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override;
    std::int16_t Write(std::int32_t len, const void *buf) override;
    std::int16_t Seek(std::int32_t pos) override;
    std::int32_t Tell() override;
    std::int32_t GetSize() override;
    std::int32_t VPrintf(const char *format, va_list args) override;

protected:
    std::FILE *stream;
};
