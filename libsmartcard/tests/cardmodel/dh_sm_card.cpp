/*
 * Plays the card end of a key agreement followed by protected file access. Transmit collects the
 * host's public key from MANAGE SECURITY ENVIRONMENT, GET DATA then makes agreeOnKeys derive the
 * session keys and create m_side, and commands with the secure-messaging class bits go through
 * secured to m_side. A null m_side means no session: a new key setting, Reset, a requested drop or
 * a 69 88 answer brings it back to that state.
 */
#include "libsmartcard/tests/cardmodel/dh_sm_card.h"

#include "libsmartcard/tests/sm_card_oracle.h"

#include "testsupport/dh_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"

#include <algorithm>

namespace orvalis::test {

namespace {

using smoracle::cat;

Bytes sw(std::uint16_t value)
{
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Keeps the last byte of an all-zero value, so 00 00 12 34 becomes 12 34 and 00 00 becomes 00. The
// input must not be empty. agreeOnKeys hashes the secret in this short form, so a host that hashes
// leading zeros too derives other keys.
Bytes stripZeros(Bytes b)
{
    const auto first = std::find_if(b.begin(), b.end(), [](std::uint8_t x) { return x != 0; });
    b.erase(b.begin(), first == b.end() ? first - 1 : first);
    return b;
}

// `len` bytes of hash(z || counter) || hash(z || counter + 1) || ...
Bytes kdf(const std::string &hash, const Bytes &z, std::uint32_t counter, std::size_t len)
{
    Bytes out;
    for (; out.size() < len; ++counter) {
        const Bytes c{static_cast<std::uint8_t>(counter >> 24), static_cast<std::uint8_t>(counter >> 16),
                      static_cast<std::uint8_t>(counter >> 8), static_cast<std::uint8_t>(counter)};
        out = cat(out, digest(hash.c_str(), cat(z, c)));
    }
    out.resize(len);
    return out;
}

// The simple BER-TLV objects of a data field: tag -> value.
std::vector<std::pair<std::uint8_t, Bytes>> objects(const Bytes &data)
{
    std::vector<std::pair<std::uint8_t, Bytes>> out;
    for (std::size_t at = 0; at + 2 <= data.size();) {
        std::size_t len = data[at + 1];
        std::size_t head = 2;
        // The low bits of 81 or 82 count the length bytes that follow: 82 01 00 gives a head of 4
        // and a length of 256.
        if (len == 0x81 || len == 0x82) {
            head = 2 + (len & 0x7F);
            len = len == 0x81 ? data[at + 2] : (data[at + 2] << 8 | data[at + 3]);
        }
        // An object that runs past the end stops the walk; those already found are kept.
        if (at + head + len > data.size())
            break;
        out.emplace_back(data[at], smoracle::slice(data, at + head, len));
        at += head + len;
    }
    return out;
}

Bytes tlv(std::uint8_t tag, const Bytes &value)
{
    Bytes out{tag};
    if (value.size() > 0xFF)
        out = cat(out, {0x82, static_cast<std::uint8_t>(value.size() >> 8), static_cast<std::uint8_t>(value.size())});
    else if (value.size() > 0x7F)
        out = cat(out, {0x81, static_cast<std::uint8_t>(value.size())});
    else
        out.push_back(static_cast<std::uint8_t>(value.size()));
    return cat(out, value);
}

}  // namespace

// The parameters are read out of m_key, so m_key must stay declared before them in the class.
DhSmCard::DhSmCard(const std::string &group)
    : m_group(group), m_key(dhGenerate(group)), m_p(keyParam(m_key, "p")), m_q(keyParam(m_key, "q")),
      m_g(keyParam(m_key, "g")), m_public(keyParam(m_key, "pub"))
{
}

Bytes DhSmCard::Atr() const
{
    return fromHex("3b8880010000000000000000");
}

void DhSmCard::Reset()
{
    m_side.reset();
    m_chain.clear();
}

Bytes DhSmCard::agreeOnKeys()
{
    Bytes answer;
    if (m_reportedHash != 0)
        answer = {0x80, 0x01, static_cast<std::uint8_t>(m_reportedHash)};
    // Returns before the derivation, so the secret, the keys and the exchange count stay as they
    // were.
    if (m_override)
        return cat(cat(answer, tlv(0x91, *m_override)), sw(0x9000));
    m_z = stripZeros(peerDerive(m_key, dhPublicKey(m_group, m_hostPublic)));
    m_encKey = kdf(m_session.kdfHash, m_z, 1, m_session.encKeyLen);
    m_macKey = kdf(m_session.kdfHash, m_z, 2, m_session.macKeyLen);
    Bytes ssc(m_session.sscLen, 0);
    ssc.back() = 0x01;
    m_side = std::make_unique<IsoSmCardSide>(m_session.scheme, m_macKey, m_encKey, ssc);
    ++m_exchanges;
    return cat(cat(answer, tlv(0x91, m_public)), sw(0x9000));
}

Bytes DhSmCard::secured(const Bytes &apdu)
{
    if (m_side == nullptr)
        return sw(0x6882);
    // Checked after the null test, so a requested drop waits until a session exists and is then
    // used up by one command.
    if (m_drop) {
        m_drop = false;
        m_side.reset();
        return sw(0x6987);
    }
    const Bytes answer = serveFileUnderSm(*m_side, apdu, file);
    if (answer == Bytes{0x69, 0x88})
        m_side.reset();
    return answer;
}

Bytes DhSmCard::Transmit(const std::uint8_t *apdu, std::size_t length)
{
    const Bytes command(apdu, apdu + length);
    commands.push_back(command);
    if (length < 4)
        return sw(0x6700);
    if ((command[0] & 0x0C) == 0x0C)
        return secured(command);
    const std::size_t lc = length > 5 ? command[4] : 0;
    const Bytes data = smoracle::slice(command, 5, std::min(lc, length - 5));
    if (command[1] == 0x22 && command[2] == 0x41 && command[3] == 0xA6) {
        m_side.reset();
        m_chain = cat(m_chain, data);
        // An object may be split between chained commands, so parsing waits for the command
        // without the chaining bit.
        if (command[0] & 0x10)
            return sw(0x9000);
        for (const auto &[tag, value] : objects(m_chain)) {
            if (tag == 0x91)
                m_hostPublic = value;
            // The host's hash is recorded for the test to read; the derivation uses
            // m_session.kdfHash whatever arrives here.
            if (tag == 0x80 && value.size() == 1)
                m_hostHash = value[0];
        }
        m_chain.clear();
        return sw(0x9000);
    }
    if (command[1] == 0xCB && command[2] == 0x3F && command[3] == 0xFF && data == fromHex("4d04a6029100"))
        return m_hostPublic.empty() ? sw(0x6A88) : agreeOnKeys();
    return sw(0x6D00);
}

}  // namespace orvalis::test
