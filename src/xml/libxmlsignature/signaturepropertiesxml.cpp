/*
 * Presents a parsed XML signature to the verifier and turns its signed properties into text.
 * SignaturePropertiesXml keeps little data itself: its getters read from the parser it owns, so
 * the pointers and references they return live no longer than the properties object. The signed
 * properties sit in a SignedAttributesXml inside that parser, at most one per type code and
 * ordered by that code. Ask hasSigningTime() before getSigningTime(), since a missing record
 * breaks an assertion there.
 */
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"

#include <cstdio>
#include <iterator>

#include "libutils/src/hexcodec.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/signaturepropertiesxml";

// Column count of both text tables, in the order Polish, English, Ukrainian, Russian. A row with
// fewer texts would end in null pointers, which cannot be made into a std::string, so a new
// language needs a text in every row.
constexpr int kLanguages = 4;
constexpr int kEnglish = 1;

// A language outside the table is described in English.
int languageIndex(int language) { return language >= 0 && language < kLanguages ? language : kEnglish; }

constexpr const char *kCertificateDigestLabels[kLanguages] = {
    "Skrót certyfikatu: ",
    "Certificate digest: ",
    "Хеш сертифіката (Certificate digest): ",
    "Хэш сертификата (Certificate digest):",
};

// By commitment type 1-6 (commitmentTypeUri), then by language.
constexpr const char *kCommitmentTypeTexts[6][kLanguages] = {
    {"Potwierdzenie pochodzenia (Proof of origin)", "Proof of origin", "Доказ походження (Proof of origin)",
     "Доказательство происхождения (Proof of origin)"},
    {"Potwierdzenie otrzymania (Proof of receipt)", "Proof of receipt", "Доказ отримання (Proof of receipt)",
     "Подтверждение получения (Proof of receipt)"},
    {"Potwierdzenie dostarczenia (Proof of delivery)", "Proof of delivery", "Доказ доставки (Proof of delivery)",
     "Подтверждение доставки (Proof of delivery)"},
    {"Potwierdzenie wysłania/nadania (Proof of sender)", "Proof of sender", "Доказ відправки (Proof of sender)",
     "Подтверждение отправки (Proof of sender)"},
    {"Formalne zatwierdzenie (Proof of aproval)", "Proof of aproval", "Доказ схвалення (Proof of aproval)",
     "Доказательство утверждения (Proof of aproval)"},
    {"Potwierdzenie utworzenia (Proof of creation)", "Proof of creation", "Доказ створення (Proof of creation)",
     "Доказательство создания (Proof of creation)"},
};

}  // namespace

// %2.2d pads to two digits, so month 3 and day 5 read "03.05" and 9:07:02 reads "09:07:02". The
// language plays no part and no time zone is written.
std::string SignedAttributeXmlSigningTime::description(int /*language*/) const {
    char text[64];
    std::snprintf(text, sizeof text, "%d.%2.2d.%2.2d %2.2d:%2.2d:%2.2d", signingTime.year, signingTime.month,
                  signingTime.day, signingTime.hour, signingTime.minute, signingTime.second);
    return text;
}

std::string SignedAttributeXmlSigningCertificate::description(int language) const {
    std::string hex;
    binaryToHexString(digest.data(), static_cast<std::int32_t>(digest.size()), nullptr, hex);
    return kCertificateDigestLabels[languageIndex(language)] + hex + " (HEX)";
}

std::string SignedAttributeXmlCommitmentType::description(int language) const {
    for (int type = 1; type <= 6; ++type) {
        // Types count from 1 and rows from 0, so type 6 reads row 5. An identifier that matches
        // none of the six is returned as it stands, whatever the language.
        if (identifier == commitmentTypeUri(type)) return kCommitmentTypeTexts[type - 1][languageIndex(language)];
    }
    return identifier;
}

void SignedAttributesXml::add(std::unique_ptr<SignedAttributeXml> attribute) {
    if (!attribute) return;
    // The key is a copy, so it does not refer into the object that the next call gives away. With
    // a duplicate type emplace keeps the old entry and the new object is freed.
    const int type = attribute->type;
    attributes_.emplace(type, std::move(attribute));
}

SignedAttributeXml *SignedAttributesXml::find(int type) const {
    const auto found = attributes_.find(type);
    return found == attributes_.end() ? nullptr : found->second.get();
}

int SignedAttributesXml::getCount() { return static_cast<int>(attributes_.size()); }

// `index` counts in ascending type order, not in the order of adding: with types 14, 8 and 9 added
// in that order, index 0 is 8 and index 2 is 14. The range test must come first, since advancing
// past the end of the map is undefined.
int SignedAttributesXml::getAttribute(int index, int &type, char *&text, int &size, int language) {
    if (index < 0 || index >= getCount()) return EORV_API_INV_PAR;
    auto at = attributes_.begin();
    std::advance(at, index);
    return describe(at->first, at->second->description(language), type, text, size);
}

// The cast is unchecked: it relies on the record under XATTR_SIGNING_CERTIFICATE being of that
// class, so add() must not be given a text record with this code. A missing record fails the
// assertion.
std::vector<std::uint8_t> SignedAttributesXml::getSigningCertificateDigest() {
    const auto *attr = static_cast<SignedAttributeXmlSigningCertificate *>(find(XATTR_SIGNING_CERTIFICATE));
    VIDID_UNIT_ASSERT_TEXT(attr != nullptr, "attr != NULL");
    return attr->digest;
}

// Here a missing certificate record is an ordinary answer, 0, and not a broken assertion as for
// the digest.
int SignedAttributesXml::getSigningCertificateDigestAlgorithm() {
    const auto *attr = static_cast<SignedAttributeXmlSigningCertificate *>(find(XATTR_SIGNING_CERTIFICATE));
    return attr ? attr->digestAlgorithm : 0;
}

// The reference points into the stored record and is valid only while this set exists.
const ASNgenTime &SignedAttributesXml::getSigningTime() {
    const auto *attr = static_cast<SignedAttributeXmlSigningTime *>(find(XATTR_SIGNING_TIME));
    VIDID_UNIT_ASSERT_TEXT(attr != nullptr, "attr != NULL");
    return attr->signingTime;
}

bool SignedAttributesXml::hasSigningTime() { return find(XATTR_SIGNING_TIME) != nullptr; }

// Only stores its arguments and takes over `parser`; the parsing waits for analyze(). Engine,
// context and signature node are plain pointers that must stay valid while the object uses them.
SignaturePropertiesXml::SignaturePropertiesXml(ORVctx *engine, OVxmlCtx *ctx, XmlSigParser *parser,
                                               xmlNodePtr signature, int flags)
    : engine(engine), ctx(ctx), parser(parser), signature(signature), flags(flags) {}

// The parser is owned.
SignaturePropertiesXml::~SignaturePropertiesXml() { delete parser; }

const std::string &SignaturePropertiesXml::xadesNamespace() const { return parser->m_xadesNs; }

SignedAttributes *SignaturePropertiesXml::getSignedAttributes() { return &parser->m_signedAttrs; }

int SignaturePropertiesXml::getSignatureValue(std::uint8_t *buffer, int *size) {
    if (!size) return EORV_TOO_MANY_KEYS;
    const std::string &value = parser->m_signatureValue;
    return copySignatureValue(reinterpret_cast<const std::uint8_t *>(value.data()), value.size(), buffer, *size);
}

int SignaturePropertiesXml::getCounterSigCount() { return static_cast<int>(parser->m_counterSigs.size()); }

// The record stays owned by the parser; an index equal to the count or beyond it gives null.
SigInfo *SignaturePropertiesXml::getCounterSigInfo(unsigned index) {
    if (index >= parser->m_counterSigs.size()) return nullptr;
    auto at = parser->m_counterSigs.begin();
    std::advance(at, index);
    return at->get();
}

IssuerAndSerialNumber *SignaturePropertiesXml::getSignerIdentifier() { return parser->m_signer.get(); }

// An empty set is reported as null, as in getCertificateRefs; the getters for values and
// revocation data return the address of the parser's list even when it is empty.
CertificateSet *SignaturePropertiesXml::getCertificates() {
    return parser->m_keyInfoCerts.GetCount() > 0 ? &parser->m_keyInfoCerts : nullptr;
}

SignatureCrtValues *SignaturePropertiesXml::getCertificateValues() { return &parser->m_values; }

RevocationValueList *SignaturePropertiesXml::getRevocationValues() { return &parser->m_revocationValues; }

SignatureCrtValues *SignaturePropertiesXml::getTimeStampCertificateValues() { return &parser->m_tsValidationValues; }

RevocationValueList *SignaturePropertiesXml::getTimeStampRevocationValues() { return &parser->m_tsRevocationValues; }

SignatureCrtRefs *SignaturePropertiesXml::getCertificateRefs() {
    return parser->m_certificateRefs.items.empty() ? nullptr : &parser->m_certificateRefs;
}

SignatureCrlOrOcspRefs *SignaturePropertiesXml::getRevocationRefs() { return &parser->m_revocationRefs; }

std::vector<std::shared_ptr<TimeStampToken>> &SignaturePropertiesXml::getSignatureTimeStamps() {
    return parser->m_timestamps;
}

TimeStampTokenList &SignaturePropertiesXml::getArchiveTimeStamps() { return parser->m_archiveTimestamps; }

// The tokens an XML signature holds are its elements: nothing to record.
void SignaturePropertiesXml::addSignatureTimeStamp(std::shared_ptr<TimeStampToken> /*token*/) {}

void SignaturePropertiesXml::addArchiveTimeStamp(std::shared_ptr<TimeStampToken> /*token*/) {}
