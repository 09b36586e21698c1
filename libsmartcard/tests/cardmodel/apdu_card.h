#pragma once

#include "libsmartcard/simulator/scsim_card.h"
#include "libsmartcard/tests/cardmodel/card_apdu.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvalis::test {

// The transmission side of a stateful card model speaking T=0 or T=1:
// commands are parsed (short and, under T=1, extended lengths) and handed
// to Process; under T=0 an answer with data to a command with data waits
// for GET RESPONSE (61xx), and a command without data whose Le exceeds the
// data is answered 6Cxx. Every command received is kept.
class ApduCard : public ScSimCard {
public:
    using Bytes = std::vector<std::uint8_t>;

    using Command = CardApdu;
    using Reply = CardReply;

    explicit ApduCard(unsigned long protocol);

    unsigned long Protocols() const override { return m_protocol; }
    void Reset() override;
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) final;

    const std::vector<Bytes> &commands() const { return m_commands; }
    void clearCommands() { m_commands.clear(); }

protected:
    virtual Reply Process(const Command &command) = 0;
    // The card's volatile state is lost (power-on or reset).
    virtual void OnReset() {}

    static Reply status(std::uint16_t sw) { return Reply{{}, sw}; }

private:
    unsigned long m_protocol;
    Bytes m_pending;
    std::vector<Bytes> m_commands;
};

}  // namespace orvalis::test
