#pragma once

#include "libsmartcard/simulator/scsim_card.h"
#include "libsmartcard/tests/cardmodel/card_apdu.h"

#include <cstdint>
#include <map>
#include <vector>

namespace orvalis::test {

// A stateful ISO 7816-4 card speaking T=0 or T=1: a master file (its files
// selected by id or by a path of one id) with
// transparent and record files, PINs with try counters, MSE SET and PSO
// COMPUTE DIGITAL SIGNATURE, GET CHALLENGE. Under T=0 it answers commands
// with data and a response by 61xx (GET RESPONSE) and a wrong Le by 6Cxx.
class IsoCard : public ScSimCard {
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit IsoCard(unsigned long protocol);

    void addTransparentFile(std::uint16_t fid, Bytes content);
    void addRecordFile(std::uint16_t fid, std::vector<Bytes> records);
    void setPin(std::uint8_t reference, Bytes pin, int tries);

    int triesLeft(std::uint8_t reference) const;
    const Bytes &fileContent(std::uint16_t fid) const;
    // The "signature" PSO answers for `data`: every byte XOR 0x5A.
    static Bytes signatureOf(const Bytes &data);

    Bytes Atr() const override;
    unsigned long Protocols() const override { return m_protocol; }
    void Reset() override;
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) override;

private:
    struct File {
        bool records = false;
        Bytes content;
        std::vector<Bytes> recordList;
    };
    struct Pin {
        Bytes value;
        int maxTries = 3;
        int tries = 3;
    };
    using Command = CardApdu;

    Bytes answer(const Bytes &data, std::size_t le, bool caseFour);
    Bytes readOut(const Bytes &source, std::size_t offset, const Command &command);
    Bytes select(const Command &command);
    Bytes verify(const Command &command);
    Bytes getResponse(const Command &command);

    unsigned long m_protocol;
    std::map<std::uint16_t, File> m_files;
    std::map<std::uint8_t, Pin> m_pins;
    // Volatile state, cleared by Reset.
    int m_current = -1;  // selected EF, -1 none (MF selected)
    std::map<std::uint8_t, bool> m_verified;
    bool m_environmentSet = false;
    Bytes m_pending;
    std::uint8_t m_challengeCounter = 0;
};

}  // namespace orvalis::test
