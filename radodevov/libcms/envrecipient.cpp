// Finding the recipient information meant for the holder of a certificate.

#include <cstring>

#include "libasn/asnoids.h"
#include "libcms/envdata.h"

namespace {

// The subject key identifier of the certificate's extension; empty when it
// has none or it does not decode.
std::vector<std::uint8_t> certificateKeyIdentifier(SignedCertificate &certificate) {
    Extension *extension = findExtensionByOid(certificate.tbsCertificate.extensions.inner, oids::subjectKeyIdentifier);
    if (!extension) return {};
    ASNoctstr identifier;
    if (identifier.readFrom(extension->extnValue, 0) <= 0 || identifier.length <= 0) return {};
    const std::uint8_t *value = identifier.valueData();
    return std::vector<std::uint8_t>(value, value + identifier.length);
}

bool sameValue(ASNoctstr &value, const std::vector<std::uint8_t> &octets) {
    if (octets.empty() || value.length != static_cast<std::int32_t>(octets.size())) return false;
    const std::uint8_t *data = value.valueData();
    return data && std::memcmp(data, octets.data(), octets.size()) == 0;
}

}  // namespace

bool KeyTransRecipientInfo::isFor(SignedCertificate &certificate, const std::vector<std::uint8_t> &keyIdentifier) {
    if (useSubjectKeyIdentifier)
        return sameValue(subjectKeyIdentifier, certificateKeyIdentifier(certificate)) ||
               sameValue(subjectKeyIdentifier, keyIdentifier);
    TBSCertificate &tbs = certificate.tbsCertificate;
    return rid.serialNumber.equals(tbs.serialNumber) && rid.issuer == tbs.issuer;
}

KeyTransRecipientInfo *EnvelopedData::findKeyTransRecipient(SignedCertificate &certificate,
                                                            const std::vector<std::uint8_t> &keyIdentifier) {
    for (ListPosition pos = recipientInfos.GetHeadPosition(); pos;) {
        RecipientInfo *recipient = recipientInfos.GetNext(pos);
        if (recipient && recipient->m_chosenObject == &recipient->ktri && recipient->ktri.isFor(certificate, keyIdentifier))
            return &recipient->ktri;
    }
    return nullptr;
}
