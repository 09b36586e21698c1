#include "libsmartcard/tests/cardmodel/apdu_card.h"

#include <algorithm>
#include <stdexcept>

namespace orvalis::test {

namespace {

using Bytes = ApduCard::Bytes;

Bytes withSw(Bytes data, std::uint16_t sw)
{
    data.push_back(static_cast<std::uint8_t>(sw >> 8));
    data.push_back(static_cast<std::uint8_t>(sw));
    return data;
}

std::uint8_t shortLength(std::size_t n)
{
    return static_cast<std::uint8_t>(n >= 256 ? 0 : n);
}

}  // namespace

ApduCard::ApduCard(unsigned long protocol) : m_protocol(protocol)
{
    if (protocol != SCSIM_PROTOCOL_T0 && protocol != SCSIM_PROTOCOL_T1)
        throw std::invalid_argument("a card model speaks T=0 or T=1");
}

void ApduCard::Reset()
{
    m_pending.clear();
    OnReset();
}

bool ApduCard::parse(const std::uint8_t *apdu, std::size_t length, Command &command) const
{
    if (length < 4)
        return false;
    command = Command{apdu[0], apdu[1], apdu[2], apdu[3], {}, false, 0};
    if (length == 4)
        return true;
    if (m_protocol == SCSIM_PROTOCOL_T0) {
        // A TPDU: P3 is Lc when data follows, else Le.
        const std::size_t p3 = apdu[4];
        if (length == 5) {
            command.hasLe = true;
            command.le = p3 == 0 ? 256 : p3;
            return true;
        }
        if (length != 5 + p3)
            return false;
        command.data.assign(apdu + 5, apdu + length);
        return true;
    }
    const bool extended = apdu[4] == 0 && length > 5;
    if (length == 5 || (extended && length == 7)) {
        command.hasLe = true;
        command.le = extended ? static_cast<std::size_t>(apdu[5] << 8 | apdu[6]) : apdu[4];
        if (command.le == 0)
            command.le = extended ? 65536 : 256;
        return true;
    }
    std::size_t pos = 5;
    std::size_t lc = apdu[4];
    if (extended) {
        if (length < 7)
            return false;
        lc = static_cast<std::size_t>(apdu[5] << 8 | apdu[6]);
        pos = 7;
    }
    if (lc == 0 || pos + lc > length)
        return false;
    command.data.assign(apdu + pos, apdu + pos + lc);
    pos += lc;
    const std::size_t rest = length - pos;
    if (rest == (extended ? 2u : 1u)) {
        command.hasLe = true;
        command.le = extended ? static_cast<std::size_t>(apdu[pos] << 8 | apdu[pos + 1]) : apdu[pos];
        if (command.le == 0)
            command.le = extended ? 65536 : 256;
    } else if (rest != 0) {
        return false;
    }
    return true;
}

Bytes ApduCard::Transmit(const std::uint8_t *apdu, std::size_t length)
{
    m_commands.emplace_back(apdu, apdu + length);
    Command command;
    if (!parse(apdu, length, command))
        return withSw({}, 0x6700);
    const bool t0 = m_protocol == SCSIM_PROTOCOL_T0;
    if (t0 && command.cla == 0x00 && command.ins == 0xC0) {
        if (m_pending.empty())
            return withSw({}, 0x6985);
        const std::size_t le = command.hasLe ? command.le : 256;
        if (le > m_pending.size())
            return withSw({}, static_cast<std::uint16_t>(0x6C00 | shortLength(m_pending.size())));
        Bytes out(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(le));
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(le));
        const std::size_t left = m_pending.size();
        return withSw(out, left == 0 ? 0x9000 : static_cast<std::uint16_t>(0x6100 | shortLength(left)));
    }
    m_pending.clear();
    Reply reply = Process(command);
    if (reply.data.empty())
        return withSw({}, reply.sw);
    if (t0 && !command.data.empty() && reply.sw == 0x9000) {
        m_pending = reply.data;
        return withSw({}, static_cast<std::uint16_t>(0x6100 | shortLength(m_pending.size())));
    }
    if (t0 && command.hasLe && command.le > reply.data.size() && reply.sw == 0x9000)
        return withSw({}, static_cast<std::uint16_t>(0x6C00 | shortLength(reply.data.size())));
    // Without Le no data is expected.
    if (!command.hasLe)
        reply.data.clear();
    else if (command.le < reply.data.size())
        reply.data.resize(command.le);
    return withSw(reply.data, reply.sw);
}

}  // namespace orvalis::test
