/*
 * Simulates a card manager behind a secure channel and records what it receives. Transmit logs the
 * raw command, lets unwrap check and strip its protection, logs the plain form and passes it to
 * dispatch, whose handlers mostly answer through respond, where the response MAC is added.
 * INITIALIZE UPDATE must come before EXTERNAL AUTHENTICATE, and the channel counts as open after
 * the latter verifies. m_session holds the keys and the chained MAC values, and assigning a fresh
 * Session is how the channel is closed throughout.
 */
#include "libsmartcard/tests/cardmodel/gp_card.h"

#include "libsmartcard/tests/sm_card_oracle.h"

#include "testsupport/hex.h"

#include <algorithm>

namespace orvalis::test {

namespace {

using Bytes = GpCard::Bytes;
using smoracle::cat;
using smoracle::pad80;
using smoracle::slice;

constexpr std::uint8_t kSmIndicator = 0x04;
const Bytes kZero8(8, 0x00);
const Bytes kGpArc{0x2A, 0x86, 0x48, 0x86, 0xFC, 0x6B};

Bytes sw(std::uint16_t word)
{
    return {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
}

// Tags above FF take two bytes. The length has one byte up to 7F and the form 81 LL from 80 on, so
// a value of 128 bytes starts 81 80; values must not exceed 255 bytes.
Bytes tlv(std::uint32_t tag, const Bytes &value)
{
    Bytes out;
    if (tag > 0xFF)
        out.push_back(static_cast<std::uint8_t>(tag >> 8));
    out.push_back(static_cast<std::uint8_t>(tag));
    if (value.size() >= 0x80)
        out.push_back(0x81);
    out.push_back(static_cast<std::uint8_t>(value.size()));
    return cat(out, value);
}

Bytes oid(std::uint8_t arc, const Bytes &rest)
{
    Bytes value = kGpArc;
    value.push_back(arc);
    return tlv(0x06, cat(value, rest));
}

Bytes ecb3(const Bytes &key, const Bytes &data)
{
    return smoracle::encrypt("DES-EDE-ECB", key, {}, data);
}

// Pads the data itself, so callers pass it unpadded. It serves both cryptograms and the SCP01
// command MACs, while SCP02 command and response MACs use retail.
Bytes fullMac(const Bytes &key, const Bytes &icv, const Bytes &data)
{
    return smoracle::cbcMac("DES-EDE-CBC", key, icv, pad80(data, 8), 8);
}

Bytes retail(const Bytes &key, const Bytes &icv, const Bytes &data)
{
    return smoracle::retailMac(key, icv, pad80(data, 8));
}

// Encrypts one 16-byte block of the two constants, the counter and zeros: 01 82 with counter 002A
// gives 01 82 00 2A and twelve zero bytes. The constants separate the keys of one session, the
// counter separates sessions.
Bytes scp02Key(const Bytes &staticKey, std::uint8_t c1, std::uint8_t c2, std::uint16_t counter)
{
    Bytes derivation{c1, c2, static_cast<std::uint8_t>(counter >> 8), static_cast<std::uint8_t>(counter)};
    derivation.resize(16, 0x00);
    return smoracle::encrypt("DES-EDE-CBC", staticKey, kZero8, derivation);
}

// A BER length of an INSTALL field at `pos`; false when it runs past the end.
bool readLength(const Bytes &data, std::size_t &pos, std::size_t &length)
{
    if (pos >= data.size())
        return false;
    const std::uint8_t first = data[pos++];
    if (first < 0x80) {
        length = first;
        return true;
    }
    const std::size_t count = first & 0x7F;
    // Accepts one or two length bytes, so 82 01 00 reads as 256, while 80 alone and 83 or more are
    // refused.
    if (count == 0 || count > 2 || pos + count > data.size())
        return false;
    length = 0;
    for (std::size_t i = 0; i < count; ++i)
        length = length << 8 | data[pos++];
    return true;
}

// Without berLength the length is one plain byte, so 81 means 129 bytes rather than a longer
// length form. On failure pos may already have moved, so a caller must give up on that parse.
bool readField(const Bytes &data, std::size_t &pos, bool berLength, Bytes &field)
{
    std::size_t length = 0;
    if (berLength) {
        if (!readLength(data, pos, length))
            return false;
    } else {
        if (pos >= data.size())
            return false;
        length = data[pos++];
    }
    if (pos + length > data.size())
        return false;
    field.assign(data.begin() + static_cast<std::ptrdiff_t>(pos),
                 data.begin() + static_cast<std::ptrdiff_t>(pos + length));
    pos += length;
    return true;
}

}  // namespace

GpCard::GpCard() : GpCard(Config{}) {}

GpCard::GpCard(Config config) : m_config(std::move(config))
{
    m_selected = m_config.isdAid;
}

void GpCard::setKeys(std::uint8_t keyVersion, KeySet keys, Diversification method)
{
    // A second call for the same version replaces the stored keys.
    m_keys[keyVersion] = StoredKeys{std::move(keys), method};
}

void GpCard::installApplication(const Bytes &aid)
{
    m_applications.insert(aid);
}

bool GpCard::hasApplication(const Bytes &aid) const
{
    return m_applications.count(aid) != 0;
}

Bytes GpCard::diversify(Diversification method, const Bytes &master, const Bytes &kdd, std::uint8_t keyId)
{
    // With the default kdd, EmvCps11 takes its last six bytes, 43 to 48, and the other branch
    // takes 00 00 43 44 45 46. The half is used twice, with F0 and 0F before the key id, to fill
    // the 16 bytes that are encrypted.
    Bytes half;
    if (method == Diversification::EmvCps11)
        half = slice(kdd, 4, 6);
    else
        half = cat(slice(kdd, 0, 2), slice(kdd, 4, 4));
    const Bytes data = cat(cat(half, Bytes{0xF0, keyId}), cat(half, Bytes{0x0F, keyId}));
    return ecb3(master, data);
}

Bytes GpCard::recognitionData() const
{
    Bytes content = oid(0x01, {});
    if (m_config.version != 0) {
        Bytes version;
        // Takes the top three bytes and leaves out the lowest, so 0x02010100 is announced as 02 01
        // 01.
        for (int shift = 24; shift >= 8; shift -= 8)
            version.push_back(static_cast<std::uint8_t>(m_config.version >> shift));
        content = cat(content, tlv(0x60, oid(0x02, version)));
    }
    content = cat(content, tlv(0x63, oid(0x03, {})));
    if (m_config.announceProtocol)
        content = cat(content, tlv(0x64, oid(0x04, {static_cast<std::uint8_t>(m_config.scp),
                                                    static_cast<std::uint8_t>(m_config.option)})));
    return tlv(0x73, content);
}

Bytes GpCard::Atr() const
{
    return {0x3B, 0x80, 0x01, 0x81};
}

// Ends the channel and forgets partly received chains. Keys, installed applications, the sequence
// counter and the recorded commands survive, as on a card that loses power.
void GpCard::Reset()
{
    m_session = Session{};
    m_selected = m_config.isdAid;
    m_deleteChain.clear();
    m_installChain.clear();
}

GpCard::KeySet GpCard::cardKeys(std::uint8_t keyVersion, std::uint8_t *used) const
{
    // Version 0 asks for the card's own choice, which is the lowest stored version because the map
    // is ordered. With no match the empty key set tells initializeUpdate to refuse, and used is
    // left untouched.
    auto found = keyVersion == 0 ? m_keys.begin() : m_keys.find(keyVersion);
    if (found == m_keys.end())
        return {};
    *used = found->first;
    const StoredKeys &stored = found->second;
    if (stored.method == Diversification::None)
        return stored.keys;
    return {diversify(stored.method, stored.keys.enc, m_config.kdd, 1),
            diversify(stored.method, stored.keys.mac, m_config.kdd, 2),
            diversify(stored.method, stored.keys.dek, m_config.kdd, 3)};
}

Bytes GpCard::Transmit(const std::uint8_t *apdu, std::size_t length)
{
    m_commands.emplace_back(apdu, apdu + length);
    if (length < 4)
        return sw(0x6700);
    Command command{apdu[0], apdu[1], apdu[2], apdu[3], {}};
    if (length > 5) {
        const std::size_t lc = apdu[4];
        // The longer form has a trailing Le byte. A five-byte command carries Le in that place, so
        // it is not read as a data length.
        if (length != 5 + lc && length != 6 + lc)
            return sw(0x6700);
        command.data.assign(apdu + 5, apdu + 5 + lc);
    }
    Bytes refusal;
    if (!unwrap(command, refusal))
        return refusal;
    m_plain.push_back(cat(Bytes{command.cla, command.ins, command.p1, command.p2,
                                static_cast<std::uint8_t>(command.data.size())},
                          command.data));
    return dispatch(command);
}

bool GpCard::unwrap(Command &command, Bytes &refusal)
{
    // EXTERNAL AUTHENTICATE carries the secure-messaging bit before a channel is open, so it
    // passes through here and its own handler checks its MAC.
    const bool wrapped = (command.cla & kSmIndicator) != 0 && command.ins != 0x82;
    if (!wrapped) {
        // SELECT and INITIALIZE UPDATE stay allowed in plain form, since they can end or replace
        // the channel. At level 0 any command may come unprotected.
        if (m_session.open && m_session.level != 0 && command.ins != 0xA4 && command.ins != 0x50 &&
            command.ins != 0x82) {
            m_failures.push_back("unprotected command in a secure channel: " + toHex(command.data));
            refusal = sw(0x6982);
            return false;
        }
        return true;
    }
    if (!m_session.open || m_session.level == 0 || command.data.size() < 8) {
        m_failures.push_back("protected command without a secure channel");
        refusal = sw(0x6982);
        return false;
    }
    const bool scp01 = m_config.scp == 1;
    const Bytes mac = slice(command.data, command.data.size() - 8, 8);
    Bytes plain = slice(command.data, 0, command.data.size() - 8);
    // Empty data is never encrypted, so there is nothing to decrypt or unpad.
    if ((m_session.level & 0x02) != 0 && !plain.empty()) {
        const Bytes decrypted = smoracle::decrypt("DES-EDE-CBC", m_session.sEnc, kZero8, plain);
        if (scp01) {
            // The SCP01 plain text starts with its own length byte; the minimum keeps a wrong
            // length inside the decrypted data.
            plain = slice(decrypted, 1, std::min<std::size_t>(decrypted[0], decrypted.size() - 1));
        } else {
            // Removes the trailing zeros and then the one marker byte before them, so 4F 01 80 00
            // becomes 4F 01.
            std::size_t end = decrypted.size();
            while (end > 0 && decrypted[end - 1] == 0x00)
                --end;
            plain = slice(decrypted, 0, end > 0 ? end - 1 : 0);
        }
    }
    // Decides which header the MAC covers. For CLA 84 with 10 data bytes it is 80 with length 0A
    // when the bit is set, otherwise 84 with length 12 (hex), which counts the MAC's eight bytes.
    const bool onPlain = (m_config.option & 0x02) != 0;
    const Bytes header{onPlain ? static_cast<std::uint8_t>(command.cla & ~kSmIndicator) : command.cla, command.ins,
                       command.p1, command.p2, static_cast<std::uint8_t>(plain.size() + (onPlain ? 0 : 8))};
    // The previous command's MAC is the starting value, so a lost, repeated or reordered command
    // fails to verify. With this option bit it is first encrypted under the first eight bytes of
    // the MAC key.
    Bytes icv = m_session.icv;
    if ((m_config.option & 0x10) != 0)
        icv = smoracle::encrypt("DES-ECB", slice(m_session.sMac, 0, 8), {}, icv);
    const Bytes expected =
        scp01 ? fullMac(m_session.sMac, icv, cat(header, plain)) : retail(m_session.sMac, icv, cat(header, plain));
    if (expected != mac) {
        m_failures.push_back("C-MAC mismatch on " + toHex(command.data));
        m_session = Session{};
        refusal = sw(0x6982);
        return false;
    }
    ++m_verified;
    // Stores the MAC as received; the encryption above is applied anew when the next command
    // arrives. The class byte keeps its secure-messaging bit, which respond relies on.
    m_session.icv = mac;
    command.data = plain;
    return true;
}

Bytes GpCard::respond(const Command &command, Bytes data, std::uint16_t status)
{
    // A response is protected when the level has bit 10 and the command came wrapped.
    const bool rmac = m_session.open && (m_session.level & 0x10) != 0 && (command.cla & kSmIndicator) != 0 &&
                      command.ins != 0x82;
    if (rmac) {
        // Covers the plain command with its length, then the response length, data and status
        // word. The result becomes the next starting value, so the response MACs form a chain of
        // their own.
        const Bytes input =
            cat(cat(cat(Bytes{command.cla, command.ins, command.p1, command.p2,
                              static_cast<std::uint8_t>(command.data.size())},
                        command.data),
                    cat(Bytes{static_cast<std::uint8_t>(data.size())}, data)),
                sw(status));
        m_session.rIcv = retail(m_session.rMac, m_session.rIcv, input);
        data = cat(data, m_session.rIcv);
    }
    return cat(data, sw(status));
}

Bytes GpCard::dispatch(const Command &command)
{
    switch (command.ins) {
    case 0xA4:
        return select(command);
    case 0x50:
        return initializeUpdate(command);
    case 0x82:
        return externalAuthenticate(command);
    case 0xCA:
        return getData(command);
    case 0xE4:
        return deleteObject(command);
    case 0xE6:
        return install(command);
    // Acknowledged without any change to the card's state.
    case 0xF0:
        return respond(command, {}, 0x9000);
    default:
        return respond(command, {}, 0x6D00);
    }
}

Bytes GpCard::select(const Command &command)
{
    if (command.p1 != 0x04)
        return sw(0x6A86);
    const Bytes aid = command.data.empty() ? m_config.isdAid : command.data;
    // Another application ends the secure channel.
    if (aid != m_selected)
        m_session = Session{};
    if (aid == m_config.isdAid) {
        m_selected = aid;
        Bytes proprietary = tlv(0x9F65, {0xFF});
        if (m_config.recognitionInFci)
            proprietary = cat(recognitionData(), proprietary);
        return cat(tlv(0x6F, cat(tlv(0x84, aid), tlv(0xA5, proprietary))), sw(0x9000));
    }
    if (!hasApplication(aid))
        return sw(0x6A82);
    m_selected = aid;
    return cat(tlv(0x6F, tlv(0x84, aid)), sw(0x9000));
}

Bytes GpCard::initializeUpdate(const Command &command)
{
    // Done before the checks, so a refused INITIALIZE UPDATE also ends the channel that was open.
    m_session = Session{};
    if ((command.cla & 0xFC) != 0x80 || command.data.size() != 8)
        return sw(0x6A80);
    std::uint8_t version = 0;
    const KeySet keys = cardKeys(command.p1, &version);
    if (keys.mac.empty())
        return sw(0x6A88);
    Session &s = m_session;
    s.keyVersion = version;
    s.hostChallenge = command.data;
    // The counter makes successive card challenges differ while keeping test runs repeatable.
    const std::uint32_t n = ++m_challengeCounter;
    const Bytes challenge{0xC0, 0xC1, static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                          static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), 0xC6, 0xC7};
    Bytes cryptogram;
    Bytes response = cat(m_config.kdd, Bytes{version, static_cast<std::uint8_t>(m_config.scp)});
    if (m_config.scp == 1) {
        s.cardChallenge = challenge;
        const Bytes &cc = challenge, &hc = s.hostChallenge;
        // Mixes halves of both challenges, so each side contributes to the session keys. The
        // static dek is kept as it is in this protocol, and no response MAC key is made.
        const Bytes derivation = cat(cat(slice(cc, 4, 4), slice(hc, 0, 4)), cat(slice(cc, 0, 4), slice(hc, 4, 4)));
        s.sEnc = ecb3(keys.enc, derivation);
        s.sMac = ecb3(keys.mac, derivation);
        s.dek = keys.dek;
        cryptogram = fullMac(s.sEnc, kZero8, cat(hc, cc));
        response = cat(response, cc);
    } else {
        const std::uint16_t counter = m_config.sequenceCounter;
        // With counter 002A the first challenge of a new card is 00 2A C0 C1 00 00 00 01. Two
        // bytes are the counter from which the host must derive the same keys.
        s.cardChallenge = cat(sw(counter), slice(challenge, 0, 6));
        const bool threeKeys = (m_config.option & 0x01) != 0;
        s.sMac = scp02Key(keys.mac, 0x01, 0x01, counter);
        s.rMac = scp02Key(keys.mac, 0x01, 0x02, counter);
        s.sEnc = scp02Key(threeKeys ? keys.enc : keys.mac, 0x01, 0x82, counter);
        s.dek = scp02Key(threeKeys ? keys.dek : keys.mac, 0x01, 0x81, counter);
        // Host challenge first here, card challenge first in externalAuthenticate; the order keeps
        // one side's cryptogram from passing for the other's.
        cryptogram = fullMac(s.sEnc, kZero8, cat(s.hostChallenge, s.cardChallenge));
        response = cat(response, s.cardChallenge);
    }
    response = cat(response, cryptogram);
    // The default 28 bytes are exactly 10 of kdd, 2 of key information, 8 of challenge and 8 of
    // cryptogram. Another configured length cuts the end off or adds zeros.
    response.resize(m_config.initUpdateLength, 0x00);
    s.pending = true;
    return cat(response, sw(0x9000));
}

Bytes GpCard::externalAuthenticate(const Command &command)
{
    // Needs a preceding INITIALIZE UPDATE and takes two eight-byte values, the host cryptogram and
    // the MAC. A failure clears the pending state, so the host must start over with a new
    // challenge.
    if (!m_session.pending || command.cla != 0x84 || command.data.size() != 16) {
        m_failures.push_back("EXTERNAL AUTHENTICATE out of place");
        m_session = Session{};
        return sw(0x6985);
    }
    Session &s = m_session;
    const int level = command.p1;
    const Bytes hostCryptogram = slice(command.data, 0, 8), mac = slice(command.data, 8, 8);
    const bool scp01 = m_config.scp == 1;
    const Bytes expectedCryptogram = fullMac(s.sEnc, kZero8, cat(s.cardChallenge, s.hostChallenge));
    Bytes expectedMac;
    if (scp01) {
        // The first MAC of a channel starts from zeros, as there is no earlier one to chain from.
        expectedMac = fullMac(s.sMac, kZero8, cat(Bytes{0x84, 0x82, command.p1, 0x00, 0x10}, hostCryptogram));
    } else {
        const bool onPlain = (m_config.option & 0x02) != 0;
        const Bytes header = onPlain ? Bytes{0x80, 0x82, command.p1, 0x00, 0x08}
                                     : Bytes{0x84, 0x82, command.p1, 0x00, 0x10};
        expectedMac = retail(s.sMac, kZero8, cat(header, hostCryptogram));
    }
    if (hostCryptogram != expectedCryptogram || mac != expectedMac) {
        m_failures.push_back("EXTERNAL AUTHENTICATE does not verify");
        m_session = Session{};
        return sw(0x6300);
    }
    const bool rmacLevel = (level & 0x10) != 0;
    const bool known = level == 0x00 || level == 0x01 || level == 0x03 || (!scp01 && (level == 0x11 || level == 0x13));
    // Levels 11 and 13 also need option bit 20, which the default option 15 lacks, so a default
    // card answers them with 6A86.
    if (!known || m_config.refusedLevels.count(level) != 0 || (rmacLevel && (m_config.option & 0x20) == 0)) {
        m_session = Session{};
        return sw(0x6A86);
    }
    s.pending = false;
    s.open = true;
    s.level = level;
    // This command's MAC seeds both chains, for later commands and for responses.
    s.icv = mac;
    s.rIcv = mac;
    // Advances after a successful authentication, so abandoned attempts leave the counter, and
    // with it the SCP02 session keys, unchanged.
    if (!scp01)
        ++m_config.sequenceCounter;
    return sw(0x9000);
}

Bytes GpCard::getData(const Command &command)
{
    const bool proprietary = (command.cla & 0x80) != 0;
    if (proprietary && m_config.legacyClass)
        return respond(command, {}, 0x6E00);
    const std::uint32_t tag = static_cast<std::uint32_t>(command.p1 << 8 | command.p2);
    Bytes value;
    if (tag == 0x0066)
        value = recognitionData();
    else if (tag == 0x9F7F && !m_config.cplc.empty())
        value = m_config.cplc;
    else
        return respond(command, {}, 0x6A88);
    // A class with the high bit gets the value wrapped in the requested tag, other classes get the
    // bare value. Recognition data keeps its own tag 73 in both cases.
    return respond(command, proprietary ? tlv(tag, value) : value, 0x9000);
}

Bytes GpCard::deleteObject(const Command &command)
{
    m_deleteChain = cat(m_deleteChain, command.data);
    // The low bit of P1 announces more data, which is collected and acknowledged before anything
    // is parsed.
    if ((command.p1 & 0x01) != 0)
        return respond(command, {}, 0x9000);
    const Bytes data = m_deleteChain;
    // Cleared before parsing, so a malformed request leaves nothing behind for the next one.
    m_deleteChain.clear();
    std::size_t pos = 0;
    Bytes aid;
    // Expects one object, 4F with a one-byte length and the identifier, and nothing after it.
    if (data.empty() || data[pos++] != 0x4F || !readField(data, pos, false, aid) || pos != data.size())
        return respond(command, {}, 0x6A80);
    if (m_applications.erase(aid) == 0)
        return respond(command, {}, 0x6A88);
    return respond(command, {0x00}, 0x9000);
}

Bytes GpCard::install(const Command &command)
{
    if (command.p1 != 0x0C)
        return respond(command, {}, 0x6A86);
    // Data longer than one command comes in consecutive INSTALL commands.
    m_installChain = cat(m_installChain, command.data);
    std::size_t pos = 0;
    Bytes elf, module, application, privileges, parameters, token;
    const Bytes &data = m_installChain;
    // Parses from the start each time. A field that is still cut short is answered 9000 and the
    // data is kept, so the next INSTALL continues it.
    if (!readField(data, pos, false, elf) || !readField(data, pos, false, module) ||
        !readField(data, pos, false, application) || !readField(data, pos, false, privileges) ||
        !readField(data, pos, true, parameters) || !readField(data, pos, true, token))
        return respond(command, {}, 0x9000);
    // Must be computed before the clear, because data refers to m_installChain itself; the fields
    // are copies and outlive it.
    const bool wellFormed = pos == data.size() && application.size() >= 5 && application.size() <= 16;
    m_installChain.clear();
    if (!wellFormed)
        return respond(command, {}, 0x6A80);
    // Installing an identifier again leaves the set as it is but still adds another record to
    // m_installed.
    m_applications.insert(application);
    m_installed.push_back({elf, module, application, privileges, parameters, token});
    return respond(command, {0x00}, 0x9000);
}

}  // namespace orvalis::test
