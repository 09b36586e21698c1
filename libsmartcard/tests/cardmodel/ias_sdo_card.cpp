// The IAS-ECC card model's security data objects: their storage, PUT DATA
// and GET DATA, the reference tables and the PIN commands on PIN SDOs.
#include "libsmartcard/tests/cardmodel/ias_sdo_card.h"

#include "libsmartcard/tests/cardmodel/ias_card_node.h"
#include "libsmartcard/tests/sm_card_oracle.h"

#include <algorithm>

namespace orvalis::test {

using namespace ias;
using smoracle::cat;
using Component = IasSdoCard::Component;

namespace {

constexpr std::uint32_t kHeaderPart = 0xA0;
constexpr std::uint32_t kPinData = 0x7F41;
constexpr std::size_t kShortAnswer = 256;
const Bytes kAgreementList{0x4D, 0x04, 0xA6, 0x02, 0x91, 0x00};

// The middle byte of the three-byte tag: 0xBF8101 gives 0x81.
std::uint8_t classOf(std::uint32_t tag)
{
    return static_cast<std::uint8_t>(tag >> 8);
}

// The top bit of the reference is dropped, so 01 and 81 both name the PIN object 0xBF8101.
std::uint32_t pinTag(std::uint8_t ref)
{
    return 0xBF8100u | (ref & 0x7Fu);
}

// The objects of `data` in order; none when it does not parse.
std::optional<std::vector<Component>> parseAll(const Bytes &data)
{
    std::vector<Component> objects;
    // One level is split and nested objects stay encoded in their value. Empty data gives an empty
    // list, which callers must keep apart from a failed parse.
    for (std::size_t pos = 0; pos < data.size();) {
        Component object;
        if (!readTlv(data, pos, object.tag, object.value))
            return std::nullopt;
        objects.push_back(std::move(object));
    }
    return objects;
}

// The parts a GET DATA must not give out.
bool isSecretPart(std::uint32_t tag, std::uint32_t part)
{
    switch (classOf(tag)) {
    case 0x81:
        return part == kPinData;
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

const std::vector<Component> *findPart(const IasSdoCard::Sdo &sdo, std::uint32_t partTag)
{
    for (const auto &[tag, components] : sdo.parts)
        if (tag == partTag)
            return &components;
    return nullptr;
}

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
        out = cat(out, tlv(c.tag, c.value));
    return out;
}

// Reads a big-endian number, 08 00 as 2048. An empty value counts as missing and gives the default
// too.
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
    // Works on a copy: 31 32 80 00 becomes 31 32, while 31 32 00 has no 80 marker and comes back
    // with its zero.
    Bytes stripped = value;
    while (!stripped.empty() && stripped.back() == 0x00)
        stripped.pop_back();
    if (stripped.empty() || stripped.back() != 0x80)
        return value;
    stripped.pop_back();
    return stripped;
}

// The one SDO of `bytes`: BF, class, reference (FF too, which BER would
// continue), its length and value.
bool readSdo(const Bytes &bytes, std::uint32_t &tag, Bytes &value)
{
    if (bytes.size() < 4 || bytes[0] != 0xBF)
        return false;
    tag = 0xBF0000u | (std::uint32_t{bytes[1]} << 8) | bytes[2];
    // The length and value read as those of a one-byte tag.
    Bytes rest(bytes.begin() + 2, bytes.end());
    // For BF 81 01 02 AA BB the rest is 01 02 AA BB. Replacing the reference by 04 makes it an
    // ordinary object, which must end exactly with the input.
    rest[0] = 0x04;
    std::uint32_t ignored = 0;
    std::size_t pos = 0;
    return readTlv(rest, pos, ignored, value) && pos == rest.size();
}

Reply triesAnswer(int tries)
{
    // The count has one hex digit. Without the limit, 20 tries would spill into the next digit and
    // give 63D4.
    return status(static_cast<std::uint16_t>(0x63C0 | std::min(tries, 15)));
}

}  // namespace

IasSdoCard::IasSdoCard(Bytes atr) : IasCard(std::move(atr))
{
    // The handler holds this pointer, so the card must stay at its address while the handler is in
    // use.
    setAppletExtension([this](const Apdu &command) { return handle(command); });
}

void IasSdoCard::Reset()
{
    IasCard::Reset();
    // A reset takes back verifications and unfinished exchanges; the objects, their try counters
    // and the tables stay.
    for (auto &[tag, sdo] : m_sdos)
        sdo.verified = false;
    m_signature.reset();
    m_decipherment.reset();
    m_chainIns = 0;
    m_chainData.clear();
    m_pendingAnswer.clear();
}

bool IasSdoCard::chained(const Apdu &command, Bytes &data)
{
    // Data gathered for another instruction is dropped, so pieces of two commands do not mix.
    if (m_chainIns != command.ins)
        m_chainData.clear();
    m_chainData = cat(m_chainData, command.data);
    if (command.cla & 0x10) {
        m_chainIns = command.ins;
        return false;
    }
    m_chainIns = 0;
    // The last piece hands over the whole data and leaves the chain empty. Until then the result
    // is false, data is untouched and the caller answers 9000.
    data.swap(m_chainData);
    m_chainData.clear();
    return true;
}

std::optional<IasCard::Reply> IasSdoCard::handle(const Apdu &command)
{
    // The rest of a long answer can be fetched by a GET RESPONSE that follows directly; any other
    // instruction discards it.
    if (command.ins != 0xC0)
        m_pendingAnswer.clear();
    Bytes data;
    switch (command.ins) {
    case 0xDB:
        if (command.p1 != 0x3F || command.p2 != 0xFF)
            return status(0x6A86);
        if (!chained(command, data))
            return status(0x9000);
        return putSdo(data);
    case 0xCB:
        // This list asks for the card's key agreement value, which IasCard::getData answers, so it
        // must not be taken for an object request.
        if (command.data == kAgreementList)
            return std::nullopt;
        return getSdo(command);
    case 0xC0:
        return getResponse(command);
    case 0xDA:
        if ((command.p1 != 0x01 && command.p1 != 0x02) || command.p2 != 0x00)
            return std::nullopt;
        return putTable(command);
    case 0x20:
    case 0x24:
    case 0x2C:
        // verify, changeReferenceData and resetRetryCounter use the PIN object without testing for
        // it, so this check has to stay in front of them. References without an object are left to
        // IasCard.
        if (pin(command.p2) == nullptr)
            return std::nullopt;
        return command.ins == 0x20 ? verify(command)
               : command.ins == 0x24 ? changeReferenceData(command)
                                     : resetRetryCounter(command);
    case 0x22:
        if (command.p1 != 0x41 || (command.p2 != 0xB6 && command.p2 != 0xB8))
            return std::nullopt;
        return manageEnvironment(command);
    case 0x2A:
        if (command.p1 == 0x80 && command.p2 == 0x86) {
            if (!chained(command, data))
                return status(0x9000);
            return decipher(data);
        }
        if (command.p1 == 0x9E && command.p2 == 0x9A)
            return computeSignature(command);
        return status(0x6A86);
    case 0x88:
        // Other values of P2 name a device key and belong to the device authentication of IasCard.
        if (command.p2 != 0x00)
            return std::nullopt;
        return internalAuthenticate(command);
    case 0x47:
        return generate(command);
    default:
        return std::nullopt;
    }
}

Reply IasSdoCard::putSdo(const Bytes &data)
{
    Bytes wrapped, body;
    std::uint32_t tag = 0;
    std::size_t pos = 0;
    // The order matters: tag is tested against 70 before readSdo overwrites it with the tag of the
    // object inside.
    if (!readTlv(data, pos, tag, wrapped) || tag != 0x70 || pos != data.size() || !readSdo(wrapped, tag, body))
        return status(0x6A80);
    if (!body.empty())
        return writeParts(tag, body);
    // An empty value deletes; reference FF deletes the whole class.
    std::size_t deleted = 0;
    for (auto it = m_sdos.begin(); it != m_sdos.end();) {
        // BF 81 FF matches each tag from BF8100 to BF81FF, while BF 81 01 matches that object
        // alone. If nothing was deleted the answer is 6A88.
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

Reply IasSdoCard::writeParts(std::uint32_t tag, const Bytes &body, bool fromHost)
{
    const auto parts = parseAll(body);
    if (!parts || parts->empty())
        return status(0x6A80);
    for (const Component &part : *parts) {
        auto values = parseAll(part.value);
        if (!values)
            return status(0x6A80);
        // Looked up anew for each part, because a header part earlier in the same body may just
        // have created the object.
        auto it = m_sdos.find(tag);
        // The header creates the object and must come first: a second header answers 6A89, and
        // another part without an object 6A88.
        if (part.tag == kHeaderPart) {
            if (it != m_sdos.end())
                return status(0x6A89);
            Sdo created;
            created.parts.emplace_back(kHeaderPart, *values);
            const std::optional<Bytes> remaining = findComponent(*values, 0x9B);
            // The remaining tries come from 9B, else from the maximum in 9A, else they are 3.
            created.triesLeft = number(remaining ? remaining : findComponent(*values, 0x9A), 3);
            m_sdos.emplace(tag, std::move(created));
            continue;
        }
        if (it == m_sdos.end())
            return status(0x6A88);
        // Values from the host may be encrypted and are opened before they are stored. The PIN
        // commands write plain values and pass false, or these would be decrypted by mistake.
        if (fromHost)
            takeSecrets(tag, part.tag, *values);
        auto &partsOf = it->second.parts;
        auto existing =
            std::find_if(partsOf.begin(), partsOf.end(), [&](const auto &p) { return p.first == part.tag; });
        if (existing == partsOf.end()) {
            partsOf.emplace_back(part.tag, *values);
            continue;
        }
        // An existing part is merged by component tag: writing 82 alone replaces the PIN value and
        // keeps the minimum length in 81. Unknown components are added at the end.
        for (Component &value : *values) {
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

void IasSdoCard::takeSecrets(std::uint32_t tag, std::uint32_t partTag, std::vector<Component> &components) const
{
    // Without a decryption function the values are stored as they arrived.
    if (!m_decrypt)
        return;
    const bool pinValue = classOf(tag) == 0x81 && partTag == kPinData;
    const bool keyPart = classOf(tag) == 0x90 && partTag == 0x7F48;
    if (!pinValue && !keyPart)
        return;
    // Half of header component 80 is the longest a key component may be. With 256 there, each is
    // cut to 128 bytes after decryption; a missing or zero value leaves the lengths alone.
    const std::size_t half = static_cast<std::size_t>(number(component(tag, kHeaderPart, 0x80), 0)) / 2;
    for (Component &c : components) {
        if (pinValue && c.tag == 0x82) {
            c.value = unpad80(m_decrypt(c.value));
        } else if (keyPart && c.tag >= 0x92 && c.tag <= 0x96) {
            c.value = m_decrypt(c.value);
            if (half != 0 && c.value.size() > half)
                c.value.resize(half);
        }
    }
}

Reply IasSdoCard::getSdo(const Apdu &command)
{
    if (command.p1 != 0x3F || command.p2 != 0xFF)
        return status(0x6A86);
    // 4D L { 70 L { SDO tag L { entries } } }
    Bytes inner, wrapper;
    std::uint32_t tag = 0;
    std::size_t pos = 0, at = 0;
    if (!readTlv(command.data, pos, tag, inner) || tag != 0x4D || pos != command.data.size() ||
        !readTlv(inner, at, tag, wrapper) || tag != 0x70 || at != inner.size())
        return status(0x6A80);
    // The SDO tag's value holds entries "part 80" (the whole part) or
    // "part L { component 00 ... }"; 80 is no TLV length, so walk by hand.
    const Bytes &w = wrapper;
    if (w.size() < 4 || w[0] != 0xBF)
        return status(0x6A80);
    const std::uint32_t sdoTag = 0xBF0000u | (std::uint32_t{w[1]} << 8) | w[2];
    // The length must be a single byte and cover exactly the rest, so the entries can take at most
    // 127 bytes.
    if (w[3] > 0x7F || 4u + w[3] != w.size())
        return status(0x6A80);
    const auto found = m_sdos.find(sdoTag);
    if (found == m_sdos.end())
        return status(0x6A88);
    Bytes answerData;
    for (std::size_t entry = 4; entry < w.size();) {
        std::uint32_t partTag = w[entry++];
        // Low five bits all set mean that a second tag byte follows: 7F 41 is read as 0x7F41, A0
        // stands alone.
        if ((partTag & 0x1F) == 0x1F && entry < w.size())
            partTag = (partTag << 8) | w[entry++];
        if (entry >= w.size())
            return status(0x6A80);
        const std::size_t n = w[entry++];
        // One secret part refuses the whole command, including entries already gathered.
        if (isSecretPart(sdoTag, partTag))
            return status(0x6982);
        const std::vector<Component> *stored = findPart(found->second, partTag);
        const std::vector<Component> none;
        const std::vector<Component> &components = stored != nullptr ? *stored : none;
        if (n == 0x80) {
            answerData = cat(answerData, tlv(partTag, encodeComponents(components)));
            continue;
        }
        if (entry + n > w.size())
            return status(0x6A80);
        const auto asked = parseAll(smoracle::slice(w, entry, n));
        if (!asked)
            return status(0x6A80);
        entry += n;
        std::vector<Component> selected;
        // A component that is not stored is answered with an empty value, so the host gets each
        // tag it asked for, in its own order.
        for (const Component &a : *asked)
            selected.push_back({a.tag, findComponent(components, a.tag).value_or(Bytes{})});
        answerData = cat(answerData, tlv(partTag, encodeComponents(selected)));
    }
    return answer(tlv(sdoTag, answerData), command);
}

Reply IasSdoCard::answer(Bytes data, const Apdu &command)
{
    // An Le of zero stands for 256. Of 600 bytes the first 256 go out with 6100, as 344 remain;
    // the next 256 with 6158 for the last 88, and these with 9000.
    const std::size_t limit = command.le != 0 ? command.le : kShortAnswer;
    if (data.size() <= limit)
        return Reply{std::move(data), 0x9000};
    m_pendingAnswer.assign(data.begin() + static_cast<std::ptrdiff_t>(limit), data.end());
    data.resize(limit);
    const std::size_t rest = m_pendingAnswer.size();
    return Reply{std::move(data), static_cast<std::uint16_t>(0x6100 | (rest >= kShortAnswer ? 0 : rest))};
}

Reply IasSdoCard::getResponse(const Apdu &command)
{
    if (m_pendingAnswer.empty())
        return status(0x6985);
    Bytes rest;
    // The rest is moved out first, because answer refills the pending data from its argument;
    // after the last piece it stays empty.
    rest.swap(m_pendingAnswer);
    return answer(std::move(rest), command);
}

Reply IasSdoCard::putTable(const Apdu &command)
{
    // P1 is 1 or 2 here, as handle has checked, and selects entry 0 or 1.
    m_tables[command.p1 - 1] = command.data;
    return status(0x9000);
}

IasSdoCard::Sdo *IasSdoCard::pin(std::uint8_t ref)
{
    const auto it = m_sdos.find(pinTag(ref));
    return it != m_sdos.end() ? &it->second : nullptr;
}

Reply IasSdoCard::verify(const Apdu &command)
{
    Sdo &p = *pin(command.p2);
    const std::optional<Bytes> value = component(pinTag(command.p2), kPinData, 0x82);
    if (!value)
        return status(0x6984);
    // A query without data costs no try and comes before the blocked test, so a blocked PIN still
    // reports 63C0.
    if (command.data.empty())
        return p.verified ? status(0x9000) : triesAnswer(p.triesLeft);
    if (p.triesLeft == 0)
        return status(0x6983);
    if (command.data != *value) {
        p.verified = false;
        --p.triesLeft;
        return triesAnswer(p.triesLeft);
    }
    p.verified = true;
    // A correct value restores the maximum from the header, or 3 when the header gives none.
    p.triesLeft = number(component(pinTag(command.p2), kHeaderPart, 0x9A), 3);
    return status(0x9000);
}

Reply IasSdoCard::changeReferenceData(const Apdu &command)
{
    const std::uint32_t tag = pinTag(command.p2);
    Sdo &p = *pin(command.p2);
    const std::optional<Bytes> value = component(tag, kPinData, 0x82);
    if (!value)
        return status(0x6984);
    Bytes fresh = command.data;
    if (command.p1 == 0x00) {
        if (fresh.size() <= value->size() || !std::equal(value->begin(), value->end(), fresh.begin())) {
            if (p.triesLeft > 0)
                --p.triesLeft;
            return triesAnswer(p.triesLeft);
        }
        // Cutting off the old value leaves the new one, so 12345678 sent for the PIN 1234 sets
        // 5678.
        fresh.erase(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(value->size()));
    } else if (command.p1 != 0x01 || !p.verified) {
        return status(0x6982);
    }
    // The minimum length is component 81 of the PIN data; without it one byte is enough.
    if (fresh.size() < static_cast<std::size_t>(number(component(tag, kPinData, 0x81), 1)))
        return status(0x6A80);
    // The reference p stays valid, since writing PIN data changes the parts of an object that
    // exists and adds none to m_sdos.
    writeParts(tag, tlv(kPinData, tlv(0x82, fresh)), false);
    p.verified = true;
    return status(0x9000);
}

Reply IasSdoCard::resetRetryCounter(const Apdu &command)
{
    const std::uint32_t tag = pinTag(command.p2);
    Sdo &p = *pin(command.p2);
    if (command.p1 == 0xFF) {
        p.verified = false;
        return status(0x9000);
    }
    if (command.p1 != 0x02 && command.p1 != 0x03)
        return status(0x6A86);
    // The condition of the reset in the PIN's contact rules (F3: the SC byte
    // of bit 0x10, the fourth byte): 00 always, 1n the PIN n verified.
    Bytes rules, contact;
    if (!findTag(encodedPart(tag, kHeaderPart), 0xA1, rules) || !findTag(rules, 0x8C, contact) ||
        contact.size() < 4)
        return status(0x6982);
    const std::uint8_t condition = contact[3];
    // Condition 12 needs PIN 2 verified. For 00 the pointer stays null, and the test below must
    // look at the condition before it follows the pointer.
    const Sdo *unblocking = condition == 0x00 ? nullptr : pin(condition & 0x0F);
    if (condition != 0x00 && ((condition & 0xF0) != 0x10 || unblocking == nullptr || !unblocking->verified))
        return status(0x6982);
    if (command.p1 == 0x02) {
        if (command.data.size() < static_cast<std::size_t>(number(component(tag, kPinData, 0x81), 1)))
            return status(0x6A80);
        writeParts(tag, tlv(kPinData, tlv(0x82, command.data)), false);
    }
    // The tries return to the maximum, but the PIN is not marked as verified; the holder still has
    // to present it.
    p.triesLeft = number(component(tag, kHeaderPart, 0x9A), 3);
    return status(0x9000);
}

const IasSdoCard::Sdo *IasSdoCard::sdo(std::uint32_t tag) const
{
    const auto it = m_sdos.find(tag);
    return it != m_sdos.end() ? &it->second : nullptr;
}

// A missing object, part or component all give nullopt, while a stored empty component gives an
// empty value.
std::optional<Bytes> IasSdoCard::component(std::uint32_t tag, std::uint32_t partTag, std::uint32_t componentTag) const
{
    const Sdo *s = sdo(tag);
    const std::vector<Component> *components = s != nullptr ? findPart(*s, partTag) : nullptr;
    return components != nullptr ? findComponent(*components, componentTag) : std::nullopt;
}

std::vector<Component> IasSdoCard::part(std::uint32_t tag, std::uint32_t partTag) const
{
    const Sdo *s = sdo(tag);
    const std::vector<Component> *components = s != nullptr ? findPart(*s, partTag) : nullptr;
    return components != nullptr ? *components : std::vector<Component>{};
}

// Builds the part as encoded bytes, so that findTag can search it as resetRetryCounter does for
// the access rules; a missing part gives no bytes.
Bytes IasSdoCard::encodedPart(std::uint32_t tag, std::uint32_t partTag) const
{
    return encodeComponents(part(tag, partTag));
}

std::vector<std::uint32_t> IasSdoCard::tags() const
{
    std::vector<std::uint32_t> out;
    for (const auto &entry : m_sdos)
        out.push_back(entry.first);
    return out;
}

int IasSdoCard::sdoTriesLeft(std::uint8_t ref) const
{
    const Sdo *s = sdo(pinTag(ref));
    return s != nullptr ? s->triesLeft : -1;
}

}  // namespace orvalis::test
