/*
 * Answers the card's file, PIN and RSA commands from two in-memory maps, one of files and one of
 * PINs. Process() dispatches on class and instruction; SELECT sets m_current, on which reading and
 * the RSA command then work, and VERIFY sets the flag that the private-key operation asks for.
 * OnReset() drops the selection and the verified flags but keeps files, PIN values and try
 * counters. Protocol errors come back as status words, while triesLeft() and pinValue() throw on
 * an unknown reference.
 */
#include "libsmartcard/tests/cardmodel/setcos43_card.h"

#include "libsmartcard/tests/cardmodel/card_rsa.h"

#include <algorithm>

namespace orvalis::test {

namespace {

using Bytes = ApduCard::Bytes;

constexpr std::uint16_t kMasterFile = 0x3F00;
constexpr std::uint8_t kTransparent = 0x01;
constexpr std::uint8_t kKeyFile = 0x08;
constexpr std::size_t kPinLength = 8;

ApduCard::Reply ok(Bytes data = {})
{
    return ApduCard::Reply{std::move(data), 0x9000};
}

ApduCard::Reply fail(std::uint16_t sw)
{
    return ApduCard::Reply{{}, sw};
}

// The PIN "1234" becomes 31 32 33 34 00 00 00 00; a value longer than eight bytes is cut to eight.
Bytes padded(const Bytes &value)
{
    Bytes out(value);
    out.resize(kPinLength, 0x00);
    return out;
}

// The RSA command's format: length byte, shift 0, the value.
Bytes formatted(const Bytes &value)
{
    // The length counts the shift byte too, so a value of 128 bytes starts with 81 00. One length
    // byte limits the value to 254 bytes.
    Bytes out{static_cast<std::uint8_t>(value.size() + 1), 0x00};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

// Leading zero bytes don't count: 00 01 00 01 gives 16 bits for the last two bytes plus 1 for the
// top byte, 17 in all. An empty or all-zero number gives 0.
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

// Takes the counter by reference, so it serves PIN and unblocking PIN alike. The count goes into
// the low nibble of 63Cx (from 3 tries the answer is 63C2), so counters must stay at 15 or below.
ApduCard::Reply wrongPin(int &tries)
{
    if (tries > 0)
        --tries;
    return fail(static_cast<std::uint16_t>(0x63C0 | tries));
}

}  // namespace

SetCos43Card::SetCos43Card(Bytes atr, unsigned long protocol) : ApduCard(protocol), m_atr(std::move(atr)) {}

SetCos43Card::~SetCos43Card() = default;

Bytes SetCos43Card::atr432()
{
    return {0x3B, 0x6F, 0x00, 0x00, 0x00, 0x67, 0x20, 0x43, 0x46, 0x49,
            0x53, 0x45, 0x12, 0x52, 0x66, 0xFF, 0x81, 0x90, 0x00};
}

Bytes SetCos43Card::atr431(std::uint8_t versionByte)
{
    return {0x3B, 0x9F, 0x94, 0x40, 0x1E, 0x00, 0x67, versionByte, 0x43, 0x46,
            0x49, 0x53, 0x45, 0x10, 0x52, 0x66, 0xFF, 0x81, 0x90, 0x00};
}

Bytes SetCos43Card::atr430()
{
    return {0x3B, 0x6E, 0x00, 0x00, 0x00, 0x62, 0x00, 0x43, 0x57,
            0x41, 0x56, 0x41, 0x4E, 0x54, 0x10, 0x81, 0x90, 0x00};
}

void SetCos43Card::addTransparentFile(std::uint16_t fid, Bytes content)
{
    File file;
    file.descriptor = kTransparent;
    file.data = std::move(content);
    // Adding an id a second time replaces the earlier file.
    m_files[fid] = std::move(file);
}

void SetCos43Card::addKeyFile(std::uint16_t fid, std::optional<RsaKeyParts> key)
{
    File file;
    file.descriptor = kKeyFile;
    file.key = std::move(key);
    m_files[fid] = std::move(file);
}

void SetCos43Card::addPin(std::uint8_t reference, const Bytes &pin, const Bytes &puk, int tries)
{
    Pin entry;
    entry.value = padded(pin);
    entry.puk = padded(puk);
    // One number sets the limit for the PIN and for its unblocking PIN; unblock() later restores
    // both from maxTries.
    entry.maxTries = entry.tries = entry.unblockTries = tries;
    m_pins[reference] = entry;
}

// The pointer leads into m_files and ends its life when the file is replaced. An unknown id and an
// empty key file both give null.
const RsaKeyParts *SetCos43Card::key(std::uint16_t fid) const
{
    const auto file = m_files.find(fid);
    return file != m_files.end() && file->second.key ? &*file->second.key : nullptr;
}

int SetCos43Card::triesLeft(std::uint8_t reference) const
{
    return m_pins.at(reference).tries;
}

Bytes SetCos43Card::pinValue(std::uint8_t reference) const
{
    return m_pins.at(reference).value;
}

void SetCos43Card::OnReset()
{
    m_current = -1;
    for (auto &entry : m_pins)
        entry.second.verified = false;
}

Bytes SetCos43Card::fci(std::uint16_t fid) const
{
    // The master file has no entry in m_files, so its descriptor and size are set here and at() is
    // skipped for it.
    std::uint8_t descriptor = 0x38;
    std::size_t size = 0;
    if (fid != kMasterFile) {
        const File &file = m_files.at(fid);
        descriptor = file.descriptor;
        // A key file reports its modulus length in whole bytes, (1024 + 7) / 8 = 128 for 1024
        // bits, and 0 while it is empty.
        size = file.key ? (bitLength(file.key->n) + 7) / 8 : file.data.size();
    }
    return {0x6F, 0x10, 0x82, 0x01, descriptor, 0x83, 0x02, static_cast<std::uint8_t>(fid >> 8),
            static_cast<std::uint8_t>(fid), 0x80, 0x02, static_cast<std::uint8_t>(size >> 8),
            static_cast<std::uint8_t>(size), 0x85, 0x03, 0x01, 0x00, 0x00};
}

ApduCard::Reply SetCos43Card::select(const Command &c)
{
    std::uint16_t fid = kMasterFile;
    if (c.p1 == 0x00 || c.p1 == 0x02) {
        // SELECT with P1 00 and no data means the master file; fid still holds its id here, so
        // fci(fid) describes it. Any other length than two is refused.
        if (c.data.size() != 2)
            return c.data.empty() && c.p1 == 0x00 ? (m_current = -1, ok(c.p2 == 0x0C ? Bytes{} : fci(fid)))
                                                   : fail(0x6A87);
        fid = static_cast<std::uint16_t>(c.data[0] << 8 | c.data[1]);
    } else if (c.p1 == 0x08) {
        if (c.data.size() != 2)
            return fail(0x6A82);
        fid = static_cast<std::uint16_t>(c.data[0] << 8 | c.data[1]);
    } else {
        return fail(0x6A86);
    }
    // The master file must be let through before the lookup, as m_files doesn't hold it. A refused
    // SELECT leaves the earlier selection in force.
    if (fid != kMasterFile && m_files.count(fid) == 0)
        return fail(0x6A82);
    m_current = fid == kMasterFile ? -1 : fid;
    return ok(c.p2 == 0x0C ? Bytes{} : fci(fid));
}

ApduCard::Reply SetCos43Card::verify(const Command &c)
{
    auto found = m_pins.find(c.p2);
    if (found == m_pins.end())
        return fail(0x6A88);
    Pin &pin = found->second;
    // Without data the command just asks for the state and costs no try.
    if (c.data.empty())
        return pin.verified ? ok() : fail(static_cast<std::uint16_t>(0x63C0 | pin.tries));
    if (c.data.size() != kPinLength)
        return fail(0x6700);
    // At zero tries even the right PIN is refused; of the commands, only unblock() brings the
    // tries back.
    if (pin.tries == 0)
        return fail(0x6983);
    if (c.data != pin.value) {
        // A wrong value also withdraws an earlier verification.
        pin.verified = false;
        return wrongPin(pin.tries);
    }
    pin.tries = pin.maxTries;
    pin.verified = true;
    return ok();
}

ApduCard::Reply SetCos43Card::change(const Command &c)
{
    auto found = m_pins.find(c.p2);
    if (found == m_pins.end())
        return fail(0x6A88);
    Pin &pin = found->second;
    // Old and new PIN follow each other, each padded to eight bytes. The check also keeps the
    // comparison and the copy below inside the data.
    if (c.data.size() != 2 * kPinLength)
        return fail(0x6700);
    if (pin.tries == 0)
        return fail(0x6983);
    // A wrong old PIN spends the same counter as a failed VERIFY.
    if (!std::equal(pin.value.begin(), pin.value.end(), c.data.begin()))
        return wrongPin(pin.tries);
    pin.value.assign(c.data.begin() + kPinLength, c.data.end());
    pin.tries = pin.maxTries;
    return ok();
}

ApduCard::Reply SetCos43Card::unblock(const Command &c)
{
    auto found = m_pins.find(c.p2);
    if (found == m_pins.end())
        return fail(0x6A88);
    Pin &pin = found->second;
    // The query for the remaining unblocking tries answers 63Cx and uses none of them.
    if (c.data.empty())
        return fail(static_cast<std::uint16_t>(0x63C0 | pin.unblockTries));
    if (c.data.size() != 2 * kPinLength)
        return fail(0x6700);
    if (pin.unblockTries == 0)
        return fail(0x6983);
    // A wrong unblocking PIN lowers its own counter and leaves that of the PIN as it is.
    if (!std::equal(pin.puk.begin(), pin.puk.end(), c.data.begin()))
        return wrongPin(pin.unblockTries);
    pin.value.assign(c.data.begin() + kPinLength, c.data.end());
    pin.tries = pin.maxTries;
    pin.unblockTries = pin.maxTries;
    return ok();
}

ApduCard::Reply SetCos43Card::rsa(const Command &c)
{
    // The sign test must come first: with the master file selected there is no map entry, and at()
    // would throw.
    if (m_current < 0 || m_files.at(static_cast<std::uint16_t>(m_current)).descriptor != kKeyFile)
        return fail(0x6981);
    const File &file = m_files.at(static_cast<std::uint16_t>(m_current));
    if (!file.key)
        return fail(0x9853);
    const RsaKeyParts &parts = *file.key;
    if (c.p1 == 0x01) {
        // The three queries with P1 01 give out public parts and so come before the PIN check.
        if (c.p2 == 0x00) {
            const unsigned bits = bitLength(parts.n);
            return ok(Bytes{static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)});
        }
        if (c.p2 == 0x01)
            return ok(formatted(parts.n));
        if (c.p2 == 0x02)
            return ok(formatted(parts.e));
        return fail(0x6A86);
    }
    if (c.p1 != 0x00 || c.p2 != 0x01)
        return fail(0x6A86);
    const Bytes &d = c.data;
    // The input has the layout that formatted() writes: for a block of 128 bytes, d holds 130
    // bytes and starts with 81 00.
    if (d.size() < 2 || d[0] != d.size() - 1 || d[1] != 0x00)
        return fail(0x6A80);
    const Bytes block(d.begin() + 2, d.end());
    if (block.size() != (bitLength(parts.n) + 7) / 8)
        return fail(0x9854);
    // One verified PIN is enough, whichever it is, as key files aren't tied to a PIN. Malformed
    // input is refused earlier, with its own status word.
    if (std::none_of(m_pins.begin(), m_pins.end(), [](const auto &p) { return p.second.verified; }))
        return fail(0x6982);
    const Bytes result = cardRsaPrivate(parts, block);
    // An empty result stands for a failed operation.
    return !result.empty() ? ok(formatted(result)) : fail(0x9851);
}

ApduCard::Reply SetCos43Card::Process(const Command &c)
{
    // LIST FILES has class 80 and must be handled before the class check below. The ids come in
    // ascending order, two bytes each, as the map sorts them.
    if (c.cla == 0x80 && c.ins == 0xAA) {
        Bytes ids;
        for (const auto &entry : m_files) {
            ids.push_back(static_cast<std::uint8_t>(entry.first >> 8));
            ids.push_back(static_cast<std::uint8_t>(entry.first));
        }
        return ids.empty() ? fail(0x6A82) : ok(ids);
    }
    if (c.cla != 0x00)
        return fail(0x6E00);
    switch (c.ins) {
    case 0xA4:
        return select(c);
    case 0x20:
        return verify(c);
    case 0x24:
        return change(c);
    case 0x2C:
        return unblock(c);
    case 0x8C:
        return rsa(c);
    case 0xB0: {
        if (m_current < 0 || m_files.at(static_cast<std::uint16_t>(m_current)).descriptor != kTransparent)
            return fail(0x6986);
        const Bytes &data = m_files.at(static_cast<std::uint16_t>(m_current)).data;
        // P1 gives the upper seven bits: P1 01 and P2 00 mean offset 256.
        const std::size_t offset = static_cast<std::size_t>((c.p1 & 0x7F) << 8 | c.p2);
        if (offset >= data.size())
            return fail(0x6B00);
        // A read beyond the end is shortened: of 300 bytes, offset 256 with Le 256 returns 44.
        const std::size_t n = std::min(data.size() - offset, c.le);
        return ok(Bytes(data.begin() + static_cast<std::ptrdiff_t>(offset),
                        data.begin() + static_cast<std::ptrdiff_t>(offset + n)));
    }
    default:
        return fail(0x6D00);
    }
}

}  // namespace orvalis::test
