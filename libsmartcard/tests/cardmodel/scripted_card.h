#pragma once

#include "libsmartcard/simulator/scsim_card.h"

#include <string>
#include <vector>

namespace orvalis::test {

// Octets of a hex text with optional blanks between them ("00 A4 04 00").
std::vector<std::uint8_t> spacedHex(const std::string &text);

// A card that expects an exact sequence of command APDUs and answers each
// with its scripted response. A command that differs from the next expected
// one is recorded as a failure and answered 6F 00.
class ScriptedCard : public ScSimCard {
public:
    struct Exchange {
        std::vector<std::uint8_t> command;
        std::vector<std::uint8_t> response;
    };

    ScriptedCard(std::vector<std::uint8_t> atr, unsigned long protocols);

    // Appends one exchange; both given as hex text ("00 A4 04 00", "90 00").
    ScriptedCard &expect(const std::string &command, const std::string &response);

    std::vector<std::uint8_t> Atr() const override { return m_atr; }
    unsigned long Protocols() const override { return m_protocols; }
    void Reset() override { ++m_resets; }
    std::vector<std::uint8_t> Transmit(const std::uint8_t *apdu, std::size_t length) override;

    bool finished() const { return m_next == m_script.size(); }
    const std::vector<std::string> &failures() const { return m_failures; }
    int resets() const { return m_resets; }

private:
    std::vector<std::uint8_t> m_atr;
    unsigned long m_protocols;
    std::vector<Exchange> m_script;
    std::size_t m_next = 0;
    std::vector<std::string> m_failures;
    int m_resets = 0;
};

}  // namespace orvalis::test
