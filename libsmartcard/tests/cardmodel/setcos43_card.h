#pragma once

#include "libsmartcard/tests/cardmodel/apdu_card.h"

#include "testsupport/rsa_oracle.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace orvalis::test {

// A SetCOS 4.3 card: a master file holding transparent files, RSA key
// files (keys in libcrypto) and PINs of eight bytes with their unblocking
// PINs and try counters; SELECT, VERIFY, CHANGE REFERENCE DATA, RESET
// RETRY COUNTER, LIST FILES and the card's RSA command (INS 8C), whose
// private-key operation needs a verified PIN.
class SetCos43Card : public ApduCard {
public:
    // The SetCOS 4.3.2 ATR unless another is given.
    explicit SetCos43Card(Bytes atr = atr432(), unsigned long protocol = SCSIM_PROTOCOL_T0);
    ~SetCos43Card() override;

    static Bytes atr432();
    static Bytes atr431(std::uint8_t versionByte);
    static Bytes atr430();

    void addTransparentFile(std::uint16_t fid, Bytes content);
    // A key file with a key, or an empty one.
    void addKeyFile(std::uint16_t fid, std::optional<RsaKeyParts> key);
    // PIN and unblocking PIN as the card keeps them: eight bytes, zero-padded.
    void addPin(std::uint8_t reference, const Bytes &pin, const Bytes &puk, int tries);

    int triesLeft(std::uint8_t reference) const;
    // The key of a key file (null while empty).
    const RsaKeyParts *key(std::uint16_t fid) const;
    Bytes pinValue(std::uint8_t reference) const;

    Bytes Atr() const override { return m_atr; }

protected:
    Reply Process(const Command &command) override;
    void OnReset() override;

private:
    struct File {
        std::uint8_t descriptor = 0;
        Bytes data;
        std::optional<RsaKeyParts> key;
    };
    struct Pin {
        Bytes value;
        Bytes puk;
        int maxTries = 3;
        int tries = 3;
        int unblockTries = 3;
        bool verified = false;
    };

    Reply select(const Command &command);
    Reply verify(const Command &command);
    Reply change(const Command &command);
    Reply unblock(const Command &command);
    Reply rsa(const Command &command);
    Bytes fci(std::uint16_t fid) const;

    Bytes m_atr;
    std::map<std::uint16_t, File> m_files;
    std::map<std::uint8_t, Pin> m_pins;
    int m_current = -1;  // the selected file, -1 the master file
};

}  // namespace orvalis::test
