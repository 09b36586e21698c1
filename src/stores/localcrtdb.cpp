/*
 * Files certificates in a database and finds them again under derived keys: SHA-1 digests for key
 * id, subject and serial, and a letter with upper-cased text for name fields. A search fetches the
 * records under its key, then collect decodes them and keeps those that pass an exact comparison.
 * Insertion builds its keys with the same helpers, so changing a helper would put records already
 * stored out of reach. attach has to come first; until then the searches and the insertion return
 * 0.
 */
#include "src/stores/localcrtdb.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "libalispp/lahash/lasha1.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnoids.h"
#include "libx509/dn.h"
#include "libx509/extensions.h"
#include "src/base/dnattrtable.h"
#include "src/core/dnutils.h"
#include "src/db_sql/db_dnfields.h"
#include "src/stores/dbmanager.h"
#include "src/stores/crtstore.h"

namespace {

// These values go straight to the callers, so renumbering them changes the interface.
constexpr int kDbError = 0;
constexpr int kHasResults = 1;
constexpr int kNoResults = 3;
constexpr int kAlreadyStored = 5;
constexpr int kDnValueBuffer = 512;

std::vector<std::uint8_t> sha1Of(const std::vector<std::uint8_t> &data) {
    LaSha1 sha;
    sha.hash(data.data(), static_cast<unsigned int>(data.size()));
    // A SHA-1 digest has 20 bytes.
    std::vector<std::uint8_t> digest(20);
    sha.getHash(20, digest.data());
    return digest;
}

// The SHA-1 of the object's DER; false when it cannot be encoded or hashed.
bool derDigest(ASNobject &object, std::vector<std::uint8_t> &digest) {
    std::vector<std::uint8_t> der;
    if (object.encode(der) <= 0) return false;
    try {
        digest = sha1Of(der);
    } catch (const std::exception &) {
        // The hash library's exception becomes a plain false here, which the callers turn into
        // kDbError.
        return false;
    }
    return true;
}

// The subject key: the digest of a canonical copy of the name.
bool subjectDigest(DistinguishedName &name, std::vector<std::uint8_t> &digest) {
    // canonicalize changes the name it is called on, hence the copy. insertCertificate encodes the
    // certificate after this call, and a changed subject would alter the stored bytes.
    DistinguishedName canonical;
    canonical = name;
    return canonical.canonicalize() && derDigest(canonical, digest);
}

// The database's usage rule: an undecodable key usage is accepted.
bool usableForDb(SignedCertificate &certificate, bool forEncryption) {
    // Key usage is not looked at unless the caller asks for an encryption certificate.
    if (!forEncryption) return true;
    const EncryptionUsage usage = encryptionUsage(certificate);
    return usage == EncryptionUsage::Usable || usage == EncryptionUsage::Undecodable;
}

// The text of an attribute value as the stores file it, false when it has none.
bool normalisedValue(AttributeValue &attribute, std::string &text) {
    char buffer[kDnValueBuffer];
    // Goes in as the buffer's capacity and comes back as the length of the text.
    int length = kDnValueBuffer;
    const int result = avaValueToText(attribute, nullptr, buffer, &length, nullptr);
    // A value too long for the 512-byte buffer counts as having no text: insertion files no field
    // for it, and the comparison in findByDnField fails.
    if (result == DN_ERROR || result == DN_BUFFER_SMALL) return false;
    text.assign(buffer, static_cast<std::size_t>(length));
    // Upper case on both the filing and the searching side makes the match independent of case.
    toUpperPl(text);
    return true;
}

// Decodes each found certificate and appends those `test` accepts.
template <class Test>
int collect(int dbResult, FoundCertList &found, ASNsequenceList<SignedCertificate> &results,
            LocalCertificateDb::RecordIds *recordIds, Test test) {
    if (dbResult == kDbError) return kDbError;
    for (const FoundCert &item : found) {
        auto certificate = std::make_unique<SignedCertificate>();
        if (item.der.empty() || certificate->readFrom(item.der, 0) <= 0) return kDbError;
        // A rejected certificate is freed here by its unique_ptr.
        if (!test(*certificate)) continue;
        results.AddTail(certificate.release());
        // Pushed together with its certificate, so the two lists grow in step. When both start
        // empty, entry i belongs to certificate i, which findByIssuerAndSerial relies on.
        if (recordIds) recordIds->push_back(static_cast<std::uint32_t>(item.recRef));
    }
    return results.IsEmpty() ? kNoResults : kHasResults;
}

}  // namespace

bool LocalCertificateDb::computeKeyId(SignedCertificate &certificate, ASNoctstr &out) {
    std::vector<std::uint8_t> digest;
    try {
        digest = subjectKeyDigest(certificate);
    } catch (const std::exception &) {
        return false;
    }
    return out.setValue(digest.data(), static_cast<int>(digest.size())) == 1;
}

int LocalCertificateDb::findByIssuerAndKeyId(ASNsequenceList<SignedCertificate> &results, RecordIds *recordIds,
                                             DistinguishedName &issuer, ASNoctstr &keyId, bool forEncryption) {
    if (!db_) return kDbError;
    FoundCertList found;
    // The key id itself is the database key; it is not hashed again.
    const std::vector<std::uint8_t> key(keyId.valueData(), keyId.valueData() + keyId.length);
    const int dbResult = db_->findCertsByKeyIdHash(found, key);
    return collect(dbResult, found, results, recordIds, [&](SignedCertificate &c) {
        // The database key covers the key id alone, so the issuer is compared here, before the
        // dearer hashing.
        if (!(c.tbsCertificate.issuer == issuer)) return false;
        ASNoctstr computed;
        // The key id is computed afresh from the certificate's public key. A search for an
        // identifier formed in another way finds nothing, even if the certificate carries it in an
        // extension.
        if (!computeKeyId(c, computed) || !computed.equals(keyId)) return false;
        return usableForDb(c, forEncryption);
    });
}

int LocalCertificateDb::findBySubject(ASNsequenceList<SignedCertificate> &results, RecordIds *recordIds,
                                      DistinguishedName &subject, bool forEncryption) {
    if (!db_) return kDbError;
    std::vector<std::uint8_t> key;
    // A name that cannot be made canonical gives the error code, not the code for an empty result.
    if (!subjectDigest(subject, key)) return kDbError;
    FoundCertList found;
    const int dbResult = db_->findCertsBySbjDnHash(found, key);
    return collect(dbResult, found, results, recordIds, [&](SignedCertificate &c) {
        // Names that differ can share a canonical form and so a digest; the comparison decides
        // between them.
        return c.tbsCertificate.subject == subject && usableForDb(c, forEncryption);
    });
}

int LocalCertificateDb::findByEmail(ASNsequenceList<SignedCertificate> &results, RecordIds *recordIds,
                                    const char *email, bool forEncryption) {
    return findByDnField(results, recordIds, oids::emailAddress, email, forEncryption);
}

int LocalCertificateDb::findByDnField(ASNsequenceList<SignedCertificate> &results, RecordIds *recordIds,
                                      const ASNobjectId &attributeType, const char *value, bool forEncryption) {
    if (!db_ || !value) return kDbError;
    const int letter = dnAttrLetterFromOid(attributeType);
    if (letter == 0) return kDbError;
    std::string query(value);
    toUpperPl(query);
    FoundCertList found;
    const int dbResult = db_->findCertsBySbjDnFld(found, static_cast<char>(letter), query);
    const bool isEmail = attributeType == oids::emailAddress;
    return collect(dbResult, found, results, recordIds, [&](SignedCertificate &c) {
        bool passes = false;
        DistinguishedName &subject = c.tbsCertificate.subject;
        // A subject may hold the same attribute several times. Passing the last hit back to
        // findAttribute continues after it, until one value matches or none is left.
        for (AttributeValue *a = subject.findAttribute(attributeType); a && !passes;
             a = subject.findAttribute(attributeType, a)) {
            std::string text;
            passes = normalisedValue(*a, text) && text == query;
        }
        // insertCertificate also files the addresses of the alternative names under 'e', so a
        // record can turn up although its subject has no such address. This check gets the value
        // as the caller wrote it, not the upper-cased query.
        if (!passes && isEmail) passes = certificateHasEmail(c, value, false);
        return passes && usableForDb(c, forEncryption);
    });
}

int LocalCertificateDb::findBySerial(ASNsequenceList<SignedCertificate> &results, RecordIds *recordIds,
                                     ASNinteger &serial) {
    if (!db_) return kDbError;
    std::vector<std::uint8_t> key;
    // The digest covers the whole DER of the integer, tag and length included, as it does in
    // insertCertificate.
    if (!derDigest(serial, key)) return kDbError;
    FoundCertList found;
    const int dbResult = db_->findCertsBySerNumHash(found, key);
    return collect(dbResult, found, results, recordIds,
                   [&](SignedCertificate &c) { return c.tbsCertificate.serialNumber.equals(serial); });
}

int LocalCertificateDb::findByIssuerAndSerial(SignedCertificate &out, std::uint32_t *recordId,
                                              DistinguishedName &issuer, ASNinteger &serial) {
    ASNsequenceList<SignedCertificate> candidates;
    RecordIds ids;
    const int result = findBySerial(candidates, &ids, serial);
    if (result != kHasResults) return result;
    // `at` advances in the loop header, so it counts skipped candidates too. If the third
    // candidate is the first with this issuer, `at` is 2 and ids[2] is its record.
    std::size_t at = 0;
    for (ListPosition pos = candidates.GetHeadPosition(); pos; ++at) {
        SignedCertificate *candidate = candidates.GetNext(pos);
        if (!(candidate->tbsCertificate.issuer == issuer)) continue;
        out = *candidate;
        if (recordId) *recordId = ids[at];
        return kHasResults;
    }
    return kNoResults;
}

int LocalCertificateDb::insertCertificate(SignedCertificate &certificate) {
    if (!db_) return kDbError;
    TBSCertificate &tbs = certificate.tbsCertificate;
    std::vector<std::uint8_t> serialKey;
    std::vector<std::uint8_t> subjectKey;
    // The keys, the encoding and the fields are all prepared before the database is called, so a
    // failure in the steps up to there leaves it untouched.
    if (!derDigest(tbs.serialNumber, serialKey) || !subjectDigest(tbs.subject, subjectKey)) return kDbError;
    std::vector<std::uint8_t> keyId;
    try {
        keyId = subjectKeyDigest(certificate);
    } catch (const std::exception &) {
        return kDbError;
    }
    std::vector<std::uint8_t> der;
    const int expected = certificate.encodedLength();
    // An encoding whose size differs from the announced length is refused rather than stored.
    if (certificate.encode(der) <= 0 || static_cast<int>(der.size()) != expected) return kDbError;
    std::vector<std::uint8_t> certHash;
    try {
        certHash = sha1Of(der);
    } catch (const std::exception &) {
        return kDbError;
    }

    DnFieldList fields;
    std::string email;
    const int count = tbs.subject.getAttributeCount();
    for (int i = 0; i < count; ++i) {
        AttributeValue *attribute = tbs.subject.getAttribute(i);
        const int letter = attribute ? dnAttrLetterFromOid(attribute->type) : 0;
        std::string text;
        // An attribute without a letter or a usable text is left out of the search fields; the
        // certificate is stored all the same.
        if (letter == 0 || !normalisedValue(*attribute, text)) continue;
        addUniqueDnField(fields, static_cast<char>(letter), text.data(), text.size(), email);
    }
    if (Extension *san = findExtensionByOid(tbs.extensions.inner, oids::subjectAltName)) {
        GeneralNames names;
        // Alternative names that do not decode are passed over, and the certificate is filed
        // without their addresses.
        if (names.readFrom(san->extnValue, 0) > 0) {
            for (ListPosition pos = names.GetHeadPosition(); pos;) {
                GeneralName *name = names.GetNext(pos);
                // Choice 1 of a GeneralName is rfc822Name, the e-mail address.
                if (name->chosenIndex() != 1) continue;
                std::string address(reinterpret_cast<const char *>(name->rfc822Name.valueData()),
                                    static_cast<std::size_t>(name->rfc822Name.length));
                addUniqueDnField(fields, 'e', address.data(), address.size(), email);
            }
        }
    }

    // The store ignores a certificate it holds already; tell it apart here.
    FoundCertList same;
    if (db_->findCertsBySerNumHash(same, serialKey) == 0) return kDbError;
    // Different issuers may use the same serial, so only an identical encoding counts as already
    // stored.
    for (const FoundCert &item : same)
        if (item.der == der) return kAlreadyStored;
    return db_->insertCert(serialKey, subjectKey, certHash, keyId, email, der, fields, certificate.isCA());
}
