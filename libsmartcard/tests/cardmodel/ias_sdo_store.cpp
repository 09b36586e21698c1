// The IAS-ECC card model's security data objects: their storage, PUT DATA
// and GET DATA, the reference tables and the PIN commands.
#include "libsmartcard/tests/cardmodel/ias_sdo_store.h"

#include <algorithm>

namespace orvalis::test {

namespace iastlv {

// Keeps a card's security data objects in m_sdos, each a list of parts holding components, and
// runs the storage and PIN commands on them. handle takes a command, records it, lets an
// interceptor answer first, joins chained data where chaining is supported and passes the result
// to one method per command. Writing goes through writeParts, both for PUT DATA and for PIN
// changes, while getSdo reads the parts back under a secrecy check. Try counter and verified flag
// sit beside the parts of an object rather than in its components. Parsing and encoding of the
// tag-length-value data come first, as the rest builds on them.
std::optional<std::vector<Object>> parse(const Bytes &data)
{
    std::vector<Object> objects;
    std::size_t pos = 0;
    while (pos < data.size()) {
        const std::size_t start = pos;
        std::uint32_t tag = data[pos++];
        // Five low bits set announce further tag bytes, which go on while bit 80 is set: 7F 48
        // ends after two, BF 90 01 after three. The test against FFFF before the shift limits tags
        // to three bytes.
        if ((tag & 0x1F) == 0x1F) {
            do {
                if (pos >= data.size() || tag > 0xFFFF)
                    return std::nullopt;
                tag = (tag << 8) | data[pos];
            } while (data[pos++] & 0x80);
        }
        if (pos >= data.size())
            return std::nullopt;
        std::size_t length = data[pos++];
        // The long form may have one or two length bytes, so 82 01 00 means 256. A bare 80, the
        // indefinite form, is refused.
        if (length > 0x80) {
            const std::size_t count = length & 0x7F;
            if (count > 2 || pos + count > data.size())
                return std::nullopt;
            length = 0;
            for (std::size_t i = 0; i < count; ++i)
                length = (length << 8) | data[pos++];
        } else if (length == 0x80) {
            return std::nullopt;
        }
        // Compared by subtraction because pos never exceeds the size here, so nothing can wrap.
        if (length > data.size() - pos)
            return std::nullopt;
        // At this point pos - start is the length of tag and length field together.
        objects.push_back({tag, pos - start, Bytes(data.begin() + static_cast<std::ptrdiff_t>(pos),
                                                   data.begin() + static_cast<std::ptrdiff_t>(pos + length))});
        pos += length;
    }
    // Empty input gives an empty list and not a failure, so callers that need an object have to
    // check the count themselves.
    return objects;
}

Bytes encode(std::uint32_t tag, const Bytes &value)
{
    Bytes out;
    // Skips leading zero bytes of the tag but writes the lowest byte in any case: 7F48 becomes 7F
    // 48, and 91 stays a single byte.
    for (int shift = 16; shift >= 0; shift -= 8)
        if ((tag >> shift) != 0 || shift == 0)
            out.push_back(static_cast<std::uint8_t>(tag >> shift));
    // Picks the shortest length form: 127 is 7F, 200 is 81 C8, 300 is 82 01 2C. Two length bytes
    // are the longest form, so a value must stay below 65536 bytes, the same bound parse has.
    const std::size_t n = value.size();
    if (n >= 0x100)
        out.insert(out.end(), {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    else if (n >= 0x80)
        out.insert(out.end(), {0x81, static_cast<std::uint8_t>(n)});
    else
        out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

Bytes cat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace iastlv

namespace {

using Bytes = IasSdoStore::Bytes;
using Reply = IasSdoStore::Reply;
using Component = IasSdoStore::Component;

constexpr std::uint32_t kHeaderPart = 0xA0;

Reply status(std::uint16_t sw)
{
    return Reply{{}, sw};
}

// The middle byte of a three-byte tag, so BF9001 gives 90.
std::uint8_t classOf(std::uint32_t tag)
{
    return static_cast<std::uint8_t>(tag >> 8);
}

// Shorter tags fail as well, since their top byte is zero.
bool isSdoTag(std::uint32_t tag)
{
    return (tag & 0xFF0000) == 0xBF0000;
}

// The parts a GET DATA must not give out.
bool isSecretPart(std::uint32_t tag, std::uint32_t part)
{
    // A match withholds the entire part. For class 92 that includes the curve's domain components,
    // which share 7F48; code inside the model still reads them through component().
    switch (classOf(tag)) {
    case 0x81:
        return part == 0x7F41;
    case 0x8A:
    case 0x8B:
        return part == 0xA2;
    case 0x90:
    case 0x92:
        return part == 0x7F48;
    default:
        return false;
    }
}

// The pointer leads into the given object and is good only until its parts change.
const std::vector<Component> *findPart(const IasSdoStore::Sdo &sdo, std::uint32_t partTag)
{
    for (const auto &[tag, components] : sdo.parts)
        if (tag == partTag)
            return &components;
    return nullptr;
}

// None means the component is absent; a component stored with an empty value comes back as empty
// bytes.
std::optional<Bytes> findComponent(const std::vector<Component> &components, std::uint32_t tag)
{
    for (const Component &c : components)
        if (c.tag == tag)
            return c.value;
    return std::nullopt;
}

Bytes encodeComponents(const std::vector<Component> &components)
{
    Bytes out;
    for (const Component &c : components)
        out = iastlv::cat(out, iastlv::encode(c.tag, c.value));
    return out;
}

// Reads a big-endian number, 01 00 being 256. An empty value counts as absent and yields the
// default too.
int number(const std::optional<Bytes> &value, int absent)
{
    if (!value || value->empty())
        return absent;
    int n = 0;
    for (std::uint8_t b : *value)
        n = (n << 8) | b;
    return n;
}

// ISO/IEC 9797-1 padding method 2 taken off; the value unchanged without it.
Bytes unpad80(Bytes value)
{
    // Works on a copy because the zeros may belong to the value: 31 32 80 00 00 becomes 31 32, but
    // 31 32 00 has no marker and is returned with its zero.
    Bytes stripped = value;
    while (!stripped.empty() && stripped.back() == 0x00)
        stripped.pop_back();
    if (stripped.empty() || stripped.back() != 0x80)
        return value;
    stripped.pop_back();
    return stripped;
}

}  // namespace

IasSdoStore::IasSdoStore() = default;

// Drops what a card forgets on reset: verified flags, environments and a half-sent chain. Objects,
// try counters and reference tables stay.
void IasSdoStore::reset()
{
    for (auto &[tag, sdo] : m_sdos)
        sdo.verified = false;
    m_signature.reset();
    m_decipherment.reset();
    m_chainIns = 0;
    m_chainData.clear();
}

// Collects data until a block without CLA bit 10 arrives, then hands over the whole. All chained
// commands share one buffer, so a block with a different INS discards what was collected, and a
// new chain starts empty because m_chainIns is 0 between chains.
bool IasSdoStore::chained(const Apdu &command, Bytes &data)
{
    if (m_chainIns != command.ins)
        m_chainData.clear();
    m_chainData.insert(m_chainData.end(), command.data.begin(), command.data.end());
    if (command.cla & 0x10) {
        m_chainIns = command.ins;
        return false;
    }
    m_chainIns = 0;
    data.swap(m_chainData);
    m_chainData.clear();
    return true;
}

// None tells the caller that the command is not one of these. The first switch filters so that
// foreign commands are neither recorded nor shown to the interceptor.
std::optional<IasSdoStore::Reply> IasSdoStore::handle(const Apdu &command)
{
    switch (command.ins) {
    case 0xDB:
    case 0xCB:
    case 0xDA:
    case 0x20:
    case 0x24:
    case 0x2C:
    case 0x22:
    case 0x2A:
    case 0x88:
    case 0x47:
        break;
    default:
        return std::nullopt;
    }
    // Recorded before the interceptor runs, so commands it answers itself are in the list as well.
    m_received.push_back(command);
    // An interceptor's reply ends the processing, and the block does not reach the chain buffer.
    // None from it lets the command run normally.
    if (m_interceptor)
        if (std::optional<Reply> reply = m_interceptor(command))
            return reply;
    Bytes data;
    switch (command.ins) {
    case 0xDB:
        if (command.p1 != 0x3F || command.p2 != 0xFF)
            return status(0x6A86);
        if (!chained(command, data))
            return status(0x9000);
        return putSdo(data);
    case 0xCB:
        if (command.p1 != 0x3F || command.p2 != 0xFF)
            return status(0x6A86);
        return getSdo(command.data);
    case 0xDA:
        return putTable(command);
    case 0x20:
        return verify(command);
    case 0x24:
        return changeReferenceData(command);
    case 0x2C:
        return resetRetryCounter(command);
    case 0x22:
        if (!chained(command, data))
            return status(0x9000);
        {
            // manageEnvironment reads both P2 and the data from one command, so the last block is
            // copied and given the joined data.
            Apdu whole = command;
            whole.data = data;
            return manageEnvironment(whole);
        }
    case 0x2A:
        // Only decipherment takes chained data here; a signature command is handled from its
        // single block.
        if (command.p1 == 0x80 && command.p2 == 0x86) {
            if (!chained(command, data))
                return status(0x9000);
            return decipher(command, data);
        }
        if (command.p1 == 0x9E && command.p2 == 0x9A)
            return computeSignature(command);
        return status(0x6A86);
    case 0x88:
        return internalAuthenticate(command);
    default:
        return generate(command);
    }
}

// Expects 70 { SDO tag { parts } } with exactly one object at both levels. Anything beside them is
// refused with 6A80 before the store is touched.
Reply IasSdoStore::putSdo(const Bytes &data)
{
    const auto outer = iastlv::parse(data);
    if (!outer || outer->size() != 1 || (*outer)[0].tag != 0x70)
        return status(0x6A80);
    const auto objects = iastlv::parse((*outer)[0].value);
    if (!objects || objects->size() != 1 || !isSdoTag((*objects)[0].tag))
        return status(0x6A80);
    const std::uint32_t tag = (*objects)[0].tag;
    if (!(*objects)[0].value.empty())
        return writeParts(tag, (*objects)[0].value);
    // An empty value deletes; reference FF deletes the whole class.
    std::size_t deleted = 0;
    // erase returns the next iterator, which lets the map shrink while it is walked. The count
    // then decides between 9000 and 6A88.
    for (auto it = m_sdos.begin(); it != m_sdos.end();) {
        const bool match = (tag & 0xFF) == 0xFF ? (it->first & 0xFFFF00) == (tag & 0xFFFF00) : it->first == tag;
        if (match) {
            it = m_sdos.erase(it);
            ++deleted;
        } else {
            ++it;
        }
    }
    return status(deleted != 0 ? 0x9000 : 0x6A88);
}

// Applies the parts in the order given, so a body that starts with the header can create an object
// and fill it in one command. Writing to an existing part merges by component tag and leaves
// components that are not named as they were.
Reply IasSdoStore::writeParts(std::uint32_t tag, const Bytes &body, bool fromHost)
{
    const auto parts = iastlv::parse(body);
    if (!parts || parts->empty())
        return status(0x6A80);
    for (const iastlv::Object &part : *parts) {
        auto components = iastlv::parse(part.value);
        if (!components)
            return status(0x6A80);
        std::vector<Component> values;
        for (const iastlv::Object &c : *components)
            values.push_back({c.tag, c.value});
        // Looked up again for each part because the header handled just before may have created
        // the object.
        auto it = m_sdos.find(tag);
        if (part.tag == kHeaderPart) {
            if (it != m_sdos.end())
                return status(0x6A89);
            Sdo created;
            created.parts.emplace_back(kHeaderPart, values);
            // Component 9B, the remaining tries, wins over 9A, the maximum: 9A = 5 with 9B = 2
            // starts at 2, 9A = 5 alone at 5, and neither at 3.
            const std::optional<Bytes> remaining = findComponent(values, 0x9B);
            created.triesLeft = number(remaining ? remaining : findComponent(values, 0x9A), 3);
            m_sdos.emplace(tag, std::move(created));
            continue;
        }
        if (it == m_sdos.end())
            return status(0x6A88);
        // Has to follow the existence check and the header, because takeSecrets reads the key size
        // from the stored header.
        if (fromHost)
            takeSecrets(tag, part.tag, values);
        auto &partsOf = it->second.parts;
        auto existing = std::find_if(partsOf.begin(), partsOf.end(), [&](const auto &p) { return p.first == part.tag; });
        if (existing == partsOf.end()) {
            partsOf.emplace_back(part.tag, values);
            continue;
        }
        // A known component is replaced in place and a new one appended, which keeps the order in
        // which they were first written.
        for (Component &value : values) {
            auto same = std::find_if(existing->second.begin(), existing->second.end(),
                                     [&](const Component &c) { return c.tag == value.tag; });
            if (same != existing->second.end())
                same->value = value.value;
            else
                existing->second.push_back(value);
        }
    }
    return status(0x9000);
}

// Touches only component 82 of a PIN and components 92 to 96 of a class 90 key. Everything else,
// such as a PIN's minimum length, is stored as it arrived.
void IasSdoStore::takeSecrets(std::uint32_t tag, std::uint32_t partTag, std::vector<Component> &components) const
{
    if (!m_decrypt)
        return;
    const bool pinValue = classOf(tag) == 0x81 && partTag == 0x7F41;
    const bool keyPart = classOf(tag) == 0x90 && partTag == 0x7F48;
    if (!pinValue && !keyPart)
        return;
    // Each CRT component is half as long as the modulus: a header size of 256 gives 128. Without a
    // size, half stays 0 and nothing is cut.
    std::size_t half = 0;
    if (keyPart)
        if (const auto size = component(tag, kHeaderPart, 0x80))
            half = static_cast<std::size_t>(number(size, 0)) / 2;
    for (Component &c : components) {
        // A PIN varies in length, so its end is found by the padding marker. Key components have a
        // known length and are cut to it, for example 136 decrypted bytes to 128.
        if (pinValue && c.tag == 0x82) {
            c.value = unpad80(m_decrypt(c.value));
        } else if (keyPart && c.tag >= 0x92 && c.tag <= 0x96) {
            c.value = m_decrypt(c.value);
            if (half != 0 && c.value.size() > half)
                c.value.resize(half);
        }
    }
}

// The answer repeats the structure of the request, with the SDO tag around its parts. A part that
// is not stored is answered as an empty part and a missing component with an empty value, whereas
// an unknown SDO gives 6A88.
Reply IasSdoStore::getSdo(const Bytes &headerList)
{
    // 4D L { 70 L { SDO tag L { entries } } } or 4D 04 A6 02 91 00.
    const auto list = iastlv::parse(headerList);
    if (!list || list->size() != 1 || (*list)[0].tag != 0x4D)
        return status(0x6A80);
    const Bytes &inner = (*list)[0].value;
    if (inner == Bytes{0xA6, 0x02, 0x91, 0x00}) {
        if (m_cardDhPublic.empty())
            return status(0x6A88);
        return Reply{iastlv::encode(0x91, m_cardDhPublic), 0x9000};
    }
    const auto wrapper = iastlv::parse(inner);
    if (!wrapper || wrapper->size() != 1 || (*wrapper)[0].tag != 0x70)
        return status(0x6A80);
    // The SDO tag's value holds entries "part 80" (the whole part) or
    // "part L { component 00 ... }"; 80 is not a TLV length, so walk by hand.
    const Bytes &w = (*wrapper)[0].value;
    // Needs a three-byte tag and one length byte. The entries may take up to 127 bytes and must
    // fill the rest exactly.
    if (w.size() < 4 || w[0] != 0xBF)
        return status(0x6A80);
    const std::uint32_t tag = 0xBF0000u | (std::uint32_t{w[1]} << 8) | w[2];
    const std::size_t entriesLength = w[3];
    if (entriesLength > 0x7F || 4 + entriesLength != w.size())
        return status(0x6A80);
    const auto found = m_sdos.find(tag);
    if (found == m_sdos.end())
        return status(0x6A88);
    Bytes answer;
    for (std::size_t pos = 4; pos < w.size();) {
        // Part tags have one or two bytes here, such as A0 or 7F 48.
        std::uint32_t partTag = w[pos++];
        if ((partTag & 0x1F) == 0x1F && pos < w.size())
            partTag = (partTag << 8) | w[pos++];
        if (pos >= w.size())
            return status(0x6A80);
        const std::size_t n = w[pos++];
        // One secret part refuses the whole request; parts already collected in the answer are not
        // sent.
        if (isSecretPart(tag, partTag))
            return status(0x6982);
        const std::vector<Component> *stored = findPart(found->second, partTag);
        const std::vector<Component> empty;
        const std::vector<Component> &components = stored != nullptr ? *stored : empty;
        // No component list follows an 80, so the next entry begins right after it.
        if (n == 0x80) {
            answer = iastlv::cat(answer, iastlv::encode(partTag, encodeComponents(components)));
            continue;
        }
        if (pos + n > w.size())
            return status(0x6A80);
        const auto asked = iastlv::parse(Bytes(w.begin() + static_cast<std::ptrdiff_t>(pos),
                                               w.begin() + static_cast<std::ptrdiff_t>(pos + n)));
        if (!asked)
            return status(0x6A80);
        pos += n;
        std::vector<Component> selected;
        for (const iastlv::Object &a : *asked)
            selected.push_back({a.tag, findComponent(components, a.tag).value_or(Bytes{})});
        answer = iastlv::cat(answer, iastlv::encode(partTag, encodeComponents(selected)));
    }
    return Reply{iastlv::encode(tag, answer), 0x9000};
}

// P1 selects the table, 01 and 02 becoming index 0 and 1. The data replaces the former content as
// a whole.
Reply IasSdoStore::putTable(const Apdu &command)
{
    if ((command.p1 != 0x01 && command.p1 != 0x02) || command.p2 != 0x00)
        return status(0x6A88);
    m_tables[command.p1 - 1] = command.data;
    return status(0x9000);
}

// The top bit of the reference is ignored, so 81 and 01 name the same PIN. The pointer stays good
// until the object is deleted, as map elements do not move.
IasSdoStore::Sdo *IasSdoStore::pin(std::uint8_t ref)
{
    const auto it = m_sdos.find(0xBF8100u | (ref & 0x7Fu));
    return it != m_sdos.end() ? &it->second : nullptr;
}

Reply IasSdoStore::verify(const Apdu &command)
{
    if (command.p1 != 0x00)
        return status(0x6A86);
    Sdo *p = pin(command.p2);
    if (p == nullptr)
        return status(0x6A86);
    const std::optional<Bytes> value = component(0xBF8100u | (command.p2 & 0x7Fu), 0x7F41, 0x82);
    if (!value)
        return status(0x6984);
    // Without data the command only asks for the state: 9000 when verified, otherwise the tries
    // left in 63Cx, and no try is used up. The status has one digit for the count, hence the cap
    // at 15.
    if (command.data.empty()) {
        if (p->verified)
            return status(0x9000);
        return status(static_cast<std::uint16_t>(0x63C0 | std::min(p->triesLeft, 15)));
    }
    // Tested before the comparison, so at zero tries even the right value is refused.
    if (p->triesLeft == 0)
        return status(0x6983);
    // A wrong value also withdraws an earlier verification. From three tries the first miss
    // answers 63C2.
    if (command.data != *value) {
        p->verified = false;
        --p->triesLeft;
        return status(static_cast<std::uint16_t>(0x63C0 | std::min(p->triesLeft, 15)));
    }
    p->verified = true;
    // Success restores the maximum from the header's 9A, not the 9B the counter may have started
    // with.
    p->triesLeft = number(component(0xBF8100u | (command.p2 & 0x7Fu), kHeaderPart, 0x9A), 3);
    return status(0x9000);
}

// P1 00 carries the old value directly followed by the new one; P1 01 carries the new one alone
// and needs the PIN to be verified already.
Reply IasSdoStore::changeReferenceData(const Apdu &command)
{
    const std::uint32_t tag = 0xBF8100u | (command.p2 & 0x7Fu);
    Sdo *p = pin(command.p2);
    const std::optional<Bytes> value = component(tag, 0x7F41, 0x82);
    if (p == nullptr)
        return status(0x6A86);
    if (!value)
        return status(0x6984);
    Bytes fresh = command.data;
    if (command.p1 == 0x00) {
        // The stored length marks where the old value ends: with four stored bytes and eight sent,
        // the first four are compared and the last four become the new value. Using <= ensures
        // that something is left for it.
        if (fresh.size() <= value->size() || !std::equal(value->begin(), value->end(), fresh.begin())) {
            if (p->triesLeft > 0)
                --p->triesLeft;
            return status(static_cast<std::uint16_t>(0x63C0 | std::min(p->triesLeft, 15)));
        }
        fresh.erase(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(value->size()));
    } else if (command.p1 != 0x01 || !p->verified) {
        return status(0x6982);
    }
    // The default of 1 refuses an empty new value when no minimum length is stored in component
    // 81.
    const std::size_t minimum = static_cast<std::size_t>(number(component(tag, 0x7F41, 0x81), 1));
    if (fresh.size() < minimum)
        return status(0x6A80);
    // The value is plain here, so decryption is skipped. The merge in writeParts keeps the minimum
    // length stored beside it.
    writeParts(tag, iastlv::encode(0x7F41, iastlv::encode(0x82, fresh)), false);
    p->verified = true;
    return status(0x9000);
}

// P1 selects the action: FF only withdraws the verification and leaves the counter alone, 02
// stores a new value and refills the counter, 03 just refills it.
Reply IasSdoStore::resetRetryCounter(const Apdu &command)
{
    const std::uint32_t tag = 0xBF8100u | (command.p2 & 0x7Fu);
    Sdo *p = pin(command.p2);
    if (p == nullptr)
        return status(0x6A86);
    if (command.p1 == 0xFF) {
        p->verified = false;
        return status(0x9000);
    }
    if (command.p1 == 0x02) {
        if (command.data.empty())
            return status(0x6700);
        writeParts(tag, iastlv::encode(0x7F41, iastlv::encode(0x82, command.data)), false);
    } else if (command.p1 != 0x03) {
        return status(0x6A86);
    }
    p->triesLeft = number(component(tag, kHeaderPart, 0x9A), 3);
    return status(0x9000);
}

// The pointer leads into the store and must not be used after the object has been deleted.
const IasSdoStore::Sdo *IasSdoStore::sdo(std::uint32_t tag) const
{
    const auto it = m_sdos.find(tag);
    return it != m_sdos.end() ? &it->second : nullptr;
}

// None covers a missing object, part or component alike. No secrecy check applies, which is what
// lets verify compare against the stored PIN value.
std::optional<Bytes> IasSdoStore::component(std::uint32_t tag, std::uint32_t partTag, std::uint32_t componentTag) const
{
    const Sdo *s = sdo(tag);
    if (s == nullptr)
        return std::nullopt;
    const std::vector<Component> *components = findPart(*s, partTag);
    return components != nullptr ? findComponent(*components, componentTag) : std::nullopt;
}

std::vector<Component> IasSdoStore::part(std::uint32_t tag, std::uint32_t partTag) const
{
    const Sdo *s = sdo(tag);
    const std::vector<Component> *components = s != nullptr ? findPart(*s, partTag) : nullptr;
    return components != nullptr ? *components : std::vector<Component>{};
}

// The tags come in ascending order, the order of the map, and not in the order of creation.
std::vector<std::uint32_t> IasSdoStore::tags() const
{
    std::vector<std::uint32_t> out;
    for (const auto &entry : m_sdos)
        out.push_back(entry.first);
    return out;
}

}  // namespace orvalis::test
