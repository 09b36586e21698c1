#include "src/stores/crtstore.h"

#include <cstring>
#include <exception>
#include <memory>

#include "libalispp/lahash/lasha1.h"
#include "libasn/asnbitst.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libutils/src/vidid.h"
#include "libx509/dn.h"
#include "src/base/orvresultcodes.h"

namespace {

constexpr const char *kKeyUsageOid = "2.5.29.15";
constexpr const char *kEmailAddressOid = "1.2.840.113549.1.9.1";
constexpr int kKeyEncipherment = 2;
constexpr int kDataEncipherment = 3;

// Whether the first bytes of `email` equal the whole of `value`, compared as
// strncmp does: a NUL met in both ends the comparison early.
bool emailStartsWith(const char *email, const std::uint8_t *value, std::int32_t length) {
    for (std::int32_t i = 0; i < length; ++i) {
        if (static_cast<std::uint8_t>(email[i]) != value[i]) return false;
        if (email[i] == '\0') return true;
    }
    return true;
}

}  // namespace

EncryptionUsage encryptionUsage(SignedCertificate &certificate) {
    Extension *extension = certificate.tbsCertificate.extensions.inner.findByOidText(kKeyUsageOid);
    if (!extension) return EncryptionUsage::Usable;
    ASNbitstr usage;
    const int read = usage.readFrom(extension->extnValue, 0);
    if (read == -2) return EncryptionUsage::NoMemory;
    if (read <= 0) return EncryptionUsage::Undecodable;
    return usage.getBit(kKeyEncipherment) == 1 || usage.getBit(kDataEncipherment) == 1 ? EncryptionUsage::Usable
                                                                                      : EncryptionUsage::NotUsable;
}

std::vector<std::uint8_t> subjectKeyDigest(SignedCertificate &certificate) {
    ASNbitstr &key = certificate.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey;
    const std::uint8_t *octets = key.length > 0 ? key.octets() : nullptr;
    const unsigned int count = key.length > 1 ? static_cast<unsigned int>(key.length - 1) : 0;
    std::vector<std::uint8_t> digest(20);
    try {
        LaSha1 sha;
        sha.hash(count ? octets + 1 : nullptr, count);
        sha.getHash(20, digest.data());
    } catch (const std::exception &e) {
        throw VididException(e.what());
    }
    return digest;
}

int mimeStatusToResult(int &status, int readerCode) {
    status = 0;
    switch (readerCode) {
    case 0:
    case 4:
        return ORV_OK;
    case 1:
    case 2:
    case 3:
        status = readerCode;
        return ORV_OK;
    case 100:
        return EORV_MSGSIGN;
    case 101:
    case 102:
        return EORV_RD_INFILE;
    case 103:
        return EORV_WR_OUTFILE;
    case 108:
        return EORV_MEM;
    case 112:
        return EORV_DIGALG;
    default:
        return EORV_INV_ORV_MSG;
    }
}

namespace crtstore {

namespace {

// Usage rule of the subject and key searches: an undecodable extension fails.
int usageRule(SignedCertificate &certificate, bool forEncryption) {
    if (!forEncryption) return 1;
    switch (encryptionUsage(certificate)) {
    case EncryptionUsage::Usable:
        return 1;
    case EncryptionUsage::NoMemory:
        return -1;
    default:
        return 0;
    }
}

}  // namespace

int matchesIssuerAndKeyId(SignedCertificate &certificate, DistinguishedName &issuer, ASNoctstr &keyId,
                          bool forEncryption) {
    if (!(certificate.tbsCertificate.issuer == issuer)) return 0;
    const int usage = usageRule(certificate, forEncryption);
    if (usage != 1) return usage;
    if (keyId.length != 20) return 0;
    const std::vector<std::uint8_t> digest = subjectKeyDigest(certificate);
    return std::memcmp(keyId.valueData(), digest.data(), 20) == 0 ? 1 : 0;
}

int matchesSubject(SignedCertificate &certificate, DistinguishedName &subject, bool forEncryption) {
    if (!(certificate.tbsCertificate.subject == subject)) return 0;
    return usageRule(certificate, forEncryption);
}

int matchesEmail(SignedCertificate &certificate, const char *email, bool forEncryption) {
    if (forEncryption) {
        switch (encryptionUsage(certificate)) {
        case EncryptionUsage::Usable:
            break;
        case EncryptionUsage::NotUsable:
            return 0;
        case EncryptionUsage::NoMemory:
            return -1;
        case EncryptionUsage::Undecodable:
            vididAssertFailed("0", "src/src/crtstore", 29);
        }
    }
    ASNobjectId emailType;
    emailType.set(kEmailAddressOid);
    DistinguishedName &subject = certificate.tbsCertificate.subject;
    for (AttributeValue *attribute = subject.findAttribute(emailType); attribute;
         attribute = subject.findAttribute(emailType, attribute)) {
        if (emailStartsWith(email, attribute->value.contentData(), attribute->value.contentLen)) return 1;
    }
    return 0;
}

bool matchesIssuerAndSerial(SignedCertificate &certificate, DistinguishedName &issuer, ASNinteger &serial) {
    return certificate.tbsCertificate.issuer == issuer && certificate.tbsCertificate.serialNumber.equals(serial);
}

bool appendCopy(ASNsequenceList<SignedCertificate> &results, const SignedCertificate &certificate) {
    std::unique_ptr<SignedCertificate> copy;
    try {
        copy = std::make_unique<SignedCertificate>(certificate);
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (!results.AddTail(copy.get())) return false;
    copy.release();
    return true;
}

}  // namespace crtstore
