#pragma once

// Decryption of XML Encryption elements (xenc:EncryptedData): the reader of
// one element with its recipients, the decryptor of an XML context that puts
// the plaintext in the element's place, and the PublicKey text of an EC key.

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libutils/src/memfile.h"
#include "libx509/dn.h"

class ECPublicKey;
class OVxmlCtx;
struct ORVctx;

// One xenc:EncryptedKey.
struct RecipientEntry {
    // The decoded CipherValue: the transported or wrapped session key.
    std::vector<std::uint8_t> encryptedKey;
    // `issuer` and `serialNumber` name the recipient's certificate.
    bool identified = false;
    DistinguishedName issuer;
    ASNinteger serialNumber;
    // rsaEncryption for key transport, else the AES key wrap.
    ASNobjectId keyAlgorithm;
    // 0 the key manager's default derivation, 3 HKDF.
    int kdf = 0;
    bool keyAgreement = false;
    // Issuer, serial number and subject come from the Recipient certificate.
    bool fromCertificate = false;
    DistinguishedName subject;
};

// The parts of one xenc:EncryptedData; the originator key of a key
// agreement goes to the engine's key manager.
class EncryptedDataReader {
public:
    explicit EncryptedDataReader(ORVctx *engine) : engine(engine) {}
    EncryptedDataReader(const EncryptedDataReader &) = delete;
    EncryptedDataReader &operator=(const EncryptedDataReader &) = delete;

    // 0; EORV_INV_ORV_MSG with one error entry in the report (a decoding
    // error of a key's CipherValue: the decoder's code); EORV_MEM.
    // OrvApiException EORV_API_INV_PAR for a key derivation other than HKDF.
    int read(xmlNodePtr encryptedData);

    ORVctx *engine;
    std::string id;
    ASNobjectId contentAlgorithm;
    // The Base64 text of the CipherValue (IV, then ciphertext).
    MemFile cipherValue;
    std::vector<std::unique_ptr<RecipientEntry>> recipients;

private:
    int readEncryptedKey(xmlNodePtr encryptedKey, RecipientEntry &entry);
    int readAgreementMethod(xmlNodePtr agreementMethod, RecipientEntry &entry);
    int readOriginatorKey(xmlNodePtr ecKeyValue);
    // The error entry "Błąd podczas odbezpieczania wiadomości: " + `text`.
    int formatError(const std::string &text, int code);
};

// The decryption state of an XML context.
class XmlDecryptor {
public:
    explicit XmlDecryptor(OVxmlCtx *ctx) : m_ctx(ctx) {}
    XmlDecryptor(const XmlDecryptor &) = delete;
    XmlDecryptor &operator=(const XmlDecryptor &) = delete;

    // Decrypts `encryptedData` with the user's decryption key and puts its
    // plaintext in its place; `*rootNode` becomes the last node inserted.
    // 0 or a result code; the document is unchanged on failure.
    int decrypt(ORVctx *engine, xmlNodePtr *rootNode, xmlNodePtr encryptedData);

    OVxmlCtx *m_ctx;
};

// The EC key of the `length` octets of a point on the named curve `curve`;
// null for a point off the curve, at infinity or not decodable, or a curve
// without a built-in domain.
std::shared_ptr<ECPublicKey> ecPointOnCurve(const std::uint8_t *point, std::size_t length, const ASNobjectId &curve);

// The Base64 text of the key's uncompressed point, as a dsig11:PublicKey
// carries it. std::runtime_error when the point cannot be exported or is
// not uncompressed.
std::string encodeEcPublicKeyBase64(ECPublicKey &key);
