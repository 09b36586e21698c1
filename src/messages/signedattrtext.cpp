/*
 * Turns one signed attribute into a kind number and a line of text in one of four languages.
 * describeSignedAttribute looks the type up in kAttributes, and the row's renderer returns either
 * text or a Failure, which becomes a localized error prefix plus the row's name. Most rows pass
 * through firstValue, which hands the first value to a renderer that decodes and formats it; the
 * signature policy row walks the values itself. A type without a row is written as hex by
 * otherAttribute. An identifier without dotted text leaves a renderer as an Unreadable exception,
 * caught in describeSignedAttribute.
 */
#include "src/messages/signedattrtext.h"

#include <array>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "libasn/asnany.h"
#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnoids.h"
#include "libcms/cadesattrs.h"
#include "libcms/ess.h"
#include "libutils/src/hexcodec.h"
#include "libx509/attribut.h"
#include "libx509/x509time.h"
#include "src/core/algutils.h"
#include "src/core/conv_xml.h"
#include "src/messages/languagetexts.h"

namespace {

// The four texts stand in the order Polish, English, Ukrainian, Russian, matching language numbers
// 0 to 3. Values are appended directly behind a text, so the separator belongs to the text itself.
const LanguageTexts kInvalidFormat = {"Nieprawidłowy format atrybutu: ", "Invalid attribute format: ",
                                      "Неправильний формат атрибута (Invalid attribute format): ",
                                      "Недопустимый формат атрибута (Invalid attribute format): "};
const LanguageTexts kReadingError = {
    "Błąd odczytu atrybutu: ", "Attribute reading error: ", "Помилка читання атрибута (Attribute reading error): ",
    "Ошибка чтения атрибута (Attribute reading error):"};
const LanguageTexts kUnknownIdentifier = {
    "Nieznany identyfikator. OID: ", "Unknown identifier. OID: ", "Невідомий ідентифікатор (Unknown identifier). OID: ",
    "Неизвестный идентификатор (Unknown identifier). OID: "};
const LanguageTexts kFileName = {
    "Nazwa podpisanego pliku: ", "The name of the signed file: ",
    "Підписане ім'я файлу (The name of the signed file): ", "Имя подписанного файла (The name of the signed file): "};
const LanguageTexts kCertificateDigest = {
    "Skrót certyfikatu: ", "Certificate digest: ", "Хеш сертифіката (Certificate digest): ",
    "Хэш сертификата (Certificate digest):"};
const LanguageTexts kDigestAlgorithm = {
    "Algorytm skrótu: ", "Digest algorithm: ", "Алгоритм хешування (Digest algorithm): ",
    "Алгоритм хеширования (Digest algorithm):"};
const LanguageTexts kPolicy = {
    "Identyfikator polityki:", "Policy Identifier: ", "Ідентифікатор політики (Policy Identifier):",
    "Идентификатор политики (Policy Identifier):"};
const LanguageTexts kDigest = {"Skrót: ", "Digest: ", "Ярлик (Digest): ", "Ярлык (Digest): "};
const LanguageTexts kQualifiers = {
    "Kwalifikatory polityki: ", "Policy qualifiers: ", "Кваліфікатори політики(Policy qualifiers): ",
    "Квалификаторы политики(Policy qualifiers):"};
const LanguageTexts kUnknownQualifier = {"Nieznany kwalifikator polityki", "Unknown policy qualifier",
                                         "Невідомий кваліфікатор політики (Unknown policy qualifier)",
                                         "Неизвестный квалификатор политики (Unknown policy qualifier)"};
const LanguageTexts kImpliedPolicy = {"Domniemana ( implied).", "Implied ", "Мається на увазі( implied).",
                                      "Подразумевается( implied)."};
const LanguageTexts kEmpty = {"Pusty", "Empty", "Порожній (Empty)", "Пустой (Empty)"};

// The identifier is held by reference, so a row copies no ASNobjectId and the referenced object
// must outlive the table.
struct NamedType {
    const ASNobjectId &type;
    LanguageTexts text;
};

// A commitment type without a row here still gets a text: commitmentType then writes
// kUnknownIdentifier followed by the dotted identifier.
const NamedType kCommitmentTypes[] = {
    {oids::id_cti_ets_proofOfOrigin,
     {"Potwierdzenie pochodzenia (Proof of origin)", "Proof of origin", "Доказ походження (Proof of origin)",
      "Доказательство происхождения (Proof of origin)"}},
    {oids::id_cti_ets_proofOfReceipt,
     {"Potwierdzenie otrzymania (Proof of receipt)", "Proof of receipt", "Доказ отримання (Proof of receipt)",
      "Подтверждение получения (Proof of receipt)"}},
    {oids::id_cti_ets_proofOfDelivery,
     {"Potwierdzenie dostarczenia (Proof of delivery)", "Proof of delivery", "Доказ доставки (Proof of delivery)",
      "Подтверждение доставки (Proof of delivery)"}},
    {oids::id_cti_ets_proofOfSender,
     {"Potwierdzenie wysłania/nadania (Proof of sender)", "Proof of sender", "Доказ відправки (Proof of sender)",
      "Подтверждение отправки (Proof of sender)"}},
    {oids::id_cti_ets_proofOfApproval,
     {"Formalne zatwierdzenie (Proof of aproval)", "Proof of aproval", "Доказ схвалення (Proof of aproval)",
      "Доказательство утверждения (Proof of aproval)"}},
    {oids::id_cti_ets_proofOfCreation,
     {"Potwierdzenie utworzenia (Proof of creation)", "Proof of creation", "Доказ створення (Proof of creation)",
      "Доказательство создания (Proof of creation)"}},
};

// A content type without a row here is shown as its bare dotted identifier, with no prefix.
const NamedType kContentTypes[] = {
    {oids::id_data, {"Dane (data)", "Data", "Дані (Data)", "Данные(Data)"}},
    {oids::id_signedData,
     {"Podpisane dane ( signed data)", "Signed data", "Підписані дані ( signed data)",
      "Подписанные данные ( signed data)"}},
    {oids::id_encryptedData,
     {"Zaszyfrowane dane ( encrypted data)", "Encrypted data", "Зашифровані дані ( encrypted data)",
      "Зашифрованные данные ( encrypted data)"}},
    {oids::id_envelopedData, {"Enveloped data", "Enveloped data", "Enveloped data", "Enveloped data"}},
    {oids::id_signedAndEnvelopedData,
     {"Enveloped and signed data", "Enveloped and signed data", "Enveloped and signed data",
      "Enveloped and signed data"}},
    {oids::id_digestedData, {"Digested Data", "Digested Data", "Digested Data", "Digested Data"}},
};

constexpr std::uint8_t kTagInteger = 0x02;
constexpr std::uint8_t kTagOctetString = 0x04;
constexpr std::uint8_t kTagNull = 0x05;
constexpr std::uint8_t kTagObjectId = 0x06;
constexpr std::uint8_t kTagConstructed = 0x20;

// Why a value gave no text of its own.
enum class Failure { Format, Reading };

// What a value gives: its text, or the failure (both convert implicitly, so
// that a renderer returns either).
struct Rendering {
    Rendering(std::string text) : text(std::move(text)) {}
    Rendering(Failure failure) : failed(true), failure(failure) {}

    // Stays empty when the rendering failed; the error text is made later, where the attribute's
    // row name is known.
    std::string text;
    bool failed = false;
    // Has a meaning only while failed is true.
    Failure failure = Failure::Reading;
};

std::string hex(const std::uint8_t *data, std::int32_t length) {
    std::string out;
    binaryToHexString(data, length, nullptr, out);
    return out;
}

std::string hex(ASNoctstr &octets) { return hex(octets.valueData(), octets.length); }

// Takes the octets as they are, with an explicit length, so zero bytes inside stay in the string
// and no character set conversion takes place.
std::string octetsText(ASNoctstr &octets) {
    return std::string(reinterpret_cast<const char *>(octets.valueData()), static_cast<std::size_t>(octets.length));
}

// Thrown for an identifier that has no dotted text (one that decodes but is
// not minimal, or is empty): its attribute reads as undecodable.
struct Unreadable {};

// A false return of toText and a runtime_error both end in Unreadable, so callers can join the
// result into a longer text without testing it. An exception that is not a runtime_error passes
// through.
std::string dotted(const ASNobjectId &oid) {
    std::string out;
    try {
        if (oid.toText(out)) return out;
    } catch (const std::runtime_error &) {
    }
    throw Unreadable();
}

// The digest algorithm's name, else its identifier.
std::string digestName(const AlgorithmIdentifier &algorithm) {
    const char *name = nullptr;
    // The lookup may succeed and still leave the name null, so both are tested; otherwise a null
    // pointer would be turned into a std::string.
    if (oidToDigestAndLen(algorithm.algorithm, nullptr, nullptr, &name) && name) return name;
    return dotted(algorithm.algorithm);
}

// Linear search by identifier. Null means that no row matches, and the caller then has to write
// the identifier itself.
const char *namedType(const NamedType *table, std::size_t count, const ASNobjectId &type, int language) {
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].type == type) return inLanguage(table[i].text, language);
    return nullptr;
}

// Clears the constructed bit before comparing, so both forms pass: 0x24 & ~0x20 is 0x04, and 0x04
// stays 0x04.
bool isOctetStringTag(std::uint8_t tag) { return (tag & ~kTagConstructed) == kTagOctetString; }

// `value` decoded into `target`. (An INTEGER of no octets reads, but is no
// integer: its callers refuse it.)
bool decodes(ASNobject &target, ASNany &value) { return target.readFromAny(value) == 1; }

// The tag is judged before decoding, which separates the two failures: a value of another type is
// Format, a value with the right tag and a body that does not decode is Reading.
Rendering octetsHex(ASNany &value, bool withSuffix) {
    if (!isOctetStringTag(value.tag)) return Failure::Format;
    ASNoctstr octets;
    if (!decodes(octets, value)) return Failure::Reading;
    return hex(octets) + (withSuffix ? " (HEX)" : "");
}

// The unnamed language parameter is needed to fit ValueRenderer; a digest reads the same in each
// language. Unlike the nonce it carries no (HEX) suffix.
Rendering messageDigest(ASNany &value, int) { return octetsHex(value, false); }

Rendering randomNonce(ASNany &value, int) { return octetsHex(value, true); }

Rendering sequenceNumber(ASNany &value, int) {
    if (value.tag != kTagInteger) return Failure::Format;
    ASNinteger number;
    if (!decodes(number, value) || number.length == 0) return Failure::Reading;
    std::string text;
    number.getHex(text, true);
    return text + " (HEX)";
}

Rendering contentType(ASNany &value, int language) {
    if (value.tag != kTagObjectId) return Failure::Format;
    ASNobjectId type;
    if (!decodes(type, value)) return Failure::Reading;
    // A null result is the normal case of a type without a row, not an error; dotted then supplies
    // the text, or throws Unreadable.
    const char *text = namedType(kContentTypes, std::size(kContentTypes), type, language);
    return text ? std::string(text) : dotted(type);
}

Rendering signingTime(ASNany &value, int) {
    if (value.tag != TAG_UTCT_TIME && value.tag != TAG_GENERAL_TIME) return Failure::Format;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    X509time utc(TAG_UTCT_TIME);
    ASNgenTime general;
    // Both decoders may be tried whichever of the two tags the value has: the general form gets
    // its turn only if the first one refuses, and Reading is returned when neither accepts.
    if (decodes(utc, value)) {
        year = utc.year, month = utc.month, day = utc.day, hour = utc.hour, minute = utc.minute, second = utc.second;
    } else if (decodes(general, value)) {
        year = general.year, month = general.month, day = general.day, hour = general.hour,
        minute = general.minute, second = general.second;
    } else {
        return Failure::Reading;
    }
    char text[64];
    // The %2.2d fields pad to two digits, so year 2024, month 3, day 7, 9 hours, 5 minutes, 0
    // seconds gives "2024.03.07 09:05:00". The fields are printed as decoded, with no shift to
    // local time and no zone shown.
    std::snprintf(text, sizeof text, "%d.%2.2d.%2.2d %2.2d:%2.2d:%2.2d", year, month, day, hour, minute, second);
    return std::string(text);
}

Rendering signingCertificate(ASNany &value, int language) {
    SigningCertificate certificate;
    // The empty list is refused here because the head is dereferenced next.
    if (!decodes(certificate, value) || certificate.certs.IsEmpty()) return Failure::Reading;
    // In a signing-certificate attribute the first identifier names the signer's own certificate;
    // further ones are not shown.
    ESSCertID &id = *certificate.certs.GetHead();
    return inLanguage(kCertificateDigest, language) + hex(id.certHash) + " (HEX)";
}

// Works as signingCertificate does, but version 2 identifiers carry their own hash algorithm, so
// its name is put before the digest.
Rendering signingCertificateV2(ASNany &value, int language) {
    SigningCertificateV2 certificate;
    if (!decodes(certificate, value) || certificate.certs.IsEmpty()) return Failure::Reading;
    ESSCertIDV2 &id = *certificate.certs.GetHead();
    return inLanguage(kDigestAlgorithm, language) + digestName(id.hashAlgorithm) + " " +
           inLanguage(kCertificateDigest, language) + hex(id.certHash) + " (HEX)";
}

// Writes the identifier, a tab, the digest algorithm, a full stop and the digest on one line;
// qualifiers, if there are any, follow after a line break. dotted and digestName may throw
// Unreadable, which discards the whole text.
Rendering policyText(SignaturePolicyId &policy, int language) {
    std::string text = inLanguage(kPolicy, language) + dotted(policy.sigPolicyId) + "\t" +
                       inLanguage(kDigestAlgorithm, language) + digestName(policy.sigPolicyHash.hashAlgorithm) +
                       ". " + inLanguage(kDigest, language) + hex(policy.sigPolicyHash.hashValue) + " (HEX)";
    // The presence flag and the list are tested separately: a list that is present but empty gets
    // no heading either.
    if (!policy.sigPolicyQualifiersPresent || policy.sigPolicyQualifiers.IsEmpty()) return text;
    text += "\r\n\t";
    text += inLanguage(kQualifiers, language);
    // GetNext returns the element at pos and moves pos on, so the loop ends when pos becomes null
    // after the last element.
    for (ListPosition pos = policy.sigPolicyQualifiers.GetHeadPosition(); pos;) {
        SigPolicyQualifierInfo &qualifier = *policy.sigPolicyQualifiers.GetNext(pos);
        if (qualifier.sigPolicyQualifierId == oids::id_spq_ets_uri) {
            // The URI is taken from the content octets, without the tag and length in front of
            // them.
            ASNany &uri = qualifier.sigQualifier;
            text += "\t\tURI: " + std::string(reinterpret_cast<const char *>(uri.contentData()),
                                              static_cast<std::size_t>(uri.contentLen));
        } else if (!(qualifier.sigPolicyQualifierId == oids::id_spq_ets_unotice)) {
            // A user notice is passed over without text; this branch is for qualifiers that are
            // neither a URI nor a notice.
            text += "\t\t";
            text += inLanguage(kUnknownQualifier, language);
        }
    }
    return text;
}

// There is no tag test here, so a value of another type is reported as Reading and not as Format.
// The row of this attribute has no name, so the error text is the prefix alone.
Rendering fileName(ASNany &value, int language) {
    ASNoctstr name;
    if (!decodes(name, value)) return Failure::Reading;
    return inLanguage(kFileName, language) + octetsText(name);
}

Rendering issuerAndSerialNumber(ASNany &value, int) {
    IssuerAndSerialNumber id;
    // A serial number of no octets decodes, but has no digits to show, so it counts as unreadable.
    if (!decodes(id, value) || id.serialNumber.length == 0) return Failure::Reading;
    std::string issuer;
    try {
        distinguishedNameToString(&id.issuer, issuer);
    } catch (const std::runtime_error &) {  // a name value without text, also OrvApiException
        return Failure::Reading;
    }
    std::string serial;
    id.serialNumber.getHex(serial, true);
    return "DN: " + issuer + ". SN: " + serial + " (HEX)";
}

// The description is optional: "OID 1.2.3: text" with it, "OID 1.2.3" without.
Rendering contentHint(ASNany &value, int) {
    ContentHints hints;
    if (!decodes(hints, value)) return Failure::Reading;
    std::string text = "OID " + dotted(hints.contentType);
    if (hints.contentDescriptionPresent) text += ": " + octetsText(hints.contentDescription);
    return text;
}

Rendering commitmentType(ASNany &value, int language) {
    CommitmentTypeIndication indication;
    if (!decodes(indication, value)) return Failure::Reading;
    const char *text =
        namedType(kCommitmentTypes, std::size(kCommitmentTypes), indication.commitmentTypeId, language);
    if (text) return std::string(text);
    // Keeps the identifier visible for a commitment type unknown to the table. If it has no dotted
    // text either, Unreadable turns the line into a reading error.
    return inLanguage(kUnknownIdentifier, language) + dotted(indication.commitmentTypeId);
}

// Each value in turn, the last text remaining; an implied policy or a value
// that does not read ends the walk.
Rendering signaturePolicy(Attribute &attribute, int language) {
    // This initial value is the answer for an attribute without values, as the loop then never
    // runs.
    Rendering result = Failure::Reading;
    for (ListPosition pos = attribute.attrValues.GetHeadPosition(); pos;) {
        ASNany &value = *attribute.attrValues.GetNext(pos);
        // The policy is either a NULL, meaning implied, or a structure, so the tag decides before
        // decoding is tried. It also replaces the text of a policy read earlier in the walk.
        if (value.tag == kTagNull) return std::string(inLanguage(kImpliedPolicy, language));
        SignaturePolicyId policy;
        if (!decodes(policy, value)) return Failure::Reading;
        // Overwrites the previous text: of two readable policies the second one is shown.
        result = policyText(policy, language);
    }
    return result;
}

using ValueRenderer = Rendering (*)(ASNany &value, int language);

// `render` over the first value; an attribute without values does not read.
template <ValueRenderer render>
Rendering firstValue(Attribute &attribute, int language) {
    // The head is dereferenced next, so an empty list must be turned away first. As the renderer
    // is a template argument, each instance is an ordinary function that fits
    // AttributeRow::render.
    if (attribute.attrValues.IsEmpty()) return Failure::Reading;
    return render(*attribute.attrValues.GetHead(), language);
}

// Ties an attribute type to its kind number and its renderer. A new attribute needs one row here;
// a renderer that looks at one value is wrapped in firstValue.
struct AttributeRow {
    const ASNobjectId &type;
    // Handed to the caller as it stands. Rows may share a number, as the two signing certificate
    // versions share 4.
    int kind;
    const char *name;  // in error texts; null: none
    Rendering (*render)(Attribute &attribute, int language);
};

// In the order the types are compared.
const AttributeRow kAttributes[] = {
    {oids::messageDigest, 1, "SIGATTR_PKCS9_MESSAGE_DIGEST", firstValue<messageDigest>},
    {oids::id_aa_ets_commitmentType, 13, "SIGATTR_PKCS9_COMMITMENT_TYPE_INDICATION", firstValue<commitmentType>},
    {oids::plSignedFileName, 12, nullptr, firstValue<fileName>},
    {oids::pkcs9_issuerAndSerialNumber, 11, "SIGATTR_PKCS9_ISSUER_AND_SERIAL_NUMBER",
     firstValue<issuerAndSerialNumber>},
    {oids::sequenceNumber, 7, "SIGATTR_PKCS9_SEQUENCE_NUMBER", firstValue<sequenceNumber>},
    {oids::contentType, 2, "SIGATTR_PKCS9_CONTENT_TYPE", firstValue<contentType>},
    {oids::signingTime, 3, "SIGATTR_PKCS9_SIGNING_TIME", firstValue<signingTime>},
    {oids::randomNonce, 6, "SIGATTR_PKCS9_RANDOM_NONCE", firstValue<randomNonce>},
    {oids::id_aa_signingCertificate, 4, "SIGATTR_PKCS9_SIGNING_CERTIFICATE", firstValue<signingCertificate>},
    {oids::id_aa_signingCertificateV2, 4, "SIGATTR_PKCS9_SIGNING_CERTIFICATE V2",
     firstValue<signingCertificateV2>},
    {oids::id_aa_ets_sigPolicyId, 5, "SIGATTR_ETSI_SIG_POLICY_ID", signaturePolicy},
    {oids::id_aa_contentHint, 10, "SIGATTR_PKCS9_CONTENT_HINT", firstValue<contentHint>},
};

// The values follow one another with no separator: the octet 01 and then an empty value give "OID
// 1.2.3: 01 (HEX)Empty" in English. An attribute without values gives just the identifier and the
// colon.
std::string otherAttribute(Attribute &attribute, int language) {
    std::string text = "OID " + dotted(attribute.attrType) + ": ";
    for (ListPosition pos = attribute.attrValues.GetHeadPosition(); pos;) {
        ASNany &value = *attribute.attrValues.GetNext(pos);
        // Dumps the content octets only, without the value's tag and length; a value of no content
        // gets a word, since its hex would be blank.
        text += value.contentLen > 0 ? hex(value.contentData(), value.contentLen) + " (HEX)"
                                     : std::string(inLanguage(kEmpty, language));
    }
    return text;
}

}  // namespace

int describeSignedAttribute(Attribute &attribute, int &kind, std::string &text, int language) {
    for (const AttributeRow &row : kAttributes) {
        if (!(row.type == attribute.attrType)) continue;
        // Set before rendering, so the caller learns the kind even when the text is an error
        // message.
        kind = row.kind;
        // Remains Reading if the renderer throws Unreadable, so the empty handler below leads to
        // the reading error text. Other exceptions pass to the caller.
        Rendering rendering = Failure::Reading;
        try {
            rendering = row.render(attribute, language);
        } catch (const Unreadable &) {
        }
        if (!rendering.failed) {
            text = std::move(rendering.text);
        } else {
            // A content type attribute whose first value is not an OBJECT IDENTIFIER gives, in
            // English, "Invalid attribute format: SIGATTR_PKCS9_CONTENT_TYPE".
            text = inLanguage(rendering.failure == Failure::Format ? kInvalidFormat : kReadingError, language);
            if (row.name) text += row.name;
        }
        return 0;
    }
    // Reached when no row matched, since the loop returns on the first match.
    kind = 0;
    try {
        text = otherAttribute(attribute, language);
    } catch (const Unreadable &) {
        // The attribute's own type could not be written, so there is no name to add to the prefix.
        text = inLanguage(kReadingError, language);
    }
    return 0;
}
