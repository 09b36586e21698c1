#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "libutils/src/vidid.h"

// Sets `len` bytes at `buf` to zero with a wipe the compiler keeps; returns
// the number of bytes cleared (0 for a null buffer or a negative length).
std::int64_t wipeMemory(void *buf, std::int64_t len);

// The byte-stream interface. Status results: 0 success, negative failure.
// Lengths and positions are 32-bit; a stream holds at most 2 GiB. End of data
// is no error: Read succeeds with fewer bytes than asked (0 at the end).
class GenericFile {
public:
    virtual ~GenericFile();
    // Reads up to `len` bytes; stores the count in `*got` when `got` is not null.
    virtual std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) = 0;
    virtual std::int16_t Write(std::int32_t len, const void *buf) = 0;
    // Moves to the absolute position `pos`.
    virtual std::int16_t Seek(std::int32_t pos) = 0;
    virtual std::int32_t Tell() = 0;
    // The total size, -1 when the stream cannot tell.
    virtual std::int32_t GetSize() = 0;
    // Copies `len` bytes (-1: to the end) to `dest` in chunks of 2048 bytes.
    // 0 success (`*copied` = bytes copied), -1 read failure, -2 write failure
    // (`*copied` stays 0).
    virtual std::int16_t CopyTo(GenericFile &dest, std::int32_t len, std::int32_t *copied);
    // Formatted write: the number of characters written, -1 when the text
    // cannot be formatted (or needs more than 16 MiB), -2 when writing fails.
    virtual std::int32_t Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
    virtual std::int32_t VPrintf(const char *format, va_list args) __attribute__((format(printf, 2, 0)));
};

// In-memory stream over an owned growable buffer, a foreign buffer of known
// length, or a foreign buffer of unknown length (no bounds, caller guarantees
// the room). Owned buffers are allocated with new std::uint8_t[].
class MemFile : public GenericFile {
public:
    // No buffer, owned and wiped on release.
    MemFile();
    // Owned buffer of n zero bytes (length and capacity n).
    MemFile(std::int32_t n, bool bZeroize);
    // Foreign buffer of unknown length.
    explicit MemFile(void *buf);
    // Foreign buffer of `len` bytes.
    MemFile(void *buf, std::int32_t len, bool bZeroize);
    // Buffer of `len` bytes, owned when `owned` (it must come from new std::uint8_t[]).
    MemFile(void *buf, std::int32_t len, bool owned, bool bZeroize);
    ~MemFile() override;
    MemFile(const MemFile &) = delete;
    MemFile &operator=(const MemFile &) = delete;

    std::int16_t Read(std::int32_t len, void *buff, std::int32_t *got) override;
    std::int16_t Write(std::int32_t len, const void *buf) override;
    std::int16_t Seek(std::int32_t pos) override;
    std::int32_t Tell() override;
    std::int32_t GetSize() override;

    // What Read would copy, left where it lies: the address of the next
    // `*got` bytes (at most `len`), the position moved past them; null with
    // `*got` 0 at the end.
    const std::uint8_t *ReadInPlace(std::int32_t len, std::int32_t *got);

    // Address of byte p; asserts "p < len || bUnknLen".
    std::uint8_t *GetPointer(std::int32_t p);
    // Grows the length by n (new bytes uninitialised, position unchanged);
    // returns the old length, -1 when the buffer cannot grow. Asserts "bHeap".
    std::int32_t Extend(std::int32_t n);
    // Grows an owned buffer of known length to at least n bytes of capacity;
    // throws std::bad_alloc on failure.
    void Reserve(std::int32_t n);
    // Sets the length to n (a position beyond it moves back); false when the
    // buffer would have to grow and cannot.
    bool SetSize(std::int32_t n);
    // Releases the current buffer and takes `buf` as the four-argument constructor does.
    void Attach(void *buf, std::int32_t len, bool owned, bool bZeroize);
    // Hands the buffer to the caller (who frees it with delete[]) and resets the file.
    std::uint8_t *Detach();
    // Releases the buffer and resets the file.
    void Clear();
    // Whether the buffer is owned and so may grow.
    bool IsGrowable() const { return bHeap; }

protected:
    std::uint8_t *buffer = nullptr;
    std::int32_t len = 0;
    std::int32_t capacity = 0;
    std::int32_t position = 0;
    bool bHeap = true;
    bool bZeroize = true;
    bool bUnknLen = false;

private:
    void releaseBuffer();
    void resetEmpty();
    bool reallocate(std::int32_t newCapacity);
};

// A MemFile over the caller's buffer, which is zeroed when the file releases it.
class ZeroizedMemFile : public MemFile {
public:
    ZeroizedMemFile(void *buf, std::int32_t len) : MemFile(buf, len, true) {}
};

// A stream without storage: writes only advance the position, reads yield
// the fill byte. It takes any amount; past 2 GiB the position is no longer
// told (-1).
class ZeroFile : public GenericFile {
public:
    explicit ZeroFile(std::uint8_t fill = 0) : fillByte(fill) {}

    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override;
    std::int16_t Write(std::int32_t len, const void *buf) override;
    std::int16_t Seek(std::int32_t pos) override;
    std::int32_t Tell() override;
    std::int32_t GetSize() override { return Tell(); }
    std::int32_t VPrintf(const char *format, va_list args) override;

private:
    std::int64_t position = 0;
    std::uint8_t fillByte;
};
