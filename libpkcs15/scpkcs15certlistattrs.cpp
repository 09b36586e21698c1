// Attributes of the certificate list: from the record, else from the
// certificate itself.
#include <cstring>
#include <new>
#include <vector>

#include "libasn/asnocstr.h"
#include "libpkcs15/asnpkcs15read.h"
#include "libpkcs15/scpkcs15certlist.h"
#include "libpkcs15/scpkcs15keylist.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libx509/certificate.h"

namespace {

// Reads and writes certificate attributes, preferring what the record holds and falling back on
// the certificate. GetAttribute resolves the id, asks GetRecordAttribute, and calls
// FromCertificate if the record has no answer or just an empty name. FromCertificate gets the
// bytes from CertificateBytes, which takes them from the record or loads the file, and parses them
// anew each time. SetAttribute sends the certificate value to SetCertificateValue and other ids to
// SetRecordAttribute. Changes are marked on the list, except for a certificate kept in a file,
// where the value object carries the mark.
constexpr std::uint32_t kFamilyBits = 0xFFFFFF00u;
constexpr std::uint32_t kCertificateFamily = 0x01000200u;
constexpr int kSubjectKeyIdType = 2;

bool isPathValue(ASNPkcs15X509CertificateObject &record)
{
    return record.typeAttributes.value.m_chosenObject == &record.typeAttributes.value.indirect;
}
// A record may satisfy neither this test nor isPathValue. CertificateBytes then reports the
// attribute as not found, and SetCertificateValue reports it as read-only.
bool isDirectValue(ASNPkcs15X509CertificateObject &record)
{
    return record.typeAttributes.value.m_chosenObject == &record.typeAttributes.value.direct;
}

ScStatus storeBytes(SCPkcs15ObjectAttribute &attribute, const std::vector<std::uint8_t> &bytes)
{
    // An empty vector is passed as null with length 0, so data() of an empty vector is never
    // handed on.
    return attribute.SetValue(bytes.empty() ? nullptr : bytes.data(), static_cast<std::uint32_t>(bytes.size()))
               ? SC_OK
               : SC_E_NO_MEMORY;
}

ScStatus storeDer(SCPkcs15ObjectAttribute &attribute, ASNobject &object)
{
    std::vector<std::uint8_t> der;
    try {
        // An encoder that yields nothing is reported like a failed allocation; callers see one
        // status for both.
        if (object.encode(der) <= 0)
            return SC_E_NO_MEMORY;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    return storeBytes(attribute, der);
}

ScStatus storeBool(SCPkcs15ObjectAttribute &attribute, bool value)
{
    return attribute.SetBool(value) ? SC_OK : SC_E_NO_MEMORY;
}

// The octets of an OCTET STRING identifier value; null for another kind.
ASNoctstr *octetsOf(ASNobject *value)
{
    // A null pointer stays null through the cast, so callers may pass an identifier that has no
    // value.
    return dynamic_cast<ASNoctstr *>(value);
}

// A subject key identifier held in the record: `identifier` of type 2,
// else the first entry of `identifiers` of that type.
ASNoctstr *recordSubjectKeyId(ASNPkcs15CommonCertificateAttributes &common)
{
    // If the single identifier has the right type but is no OCTET STRING, the search goes on in
    // `identifiers` instead of giving up.
    if (common.wasIdentifier && common.identifier.getIdType() == kSubjectKeyIdType) {
        if (ASNoctstr *octets = octetsOf(common.identifier.idValue.get()))
            return octets;
    }
    if (common.wasIdentifiers)
        return octetsOf(common.identifiers.findValue(kSubjectKeyIdType));
    return nullptr;
}

// The DER of a record's issuer with the SEQUENCE tag in front: an implicit
// [0] gets 0x30 as its first byte, an explicit [0] gives its inner element.
ScStatus issuerDer(DistinguishedName &issuer, std::vector<std::uint8_t> &der)
{
    try {
        // The code below reads the tag and the first length byte, so at least two bytes must be
        // there.
        if (issuer.encode(der) <= 0 || der.size() < 2)
            return SC_E_NO_MEMORY;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    // An implicit tag merely replaces the SEQUENCE tag: A0 0C ... becomes 30 0C ... with length
    // and content unchanged.
    if ((issuer.flags & ASN_FLAG_EXPLICIT) == 0) {
        der[0] = TAG_SEQUENCE;
        return SC_OK;
    }
    // The wrapper's header is one tag byte and one length byte, plus the extra length bytes of the
    // long form. For A0 81 90 30 ..., the 0x81 adds one, so three bytes are cut and the result
    // starts at 30.
    std::size_t header = 2;
    if (der[1] & 0x80)
        header += der[1] & 0x7F;
    // A header that fills the whole buffer would leave no inner element, and a longer one would
    // make the erase run past the end.
    if (header >= der.size())
        return SC_E_NO_MEMORY;
    der.erase(der.begin(), der.begin() + static_cast<std::ptrdiff_t>(header));
    return SC_OK;
}

// The stored encoding equals `placeholder`.
bool isPlaceholder(ASNobject &member, std::initializer_list<std::uint8_t> placeholder)
{
    // An encoding that fails counts as no placeholder, so the value taken from the record stands.
    std::vector<std::uint8_t> der;
    try {
        if (member.encode(der) <= 0)
            return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
    return der.size() == placeholder.size() && std::equal(der.begin(), der.end(), placeholder.begin());
}

}  // namespace

ScStatus SCPkcs15CertificateList::GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute)
{
    ASNPkcs15X509CertificateObject *own = nullptr;
    const ScStatus mapped = OwnAttributeId(record, *attribute, own);
    if (mapped < 0)
        return mapped;
    const auto id = static_cast<std::uint32_t>(mapped);
    // Ids below 0x100 belong to every kind of object and are answered by the base class: 0x201 &
    // kFamilyBits is 0x200 and stays here, while 0x01 gives 0.
    if ((id & kFamilyBits) == 0)
        return SCPkcs15ObjectList::GetAttribute(record, attribute);
    if (id == SC_PKCS15_ATTR_CERT_VALUE)
        return GetCertificateValue(*own, *attribute);
    // The record is asked first because it needs no card access. Only a missing attribute leads to
    // the certificate; errors and unsupported ids are returned as they are.
    const ScStatus answer = GetRecordAttribute(*own, id, *attribute);
    bool parse = answer == SC_E_PKCS15_ATTR_NOT_FOUND;
    // An empty SEQUENCE as subject is treated like a missing one.
    if (id == SC_PKCS15_ATTR_CERT_SUBJECT && answer == SC_OK)
        parse = isPlaceholder(own->typeAttributes.subject, {0x30, 0x00});
    // The same test for the issuer, which the record keeps inside [0], so the empty name is
    // wrapped once more.
    if (id == SC_PKCS15_ATTR_CERT_ISSUER && answer == SC_OK)
        parse = isPlaceholder(own->typeAttributes.issuer, {0xA0, 0x02, 0x30, 0x00});
    // For a placeholder `answer` is SC_OK and the empty name is already in the attribute. If the
    // certificate cannot be had or parsed, the caller therefore still gets that empty name.
    return parse ? FromCertificate(*own, id, *attribute, answer) : answer;
}

ScStatus SCPkcs15CertificateList::GetRecordAttribute(ASNPkcs15X509CertificateObject &record, std::uint32_t id,
                                                     SCPkcs15ObjectAttribute &attribute)
{
    ASNPkcs15CommonCertificateAttributes &common = record.classAttributes;
    ASNPkcs15X509CertificateAttributes &x509 = record.typeAttributes;
    switch (id) {
    case SC_PKCS15_ATTR_CERT_ID:
        return scPkcs15StoreOctets(attribute, common.iD);
    case SC_PKCS15_ATTR_CERT_AUTHORITY:
        // An absent flag is answered as FALSE and not as missing, so this id never causes the
        // certificate to be read.
        return storeBool(attribute, common.wasAuthority && common.authority.value() != 0);
    case SC_PKCS15_ATTR_CERT_IDENTIFIERS:
        return common.wasIdentifiers ? storeDer(attribute, common.identifiers) : SC_E_PKCS15_ATTR_NOT_FOUND;
    case SC_PKCS15_ATTR_CERT_HASH:
        if (!common.wasCertHash)
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        // Stores the bare content without tag and length, unlike the members that go through
        // storeDer.
        return attribute.SetValue(common.certHash.contentLen > 0 ? common.certHash.contentData() : nullptr,
                                  static_cast<std::uint32_t>(common.certHash.contentLen))
                   ? SC_OK
                   : SC_E_NO_MEMORY;
    case SC_PKCS15_ATTR_CERT_TRUSTED_USAGE:
        return common.wasTrustedUsage ? storeDer(attribute, common.trustedUsage) : SC_E_PKCS15_ATTR_NOT_FOUND;
    case SC_PKCS15_ATTR_CERT_IMPLICIT_TRUST:
        // Membership in a trusted list is enough, whatever the record's own flag says.
        return storeBool(attribute,
                         (common.wasImplicitTrust && common.implicitTrust.value() != 0) || IsTrusted());
    case SC_PKCS15_ATTR_CERT_KEY_HASH:
    case SC_PKCS15_ATTR_CERT_PUBLIC_KEY:
        // The record has no place for these two; the status makes GetAttribute derive them from
        // the certificate.
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    case SC_PKCS15_ATTR_CERT_SUBJECT_KEY_ID: {
        ASNoctstr *held = recordSubjectKeyId(common);
        return held != nullptr ? scPkcs15StoreOctets(attribute, *held) : SC_E_PKCS15_ATTR_NOT_FOUND;
    }
    case SC_PKCS15_ATTR_CERT_SUBJECT:
        return x509.wasSubject ? storeDer(attribute, x509.subject) : SC_E_PKCS15_ATTR_NOT_FOUND;
    case SC_PKCS15_ATTR_CERT_ISSUER: {
        if (!x509.wasIssuer)
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        std::vector<std::uint8_t> der;
        // The record's issuer carries a [0] tag, while callers get a plain Name that starts with
        // SEQUENCE, the same form FromCertificate delivers.
        const ScStatus rv = issuerDer(x509.issuer, der);
        return rv == SC_OK ? storeBytes(attribute, der) : rv;
    }
    case SC_PKCS15_ATTR_CERT_SERIAL:
        return x509.wasSerialNumber ? storeDer(attribute, x509.serialNumber) : SC_E_PKCS15_ATTR_NOT_FOUND;
    default:
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    }
}

// SC_OK with an empty `out` is a regular result meaning that there is no certificate to read.
// Callers have to check for it before they parse.
ScStatus SCPkcs15CertificateList::CertificateBytes(ASNPkcs15X509CertificateObject &record,
                                                   std::vector<std::uint8_t> &out)
{
    out.clear();
    if (isDirectValue(record)) {
        // The value held in the record, under the certificate's own SEQUENCE tag.
        ASNany &direct = record.typeAttributes.value.direct;
        ASNany certificate(TAG_SEQUENCE);
        try {
            // With no content held, setContent is skipped and the element encodes as the two bytes
            // 30 00.
            if (direct.contentLen > 0 && certificate.setContent(direct.contentData(), direct.contentLen) != 1)
                return SC_E_NO_MEMORY;
            return certificate.encode(out) > 0 ? SC_OK : SC_E_NO_MEMORY;
        } catch (const std::bad_alloc &) {
            return SC_E_NO_MEMORY;
        }
    }
    if (!isPathValue(record))
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    ScStatus rv = CreateValueObject(&record);
    if (rv != SC_OK)
        return rv;
    // Not checked for null; CreateValueObject above has to succeed first.
    SCPkcs15X509CertificateObject *object = CertificateObject(record);
    // A certificate set or prepared here is what the file is to hold.
    if (object->GetState() & SC_PKCS15_STATE_LOADED)
        return object->GetBytes(out);
    // A known status is reused, so a file that failed before is not read from the card again. A
    // denied access is the exception and is retried, since the access rights may have changed
    // since.
    const bool known = (object->GetState() & SC_PKCS15_STATE_STATUS_KNOWN) != 0;
    if (!known || object->GetLastStatus() == SC_E_ACCESS_DENIED)
        rv = object->Load(true);
    else
        rv = object->GetLastStatus();
    switch (rv) {
    // A file that is absent or not usable as a certificate file gives an empty value and no error.
    // FromCertificate then falls back on the record's answer.
    case SC_E_NOT_FILE:
    case SC_E_FILE_STATUS_UNKNOWN:
    case SC_E_INVALID_FILE_TYPE:
    case SC_E_UNSUPPORTED_FEATURE:
    case SC_E_INVALID_FILE_OFFSET:
    case SC_E_FILE_NOT_FOUND:
        return SC_OK;
    default:
        break;
    }
    if (rv < 0)
        return rv;
    return object->GetBytes(out);
}

ScStatus SCPkcs15CertificateList::GetCertificateValue(ASNPkcs15X509CertificateObject &record,
                                                      SCPkcs15ObjectAttribute &attribute)
{
    std::vector<std::uint8_t> bytes;
    const ScStatus rv = CertificateBytes(record, bytes);
    if (rv != SC_OK)
        return rv;
    if (isDirectValue(record))
        attribute.SetType(static_cast<std::int32_t>(SC_PKCS15_ATTR_CERT_VALUE));
    return storeBytes(attribute, bytes);
}

// Parses the whole certificate to answer one id. Apart from lack of memory, a certificate that
// cannot be read, is empty or does not parse gives back `answer`, so the caller sees the result
// the record alone would have given.
ScStatus SCPkcs15CertificateList::FromCertificate(ASNPkcs15X509CertificateObject &record, std::uint32_t id,
                                                  SCPkcs15ObjectAttribute &attribute, ScStatus answer)
{
    std::vector<std::uint8_t> bytes;
    const ScStatus read = CertificateBytes(record, bytes);
    if (read == SC_E_NO_MEMORY)
        return read;
    if (read != SC_OK || bytes.empty())
        return answer;
    SignedCertificate certificate;
    try {
        if (certificate.readFrom(bytes.data(), static_cast<int>(bytes.size()), 0) <= 0)
            return answer;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    TBSCertificate &tbs = certificate.tbsCertificate;
    SubPubKeyInfo &key = tbs.subjectPublicKeyInfo;
    switch (id) {
    case SC_PKCS15_ATTR_CERT_KEY_HASH:
        // The hash is taken from the modulus alone. Any other key, or an RSA key with an empty
        // number, gives an empty value and SC_OK.
        if (key.isRSA() && key.rsaKey.modulus.length > 0 && key.rsaKey.publicExponent.length > 0)
            return scPkcs15StoreKeyHash(attribute, key.rsaKey.modulus);
        return attribute.SetValue(nullptr, 0) ? SC_OK : SC_E_NO_MEMORY;
    case SC_PKCS15_ATTR_CERT_SUBJECT_KEY_ID: {
        Extension *extension = tbs.extensions.inner.findByOidText("2.5.29.14");
        if (extension == nullptr)
            return SC_OK;
        // The extension's value is itself the encoding of an OCTET STRING. It is decoded once
        // more, so the caller gets the identifier without the inner tag and length.
        ASNoctstr identifier;
        if (identifier.readFrom(extension->extnValue, 0) <= 0)
            return answer;
        return scPkcs15StoreOctets(attribute, identifier);
    }
    case SC_PKCS15_ATTR_CERT_PUBLIC_KEY:
        // The first octet of a BIT STRING counts its unused bits, so a length of 1 means there is
        // no key at all.
        if (key.subjectPublicKey.length < 2)
            return answer;
        // Skips that count: of 271 octets the last 270 are stored.
        return attribute.SetValue(key.subjectPublicKey.octets() + 1,
                                  static_cast<std::uint32_t>(key.subjectPublicKey.length - 1))
                   ? SC_OK
                   : SC_E_NO_MEMORY;
    case SC_PKCS15_ATTR_CERT_SUBJECT:
        return storeDer(attribute, tbs.subject);
    case SC_PKCS15_ATTR_CERT_ISSUER:
        // Inside the certificate the issuer has its normal SEQUENCE tag, so the rewriting done by
        // issuerDer is not needed.
        return storeDer(attribute, tbs.issuer);
    case SC_PKCS15_ATTR_CERT_SERIAL:
        return storeDer(attribute, tbs.serialNumber);
    default:
        return answer;
    }
}

ScStatus SCPkcs15CertificateList::SetAttribute(const SCPkcs15ObjectAttribute *attribute, ASNobject *record)
{
    ASNPkcs15X509CertificateObject *own = nullptr;
    const ScStatus mapped = OwnAttributeId(record, *attribute, own);
    if (mapped < 0)
        return mapped;
    const auto id = static_cast<std::uint32_t>(mapped);
    if ((id & kFamilyBits) == 0)
        return SCPkcs15ObjectList::SetAttribute(attribute, record);
    ScStatus rv;
    if ((id & kFamilyBits) == SC_PKCS15_ATTR_CERT_FAMILY) {
        // The range ends before 0x280: key hash, subject key identifier and public key come out of
        // the certificate and cannot be set.
        if (id < SC_PKCS15_ATTR_CERT_ID || id > SC_PKCS15_ATTR_CERT_IMPLICIT_TRUST)
            return SC_E_PKCS15_UNSUPPORTED_ATTR;
        rv = SetRecordAttribute(*own, id, *attribute);
    } else if ((id & kFamilyBits) == kCertificateFamily) {
        // Returns at once because SetCertificateValue marks the change itself, on the value object
        // or on the list, depending on where the certificate is kept.
        if (id == SC_PKCS15_ATTR_CERT_VALUE)
            return SetCertificateValue(*own, *attribute);
        if (id < SC_PKCS15_ATTR_CERT_SUBJECT || id > SC_PKCS15_ATTR_CERT_SERIAL)
            return SC_E_PKCS15_UNSUPPORTED_ATTR;
        rv = SetRecordAttribute(*own, id, *attribute);
    } else {
        return SC_E_PKCS15_INVALID_ATTR;
    }
    // One place marks the list for all record attributes, and only after success.
    if (rv == SC_OK)
        m_state |= SC_PKCS15_STATE_MODIFIED;
    return rv;
}

// Changes one member of the record. An attribute without data removes the optional member by
// clearing its presence flag; the identifier `iD` has no such flag and is emptied instead. The
// list is marked as modified by the caller.
ScStatus SCPkcs15CertificateList::SetRecordAttribute(ASNPkcs15X509CertificateObject &record, std::uint32_t id,
                                                     const SCPkcs15ObjectAttribute &attribute)
{
    ASNPkcs15CommonCertificateAttributes &common = record.classAttributes;
    ASNPkcs15X509CertificateAttributes &x509 = record.typeAttributes;
    std::uint32_t length = 0;
    const std::uint8_t *value = attribute.GetData(length);
    const bool has = value != nullptr;
    // A boolean attribute: TRUE stores TRUE, FALSE or no value the default FALSE (absent).
    auto setFlag = [&](ASNbool &member, bool &present) {
        // Stays false when the attribute has no data, so the flag is then cleared like an explicit
        // FALSE.
        bool b = false;
        if (has)
            attribute.GetBool(b);
        if (b)
            member.set(true);
        else
            member.clear();
        present = b;
        return SC_OK;
    };
    try {
        switch (id) {
        case SC_PKCS15_ATTR_CERT_ID:
            if (!has)
                common.iD.clear();
            else if (!common.iD.setValue(value, static_cast<int>(length)))
                return SC_E_NO_MEMORY;
            return SC_OK;
        case SC_PKCS15_ATTR_CERT_AUTHORITY:
            return setFlag(common.authority, common.wasAuthority);
        case SC_PKCS15_ATTR_CERT_IMPLICIT_TRUST:
            return setFlag(common.implicitTrust, common.wasImplicitTrust);
        case SC_PKCS15_ATTR_CERT_IDENTIFIERS:
        case SC_PKCS15_ATTR_CERT_TRUSTED_USAGE: {
            const bool identifiers = id == SC_PKCS15_ATTR_CERT_IDENTIFIERS;
            // A reference to the record's own flag, so the assignments below change the record.
            bool &present = identifiers ? common.wasIdentifiers : common.wasTrustedUsage;
            if (!has) {
                present = false;
                return SC_OK;
            }
            const ScStatus rv = identifiers ? scPkcs15DecodeMember(attribute, common.identifiers, present)
                                            : scPkcs15DecodeMember(attribute, common.trustedUsage, present);
            // Set after a successful decode only, so a member that was absent is not announced as
            // present when its new value is malformed.
            if (rv == SC_OK)
                present = true;
            return rv;
        }
        case SC_PKCS15_ATTR_CERT_HASH:
            if (!has) {
                common.wasCertHash = false;
                return SC_OK;
            }
            // Takes the bytes as bare content, matching what GetRecordAttribute hands out for this
            // id.
            if (common.certHash.setContent(value, static_cast<int>(length)) != 1)
                return SC_E_NO_MEMORY;
            common.wasCertHash = true;
            return SC_OK;
        case SC_PKCS15_ATTR_CERT_SUBJECT:
        case SC_PKCS15_ATTR_CERT_SERIAL: {
            const bool subject = id == SC_PKCS15_ATTR_CERT_SUBJECT;
            bool &present = subject ? x509.wasSubject : x509.wasSerialNumber;
            if (!has) {
                present = false;
                return SC_OK;
            }
            // Subject and serial number arrive as complete DER elements, the form storeDer returns
            // when they are read.
            const ScStatus rv = subject ? scPkcs15DecodeMember(attribute, x509.subject, present)
                                        : scPkcs15DecodeMember(attribute, x509.serialNumber, present);
            if (rv == SC_OK)
                present = true;
            return rv;
        }
        // SetAttribute lets in 0x201 to 0x206 and 0x01000202 to 0x01000204, and the cases above
        // cover all of these except the issuer.
        default: {  // issuer: a Name stored as [0]
            if (!has) {
                x509.wasIssuer = false;
                return SC_OK;
            }
            // The length is tested first, so the first byte is read only when there is one. A Name
            // must start with the SEQUENCE tag.
            if (length < 1 || value[0] != TAG_SEQUENCE)
                return SC_E_PKCS15_INVALID_ATTR_VALUE;
            // Decoded into a local object first: a malformed name is refused before the record's
            // issuer is touched.
            DistinguishedName name(TAG_SEQUENCE);
            const ScStatus rv = scPkcs15DecodeMember(attribute, name, false);
            if (rv != SC_OK)
                return rv;
            // [0] around the Name (a tagged CHOICE is explicit).
            std::vector<std::uint8_t> inner;
            if (name.encode(inner) <= 0)
                return SC_E_NO_MEMORY;
            ASNany wrapper(TAG_ANY);
            std::vector<std::uint8_t> der;
            // An empty name 30 00 becomes A0 02 30 00, exactly the placeholder GetAttribute looks
            // for, so reading it back consults the certificate.
            if (wrapper.set(0xA0, inner.data(), static_cast<int>(inner.size())) != 1 || wrapper.encode(der) <= 0)
                return SC_E_NO_MEMORY;
            // The bytes built above hold the whole Name inside [0], so the member has to be in
            // explicit form before it reads them. issuerDer later decides by that form whether to
            // cut the wrapper or replace the tag.
            pkcs15asn::setExplicitForm(x509.issuer, false);
            pkcs15asn::setExplicitForm(x509.issuer, true);
            // Every byte must be consumed; a shorter read counts as a failure, and `wasIssuer` is
            // then not set.
            if (x509.issuer.readFrom(der.data(), static_cast<int>(der.size()), 0) != static_cast<int>(der.size()))
                return SC_E_NO_MEMORY;
            x509.wasIssuer = true;
            return SC_OK;
        }
        }
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
}

ScStatus SCPkcs15CertificateList::SetCertificateValue(ASNPkcs15X509CertificateObject &record,
                                                      const SCPkcs15ObjectAttribute &attribute)
{
    SCPkcs15X509CertificateObject *object = nullptr;
    // For a path record the new certificate goes to the value object; the record keeps its path
    // unchanged.
    if (isPathValue(record)) {
        const ScStatus rv = CreateValueObject(&record);
        if (rv != SC_OK)
            return rv;
        object = CertificateObject(record);
    } else if (!isDirectValue(record)) {
        return SC_E_PKCS15_ATTRIBUTE_READ_ONLY;
    }
    ASNany element(TAG_ANY);
    // Decoded before anything is stored, so malformed input leaves the present certificate in
    // place.
    const ScStatus decoded = scPkcs15DecodeMember(attribute, element, false);
    if (decoded != SC_OK)
        return decoded;
    if (object != nullptr) {
        if (!object->SetCertificate(element))
            return SC_E_NO_MEMORY;
        // The loaded bit makes CertificateBytes return this certificate instead of reading the
        // file, and the modified bit marks it as not yet written.
        object->SetStateBits(SC_PKCS15_STATE_MODIFIED | SC_PKCS15_STATE_LOADED);
        return SC_OK;
    }
    ASNany &direct = record.typeAttributes.value.direct;
    // Only the content is kept and the outer tag dropped: 30 03 02 01 05 is stored as 02 01 05.
    // CertificateBytes puts the SEQUENCE tag back when the value is read.
    if (direct.setContent(element.contentLen > 0 ? element.contentData() : nullptr, element.contentLen) != 1)
        return SC_E_NO_MEMORY;
    m_state |= SC_PKCS15_STATE_MODIFIED;
    return SC_OK;
}
