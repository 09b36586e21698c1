/*
 * Keeps records in one file, each made of a 16-byte header, the fixed-width key fields and a data
 * area whose capacity is set by append(). Records never move or shrink: update() rewrites data
 * within the capacity and markDeleted() sets a flag byte, so a reference, being a byte offset,
 * stays valid. Every access to an existing record passes through readRecordHeader(), which checks
 * it against size_, the file size taken at open() and advanced by append(). Failures go through
 * fail(), which stores the code and returns the 0 that callers pass on.
 */
#include "src/db/datafile.h"

#include <cstring>
#include <new>

#include "libutils/src/vidid.h"

using dbfile::getLe16;
using dbfile::getLe32;
using dbfile::putLe16;
using dbfile::putLe32;

namespace {

constexpr std::int32_t kMaxSize = 0x7FFFFFFF;

}  // namespace

DataFile::DataFile() : File(true) {}

DataFile::~DataFile() { close(); }

int DataFile::fail(int code) {
    error_ = code;
    return 0;
}

int DataFile::create(const char *path, int count, const IndexShape *shapes) {
    // Each key takes four header bytes from offset 6, so the 48 bytes have room for ten keys.
    if (!(count <= MAX_INDEX)) vididAssertFailed("idxNumb <= MAX_INDEX", "datafile", __LINE__);
    close();
    error_ = DBE_NONE;
    if (count < 0 || (count > 0 && !shapes)) return fail(DBE_BAD_FORMAT);
    for (int i = 0; i < count; ++i)
        if (shapes[i].keyLen < 1) return fail(DBE_BAD_FORMAT);
    std::uint8_t h[kHeaderSize] = {};
    putLe32(h, static_cast<std::int32_t>(kDbMarker));
    putLe16(h + 4, static_cast<std::int16_t>(count));
    for (int i = 0; i < count; ++i) {
        putLe16(h + 6 + 4 * i, shapes[i].keyLen);
        putLe16(h + 8 + 4 * i, shapes[i].nodeSize);
    }
    if (CreateNew(path) != 0) return fail(DBE_IO);
    const bool ok = Write(kHeaderSize, h) == 0;
    // Closed into its own variable so that a failed write cannot skip the close.
    const bool closed = Close() == 0;
    return ok && closed ? 1 : fail(DBE_IO);
}

int DataFile::open(const char *path) {
    close();
    error_ = DBE_NONE;
    if (Open(path, "rb+") != 0) return fail(DBE_IO);
    std::uint8_t h[kHeaderSize];
    std::int32_t got = 0;
    // Holds the first failure found; later steps are skipped, and one exit below closes the file.
    int code = DBE_NONE;
    if (Seek(0) != 0 || Read(kHeaderSize, h, &got) != 0 || got != kHeaderSize) code = DBE_IO;
    // After a short read the buffer may be unset, so the count is then taken as 0.
    const int count = code ? 0 : getLe16(h + 4);
    if (!code && (static_cast<std::uint32_t>(getLe32(h)) != kDbMarker || count < 0 || count > MAX_INDEX))
        code = DBE_BAD_FORMAT;
    std::int32_t sum = 0;
    for (int i = 0; !code && i < count; ++i) {
        shapes_[i].keyLen = getLe16(h + 6 + 4 * i);
        shapes_[i].nodeSize = getLe16(h + 8 + 4 * i);
        // read() puts a terminator at width - 1, so a width of 0 would write before the buffer.
        if (shapes_[i].keyLen < 1) code = DBE_BAD_FORMAT;
        sum += shapes_[i].keyLen;
    }
    const std::int32_t size = code ? -1 : GetSize();
    if (!code && size < kHeaderSize) code = DBE_IO;
    if (code) {
        Close();
        return fail(code);
    }
    size_ = size;
    numKeys_ = count;
    keySum_ = sum;
    open_ = true;
    return 1;
}

int DataFile::close() {
    const bool wasOpen = open_;
    open_ = false;
    numKeys_ = 0;
    keySum_ = 0;
    const bool closed = Close() == 0;
    // A failing Close() matters only if a table was open; open() and create() call this on a
    // closed object too.
    if (wasOpen && !closed) return fail(DBE_IO);
    return 1;
}

std::int32_t DataFile::append(const char *const *keys, const void *data, std::int32_t length) {
    if (!open_) return fail(DBE_NOT_OPEN);
    error_ = DBE_NONE;
    const std::int32_t size = size_;
    if (length < 0 || (length > 0 && !data)) return fail(DBE_IO);
    // Summed in 64 bits, since the lengths together may exceed 32. With keys of 10 bytes in all
    // and 100 of data, the total is 126, and a first record at 48 ends at 174.
    const std::int64_t total = static_cast<std::int64_t>(kRecordHeader) + keySum_ + length;
    if (total > kMaxSize - static_cast<std::int64_t>(size)) return fail(DBE_IO);
    try {
        // The zero fill also pads keys shorter than their field and leaves the header's unused
        // bytes defined.
        std::vector<std::uint8_t> record(static_cast<std::size_t>(total), 0);
        record[0] = 0;
        putLe32(&record[4], static_cast<std::int32_t>(kDbMarker));
        putLe32(&record[8], length);
        // Length and capacity start equal; update() changes only the first, at offset 8.
        putLe32(&record[12], length);
        std::size_t at = kRecordHeader;
        for (int i = 0; i < numKeys_; ++i) {
            const auto width = static_cast<std::size_t>(shapes_[i].keyLen);
            const char *key = keys ? keys[i] : nullptr;
            const std::size_t n = dbfile::keyLength(key, width);
            if (n) std::memcpy(&record[at], key, n);
            at += width;
        }
        if (length > 0) std::memcpy(&record[at], data, static_cast<std::size_t>(length));
        const std::int32_t recRef = Extend(static_cast<std::int32_t>(total));
        if (recRef < kHeaderSize) return fail(DBE_IO);
        // Updated before the write, because the file has already grown even if writing then fails.
        size_ = recRef + static_cast<std::int32_t>(total);
        if (Seek(recRef) != 0 || Write(static_cast<std::int32_t>(total), record.data()) != 0) return fail(DBE_IO);
        return recRef;
    } catch (const std::bad_alloc &) {
        return fail(DBE_NO_MEMORY);
    }
}

// The header of the record at `recRef`, checked against the file: the
// record and its whole capacity must lie inside it.
bool DataFile::readRecordHeader(std::int32_t recRef, RecordHeader &header) {
    const std::int32_t size = size_;
    if (recRef < kHeaderSize || static_cast<std::int64_t>(recRef) + kRecordHeader > size)
        return fail(DBE_BAD_FORMAT) != 0;
    std::uint8_t h[kRecordHeader];
    std::int32_t got = 0;
    if (Seek(recRef) != 0 || Read(kRecordHeader, h, &got) != 0 || got != kRecordHeader) return fail(DBE_IO) != 0;
    // The marker at offset 4 catches most references that do not point at the start of a record.
    if (static_cast<std::uint32_t>(getLe32(h + 4)) != kDbMarker) return fail(DBE_BAD_FORMAT) != 0;
    header.deleted = h[0] != 0;
    header.length = getLe32(h + 8);
    header.capacity = getLe32(h + 12);
    // The full capacity must fit, not just the valid length. For the record at 48 above, 48 + 16 +
    // 10 + 100 = 174 may equal the size but not exceed it.
    if (header.length < 0 || header.capacity < 0 || header.length > header.capacity ||
        static_cast<std::int64_t>(recRef) + kRecordHeader + keySum_ + header.capacity > size)
        return fail(DBE_BAD_FORMAT) != 0;
    return true;
}

int DataFile::read(std::int32_t recRef, char **keysOut, std::vector<std::uint8_t> *dataOut, std::int32_t *lengthOut,
                   bool includeDeleted) {
    if (!open_) return fail(DBE_NOT_OPEN);
    error_ = DBE_NONE;
    RecordHeader header;
    if (!readRecordHeader(recRef, header)) return 0;
    // Leaves before any output is touched.
    if (header.deleted && !includeDeleted) return 2;
    if (lengthOut) *lengthOut = header.length;
    try {
        if (keysOut && numKeys_ > 0) {
            std::vector<char> fields(static_cast<std::size_t>(keySum_));
            std::int32_t got = 0;
            // No seek is needed: readRecordHeader() has left the position just past the header,
            // where the keys begin.
            if (Read(keySum_, fields.data(), &got) != 0 || got != keySum_) return fail(DBE_IO);
            std::size_t at = 0;
            for (int i = 0; i < numKeys_; ++i) {
                const auto width = static_cast<std::size_t>(shapes_[i].keyLen);
                keysOut[i] = new char[width];
                std::memcpy(keysOut[i], &fields[at], width);
                // The last byte always becomes the terminator, so a field of width 10 yields at
                // most nine characters.
                keysOut[i][width - 1] = 0;
                at += width;
            }
        }
        if (dataOut) {
            dataOut->resize(static_cast<std::size_t>(header.length));
            std::int32_t got = 0;
            if (header.length > 0 &&
                (Seek(recRef + kRecordHeader + keySum_) != 0 || Read(header.length, dataOut->data(), &got) != 0 ||
                 got != header.length))
                return fail(DBE_IO);
        }
    } catch (const std::bad_alloc &) {
        return fail(DBE_NO_MEMORY);
    }
    return header.deleted ? 2 : 1;
}

int DataFile::markDeleted(std::int32_t recRef) {
    if (!open_) return fail(DBE_NOT_OPEN);
    error_ = DBE_NONE;
    RecordHeader header;
    if (!readRecordHeader(recRef, header)) return 0;
    const std::uint8_t flag = 1;
    // Only the flag byte changes, so keys and data stay readable with includeDeleted. Marking a
    // record twice succeeds again.
    if (Seek(recRef) != 0 || Write(1, &flag) != 0) return fail(DBE_IO);
    return 1;
}

int DataFile::update(std::int32_t recRef, const void *data, std::int32_t length) {
    if (!open_) return fail(DBE_NOT_OPEN);
    error_ = DBE_NONE;
    RecordHeader header;
    if (!readRecordHeader(recRef, header)) return 0;
    if (header.deleted) return 2;
    // The limit is the capacity, not the current length: a record appended with 100 bytes and cut
    // to 40 can grow back to 100, while 101 gives 4. A negative length gives 4 too.
    if (length < 0 || length > header.capacity) return 4;
    if (length > 0 && !data) return fail(DBE_IO);
    std::uint8_t field[4];
    putLe32(field, length);
    if (Seek(recRef + 8) != 0 || Write(4, field) != 0) return fail(DBE_IO);
    // Bytes past the new length keep their old content; read() stops at the stored length.
    if (length > 0 && (Seek(recRef + kRecordHeader + keySum_) != 0 || Write(length, data) != 0)) return fail(DBE_IO);
    return 1;
}

int DataFile::firstRecord(std::int32_t *out) {
    if (!open_) return fail(DBE_NOT_OPEN);
    error_ = DBE_NONE;
    if (out) *out = kHeaderSize;
    return size_ == kHeaderSize ? -1 : 1;
}

int DataFile::nextRecord(std::int32_t recRef, std::int32_t *out) {
    if (!open_) return fail(DBE_NOT_OPEN);
    error_ = DBE_NONE;
    const std::int32_t size = size_;
    // The end offset is accepted as a position with nothing after it, which is what firstRecord()
    // hands out for an empty file.
    if (recRef == size) return -1;
    RecordHeader header;
    if (!readRecordHeader(recRef, header)) return 0;
    // Steps by capacity, since the length may have been shortened. The sum cannot overflow, as
    // readRecordHeader() has bounded it by the file size. Deleted records are not skipped.
    const std::int32_t next = recRef + kRecordHeader + keySum_ + header.capacity;
    if (out) *out = next;
    return next == size ? -1 : 1;
}
