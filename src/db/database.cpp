/*
 * Joins an index file and a data file into one table: the index supplies key order, the cursor and
 * record references, and the data file tells whether a reference is still live. Deleting only
 * flags the data record, so its index entries remain and navigation has to step over them. Each
 * public operation clears the error state first, and a failure in either file is copied into part_
 * and code_ by indexFailed() or dataFailed(), whose 0 is passed on as the result. The cursor
 * belongs to the index file, so moving or selecting in one method decides what data(), update()
 * and deleteRec() act on next.
 */
#include "src/db/database.h"

#include <cstring>

#include "libutils/src/vidid.h"
#include "src/base/guards.h"

#define DB_ASSERT(cond, text) \
    if (!(cond)) vididAssertFailed(text, "database", __LINE__)

void DbTable::clearErrors() {
    part_ = 0;
    code_ = DBE_NONE;
}

int DbTable::indexFailed() {
    part_ = 1;
    code_ = idx_.error();
    return 0;
}

int DbTable::dataFailed() {
    part_ = 2;
    code_ = dta_.error();
    return 0;
}

bool DbTable::setPaths(const char *name) {
    if (!name || std::strlen(name) > kMaxNameLength) {
        part_ = 1;
        code_ = DBE_IO;
        return false;
    }
    idxPath_ = std::string(name) + ".idx";
    dtaPath_ = std::string(name) + ".dta";
    return true;
}

int DbTable::create(const char *name, int count, const IndexShape *shapes) {
    clearErrors();
    if (!setPaths(name)) return 0;
    if (idx_.create(idxPath_.c_str(), count, shapes) != 1) return indexFailed();
    // DataFile::create closes its file again, so the table still needs open() before use.
    if (dta_.create(dtaPath_.c_str(), count, shapes) != 1) return dataFailed();
    return 1;
}

int DbTable::open(const char *name) {
    clearErrors();
    // An open table is kept whatever name is passed; switching tables needs close() first.
    if (isOpen()) return 1;
    idx_.close();
    dta_.close();
    if (!setPaths(name)) return 0;
    if (idx_.open(idxPath_.c_str()) != 1) return indexFailed();
    if (dta_.open(dtaPath_.c_str()) != 1) {
        dataFailed();
        idx_.close();
        return 0;
    }
    // The record's key fields must be the index's keys.
    bool same = dta_.keyCount() == idx_.indexCount();
    // Only key widths are compared; node sizes may differ.
    for (int i = 0; same && i < idx_.indexCount(); ++i) same = dta_.shape(i).keyLen == idx_.shape(i).keyLen;
    int r = 1;
    if (!same) {
        part_ = 2;
        code_ = DBE_BAD_FORMAT;
        r = 0;
    }
    // Counting down leaves index 0 selected, with its cursor on the first live record. An empty
    // table gives -1, which is not a failure here.
    for (int i = idx_.indexCount() - 1; r != 0 && i >= 0; --i) {
        idx_.selectIndex(i);
        r = firstLive();
    }
    if (r == 0) {
        // The files are closed directly, not through close(), which would clear the error just
        // recorded.
        idx_.close();
        dta_.close();
        return 0;
    }
    return 1;
}

int DbTable::close() {
    clearErrors();
    // Both files are closed before either result is examined, so a failing index does not leave
    // the data file open. If both fail, the index is the one reported.
    const int i = idx_.close();
    const int d = dta_.close();
    if (i != 1) return indexFailed();
    if (d != 1) return dataFailed();
    return 1;
}

int DbTable::selectIndex(int idx) {
    clearErrors();
    return idx_.selectIndex(idx) == 1 ? 1 : indexFailed();
}

int DbTable::insert(const char *const *keys, const void *data, std::int32_t length, std::int32_t *recRefOut) {
    clearErrors();
    // The data goes first because the index entries need its reference. 0 can stand for failure
    // since records start after the 48-byte header.
    const std::int32_t recRef = dta_.append(keys, data, length);
    if (recRef == 0) return dataFailed();
    if (idx_.insert(keys, recRef) != 1) {
        indexFailed();
        // The appended record stays in the file, so it is flagged deleted to keep navigation from
        // treating it as live.
        dta_.markDeleted(recRef);
        return 0;
    }
    if (recRefOut) *recRefOut = recRef;
    return 1;
}

// From the cursor on, the first live record in the direction.
int DbTable::liveFrom(bool forward) {
    for (;;) {
        std::int32_t ref = 0;
        const int c = idx_.current(nullptr, &ref);
        if (c != 1) return c == 0 ? indexFailed() : -1;
        // With no outputs requested, read() only checks the header and reports live or deleted.
        const int d = dta_.read(ref, nullptr, nullptr, nullptr, false);
        if (d == 1) return 1;
        if (d != 2) return dataFailed();
        const int s = idx_.skip(forward ? 1 : -1);
        if (s != 1) return s == 0 ? indexFailed() : -1;
    }
}

int DbTable::firstLive() {
    const int r = idx_.first();
    if (r != 1) return r == 0 ? indexFailed() : -1;
    return liveFrom(true);
}

int DbTable::lastLive() {
    const int r = idx_.last();
    if (r != 1) return r == 0 ? indexFailed() : -1;
    return liveFrom(false);
}

int DbTable::find(const char *key) {
    clearErrors();
    const int r = idx_.find(key);
    if (r == 0) return indexFailed();
    // The key lies past the last entry. The cursor moves to the last live record, and the answer
    // is -1 whether or not there is one; only a failure gives 0.
    if (r == -1) return lastLive() == 0 ? 0 : -1;
    bool exact = r == 1;
    const auto width = static_cast<std::size_t>(idx_.shape(idx_.currentIndex()).keyLen);
    for (;;) {
        std::string cursorKey;
        std::int32_t ref = 0;
        const int c = idx_.current(&cursorKey, &ref);
        if (c != 1) return c == 0 ? indexFailed() : -1;
        const int d = dta_.read(ref, nullptr, nullptr, nullptr, false);
        // After a step the key must be compared again. With entries A (deleted), A, C, a search
        // for A that starts on the first one ends on the second with 1; if both A records are
        // deleted it ends on C with 3.
        if (d == 1) return exact || dbfile::compareKeys(cursorKey.c_str(), key, width) == 0 ? 1 : 3;
        if (d != 2) return dataFailed();
        const int s = idx_.skip(1);
        if (s == 0) return indexFailed();
        if (s == -1) return lastLive() == 0 ? 0 : -1;
        exact = false;
    }
}

int DbTable::first() {
    clearErrors();
    return firstLive();
}

int DbTable::last() {
    clearErrors();
    return lastLive();
}

int DbTable::skip(int n) {
    clearErrors();
    if (!isOpen()) {
        part_ = 1;
        code_ = DBE_NOT_OPEN;
        return 0;
    }
    const IndexFile::Cursor saved = idx_.saveCursor();
    const int direction = n > 0 ? 1 : -1;
    // Widening before the negation keeps the lowest int from overflowing. For n = 0 the loop does
    // not run and the result is 1.
    std::int64_t steps = n > 0 ? static_cast<std::int64_t>(n) : -static_cast<std::int64_t>(n);
    while (steps > 0) {
        const int s = idx_.skip(direction);
        if (s != 1) {
            if (s == 0) indexFailed();
            idx_.restoreCursor(saved);
            return s == 0 ? 0 : -1;
        }
        std::int32_t ref = 0;
        idx_.current(nullptr, &ref);
        const int d = dta_.read(ref, nullptr, nullptr, nullptr, false);
        if (d == 1) {
            // Only live records count: skip(2) across deleted, live, live moves three entries.
            --steps;
        } else if (d != 2) {
            dataFailed();
            idx_.restoreCursor(saved);
            return 0;
        }
    }
    return 1;
}

int DbTable::setRec(std::int32_t recRef) {
    clearErrors();
    const int count = idx_.indexCount();
    if (!isOpen() || count < 1) {
        part_ = 1;
        code_ = DBE_NOT_OPEN;
        return 0;
    }
    PtrArrayGuard keys(static_cast<std::size_t>(count));
    if (dta_.read(recRef, keys.array(), nullptr, nullptr, false) != 1) {
        // A deleted record makes read() return 2 without an error, so this returns 0 with
        // failedPart() still 0.
        if (dta_.error() != DBE_NONE) dataFailed();
        return 0;
    }
    const char *key = keys[static_cast<std::size_t>(idx_.currentIndex())];
    if (idx_.find(key) != 1) {
        if (idx_.error() != DBE_NONE) indexFailed();
        return 0;
    }
    const auto width = static_cast<std::size_t>(idx_.shape(idx_.currentIndex()).keyLen);
    // Several records may share the key, so the run of equal keys is walked until the reference
    // matches.
    for (;;) {
        std::string cursorKey;
        std::int32_t ref = 0;
        if (idx_.current(&cursorKey, &ref) != 1) return 0;
        if (ref == recRef) return 1;
        // Equal keys stand together: past them the record cannot come.
        if (dbfile::compareKeys(cursorKey.c_str(), key, width) != 0) return 0;
        const int s = idx_.skip(1);
        if (s != 1) return s == 0 ? indexFailed() : 0;
    }
}

int DbTable::data(char **keysOut, std::vector<std::uint8_t> *dataOut, std::int32_t *lengthOut) {
    clearErrors();
    std::int32_t ref = 0;
    const int c = idx_.current(nullptr, &ref);
    if (c != 1) return c == 0 ? indexFailed() : -1;
    const int d = dta_.read(ref, keysOut, dataOut, lengthOut, false);
    if (d == 1) return 1;
    if (d == 2) return -1;
    return dataFailed();
}

std::int32_t DbTable::recNo() {
    clearErrors();
    std::int32_t ref = 0;
    const int c = idx_.current(nullptr, &ref);
    if (c != 1) return c == 0 ? indexFailed() : -1;
    const int d = dta_.read(ref, nullptr, nullptr, nullptr, false);
    if (d == 1) return ref;
    if (d == 2) return -1;
    return dataFailed();
}

int DbTable::deleteRec() {
    clearErrors();
    std::int32_t ref = 0;
    const int c = idx_.current(nullptr, &ref);
    if (c == 0) return indexFailed();
    // A cursor on no record is treated here as a caller's mistake, not as a result.
    DB_ASSERT(c == 1, "cursor on a record");
    // The cursor stays on the deleted record: recNo() and data() then give -1, and skip()
    // continues from there.
    if (dta_.markDeleted(ref) != 1) return dataFailed();
    return 1;
}

int DbTable::update(const void *data, std::int32_t length) {
    clearErrors();
    std::int32_t ref = 0;
    const int c = idx_.current(nullptr, &ref);
    if (c == 0) return indexFailed();
    DB_ASSERT(c == 1, "cursor on a record");
    const int u = dta_.update(ref, data, length);
    if (u == 0) return dataFailed();
    DB_ASSERT(u == 1 || u == 2 || u == 4, "result of DataFile::update");
    // The data file's 2 for deleted becomes the table's -1; 1 and 4 pass unchanged.
    return u == 2 ? -1 : u;
}
