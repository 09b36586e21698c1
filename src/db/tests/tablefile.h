/*
 * Works on whole files held as byte vectors, where an offset in the file is an index into the
 * vector. load fills the vector, the le and put functions read and change fields in it, and a
 * change reaches the disk only through save. For an index file the path runs from a descriptor to
 * its root offset, and from there to nodes that are decoded one at a time. Nothing here uses the
 * table engine, so the tests can check its output independently.
 */
#pragma once

// Raw access to table files for the tests: little-endian fields read and
// patched in place, and the tree's shape.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace dbtest {

// A file that cannot be opened gives an empty vector, and the first field read from it then
// throws.
inline std::vector<std::uint8_t> load(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void save(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
    // The old contents are dropped, so an image that was made shorter really shortens the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::int32_t le32(const std::vector<std::uint8_t> &b, std::size_t at) {
    if (at + 4 > b.size()) throw std::out_of_range("le32");
    // The top byte is made unsigned before the shift, since a value of 0x80 or more shifted by 24
    // would not fit an int. Four bytes of 0xFF give -1, the empty link.
    return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                     (static_cast<std::uint32_t>(b[at + 3]) << 24));
}
inline std::int16_t le16(const std::vector<std::uint8_t> &b, std::size_t at) {
    if (at + 2 > b.size()) throw std::out_of_range("le16");
    return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}
inline void put32(std::vector<std::uint8_t> &b, std::size_t at, std::int32_t v) {
    // The lowest byte goes first, so -5 is stored as FB FF FF FF. at() throws for a position past
    // the end.
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}
inline void put16(std::vector<std::uint8_t> &b, std::size_t at, std::int16_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
}

// Descriptor fields of index i of an .idx image.
inline std::size_t descriptor(int i) { return 8 + 24 * static_cast<std::size_t>(i); }
inline std::int32_t rootOf(const std::vector<std::uint8_t> &idx, int i) { return le32(idx, descriptor(i) + 4); }

// A node as stored: count, links, child 0, entries and keys.
struct RawNode {
    int count = 0;
    std::int32_t next = -1, prev = -1;
    // Entries count from 1, so ref[i], child[i] and keys[i] belong together and ref[0] is only a
    // filler.
    std::vector<std::int32_t> ref, child;  // child[0] is child 0
    std::vector<std::string> keys;         // keys[0] unused
};

inline RawNode node(const std::vector<std::uint8_t> &idx, std::int32_t offset, int keyLen) {
    RawNode n;
    const auto at = static_cast<std::size_t>(offset);
    n.count = le16(idx, at);
    n.next = le32(idx, at + 4);
    n.prev = le32(idx, at + 8);
    n.child.push_back(le32(idx, at + 12));
    n.ref.push_back(0);
    n.keys.emplace_back();
    // A count of zero or below leaves just child 0.
    for (int i = 1; i <= n.count; ++i) {
        n.ref.push_back(le32(idx, at + 16 + 8 * (i - 1)));
        n.child.push_back(le32(idx, at + 20 + 8 * (i - 1)));
        // The keys follow the entries in use, not the room for the maximum, so their start moves
        // with the count. With 42 keys of 41 bytes, key 1 is at 352 and key 2 at 393.
        const std::size_t k = at + 16 + 8 * static_cast<std::size_t>(n.count) + static_cast<std::size_t>(keyLen) * (i - 1);
        std::string key(reinterpret_cast<const char *>(&idx.at(k)), static_cast<std::size_t>(keyLen));
        n.keys.push_back(key.substr(0, key.find('\0')));
    }
    return n;
}

// Levels from the root down the leftmost path (1: the root is a leaf).
inline int depth(const std::vector<std::uint8_t> &idx, int i, int keyLen) {
    std::int32_t offset = rootOf(idx, i);
    int levels = 0;
    // The limit of 64 ends the descent even if a child link leads back up the tree.
    while (offset != -1 && levels < 64) {
        ++levels;
        offset = node(idx, offset, keyLen).child[0];
    }
    return levels;
}

}  // namespace dbtest
