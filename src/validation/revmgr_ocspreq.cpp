// OCSP requests, the response envelope and the CertID hashes.

#include <exception>
#include <memory>

#include "libasn/asnbool.h"
#include "libcms/ocspreq.h"
#include "libcms/ocspresp.h"
#include "libutils/src/filelogger.h"
#include "libx509/extensions.h"
#include "src/core/algutils.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/validationcontext.h"
#include "src/validation/revmgr.h"
#include "src/validation/revmgr_ocsputil.h"

namespace {

// Builds the request for one certificate's status and opens the envelope of the answer, along with
// the digest, time and log helpers that the OCSP code shares. The CertID hashes are computed by
// the same routines for a request and for matching a response, so a change to digestOf,
// publicKeyDigest or computeIssuerKeyHash affects both directions. Opening the envelope checks
// only its status, type and format; time window and responder are judged later by
// verifyOcspResponse.
constexpr const char *kAuthorityKeyIdentifierOid = "2.5.29.35";
constexpr const char *kOcspBasicOid = "1.3.6.1.5.5.7.48.1.1";
constexpr std::int32_t kSha1 = 1;
// Length in octets of a SHA-1 digest, and so the only key identifier length that can stand in for
// one.
constexpr int kSha1Length = 20;

// The error entries of the refusing response statuses.
const char *statusText(ASNenum &status) {
    // Longer values cannot be one of the known codes, so they are sorted out before the conversion
    // to a number.
    if (status.significantLength() > 4) return "Odpowiedź OCSP zawiera nieznany kod błędu.";
    // OCSP leaves code 4 unassigned, so it ends in the default text together with codes above 6.
    switch (status.toUint64()) {
    case 1: return "Odpowiedź OCSP zawiera kod błędu: Niepoprawne żądanie OCSP.";
    case 2: return "Odpowiedź OCSP zawiera kod błędu: Błąd wewnętrzny serwera OCSP.";
    case 3: return "Odpowiedź OCSP zawiera kod błędu: Proszę spróbować później.";
    case 5: return "Odpowiedź OCSP zawiera kod błędu: Wymagane podpisane żądanie OCSP.";
    case 6: return "Odpowiedź OCSP zawiera kod błędu: Brak autoryzacji do otrzymania odpowiedzi OCSP.";
    default: return "Odpowiedź OCSP zawiera nieznany kod błędu.";
    }
}

}  // namespace

namespace revmgrocsp {

bool digestOf(const std::uint8_t *data, std::size_t length, std::int32_t hashAlgo, std::vector<std::uint8_t> &out) {
    // Called with null outputs purely to ask whether the engine knows the digest. On false, out is
    // left as it was.
    if (!digestToOidAndLen(hashAlgo, nullptr, nullptr, nullptr)) return false;
    std::unique_ptr<LaHash> hash = ASNobject::createHash(hashAlgo);
    if (!hash) return false;
    hash->hash(data, static_cast<unsigned int>(length));
    // Sized from the hash object before the digest is written into it, so the buffer fits
    // whichever algorithm was chosen.
    out.resize(hash->getHashOctets());
    hash->getHash(static_cast<unsigned int>(out.size()), out.data());
    return true;
}

bool publicKeyDigest(SignedCertificate &cert, std::int32_t hashAlgo, std::vector<std::uint8_t> &out) {
    ASNbitstr &key = cert.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey;
    // The first content octet of a BIT STRING is the count of unused bits, so at least one octet
    // must be there. For contents of 271 octets the digest covers the last 270, which is how OCSP
    // defines issuerKeyHash.
    if (key.length < 1 || !key.octets()) return false;
    return digestOf(key.octets() + 1, static_cast<std::size_t>(key.length - 1), hashAlgo, out);
}

X509time toX509Time(const ASNgenTime &time) {
    X509time converted(24);
    converted.setFromGeneralizedTime(time);
    return converted;
}

std::int64_t wholeSeconds(const ASNgenTime &time) { return toX509Time(time).toTimeT(true); }

void logInfo(const std::string &line) {
    if (fileLogger->isLevelEnabled(kLogInfo)) fileLogger->info(line.c_str());
}

void logWarning(const std::string &line) {
    if (fileLogger->isLevelEnabled(kLogWarning)) fileLogger->warning(line.c_str());
}

void logError(const std::string &line) {
    if (fileLogger->isLevelEnabled(kLogError)) fileLogger->error(line.c_str());
}

}  // namespace revmgrocsp

// The issuer's certificate gives the hash for any digest the engine knows. Without it, the key
// identifier in the certificate's own extension is taken as the hash, which can work only for
// SHA-1.
bool RevocationManager::computeIssuerKeyHash(SignedCertificate &cert, SignedCertificate *certIssuerCert,
                                             std::int32_t hashAlgo, std::vector<std::uint8_t> &keyHash) {
    if (certIssuerCert) return revmgrocsp::publicKeyDigest(*certIssuerCert, hashAlgo, keyHash);
    if (hashAlgo != kSha1) return false;
    Extension *extension = cert.tbsCertificate.extensions.inner.findByOidText(kAuthorityKeyIdentifierOid);
    if (!extension) return false;
    AuthorityKeyIdentifier identifier;
    // The identifier is used as it stands, so it must be present and exactly 20 octets long;
    // otherwise the hash counts as unknown.
    if (identifier.readFrom(extension->extnValue, 0) <= 0 || !identifier.keyIdentifierPresent ||
        identifier.keyIdentifier.length != kSha1Length)
        return false;
    const std::uint8_t *octets = identifier.keyIdentifier.valueData();
    // Copied out, because octets points into the local identifier, which ends with this call.
    keyHash.assign(octets, octets + kSha1Length);
    return true;
}

// Adds an entry to the request's list without clearing it, so pass a fresh request: a second call
// on the same object would ask about two certificates. On false nothing has been added.
bool RevocationManager::prepareOCSPRequest(SignedCertificate &cert, SignedCertificate *certIssuerCert,
                                           OCSPRequest &request, std::int32_t hashAlgo) {
    // The request goes out unsigned, without a requestor name and without extensions, so it
    // carries no nonce.
    request.optionalSignaturePresent = false;
    request.tbsRequest.requestorNamePresent = false;
    request.tbsRequest.requestExtensionsPresent = false;

    auto entry = std::make_unique<Request>();
    CertID &id = entry->reqCert;
    std::vector<std::uint8_t> nameHash;
    std::vector<std::uint8_t> der;
    // The order matters: the name is encoded into der before digestOf reads it, and the chain
    // stops at the first failure, with one message for all of them.
    if (!digestToOidAndLen(hashAlgo, nullptr, nullptr, nullptr) || !id.hashAlgorithm.setDigestAlgorithm(hashAlgo) ||
        cert.tbsCertificate.issuer.encode(der) <= 0 || !revmgrocsp::digestOf(der.data(), der.size(), hashAlgo, nameHash)) {
        ctx->validationReport().entry(ReportEntryTag::error()) << "RevocationManager::prepareOCSPRequest: Niewspierany algorytm skrótu";
        return false;
    }
    id.issuerNameHash.setValue(nameHash.data(), static_cast<int>(nameHash.size()));

    std::vector<std::uint8_t> keyHash;
    // Fails, for example, when the issuer's certificate is absent and the digest is not SHA-1.
    if (!computeIssuerKeyHash(cert, certIssuerCert, hashAlgo, keyHash)) {
        ctx->validationReport().entry(ReportEntryTag::error())
            << "Nie można ustalić skrótu z klucza wystawcy certyfikatu, co jest niezbędne do stworzenia żądania OCSP.";
        return false;
    }
    id.issuerKeyHash.setValue(keyHash.data(), static_cast<int>(keyHash.size()));
    id.serialNumber.copyFrom(cert.tbsCertificate.serialNumber);
    entry->singleRequestExtensionsPresent = false;
    // The list takes over the entry. Releasing only after AddTail keeps the entry owned, and
    // freed, if the call throws.
    request.tbsRequest.requestList.AddTail(entry.get());
    entry.release();
    return true;
}

// Reads the basic response into basicOut, which is meaningful only when the result is true. Each
// refusal leaves its reason in the report.
bool RevocationManager::checkOcspResponse(OCSPResponse &ocspResponse, BasicOCSPResponse &basicOut) {
    ASNenum &status = ocspResponse.responseStatus;
    // Only status 0 (successful) lets the response through. The length is tested first, so an
    // oversized value is refused without relying on its conversion.
    if (status.significantLength() > 4 || status.toUint64() != 0) {
        ctx->validationReport().entry(ReportEntryTag::error()) << statusText(status);
        return false;
    }
    // The field is optional in the format, so even a successful status may come without it.
    if (!ocspResponse.responseBytesPresent) {
        ctx->validationReport().entry(ReportEntryTag::error()) << "Błędny format odpowiedzi OCSP: nie zawierała ona bajtów odpowiedzi.";
        return false;
    }
    ResponseBytes &bytes = ocspResponse.responseBytes.inner;
    // The type decides how the octets are to be decoded, so it is checked before readFrom.
    if (!(bytes.responseType == kOcspBasicOid)) {
        ctx->validationReport().entry(ReportEntryTag::warning())
            << "Odpowiedź OCSP jest innego typu niż obsługiwany typ podstawowy (basic).";
        return false;
    }
    if (basicOut.readFrom(bytes.response, 0) <= 0) {
        ctx->validationReport().entry(ReportEntryTag::error()) << "Błędny format odpowiedzi OCSP.";
        return false;
    }
    return true;
}
