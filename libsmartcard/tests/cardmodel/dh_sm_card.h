#pragma once

#include "libsmartcard/simulator/scsim_card.h"
#include "libsmartcard/tests/cardmodel/iso_sm_card_side.h"

#include "testsupport/dsa_oracle.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvalis::test {

// A card that agrees on secure-messaging keys by Diffie-Hellman in a named
// group, its DH and key derivation in OpenSSL, then serves one transparent
// file under ISO/IEC 7816-4 secure messaging (READ BINARY, UPDATE BINARY).
// The host's key comes with MANAGE SECURITY ENVIRONMENT SET 41 A6 (CLA 10
// chaining), data 80 01 hash, 83 01 reference, 91 L value; the card's key
// is read with GET DATA 00 CB 3F FF, data 4D 04 A6 02 91 00, answered
// [80 01 hash] 91 L value. The answer derives the session keys
// (hash(Z || counter), counter 1 for encryption, 2 for the MAC) and the SSC.
class DhSmCard : public ScSimCard {
public:
    using Bytes = std::vector<std::uint8_t>;

    // How the card keys and protects its side after the exchange.
    struct Session {
        IsoSmCardSide::Scheme scheme;
        std::size_t macKeyLen = 16;
        std::size_t encKeyLen = 16;
        std::string kdfHash = "SHA1";  // OpenSSL digest name
        std::size_t sscLen = 8;        // SSC 00 .. 01
    };

    explicit DhSmCard(const std::string &group);

    const Bytes &p() const { return m_p; }
    const Bytes &q() const { return m_q; }
    const Bytes &g() const { return m_g; }
    const Bytes &publicKey() const { return m_public; }

    void setSession(Session session) { m_session = std::move(session); }
    // A hash the card insists on, sent as 80 01 in its answer (0: none).
    void setReportedHash(int hash) { m_reportedHash = hash; }
    // Answers this value as its public key (and opens no session).
    void setPublicOverride(Bytes y) { m_override = std::move(y); }
    // The next protected command is answered 69 87 and the session forgotten.
    void dropSession() { m_drop = true; }

    // What the card received and agreed on.
    const Bytes &hostPublic() const { return m_hostPublic; }
    int hostHash() const { return m_hostHash; }
    const Bytes &secret() const { return m_z; }
    const Bytes &macKey() const { return m_macKey; }
    const Bytes &encKey() const { return m_encKey; }
    bool sessionOpen() const { return m_side != nullptr; }
    int exchanges() const { return m_exchanges; }
    Bytes file;
    std::vector<Bytes> commands;

    Bytes Atr() const override;
    unsigned long Protocols() const override { return SCSIM_PROTOCOL_T1; }
    void Reset() override;
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) override;

private:
    Bytes agreeOnKeys();
    Bytes secured(const Bytes &apdu);

    std::string m_group;
    PeerKey m_key;
    Bytes m_p, m_q, m_g, m_public;
    Session m_session;
    int m_reportedHash = 0;
    std::optional<Bytes> m_override;
    bool m_drop = false;
    Bytes m_chain;
    Bytes m_hostPublic;
    int m_hostHash = -1;
    Bytes m_z, m_macKey, m_encKey;
    std::unique_ptr<IsoSmCardSide> m_side;
    int m_exchanges = 0;
};

}  // namespace orvalis::test
