#pragma once

// A table: an index file and a data file seen as one. Navigation skips
// deleted records. Results: 1 success, 0 failure (failedPart() and
// errorCode() say where and why), -1 nothing there, others as listed.

#include <cstdint>
#include <string>
#include <vector>

#include "src/db/datafile.h"
#include "src/db/indxuser.h"

class DbTable {
public:
    // A table name of at most this many bytes leaves room for ".idx".
    static constexpr std::size_t kMaxNameLength = 251;

    DbTable() = default;
    DbTable(const DbTable &) = delete;
    DbTable &operator=(const DbTable &) = delete;

    int create(const char *name, int count, const IndexShape *shapes);
    int open(const char *name);
    int close();
    int selectIndex(int idx);

    int insert(const char *const *keys, const void *data, std::int32_t length, std::int32_t *recRefOut);
    // 1 the live record reached has the key, 3 its key is greater, -1 no
    // live record follows (the cursor then stands on the last live one).
    int find(const char *key);
    int first();
    int last();
    // n live records forward (n > 0) or back; -1 with the cursor unchanged
    // when an end comes first.
    int skip(int n);
    // Positions the current index on the record.
    int setRec(std::int32_t recRef);
    // The record under the cursor: 1 live, -1 deleted. Keys as DataFile::read.
    int data(char **keysOut, std::vector<std::uint8_t> *dataOut, std::int32_t *lengthOut);
    // The record reference under the cursor if live, -1 if deleted, 0 on failure.
    std::int32_t recNo();
    int deleteRec();
    // 1, -1 deleted, 4 longer than the capacity.
    int update(const void *data, std::int32_t length);

    // 0 none, 1 the index file, 2 the data file.
    int failedPart() const { return part_; }
    int errorCode() const { return code_; }
    int keyCount() const { return idx_.indexCount(); }
    bool isOpen() const { return idx_.isOpen() && dta_.isOpen(); }

private:
    void clearErrors();
    bool setPaths(const char *name);
    int indexFailed();
    int dataFailed();
    int liveFrom(bool forward);
    int firstLive();
    int lastLive();

    std::string idxPath_;
    std::string dtaPath_;
    int part_ = 0;
    int code_ = DBE_NONE;
    DataFile dta_;
    IndexFile idx_;
};
