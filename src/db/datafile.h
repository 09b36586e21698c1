#pragma once

// The data file of a table (<name>.dta): a 48-byte header, then records
// appended one after the other. A record reference is the record's byte
// offset. Results: 1 success, 0 failure (error() says why), others as listed.

#include <cstdint>
#include <vector>

#include "libutils/src/file.h"
#include "src/db/dbfile.h"

class DataFile : public File {
public:
    static constexpr std::int32_t kHeaderSize = 48;
    static constexpr std::int32_t kRecordHeader = 16;

    DataFile();
    ~DataFile() override;
    DataFile(const DataFile &) = delete;
    DataFile &operator=(const DataFile &) = delete;

    int create(const char *path, int count, const IndexShape *shapes);
    int open(const char *path);
    int close();

    // The new record's reference, 0 on failure.
    std::int32_t append(const char *const *keys, const void *data, std::int32_t length);
    // `keysOut` (optional) receives one new char[key length] copy per key
    // field, owned by the caller; `dataOut` (optional) the valid data bytes.
    // 1 live, 2 deleted (with includeDeleted false nothing is returned).
    int read(std::int32_t recRef, char **keysOut, std::vector<std::uint8_t> *dataOut, std::int32_t *lengthOut,
             bool includeDeleted);
    int markDeleted(std::int32_t recRef);
    // 1, 2 deleted, 4 longer than the record's capacity.
    int update(std::int32_t recRef, const void *data, std::int32_t length);
    // 1 a record follows, -1 none, 0 failure.
    int firstRecord(std::int32_t *out);
    int nextRecord(std::int32_t recRef, std::int32_t *out);

    int error() const { return error_; }
    bool isOpen() const { return open_; }
    int keyCount() const { return numKeys_; }
    IndexShape shape(int i) const { return shapes_[i]; }

private:
    struct RecordHeader {
        bool deleted = false;
        std::int32_t length = 0;
        std::int32_t capacity = 0;
    };

    int fail(int code);
    bool readRecordHeader(std::int32_t recRef, RecordHeader &header);

    bool open_ = false;
    int numKeys_ = 0;
    IndexShape shapes_[MAX_INDEX];
    std::int32_t keySum_ = 0;
    std::int32_t size_ = 0;  // the file's size: set at open, grown by append
    int error_ = DBE_NONE;
};
