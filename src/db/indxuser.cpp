/*
 * Keeps several B+-trees in one file: a header block with one descriptor per tree, then nodes
 * appended behind it. A search or insert walks from the root to a leaf, reading nodes into memory;
 * an insert then writes the changed nodes back and carries splits upward, and the descriptors are
 * rewritten at the end. Each tree has its own cursor, a copy of one leaf plus a position, which
 * find, first, last, skip and insert move and current reads. create() leaves the file closed, so
 * open() must succeed before the other operations work. Offsets and counts read from the file are
 * checked before they are used.
 */
#include "src/db/indxuser.h"

#include <cstring>
#include <new>

#include "libutils/src/vidid.h"

using dbfile::compareKeys;
using dbfile::getLe16;
using dbfile::getLe32;
using dbfile::putLe16;
using dbfile::putLe32;

namespace {

// Nodes start behind this block, so a smaller offset can never be a node.
constexpr std::int32_t kHeaderBlock = 2048;
// 8 bytes of counts plus MAX_INDEX descriptors: 8 + 24 * 10 = 248.
constexpr int kHeaderSize = 248;
constexpr int kDescriptorSize = 24;
// Count, next, prev and child 0; the entries follow.
constexpr int kNodeHeader = 16;

// This has to be a macro, because __LINE__ must give the line of the failed check.
#define INDX_ASSERT(cond, text) \
    if (!(cond)) vididAssertFailed(text, "indxuser", __LINE__)

// Keys per node: the quotient taken unsigned, made even.
int maximumFor(int keyLen, int nodeSize) {
    // Keeps the divisor below from becoming zero at a length of -8.
    if (keyLen <= 0) return 0;
    // An entry costs its key plus 8 bytes for reference and child. With keyLen 41 and nodeSize
    // 4096 this is 4080 / 49 = 83, made even to 82. A node size below 16 wraps to a huge unsigned
    // value, exceeds 0x7FFE and yields 0, which validGeometry() refuses.
    const unsigned q = static_cast<unsigned>(nodeSize - kNodeHeader) / static_cast<unsigned>(keyLen + 8);
    return q > 0x7FFE ? 0 : static_cast<int>(q & ~1u);
}

// Whether a descriptor's stored geometry is one the node buffers can hold.
bool validGeometry(int keyLen, int nodeSize, int maximum) {
    // The maximum must be even because a split shares maximum + 1 entries as two equal halves
    // around a middle one.
    if (keyLen < 1 || nodeSize <= kNodeHeader || maximum < 2 || maximum % 2 != 0) return false;
    // This bound lets readNode() and writeNode() copy up to maximum entries without checking each
    // against the buffer. For 41, 4096 and 82: 16 + 82 * 49 = 4034 fits.
    return kNodeHeader + static_cast<std::int64_t>(maximum) * (keyLen + 8) <= nodeSize;
}

}  // namespace

IndexFile::IndexFile() : File(true) {}

IndexFile::~IndexFile() { close(); }

// Returns 0 so that callers can record the code and leave in one statement; functions returning
// bool write `fail(code) != 0`, which is false.
int IndexFile::fail(int code) {
    error_ = code;
    return 0;
}

IndexShape IndexFile::shape(int idx) const {
    IndexShape s;
    // An index out of range, or any index while the file is closed (numIdx_ is 0 then), gives a
    // shape of zeros.
    if (idx >= 0 && idx < numIdx_) {
        s.keyLen = static_cast<std::int16_t>(idx_[idx].keyLen);
        s.nodeSize = static_cast<std::int16_t>(idx_[idx].nodeSize);
    }
    return s;
}

int IndexFile::create(const char *path, int count, const IndexShape *shapes) {
    // The header has room for exactly MAX_INDEX descriptors.
    INDX_ASSERT(count <= MAX_INDEX, "idxNumb <= MAX_INDEX");
    close();
    error_ = DBE_NONE;
    if (count < 1 || !shapes) return fail(DBE_BAD_FORMAT);
    std::vector<Index> indexes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Index &ix = indexes[static_cast<std::size_t>(i)];
        ix.keyLen = shapes[i].keyLen;
        ix.nodeSize = shapes[i].nodeSize;
        ix.maximum = maximumFor(ix.keyLen, ix.nodeSize);
        ix.half = ix.maximum / 2;
        // All shapes are checked before the file is made, so a bad shape leaves no file behind.
        if (!validGeometry(ix.keyLen, ix.nodeSize, ix.maximum)) return fail(DBE_BAD_FORMAT);
    }
    if (CreateNew(path) != 0) return fail(DBE_IO);
    // writeHeader() takes the descriptors from the members, so they are filled just for that call
    // and cleared again below. open_ stays false throughout.
    idx_ = std::move(indexes);
    numIdx_ = count;
    recCount_ = 0;
    const bool ok = Extend(kHeaderBlock) == 0 && writeHeader();
    // Closed even when the header could not be written; either failure is reported as DBE_IO.
    const bool closed = Close() == 0;
    idx_.clear();
    numIdx_ = 0;
    return ok && closed ? 1 : fail(DBE_IO);
}

bool IndexFile::writeHeader() {
    // Starts zeroed, so unused descriptors and the gaps between fields are written as zeros.
    std::uint8_t h[kHeaderSize] = {};
    putLe16(h, static_cast<std::int16_t>(numIdx_));
    putLe32(h + 4, recCount_);
    for (int i = 0; i < numIdx_; ++i) {
        const Index &ix = idx_[static_cast<std::size_t>(i)];
        // Descriptors lie 24 bytes apart behind the counts: index 2 starts at 8 + 48 = 56.
        std::uint8_t *d = h + 8 + kDescriptorSize * i;
        putLe32(d, static_cast<std::int32_t>(kDbMarker));
        putLe32(d + 4, ix.root);
        putLe32(d + 8, ix.firstLeaf);
        putLe32(d + 12, ix.lastLeaf);
        putLe16(d + 16, static_cast<std::int16_t>(ix.nodeSize));
        putLe16(d + 18, static_cast<std::int16_t>(ix.keyLen));
        putLe16(d + 20, static_cast<std::int16_t>(ix.maximum));
    }
    // Only the first 248 bytes are rewritten; the rest of the header block stays as it is.
    return Seek(0) == 0 && Write(kHeaderSize, h) == 0;
}

int IndexFile::open(const char *path) {
    close();
    error_ = DBE_NONE;
    if (Open(path, "rb+") != 0) return fail(DBE_IO);
    // Every refusal after the file was opened goes through here, so a failed open leaves neither
    // an open file nor half-read descriptors.
    const auto refuse = [this](int code) {
        Close();
        idx_.clear();
        numIdx_ = 0;
        return fail(code);
    };
    std::uint8_t h[kHeaderSize];
    std::int32_t got = 0;
    // A file shorter than the header shows up as a short read and counts as DBE_IO, not as a bad
    // format.
    if (Seek(0) != 0 || Read(kHeaderSize, h, &got) != 0 || got != kHeaderSize) return refuse(DBE_IO);
    const int count = getLe16(h);
    const std::int32_t records = getLe32(h + 4);
    // Must be set before the descriptors are read, since validOffset() measures against it.
    size_ = GetSize();
    if (count < 1 || count > MAX_INDEX || records < 0) return refuse(DBE_BAD_FORMAT);
    try {
        idx_.assign(static_cast<std::size_t>(count), Index{});
        for (int i = 0; i < count; ++i) {
            Index &ix = idx_[static_cast<std::size_t>(i)];
            const std::uint8_t *d = h + 8 + kDescriptorSize * i;
            if (static_cast<std::uint32_t>(getLe32(d)) != kDbMarker) return refuse(DBE_BAD_FORMAT);
            ix.root = getLe32(d + 4);
            ix.firstLeaf = getLe32(d + 8);
            ix.lastLeaf = getLe32(d + 12);
            ix.nodeSize = getLe16(d + 16);
            ix.keyLen = getLe16(d + 18);
            ix.maximum = getLe16(d + 20);
            ix.half = ix.maximum / 2;
            // Comes before the offset checks, which rely on a sensible node size, and before
            // newNode() sizes its arrays from these values.
            if (!validGeometry(ix.keyLen, ix.nodeSize, ix.maximum)) return refuse(DBE_BAD_FORMAT);
            // A tree has either all three offsets or none. A root without a first leaf, for
            // example, is refused.
            const bool empty = ix.root == -1 && ix.firstLeaf == -1 && ix.lastLeaf == -1;
            const bool placed = validOffset(ix, ix.root) && validOffset(ix, ix.firstLeaf) &&
                                validOffset(ix, ix.lastLeaf);
            if (!empty && !placed) return refuse(DBE_BAD_FORMAT);
            // Gives the cursor arrays of the right size; its position stays 0, meaning no current
            // entry.
            newNode(ix, ix.cursor);
        }
    } catch (const std::bad_alloc &) {
        return refuse(DBE_NO_MEMORY);
    }
    numIdx_ = count;
    recCount_ = records;
    cur_ = 0;
    // Set last, after all checks, because the other operations take open_ as proof that the
    // descriptors are usable.
    open_ = true;
    return 1;
}

// Also called by create(), open() and the destructor on an object that may not be open. A failing
// Close() is therefore reported only if an index file was open. All cursors are lost.
int IndexFile::close() {
    const bool wasOpen = open_;
    open_ = false;
    idx_.clear();
    numIdx_ = 0;
    cur_ = 0;
    const bool closed = Close() == 0;
    if (wasOpen && !closed) return fail(DBE_IO);
    return 1;
}

int IndexFile::selectIndex(int idx) {
    if (!open_) return fail(DBE_NOT_OPEN);
    INDX_ASSERT(idx >= 0 && idx < numIdx_, "idx < numIdx");
    // Each index keeps its own cursor, so switching away and back finds the old position again.
    cur_ = idx;
    return 1;
}

// Makes an empty leaf: child 0 is -1, which is what leaf() tests. Keys are zeroed, so a shorter
// key copied in is already terminated.
void IndexFile::newNode(const Index &ix, Node &node) const {
    // Slot 0 plus maximum entries plus one for the overflow before a split. With a maximum of 82
    // the slots run from 0 to 83.
    const auto slots = static_cast<std::size_t>(ix.maximum + 2);
    node.count = 0;
    node.next = -1;
    node.prev = -1;
    node.ref.assign(slots, 0);
    node.child.assign(slots, -1);
    node.keys.assign(slots * static_cast<std::size_t>(ix.keyLen), 0);
}

bool IndexFile::validOffset(const Index &ix, std::int32_t offset) {
    // Added in 64 bits, as an offset near the 32-bit limit plus the node size would overflow. The
    // whole node must lie inside the file.
    return offset >= kHeaderBlock && static_cast<std::int64_t>(offset) + ix.nodeSize <= size_;
}

std::int32_t IndexFile::nodesInFile(const Index &ix) {
    // An upper bound, since other indexes share the file. It ends walks over damaged links: 14336
    // bytes with 4096-byte nodes give (14336 - 2048) / 4096 = 3, so no path or leaf chain can be
    // longer than 3.
    return size_ > kHeaderBlock ? (size_ - kHeaderBlock) / ix.nodeSize : 0;
}

// Loads and checks one node. `node` is changed only after the read and the count check succeeded.
bool IndexFile::readNode(const Index &ix, std::int32_t offset, Node &node) {
    if (!validOffset(ix, offset)) return fail(DBE_BAD_FORMAT) != 0;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(ix.nodeSize));
    std::int32_t got = 0;
    if (Seek(offset) != 0 || Read(ix.nodeSize, buf.data(), &got) != 0 || got != ix.nodeSize)
        return fail(DBE_IO) != 0;
    const int n = getLe16(buf.data());
    // Empty nodes are never written, so 0 is bad format. The upper limit keeps the copies below
    // inside both the buffer and the slots.
    if (n < 1 || n > ix.maximum) return fail(DBE_BAD_FORMAT) != 0;
    newNode(ix, node);
    node.count = n;
    node.next = getLe32(&buf[4]);
    node.prev = getLe32(&buf[8]);
    node.child[0] = getLe32(&buf[12]);
    const auto kl = static_cast<std::size_t>(ix.keyLen);
    for (int i = 1; i <= n; ++i) {
        // On disk the n pairs of reference and child come first and the n keys after them, so
        // where the keys begin depends on n. With n = 3 and 41-byte keys, key 2 starts at 16 + 24
        // + 41 = 81.
        const std::size_t e = kNodeHeader + 8 * static_cast<std::size_t>(i - 1);
        node.ref[static_cast<std::size_t>(i)] = getLe32(&buf[e]);
        node.child[static_cast<std::size_t>(i)] = getLe32(&buf[e + 4]);
        char *field = &node.keys[static_cast<std::size_t>(i) * kl];
        std::memcpy(field, &buf[kNodeHeader + 8 * static_cast<std::size_t>(n) + (static_cast<std::size_t>(i) - 1) * kl],
                    kl);
        // Forces a terminator, so a damaged key field cannot run into the next one.
        field[kl - 1] = 0;
    }
    return true;
}

// Mirror of readNode(). The count must not exceed the maximum: an overfull node has to be split
// first.
bool IndexFile::writeNode(const Index &ix, std::int32_t offset, const Node &node) {
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(ix.nodeSize), 0);
    const int n = node.count;
    putLe16(buf.data(), static_cast<std::int16_t>(n));
    putLe32(&buf[4], node.next);
    putLe32(&buf[8], node.prev);
    putLe32(&buf[12], node.child[0]);
    const auto kl = static_cast<std::size_t>(ix.keyLen);
    for (int i = 1; i <= n; ++i) {
        const std::size_t e = kNodeHeader + 8 * static_cast<std::size_t>(i - 1);
        putLe32(&buf[e], node.ref[static_cast<std::size_t>(i)]);
        putLe32(&buf[e + 4], node.child[static_cast<std::size_t>(i)]);
        std::memcpy(&buf[kNodeHeader + 8 * static_cast<std::size_t>(n) + (static_cast<std::size_t>(i) - 1) * kl],
                    &node.keys[static_cast<std::size_t>(i) * kl], kl);
    }
    if (Seek(offset) != 0 || Write(ix.nodeSize, buf.data()) != 0) return fail(DBE_IO) != 0;
    return true;
}

// Appends space for a node and returns its offset, or -1 with the error set.
std::int32_t IndexFile::allocate(std::int32_t size) {
    const std::int32_t offset = Extend(size);
    // A node can never start inside the header block, so anything lower means failure.
    if (offset < kHeaderBlock) {
        fail(DBE_IO);
        return -1;
    }
    // Without this, validOffset() would refuse the new node the next time it is read.
    size_ = offset + size;
    return offset;
}

void IndexFile::setCursor(Index &ix, std::int32_t offset, const Node &node, int pos) {
    // The cursor holds a copy of the leaf, so moving within it needs no file access.
    ix.cursor = node;
    ix.cursorOffset = offset;
    ix.pos = pos;
    // Cleared on every repositioning; leafStep() puts back the run of its own direction
    // afterwards.
    ix.forwardRun = 0;
    ix.backwardRun = 0;
}

int IndexFile::insert(const char *const *keys, std::int32_t recRef) {
    if (!open_) return fail(DBE_NOT_OPEN);
    error_ = DBE_NONE;
    bool ok = true;
    try {
        // Stops at the first index that fails; earlier ones keep their new entry.
        for (int i = 0; i < numIdx_ && ok; ++i) ok = insertInto(i, keys[i], recRef);
    } catch (const std::bad_alloc &) {
        ok = fail(DBE_NO_MEMORY) != 0;
    }
    // Counts records, not entries: one per call, however many indexes there are, and only if all
    // of them took their key.
    if (ok) ++recCount_;
    // The descriptors are written also after a failure: a root or leaf that
    // moved in an earlier index must stay reachable.
    const int code = error_;
    if (!writeHeader()) return fail(DBE_IO);
    return ok ? 1 : fail(code);
}

// Descends to the leaf while remembering the path, inserts there, and carries splits back up that
// path. If the root itself splits, or there is none yet, a new root is made.
bool IndexFile::insertInto(int idx, const char *key, std::int32_t recRef) {
    Index &ix = idx_[static_cast<std::size_t>(idx)];
    const auto kl = static_cast<std::size_t>(ix.keyLen);
    Entry entry;
    // A null key is stored as the empty key, a long one is cut to the field.
    entry.key.assign(key ? key : "", dbfile::keyLength(key, kl));
    entry.ref = recRef;
    Entry promoted;
    bool promote = false;
    if (ix.root == -1) {
        // The first entry of an empty tree takes the same way as a key promoted out of the old
        // root. Its child is -1 and so is ix.root, so the node made below is a leaf.
        promoted = entry;
        promote = true;
    } else {
        struct Frame {
            std::int32_t offset = -1;
            Node node;
            int slot = 0;
        };
        std::vector<Frame> path;
        const std::int32_t limit = nodesInFile(ix);
        std::int32_t offset = ix.root;
        for (;;) {
            // Damaged links that form a circle would otherwise make the descent endless.
            if (static_cast<std::int32_t>(path.size()) >= limit) return fail(DBE_BAD_FORMAT) != 0;
            path.emplace_back();
            Frame &f = path.back();
            f.offset = offset;
            if (!readNode(ix, offset, f.node)) return false;
            // Stops at the first slot whose key is not smaller, so a new entry goes in front of
            // its equals and the newest comes first.
            int k = 1;
            while (k <= f.node.count &&
                   compareKeys(entry.key.c_str(), &f.node.keys[static_cast<std::size_t>(k) * kl], kl) > 0)
                ++k;
            if (f.node.leaf()) {
                f.slot = k;
                break;
            }
            // In a leaf the slot is where the entry goes; in an inner node it is the child that
            // was followed.
            f.slot = k - 1;
            offset = f.node.child[static_cast<std::size_t>(k - 1)];
        }
        Frame &leaf = path.back();
        int r = insertIntoNode(ix, leaf.offset, leaf.node, leaf.slot, entry, promoted);
        if (r == 0) return false;
        promote = r == 2;
        // Starts at the parent of the leaf and goes up only while the level below has split.
        for (std::size_t d = path.size() - 1; promote && d-- > 0;) {
            const Entry up = promoted;
            // The new right node belongs directly behind the child that was split, hence slot + 1.
            r = insertIntoNode(ix, path[d].offset, path[d].node, path[d].slot + 1, up, promoted);
            if (r == 0) return false;
            promote = r == 2;
        }
    }
    if (!promote) return true;
    const std::int32_t rootOffset = allocate(ix.nodeSize);
    if (rootOffset < 0) return false;
    Node root;
    newNode(ix, root);
    root.count = 1;
    // The old root becomes the left child and the node split off from it the right one.
    root.child[0] = ix.root;
    root.ref[1] = promoted.ref;
    root.child[1] = promoted.child;
    std::memcpy(&root.keys[kl], promoted.key.data(), promoted.key.size());
    if (!writeNode(ix, rootOffset, root)) return false;
    // Only the very first node sets both ends of the leaf chain. Later splits keep the left half
    // at its offset, so firstLeaf never moves.
    if (ix.root == -1) {
        ix.firstLeaf = rootOffset;
        ix.lastLeaf = rootOffset;
        setCursor(ix, rootOffset, root, 1);
    }
    ix.root = rootOffset;
    return true;
}

// 0 failure, 1 placed, 2 split with `promoted` to go one level up.
int IndexFile::insertIntoNode(Index &ix, std::int32_t offset, Node &node, int pos, const Entry &entry,
                              Entry &promoted) {
    const auto kl = static_cast<std::size_t>(ix.keyLen);
    const auto key = [&node, kl](int slot) { return &node.keys[static_cast<std::size_t>(slot) * kl]; };
    // Runs from the end so that no slot is overwritten before it was moved. A full node spills
    // into the spare slot.
    for (int s = node.count; s >= pos; --s) {
        node.ref[static_cast<std::size_t>(s + 1)] = node.ref[static_cast<std::size_t>(s)];
        node.child[static_cast<std::size_t>(s + 1)] = node.child[static_cast<std::size_t>(s)];
        std::memcpy(key(s + 1), key(s), kl);
    }
    node.ref[static_cast<std::size_t>(pos)] = entry.ref;
    node.child[static_cast<std::size_t>(pos)] = entry.child;
    // Clears what is left of the shifted key; a shorter new key would otherwise keep its tail.
    std::memset(key(pos), 0, kl);
    std::memcpy(key(pos), entry.key.data(), entry.key.size());
    const int n = ++node.count;
    const bool leaf = node.leaf();
    if (n <= ix.maximum) {
        if (!writeNode(ix, offset, node)) return 0;
        if (leaf) setCursor(ix, offset, node, pos);
        return 1;
    }
    // The node now holds 2h + 1 entries. With a maximum of 82, h is 41 and the 83 entries split
    // around slot 42; the right node takes slots 43 to 83.
    const int h = ix.half;
    promoted.key.assign(key(h + 1), ::strnlen(key(h + 1), kl));
    promoted.ref = node.ref[static_cast<std::size_t>(h + 1)];
    const std::int32_t rightOffset = allocate(ix.nodeSize);
    if (rightOffset < 0) return 0;
    promoted.child = rightOffset;
    Node right;
    newNode(ix, right);
    right.count = h;
    for (int j = 1; j <= h; ++j) {
        right.ref[static_cast<std::size_t>(j)] = node.ref[static_cast<std::size_t>(h + 1 + j)];
        right.child[static_cast<std::size_t>(j)] = node.child[static_cast<std::size_t>(h + 1 + j)];
        std::memcpy(&right.keys[static_cast<std::size_t>(j) * kl], key(h + 1 + j), kl);
    }
    // In an inner node the middle entry moves up, and its child becomes the leftmost child of the
    // right node.
    right.child[0] = leaf ? -1 : node.child[static_cast<std::size_t>(h + 1)];
    // A leaf keeps its middle entry and sends up only a copy, since leaves must hold every entry:
    // 42 stay left. An inner node keeps 41.
    node.count = leaf ? h + 1 : h;
    if (leaf) {
        right.next = node.next;
        right.prev = offset;
        node.next = rightOffset;
        // The old right neighbour must point back to the new leaf, or walking backward would skip
        // it.
        if (right.next != -1) {
            Node neighbour;
            if (!readNode(ix, right.next, neighbour)) return 0;
            neighbour.prev = rightOffset;
            if (!writeNode(ix, right.next, neighbour)) return 0;
        } else {
            ix.lastLeaf = rightOffset;
        }
    }
    if (!writeNode(ix, offset, node) || !writeNode(ix, rightOffset, right)) return 0;
    if (leaf) {
        // With h = 41, an entry placed at 42 stays in the left leaf, while one at 50 is found at
        // 50 - 42 = 8 in the right.
        if (pos <= h + 1)
            setCursor(ix, offset, node, pos);
        else
            setCursor(ix, rightOffset, right, pos - (h + 1));
    }
    return 2;
}

// Goes left at equal separators, because a separator is a copy of the greatest key in the leaf to
// its left; this is how the first of several equal keys is reached. A null key searches like the
// empty one.
int IndexFile::find(const char *key) {
    if (!open_) return fail(DBE_NOT_OPEN);
    error_ = DBE_NONE;
    Index &ix = idx_[static_cast<std::size_t>(cur_)];
    if (ix.root == -1) {
        ix.pos = 0;
        return -1;
    }
    const auto kl = static_cast<std::size_t>(ix.keyLen);
    try {
        Node node;
        std::int32_t offset = ix.root;
        const std::int32_t limit = nodesInFile(ix);
        for (std::int32_t depth = 0;; ++depth) {
            if (depth >= limit) return fail(DBE_BAD_FORMAT);
            if (!readNode(ix, offset, node)) return 0;
            int k = 1;
            while (k <= node.count && compareKeys(key, &node.keys[static_cast<std::size_t>(k) * kl], kl) > 0) ++k;
            if (!node.leaf()) {
                offset = node.child[static_cast<std::size_t>(k - 1)];
                continue;
            }
            // Entries are never removed, so each separator's own entry stays in the leaves to its
            // left. Running past a leaf's end therefore happens only in the last leaf, and the
            // cursor is left on the greatest key.
            if (k > node.count) {
                setCursor(ix, offset, node, node.count);
                return -1;
            }
            setCursor(ix, offset, node, k);
            return compareKeys(key, &node.keys[static_cast<std::size_t>(k) * kl], kl) == 0 ? 1 : 3;
        }
    } catch (const std::bad_alloc &) {
        return fail(DBE_NO_MEMORY);
    }
}

int IndexFile::first() {
    if (!open_) return fail(DBE_NOT_OPEN);
    error_ = DBE_NONE;
    Index &ix = idx_[static_cast<std::size_t>(cur_)];
    // The count can be 0 although a tree has a leaf: an insert that failed in a later index does
    // not count.
    if (recCount_ == 0 || ix.firstLeaf == -1) return -1;
    try {
        Node node;
        if (!readNode(ix, ix.firstLeaf, node)) return 0;
        if (!node.leaf()) return fail(DBE_BAD_FORMAT);
        setCursor(ix, ix.firstLeaf, node, 1);
    } catch (const std::bad_alloc &) {
        return fail(DBE_NO_MEMORY);
    }
    return 1;
}

int IndexFile::last() {
    if (!open_) return fail(DBE_NOT_OPEN);
    error_ = DBE_NONE;
    Index &ix = idx_[static_cast<std::size_t>(cur_)];
    if (recCount_ == 0 || ix.lastLeaf == -1) return -1;
    try {
        Node node;
        if (!readNode(ix, ix.lastLeaf, node)) return 0;
        if (!node.leaf()) return fail(DBE_BAD_FORMAT);
        setCursor(ix, ix.lastLeaf, node, node.count);
    } catch (const std::bad_alloc &) {
        return fail(DBE_NO_MEMORY);
    }
    return 1;
}

// Moves by one entry, whatever the size of `direction`; 0 counts as backward. At either end it
// returns -1 and the cursor stays.
int IndexFile::skip(int direction) {
    if (!open_) return fail(DBE_NOT_OPEN);
    error_ = DBE_NONE;
    Index &ix = idx_[static_cast<std::size_t>(cur_)];
    if (ix.pos == 0) return -1;
    if (direction > 0 && ix.pos < ix.cursor.count) {
        ++ix.pos;
        return 1;
    }
    if (direction <= 0 && ix.pos > 1) {
        --ix.pos;
        return 1;
    }
    try {
        return leafStep(ix, direction > 0);
    } catch (const std::bad_alloc &) {
        return fail(DBE_NO_MEMORY);
    }
}

// To the neighbouring leaf. A chain longer than the nodes the file can hold
// runs in a circle: bad format.
int IndexFile::leafStep(Index &ix, bool forward) {
    const std::int32_t link = forward ? ix.cursor.next : ix.cursor.prev;
    if (link == -1) return -1;
    // Taken before setCursor() clears both runs. Turning round starts the count again, so going
    // back and forth over one leaf border never reaches the limit.
    const std::int32_t run = (forward ? ix.forwardRun : ix.backwardRun) + 1;
    if (run > nodesInFile(ix)) return fail(DBE_BAD_FORMAT);
    Node node;
    if (!readNode(ix, link, node)) return 0;
    if (!node.leaf()) return fail(DBE_BAD_FORMAT);
    // Enters the next leaf at its first entry and the previous one at its last. Every failure
    // above leaves the cursor untouched.
    setCursor(ix, link, node, forward ? 1 : node.count);
    (forward ? ix.forwardRun : ix.backwardRun) = run;
    return 1;
}

// Answers from the cursor's copy of the leaf without reading the file.
int IndexFile::current(std::string *keyOut, std::int32_t *recRefOut) {
    if (!open_) return fail(DBE_NOT_OPEN);
    error_ = DBE_NONE;
    const Index &ix = idx_[static_cast<std::size_t>(cur_)];
    if (ix.pos == 0 || recCount_ == 0) return -1;
    const auto kl = static_cast<std::size_t>(ix.keyLen);
    const char *field = &ix.cursor.keys[static_cast<std::size_t>(ix.pos) * kl];
    if (keyOut) keyOut->assign(field, ::strnlen(field, kl));
    if (recRefOut) *recRefOut = ix.cursor.ref[static_cast<std::size_t>(ix.pos)];
    return 1;
}

// On a closed file this gives a cursor with position 0, that is, none.
IndexFile::Cursor IndexFile::saveCursor() const {
    Cursor c;
    if (open_) {
        const Index &ix = idx_[static_cast<std::size_t>(cur_)];
        c.pos = ix.pos;
        c.offset = ix.cursorOffset;
        c.node = ix.cursor;
    }
    return c;
}

// A saved cursor does not know its index, so the same index must be selected as when it was saved:
// the node's key width has to match.
void IndexFile::restoreCursor(const Cursor &cursor) {
    if (!open_) return;
    Index &ix = idx_[static_cast<std::size_t>(cur_)];
    setCursor(ix, cursor.offset, cursor.node, cursor.pos);
}
