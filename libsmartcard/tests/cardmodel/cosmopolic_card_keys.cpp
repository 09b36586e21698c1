// The CosmopolIC card model's keys: PUT KEY with its chains, the 80 B4
// read at an offset, key generation, and signatures and decipherment by
// the security environment, computed in libcrypto.
#include "libsmartcard/tests/cardmodel/cosmopolic_card_node.h"

#include <algorithm>

namespace orvalis::test {

using namespace cosmopolic;

namespace {

// Holds the key side of the applet: components arrive in pieces or from on-card generation, land
// in a key file's component map, and are later gathered into an RSA key for signing or
// deciphering. Loading and reading act on the currently selected file, while generation names two
// children of the current directory. An operation needs an earlier manageEnvironment, which leaves
// a key file pointer in the card's volatile state for performOperation. Both chained commands
// collect their pieces in a member buffer that the closing command empties.
constexpr std::size_t kExponentSize = 32;
constexpr std::uint8_t kPkcs1 = 0x11;
constexpr std::uint8_t kRaw = 0x12;

struct KeyKind {
    std::uint8_t descriptor, tag, components;
};
// Ties a key file's descriptor to the outer tag putKey demands and to the highest component number
// it accepts. A CRT file thus takes A3 with P1 from 1 to 5, a public file A1 with P1 1 or 2.
constexpr KeyKind kKeyKinds[] = {
    {kRsaCrt, 0xA3, 5}, {kRsaPublic, 0xA1, 2}, {kRsaPlain, 0xA2, 2}, {0x16, 0xA5, 5}, {0x15, 0xA4, 5},
};

const KeyKind *kindOf(std::uint8_t descriptor)
{
    for (const KeyKind &kind : kKeyKinds)
        if (kind.descriptor == descriptor)
            return &kind;
    return nullptr;
}

// Accepts 512 to 2048 bits in steps of 64, so 1024 passes and 1000 does not.
bool validKeyBits(std::size_t bits)
{
    return bits >= 512 && bits <= 2048 && bits % 64 == 0;
}

bool privateKey(std::uint8_t descriptor)
{
    return descriptor == kRsaCrt || descriptor == kRsaPlain;
}

}  // namespace

// Maps component numbers to RSA fields according to the descriptor; the numbering must stay in
// step with the maps generateKeyPair fills. An absent component yields an empty field rather than
// an error, and another kind of file yields an empty key, so callers have to check that the result
// is usable.
RsaKeyParts CosmopolicCard::keyOf(const Node &file)
{
    const auto part = [&](std::uint8_t number) {
        auto found = file.components.find(number);
        return found != file.components.end() ? found->second : Bytes{};
    };
    RsaKeyParts key;
    switch (file.descriptor()) {
    case kRsaCrt:
        key.p = part(1);
        key.q = part(2);
        key.qinv = part(3);
        key.dp = part(4);
        key.dq = part(5);
        break;
    case kRsaPlain:
        key.n = part(1);
        key.d = part(2);
        break;
    case kRsaPublic:
        key.n = part(1);
        key.e = part(2);
        break;
    default:
        break;
    }
    return key;
}

CosmopolicCard::Reply CosmopolicCard::putKey(const Apdu &command)
{
    const bool chained = (command.cla & 0x10) != 0;
    Bytes chain;
    // Taking the chain out of the member before any check means that each error return below also
    // drops the pieces gathered so far; only the chained branch puts them back.
    chain.swap(m_putKeyChain);
    if (m_currentEf == nullptr)
        return status(0x6986);
    const KeyKind *kind = kindOf(m_currentEf->descriptor());
    if (kind == nullptr)
        return status(0x6981);
    const Bytes &d = command.data;
    // The data is tag, one length byte, value and a closing 00. A 128-byte piece therefore reads
    // A1 80, the value, 00: 131 bytes, which is 0x80 + 3.
    if (d.size() < 3 || d[1] + 3u != d.size() || d.back() != 0x00)
        return status(0x6700);
    if (d[0] != kind->tag)
        return status(0x6981);
    if (command.p2 != 0x04 || command.p1 == 0 || command.p1 > kind->components)
        return status(0x6A86);
    if (!granted(m_currentEf->access()[0]))
        return status(0x6982);
    chain.insert(chain.end(), d.begin() + 2, d.end() - 1);
    if (chained) {
        m_putKeyChain.swap(chain);
        return status(0x9000);
    }
    // Only a whole modulus has its length compared with the file's key size: 128 bytes times 8
    // must equal 1024. It can't be checked on single pieces, so it waits for the unchained command
    // that ends the component.
    const bool modulus = command.p1 == 1 && (kind->descriptor == kRsaPublic || kind->descriptor == kRsaPlain);
    if (modulus && chain.size() * 8 != m_currentEf->sizes())
        return status(0x6A80);
    m_currentEf->components[command.p1] = chain;
    return status(0x9000);
}

CosmopolicCard::Reply CosmopolicCard::readKey(const Apdu &command)
{
    if (m_currentEf == nullptr)
        return status(0x6986);
    if (m_currentEf->descriptor() != kRsaPublic)
        return status(0x6981);
    if (command.p1 != 1 && command.p1 != 2)
        return status(0x6A86);
    auto found = m_currentEf->components.find(command.p1);
    if (found == m_currentEf->components.end())
        return status(0x6A81);
    Bytes value = found->second;
    // The exponent is read as a fixed 32-byte field, padded with zeros on the left. A stored 01 00
    // 01 gets 29 zeros, so offset 29 returns those three bytes. The padding must come before the
    // offset check, which works on the padded length.
    if (command.p1 == 2 && value.size() < kExponentSize)
        value.insert(value.begin(), kExponentSize - value.size(), 0x00);
    const std::size_t offset = command.p2;
    if (offset >= value.size())
        return status(0x6A86);
    const std::size_t n = std::min(value.size() - offset, command.hasLe ? command.le : 256);
    return Reply{Bytes(value.begin() + static_cast<std::ptrdiff_t>(offset),
                       value.begin() + static_cast<std::ptrdiff_t>(offset + n)),
                 0x9000};
}

CosmopolicCard::Reply CosmopolicCard::generateKeyPair(const Apdu &command)
{
    const Bytes &d = command.data;
    // The data is the public file's id, the private file's id, then optionally a length byte and
    // the public exponent. With 03 01 00 01 appended the size is 8, which is d[4] + 5.
    if (d.size() != 4 && (d.size() < 6 || d[4] + 5u != d.size()))
        return status(0x6700);
    const auto child = [this](std::uint16_t fid) -> Node * {
        auto found = m_currentDir->children.find(fid);
        return found != m_currentDir->children.end() ? found->second.get() : nullptr;
    };
    Node *publicFile = child(static_cast<std::uint16_t>(d[0] << 8 | d[1]));
    Node *privateFile = child(static_cast<std::uint16_t>(d[2] << 8 | d[3]));
    if (publicFile == nullptr || privateFile == nullptr || privateFile->descriptor() != kRsaCrt ||
        publicFile->descriptor() != kRsaPublic)
        return status(0x6A88);
    if (!granted(m_currentDir->access()[1]))
        return status(0x6982);
    // Generation never overwrites a private key: one stored component is enough to refuse. The
    // public file isn't tested this way, and its components are replaced.
    if (!privateFile->components.empty())
        return status(0x6A81);
    const std::size_t bits = privateFile->sizes();
    if (!validKeyBits(bits) || publicFile->sizes() != bits)
        return status(0x6A80);
    const Bytes exponent = d.size() > 4 ? Bytes(d.begin() + 5, d.end()) : Bytes{};
    const RsaKeyParts key = cardRsaGenerate(static_cast<unsigned>(bits), exponent);
    privateFile->components = {{1, key.p}, {2, key.q}, {3, key.qinv}, {4, key.dp}, {5, key.dq}};
    publicFile->components = {{1, key.n}, {2, key.e}};
    return status(0x9000);
}

CosmopolicCard::Reply CosmopolicCard::manageEnvironment(const Apdu &command)
{
    if (command.p1 != 0x41 || (command.p2 != 0xB6 && command.p2 != 0xB8))
        return status(0x6A86);
    Bytes algorithm, path, reference;
    const Bytes &d = command.data;
    if (!findTag(d, 0x80, algorithm) || algorithm.size() != 1)
        return status(0x6A80);
    Node *key = nullptr;
    if (findTag(d, 0x81, path)) {
        // An even, non-empty length guarantees that path[1] and each later pair can be read.
        if (path.empty() || path.size() % 2 != 0)
            return status(0x6A80);
        Node *at = m_currentDir;
        std::size_t i = 0;
        // A path starting with 3F 00 is walked from the root, any other from the current
        // directory. For 50 01 00 10 the walk looks up child 5001, then its child 0010; a missing
        // step ends it with null.
        if (path[0] == 0x3F && path[1] == 0x00) {
            at = m_mf.get();
            i = 2;
        }
        for (; i < path.size() && at != nullptr; i += 2) {
            auto found = at->children.find(static_cast<std::uint16_t>(path[i] << 8 | path[i + 1]));
            at = found != at->children.end() ? found->second.get() : nullptr;
        }
        key = at;
    } else if (findTag(d, 0x84, reference) && reference.size() == 1) {
        // The search climbs from the current directory to the root and stops after the first
        // directory with a match, so a nearer key hides one with the same short identifier higher
        // up.
        for (Node *dir = m_currentDir; dir != nullptr && key == nullptr; dir = dir->parent)
            for (const auto &entry : dir->children)
                if (privateKey(entry.second->descriptor()) && entry.second->shortId() == reference[0])
                    key = entry.second.get();
    }
    if (key == nullptr || !privateKey(key->descriptor()))
        return status(0x6A88);
    // The key is stored only once the algorithm fits the template, so a refused command leaves the
    // earlier environment in place.
    if (command.p2 == 0xB6) {
        if (algorithm[0] != kPkcs1)
            return status(0x6A80);
        m_signatureKey = key;
    } else {
        if (algorithm[0] != kPkcs1 && algorithm[0] != kRaw)
            return status(0x6A80);
        m_decipherKey = key;
        m_decipherAlgorithm = algorithm[0];
    }
    return status(0x9000);
}

CosmopolicCard::Reply CosmopolicCard::performOperation(const Apdu &command)
{
    // Pieces are collected unchecked; P1-P2, key and access are judged only on the closing
    // command, over the joined data.
    if ((command.cla & 0x10) != 0) {
        m_operationChain.insert(m_operationChain.end(), command.data.begin(), command.data.end());
        return status(0x9000);
    }
    Bytes data;
    data.swap(m_operationChain);
    data.insert(data.end(), command.data.begin(), command.data.end());
    const std::uint16_t p1p2 = static_cast<std::uint16_t>(command.p1 << 8 | command.p2);
    const bool sign = p1p2 == 0x9E9A;
    if (!sign && p1p2 != 0x8086)
        return status(0x6A86);
    Node *key = sign ? m_signatureKey : m_decipherKey;
    if (key == nullptr)
        return status(0x6985);
    // Index 3 is access byte 4, for signatures, and index 1 is access byte 2, for decipherment.
    if (!granted(key->access()[sign ? 3 : 1]))
        return status(0x6982);
    const RsaKeyParts parts = keyOf(*key);
    const Bytes modulus = cardRsaModulus(parts);
    if (modulus.empty())
        return status(0x6985);
    if (sign) {
        // The 11 bytes are 00 01, at least eight FF and the 00 before the data, so a 128-byte
        // modulus takes at most 117 bytes.
        if (data.size() + 11 > modulus.size())
            return status(0x6700);
        Bytes block(modulus.size(), 0xFF);
        block[0] = 0x00;
        block[1] = 0x01;
        // With a 128-byte modulus and 51 bytes of data the separator falls at index 76, leaving 74
        // FF bytes at 2 to 75 and the data at 77 to 127. The data is signed as received: no hash
        // is computed here and no digest header added.
        block[modulus.size() - data.size() - 1] = 0x00;
        std::copy(data.begin(), data.end(), block.end() - static_cast<std::ptrdiff_t>(data.size()));
        return answer(cardRsaPrivate(parts, block), command);
    }
    if (data.size() != modulus.size())
        return status(0x6985);
    const Bytes plain = cardRsaPrivate(parts, data);
    if (plain.empty())
        return status(0x6A80);
    if (m_decipherAlgorithm == kRaw)
        return answer(plain, command);
    // PKCS#1 v1.5 block type 2: 00 02, at least eight non-zero bytes, 00, the message.
    const auto separator = std::find(plain.begin() + 2, plain.end(), 0x00);
    // The first zero must be at index 10 or later, since two header bytes and eight padding bytes
    // precede it. Later zeros belong to the message and are kept.
    if (plain[0] != 0x00 || plain[1] != 0x02 || separator == plain.end() || separator - plain.begin() < 10)
        return status(0x6A80);
    return answer(Bytes(separator + 1, plain.end()), command);
}

}  // namespace orvalis::test
