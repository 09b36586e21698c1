// The ClassIC card model: system-key authentication, secure messaging and
// the RSA operations, all computed with OpenSSL.
#include "libsmartcard/tests/cardmodel/classic_card_node.h"

#include "libsmartcard/tests/sm_card_oracle.h"

#include <algorithm>

namespace orvalis::test {

using namespace classic;

namespace {

// Authenticates a terminal against the card, unwraps and rewraps protected commands, and runs
// private-key RSA operations and key generation. The stages share state: getChallenge() fills
// m_challenge, externalAuthenticate() checks a cryptogram over it and sets m_authenticatedKey, and
// secured() refuses to work until both are present. secured() hands the unwrapped command to
// dispatch() and protects whatever comes back. For RSA, manageEnvironment() stores key references
// that performOperation() later resolves through keyHolder() and keyOf().
constexpr const char *kTdesCbc = "DES-EDE-CBC";

bool allZero(const Bytes &value)
{
    // An empty value counts as all zero too, so performOperation() treats an absent component like
    // one not yet filled.
    return std::all_of(value.begin(), value.end(), [](std::uint8_t b) { return b == 0; });
}

// ISO/IEC 9797-1 padding method 2 removed; false when it is not there.
bool unpad80(Bytes &data)
{
    // Zeros go first because the marker sits in front of them: 41 80 00 00 becomes 41. Data made
    // of zeros alone ends up empty and fails the next check.
    while (!data.empty() && data.back() == 0x00)
        data.pop_back();
    if (data.empty() || data.back() != 0x80)
        return false;
    data.pop_back();
    return true;
}

Bytes keyRecord(std::uint8_t identifier, const Bytes &value)
{
    const std::size_t n = value.size();
    // The two length bytes count the bytes after them, so a 128-byte value gives 82 81 00. For 256
    // bytes they wrap to 02 01, as the cast keeps the low byte.
    Bytes record{identifier, static_cast<std::uint8_t>(n + 2), static_cast<std::uint8_t>(n + 1), 0x00};
    record.insert(record.end(), value.begin(), value.end());
    return record;
}

}  // namespace

Reply ClassicCard::getChallenge(const Apdu &command)
{
    if (command.p1 != 0x00 || command.p2 != 0x00 || !command.hasLe || command.le != 8)
        return status(0x6700);
    Bytes challenge(8);
    // The bytes depend on the counter alone: counts 0 and 1 give 5A and 7F. The counter runs on
    // from call to call, so successive challenges differ.
    for (std::uint8_t &b : challenge)
        b = static_cast<std::uint8_t>(0x5A ^ (m_challengeCounter++ * 37));
    m_challenge = challenge;
    return Reply{challenge, 0x9000};
}

Reply ClassicCard::externalAuthenticate(const Apdu &command)
{
    const Object *key = m_mf->find(0x00, command.p2);
    // A first option byte of 02 marks a PIN object, which shares class 00 with the system keys and
    // must not serve as one.
    if (key == nullptr || key->options.empty() || key->options[0] == 0x02 || key->value.size() != 16)
        return status(0x6A88);
    if (m_challenge.size() != 8)
        return status(0x6985);
    // The challenge is exactly one DES block, so with a zero IV the CBC result is simply that
    // block encrypted.
    const Bytes expected = smoracle::encrypt(kTdesCbc, key->value, Bytes(8, 0), m_challenge);
    // Cleared before the comparison, so a wrong cryptogram also ends an earlier authentication.
    // m_challenge stays, because secured() needs it afterwards.
    m_authenticatedKey.reset();
    if (command.data != expected)
        return status(0x63C9);
    m_authenticatedKey = command.p2;
    return status(0x9000);
}

// Picks the MAC or encryption key for secure messaging. A 24-byte CB tag in the master file's
// header names class 10 keys at offsets 12 (MAC) and 13 (encryption). If that leads to no 16-byte
// key, the authenticated system key is used, so m_authenticatedKey must hold a value on entry.
Bytes ClassicCard::smKey(bool mac) const
{
    Bytes conditions;
    if (findTag(m_mf->fcp, 0xCB, conditions) && conditions.size() == 24) {
        const Object *key = m_mf->find(0x10, conditions[mac ? 12 : 13]);
        if (key != nullptr && key->value.size() == 16)
            return key->value;
    }
    return m_mf->find(0x00, *m_authenticatedKey)->value;
}

Reply ClassicCard::secured(const Apdu &command)
{
    if (m_selected != Selected::Applet || !m_authenticatedKey || m_challenge.size() != 8)
        return status(0x6982);
    // The challenge and both keys are copied before the command runs. The inner command may
    // replace any of them, and the answer has to be protected with the values the command came in
    // under.
    const Bytes ssc = m_challenge;
    const Bytes macKey = smKey(true);
    const Bytes encKey = smKey(false);
    // Dropping the two secure messaging bits turns class 0C into 00 and 84 into 80. The MAC input
    // below keeps the class byte as sent.
    Apdu plain{static_cast<std::uint8_t>(command.cla & ~0x0C), command.ins, command.p1, command.p2, {}, false, 0};
    Bytes macInput = cat(ssc, smoracle::pad00({command.cla, command.ins, command.p1, command.p2}, 8));
    Bytes mac;
    bool encrypted = false;
    const Bytes &d = command.data;
    for (std::size_t pos = 0; pos + 2 <= d.size();) {
        std::size_t length = d[pos + 1];
        std::size_t header = 2;
        // A length byte of 81 means the real length follows in one more byte, so 87 81 88 starts a
        // value of 136 bytes after a three-byte header.
        if (length == 0x81 && pos + 3 <= d.size()) {
            length = d[pos + 2];
            header = 3;
        }
        if (pos + header + length > d.size())
            return status(0x6988);
        const Bytes value(d.begin() + static_cast<std::ptrdiff_t>(pos + header),
                          d.begin() + static_cast<std::ptrdiff_t>(pos + header + length));
        const std::uint8_t tag = d[pos];
        // Odd tags are part of the MAC, header included. 81, 87 and 97 are odd; 8E, which carries
        // the MAC, is even and stays out.
        if (tag & 1)
            macInput.insert(macInput.end(), d.begin() + static_cast<std::ptrdiff_t>(pos),
                            d.begin() + static_cast<std::ptrdiff_t>(pos + header + length));
        if (tag == 0x81) {
            plain.data = value;
        } else if (tag == 0x87) {
            // The smallest valid value is the padding indicator 01 plus one 8-byte cipher block.
            if (value.size() < 9 || value[0] != 0x01)
                return status(0x6988);
            plain.data = smoracle::decrypt(kTdesCbc, encKey, Bytes(8, 0), Bytes(value.begin() + 1, value.end()));
            if (!unpad80(plain.data))
                return status(0x6988);
            encrypted = true;
        } else if (tag == 0x97) {
            plain.hasLe = true;
            // A single zero byte asks for 256 bytes, as in a short Le field.
            plain.le = value.size() == 1 ? (value[0] == 0 ? 256 : value[0]) : 256;
        } else if (tag == 0x8E) {
            mac = value;
        } else {
            return status(0x6988);
        }
        pos += header + length;
    }
    // Checked once all objects are read and before dispatch(), so a bad MAC changes no card state.
    // Without an 8E object, mac is still empty and the comparison fails.
    if (mac != smoracle::retailMac(macKey, {}, smoracle::pad00(macInput, 8)))
        return status(0x6988);

    const Reply reply = dispatch(plain);
    // Marks the entry that dispatch() is relied on to have added to m_received.
    m_received.back().secured = true;
    m_received.back().encrypted = encrypted;
    Bytes objects;
    // The answer follows the command: it is encrypted when the command carried an 87 object. A
    // read that sends just a 97 object gets its data back in clear under 81.
    if (!reply.data.empty())
        objects = encrypted ? tlv(0x87, cat({0x01}, smoracle::encrypt(kTdesCbc, encKey, Bytes(8, 0),
                                                                      smoracle::pad80(reply.data, 8))))
                            : tlv(0x81, reply.data);
    // The inner status travels in here, so a refused command gives 99 02 69 82 while the outer
    // status is still 9000.
    objects = cat(objects, {0x99, 0x02, static_cast<std::uint8_t>(reply.sw >> 8), static_cast<std::uint8_t>(reply.sw)});
    const Bytes answerMac = smoracle::retailMac(macKey, {}, smoracle::pad00(cat(ssc, objects), 8));
    return Reply{cat(cat(objects, {0x8E, 0x08}), answerMac), 0x9000};
}

// Walks from the current directory up to the root, so the nearest key with this reference wins.
// Either the first CRT part (30) or the modulus (20) is enough to count as a key.
const ClassicCard::Node *ClassicCard::keyHolder(std::uint8_t ref) const
{
    for (const Node *at = m_currentDir; at != nullptr; at = at->parent)
        if (at->find(0x30, ref) != nullptr || at->find(0x20, ref) != nullptr)
            return at;
    return nullptr;
}

RsaKeyParts ClassicCard::keyOf(const Node &holder, std::uint8_t ref)
{
    RsaKeyParts key;
    // The order of this array ties classes 30 to 34 to their fields. A component the directory
    // lacks leaves its field empty.
    Bytes *crt[] = {&key.p, &key.q, &key.dp, &key.dq, &key.qinv};
    for (std::uint8_t i = 0; i < 5; ++i)
        if (const Object *part = holder.find(static_cast<std::uint8_t>(0x30 + i), ref))
            *crt[i] = part->value;
    if (const Object *modulus = holder.find(0x20, ref))
        key.n = modulus->value;
    if (const Object *exponent = holder.find(0x21, ref))
        key.d = exponent->value;
    return key;
}

RsaKeyParts ClassicCard::rsaKey(std::uint8_t ref, std::uint16_t dirId) const
{
    const Node *dir = findDirectory(dirId);
    return dir != nullptr ? keyOf(*dir, ref) : RsaKeyParts{};
}

Reply ClassicCard::manageEnvironment(const Apdu &command)
{
    // F3 just confirms that the environment exists here or in a parent directory; it sets no key.
    if (command.p1 == 0xF3) {
        for (const Node *at = m_currentDir; at != nullptr; at = at->parent)
            if (at->environments.count(command.p2) != 0)
                return status(0x9000);
        return status(0x6984);
    }
    if (command.p1 != 0xF1 || (command.p2 != 0xB8 && command.p2 != 0xB6))
        return status(0x6A86);
    if (command.data.size() != 3 || command.data[0] != 0x83 || command.data[1] != 0x01)
        return status(0x6A80);
    // The key must exist now, but just its reference is stored. performOperation() searches again
    // from whatever directory is current by then.
    if (keyHolder(command.data[2]) == nullptr)
        return status(0x6A88);
    (command.p2 == 0xB8 ? m_decipherKey : m_signatureKey) = command.data[2];
    return status(0x9000);
}

Reply ClassicCard::performOperation(const Apdu &command, const Bytes &data)
{
    const bool decipher = command.p1 == 0x80 && command.p2 == 0x86;
    if (!decipher && !(command.p1 == 0x9E && command.p2 == 0x9A))
        return status(0x6A86);
    // Kept as an int because a negative value stands for no key set.
    const int ref = decipher ? m_decipherKey : m_signatureKey;
    const Node *holder = ref >= 0 ? keyHolder(static_cast<std::uint8_t>(ref)) : nullptr;
    // No key set and a transparent file selected: the file holds no card key.
    if (holder == nullptr && m_currentEf != nullptr && !m_currentEf->recordFile())
        return status(0x6981);
    if (holder == nullptr)
        return status(0x6985);
    const RsaKeyParts key = keyOf(*holder, static_cast<std::uint8_t>(ref));
    // Both are tested because a CRT key has no modulus object and a plain key has no prime. The
    // operation is refused when neither holds anything.
    if (allZero(key.p) && allZero(key.n))
        return status(0x6F86);
    const std::size_t k = cardRsaModulus(key).size();
    Bytes block;
    if (decipher) {
        if (data.size() != k)
            return status(0x6700);
        if (m_refuseRaw && data.size() > 2 && data[0] == 0x00 && data[1] == 0x01)
            return status(0x6A80);
        block = data;
    } else {
        // The 11 bytes are 00 01, at least eight FF and the closing 00. A 128-byte modulus
        // therefore takes at most 117 bytes; 51 bytes of input get 74 bytes of FF.
        if (data.empty() || data.size() + 11 > k)
            return status(0x6700);
        block = {0x00, 0x01};
        block.insert(block.end(), k - data.size() - 3, 0xFF);
        block.push_back(0x00);
        block.insert(block.end(), data.begin(), data.end());
    }
    Bytes result = cardRsaPrivate(key, block);
    if (result.empty())
        return status(0x6A80);
    return Reply{result, 0x9000};
}

Reply ClassicCard::generateKeyPair(const Apdu &command)
{
    const Bytes &d = command.data;
    // The data is component class, key reference, two-byte id of the public key file and two zero
    // bytes. Two further bytes ask to reuse the exponent already stored in that file.
    if ((d.size() != 6 && d.size() != 8) || d[4] != 0x00 || d[5] != 0x00)
        return status(0x6A80);
    const bool crt = d[0] >= 0x30 && d[0] <= 0x34;
    if (!crt && d[0] != 0x20 && d[0] != 0x21)
        return status(0x6A80);
    const std::uint8_t ref = d[1];
    Node *holder = m_currentDir;
    // The key's slot has to exist beforehand, since its size sets the key length. A slot of the
    // other kind under the same reference gives 6A80 instead of 6984.
    Object *first = holder->find(crt ? 0x30 : 0x20, ref);
    if (first == nullptr)
        return status(holder->find(crt ? 0x20 : 0x30, ref) != nullptr ? 0x6A80 : 0x6984);
    auto file = holder->children.find(static_cast<std::uint16_t>(d[2] << 8 | d[3]));
    if (file == holder->children.end())
        return status(0x6A82);
    Node &publicFile = *file->second;
    if (!publicFile.recordFile())
        return status(0x6A81);
    Bytes exponent;
    if (d.size() == 8)
        for (const Bytes &record : publicFile.records)
            if (record.size() > 4 && record[0] == 0x11)
                exponent.assign(record.begin() + 4, record.end());
    // A prime is half as long as the modulus: a 64-byte prime slot and a 128-byte modulus slot
    // both give 1024 bits.
    const unsigned bits = static_cast<unsigned>(first->value.size() * (crt ? 16 : 8));
    const RsaKeyParts key = cardRsaGenerate(bits, exponent);
    // A copy, because store() overwrites the object that first points to. Each part takes over its
    // options and access bytes.
    const Object shape = *first;
    const auto store = [&](std::uint8_t cls, const Bytes &value) {
        Object part = shape;
        part.value = value;
        holder->objects[static_cast<std::uint16_t>(cls << 8 | ref)] = part;
    };
    if (crt) {
        const Bytes *parts[] = {&key.p, &key.q, &key.dp, &key.dq, &key.qinv};
        for (std::uint8_t i = 0; i < 5; ++i)
            store(static_cast<std::uint8_t>(0x30 + i), *parts[i]);
    } else {
        store(0x20, key.n);
        store(0x21, key.d);
    }
    // Replaces all records of the file, in the layout the exponent search above reads back.
    publicFile.records = {keyRecord(0x10, key.n), keyRecord(0x11, key.e)};
    return status(0x9000);
}

}  // namespace orvalis::test
