// The ClassIC card model: security objects, environments and PINs.
#include "libsmartcard/tests/cardmodel/classic_card_node.h"

#include <algorithm>

namespace orvalis::test {

using namespace classic;

namespace {

// Stores and deletes security objects and environments, and runs the PIN commands against them.
// putObject() parses a fixed-layout template into an Object of the current directory, where pin()
// and granted() later find it by class and reference. verify() records success in m_verified as a
// pair of directory and reference, and granted() reads those pairs to decide access. Code that
// replaces or removes an object must therefore also drop its pair and keep m_freeMemory in
// balance.
constexpr std::size_t kTemplateLength = 23;
constexpr std::size_t kExtraLength = 16;

bool isPin(const ClassicCard::Object &object)
{
    return object.options.size() == 8 && object.options[0] == 0x02 && object.options[2] == 0x87;
}

bool isCombination(const ClassicCard::Object &object)
{
    return object.options.size() == 8 && object.options[2] == 0x7F;
}

// RSA components carry 8F (L+2) (L+1) 00 before their value.
bool isRsaComponent(std::uint8_t cls, const ClassicCard::Object &object)
{
    // Reads options[0], so the object needs its options filled in first; putObject() does that
    // before it asks.
    return cls >= 0x20 && cls != 0x80 && object.options[0] != 0x83;
}

// The presented value matches when equal, or when it is the stored value
// without its padding.
bool matches(const Bytes &stored, const Bytes &presented)
{
    if (presented == stored)
        return true;
    if (presented.empty() || presented.size() >= stored.size() ||
        !std::equal(presented.begin(), presented.end(), stored.begin()))
        return false;
    // The rest of the stored value must repeat its last byte. With 31 32 33 34 FF FF FF FF stored,
    // 31 32 33 34 matches, but 31 32 does not, because 33 34 is no padding.
    return std::all_of(stored.begin() + static_cast<std::ptrdiff_t>(presented.size()), stored.end(),
                       [&](std::uint8_t b) { return b == stored.back(); });
}

std::uint32_t spaceOf(const Bytes &value)
{
    // Each object costs 48 bytes on top of its value, so a 16-byte key takes 64. Storing and
    // deleting both use this figure, which keeps the free memory consistent.
    return static_cast<std::uint32_t>(value.size() + 48);
}

}  // namespace

// Decides whether an access condition is met: 00 is free, FF is closed, and other values name a
// system key, a PIN or a combination of conditions. Combinations are followed recursively, and the
// depth limit ends a chain that refers back to itself.
bool ClassicCard::granted(const Node &dir, std::uint8_t condition, int depth) const
{
    if (condition == 0x00)
        return true;
    if (condition == 0xFF || depth > 3)
        return false;
    if (m_authenticatedKey == condition)
        return true;
    // Bit 80 selects the directory in question, otherwise the master file is meant: 83 is
    // reference 3 in dir, 03 is reference 3 at the top.
    const Node *holder = (condition & 0x80) ? &dir : m_mf.get();
    const std::uint8_t ref = condition & 0x1F;
    if (m_verified.count({holder, ref}) != 0)
        return true;
    const Object *combination = holder->find(0x00, ref);
    if (combination == nullptr || !isCombination(*combination) || combination->value.size() != 3)
        return false;
    const Bytes &alternatives = combination->value;
    // Either of the first two bytes is enough; FF in the second means there is no other choice.
    return granted(dir, alternatives[0], depth + 1) ||
           (alternatives[1] != 0xFF && granted(dir, alternatives[1], depth + 1));
}

bool ClassicCard::mayCreateIn(const Node &dir) const
{
    // An authenticated system key opens every directory. Otherwise the third access byte decides.
    return m_authenticatedKey.has_value() || granted(dir, dir.access()[2]);
}

Reply ClassicCard::putObject(const Bytes &data)
{
    // The template is 83 with 2 bytes, 85 with 8 and 86 with 7, headers included 4 + 10 + 9 = 23
    // bytes. Two more must follow for the next tag and length.
    if (data.size() < kTemplateLength + 2 || data[0] != 0x83 || data[1] != 0x02 || data[4] != 0x85 || data[5] != 0x08 ||
        data[14] != 0x86 || data[15] != 0x07)
        return status(0x6A80);
    const std::uint8_t cls = data[2];
    const std::uint8_t ref = data[3];
    Object object;
    object.options.assign(data.begin() + 6, data.begin() + 14);
    object.access.assign(data.begin() + 16, data.begin() + 23);
    std::size_t pos = kTemplateLength;
    if (data[pos] == 0xCB && data[pos + 1] == kExtraLength)
        pos += 2 + kExtraLength;
    // Tested again because skipping the optional CB block may have moved pos to the end of the
    // data.
    if (pos + 2 > data.size() || data[pos] != 0x8F)
        return status(0x6A80);
    const std::size_t rest = data.size() - pos - 2;
    if (isRsaComponent(cls, object)) {
        // For a 64-byte component the bytes are 8F 42 41 00. Lengths are compared by their low
        // byte, so 256 bytes pass as 02 01.
        if (rest < 2 || data[pos + 1] != static_cast<std::uint8_t>(rest) ||
            data[pos + 2] != static_cast<std::uint8_t>(rest - 1) || data[pos + 3] != 0x00)
            return status(0x6A80);
        object.value.assign(data.begin() + static_cast<std::ptrdiff_t>(pos + 4), data.end());
    } else {
        if (data[pos + 1] != static_cast<std::uint8_t>(rest))
            return status(0x6A80);
        object.value.assign(data.begin() + static_cast<std::ptrdiff_t>(pos + 2), data.end());
    }
    if (isCombination(object) && object.value.size() != 3)
        return status(0x6A80);
    // References have to fit in five bits, since granted() and pin() mask them with 1F.
    if (ref == 0 || ref > 0x1F)
        return status(0x6A86);
    if (!mayCreateIn(*m_currentDir))
        return status(0x6982);
    const std::uint16_t id = static_cast<std::uint16_t>(cls << 8 | ref);
    const auto existing = m_currentDir->objects.find(id);
    // The space of an object about to be replaced counts as free, so a same-size replacement works
    // on a full card.
    const std::uint32_t released = existing != m_currentDir->objects.end() ? spaceOf(existing->second.value) : 0;
    if (spaceOf(object.value) > m_freeMemory + released)
        return status(0x6F00);
    m_freeMemory = m_freeMemory + released - spaceOf(object.value);
    object.tries = object.options[1];
    m_currentDir->objects[id] = object;
    // A new object must not inherit the verified state of the one it replaces.
    m_verified.erase({m_currentDir, ref});
    return status(0x9000);
}

Reply ClassicCard::deleteObject(const Bytes &data)
{
    if (data.size() != 2)
        return status(0x6700);
    const std::uint8_t cls = data[0];
    const std::uint8_t ref = data[1];
    const Object *target = m_currentDir->find(cls, ref);
    if (target == nullptr)
        return status(0x6984);
    // Either the right to create in the directory or the object's own sixth access byte allows the
    // deletion.
    if (!mayCreateIn(*m_currentDir) && !granted(*m_currentDir, target->access[5]))
        return status(0x6982);
    // A key goes with all its components.
    std::vector<std::uint8_t> classes{cls};
    if (cls == 0x30)
        classes = {0x30, 0x31, 0x32, 0x33, 0x34};
    else if (cls == 0x20)
        classes = {0x20, 0x21};
    // Naming 30 or 20 removes the whole key, while another class such as 31 removes that object
    // alone. Components that are absent are skipped.
    for (std::uint8_t c : classes) {
        auto found = m_currentDir->objects.find(static_cast<std::uint16_t>(c << 8 | ref));
        if (found == m_currentDir->objects.end())
            continue;
        m_freeMemory += spaceOf(found->second.value);
        m_currentDir->objects.erase(found);
    }
    if (cls == 0x00)
        m_verified.erase({m_currentDir, ref});
    return status(0x9000);
}

Reply ClassicCard::putEnvironment(const Bytes &data)
{
    if (data.size() < 3 || data[0] != 0x83 || data[1] != 0x01)
        return status(0x6A80);
    if (!mayCreateIn(*m_currentDir))
        return status(0x6982);
    m_currentDir->environments.insert(data[2]);
    return status(0x9000);
}

Reply ClassicCard::deleteEnvironment(const Bytes &data)
{
    if (data.size() != 1)
        return status(0x6700);
    if (m_currentDir->environments.count(data[0]) == 0)
        return status(0x6984);
    if (!mayCreateIn(*m_currentDir))
        return status(0x6982);
    m_currentDir->environments.erase(data[0]);
    return status(0x9000);
}

// Finds a PIN by reference, where bit 80 means the current directory instead of the master file.
// The directory is reported through where even if no PIN is found, as callers need it for their
// m_verified key.
ClassicCard::Object *ClassicCard::pin(std::uint8_t ref, Node **where)
{
    Node *holder = (ref & 0x80) ? m_currentDir : m_mf.get();
    Object *found = holder->find(0x00, ref & 0x1F);
    *where = holder;
    return found != nullptr && isPin(*found) ? found : nullptr;
}

Reply ClassicCard::verify(const Apdu &command)
{
    if (command.p1 != 0x00)
        return status(0x6A86);
    Node *holder = nullptr;
    Object *found = pin(command.p2, &holder);
    if (found == nullptr)
        return status(0x6984);
    // The reference is masked in the same way as in granted(), or the lookup there would miss this
    // pair.
    const std::pair<const Node *, std::uint8_t> key{holder, command.p2 & 0x1F};
    // Comes before the status query, so a blocked PIN reports 6983 even when no value is
    // presented.
    if (found->tries == 0)
        return status(0x6983);
    // Empty data asks for the state and costs no try: an unverified PIN with three left answers
    // 63C3.
    if (command.data.empty())
        return status(m_verified.count(key) ? 0x9000 : static_cast<std::uint16_t>(0x63C0 | found->tries));
    if (!matches(found->value, command.data)) {
        // A wrong value also withdraws an earlier verification. Using up the last try reports 6983
        // rather than 63C0.
        --found->tries;
        m_verified.erase(key);
        return status(found->tries == 0 ? 0x6983 : static_cast<std::uint16_t>(0x63C0 | found->tries));
    }
    found->tries = found->options[1];
    m_verified.insert(key);
    return status(0x9000);
}

Reply ClassicCard::changeReferenceData(const Apdu &command)
{
    if (command.cla == 0x80) {
        // A new system key.
        Object *key = m_mf->find(0x00, command.p2);
        if (command.p1 != 0x00 || key == nullptr || isPin(*key))
            return status(0x6984);
        // A system key can be replaced just while that same key is the authenticated one, and the
        // new value must keep the old length.
        if (m_authenticatedKey != command.p2)
            return status(0x6982);
        if (command.data.size() != key->value.size())
            return status(0x6700);
        key->value = command.data;
        return status(0x9000);
    }
    if (command.p1 != 0x01)
        return status(0x6A86);
    Node *holder = nullptr;
    Object *found = pin(command.p2, &holder);
    if (found == nullptr)
        return status(0x6984);
    // The old PIN is not sent along; an earlier successful verify() stands in for it.
    if (m_verified.count({holder, command.p2 & 0x1F}) == 0)
        return status(0x6982);
    if (command.data.empty() || command.data.size() < found->options[7])
        return status(0x6A80);
    Bytes value = command.data;
    // Short values are filled with the stored value's last byte. With eight bytes ending in FF
    // stored, a new PIN of five gets three FF, which matches() ignores later.
    if (value.size() < found->value.size())
        value.resize(found->value.size(), found->value.back());
    found->value = value;
    return status(0x9000);
}

Reply ClassicCard::resetRetryCounter(const Apdu &command)
{
    Node *holder = nullptr;
    Object *found = pin(command.p2, &holder);
    if (found == nullptr)
        return status(0x6984);
    // The PIN's third access byte names its unblocking object, looked up in the same directory. FF
    // means the PIN cannot be unblocked.
    Object *puk = found->access[2] != 0xFF ? holder->find(0x00, found->access[2] & 0x1F) : nullptr;
    if (puk == nullptr || command.p1 > 0x01)
        return status(0x6982);
    // The data holds the unblocking value followed directly by the new PIN, split at the stored
    // length. With 8 bytes stored, 12 bytes of data leave 4 for the PIN. Shorter data fails the
    // comparison below and costs a try.
    const std::size_t pukLength = std::min(puk->value.size(), command.data.size());
    const Bytes presented(command.data.begin(), command.data.begin() + static_cast<std::ptrdiff_t>(pukLength));
    if (puk->tries == 0)
        return status(0x6983);
    if (presented != puk->value) {
        --puk->tries;
        return status(static_cast<std::uint16_t>(0x63C0 | puk->tries));
    }
    // Both counters are restored before the new PIN is examined, so a 6A80 below leaves the old
    // PIN unblocked. P1 01 stops here and keeps the old value.
    puk->tries = puk->options[1];
    found->tries = found->options[1];
    if (command.p1 == 0x00) {
        Bytes value(command.data.begin() + static_cast<std::ptrdiff_t>(pukLength), command.data.end());
        if (value.size() < found->options[7])
            return status(0x6A80);
        if (value.size() < found->value.size())
            value.resize(found->value.size(), found->value.back());
        found->value = value;
    }
    return status(0x9000);
}

Reply ClassicCard::resetPinStatus(const Apdu &command)
{
    Node *holder = nullptr;
    if (command.cla != 0x80 || pin(command.p2, &holder) == nullptr)
        return status(0x6984);
    // Succeeds as well when the PIN was not verified; the try counter is left alone.
    m_verified.erase({holder, command.p2 & 0x1F});
    return status(0x9000);
}

}  // namespace orvalis::test
