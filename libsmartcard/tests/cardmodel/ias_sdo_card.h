#pragma once

#include "libsmartcard/tests/cardmodel/card_rsa.h"
#include "libsmartcard/tests/cardmodel/ias_card.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace orvalis::test {

// The IAS-ECC card model with its security data objects: PINs, symmetric
// key sets, RSA and elliptic-curve keys, DH parameters and security
// environments, addressed by their three-byte tag (BF, class, reference).
// PUT DATA 00 DB 3F FF (CLA 10 chains) creates an SDO with its header part
// A0 (6A89 when it exists), adds or replaces components of its parts, or
// deletes it (an empty value; 6A88 when absent); GET DATA 00 CB 3F FF
// answers the parts or components a header list asks for (never the secret
// parts of PINs and private keys), longer answers by 61xx; PUT DATA 00 DA
// 01 00 / 02 00 keeps the two reference tables. VERIFY, CHANGE REFERENCE
// DATA and RESET RETRY COUNTER work on the PIN SDOs (the unblocking
// condition taken from the PIN's access rules). Keys are generated (00 47)
// and used after MANAGE SECURITY ENVIRONMENT 41 B6 / B8: INTERNAL
// AUTHENTICATE signs with RSA, PSO DECIPHER deciphers (PKCS#1 v1.5 for
// algorithm 1A, raw for 0B; for 0B with an EC key ECDH, answering the
// shared x coordinate), PSO COMPUTE DIGITAL SIGNATURE signs with ECDSA
// (r || s), all in OpenSSL. Everything else is the IasCard's.
class IasSdoCard : public IasCard {
public:
    // One data object of a part, as written.
    struct Component {
        std::uint32_t tag = 0;
        Bytes value;
    };
    // An SDO: its parts (A0, the class's data tag) in the order written,
    // each a list of components.
    struct Sdo {
        std::vector<std::pair<std::uint32_t, std::vector<Component>>> parts;
        int triesLeft = 0;
        bool verified = false;
    };

    explicit IasSdoCard(Bytes atr = kAtr);

    // Secret values that travel encrypted while the card is personalised
    // (PIN values, private-key components): the function turns the
    // cryptogram into the plaintext; none: they travel in plain.
    void setSecretDecryption(std::function<Bytes(const Bytes &)> decrypt) { m_decrypt = std::move(decrypt); }

    // What a test looks at.
    const Sdo *sdo(std::uint32_t tag) const;
    // The value of a component of a part; none when absent.
    std::optional<Bytes> component(std::uint32_t tag, std::uint32_t part, std::uint32_t componentTag) const;
    // The components of a part in order; empty when absent.
    std::vector<Component> part(std::uint32_t tag, std::uint32_t partTag) const;
    // The components of a part encoded one after another (what GET DATA answers in it).
    Bytes encodedPart(std::uint32_t tag, std::uint32_t partTag) const;
    std::vector<std::uint32_t> tags() const;
    // Table 1 or 2 as last written (empty before).
    const Bytes &referenceTable(int number) const { return m_tables[number == 1 ? 0 : 1]; }
    // The RSA key of a reference (CRT form) as generated or imported.
    RsaKeyParts rsaKey(std::uint8_t ref) const;
    // The private scalar of an elliptic-curve key (empty when none).
    Bytes ecPrivateKey(std::uint8_t ref) const;
    int sdoTriesLeft(std::uint8_t ref) const;

    void Reset() override;

private:
    struct Environment {
        std::uint8_t algorithm = 0;
        std::uint8_t keyRef = 0;
    };

    // The applet's commands this model takes (none for the IasCard's).
    std::optional<Reply> handle(const Apdu &command);
    Reply putSdo(const Bytes &data);
    // `fromHost`: secret components arrive as the host sent them (see setSecretDecryption).
    Reply writeParts(std::uint32_t tag, const Bytes &body, bool fromHost = true);
    Reply getSdo(const Apdu &command);
    // An answer longer than the command's Le: its first part, the rest by GET RESPONSE.
    Reply answer(Bytes data, const Apdu &command);
    Reply getResponse(const Apdu &command);
    Reply putTable(const Apdu &command);
    Reply verify(const Apdu &command);
    Reply changeReferenceData(const Apdu &command);
    Reply resetRetryCounter(const Apdu &command);
    Sdo *pin(std::uint8_t ref);
    // The secret components of a part as they arrived (decrypted, their padding taken off).
    void takeSecrets(std::uint32_t tag, std::uint32_t partTag, std::vector<Component> &components) const;
    // A chained command's data so far; false while the chain goes on.
    bool chained(const Apdu &command, Bytes &data);
    // Keys and cryptography (ias_sdo_card_crypto.cpp).
    Reply generate(const Apdu &command);
    Reply generateRsa(std::uint8_t ref);
    Reply generateEc(std::uint8_t ref);
    Reply manageEnvironment(const Apdu &command);
    Reply internalAuthenticate(const Apdu &command);
    Reply decipher(const Bytes &data);
    // ECDH with the environment's EC key: the x coordinate of the shared point.
    Reply agreeKey(const Bytes &peerPoint);
    Reply computeSignature(const Apdu &command);

    std::map<std::uint32_t, Sdo> m_sdos;
    Bytes m_tables[2];
    std::map<std::uint8_t, Bytes> m_ecPrivate;  // by reference (low seven bits)
    std::function<Bytes(const Bytes &)> m_decrypt;

    // Volatile state.
    std::optional<Environment> m_signature;
    std::optional<Environment> m_decipherment;
    std::uint8_t m_chainIns = 0;
    Bytes m_chainData;
    Bytes m_pendingAnswer;
};

}  // namespace orvalis::test
