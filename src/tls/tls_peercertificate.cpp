/*
 * Decides whether a peer's certificate is acceptable and extracts its public key for the
 * handshake. validatePeerChain first makes the local checks (CA flag, key algorithm, key usage
 * and, on a client, server name and purpose), then has the key services verify the path, and only
 * after that fills the peer key and the session's certificate list. The first nonzero result ends
 * the sequence, and identity or verifier failures may also leave a text in
 * connection.intErrorDesc. The name check prefers the subject alternative names and turns to the
 * common name only when they hold no DNS name.
 */
#include "src/tls/tls_peercertificate.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "labasic/laexception.h"
#include "libx509/extensions.h"
#include "src/base/orvexception.h"
#include "src/tls/tls_keyexchange.h"
#include "src/tls/tls_keyservices.h"

namespace TLSAPI {

namespace {

constexpr int OPTION_VERIFIER_SWITCH = 55;
constexpr int EORV_INV_CRT_FMT = 73;

// The first extension `oid` of `certificate` decoded into `value`: 1
// decoded, 0 absent, -1 undecodable.
int decodeExtension(SignedCertificate &certificate, const char *oid, ASNobject &value) {
    Extension *extension = certificate.tbsCertificate.extensions.inner.findByOidText(oid);
    if (!extension) return 0;
    // Absent and undecodable stay distinct because callers treat them differently: a missing
    // extended key usage permits server authentication, a broken one refuses it.
    return value.readFrom(extension->extnValue, 0) > 0 ? 1 : -1;
}

std::string lowerCase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string withoutTrailingDot(std::string name) {
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

// One presented name against the reference name (lower case); "*" only as
// the whole leftmost label, standing for exactly one label, with at least
// two labels after it.
bool dnsNameMatches(const std::string &presented, const std::string &reference) {
    const std::string pattern = withoutTrailingDot(lowerCase(presented));
    if (pattern.empty() || reference.empty()) return false;
    // Without a leading "*." the names must be equal, and a star anywhere else, as in
    // "w*.example.com", matches nothing.
    if (pattern.rfind("*.", 0) != 0) return pattern.find('*') == std::string::npos && pattern == reference;
    const std::string suffix = pattern.substr(1);  // ".example.com"
    // "*.com" leaves the suffix ".com", which has no second dot, so it is refused.
    if (suffix.find('*') != std::string::npos || suffix.find('.', 1) == std::string::npos) return false;
    const std::size_t firstDot = reference.find('.');
    return firstDot != std::string::npos && firstDot > 0 && reference.compare(firstDot, std::string::npos, suffix) == 0;
}

std::string octetText(ASNoctstr &value) {
    const std::uint8_t *data = value.valueData();
    // The explicit length keeps a zero byte inside the name as a character to compare, rather than
    // letting it end the name early.
    return data && value.length > 0
               ? std::string(reinterpret_cast<const char *>(data), static_cast<std::size_t>(value.length))
               : std::string();
}

// The octets of an IPv4 or IPv6 literal; empty when `name` is none.
std::vector<std::uint8_t> addressOctets(const std::string &name) {
    std::uint8_t octets[16];
    if (inet_pton(AF_INET, name.c_str(), octets) == 1) return {octets, octets + 4};
    std::string literal = name;
    // IPv6 literals may come in brackets, so "[::1]" is parsed as "::1". The size of the result, 4
    // or 16, tells the caller the address family.
    if (literal.size() > 2 && literal.front() == '[' && literal.back() == ']')
        literal = literal.substr(1, literal.size() - 2);
    if (inet_pton(AF_INET6, literal.c_str(), octets) == 1) return {octets, octets + 16};
    return {};
}

bool isRsaAlgorithm(SignedCertificate &certificate) {
    const ASNobjectId &oid = certificate.tbsCertificate.subjectPublicKeyInfo.algorithm.algorithm;
    // RSA keys may carry either the PKCS #1 identifier or the X.500 one.
    return oid == ASNobjectId("1.2.840.113549.1.1.1") || oid == ASNobjectId("2.5.8.1.1");
}

bool isEcAlgorithm(SignedCertificate &certificate) {
    return certificate.tbsCertificate.subjectPublicKeyInfo.algorithm.algorithm == ASNobjectId("1.2.840.10045.2.1");
}

// Step 5: the verifier's outcome as a result.
int verifierResult(bool tolerateRevocationGaps, SignedCertificate &certificate,
                   const std::vector<const SignedCertificate *> &carried, TLSPeerCheck &connection,
                   TLSCertificateVerdict &verdict) {
    TLSKeyServices *context = connection.context;
    // Without key services nothing can be verified, so the result is a failure.
    if (!context) return 1;
    try {
        context->verifyCertificate(certificate, carried, true,
                                   context->getIntOption(OPTION_VERIFIER_SWITCH) != 0, verdict);
    } catch (const OrvApiException &e) {
        if (e.code == EORV_INV_CRT_FMT) return 2;
        // An exception without a text leaves an earlier description in place.
        if (e.what() && *e.what()) connection.intErrorDesc = e.what();
        return 1;
    }
    switch (verdict.status) {
    case TLSCertificateVerdict::VERIFIED: return 0;
    case 1: return 3;
    case 2: return verdict.reason == 6 ? 5 : verdict.reason == 7 ? 6 : 2;
    case 3:
        // Reasons 9 to 14 pass only when the caller tolerates revocation gaps: reason 12 gives 0
        // with the flag and 4 without it.
        if (verdict.reason >= 9 && verdict.reason <= 14) {
            if (tolerateRevocationGaps) return 0;
            connection.intErrorDesc = "Brak lub przeterminowana lista CRL lub ARL";
            return 4;
        }
        // A suspended certificate is refused whatever tolerateRevocationGaps says.
        if (verdict.reason == 15) {
            connection.intErrorDesc = "Certyfikat na ścieżce jest zawieszony";
            return 4;
        }
        if (verdict.reason == 22) {
            if (tolerateRevocationGaps) return 0;
            connection.intErrorDesc =
                "Certyfikat użytkownika jest przeterminowany i brak listy CRL/ARL z jego okresu ważności";
            return 6;
        }
        connection.intErrorDesc = "Certyfikat nie w pełni zweryfikowany";
        return 4;
    // A status outside the known set counts as a refusal.
    default: return 2;
    }
}

// The server's identity: the name it was reached by and its purpose.
int serverIdentityResult(SignedCertificate &certificate, TLSPeerCheck &connection) {
    // An empty name is refused instead of skipping the name check. All three failures here return
    // 2, so only the text tells them apart.
    if (connection.serverName.empty()) {
        connection.intErrorDesc = "Brak nazwy serwera do sprawdzenia jego certyfikatu";
        return 2;
    }
    if (!certificateMatchesName(certificate, connection.serverName)) {
        connection.intErrorDesc = "Certyfikat serwera nie jest wystawiony dla nazwy " + connection.serverName;
        return 2;
    }
    if (!certificateAllowsServerAuth(certificate)) {
        connection.intErrorDesc = "Certyfikat serwera nie pozwala na uwierzytelnienie serwera TLS";
        return 2;
    }
    return 0;
}

}  // namespace

void copyCertificates(const TLSCertificateList &source, TLSCertificateList &target) {
    // Clearing comes first, so passing one list as both source and target would empty it. The
    // target receives new certificate objects of its own.
    target.Clear();
    for (ListPosition pos = source.GetHeadPosition(); pos;) target.AddTail(new SignedCertificate(*source.GetNext(pos)));
}

bool TLSPeerKey::set(SubPubKeyInfo &info) {
    // type stays NONE until all key parts are loaded, so after a failure it marks the key as
    // unusable even if some members were already filled.
    type = NONE;
    try {
        if (info.isRSA()) {
            ASNinteger &n = info.rsaKey.modulus;
            ASNinteger &e = info.rsaKey.publicExponent;
            // The lengths are checked before the casts below, where a negative value would turn
            // into a huge unsigned one.
            if (!n.valueData() || n.length <= 0 || !e.valueData() || e.length <= 0) return false;
            rsaCertificateKey.assign(info.rsaKey);
            rsa.setN(n.valueData(), static_cast<unsigned int>(n.length));
            rsa.setE(e.valueData(), static_cast<unsigned int>(e.length));
            type = RSA;
            return true;
        }
        if (info.isEC()) {
            ecParameters.assign(info.ecParameters);
            LaGeneralDsaKeyDomain *domain = ecParameters.getKeyDomain();
            ASNoctstr point;
            // Fails for a curve without a known domain as well as for a missing or empty point.
            if (!domain || !info.ecKey.getPoint(point) || !point.valueData() || point.length <= 0) return false;
            ec.setDomain(domain);
            ec.setH(point.valueData(), static_cast<unsigned int>(point.length));
            type = EC;
            return true;
        }
    } catch (const LaException &) {
        type = NONE;
    } catch (const std::bad_alloc &) {
        type = NONE;
    }
    return false;
}

// The results 1 and 3 are the TLS codes for RSA and ECDSA signatures and match the key kinds
// validatePeerChain accepts: 0xC02F gives 1, 0xC02B gives 3. For a suite not listed, such as
// 0x1301, the result is 255, which validatePeerChain would refuse as a key kind.
std::uint8_t suiteSignatureAlgorithm(std::uint16_t suite) {
    switch (suite) {
    case 0x000A:
    case 0x0016:
    case 0x002F:
    case 0x0033:
    case 0x0035:
    case 0x0039:
    case 0x003C:
    case 0x003D:
    case 0x0067:
    case 0x006B:
    case 0xC013:
    case 0xC014:
    case 0xC027:
    case 0xC028:
    case 0xC02F:
    case 0xC030:
    case 0xFF33: return 1;
    case 0xC023:
    case 0xC024:
    case 0xC02B:
    case 0xC02C: return 3;
    default: return 255;
    }
}

bool certificateMatchesName(SignedCertificate &certificate, const std::string &name) {
    const std::string reference = withoutTrailingDot(lowerCase(name));
    if (reference.empty()) return false;
    GeneralNames altNames;
    const int decoded = decodeExtension(certificate, "2.5.29.17", altNames);
    // A broken alternative name extension ends the check; treating it as absent would let the
    // common name decide.
    if (decoded < 0) return false;
    const std::vector<std::uint8_t> address = addressOctets(name);
    bool anyDnsName = false;
    if (decoded > 0) {
        for (ListPosition pos = altNames.GetHeadPosition(); pos;) {
            GeneralName *entry = altNames.GetNext(pos);
            if (entry->chosenIndex() == 2) {
                anyDnsName = true;
                if (address.empty() && dnsNameMatches(octetText(entry->dNSName), reference)) return true;
            } else if (entry->chosenIndex() == 7 && !address.empty()) {
                ASNoctstr &ip = entry->iPAddress;
                if (ip.valueData() && static_cast<std::size_t>(ip.length) == address.size() &&
                    std::memcmp(ip.valueData(), address.data(), address.size()) == 0)
                    return true;
            }
        }
    }
    // One DNS entry, even a non-matching one, rules out the common name, and so does an address as
    // reference. A certificate whose alternative names are all of other kinds still goes on to the
    // common name.
    if (anyDnsName || !address.empty()) return false;
    // No dNSName: the most specific (last) common name of the subject.
    const ASNobjectId commonName("2.5.4.3");
    AttributeValue *last = nullptr;
    // Passing the previous hit makes findAttribute continue after it, so the loop ends with the
    // last common name.
    for (AttributeValue *value = certificate.tbsCertificate.subject.findAttribute(commonName); value;
         value = certificate.tbsCertificate.subject.findAttribute(commonName, value))
        last = value;
    if (!last) return false;
    std::string text;
    last->valueText(text, 0);
    return dnsNameMatches(text, reference);
}

bool certificateAllowsServerAuth(SignedCertificate &certificate) {
    ASNsequenceList<ASNobjectId> purposes(0x30);
    const int decoded = decodeExtension(certificate, "2.5.29.37", purposes);
    // Without the extension the certificate's purposes are unrestricted. A list that is present
    // must name server authentication or any purpose, so an empty one is refused below.
    if (decoded == 0) return true;
    if (decoded < 0) return false;
    const ASNobjectId serverAuth("1.3.6.1.5.5.7.3.1");
    const ASNobjectId anyPurpose("2.5.29.37.0");
    for (ListPosition pos = purposes.GetHeadPosition(); pos;) {
        const ASNobjectId *purpose = purposes.GetNext(pos);
        if (*purpose == serverAuth || *purpose == anyPurpose) return true;
    }
    return false;
}

// Returns 0 when the peer is accepted, 1 when there is no certificate or no verification could be
// made, 2 when the certificate is unsuitable and 7 when its key is of the wrong kind or unusable;
// other values come from verifierResult. sessionCertificates changes only on success.
int validatePeerChain(bool tolerateRevocationGaps, std::uint8_t entity, std::uint8_t keyKind, int keyUsageBit,
                      bool undecodableKeyUsagePasses, TLSCertificateList &received,
                      TLSCertificateList &sessionCertificates, TLSPeerKey &peerKey, TLSPeerCheck &connection) {
    SignedCertificate *certificate = received.GetCount() > 0 ? received.GetHead() : nullptr;
    if (!certificate) return 1;
    if (certificate->isCA()) return 2;
    const bool rsa = isRsaAlgorithm(*certificate);
    const bool ec = isEcAlgorithm(*certificate);
    // Kind 1 demands RSA, 3 demands EC and 0 takes either; another kind, 255 included, is refused
    // for every certificate.
    if (keyKind == 1 ? !rsa : keyKind == 3 ? !ec : keyKind == 0 ? !(rsa || ec) : true) return 7;
    ASNbitstr keyUsage;
    const int usage = decodeExtension(*certificate, "2.5.29.15", keyUsage);
    // An absent key usage passes. A decoded one must have the requested bit, and an undecodable
    // one passes only if the caller allows it.
    if (usage > 0 ? !keyUsage.getBit(keyUsageBit) : usage < 0 && !undecodableKeyUsagePasses) return 2;
    // entity is the local side: a client checks the server's name and purpose, while a server has
    // no name to hold a client certificate to.
    if (entity == TLS_ENTITY_CLIENT) {
        const int identity = serverIdentityResult(*certificate, connection);
        if (identity != 0) return identity;
    }
    // The rest of the chain (RFC 8446 4.4.2, RFC 5246 7.4.2) helps build the path.
    std::vector<const SignedCertificate *> carried;
    ListPosition pos = received.GetHeadPosition();
    // The initialiser steps over the peer's own certificate, so three received certificates give
    // two carried ones. The pointers are borrowed from received, which must stay unchanged during
    // the check.
    for (received.GetNext(pos); pos;) carried.push_back(received.GetNext(pos));
    TLSCertificateVerdict verdict;
    const int verified = verifierResult(tolerateRevocationGaps, *certificate, carried, connection, verdict);
    if (verified != 0) return verified;
    // The key is loaded only after verification, so a refused certificate never supplies key
    // material.
    if (!peerKey.set(certificate->tbsCertificate.subjectPublicKeyInfo)) return 7;
    sessionCertificates.Clear();
    // The session keeps copies of the path the verifier reported, which can differ from the list
    // the peer sent.
    for (const SignedCertificate &member : verdict.path) sessionCertificates.AddTail(new SignedCertificate(member));
    return 0;
}

}  // namespace TLSAPI
