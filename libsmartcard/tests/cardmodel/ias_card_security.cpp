// The IAS-ECC card model's security: PINs, the EN 14890 device
// authentication, the Diffie-Hellman key agreement and the ISO/IEC 7816-4
// secure messaging of the session they open, all computed with OpenSSL.
#include "libsmartcard/tests/cardmodel/ias_card_node.h"

#include "libsmartcard/tests/sm_card_oracle.h"

#include "testsupport/dh_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"

#include <algorithm>

namespace orvalis::test {

using namespace ias;
using smoracle::cat;
using smoracle::slice;

namespace {

// The serial numbers keep this length under either cipher, while the random numbers grow with the
// block. The offsets in authenticate and internalAuthenticate depend on both.
constexpr std::size_t kSerialLength = 8;
constexpr std::size_t kKeyShareLength = 32;

// The device-authentication algorithms of MSE SET C1 A4 the card knows.
struct DevAuthRow {
    // The algorithm bytes of tag 80 read as one big-endian number, so FF 40 10 49 is found as
    // 0xFF401049 and a single byte 0C as 0x0C.
    std::uint32_t reference;
    bool aes;
    const char *hash;
    // The length in bytes of the derived session keys. The static device key has its own length,
    // taken from the key itself, so a 16-byte static key can open a session with 32-byte keys.
    std::size_t sessionKeyLength;
};

constexpr DevAuthRow kDevAuth[] = {
    {0x0C, false, "SHA1", 16},         {0x8C, false, "SHA256", 16},       {0xFF401049, true, "SHA1", 16},
    {0xFF40104C, true, "SHA256", 16},  {0xFF40106C, true, "SHA256", 24},  {0xFF40108C, true, "SHA256", 32},
};

const char *aesCbc(std::size_t keyLength)
{
    return keyLength == 32 ? "AES-256-CBC" : keyLength == 24 ? "AES-192-CBC" : "AES-128-CBC";
}

// The key length selects the cipher for AES alone; DES runs as two-key triple DES, whose key is 16
// bytes.
const char *cbcOf(bool aes, std::size_t keyLength)
{
    return aes ? aesCbc(keyLength) : "DES-EDE-CBC";
}

// The MAC of the device authentication: retail MAC over DES, or CMAC.
Bytes authenticationMac(bool aes, const Bytes &key, const Bytes &data)
{
    // CMAC pads its input itself, so AES data goes in as it is, while the retail MAC needs whole
    // 8-byte blocks and gets the 80 00 padding here.
    return aes ? cmac(aesCbc(key.size()), key, data) : smoracle::retailMac(key, {}, smoracle::pad80(data, 8));
}

// The result has the length of a; bytes of b beyond it are ignored, and a shorter b leaves the
// tail of a as it was.
Bytes xorBytes(Bytes a, const Bytes &b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        a[i] ^= b[i];
    return a;
}

// Deterministic card randomness: distinct for every call.
Bytes cardRandom(std::uint32_t &counter, std::size_t length, const char *purpose)
{
    Bytes out;
    while (out.size() < length) {
        // The counter moves on for each 32-byte digest, not for each call: 8 bytes use one step
        // and 40 bytes use two. Challenges and key shares draw on the same counter, so a change in
        // the number of calls changes all later values.
        const std::uint32_t n = ++counter;
        out = cat(out, digest("SHA256", cat(Bytes(purpose, purpose + std::char_traits<char>::length(purpose)),
                                            {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                             static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)})));
    }
    out.resize(length);
    return out;
}

// Leading zeros go, but an all-zero value keeps its last byte: 00 00 05 becomes 05, and 00 00
// becomes 00.
Bytes stripZeros(Bytes b)
{
    const auto first = std::find_if(b.begin(), b.end(), [](std::uint8_t x) { return x != 0; });
    b.erase(b.begin(), first == b.end() ? first - 1 : first);
    return b;
}

}  // namespace

// Sets the value and both counters of the PIN; a negative unblockingReference means that no PIN
// can unblock it, and resetRetryCounter then answers 6982. The minimum length and the verified
// state are left alone.
void IasCard::setPin(std::uint8_t reference, Bytes value, int tries, int unblockingReference)
{
    Pin &p = m_pins[reference];
    p.value = std::move(value);
    p.maxTries = p.tries = tries;
    p.unblockingReference = unblockingReference;
}

void IasCard::setDeviceKey(std::uint8_t keyRef, Bytes staticKey)
{
    m_deviceKeys[keyRef] = std::move(staticKey);
}

// Each call makes a new key pair for the group. The pair then serves every agreement until the
// next call, and manageEnvironment refuses a key agreement while there is none.
void IasCard::setDhGroup(const std::string &group)
{
    m_dhGroup = group;
    m_dhKey = std::make_unique<PeerKey>(dhGenerate(group));
}

IasCard::Bytes IasCard::dhParameter(const char *name) const
{
    return m_dhKey != nullptr ? keyParam(*m_dhKey, name) : Bytes{};
}

// An unknown reference gives -1, which keeps it apart from a blocked PIN with 0.
int IasCard::triesLeft(std::uint8_t reference) const
{
    const auto found = m_pins.find(reference);
    return found != m_pins.end() ? found->second.tries : -1;
}

const IasCard::Pin *IasCard::pin(std::uint8_t reference) const
{
    const auto found = m_pins.find(reference);
    return found != m_pins.end() ? &found->second : nullptr;
}

// The result refers into the session, or to a shared empty value without one, so a caller that
// needs the key after the session ends must copy it.
const IasCard::Bytes &IasCard::sessionMacKey() const
{
    static const Bytes none;
    return m_session != nullptr ? m_session->macKey : none;
}

const IasCard::Bytes &IasCard::sessionEncKey() const
{
    static const Bytes none;
    return m_session != nullptr ? m_session->encKey : none;
}

const IasCard::Bytes &IasCard::sessionSsc() const
{
    static const Bytes none;
    return m_session != nullptr ? m_session->ssc : none;
}

IasCard::Reply IasCard::secured(const Bytes &raw)
{
    if (m_session == nullptr)
        return status(0x6988);
    // A requested drop works once: the flag is cleared together with the session, and a session
    // opened later is not affected.
    if (m_dropSession) {
        m_dropSession = false;
        m_session.reset();
        return status(0x6988);
    }
    Session &s = *m_session;
    IsoSmCardSide side(s.scheme, s.macKey, s.encKey, s.ssc);
    // Unwrapping needs the keys and the counter of the session as the last answer left them. A
    // command that fails here ends the session, so the host has to authenticate again.
    const std::optional<IsoSmCardSide::Command> plain = side.unwrap(raw);
    if (!plain) {
        m_failures.push_back("protected command does not verify: " + toHex(raw));
        m_session.reset();
        return status(0x6988);
    }
    // Level 3 sends its data (or, without data, a padding block) encrypted.
    const std::uint8_t firstObject = raw.size() > 5 ? raw[5] : 0;
    const bool encrypted = firstObject == 0x87 || firstObject == 0x85;
    Apdu inner{plain->cla, plain->ins, plain->p1, plain->p2, plain->data, plain->le != 0, plain->le};
    m_received.push_back({inner, true, encrypted});
    const Reply reply = applet(inner);
    // The applet may have ended the session, as manageEnvironment does for a new key agreement.
    // The reference s would then be dangling, so this test must come before its next use, and the
    // reply goes out unprotected.
    if (m_session == nullptr)
        return reply;
    IsoSmCardSide::Scheme scheme = s.scheme;
    // The answer follows the level of the command: encrypted data comes back for an encrypted
    // command, and a command with a MAC alone gets a MAC alone.
    scheme.encrypted = encrypted;
    IsoSmCardSide answer(scheme, s.macKey, s.encKey, side.ssc());
    const Bytes wrapped = answer.wrap(reply.data, reply.sw);
    // The counter runs on from unwrap through wrap and is stored for the next command; without
    // this the next MAC would be checked against an old counter.
    s.ssc = answer.ssc();
    // The real status was handed to wrap and travels inside the protected answer. The two trailing
    // bytes are cut off and 9000 is reported outside, even when the applet refused the command.
    return Reply{Bytes(wrapped.begin(), wrapped.end() - 2), 0x9000};
}

IasCard::Reply IasCard::verify(const Apdu &command)
{
    const auto found = m_pins.find(command.p2);
    if (found == m_pins.end())
        return status(0x6A88);
    Pin &p = found->second;
    if (p.value.empty())
        return status(0x6984);
    // Without data the command asks for the state and costs no try: 9000 once verified, else 63Cx,
    // such as 63C3 with three tries left. It comes before the blocked test, so a blocked PIN
    // answers 63C0 here and 6983 to a value.
    if (command.data.empty()) {
        if (m_verified.count(command.p2) != 0)
            return status(0x9000);
        return status(static_cast<std::uint16_t>(0x63C0 | p.tries));
    }
    if (p.tries == 0)
        return status(0x6983);
    if (command.data != p.value) {
        // A wrong value also takes back an earlier verification. With three tries left the answer
        // is 63C2, since the counter drops first.
        m_verified.erase(command.p2);
        --p.tries;
        return status(static_cast<std::uint16_t>(0x63C0 | p.tries));
    }
    p.tries = p.maxTries;
    m_verified.insert(command.p2);
    return status(0x9000);
}

IasCard::Reply IasCard::changeReferenceData(const Apdu &command)
{
    const auto found = m_pins.find(command.p2);
    if (found == m_pins.end())
        return status(0x6A88);
    Pin &p = found->second;
    if (p.value.empty())
        return status(0x6984);
    Bytes fresh;
    // P1 00 carries the old value followed directly by the new one. With the old value 1234, the
    // data 12345678 sets 5678. The data must be longer than the old value, or it counts as a wrong
    // try.
    if (command.p1 == 0x00) {
        if (p.tries == 0)
            return status(0x6983);
        const std::size_t n = p.value.size();
        if (command.data.size() <= n || !std::equal(p.value.begin(), p.value.end(), command.data.begin())) {
            --p.tries;
            return status(static_cast<std::uint16_t>(0x63C0 | p.tries));
        }
        fresh = slice(command.data, n, command.data.size() - n);
    } else if (command.p1 == 0x01) {
        // P1 01 carries the new value alone, so the proof of the old one is the earlier
        // verification.
        if (m_verified.count(command.p2) == 0)
            return status(0x6982);
        fresh = command.data;
    } else {
        return status(0x6A86);
    }
    // The length is tested after the old value, so a new value that is too short is refused
    // without costing a try.
    if (fresh.size() < static_cast<std::size_t>(p.minLength))
        return status(0x6A80);
    p.value = fresh;
    p.tries = p.maxTries;
    return status(0x9000);
}

IasCard::Reply IasCard::resetRetryCounter(const Apdu &command)
{
    const auto found = m_pins.find(command.p2);
    if (found == m_pins.end())
        return status(0x6A88);
    Pin &p = found->second;
    // P1 FF withdraws the verification and leaves value and tries alone.
    if (command.p1 == 0xFF) {
        m_verified.erase(command.p2);
        return status(0x9000);
    }
    if (command.p1 != 0x02 && command.p1 != 0x03)
        return status(0x6A86);
    // The PIN that unblocks this one must have been verified before. P1 02 then also sets a new
    // value, while P1 03 takes no data; neither marks the PIN itself as verified.
    if (p.unblockingReference < 0 || m_verified.count(static_cast<std::uint8_t>(p.unblockingReference)) == 0)
        return status(0x6982);
    if (command.p1 == 0x02) {
        if (command.data.size() < static_cast<std::size_t>(p.minLength))
            return status(0x6A80);
        p.value = command.data;
    } else if (!command.data.empty()) {
        return status(0x6A80);
    }
    p.tries = p.maxTries;
    return status(0x9000);
}

IasCard::Reply IasCard::manageEnvironment(const Apdu &command)
{
    if (command.p1 == 0xC1 && command.p2 == 0xA4) {
        Bytes algorithm, key;
        if (!findTag(command.data, 0x80, algorithm) || !findTag(command.data, 0x83, key) || key.size() != 1 ||
            algorithm.empty() || algorithm.size() > 4)
            return status(0x6A80);
        // Up to four bytes fit the 32-bit reference, which is why longer algorithm values are
        // refused above.
        std::uint32_t reference = 0;
        for (std::uint8_t b : algorithm)
            reference = reference << 8 | b;
        const auto row = std::find_if(std::begin(kDevAuth), std::end(kDevAuth),
                                      [&](const DevAuthRow &r) { return r.reference == reference; });
        if (row == std::end(kDevAuth))
            return status(0x6A80);
        if (m_deviceKeys.count(key[0]) == 0)
            return status(0x6A88);
        // The environment is replaced once algorithm and key are both known, so a refused command
        // keeps the earlier one. The block, 16 for AES and 8 for DES, also sets the length of the
        // random numbers.
        m_environment = std::make_unique<Authentication>();
        *m_environment = {reference, key[0], row->aes, row->hash, row->sessionKeyLength, row->aes ? 16u : 8u};
        return status(0x9000);
    }
    if (command.p1 == 0x41 && command.p2 == 0xA6) {
        m_mseChain = cat(m_mseChain, command.data);
        // CLA bit 0x10 announces another piece, so the data is gathered and parsed after the last
        // one.
        if (command.cla & 0x10)
            return status(0x9000);
        Bytes algorithm, value;
        const bool complete = findTag(m_mseChain, 0x80, algorithm) && findTag(m_mseChain, 0x91, value);
        // Cleared before the checks, so a refused chain leaves nothing in front of the next one.
        m_mseChain.clear();
        if (!complete || algorithm.size() != 1 || (algorithm[0] != 0x1B && algorithm[0] != 0x9B) || m_dhKey == nullptr)
            return status(0x6A80);
        // A new agreement ends the running session. The next one is opened by openDhSession, when
        // the host fetches the card's public key.
        m_session.reset();
        m_dhHostPublic = value;
        m_environment = std::make_unique<Authentication>();
        m_environment->algorithm = algorithm[0];
        m_environment->hash = algorithm[0] == 0x1B ? "SHA1" : "SHA256";
        return status(0x9000);
    }
    return status(0x6A86);
}

IasCard::Reply IasCard::getChallenge(const Apdu &command)
{
    if (m_refusedChallenges > 0) {
        --m_refusedChallenges;
        return status(0x6A86);
    }
    if (!m_activated)
        return status(0x6A81);
    // The default of 8 fits a DES environment. For AES the host must ask for 16 bytes, because
    // authenticate wants a challenge of exactly one block.
    const std::size_t length = command.hasLe ? command.le : 8;
    m_challenge = cardRandom(m_challengeCounter, length, "challenge");
    return Reply{m_challenge, 0x9000};
}

IasCard::Reply IasCard::authenticate(const Apdu &command, bool mutual)
{
    if (m_environment == nullptr || m_environment->hash.empty() || m_environment->sessionKeyLength == 0 ||
        m_deviceKeys.count(m_environment->keyRef) == 0)
        return status(0x6985);
    const Authentication &env = *m_environment;
    const Bytes &key = m_deviceKeys.at(env.keyRef);
    const std::size_t r = env.block;
    // Two random numbers, two serial numbers and a key share: 32 + 16 + 32 = 80 bytes for AES, 16
    // + 16 + 32 = 64 for DES. Both are whole blocks, and a MAC of one block follows.
    const std::size_t n = 2 * r + 2 * kSerialLength + kKeyShareLength;
    if (m_challenge.size() != r)
        return status(0x6985);
    if (command.data.size() != n + r)
        return status(0x6700);
    const Bytes e = slice(command.data, 0, n);
    // The MAC covers the ciphertext and is checked before anything is decrypted.
    if (authenticationMac(env.aes, key, e) != slice(command.data, n, r)) {
        m_failures.push_back("host cryptogram MAC");
        return status(0x6300);
    }
    const Bytes s = smoracle::decrypt(cbcOf(env.aes, key.size()), key, Bytes(r, 0), e);
    const Bytes rndIfd = slice(s, 0, r), snIfd = slice(s, r, kSerialLength);
    // The plaintext is host random, host serial, card random, card serial, host key share. For AES
    // the card's part begins at 24 and 40; it must repeat the last challenge and name this card.
    if (slice(s, r + kSerialLength, r) != m_challenge ||
        slice(s, 2 * r + kSerialLength, kSerialLength) != serialNumber()) {
        m_failures.push_back("host cryptogram contents");
        return status(0x6300);
    }
    // A challenge serves one successful authentication; another needs a new GET CHALLENGE.
    m_challenge.clear();
    m_hostSerial = snIfd;
    m_hostKeyShare = slice(s, n - kKeyShareLength, kKeyShareLength);
    if (!mutual)
        return status(0x9000);

    const Bytes kIcc = cardRandom(m_challengeCounter, kKeyShareLength, "key share");
    const Bytes rndIcc = slice(s, r + kSerialLength, r);
    // The answer mirrors the host's message with the card's values first, so the host finds its
    // own random number and serial in the second half.
    const Bytes answer = smoracle::encrypt(cbcOf(env.aes, key.size()), key, Bytes(r, 0),
                                           cat(cat(cat(cat(rndIcc, serialNumber()), rndIfd), snIfd), kIcc));
    Bytes mac = slice(authenticationMac(env.aes, key, answer), 0, r);
    if (m_tamper)
        mac.back() ^= 0x01;

    // Both shares enter the seed. The key derivation then runs with counter 1 for encryption and 2
    // for the MAC, and the host must use the same numbers.
    const Bytes seed = xorBytes(m_hostKeyShare, kIcc);
    auto session = std::make_unique<Session>();
    session->encKey = kdf(env.hash, seed, 1, env.sessionKeyLength);
    session->macKey = kdf(env.hash, seed, 2, env.sessionKeyLength);
    // The counter starts as the second halves of both random numbers, card first: 8 + 8 bytes for
    // AES, 4 + 4 for DES, one block in each case.
    session->ssc = cat(slice(rndIcc, r / 2, r / 2), slice(rndIfd, r / 2, r / 2));
    session->scheme.mac = env.aes ? IsoSmCardSide::Mac::Cmac : IsoSmCardSide::Mac::Retail;
    session->scheme.cipher = cbcOf(env.aes, env.sessionKeyLength);
    session->scheme.block = r;
    session->scheme.sscIv = env.aes;
    m_session = std::move(session);
    ++m_authentications;
    return Reply{cat(answer, mac), 0x9000};
}

IasCard::Reply IasCard::internalAuthenticate(const Apdu &command)
{
    if (m_environment == nullptr || m_environment->keyRef != command.p2 || m_deviceKeys.count(command.p2) == 0)
        return status(0x6985);
    const Authentication &env = *m_environment;
    const Bytes &key = m_deviceKeys.at(env.keyRef);
    const std::size_t r = env.block;
    if (command.data.size() != 2 * r + 2 * kSerialLength + kKeyShareLength || command.data.size() % r != 0)
        return status(0x6700);
    // The host's data carries the challenge in the clear after its first block and serial number.
    if (m_challenge.size() != r || slice(command.data, r + kSerialLength, r) != m_challenge)
        return status(0x6300);
    m_challenge.clear();
    // The blocks of the answer fold (XOR) to the host's first block.
    Bytes d = command.data;
    Bytes fold(r, 0);
    for (std::size_t at = r; at < d.size(); at += r)
        fold = xorBytes(fold, slice(d, at, r));
    // With blocks A, B, C the fold is B^C and the first block becomes A^B^C. The XOR over the
    // whole answer is then A again, which lets the host check it. A tampered bit in the second
    // block breaks that sum.
    const Bytes first = xorBytes(slice(d, 0, r), fold);
    std::copy(first.begin(), first.end(), d.begin());
    if (m_tamper)
        d[r] ^= 0x01;
    return Reply{smoracle::encrypt(cbcOf(env.aes, key.size()), key, Bytes(r, 0), d), 0x9000};
}

bool IasCard::openDhSession()
{
    if (m_dhKey == nullptr || m_dhHostPublic.empty() || m_environment == nullptr || m_environment->hash.empty())
        return false;
    // The leading zeros must go before the key derivation hashes the secret; a host that keeps
    // them would get other keys whenever the secret begins with 00.
    const Bytes z = stripZeros(peerDerive(*m_dhKey, dhPublicKey(m_dhGroup, m_dhHostPublic)));
    auto session = std::make_unique<Session>();
    session->scheme = m_dhSession.scheme;
    session->encKey = kdf(m_environment->hash, z, 1, m_dhSession.encKeyLength);
    session->macKey = kdf(m_environment->hash, z, 2, m_dhSession.macKeyLength);
    session->ssc.assign(m_dhSession.sscLength, 0x00);
    // The counter starts at 1, so the configured length must be at least one byte.
    session->ssc.back() = 0x01;
    m_session = std::move(session);
    return true;
}

IasCard::Reply IasCard::getData(const Apdu &command)
{
    if (command.p1 == 0x3F && command.p2 == 0xFF && command.data == fromHex("4d04a6029100")) {
        // The session is opened before the public key is returned, so the keys are ready for the
        // host's next command.
        if (!openDhSession())
            return status(0x6A88);
        return Reply{tlv(0xA6, tlv(0x91, keyParam(*m_dhKey, "pub"))), 0x9000};
    }
    return status(0x6A88);
}

}  // namespace orvalis::test
