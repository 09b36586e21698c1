/*
 * Answers command APDUs from an in-memory card whose protocol decides how response data leaves it.
 * Transmit parses the command, drops output still waiting unless GET RESPONSE asks for it, looks
 * up the selected file and dispatches on INS. SELECT sets the file that the read and update
 * commands then work on; a signature needs MANAGE SECURITY ENVIRONMENT and a successful VERIFY
 * first, in either order. Reset ends the selection, the verifications and the environment, while
 * files, PIN values and try counters live on.
 */
#include "libsmartcard/tests/cardmodel/iso_card.h"

#include <algorithm>
#include <stdexcept>

namespace orvalis::test {

namespace {

using Bytes = IsoCard::Bytes;
using cardapdu::shortLength;
using cardapdu::withSw;

Bytes sw(std::uint16_t word)
{
    return {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
}

}  // namespace

IsoCard::IsoCard(unsigned long protocol) : m_protocol(protocol)
{
    if (protocol != SCSIM_PROTOCOL_T0 && protocol != SCSIM_PROTOCOL_T1)
        throw std::invalid_argument("IsoCard speaks T=0 or T=1");
}

void IsoCard::addTransparentFile(std::uint16_t fid, Bytes content)
{
    // Replaces a file that already has this id. The selection is kept as an id and not as a
    // pointer, so it stays valid and then means the new file.
    m_files[fid] = File{false, std::move(content), {}};
}

void IsoCard::addRecordFile(std::uint16_t fid, std::vector<Bytes> records)
{
    m_files[fid] = File{true, {}, std::move(records)};
}

void IsoCard::setPin(std::uint8_t reference, Bytes pin, int tries)
{
    m_pins[reference] = Pin{std::move(pin), tries, tries};
}

int IsoCard::triesLeft(std::uint8_t reference) const
{
    // A reference that setPin has not defined makes at() throw std::out_of_range.
    return m_pins.at(reference).tries;
}

const Bytes &IsoCard::fileContent(std::uint16_t fid) const
{
    return m_files.at(fid).content;
}

Bytes IsoCard::signatureOf(const Bytes &data)
{
    Bytes out(data);
    for (std::uint8_t &b : out)
        b ^= 0x5A;
    return out;
}

// TCK is the XOR of the bytes after 3B, here 80 ^ 01 = 81; it must be recomputed when the T=1
// bytes change.
Bytes IsoCard::Atr() const
{
    // T=0 only: no interface bytes. T=1 only: TD1 names T=1, then TCK.
    return m_protocol == SCSIM_PROTOCOL_T0 ? Bytes{0x3B, 0x02, 0x14, 0x50} : Bytes{0x3B, 0x80, 0x01, 0x81};
}

void IsoCard::Reset()
{
    // The challenge counter is left running, so challenges after a reset continue the earlier
    // sequence.
    m_current = -1;
    m_verified.clear();
    m_environmentSet = false;
    m_pending.clear();
}

// The answer to a command that produced `data`: under T=0 a command with
// data gets 61xx and the data waits for GET RESPONSE.
Bytes IsoCard::answer(const Bytes &data, std::size_t le, bool caseFour)
{
    if (data.empty())
        return sw(0x9000);
    // Nothing is sent with 61xx: the whole answer waits in m_pending and Le is not looked at.
    // Under T=1 the answer goes out at once, cut to Le, and what lies beyond Le is dropped.
    if (m_protocol == SCSIM_PROTOCOL_T0 && caseFour) {
        m_pending = data;
        return sw(static_cast<std::uint16_t>(0x6100 | shortLength(data.size())));
    }
    const std::size_t n = std::min(data.size(), le == 0 ? data.size() : le);
    return withSw(Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n)), 0x9000);
}

// Data read from a file at `offset`: under T=0 a Le beyond the data gets 6Cxx.
Bytes IsoCard::readOut(const Bytes &source, std::size_t offset, const Command &command)
{
    if (offset > source.size())
        return sw(0x6B00);
    const std::size_t available = source.size() - offset;
    const std::size_t le = command.hasLe ? command.le : 256;
    // With 60 bytes left and Le 80, T=0 refuses with 6Cxx and sends no data, while T=1 sends the
    // 60 bytes with 6282. This return also means that the 6282 below can occur under T=1 only.
    if (m_protocol == SCSIM_PROTOCOL_T0 && le > available)
        return sw(static_cast<std::uint16_t>(0x6C00 | shortLength(available)));
    const std::size_t n = std::min(available, le);
    const auto begin = source.begin() + static_cast<std::ptrdiff_t>(offset);
    // Le 00 asks for everything there is; a shorter read of an exact Le warns.
    const bool maximum = le == 256 || le == 65536;
    return withSw(Bytes(begin, begin + static_cast<std::ptrdiff_t>(n)), n < le && !maximum ? 0x6282 : 0x9000);
}

Bytes IsoCard::select(const Command &command)
{
    // By file id, or by a path from the master file (P1 08). The files all
    // lie in one directory: each id of a path must name a file, the last
    // one is selected.
    if ((command.p1 != 0x00 && command.p1 != 0x08) || command.data.size() < 2 || command.data.size() % 2 != 0 ||
        (command.p1 == 0x00 && command.data.size() != 2))
        return sw(0x6A86);
    // Offset of the last id. For P1 00 it is 0, so the loop over the path's earlier ids does not
    // run.
    const std::size_t last = command.data.size() - 2;
    for (std::size_t i = 0; i < last; i += 2) {
        const std::uint16_t step = static_cast<std::uint16_t>(command.data[i] << 8 | command.data[i + 1]);
        if (step != 0x3F00 && m_files.find(step) == m_files.end())
            return sw(0x6A82);
    }
    const std::uint16_t fid = static_cast<std::uint16_t>(command.data[last] << 8 | command.data[last + 1]);
    std::size_t size = 0;
    // The master file has no content here: selecting it clears the selection, and reads and
    // updates answer 6986 until a file is selected. A failed SELECT returns before m_current
    // changes, so the earlier selection stays.
    if (fid == 0x3F00) {
        m_current = -1;
    } else {
        auto file = m_files.find(fid);
        if (file == m_files.end())
            return sw(0x6A82);
        m_current = fid;
        // For a record file the size reported is the number of records, not of bytes.
        size = file->second.records ? file->second.recordList.size() : file->second.content.size();
    }
    if (command.p2 == 0x0C)
        return sw(0x9000);
    // Tag 80 carries the size and 83 the file id: a size of 300 is sent as 80 02 01 2C. The outer
    // length 08 is fixed and must change with the objects inside.
    const Bytes fci{0x62, 0x08, 0x80, 0x02, static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size),
                    0x83, 0x02, command.data[last], command.data[last + 1]};
    return answer(fci, command.le, true);
}

Bytes IsoCard::verify(const Command &command)
{
    auto found = m_pins.find(command.p2);
    if (command.p1 != 0x00 || found == m_pins.end())
        return sw(0x6A88);
    Pin &pin = found->second;
    // Tested before the comparison, so a blocked PIN stays blocked even when the right value
    // comes.
    if (pin.tries == 0)
        return sw(0x6983);
    // VERIFY without data asks for the state and costs no try. The lookup may insert a false
    // entry, which is why the signature command tests the values and not whether the map is empty.
    if (command.data.empty())
        return m_verified[command.p2] ? sw(0x9000) : sw(static_cast<std::uint16_t>(0x63C0 | pin.tries));
    if (command.data != pin.value) {
        // Starting from three tries, wrong values answer 63C2, 63C1 and then 6983. A wrong value
        // also ends an earlier verification.
        --pin.tries;
        m_verified[command.p2] = false;
        return pin.tries == 0 ? sw(0x6983) : sw(static_cast<std::uint16_t>(0x63C0 | pin.tries));
    }
    pin.tries = pin.maxTries;
    m_verified[command.p2] = true;
    return sw(0x9000);
}

Bytes IsoCard::getResponse(const Command &command)
{
    if (m_pending.empty())
        return sw(0x6985);
    const std::size_t le = command.hasLe ? command.le : 256;
    // The pending data is kept here, so the host can repeat GET RESPONSE with the right length. A
    // command without Le counts as asking for 256.
    if (le > m_pending.size())
        return sw(static_cast<std::uint16_t>(0x6C00 | shortLength(m_pending.size())));
    Bytes out(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(le));
    // Ten waiting bytes read with Le 4 leave six, announced by 61xx; reading those six ends with
    // 9000.
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(le));
    if (m_pending.empty())
        return withSw(out, 0x9000);
    return withSw(out, static_cast<std::uint16_t>(0x6100 | shortLength(m_pending.size())));
}

Bytes IsoCard::Transmit(const std::uint8_t *apdu, std::size_t length)
{
    Command command;
    if (!cardapdu::parseCommand(apdu, length, m_protocol == SCSIM_PROTOCOL_T0, command))
        return sw(0x6700);
    if (command.cla != 0x00)
        return sw(0x6E00);
    if (command.ins != 0xC0)
        m_pending.clear();
    // Fetched anew for each command. m_files loses no entries in this class, so the id of a
    // selected file is found.
    File *current = m_current >= 0 ? &m_files.at(static_cast<std::uint16_t>(m_current)) : nullptr;
    switch (command.ins) {
    case 0xA4:
        return select(command);
    case 0xC0:
        return getResponse(command);
    case 0xB0:
        if (current == nullptr || current->records)
            return sw(0x6986);
        // The offset has 15 bits: P1 01 P2 10 is 272. The top bit of P1 is masked off.
        return readOut(current->content, static_cast<std::size_t>((command.p1 & 0x7F) << 8 | command.p2), command);
    case 0xD6: {
        if (current == nullptr || current->records)
            return sw(0x6986);
        const std::size_t offset = static_cast<std::size_t>((command.p1 & 0x7F) << 8 | command.p2);
        // The whole range is checked before copying, so a refused update changes nothing, and an
        // update cannot make the file longer.
        if (command.data.empty() || offset + command.data.size() > current->content.size())
            return sw(0x6700);
        std::copy(command.data.begin(), command.data.end(),
                  current->content.begin() + static_cast<std::ptrdiff_t>(offset));
        return sw(0x9000);
    }
    case 0xB2:
        if (current == nullptr || !current->records)
            return sw(0x6986);
        // Records are numbered from 1 in P1; refusing 0 here keeps the index below from wrapping
        // round.
        if (command.p2 != 0x04 || command.p1 == 0 || command.p1 > current->recordList.size())
            return sw(0x6A83);
        return readOut(current->recordList[command.p1 - 1u], 0, command);
    case 0x20:
        return verify(command);
    case 0x22:
        if (command.p1 != 0x41 || command.p2 != 0xB6 || command.data.empty())
            return sw(0x6A86);
        m_environmentSet = true;
        return sw(0x9000);
    case 0x2A:
        if (command.p1 != 0x9E || command.p2 != 0x9A || command.data.empty())
            return sw(0x6A86);
        // The environment is tested before the PIN: with neither in place the answer is 6985, not
        // 6982.
        if (!m_environmentSet)
            return sw(0x6985);
        // One verified PIN is enough, whichever its reference.
        if (std::none_of(m_verified.begin(), m_verified.end(), [](const auto &v) { return v.second; }))
            return sw(0x6982);
        return answer(signatureOf(command.data), command.le, true);
    case 0x84: {
        if (!command.hasLe)
            return sw(0x6700);
        // Challenges are predictable: two of eight bytes on a new card are 01 to 08 and 09 to 10
        // (hex). The one-byte counter wraps after FF.
        Bytes challenge(command.le);
        for (std::uint8_t &b : challenge)
            b = ++m_challengeCounter;
        return withSw(challenge, 0x9000);
    }
    default:
        return sw(0x6D00);
    }
}

}  // namespace orvalis::test
