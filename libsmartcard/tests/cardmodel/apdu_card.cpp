/*
 * Plays the transport rules of T=0 and T=1 around a model's Process, which sees only parsed
 * commands. Transmit parses the bytes, has Process answer and, under T=0, may hold the data in
 * m_pending for GET RESPONSE to fetch. Reset drops that data before the model's own OnReset runs.
 */
#include "libsmartcard/tests/cardmodel/apdu_card.h"

#include <algorithm>
#include <stdexcept>

namespace orvalis::test {

using Bytes = ApduCard::Bytes;
using cardapdu::shortLength;
using cardapdu::withSw;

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

Bytes ApduCard::Transmit(const std::uint8_t *apdu, std::size_t length)
{
    m_commands.emplace_back(apdu, apdu + length);
    Command command;
    if (!cardapdu::parseCommand(apdu, length, m_protocol == SCSIM_PROTOCOL_T0, command))
        return withSw({}, 0x6700);
    const bool t0 = m_protocol == SCSIM_PROTOCOL_T0;
    // GET RESPONSE does not reach Process. With 20 bytes waiting, Le 8 returns 8 bytes and 610C,
    // while Le 00 asks for 256 and gets 6C14, the data still waiting.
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
    // Another well-formed command forfeits what was not fetched.
    m_pending.clear();
    Reply reply = Process(command);
    if (reply.data.empty())
        return withSw({}, reply.sw);
    if (t0 && !command.data.empty() && reply.sw == 0x9000) {
        m_pending = reply.data;
        return withSw({}, static_cast<std::uint16_t>(0x6100 | shortLength(m_pending.size())));
    }
    // This answer is not kept: when the reader repeats the command with the right Le, Process runs
    // again.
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
