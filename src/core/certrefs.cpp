#include "src/core/certrefs.h"

#include <exception>
#include <memory>

#include "libasn/asnoids.h"
#include "libcms/ocspresp.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"

namespace {

constexpr const char *kCrlNumberOid = "2.5.29.20";
constexpr const char *kOcspBasicOid = "1.3.6.1.5.5.7.48.1.1";

// The digest of the object's DER with the engine's hash `algorithm` equals `expected`.
bool digestMatches(ASNobject &object, int algorithm, const std::vector<std::uint8_t> &expected) {
    std::vector<std::uint8_t> der;
    if (object.encode(der) <= 0) return false;
    try {
        std::unique_ptr<LaHash> hash = ASNobject::createHash(algorithm);
        if (!hash) return false;
        hash->hash(der.data(), static_cast<unsigned int>(der.size()));
        const unsigned int length = hash->getHashOctets();
        if (length != expected.size()) return false;
        std::vector<std::uint8_t> digest(length);
        hash->getHash(length, digest.data());
        return digest == expected;
    } catch (const std::exception &) {
        return false;
    }
}

}  // namespace

bool readCrlNumber(SignedCertRevList &crl, ASNinteger &number) {
    Extension *extension = crl.tbsCertList.crlExtensions.inner.findByOidText(kCrlNumberOid);
    return extension && number.readFrom(extension->extnValue, 0) > 0;
}

bool CertRef::matchesCertificate(SignedCertificate &certificate) {
    if (issuerSerialPresent && (!(certificate.tbsCertificate.issuer == issuer) ||
                                !certificate.tbsCertificate.serialNumber.equals(serial)))
        return false;
    return digestMatches(certificate, digestAlgorithm, digest);
}

bool CrlRef::matchesCrl(SignedCertRevList &crl) {
    if (crlIdPresent) {
        if (!(crl.tbsCertList.issuer == issuer) || crl.tbsCertList.thisUpdate.compare(issueTime) != 0) return false;
        if (numberPresent) {
            ASNinteger crlNumber;
            if (!readCrlNumber(crl, crlNumber) || !crlNumber.equals(number)) return false;
        }
    }
    return digestMatches(crl, digestAlgorithm, digest);
}

bool OcspRef::matchesProducerOf(BasicOCSPResponse &response) {
    ResponseData &data = response.tbsResponseData;
    if (!data.producedAt.equals(producedAt)) return false;
    ResponderID &responder = data.responderID;
    if (responder.chosenIndex() == 1) {
        ASNoctstr &key = responder.byKey.inner;
        return responderKeyHashPresent &&
               std::vector<std::uint8_t>(key.valueData(), key.valueData() + key.length) == responderKeyHash;
    }
    if (responder.chosenIndex() == 0)
        return responderNamePresent && responder.byName.inner == responderName;
    return false;
}

bool OcspRef::matchesResponse(BasicOCSPResponse &response) {
    if (!matchesProducerOf(response)) return false;
    return !digestPresent || digestMatches(response, digestAlgorithm, digest);
}

bool OcspRef::matchesOcspResponse(OCSPResponse &response) {
    if (!response.responseBytesPresent) return false;
    ResponseBytes &bytes = response.responseBytes.inner;
    ASNobjectId basicType;
    basicType.set(kOcspBasicOid);
    if (!(bytes.responseType == basicType)) return false;
    BasicOCSPResponse basic;
    if (basic.readFrom(bytes.response, 0) <= 0) return false;
    if (!matchesProducerOf(basic)) return false;
    return !digestPresent || digestMatches(response, digestAlgorithm, digest);
}
