// The reader of one xenc:EncryptedData: content algorithm, recipients with
// their keys and identification, the originator key of a key agreement.

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "libasn/asnoids.h"
#include "libx509/certificate.h"
#include "libx509/ecpubkey.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlencryption.h"
#include "src/xml/libxmlsignature/xmlissuerserial.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"

namespace {

constexpr char kFormatError[] = "Błąd podczas odbezpieczania wiadomości: ";
// Used by readOriginatorKey alone, which appends its reason directly; each reason text therefore
// begins with a space.
constexpr char kKeyError[] = "Odszyfrowanie klucza sesyjnego nie powiodło się";
constexpr char kNoEncryptionMethod[] = "błędny format XML (brak elementu xenc:EncryptionMethod)";
constexpr char kNoAlgorithm[] = "błędny format XML (element xenc:EncryptionMethod brak atrybutu Algorithm)";
constexpr char kNoCipherData[] = "błędny format XML (brak elementu xenc:CipherData)";
constexpr char kNoCipherValue[] = "błędny format XML (brak elementu xenc:CipherValue)";
// Serves two cases: a CipherValue without text, and a recipient's CipherValue that fails to decode
// in readEncryptedKey.
constexpr char kEmptyCipherValue[] = "błędny format XML (element xenc:CipherData)";

struct UriAlgorithm {
    const char *uri;
    const ASNobjectId *oid;
};

// The comparison is exact, and null means an unknown algorithm, which read() turns into a format
// error. An algorithm added here must also be known to bcOidToParameters with a block size that
// fits the context's iv, because decryptContent asserts both.
const ASNobjectId *contentAlgorithmOf(const std::string &uri) {
    static const UriAlgorithm table[] = {{xuri::TripleDesCbc, &oids::des_ede3_cbc},
                                         {xuri::Aes128Cbc, &oids::id_aes128_CBC},
                                         {xuri::Aes192Cbc, &oids::id_aes192_CBC},
                                         {xuri::Aes256Cbc, &oids::id_aes256_CBC}};
    for (const UriAlgorithm &row : table)
        if (uri == row.uri) return row.oid;
    return nullptr;
}

// A match does more than name the wrap: readEncryptedKey takes it as the sign of a key agreement,
// since key transport has its own URI there.
const ASNobjectId *keyWrapOf(const std::string &uri) {
    static const UriAlgorithm table[] = {{xuri::KwAes128, &oids::id_aes128_wrap},
                                         {xuri::KwAes192, &oids::id_aes192_wrap},
                                         {xuri::KwAes256, &oids::id_aes256_wrap}};
    for (const UriAlgorithm &row : table)
        if (uri == row.uri) return row.oid;
    return nullptr;
}

// Tells an absent attribute from an empty one. An element with an empty Algorithm passes this
// check and is left to the table lookup.
bool hasAttribute(xmlNodePtr element, const char *name) { return xmlHasProp(element, xmlChars(name)) != nullptr; }

// The element's text content; empty when it has none.
std::string contentText(xmlNodePtr node) {
    // libxml2 joins the text of all descendants into a newly allocated string, which the caller
    // must release with xmlFree. For a null node it returns null, so a missing child ends up as
    // empty text.
    xmlChar *content = xmlNodeGetContent(node);
    if (!content) return {};
    std::string text(reinterpret_cast<const char *>(content));
    xmlFree(content);
    return text;
}

// The text of a CipherData's CipherValue into `text`: 0, or the table's text.
const char *cipherValueText(xmlNodePtr cipherData, std::string &text) {
    if (!isElement(cipherData, xel::CipherData, xns::Xenc)) return kNoCipherData;
    // Only the first child element counts. A CipherData that holds a CipherReference instead is
    // refused, so no ciphertext is fetched from elsewhere.
    xmlNodePtr value = firstChildElement(cipherData);
    if (!isElement(value, xel::CipherValue, xns::Xenc)) return kNoCipherValue;
    text = contentText(value);
    // Only a wholly empty text is refused here; text of blanks or malformed Base64 passes and is
    // left to whoever decodes it.
    return text.empty() ? kEmptyCipherValue : nullptr;
}

// Base64 of `text` into `out`; OrvApiException when nothing comes out.
void decodeBase64(const std::string &text, std::vector<std::uint8_t> &out) {
    XmlB64MemoryTransform decoder(true);
    decoder.transformData(reinterpret_cast<const std::uint8_t *>(text.c_str()), 0);
    const std::uint8_t *data = decoder.outputData();
    // The octets are copied because the decoder and its output end with this function.
    out.assign(data, data + decoder.outputLength());
}

// An X509Data's X509IssuerSerial into the entry; one that does not read
// leaves the entry unidentified.
void readIssuerSerial(xmlNodePtr x509Data, RecipientEntry &entry) {
    xmlNodePtr issuerSerial = findChildElement(x509Data, xel::X509IssuerSerial, xns::Ds);
    if (!issuerSerial) return;
    // The result is assigned, not combined with the earlier value. With several X509Data elements
    // the last one that has an X509IssuerSerial decides, even over an identification made from the
    // Recipient certificate.
    entry.identified = readXadesIssuerSerial(issuerSerial, entry.issuer, entry.serialNumber);
}

// The Recipient attribute as a DER certificate names the recipient.
void readRecipientCertificate(xmlNodePtr encryptedKey, RecipientEntry &entry) {
    if (!hasAttribute(encryptedKey, "Recipient")) return;
    const std::string text = attributeText(encryptedKey, "Recipient");
    SignedCertificate certificate;
    // Recipient is an optional hint in XML Encryption, so a value that does not read as a
    // certificate is no error. The entry stays as it was and an X509IssuerSerial can still
    // identify it.
    if (text.empty() ||
        certificate.readFrom(reinterpret_cast<const std::uint8_t *>(text.data()), static_cast<int>(text.size()), 0) <=
            0)
        return;
    TBSCertificate &tbs = certificate.tbsCertificate;
    entry.issuer = tbs.issuer;
    entry.serialNumber.copyFrom(tbs.serialNumber);
    entry.subject = tbs.subject;
    entry.identified = true;
    entry.fromCertificate = true;
    // The certificate's key type replaces the flag set from the Algorithm URI, while keyAlgorithm
    // keeps its value. decryptSessionKey branches on this flag.
    entry.keyAgreement = tbs.subjectPublicKeyInfo.algorithm.algorithm == oids::id_ecPublicKey;
}

}  // namespace

// Returns the code it was given, so that a caller can report and leave in one statement.
int EncryptedDataReader::formatError(const std::string &text, int code) {
    engine->report.entry(ReportEntryTag::error()) << kFormatError + text;
    return code;
}

// Walks the children in a fixed order: EncryptionMethod, KeyInfo, CipherData. Recipients are
// appended and never cleared, so a reader serves one element; XmlDecryptor::decrypt makes a new
// one for each call.
int EncryptedDataReader::read(xmlNodePtr encryptedData) {
    try {
        registerIds(encryptedData, XML_ID_ATTRIBUTES);
        if (hasAttribute(encryptedData, "Id")) id = attributeText(encryptedData, "Id");

        xmlNodePtr method = firstChildElement(encryptedData);
        if (!isElement(method, xel::EncryptionMethod, xns::Xenc)) return formatError(kNoEncryptionMethod, EORV_INV_ORV_MSG);
        if (!hasAttribute(method, "Algorithm")) return formatError(kNoAlgorithm, EORV_INV_ORV_MSG);
        const ASNobjectId *algorithm = contentAlgorithmOf(attributeText(method, "Algorithm"));
        if (!algorithm)
            return formatError("błędny format XML (element xenc:EncryptionMethod atrybut Algorithm: nieznany algorytm "
                               "szyfrowania symetrycznego)",
                               EORV_INV_ORV_MSG);
        contentAlgorithm = *algorithm;

        xmlNodePtr keyInfo = nextElement(method);
        if (!isElement(keyInfo, xel::KeyInfo, xns::Ds))
            return formatError("błędny format XML (brak elementu ds:KeyInfo)", EORV_INV_ORV_MSG);
        // Other children of KeyInfo, such as a KeyName, are skipped without an error.
        for (xmlNodePtr child = firstChildElement(keyInfo); child; child = nextElement(child)) {
            if (!isElement(child, xel::EncryptedKey, xns::Xenc)) continue;
            auto entry = std::make_unique<RecipientEntry>();
            // One malformed key ends the reading of the whole element, even if another recipient
            // is the user.
            if (const int result = readEncryptedKey(child, *entry); result != 0) return result;
            recipients.push_back(std::move(entry));
        }
        // XmlDecryptor::decrypt asserts that there is at least one recipient after a successful
        // read.
        if (recipients.empty())
            return formatError("błędny format XML (brak elementu xenc:EncryptedKey)", EORV_INV_ORV_MSG);

        std::string text;
        xmlNodePtr cipherData = nextElement(keyInfo);
        if (!cipherData) return formatError(kNoCipherData, EORV_INV_ORV_MSG);
        if (const char *failure = cipherValueText(cipherData, text)) return formatError(failure, EORV_INV_ORV_MSG);
        // The text is stored undecoded. decryptContent decodes it as a stream and takes the first
        // block as the IV, 16 octets for AES, so bad Base64 in the content shows up there and not
        // here.
        if (cipherValue.Write(static_cast<std::int32_t>(text.size()), text.data()) != 0) return EORV_MEM;
        cipherValue.Seek(0);
        return 0;
    } catch (const std::bad_alloc &) {
        // Running out of memory gives a code without a report entry. An OrvApiException is not
        // caught here and passes on to XmlDecryptor::decrypt.
        return EORV_MEM;
    }
}

int EncryptedDataReader::readEncryptedKey(xmlNodePtr encryptedKey, RecipientEntry &entry) {
    xmlNodePtr method = firstChildElement(encryptedKey);
    if (!isElement(method, xel::EncryptionMethod, xns::Xenc)) return formatError(kNoEncryptionMethod, EORV_INV_ORV_MSG);
    if (!hasAttribute(method, "Algorithm")) return formatError(kNoAlgorithm, EORV_INV_ORV_MSG);
    const std::string uri = attributeText(method, "Algorithm");
    // Key transport has this single URI. Any other one outside the key wrap table, RSA-OAEP
    // included, ends in the unknown algorithm error below.
    if (uri == xuri::Rsa15) {
        entry.keyAlgorithm = oids::rsaEncryption;
        entry.keyAgreement = false;
    } else if (const ASNobjectId *wrap = keyWrapOf(uri)) {
        entry.keyAlgorithm = *wrap;
        entry.keyAgreement = true;
    } else {
        return formatError("błędny format XML (element xenc:EncryptionMethod atrybut Algorithm: nieznany algorytm "
                           "szyfrowania asymetrycznego): " +
                               uri,
                           EORV_INV_ORV_MSG);
    }

    xmlNodePtr next = nextElement(method);
    if (!next) return formatError("błędny format XML (błędna składnia elementu xenc:EncryptedKey)", EORV_INV_ORV_MSG);
    // Must come after the method is read, because it can replace keyAgreement, and before KeyInfo,
    // whose issuer and serial number take precedence.
    readRecipientCertificate(encryptedKey, entry);
    if (isElement(next, xel::KeyInfo, xns::Ds)) {
        for (xmlNodePtr child = firstChildElement(next); child; child = nextElement(child)) {
            if (isElement(child, xel::AgreementMethod, xns::Xenc)) {
                if (const int result = readAgreementMethod(child, entry); result != 0) return result;
            } else if (isElement(child, xel::X509Data, xns::Ds)) {
                readIssuerSerial(child, entry);
            }
        }
        // KeyInfo is optional. Without it the element right after EncryptionMethod is already
        // expected to be the CipherData.
        next = nextElement(next);
    }

    std::string text;
    if (const char *failure = cipherValueText(next, text)) return formatError(failure, EORV_INV_ORV_MSG);
    try {
        decodeBase64(text, entry.encryptedKey);
    } catch (const OrvApiException &e) {
        // The decoder's own code is kept, so this failure can return something other than
        // EORV_INV_ORV_MSG.
        return formatError(kEmptyCipherValue, e.code);
    }
    return 0;
}

int EncryptedDataReader::readAgreementMethod(xmlNodePtr agreementMethod, RecipientEntry &entry) {
    for (xmlNodePtr child = firstChildElement(agreementMethod); child; child = nextElement(child)) {
        if (isElement(child, xel::OriginatorKeyInfo, xns::Xenc)) {
            for (xmlNodePtr part = firstChildElement(child); part; part = nextElement(part)) {
                if (isElement(part, xel::X509Data, xns::Ds)) {
                    readIssuerSerial(part, entry);
                } else if (isElement(part, xel::KeyValue, xns::Ds)) {
                    xmlNodePtr ecKeyValue = findChildElement(part, xel::ECKeyValue, xns::Dsig11);
                    // A KeyValue of another key type is passed over.
                    if (!ecKeyValue) continue;
                    if (const int result = readOriginatorKey(ecKeyValue); result != 0) return result;
                }
            }
        } else if (isElement(child, xel::KeyDerivationMethod, xns::Xenc11)) {
            const std::string uri = attributeText(child, "Algorithm");
            // An empty URI leaves kdf at 0, the default derivation. Any other method throws, and
            // XmlDecryptor::decrypt returns the exception's code.
            if (uri == xuri::Hkdf)
                entry.kdf = 3;
            else if (!uri.empty())
                throw OrvApiException(EORV_API_INV_PAR, "Nieobsługiwany algorytm KDF");
        }
    }
    return 0;
}

// The originator's point must be an uncompressed point of its named curve;
// a point that is not (or the point at infinity) ends the decryption.
int EncryptedDataReader::readOriginatorKey(xmlNodePtr ecKeyValue) {
    std::string curve = attributeText(findChildElement(ecKeyValue, xel::NamedCurve, xns::Dsig11), "URI");
    // Turns urn:oid:1.2.840.10045.3.1.7 into 1.2.840.10045.3.1.7; the prefix is 8 characters long.
    // A value without it is used as it stands.
    if (curve.rfind("urn:oid:", 0) == 0) curve.erase(0, 8);
    std::vector<std::uint8_t> point;
    try {
        decodeBase64(contentText(findChildElement(ecKeyValue, xel::PublicKey, xns::Dsig11)), point);
    } catch (const OrvApiException &) {
        // A failed decoding counts as an empty point, which the size check below refuses.
        point.clear();
    }
    const auto keyError = [this](const char *reason) {
        engine->report.entry(ReportEntryTag::error()) << std::string(kKeyError) + reason;
    };
    // The point at infinity (one octet 0) is refused with the malformed ones.
    if (!point.empty() && point[0] != 4 && point != std::vector<std::uint8_t>{0}) {
        keyError(" Klucz powinien być w formacie nieskompresowanym");
        return 0;
    }
    ASNobjectId curveId;
    const bool named = !curve.empty() && curveId.set(curve.c_str()) == 1;
    // Without a usable curve name an empty key stands in, so that a null key means one thing only:
    // the point was refused on its named curve.
    std::shared_ptr<ECPublicKey> key =
        named ? ecPointOnCurve(point.data(), point.size(), curveId) : std::make_shared<ECPublicKey>();
    if (!key || point.size() < 2) {
        keyError(" Klucz publiczny ECDSA zapisany w nieprawidłowym formacie");
        return EORV_INV_ORV_MSG;
    }
    if (!named) {
        keyError(" nazwa krzywej w nieprawidłowym formacie");
        return 0;
    }
    // Reached only with a point that loaded on its named curve. OriginatorKeySlot clears this
    // field before the element is read and again when its decryption ends; agreementFitsOwnKey
    // tests the key against the user's curve in between.
    engine->keyManager.peerEcPublicKey = key;
    return 0;
}

// Also called by agreementFitsOwnKey with the user's own curve, to see whether the originator's
// point lies on it.
std::shared_ptr<ECPublicKey> ecPointOnCurve(const std::uint8_t *point, std::size_t length, const ASNobjectId &curve) {
    auto key = std::make_shared<ECPublicKey>();
    ECDomainParameters domain(0x30);
    domain.namedCurve = curve;
    // The choice points at the domain's own member, which is why namedCurve is filled in first.
    domain.setChosen(&domain.namedCurve);
    // loadPoint comes last because it works on the octets and the curve set before it. The three
    // calls signal success differently: 1, true and 0. An uncompressed P-256 point has 65 octets,
    // 1 + 32 + 32, while the point at infinity has one and fails the length test.
    if (length < 2 || key->setBits(point, static_cast<int>(length), 0) != 1 || !key->setDomain(domain) ||
        key->loadPoint() != 0)
        return nullptr;
    return key;
}
