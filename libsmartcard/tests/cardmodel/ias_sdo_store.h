#pragma once

#include "libsmartcard/tests/cardmodel/card_rsa.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace orvalis::test {

// The security data objects of the IAS-ECC card model: PINs, symmetric key
// sets, RSA and elliptic-curve keys, DH parameters and security
// environments, addressed by their three-byte tag (BF, class, reference).
// PUT DATA 00 DB 3F FF (CLA 10 chains) creates an SDO with its header part
// A0 (6A89 when it exists), adds or replaces components of its parts, or
// deletes it (an empty value; 6A88 when absent); GET DATA 00 CB 3F FF
// answers the part or the components a header list asks for (not the
// secret parts of PINs and private keys); PUT DATA 00 DA 01 00 / 02 00 keeps
// the two reference tables. The PIN commands work on the PIN SDOs; keys are
// generated (00 47), used after MANAGE SECURITY ENVIRONMENT (INTERNAL
// AUTHENTICATE for RSA signatures, PSO DECIPHER, PSO COMPUTE DIGITAL
// SIGNATURE for ECDSA) and agreed (MSE SET A6 with the host's DH key, the
// card's key read by GET DATA 4D 04 A6 02 91 00), all in OpenSSL.
class IasSdoStore {
public:
    using Bytes = std::vector<std::uint8_t>;

    // A plain command as the applet sees it (secure messaging removed).
    struct Apdu {
        std::uint8_t cla = 0, ins = 0, p1 = 0, p2 = 0;
        Bytes data;
        bool hasLe = false;
        std::size_t le = 0;
    };
    struct Reply {
        Bytes data;
        std::uint16_t sw = 0x9000;
    };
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

    IasSdoStore();

    // The applet's answer to a command of its own (PUT DATA, GET DATA,
    // VERIFY, CHANGE REFERENCE DATA, RESET RETRY COUNTER, MSE, PSO,
    // INTERNAL AUTHENTICATE, GENERATE ASYMMETRIC KEY PAIR); none for others.
    std::optional<Reply> handle(const Apdu &command);
    // Volatile state (PIN verification, the environment set) as after a reset.
    void reset();

    // Secret values that travel encrypted while the card is being
    // personalised (PIN values, private-key components): the function turns
    // the cryptogram into the plaintext; none: they travel in plain.
    void setSecretDecryption(std::function<Bytes(const Bytes &)> decrypt) { m_decrypt = std::move(decrypt); }
    // Answers a command in place of the applet when it returns a reply.
    void setInterceptor(std::function<std::optional<Reply>(const Apdu &)> hook) { m_interceptor = std::move(hook); }

    // What a test looks at.
    const Sdo *sdo(std::uint32_t tag) const;
    // The value of a component of a part; none when absent.
    std::optional<Bytes> component(std::uint32_t tag, std::uint32_t part, std::uint32_t componentTag) const;
    // The components of a part in order; empty when absent.
    std::vector<Component> part(std::uint32_t tag, std::uint32_t partTag) const;
    std::vector<std::uint32_t> tags() const;
    // Table 1 or 2 as last written (empty before).
    const Bytes &referenceTable(int number) const { return m_tables[number == 1 ? 0 : 1]; }
    // The RSA key of a reference (CRT form) as generated or imported.
    RsaKeyParts rsaKey(std::uint8_t ref) const;
    // The private scalar of an elliptic-curve key (empty when none).
    Bytes ecPrivateKey(std::uint8_t ref) const;
    // The last agreed DH secret Z and the card's public key of it.
    const Bytes &agreedSecret() const { return m_agreed; }
    const Bytes &cardDhPublic() const { return m_cardDhPublic; }
    // The algorithm of that agreement (1B: KDF with SHA-1, 9B: SHA-256).
    std::uint8_t agreedAlgorithm() const { return m_agreedAlgorithm; }
    // Every command the applet processed.
    const std::vector<Apdu> &received() const { return m_received; }

private:
    struct Environment {
        std::uint8_t templateTag = 0;
        std::uint8_t algorithm = 0;
        std::uint8_t keyRef = 0;
    };

    Reply putSdo(const Bytes &data);
    // `fromHost`: secret components arrive as the host sent them (see setSecretDecryption).
    Reply writeParts(std::uint32_t tag, const Bytes &body, bool fromHost = true);
    Reply getSdo(const Bytes &headerList);
    Reply putTable(const Apdu &command);
    Reply verify(const Apdu &command);
    Reply changeReferenceData(const Apdu &command);
    Reply resetRetryCounter(const Apdu &command);
    Sdo *pin(std::uint8_t ref);
    // The secret components of a part after they arrived (decrypted, their padding taken off).
    void takeSecrets(std::uint32_t tag, std::uint32_t partTag, std::vector<Component> &components) const;
    // Keys and cryptography (ias_sdo_crypto.cpp).
    Reply generate(const Apdu &command);
    Reply generateRsa(std::uint8_t ref);
    Reply generateEc(std::uint8_t ref);
    Reply manageEnvironment(const Apdu &command);
    Reply agreeKey(std::uint8_t keyRef, std::uint8_t algorithm, const Bytes &hostPublic);
    Reply internalAuthenticate(const Apdu &command);
    Reply decipher(const Apdu &command, const Bytes &data);
    Reply computeSignature(const Apdu &command);
    // A chained command's data so far; false while the chain goes on.
    bool chained(const Apdu &command, Bytes &data);

    std::map<std::uint32_t, Sdo> m_sdos;
    Bytes m_tables[2];
    std::function<Bytes(const Bytes &)> m_decrypt;
    std::function<std::optional<Reply>(const Apdu &)> m_interceptor;
    std::vector<Apdu> m_received;
    std::map<std::uint8_t, Bytes> m_ecPrivate;  // by reference (low seven bits)
    Bytes m_agreed;
    Bytes m_cardDhPublic;
    std::uint8_t m_agreedAlgorithm = 0;

    // Volatile state.
    std::optional<Environment> m_signature;
    std::optional<Environment> m_decipherment;
    std::uint8_t m_chainIns = 0;
    Bytes m_chainData;
};

// BER-TLV of the card model, independent of the driver's: a tag of up to
// three bytes and its value.
namespace iastlv {

using Bytes = IasSdoStore::Bytes;

struct Object {
    std::uint32_t tag = 0;
    std::size_t headerLength = 0;
    Bytes value;
};
// The objects of `data` in order; none when it does not parse.
std::optional<std::vector<Object>> parse(const Bytes &data);
Bytes encode(std::uint32_t tag, const Bytes &value);
Bytes cat(Bytes a, const Bytes &b);

}  // namespace iastlv

}  // namespace orvalis::test
