/*
 * Decides whether an identifier refers to a given certificate, either by key identifier or by
 * issuer and serial number. The key identifier is compared first with the one decoded from the
 * certificate's extension, then with the one the caller supplies; a match with either is enough.
 */
#include "libcms/keyholder.h"

#include <cstring>

#include "libasn/asnoids.h"

namespace {

// The subject key identifier of the certificate's extension; empty when it
// has none or it does not decode.
std::vector<std::uint8_t> certificateKeyIdentifier(SignedCertificate &certificate) {
    Extension *extension = findExtensionByOid(certificate.tbsCertificate.extensions.inner, oids::subjectKeyIdentifier);
    if (!extension) return {};
    ASNoctstr identifier;
    // The extension value itself holds an encoded OCTET STRING, hence the second decoding. The
    // octets are returned as a copy because `identifier` ends with this function.
    if (identifier.readFrom(extension->extnValue, 0) <= 0 || identifier.length <= 0) return {};
    const std::uint8_t *value = identifier.valueData();
    return std::vector<std::uint8_t>(value, value + identifier.length);
}

bool sameValue(ASNoctstr &value, const std::vector<std::uint8_t> &octets) {
    // Refusing empty octets keeps a certificate without the extension from matching an empty
    // identifier. Equal sizes are required before memcmp, which reads octets.size() octets from
    // both sides.
    if (octets.empty() || value.length != static_cast<std::int32_t>(octets.size())) return false;
    const std::uint8_t *data = value.valueData();
    return data && std::memcmp(data, octets.data(), octets.size()) == 0;
}

}  // namespace

bool keyIdentifierNames(ASNoctstr &identifier, SignedCertificate &certificate,
                        const std::vector<std::uint8_t> &keyIdentifier) {
    return sameValue(identifier, certificateKeyIdentifier(certificate)) || sameValue(identifier, keyIdentifier);
}

bool issuerAndSerialNames(IssuerAndSerialNumber &id, SignedCertificate &certificate) {
    TBSCertificate &tbs = certificate.tbsCertificate;
    // Both must match, as a serial number is unique only within one issuer.
    return id.serialNumber.equals(tbs.serialNumber) && id.issuer == tbs.issuer;
}
