// The ds:KeyInfo of a new signature and the canonicalisation and signing of
// its ds:SignedInfo.

#include "src/xml/libxmlsignature/xmlsigblocks.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "labasic/lawiped.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "libx509/subpubkeyinfo.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/core/conv_xml.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/kmresults.h"
#include "src/engine/msgprocessctx.h"
#include "src/engine/orvctx.h"
#include "src/engine/signatureproperties.h"
#include "src/misc/messagedigests.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlc14transform.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmlsignature";

// Serves both as the capacity told to the key manager and as the upper bound its returned length
// is checked against.
constexpr std::int32_t kSignatureBufferSize = 0x8000;
// DSA with SHA-256 (XML Signature 1.1).
constexpr char kDsaSha256[] = "http://www.w3.org/2009/xmldsig11#dsa-sha256";


// Appends `text` as character data (no entity references are interpreted).


// A child element under a prefix holding `text`.

// The Base64 of a big-endian integer, one leading zero octet dropped.
std::string integerBase64(ASNinteger &value) {
    const std::uint8_t *octets = value.valueData();
    std::size_t length = value.length > 0 ? static_cast<std::size_t>(value.length) : 0;
    if (!octets || length == 0) throw OrvApiException(EORV_INV_ORV_MSG);
    // DER puts a zero octet before a positive integer whose top bit is set, and ds:CryptoBinary
    // carries no such octet: 00 C1 05 is encoded as C1 05. The length test keeps a lone zero
    // octet, so the value 0 becomes "AA==" and not an empty text.
    if (length > 1 && octets[0] == 0) {
        ++octets;
        --length;
    }
    return xmlBase64Encode(octets, length);
}

void addKeyValue(xmlNodePtr keyInfo, int keyType, SubPubKeyInfo &key) {
    // Tested before any element is created, so a refused key type, ECDSA included, leaves no empty
    // ds:KeyValue behind.
    if (keyType != SIGKEY_RSA && keyType != SIGKEY_DSA) throw OrvApiException(EORV_NOT_IMPL);
    xmlNodePtr keyValue = createChild(keyInfo, xel::KeyValue, xpfx::Ds);
    if (keyType == SIGKEY_RSA) {
        xmlNodePtr rsa = createChild(keyValue, xel::RSAKeyValue, xpfx::Ds);
        addTextChild(rsa, xel::Modulus, xpfx::Ds, integerBase64(key.rsaKey.modulus));
        addTextChild(rsa, xel::Exponent, xpfx::Ds, integerBase64(key.rsaKey.publicExponent));
        return;
    }
    xmlNodePtr dsa = createChild(keyValue, xel::DSAKeyValue, xpfx::Ds);
    // P, Q, G, Y is the sequence the XML Signature schema prescribes, so these calls cannot be
    // reordered.
    addTextChild(dsa, xel::P, xpfx::Ds, integerBase64(key.dsaParameters.p));
    addTextChild(dsa, xel::Q, xpfx::Ds, integerBase64(key.dsaParameters.q));
    addTextChild(dsa, xel::G, xpfx::Ds, integerBase64(key.dsaParameters.g));
    addTextChild(dsa, xel::Y, xpfx::Ds, integerBase64(key.dsaKey));
}

// The key manager's signature results the signature translates; 31 and 36
// both stand for a library not initialised.
constexpr int kSigningResults[] = {
    EKM_BAD_PARAM, EKM_BAD_STATE, EKM_MEM, EKM_WRONG_PIN, EKM_CRYPTO, EKM_TRV_COM, EKM_CRD_COM,
    EKM_CRD_BLOCKED, EKM_PKCS_NOT_INIT, EKM_KEY_NOT_FOUND, EKM_SGN_KEY_PIN_NOT_PRES, EKM_SGN_KEY_PASSWORD,
    EKM_CANCELLED, EKM_KEY_TYPE, EKM_SESSION_LOST, EKM_ZVERA_CANCELLED, EKM_ZVERA_KEY_NOT_FOUND,
    EKM_KEY_SIZE_REFUSED, EKM_SIGN_SESSION_STATUS, EKM_SEAL_RESULT_UNKNOWN, EKM_SIGN_SERVICE,
    EKM_REMOTE_KEY_NOT_FOUND, EKM_SESSION_NOT_FOUND, EKM_SEAL_KEY_ID_NOT_FOUND, EKM_INVALID_AUTH_TOKEN,
    EKM_WRONG_KEY_USAGE_TIME, EKM_KEY_CERT_STATUS, EKM_RATE_LIMIT, EKM_KLOMA_CANCELLED,
    EKM_KLOMA_KEY_NOT_FOUND, EKM_SEAL_EMPTY_SIGNATURE,
};

// The signature value as ds:SignatureValue carries it: RSA as made, DSA
// and ECDSA as fixed-width r||s.
std::vector<std::uint8_t> xmlSignatureValue(const std::uint8_t *value, std::size_t length, int keyType, int hashId,
                                            SubPubKeyInfo *key) {
    if (keyType != SIGKEY_DSA && keyType != SIGKEY_ECDSA) return std::vector<std::uint8_t>(value, value + length);
    int digestLength = 0;
    // The digest length is the fallback width of r and s, so a hash without a known length is
    // refused even when the key would give the width.
    if (!digestToOidAndLen(hashId, nullptr, &digestLength, nullptr) || digestLength <= 0)
        throw OrvApiException(EORV_NOT_IMPL);
    // The width of the key wins over that of the digest: a 384-bit curve signed with SHA-256 needs
    // halves of 48 octets, 96 in all, where the digest length would give 32. The digest length
    // counts only when there is no key or the key does not tell its width.
    const std::size_t orderWidth = key ? signatureHalfWidth(*key, keyType) : 0;
    const std::size_t half = orderWidth != 0 ? orderWidth : static_cast<std::size_t>(digestLength);
    std::vector<std::uint8_t> raw;
    if (!signatureValueDerToRaw(value, length, raw, half)) throw OrvApiException(EORV_NOT_IMPL);
    // r or s longer than the order: no value of this key.
    if (orderWidth != 0 && raw.size() != 2 * half) throw OrvApiException(EORV_NOT_IMPL);
    return raw;
}

}  // namespace

// The hash numbers accepted depend on the key type: 4 and 5 have a URI for RSA and ECDSA but none
// for DSA. signSignedInfo turns null into EORV_NOT_IMPL before anything is signed.
const char *signatureMethodUri(int keyType, int hashId) {
    switch (keyType) {
        case SIGKEY_RSA:
            switch (hashId) {
                case 1: return xuri::RsaSha1;
                case 3: return xuri::RsaSha256;
                case 4: return xuri::RsaSha384;
                case 5: return xuri::RsaSha512;
                default: return nullptr;
            }
        case SIGKEY_DSA:
            switch (hashId) {
                case 1: return xuri::DsaSha1;
                case 3: return kDsaSha256;
                default: return nullptr;
            }
        case SIGKEY_ECDSA:
            switch (hashId) {
                case 1: return xuri::EcdsaSha1;
                case 3: return xuri::EcdsaSha256;
                case 4: return xuri::EcdsaSha384;
                case 5: return xuri::EcdsaSha512;
                default: return nullptr;
            }
        default: return nullptr;
    }
}

// signSignedInfo tests the same numbers again to set up its transform (2 and 9 keep comments, 8
// and 9 are exclusive), so a number added here needs its counterpart there.
const char *canonicalizationMethodUri(int method) {
    switch (method) {
        case 1: return xuri::C14n;
        case 2: return xuri::C14nWithComments;
        case 8: return xuri::ExcC14n;
        case 9: return xuri::ExcC14nWithComments;
        default: return nullptr;
    }
}

std::size_t signatureHalfWidth(SubPubKeyInfo &key, int keyType) {
    if (keyType == SIGKEY_DSA) {
        ASNinteger &q = key.dsaParameters.q;
        return q.length > 0 ? static_cast<std::size_t>(q.significantLength()) : 0;
    }
    if (keyType == SIGKEY_ECDSA) {
        const int bits = key.getKeyBits();
        // Rounded up to whole octets: 521 bits give (521 + 7) / 8 = 66, where plain division would
        // give 65 and cut off the top bit.
        return bits > 0 ? static_cast<std::size_t>((bits + 7) / 8) : 0;
    }
    return 0;
}

int xmlSigningFailureCode(ORVctx *engine, int keyManagerResult) {
    // EKM_PKCS_LIB_INIT is absent from kSigningResults, so it is translated before the table is
    // consulted.
    const int engineResult = keyManagerResult == EKM_PKCS_LIB_INIT ? EORV_PKCS_NOT_INIT
                                                                   : kmEngineResult(keyManagerResult, kSigningResults);
    if (engineResult == kNoEngineResult)
        vididAssertFailed(("key manager signature result " + std::to_string(keyManagerResult)).c_str(), kVididUnit,
                          __LINE__);
    // Otherwise the rejected PIN could be taken from the cache again at the next attempt.
    if (keyManagerResult == EKM_WRONG_PIN) engine->clearPinCache();
    return engineResult;
}

// Fills the ds:KeyInfo element that must already exist below `signature`. The flags are bits and
// can be combined: 1 writes the key value, 2 issuer and serial number, 4 the certificate, 8 a
// security token reference with the certificate. With 6, for example, a single ds:X509Data holds
// the certificate followed by issuer and serial number.
void XmlSigCreator::buildKeyInfo(ORVctx *engine, xmlNodePtr signature, int keyInfoFlags) {
    xmlNodePtr keyInfoNode = findDescendant(signature, xel::KeyInfo);
    VIDID_UNIT_ASSERT_TEXT(keyInfoNode != nullptr, "keyInfoNode != NULL");
    if (keyInfoFlags == 0) {
        // xmlFreeNode does not detach the node from its tree, so without the unlink the parent
        // would keep a pointer to freed memory.
        xmlUnlinkNode(keyInfoNode);
        xmlFreeNode(keyInfoNode);
        return;
    }
    // The Id goes into a member and so outlives this call. When the flags are 0 the function has
    // already returned and the member keeps its former value.
    m_ctx->newId("Key_", m_keyInfoId);
    setAttribute(keyInfoNode, "Id", m_keyInfoId);
    // Has to succeed before engine->userCertificate is dereferenced below.
    if (const int rc = engine->copyUserCertificate()) throw OrvApiException(rc);
    SignedCertificate &certificate = *engine->userCertificate;
    std::vector<std::uint8_t> der;
    if (certificate.encode(der) <= 0 || der.empty()) throw OrvApiException(EORV_MEM);
    const std::string certificateBase64 = xmlBase64Encode(der.data(), der.size());

    // The key type comes from the key manager but the key from the user certificate, so both must
    // belong to the same key. Any type other than RSA or DSA ends in EORV_NOT_IMPL.
    if (keyInfoFlags & 1)
        addKeyValue(keyInfoNode, engine->keyManager.getSigningKeyType(),
                    certificate.tbsCertificate.subjectPublicKeyInfo);
    if (keyInfoFlags & 8) {
        xmlNodePtr reference = createChild(keyInfoNode, xel::SecurityTokenReference, xpfx::Wsse);
        xmlNodePtr identifier = addTextChild(reference, xel::KeyIdentifier, xpfx::Wsse, certificateBase64);
        setAttribute(identifier, "EncodingType", xuri::WssBase64Binary);
        setAttribute(identifier, "ValueType", xuri::WssX509v3);
    }
    // One ds:X509Data is shared by both flags, so the issuer and serial number stand beside the
    // certificate they describe.
    if (keyInfoFlags & (4 | 2)) {
        xmlNodePtr data = createChild(keyInfoNode, xel::X509Data, xpfx::Ds);
        if (keyInfoFlags & 4) addTextChild(data, xel::X509Certificate, xpfx::Ds, certificateBase64);
        if (keyInfoFlags & 2) {
            std::string issuer;
            std::string serial;
            distinguishedNameToString(&certificate.tbsCertificate.issuer, issuer);
            // The schema types ds:X509SerialNumber as an integer, hence decimal text and not
            // Base64 as for the key numbers.
            integerToDecimal(&certificate.tbsCertificate.serialNumber, serial);
            xmlNodePtr issuerSerial = createChild(data, xel::X509IssuerSerial, xpfx::Ds);
            addTextChild(issuerSerial, xel::X509IssuerName, xpfx::Ds, issuer);
            addTextChild(issuerSerial, xel::X509SerialNumber, xpfx::Ds, serial);
        }
    }
}

// Completes ds:SignedInfo, canonicalises it, has the key manager sign the result and writes the
// ds:SignatureValue. The order matters: whatever changes ds:SignedInfo or its descendants must
// come before transformNode, because the canonical octets are what the signature covers. A later
// change there would make the signature fail at verification.
void XmlSigCreator::signSignedInfo(ORVctx *engine, xmlNodePtr signature, int hashId) {
    xmlNodePtr signedInfo = findDescendant(signature, xel::SignedInfo);
    xmlNodePtr c14nMethod = findDescendant(signature, xel::CanonicalizationMethod);
    xmlNodePtr signatureValue = findDescendant(signature, xel::SignatureValue);
    xmlNodePtr signatureMethod = findDescendant(signature, xel::SignatureMethod);
    VIDID_UNIT_ASSERT_TEXT(signedInfo && c14nMethod && signatureValue && signatureMethod, "0");

    std::string id;
    m_ctx->newId("SgnVal_", id);
    setAttribute(signatureValue, "Id", id);
    m_ctx->newId("SgnInfo_", id);
    // This Id lies on ds:SignedInfo itself and is therefore part of the signed octets, unlike the
    // one of ds:SignatureValue.
    setAttribute(signedInfo, "Id", id);

    KeyManager &keyManager = engine->keyManager;
    const int keyType = keyManager.getSigningKeyType();
    const char *methodUri = signatureMethodUri(keyType, hashId);
    if (!methodUri) throw OrvApiException(EORV_NOT_IMPL);
    setAttribute(signatureMethod, "Algorithm", methodUri);

    const char *c14nUri = canonicalizationMethodUri(m_c14nMethod);
    // An unknown key type or hash is an ordinary refusal above, but an unknown m_c14nMethod counts
    // as a programming error.
    VIDID_UNIT_ASSERT_TEXT(c14nUri != nullptr, "0");
    setAttribute(c14nMethod, "Algorithm", c14nUri);
    const bool exclusive = m_c14nMethod == 8 || m_c14nMethod == 9;
    XmlC14DocTransform c14n(m_c14nMethod == 2 || m_c14nMethod == 9, true, exclusive, false);
    // The prefixes go to the transform and into the document alike, since a verifier reads
    // PrefixList to reproduce the same octets. The prefixes "ds" and "xs" become "ds xs".
    // Inclusive methods have no such list and skip this.
    if (exclusive && !m_inclusivePrefixes.empty()) {
        c14n.inclusivePrefixes = m_inclusivePrefixes;
        std::string prefixList;
        for (const std::string &prefix : m_inclusivePrefixes) prefixList += (prefixList.empty() ? "" : " ") + prefix;
        setAttribute(createChild(c14nMethod, xel::InclusiveNamespaces, xpfx::Ec), "PrefixList", prefixList);
    }
    try {
        c14n.transformNode(signedInfo);
    } catch (const OrvApiException &) {
        engine->report.entry(ReportEntryTag::error())
            << "Błąd wykonania podpisu: błąd wykonania transformacji dla elementu ds:SignedInfo";
        throw;
    }
    // Copied into the member because the transform and its output end with this function, while
    // the octets are needed for the digest and, on a Tirva device, for the signing state.
    m_signedInfoC14n.assign(reinterpret_cast<const char *>(c14n.outputData()),
                            static_cast<std::size_t>(c14n.outputLength()));

    std::vector<std::uint8_t> buffer(kSignatureBufferSize);
    // Declared after the buffer and so destroyed before it, which means the buffer still exists
    // when it is wiped, also when an exception leaves the function.
    LaWipeGuard wipe(buffer);
    MsgProcessCtx state;
    // The digest is handed on for every device: the key manager refuses an
    // empty one, and the Tirva device signs the canonical bytes itself.
    const std::vector<std::uint8_t> digest = digestOf(hashId, m_signedInfoC14n.data(), m_signedInfoC14n.size());
    if (engine->cfgManager.getDevType() == KDEV_TIRVA) {
        state.signedAttributes.Clear();
        VIDID_UNIT_ASSERT(state.signedAttributes.Write(static_cast<std::int32_t>(m_signedInfoC14n.size()),
                                                       m_signedInfoC14n.data()) == 0);
        // Writing leaves the position behind the last octet; rewound so that reading starts with
        // the first.
        state.signedAttributes.Seek(0);
        state.isAttributesToSign = 1;
    }
    // In and out: the capacity of the buffer before the call, the length of the signature after
    // it.
    std::int32_t length = kSignatureBufferSize;
    const int rc = keyManager.createMsgSignature(&state, digest.data(), static_cast<std::int32_t>(digest.size()),
                                                 buffer.data(), &length, hashId, nullptr);
    if (rc != 0) throw OrvApiException(xmlSigningFailureCode(engine, rc));
    // Checked before the buffer is read with this length; zero or more than the capacity must not
    // reach xmlSignatureValue.
    VIDID_UNIT_ASSERT(length > 0 && length <= kSignatureBufferSize);
    // May be null. A DSA or ECDSA value is then split by the digest length, and the check against
    // the group order does not take place.
    SignedCertificate *certificate = keyManager.sgnCert.get();
    const std::vector<std::uint8_t> value =
        xmlSignatureValue(buffer.data(), static_cast<std::size_t>(length), keyType, hashId,
                          certificate ? &certificate->tbsCertificate.subjectPublicKeyInfo : nullptr);
    // ds:SignatureValue lies outside ds:SignedInfo, so adding its text last leaves the signed
    // octets as they were.
    addText(signatureValue, xmlBase64Encode(value.data(), value.size()));
}
