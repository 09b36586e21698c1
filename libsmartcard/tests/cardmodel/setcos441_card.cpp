/*
 * Models a card whose files form a tree that its own commands build and delete. Nodes are owned
 * through m_mf, while m_currentDf, m_currentFile, the environment's key and the keys of m_verified
 * are raw pointers into the tree, so whatever deletes nodes must clear them. SELECT and CREATE
 * FILE set the current pointers that reading, writing, data and key commands work on; a
 * private-key operation needs a verified PIN and an environment set beforehand. A reset returns to
 * the master file and drops verifications and environment, but keeps files, keys and try counters.
 * PINs and secret keys belong to the PIN file of a directory, not to the card as a whole.
 */
#include "libsmartcard/tests/cardmodel/setcos441_card.h"

#include "libsmartcard/tests/cardmodel/card_rsa.h"

#include <algorithm>
#include <stdexcept>

namespace orvalis::test {

namespace {

using Bytes = ApduCard::Bytes;

constexpr std::uint16_t kMasterFile = 0x3F00;
constexpr std::uint8_t kDirectory = 0x38;
constexpr std::uint8_t kTransparent = 0x01;
constexpr std::uint8_t kPinFile = 0x0A;
constexpr std::uint8_t kKeyFile = 0x11;
// Even with nothing in use this fits the two-byte size field that fci() fills in.
constexpr std::uint32_t kMemory = 0x8000;
// Charged for each node, directories included, on top of its declared size.
constexpr std::uint32_t kFileOverhead = 32;
// Layout as used below: byte 0 the reference, 1 to 8 the PIN, 9 to 16 the unblocking PIN, the low
// nibble of 17 the PIN's tries and that of 19 the unblocking tries.
constexpr std::size_t kPinRecordLength = 24;
constexpr std::size_t kPinValue = 8;

// These 15 bytes go before a 20-byte digest, so the signature padding is put around 35 bytes.
const Bytes kSha1Prefix{0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};

// The ATRs of the driver's table, rows 0 to 5.
const Bytes kAtrs[] = {
    {0x3B, 0x9F, 0x96, 0x80, 0x1F, 0xC3, 0x00, 0x68, 0x10, 0x44, 0x05, 0x01, 0x46, 0x49, 0x53, 0x45, 0x31, 0xC8,
     0x07, 0x90, 0x00, 0x1A},
    {0x3B, 0x9F, 0x96, 0x80, 0x1F, 0xC3, 0x00, 0x68, 0x11, 0x44, 0x05, 0x01, 0x46, 0x49, 0x53, 0x45, 0x31, 0xC8,
     0x07, 0x90, 0x00, 0x1B},
    {0x3B, 0x9F, 0x96, 0x80, 0x1F, 0xC3, 0x00, 0x68, 0x10, 0x44, 0x05, 0x01, 0x46, 0x49, 0x53, 0x45, 0x31, 0xC8,
     0x07, 0x62, 0x00, 0xE8},
    {0x3B, 0x9F, 0x96, 0x80, 0x1F, 0xC3, 0x00, 0x68, 0x10, 0x44, 0x05, 0x01, 0x51, 0x4E, 0x5A, 0x4C, 0x31, 0xC8,
     0x67, 0x90, 0x00, 0x73},
    {0x3B, 0x9F, 0x96, 0x80, 0x1F, 0xC3, 0x00, 0x68, 0x11, 0x44, 0x05, 0x01, 0x51, 0x4E, 0x5A, 0x4C, 0x31, 0xC8,
     0x67, 0x90, 0x00, 0x72},
    {0x3B, 0x9F, 0x96, 0x80, 0x1F, 0xC3, 0x00, 0x68, 0x10, 0x44, 0x05, 0x01, 0x51, 0x4E, 0x5A, 0x4C, 0x31, 0xC8,
     0x67, 0x61, 0x00, 0x82},
};

ApduCard::Reply ok(Bytes data = {})
{
    return ApduCard::Reply{std::move(data), 0x9000};
}

ApduCard::Reply fail(std::uint16_t sw)
{
    return ApduCard::Reply{{}, sw};
}

std::uint16_t be16(const std::uint8_t *b)
{
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

// Writes the high byte first and keeps just the low 16 bits: 1024 becomes 04 00.
void put16(Bytes &out, std::size_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// The single-byte-tag TLV objects of a control template.
std::map<std::uint8_t, Bytes> controlObjects(const Bytes &content, bool *wellFormed)
{
    // A repeated tag keeps its last value, and walking the map gives the objects by ascending tag,
    // not in the order they were sent.
    std::map<std::uint8_t, Bytes> objects;
    std::size_t pos = 0;
    *wellFormed = true;
    while (pos + 2 <= content.size()) {
        const std::uint8_t tag = content[pos];
        std::size_t length = content[pos + 1];
        pos += 2;
        // Below 80 the length byte is the length itself; 81 puts it in the next byte and 82 in the
        // next two, so 81 90 means 144.
        if (length == 0x81 && pos < content.size()) {
            length = content[pos++];
        } else if (length == 0x82 && pos + 1 < content.size()) {
            length = be16(&content[pos]);
            pos += 2;
        } else if (length >= 0x80) {
            break;
        }
        if (pos + length > content.size())
            break;
        objects[tag].assign(content.begin() + static_cast<std::ptrdiff_t>(pos),
                            content.begin() + static_cast<std::ptrdiff_t>(pos + length));
        pos += length;
    }
    *wellFormed = pos == content.size();
    return objects;
}

// From 128 bytes on the length takes the 81 form, so 130 bytes are written as tag, 81, 82, value.
// The value must not exceed 255 bytes, the most that one length byte holds.
void appendTlv(Bytes &out, std::uint8_t tag, const Bytes &value)
{
    out.push_back(tag);
    if (value.size() >= 0x80) {
        out.push_back(0x81);
    }
    out.push_back(static_cast<std::uint8_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

// Counts from the highest set bit: 03 has 2 bits and 01 00 01 has 17. An empty or all-zero number
// has 0.
unsigned bitLength(const Bytes &number)
{
    std::size_t i = 0;
    while (i < number.size() && number[i] == 0)
        ++i;
    if (i == number.size())
        return 0;
    unsigned bits = static_cast<unsigned>((number.size() - i - 1) * 8);
    for (std::uint8_t top = number[i]; top != 0; top >>= 1)
        ++bits;
    return bits;
}

// The modulus a key file was made for, by its size.
unsigned intendedModulusBits(std::uint16_t size)
{
    // The bounds are tested from the largest down, so each test needs just its lower limit: 503
    // gives 1024, 502 gives 864, 298 gives 512.
    if (size > 502)
        return 1024;
    if (size >= 411)
        return 864;
    if (size >= 395)
        return 768;
    if (size >= 299)
        return 640;
    return 512;
}

// A presented PIN against its record value: the value, then its own pad
// bytes (FF) up to its maximum length, then the card's zeros.
bool pinMatches(const Bytes &presented, const std::uint8_t *stored)
{
    std::size_t length = kPinValue;
    // The zeros must go before the FF bytes because they stand behind them: 31 32 33 34 FF FF 00
    // 00 shrinks to six bytes and then to four.
    while (length > 0 && stored[length - 1] == 0x00)
        --length;
    while (length > 0 && stored[length - 1] == 0xFF)
        --length;
    // The presented value carries no padding and must have exactly the remaining length. Empty
    // input is refused even if the record holds nothing but padding.
    return !presented.empty() && presented.size() == length && std::equal(presented.begin(), presented.end(), stored);
}

std::size_t modulusLength(const RsaKeyParts &key)
{
    return (bitLength(key.n) + 7) / 8;
}

// cardRsaPrivate() marks failure by an empty result, which becomes nullopt here.
std::optional<Bytes> rawPrivate(const RsaKeyParts &key, const Bytes &block)
{
    Bytes result = cardRsaPrivate(key, block);
    return result.empty() ? std::nullopt : std::optional<Bytes>(std::move(result));
}

Bytes signatureBlock(const Bytes &data, std::size_t length)
{
    Bytes block{0x00, 0x01};
    // The PKCS#1 v1.5 signature block is 00 01, FF bytes, 00 and the data. For 35 bytes in a block
    // of 128 this makes 90 FF bytes. The count is unsigned, so length must be at least data.size()
    // + 3.
    block.insert(block.end(), length - 3 - data.size(), 0xFF);
    block.push_back(0x00);
    block.insert(block.end(), data.begin(), data.end());
    return block;
}

// A new PIN value goes into the record padded with zeros.
bool storeNewValue(Bytes &record, std::size_t offset, const Bytes &value)
{
    // The length is checked before the record is touched, so a refused value leaves the old PIN in
    // place.
    if (value.size() < 4 || value.size() > kPinValue)
        return false;
    // All eight bytes are cleared first; otherwise a four-byte PIN written over a six-byte one
    // would keep the last two digits of the old.
    std::fill(record.begin() + static_cast<std::ptrdiff_t>(offset),
              record.begin() + static_cast<std::ptrdiff_t>(offset + kPinValue), 0x00);
    std::copy(value.begin(), value.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

}  // namespace

// Looks at direct children only. Ids are unique among them because create() refuses a second file
// with the same id.
SetCos441Card::Node *SetCos441Card::Node::Child(std::uint16_t id) const
{
    for (const auto &child : children)
        if (child->fid == id)
            return child.get();
    return nullptr;
}

SetCos441Card::SetCos441Card(int atrRow, unsigned long protocol) : ApduCard(protocol), m_row(atrRow)
{
    // The row is checked once here, so Atr() can index the table with it.
    if (atrRow < 0 || atrRow > 5)
        throw std::invalid_argument("SetCOS 4.4.1 ATR rows are 0 to 5");
}

SetCos441Card::~SetCos441Card() = default;

Bytes SetCos441Card::Atr() const
{
    return atrOfRow(m_row);
}

Bytes SetCos441Card::atrOfRow(int row)
{
    Bytes atr = kAtrs[row];
    // TCK: T0 to the last historical byte XOR TCK is 0.
    std::uint8_t check = 0;
    // The first byte, TS, stays out of the sum, and so does the last one, which the result
    // replaces.
    for (std::size_t i = 1; i + 1 < atr.size(); ++i)
        check ^= atr[i];
    atr.back() = check;
    return atr;
}

// Both pointers become null if no master file exists yet. The terminated state isn't touched, so a
// reset doesn't revive the card.
void SetCos441Card::OnReset()
{
    m_currentDf = m_mf.get();
    m_currentFile = m_mf.get();
    m_verified.clear();
    m_environment = Environment{};
}

// The path names the master file first: {3F00} alone gives the root, and {3F00, 5015} its child
// 5015. A step that isn't found ends the walk with null.
const SetCos441Card::Node *SetCos441Card::find(const Path &path) const
{
    if (path.empty() || path[0] != kMasterFile || !m_mf)
        return nullptr;
    const Node *node = m_mf.get();
    for (std::size_t i = 1; i < path.size() && node != nullptr; ++i)
        node = node->Child(path[i]);
    return node;
}

bool SetCos441Card::hasFile(const Path &path) const
{
    return find(path) != nullptr;
}

Bytes SetCos441Card::fileControl(const Path &path) const
{
    const Node *node = find(path);
    return node != nullptr ? node->control : Bytes{};
}

std::uint8_t SetCos441Card::lifeCycle(const Path &path) const
{
    const Node *node = find(path);
    return node != nullptr ? node->lifeCycle : 0;
}

// Empty for a missing file, but also for one that holds no data bytes, such as a key file;
// hasFile() tells whether the file is there.
Bytes SetCos441Card::content(const Path &path) const
{
    const Node *node = find(path);
    return node != nullptr ? node->data : Bytes{};
}

// The first PIN file directly below the directory holds its PINs and secret keys. Subdirectories
// aren't searched.
SetCos441Card::Node *SetCos441Card::securityFile(Node *directory) const
{
    if (directory == nullptr)
        return nullptr;
    for (const auto &child : directory->children)
        if (child->descriptor == kPinFile)
            return child.get();
    return nullptr;
}

const SetCos441Card::Pin *SetCos441Card::pinIn(const Path &directory, std::uint8_t reference) const
{
    // The cast lets const lookups share the helper with the commands; nothing is changed through
    // it.
    const Node *isf = securityFile(const_cast<Node *>(find(directory)));
    if (isf == nullptr)
        return nullptr;
    for (const Pin &pin : isf->pins)
        if (pin.record[0] == reference)
            return &pin;
    return nullptr;
}

std::optional<Bytes> SetCos441Card::pinRecord(const Path &directory, std::uint8_t reference) const
{
    const Pin *pin = pinIn(directory, reference);
    return pin != nullptr ? std::optional<Bytes>(pin->record) : std::nullopt;
}

// Returns -1 for a PIN that doesn't exist, as 0 already means a blocked one.
int SetCos441Card::triesLeft(const Path &directory, std::uint8_t reference) const
{
    const Pin *pin = pinIn(directory, reference);
    return pin != nullptr ? pin->tries : -1;
}

// Gives the whole record as PUT DATA stored it, the reference in byte 0 included.
std::optional<Bytes> SetCos441Card::secretKeyRecord(const Path &directory, std::uint8_t reference) const
{
    const Node *isf = securityFile(const_cast<Node *>(find(directory)));
    if (isf == nullptr || isf->secretKeys.count(reference) == 0)
        return std::nullopt;
    return isf->secretKeys.at(reference);
}

// Null for a missing file as well as for a key file that has no key yet. The pointer leads into
// the node and ends with it.
const RsaKeyParts *SetCos441Card::key(const Path &path) const
{
    const Node *node = find(path);
    return node != nullptr && node->key ? &*node->key : nullptr;
}

// Decides whether getData() hands out modulus and exponent. Unlike the lookups above, it throws on
// an unknown path.
void SetCos441Card::setPublicKeyReadable(const Path &path, bool readable)
{
    Node *node = const_cast<Node *>(find(path));
    if (node == nullptr)
        throw std::invalid_argument("no such file");
    node->keyReadable = readable;
}

std::uint32_t SetCos441Card::usedMemory(const Node &node) const
{
    // The sum runs over the whole subtree: a file of 100 bytes in a master file of size 0 takes
    // 100 + 32 + 32 = 164, leaving 32604 free.
    std::uint32_t used = node.size + kFileOverhead;
    for (const auto &child : node.children)
        used += usedMemory(*child);
    return used;
}

std::uint32_t SetCos441Card::freeMemory() const
{
    const std::uint32_t used = m_mf ? usedMemory(*m_mf) : 0;
    // The comparison keeps the unsigned subtraction from wrapping: a master file is created
    // without a memory check and may declare up to 65535 bytes.
    return used < kMemory ? kMemory - used : 0;
}

// The FCI: the control parameters with the current life cycle; a
// directory's size field tells the free memory.
Bytes SetCos441Card::fci(const Node &node) const
{
    bool wellFormed = false;
    Bytes content;
    for (const auto &[tag, value] : controlObjects(node.control, &wellFormed)) {
        // The life cycle given at creation may have changed since, and a directory's declared size
        // gives way to the free memory, so both are left out here and written anew below.
        if (tag == 0x8A || (node.IsDirectory() && (tag == 0x80 || tag == 0x81)))
            continue;
        appendTlv(content, tag, value);
    }
    appendTlv(content, 0x8A, {node.lifeCycle});
    if (node.IsDirectory()) {
        Bytes free;
        // With just a master file of size 0, 32736 bytes are free and the object reads 81 02 7F
        // E0.
        put16(free, freeMemory());
        appendTlv(content, 0x81, free);
    }
    Bytes out;
    appendTlv(out, 0x6F, content);
    return out;
}

ApduCard::Reply SetCos441Card::selectNode(Node *node, std::uint8_t p2)
{
    // Callers pass their lookup result straight in; null is refused before either pointer moves,
    // so a failed SELECT changes nothing.
    if (node == nullptr)
        return fail(0x6A82);
    if (node->IsDirectory())
        m_currentDf = node;
    m_currentFile = node;
    // The FCI is left out only if bits 2 and 3 of P2 are both set, as in 0C.
    return (p2 & 0x0C) == 0x0C ? ok() : ok(fci(*node));
}

ApduCard::Reply SetCos441Card::select(const Command &c)
{
    if (!m_mf)
        return fail(0x6A82);
    const Bytes &d = c.data;
    // File ids take two bytes each, so odd data can't be valid; a name (P1 04) may have any
    // length.
    if (d.size() % 2 != 0 && c.p1 != 0x04)
        return fail(0x6A87);
    switch (c.p1) {
    case 0x00: {
        if (d.empty())
            return selectNode(m_mf.get(), c.p2);
        const std::uint16_t fid = be16(d.data());
        if (fid == kMasterFile)
            return selectNode(m_mf.get(), c.p2);
        // The current directory can be selected by its own id; this is tested before its children.
        if (fid == m_currentDf->fid)
            return selectNode(m_currentDf, c.p2);
        return selectNode(m_currentDf->Child(fid), c.p2);
    }
    case 0x02: {
        Node *node = d.size() == 2 ? m_currentDf->Child(be16(d.data())) : nullptr;
        // P1 02 selects no directories: one that matches is turned into null and answered like a
        // missing file.
        return selectNode(node != nullptr && !node->IsDirectory() ? node : nullptr, c.p2);
    }
    case 0x03:
        return selectNode(m_currentDf->parent, c.p2);
    case 0x08:
    case 0x09: {
        // The path starts below the master file for P1 08 and below the current directory for 09.
        // With 08, the data 50 15 44 01 leads to child 5015 and then to 4401 inside it. No data
        // selects the starting directory.
        Node *node = c.p1 == 0x08 ? m_mf.get() : m_currentDf;
        for (std::size_t i = 0; i < d.size() && node != nullptr; i += 2)
            node = node->Child(be16(&d[i]));
        return selectNode(node, c.p2);
    }
    case 0x04: {
        // Searches the whole tree by name, with a stack in place of recursion, wherever the
        // current directory is.
        std::vector<Node *> pending{m_mf.get()};
        while (!pending.empty()) {
            Node *node = pending.back();
            pending.pop_back();
            // Nodes created without a name hold an empty one, so empty data must not be compared
            // with them.
            if (node->IsDirectory() && !d.empty() && node->name == d)
                return selectNode(node, c.p2);
            for (const auto &child : node->children)
                pending.push_back(child.get());
        }
        return fail(0x6A82);
    }
    default:
        return fail(0x6A86);
    }
}

ApduCard::Reply SetCos441Card::create(const Command &c)
{
    const Bytes &d = c.data;
    // The template has a one-byte length that must cover the rest exactly: 6F 0B is followed by 11
    // bytes.
    if (d.size() < 2 || (d[0] != 0x6F && d[0] != 0x62) || d[1] != d.size() - 2)
        return fail(0x6A80);
    const Bytes control(d.begin() + 2, d.end());
    bool wellFormed = false;
    auto objects = controlObjects(control, &wellFormed);
    // Reading a missing tag with [] adds an empty entry, so the size tests refuse it without a
    // separate lookup. For the same reason 81 is asked for with count() below before it is read.
    if (!wellFormed || objects[0x83].size() != 2 || objects[0x82].empty())
        return fail(0x6A80);
    auto node = std::make_unique<Node>();
    node->fid = be16(objects[0x83].data());
    node->descriptor = objects[0x82][0];
    node->control = control;
    const Bytes &size = objects.count(0x81) ? objects[0x81] : objects[0x80];
    // One or two bytes, high byte first: 02 00 gives 512. Any other length counts as 0.
    node->size = size.size() == 2 ? be16(size.data()) : size.size() == 1 ? size[0] : 0;
    if (objects[0x8A].size() == 1)
        node->lifeCycle = objects[0x8A][0];
    // The short id stands in the upper five bits, so the value 08 means short id 1.
    if (objects.count(0x88) && objects[0x88].size() == 1)
        node->shortId = static_cast<std::uint8_t>(objects[0x88][0] >> 3);
    node->name = objects[0x84];
    // The fifth descriptor byte is the number of records, which putData() uses as the limit for
    // PINs.
    if (node->descriptor == kPinFile && objects[0x82].size() == 5)
        node->recordCount = objects[0x82][4];
    // The content gets its full length now; UPDATE BINARY writes inside it and doesn't extend it.
    if (node->descriptor == kTransparent)
        node->data.assign(node->size, 0x00);
    if (!m_mf) {
        // The first file on an empty card must be the master file. It becomes both current
        // directory and current file.
        if (node->fid != kMasterFile || node->descriptor != kDirectory)
            return fail(0x6A82);
        m_mf = std::move(node);
        m_currentDf = m_currentFile = m_mf.get();
        return ok();
    }
    if (node->fid == kMasterFile || m_currentDf->Child(node->fid) != nullptr)
        return fail(0x6A89);
    // Adds the overhead that usedMemory() will charge, so a file needs 32 bytes more than its
    // size.
    if (node->size + kFileOverhead > freeMemory())
        return fail(0x6A84);
    node->parent = m_currentDf;
    // The plain pointer must be taken before the move, which leaves node empty. It stays valid as
    // the vector grows, because the vector moves the owners and not the nodes.
    Node *created = node.get();
    m_currentDf->children.push_back(std::move(node));
    // A new directory is entered at once, so the next CREATE FILE puts its file inside it.
    if (created->IsDirectory())
        m_currentDf = created;
    m_currentFile = created;
    return ok();
}

ApduCard::Reply SetCos441Card::remove(const Command &c)
{
    if (!m_mf)
        return fail(0x6A82);
    // Without data the current file is deleted, otherwise the named child of the current
    // directory.
    Node *target = c.data.empty() ? m_currentFile : m_currentDf->Child(c.data.size() == 2 ? be16(c.data.data()) : 0);
    if (target == nullptr)
        return fail(0x6A82);
    // The environment points to a key node and m_verified is keyed by node addresses. Both are
    // cleared before anything is freed, or a later node at the same address could inherit a
    // verification.
    m_environment = Environment{};
    m_verified.clear();
    if (target == m_mf.get()) {
        m_mf.reset();
        m_currentDf = m_currentFile = nullptr;
        return ok();
    }
    // The parent must be read now, since erasing frees the target with everything below it.
    Node *parent = target->parent;
    auto &siblings = parent->children;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](const auto &n) { return n.get() == target; }),
                   siblings.end());
    // Either pointer may have led into the deleted subtree, so both go to the directory that
    // remains.
    m_currentDf = m_currentFile = parent;
    return ok();
}

ApduCard::Reply SetCos441Card::readBinary(const Command &c)
{
    Node *file = m_currentFile;
    if (file == nullptr || file->IsDirectory())
        return fail(0x6986);
    if (file->descriptor != kTransparent)
        return fail(0x6981);
    // The top bit of P1 is masked off, which leaves a 15-bit offset: P1 01 and P2 2C mean 300.
    const std::size_t offset = static_cast<std::size_t>((c.p1 & 0x7F) << 8 | c.p2);
    // An offset equal to the size is refused too, so reading an empty file gives 6B00.
    if (offset >= file->data.size())
        return fail(0x6B00);
    const std::size_t n = std::min(file->data.size() - offset, c.le);
    return ok(Bytes(file->data.begin() + static_cast<std::ptrdiff_t>(offset),
                    file->data.begin() + static_cast<std::ptrdiff_t>(offset + n)));
}

ApduCard::Reply SetCos441Card::updateBinary(const Command &c)
{
    Node *file = m_currentFile;
    if (file == nullptr || file->descriptor != kTransparent)
        return fail(0x6986);
    const std::size_t offset = static_cast<std::size_t>((c.p1 & 0x7F) << 8 | c.p2);
    // The data must fit as a whole, and nothing is written in part: three bytes at offset 98 of a
    // 100-byte file are refused.
    if (c.data.empty() || offset + c.data.size() > file->data.size())
        return fail(0x6700);
    std::copy(c.data.begin(), c.data.end(), file->data.begin() + static_cast<std::ptrdiff_t>(offset));
    return ok();
}

ApduCard::Reply SetCos441Card::eraseBinary(const Command &c)
{
    Node *file = m_currentFile;
    if (file == nullptr || file->descriptor != kTransparent)
        return fail(0x6986);
    const std::size_t offset = static_cast<std::size_t>((c.p1 & 0x7F) << 8 | c.p2);
    // Here the offset may equal the size; the command then succeeds and erases nothing. Otherwise
    // it clears from the offset to the end of the file.
    if (offset > file->data.size())
        return fail(0x6B00);
    std::fill(file->data.begin() + static_cast<std::ptrdiff_t>(offset), file->data.end(), 0x00);
    return ok();
}

ApduCard::Reply SetCos441Card::getData(const Command &c)
{
    if (c.p1 == 0x00 && c.p2 == 0x6F)
        return m_currentFile != nullptr ? ok(fci(*m_currentFile)) : fail(0x6A82);
    if (c.p1 == 0x01 && c.p2 == 0x81)
        return ok(m_cardId);
    if (c.p1 != 0x01 || (c.p2 != 0x00 && c.p2 != 0x01 && c.p2 != 0x02))
        return fail(0x6A88);
    Node *file = m_currentFile;
    if (file == nullptr || file->descriptor != kKeyFile)
        return fail(0x6A88);
    if (c.p2 == 0x00) {
        Bytes info;
        if (file->key) {
            const RsaKeyParts &parts = *file->key;
            // The first byte repeats the one with which keyPair() was called: 92 for a generated
            // key, 9A for an imported one. A generated 1024-bit key with exponent 65537 reads 92
            // 00 04 00 00 11.
            info = {static_cast<std::uint8_t>(file->keyState == 1 ? 0x92 : 0x9A), 0x00};
            put16(info, bitLength(parts.n));
            put16(info, bitLength(parts.e));
        } else {
            info = {0x00, 0x00};
            // An empty key file reports the modulus length its size was meant for: size 512 gives
            // 00 00 04 00 00 00.
            put16(info, intendedModulusBits(file->size));
            put16(info, 0);
        }
        return ok(info);
    }
    if (!file->key)
        return fail(0x6A88);
    // The flag guards modulus and exponent; the key information above is answered either way.
    if (!file->keyReadable)
        return fail(0x6982);
    const Bytes &value = c.p2 == 0x01 ? file->key->n : file->key->e;
    Bytes out;
    // The length is in bits, so an exponent held as 01 00 01 is returned as 00 11 01 00 01.
    put16(out, bitLength(value));
    out.insert(out.end(), value.begin(), value.end());
    return ok(out);
}

ApduCard::Reply SetCos441Card::putData(const Command &c)
{
    if (c.p1 != 0x01)
        return fail(0x6A86);
    if (c.p2 == 0x11) {
        if (c.data.size() != 16)
            return fail(0x6700);
        // The card id can be set only while it is all zero; after that it is fixed.
        if (std::any_of(m_cardId.begin(), m_cardId.end(), [](std::uint8_t b) { return b != 0; }))
            return fail(0x6A85);
        m_cardId = c.data;
        return ok();
    }
    // The remaining objects go into the PIN file of the current directory, which must have been
    // created before.
    Node *isf = securityFile(m_currentDf);
    if (isf == nullptr)
        return fail(0x6A82);
    if (c.p2 == 0x02) {
        if (c.data.size() != 24)
            return fail(0x6700);
        // Secret key records can be added but not replaced; byte 0 is their reference.
        if (isf->secretKeys.count(c.data[0]) != 0)
            return fail(0x6985);
        isf->secretKeys[c.data[0]] = c.data;
        return ok();
    }
    // P2 01 adds a PIN record and 09 replaces one, so the first needs a free reference and the
    // second an existing one.
    if (c.p2 != 0x01 && c.p2 != 0x09)
        return fail(0x6A86);
    if (c.data.size() != kPinRecordLength)
        return fail(0x6700);
    auto existing = std::find_if(isf->pins.begin(), isf->pins.end(),
                                 [&](const Pin &pin) { return pin.record[0] == c.data[0]; });
    // Both counters start at the limits in the record; a byte 33 gives 3 tries, as only the low
    // nibble counts.
    Pin pin{c.data, c.data[17] & 0x0F, c.data[19] & 0x0F};
    if (c.p2 == 0x01) {
        if (existing != isf->pins.end())
            return fail(0x6A85);
        // The limit comes from the file's descriptor, so a PIN file created without a record count
        // takes no PINs.
        if (isf->pins.size() >= isf->recordCount)
            return fail(0x6A84);
        isf->pins.push_back(pin);
        return ok();
    }
    if (existing == isf->pins.end())
        return fail(0x6A85);
    *existing = pin;
    // Whoever verified the old PIN must verify the new one, so its entry goes.
    m_verified.erase({isf, pin.record[0]});
    return ok();
}

// Reference 01 is sought in the master file and 81 in the current directory. The holder is
// returned too because it forms the key into m_verified together with the reference: 81 in two
// directories is two PINs. The pointer leads into a vector and doesn't outlast the adding of
// another PIN.
SetCos441Card::Pin *SetCos441Card::findPin(std::uint8_t reference, Node **holder)
{
    // Global PINs live in the master file, local ones in the current directory.
    Node *isf = securityFile((reference & 0x80) ? m_currentDf : m_mf.get());
    *holder = isf;
    if (isf == nullptr)
        return nullptr;
    for (Pin &pin : isf->pins)
        if (pin.record[0] == reference)
            return &pin;
    return nullptr;
}

ApduCard::Reply SetCos441Card::verify(const Command &c)
{
    Node *isf = nullptr;
    Pin *pin = m_mf ? findPin(c.p2, &isf) : nullptr;
    if (pin == nullptr)
        return fail(0x6A88);
    // Creates the entry as false on first use, so m_verified may hold PINs that were never
    // verified.
    bool &verified = m_verified[{isf, c.p2}];
    // Comes before the status query, so a blocked PIN answers 6983 even without data.
    if (pin->tries == 0)
        return fail(0x6983);
    if (c.data.empty())
        return verified ? ok() : fail(static_cast<std::uint16_t>(0x63C0 | pin->tries));
    if (c.data.size() > kPinValue)
        return fail(0x6700);
    if (!pinMatches(c.data, &pin->record[1])) {
        verified = false;
        --pin->tries;
        // The try that uses up the counter already answers 6983: three wrong PINs in a row give
        // 63C2, 63C1 and 6983.
        return pin->tries == 0 ? fail(0x6983) : fail(static_cast<std::uint16_t>(0x63C0 | pin->tries));
    }
    pin->tries = pin->record[17] & 0x0F;
    verified = true;
    return ok();
}

ApduCard::Reply SetCos441Card::changeReference(const Command &c)
{
    Node *isf = nullptr;
    Pin *pin = m_mf ? findPin(c.p2, &isf) : nullptr;
    if (pin == nullptr)
        return fail(0x6A88);
    if (pin->tries == 0)
        return fail(0x6983);
    Bytes fresh;
    // P1 01 sends the new value alone and relies on an earlier VERIFY; otherwise the old value
    // comes first.
    if (c.p1 == 0x01) {
        if (!m_verified[{isf, c.p2}])
            return fail(0x6982);
        fresh = c.data;
    } else {
        bool found = false;
        // Old and new value follow each other without a length, so each split is tried. With 1234
        // stored, the data 12345678 matches at split 4 and leaves 5678. Since pinMatches() wants
        // the exact length, no other split can match.
        for (std::size_t split = 1; split < c.data.size() && !found; ++split) {
            const Bytes old(c.data.begin(), c.data.begin() + static_cast<std::ptrdiff_t>(split));
            if (pinMatches(old, &pin->record[1])) {
                fresh.assign(c.data.begin() + static_cast<std::ptrdiff_t>(split), c.data.end());
                found = true;
            }
        }
        if (!found) {
            --pin->tries;
            return pin->tries == 0 ? fail(0x6983) : fail(static_cast<std::uint16_t>(0x63C0 | pin->tries));
        }
    }
    // A new value of the wrong length is refused after the old one has matched; it costs no try
    // and the old PIN stays.
    if (!storeNewValue(pin->record, 1, fresh))
        return fail(0x6A80);
    pin->tries = pin->record[17] & 0x0F;
    return ok();
}

ApduCard::Reply SetCos441Card::resetRetryCounter(const Command &c)
{
    Node *isf = nullptr;
    Pin *pin = m_mf ? findPin(c.p2, &isf) : nullptr;
    if (pin == nullptr)
        return fail(0x6A88);
    // Byte 19 at zero means that the PIN can't be unblocked. Otherwise the command works only on a
    // PIN whose tries are used up.
    if (pin->record[19] == 0x00 || pin->tries != 0)
        return fail(0x6985);
    if (pin->unblockTries == 0)
        return fail(0x6983);
    bool found = false;
    Bytes fresh;
    // The split may take all of the data, as the unblocking PIN can come alone when P1 isn't 00;
    // fresh is then empty.
    for (std::size_t split = 1; split <= c.data.size() && !found; ++split) {
        const Bytes puk(c.data.begin(), c.data.begin() + static_cast<std::ptrdiff_t>(split));
        if (pinMatches(puk, &pin->record[9])) {
            fresh.assign(c.data.begin() + static_cast<std::ptrdiff_t>(split), c.data.end());
            found = true;
        }
    }
    if (!found) {
        --pin->unblockTries;
        // The last wrong value answers 63C0, and 6983 follows from the next command on.
        return fail(static_cast<std::uint16_t>(0x63C0 | pin->unblockTries));
    }
    // With P1 00 a new PIN is required, and an empty one fails the length check. With another P1
    // the old PIN stays and just the counters are restored.
    if (c.p1 == 0x00 && !storeNewValue(pin->record, 1, fresh))
        return fail(0x6A80);
    pin->tries = pin->record[17] & 0x0F;
    pin->unblockTries = pin->record[19] & 0x0F;
    return ok();
}

ApduCard::Reply SetCos441Card::manageEnvironment(const Command &c)
{
    if (c.p1 != 0x41 || (c.p2 != 0xB6 && c.p2 != 0xB8))
        return fail(0x6A86);
    const Bytes &d = c.data;
    // The data starts with the algorithm object, then names the key by file id or by short id: 80
    // 01 02 81 02 4B 01 means algorithm 02 with the file 4B01.
    if (d.size() < 3 || d[0] != 0x80 || d[1] != 0x01)
        return fail(0x6A80);
    Node *key = nullptr;
    if (d.size() == 7 && d[3] == 0x81 && d[4] == 0x02) {
        key = m_currentDf->Child(be16(&d[5]));
    } else if (d.size() == 6 && d[3] == 0x84 && d[4] == 0x01) {
        for (const auto &child : m_currentDf->children)
            if (child->descriptor == kKeyFile && child->shortId == d[5])
                key = child.get();
    } else {
        return fail(0x6A80);
    }
    // On failure the earlier environment stays in force, since it is replaced only below.
    if (key == nullptr || key->descriptor != kKeyFile)
        return fail(0x6A88);
    // The third member remembers whether B6 (signature) or B8 (decipherment) was set;
    // securityOperation() refuses the key for the other use.
    m_environment = Environment{key, d[2], c.p2 == 0xB6};
    return ok();
}

ApduCard::Reply SetCos441Card::securityOperation(const Command &c)
{
    const bool signature = c.p1 == 0x9E && c.p2 == 0x9A;
    const bool decipher = c.p1 == 0x80 && c.p2 == 0x86;
    if (!signature && !decipher)
        return fail(0x6A86);
    Node *file = m_environment.key;
    if (file == nullptr || m_environment.signature != signature)
        return fail(0x6985);
    if (!file->key)
        return fail(0x6A88);
    // One verified PIN of either kind is enough. The values must be looked at, because m_verified
    // also holds entries that are false.
    if (std::none_of(m_verified.begin(), m_verified.end(), [](const auto &v) { return v.second; }))
        return fail(0x6982);
    const std::size_t n = modulusLength(*file->key);
    const std::uint8_t algorithm = m_environment.algorithm;
    if (signature) {
        Bytes block;
        // Algorithm 00 takes a finished block of modulus length. Algorithm 02 pads the data and
        // needs 11 bytes for it, so that at least eight are FF: 117 bytes are the most for a
        // 128-byte modulus.
        if (algorithm == 0x00 && c.data.size() == n)
            block = c.data;
        else if (algorithm == 0x02 && c.data.size() + 11 <= n)
            block = signatureBlock(c.data, n);
        else if (algorithm == 0x12 && c.data.size() == 20) {
            // Algorithm 12 takes the bare digest and puts the prefix before it, so it must be
            // exactly 20 bytes long.
            Bytes digestInfo = kSha1Prefix;
            digestInfo.insert(digestInfo.end(), c.data.begin(), c.data.end());
            block = signatureBlock(digestInfo, n);
        } else
            return fail(0x6700);
        const auto result = rawPrivate(*file->key, block);
        return result ? ok(*result) : fail(0x6A80);
    }
    // A 00 byte precedes the cryptogram, so a 128-byte modulus needs 129 bytes of data.
    if (c.data.size() != n + 1 || c.data[0] != 0x00)
        return fail(0x6700);
    const auto plain = rawPrivate(*file->key, Bytes(c.data.begin() + 1, c.data.end()));
    if (!plain)
        return fail(0x6A80);
    // The raw algorithm returns the whole block, padding included.
    if (algorithm == 0x00)
        return ok(*plain);
    // PKCS#1 v1.5 encryption block: 00 02, eight or more non-zero bytes, 00.
    const Bytes &b = *plain;
    std::size_t i = 2;
    // Looks for the 00 that ends the padding. The bound on i lets the scan run before the block's
    // header is checked.
    while (i < b.size() && b[i] != 0x00)
        ++i;
    // The padding starts at index 2, so a separator before index 10 means fewer than eight padding
    // bytes.
    if (b.size() < 11 || b[0] != 0x00 || b[1] != 0x02 || i >= b.size() || i < 10)
        return fail(0x6A80);
    return ok(Bytes(b.begin() + static_cast<std::ptrdiff_t>(i + 1), b.end()));
}

// Data: 92 to generate or 9A to import, 00, modulus and exponent length in bits, the exponent, and
// for an import both primes, each after its own bit length. It works on the selected key file,
// which takes a key only once.
ApduCard::Reply SetCos441Card::keyPair(const Command &c)
{
    Node *file = m_currentFile;
    if (c.p1 != 0x00 || c.p2 != 0x00)
        return fail(0x6A86);
    if (file == nullptr || file->descriptor != kKeyFile)
        return fail(0x6A86);
    if (file->key)
        return fail(0x6A85);
    const Bytes &d = c.data;
    if (d.size() < 6 || d[1] != 0x00 || (d[0] != 0x92 && d[0] != 0x9A))
        return fail(0x6A80);
    const unsigned bits = be16(&d[2]);
    // Bits are rounded up to bytes, so a 17-bit exponent takes three.
    const std::size_t eBytes = (be16(&d[4]) + 7u) / 8;
    if (d.size() < 6 + eBytes)
        return fail(0x6700);
    const Bytes e(d.begin() + 6, d.begin() + static_cast<std::ptrdiff_t>(6 + eBytes));
    // An even exponent can't serve for RSA. An empty one passes here for generation; the import
    // refuses it below.
    if (!e.empty() && (e.back() & 1) == 0)
        return fail(0x6400);
    // The key must not be larger than the file was made for: a file of size 411 takes up to 864
    // bits.
    if (bits > intendedModulusBits(file->size))
        return fail(0x6A84);
    // A runtime_error from the key functions becomes 6400. The key is stored only once it is
    // complete, so after a failure the file is still empty.
    try {
        if (d[0] == 0x92) {
            if (d.size() != 6 + eBytes)
                return fail(0x6700);
            file->key = cardRsaGenerate(bits, e);
            file->keyState = 1;
            return ok();
        }
        std::size_t pos = 6 + eBytes;
        Bytes primes[2];
        unsigned primeBits = 0;
        for (Bytes &prime : primes) {
            // Each length is checked before the bytes are read, since the primes are found only by
            // walking the data.
            if (pos + 2 > d.size())
                return fail(0x6700);
            const unsigned pBits = be16(&d[pos]);
            const std::size_t pBytes = (pBits + 7) / 8;
            pos += 2;
            if (pos + pBytes > d.size())
                return fail(0x6700);
            prime.assign(d.begin() + static_cast<std::ptrdiff_t>(pos),
                         d.begin() + static_cast<std::ptrdiff_t>(pos + pBytes));
            pos += pBytes;
            primeBits += pBits;
        }
        // Nothing may follow the second prime, and the lengths must add up to the announced
        // modulus, such as 512 + 512 = 1024.
        if (pos != d.size() || primeBits != bits || e.empty())
            return fail(0x6400);
        RsaKeyParts key = cardRsaFromPrimes(primes[0], primes[1], e);
        // The sum of the lengths isn't enough: two 512-bit primes can have a product of just 1023
        // bits.
        if (bitLength(key.n) != bits)
            return fail(0x6400);
        file->key = std::move(key);
        file->keyState = 2;
        return ok();
    } catch (const std::runtime_error &) {
        return fail(0x6400);
    }
}

ApduCard::Reply SetCos441Card::Process(const Command &c)
{
    // Tested before all else, so after INS FE each command gets 6985.
    if (m_terminated)
        return fail(0x6985);
    // LIST FILES has class 80 and comes before the class check. It gives the children of the
    // current directory in the order of their creation.
    if (c.cla == 0x80 && c.ins == 0xAA) {
        if (m_currentDf == nullptr || m_currentDf->children.empty())
            return fail(0x6A82);
        Bytes ids;
        for (const auto &child : m_currentDf->children)
            put16(ids, child->fid);
        return ok(ids);
    }
    if (c.cla != 0x00)
        return fail(0x6E00);
    // Without a master file only SELECT and CREATE FILE go on. The handlers below rely on this
    // when they use m_currentDf without a null check.
    if (!m_mf && c.ins != 0xA4 && c.ins != 0xE0)
        return fail(0x6A82);
    switch (c.ins) {
    case 0xA4:
        return select(c);
    case 0xE0:
        return create(c);
    case 0xE4:
        return remove(c);
    case 0x44:
        if (m_currentFile == nullptr)
            return fail(0x6A82);
        // The new state shows up in the 8A object of the FCI and in lifeCycle(); it opens or bars
        // no command here.
        m_currentFile->lifeCycle = 0x05;
        return ok();
    case 0xFE:
        m_terminated = true;
        return ok();
    case 0xB0:
        return readBinary(c);
    case 0xD6:
        return updateBinary(c);
    case 0x0E:
        return eraseBinary(c);
    case 0xCA:
        return getData(c);
    case 0xDA:
        return putData(c);
    case 0x20:
        return verify(c);
    case 0x24:
        return changeReference(c);
    case 0x2C:
        return resetRetryCounter(c);
    case 0x22:
        return manageEnvironment(c);
    case 0x2A:
        return securityOperation(c);
    case 0x46:
        return keyPair(c);
    default:
        return fail(0x6D00);
    }
}

}  // namespace orvalis::test
