/*
 * Plays back a fixed dialogue: expect() queues pairs of command and response, and Transmit() walks
 * them with one cursor, m_next. Reset() leaves the cursor alone, so a script runs on across card
 * resets. Deviations don't throw; they collect as texts for failures().
 */
#include "libsmartcard/tests/cardmodel/scripted_card.h"

#include "testsupport/hex.h"

namespace orvalis::test {

Bytes spacedHex(const std::string &text)
{
    std::string compact;
    for (char c : text)
        if (c != ' ')
            compact += c;
    return fromHex(compact);
}

ScriptedCard::ScriptedCard(std::vector<std::uint8_t> atr, unsigned long protocols)
    : m_atr(std::move(atr)), m_protocols(protocols)
{
}

ScriptedCard &ScriptedCard::expect(const std::string &command, const std::string &response)
{
    m_script.push_back({spacedHex(command), spacedHex(response)});
    return *this;
}

std::vector<std::uint8_t> ScriptedCard::Transmit(const std::uint8_t *apdu, std::size_t length)
{
    const std::vector<std::uint8_t> got(apdu, apdu + length);
    if (m_next >= m_script.size()) {
        m_failures.push_back("unexpected command " + toHex(got));
        return {0x6F, 0x00};
    }
    // The cursor moves on even when the command differs, so later commands are still compared with
    // their own entries, and the number in the failure text counts from 1.
    const Exchange &exchange = m_script[m_next++];
    if (got != exchange.command) {
        m_failures.push_back("command " + std::to_string(m_next) + ": expected " + toHex(exchange.command) +
                             ", got " + toHex(got));
        return {0x6F, 0x00};
    }
    return exchange.response;
}

}  // namespace orvalis::test
