#pragma once

// The index file of a table (<name>.idx): up to ten B+-trees over string
// keys, nodes only ever appended. Results: 1 success, 0 failure (error()
// says why), -1 nothing there, others as listed per operation.

#include <cstdint>
#include <string>
#include <vector>

#include "libutils/src/file.h"
#include "src/db/dbfile.h"

class IndexFile : public File {
    // A tree node in memory: slots 1..count in use, slot 0 carries child 0;
    // the two spare slots take the overflow of a split.
    struct Node {
        int count = 0;
        std::int32_t next = -1;
        std::int32_t prev = -1;
        std::vector<std::int32_t> ref;
        std::vector<std::int32_t> child;
        std::vector<char> keys;  // slot i at i * key length

        bool leaf() const { return child[0] == -1; }
    };

public:
    // A saved cursor of one index, for putting it back after a failed walk.
    class Cursor {
        friend class IndexFile;
        int pos = 0;
        std::int32_t offset = -1;
        Node node;
    };

    IndexFile();
    ~IndexFile() override;
    IndexFile(const IndexFile &) = delete;
    IndexFile &operator=(const IndexFile &) = delete;

    // Creates a new file (it must not exist) with `count` indexes and closes it.
    int create(const char *path, int count, const IndexShape *shapes);
    int open(const char *path);
    int close();
    int selectIndex(int idx);

    // One key per index; the cursor of every index ends on its new entry.
    int insert(const char *const *keys, std::int32_t recRef);
    // 1 exact (first equal key), 3 positioned on the first greater key,
    // -1 greater than every key or empty.
    int find(const char *key);
    int first();
    int last();
    int skip(int direction);
    // The key (optional) and record reference (optional) at the cursor.
    int current(std::string *keyOut, std::int32_t *recRefOut);

    Cursor saveCursor() const;
    void restoreCursor(const Cursor &cursor);

    int error() const { return error_; }
    bool isOpen() const { return open_; }
    int indexCount() const { return numIdx_; }
    int currentIndex() const { return cur_; }
    std::int32_t recordCount() const { return recCount_; }
    IndexShape shape(int idx) const;

private:
    struct Index {
        std::int32_t root = -1;
        std::int32_t firstLeaf = -1;
        std::int32_t lastLeaf = -1;
        int keyLen = 0;
        int nodeSize = 0;
        int maximum = 0;
        int half = 0;
        int pos = 0;  // 1-based position in the cursor node, 0 none
        std::int32_t cursorOffset = -1;
        Node cursor;
        // Leaf changes in one direction since the last change the other way.
        std::int32_t forwardRun = 0;
        std::int32_t backwardRun = 0;
    };
    struct Entry {
        std::string key;
        std::int32_t ref = 0;
        std::int32_t child = -1;
    };

    int fail(int code);
    bool writeHeader();
    void newNode(const Index &ix, Node &node) const;
    bool validOffset(const Index &ix, std::int32_t offset);
    std::int32_t nodesInFile(const Index &ix);
    bool readNode(const Index &ix, std::int32_t offset, Node &node);
    bool writeNode(const Index &ix, std::int32_t offset, const Node &node);
    std::int32_t allocate(std::int32_t size);
    bool insertInto(int idx, const char *key, std::int32_t recRef);
    int insertIntoNode(Index &ix, std::int32_t offset, Node &node, int pos, const Entry &entry, Entry &promoted);
    void setCursor(Index &ix, std::int32_t offset, const Node &node, int pos);
    int leafStep(Index &ix, bool forward);

    bool open_ = false;
    int numIdx_ = 0;
    std::int32_t recCount_ = 0;
    std::int32_t size_ = 0;  // the file's size: set at open, grown by allocate
    int cur_ = 0;
    int error_ = DBE_NONE;
    std::vector<Index> idx_;
};
