#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "libasn/asnoids.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/vidid.h"
#include "libx509/extensions.h"
#include "src/core/certrefs.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/certmgr.h"
#include "src/validation/certmgr_log.h"
#include "src/core/enginebuild.h"
#include "src/validation/validationcontext.h"
#include "src/validation/certpath.h"
#include "src/stores/crtstore.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/certmgr_path.cpp";
}  // namespace

namespace {

constexpr int kKeyCertSign = 5;

// Trusted-list service types asked for each kind of path.
constexpr char kServiceCaQc[] = "http://uri.etsi.org/TrstSvc/Svctype/CA/QC";
constexpr char kServiceCaPkc[] = "http://uri.etsi.org/TrstSvc/Svctype/CA/PKC";
constexpr char kServiceQtst[] = "http://uri.etsi.org/TrstSvc/Svctype/TSA/QTST";
constexpr char kServiceOcspQc[] = "http://uri.etsi.org/TrstSvc/Svctype/Certstatus/OCSP/QC";

constexpr char kTrustPointPhrase[] = "Certyfikat został zweryfikowany przez punkt zaufania";

void addCopy(CertificateManager::CertificateList &list, const SignedCertificate &certificate) {
    auto copy = std::make_unique<SignedCertificate>(certificate);
    if (!list.AddTail(copy.get())) throw std::bad_alloc();
    copy.release();
}

// Takes `item` into `path`, which owns it from then on.
void appendItem(CertificatePath &path, std::unique_ptr<CertificateItem> item) {
    if (!path.AddTail(item.get())) throw std::bad_alloc();
    item.release();
}

std::unique_ptr<CertificateItem> itemFor(const SignedCertificate &certificate) {
    auto item = std::make_unique<CertificateItem>();
    item->certificate = certificate;
    return item;
}

bool contains(CertificateManager::CertificateList &list, const SignedCertificate &certificate) {
    for (ListPosition pos = list.GetHeadPosition(); pos;)
        if (*list.GetNext(pos) == certificate) return true;
    return false;
}

bool holdsIssuerAndSerial(const CertificateManager::ChainList &list, SignedCertificate &certificate) {
    TBSCertificate &wanted = certificate.tbsCertificate;
    for (SignedCertificate *entry : list) {
        TBSCertificate &held = entry->tbsCertificate;
        if (held.issuer == wanted.issuer && held.serialNumber.equals(wanted.serialNumber)) return true;
    }
    return false;
}

bool onReferenceList(CertificateManager::References &references, SignedCertificate &certificate) {
    for (CertRef &reference : references)
        if (reference.matchesCertificate(certificate)) return true;
    return false;
}

// A certificate may sign certificates unless its key usage says otherwise
// (RFC 5280 4.2.1.3); a key usage that does not decode forbids it.
bool mayIssueCertificates(SignedCertificate &certificate) {
    Extension *extension = findExtensionByOid(certificate.tbsCertificate.extensions.inner, oids::keyUsage);
    if (!extension) return true;
    ASNbitstr usage;
    return usage.readFrom(extension->extnValue, 0) > 0 && usage.getBit(kKeyCertSign) == 1;
}

// The issuer's signature on `certificate`. The module build also checks the
// alternative signature of a hybrid issuer (-5: the certificate has none)
// and has no 0; the application build's 0 is out of memory.
int verifiedBy(SignedCertificate &certificate, SignedCertificate &issuer, SignatureCheckMemo *memo) {
    if (isModuleBuild() && findExtensionByOid(issuer.tbsCertificate.extensions.inner, oids::subjectAltPublicKeyInfo)) {
        const int result = certificate.verifyAltSignature(issuer);
        VIDID_UNIT_ASSERT(result == 1 || (result >= -5 && result <= -1));
        return result;
    }
    const int result = certificate.verifySignature(issuer.tbsCertificate.subjectPublicKeyInfo, memo);
    VIDID_UNIT_ASSERT(result >= -4 && result <= 1 && !(result == 0 && isModuleBuild()));
    return result;
}

// The 64-bit key identifier of RFC 5280 4.2.1.2 (method 2).
std::vector<std::uint8_t> shortKeyIdentifier(const std::vector<std::uint8_t> &digest) {
    std::vector<std::uint8_t> id(digest.end() - 8, digest.end());
    id[0] = static_cast<std::uint8_t>(0x40 | (id[0] & 0x0F));
    return id;
}

bool sameOctets(ASNoctstr &octets, const std::vector<std::uint8_t> &value) {
    return static_cast<std::size_t>(octets.length) == value.size() &&
           (value.empty() || std::memcmp(octets.valueData(), value.data(), value.size()) == 0);
}

std::string hexWithSpaces(ASNoctstr &octets) {
    std::string text;
    binaryToHexString(octets.valueData(), octets.length, " ", text);
    return text;
}

std::string subjectText(SignedCertificate &certificate) { return certificate.tbsCertificate.subject.toString(0); }

// A trust-list line the module build writes at ERROR whenever the logger is
// on, the application build at DEBUG.
void trustListLine(const char *text) {
    if (!isModuleBuild())
        certmgrlog::debug(text);
    else if (getLogger()->isLevelEnabled(kLogError))
        getLogger()->error(text);
}

// Path building goes on after a root check that did not decide.
constexpr int kGoOn = -1;

// The result of a root check (trust points or system roots) for path
// building: 0 trusted, 10 a verification error, 1 out of memory
// (application build), else kGoOn. The module build writes the lines only
// when tracing and goes on silently after any other answer.
int rootCheckOutcome(int verified, const char *trustedLine, const char *notTrustedLine) {
    const bool module = isModuleBuild();
    const bool lines = !module || certmgrlog::tracing();
    switch (verified) {
    case 1:
        if (lines) certmgrlog::info(trustedLine);
        return 0;
    case -3:
        if (lines) certmgrlog::warning(notTrustedLine);
        return kGoOn;
    case -1:
    case -2:
    case -4:
        if (lines) certmgrlog::warning("CertificateManager::buildPath. There was a verification error.");
        return CertificateManager::kNoPath;
    case 0:
        if (module) return kGoOn;
        certmgrlog::warning("CertificateManager::buildPath. Memory error.");
        return CertificateManager::kNoMemory;
    default: return kGoOn;
    }
}

}  // namespace

bool CertificateManager::matchesAuthorityKeyId(SignedCertificate *candidate, AuthorityKeyIdentifier *aki) {
    if (!candidate) vididAssertFailed("crt != NULL", __FILE__, __LINE__);
    if (!aki) vididAssertFailed("authKeyId != NULL", __FILE__, __LINE__);
    TBSCertificate &tbs = candidate->tbsCertificate;
    if (aki->issuerAndSerialPresent && aki->authorityCertSerialNumber.equals(tbs.serialNumber)) {
        for (ListPosition pos = aki->authorityCertIssuer.GetHeadPosition(); pos;) {
            GeneralName *name = aki->authorityCertIssuer.GetNext(pos);
            if (name->chosenIndex() == 4 && name->directoryName.inner.rdnSequence == tbs.issuer) return true;
        }
    }
    if (!aki->keyIdentifierPresent) return false;
    ASNoctstr &wanted = aki->keyIdentifier;
    if (Extension *ski = findExtensionByOid(tbs.extensions.inner, oids::subjectKeyIdentifier)) {
        ASNoctstr own;
        if (own.readFrom(ski->extnValue, 0) > 0) return own.equals(wanted);
    }
    if (wanted.length != 20 && wanted.length != 8) return false;
    const std::vector<std::uint8_t> digest = subjectKeyDigest(*candidate);
    if (wanted.length == 20) return sameOctets(wanted, digest);
    if ((wanted.valueData()[0] & 0xF0) != 0x40) return false;
    return sameOctets(wanted, shortKeyIdentifier(digest));
}

int CertificateManager::checkIssuedBy(SignedCertificate &issuer, SignedCertificate &certificate,
                                      AuthorityKeyIdentifier *aki) {
    if (!(issuer.tbsCertificate.subject == certificate.tbsCertificate.issuer)) return -3;
    if (aki && !matchesAuthorityKeyId(&issuer, aki)) return -3;
    if (!mayIssueCertificates(issuer)) return -3;
    return verifiedBy(certificate, issuer, nullptr);
}

bool CertificateManager::acceptsAnchor(SignedCertificate &anchor, int pathType) {
    // The anchor ends the path like any certificate on it: a critical
    // extension it cannot honour leaves it unusable (RFC 5280 4.2).
    if (checkExtensions(anchor, pathType)) return true;
    certmgrlog::warning("CertificateManager::buildPath. Trust point has not valid extension");
    return false;
}

int CertificateManager::verifyByTrustPoints(CertificatePath &path, ASNsequenceList<SignedCertificateWithDesc> &list,
                                            SignedCertificate &certificate, AuthorityKeyIdentifier *aki,
                                            int pathType) {
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        SignedCertificateWithDesc *entry = list.GetNext(pos);
        if (!entry->certificate) continue;
        SignedCertificate &point = *entry->certificate;
        if (!(point.tbsCertificate.subject == certificate.tbsCertificate.issuer)) continue;
        if (aki && !matchesAuthorityKeyId(&point, aki)) continue;
        if (!mayIssueCertificates(point)) continue;
        const int verified = verifiedBy(certificate, point, &ctx->signatureCheckMemo());
        if (verified == -3) continue;
        if (verified != 1) return verified;
        if (!acceptsAnchor(point, pathType)) continue;
        appendItem(path, itemFor(point));
        ctx->validationReport().openElement(ReportEntryTag(kTrustPointPhrase)) << point;
        return 1;
    }
    return -3;
}

int CertificateManager::buildPath(CertificatePath &path, CertificateItem *item, ChainList &chain,
                                  CertificateList &rejected, int pathType, bool localOnly, References *referenceList,
                                  bool includeSystemCertificates) {
    const int result =
        certificateForm(path, item, chain, rejected, pathType, localOnly, referenceList, includeSystemCertificates);
    if (result == 0)
        certmgrlog::info("CertificateManager::buildPath. Return OK");
    else
        certmgrlog::warning("CertificateManager::buildPath. Return " + std::to_string(result));
    return result;
}

int CertificateManager::certificateForm(CertificatePath &path, CertificateItem *item, ChainList &chain,
                                        CertificateList &rejected, int pathType, bool localOnly,
                                        References *referenceList, bool includeSystemCertificates) {
    VIDID_UNIT_ASSERT(ctx != nullptr);
    if (!path.AddTail(item)) {
        delete item;
        throw std::bad_alloc();
    }
    SignedCertificate &cert = item->certificate;
    if (certmgrlog::tracing())
        certmgrlog::trace(std::string("Run CertificateManager::buildPath (includeSystemCertificates=") +
                          (includeSystemCertificates ? "true" : "false") + ")\ncert.subject: " + subjectText(cert) +
                          "\nPathType: " + std::to_string(pathType));
    if (ctx->intOption(ORVOPT_NO_PATH_BUILDING)) return 0;
    if (chain.size() > static_cast<std::size_t>(kMaxPathLevels)) {
        certmgrlog::warning("CertificateManager::buildPath. Path too long.");
        return kNoPath;
    }
    if (!checkExtensions(cert, pathType)) {
        certmgrlog::warning("CertificateManager::buildPath. Certificate has not valid extension");
        return kNoPath;
    }
    AuthorityKeyIdentifier akiValue;
    AuthorityKeyIdentifier *aki = nullptr;
    if (Extension *extension = findExtensionByOid(cert.tbsCertificate.extensions.inner, oids::authorityKeyIdentifier))
        if (akiValue.readFrom(extension->extnValue, 0) > 0) aki = &akiValue;
    if (referenceList && !onReferenceList(*referenceList, cert)) {
        certmgrlog::warning("CertificateManager::buildPath. Certificate isn't on reference list.");
        return kNoPath;
    }
    if (!aki || matchesAuthorityKeyId(&cert, aki)) {
        // A self-signed certificate ends the path when it is a trust point and
        // is refused above the path's start; the signature is checked only then.
        const auto selfSigned = [&] { return verifiedBy(cert, cert, &ctx->signatureCheckMemo()) == 1; };
        if (path.GetCount() > 1) {
            if (selfSigned()) {
                certmgrlog::warning("CertificateManager::buildPath. Certificate is CA certificate.");
                return kNoPath;
            }
        } else {
            bool trustPoint = false;
            ASNsequenceList<SignedCertificateWithDesc> &own = ctx->trustAnchors();
            for (ListPosition pos = own.GetHeadPosition(); pos && !trustPoint;) {
                SignedCertificateWithDesc *entry = own.GetNext(pos);
                trustPoint = entry->certificate && *entry->certificate == cert;
            }
            if (trustPoint && selfSigned()) return 0;
        }
    }

    if (!ctx->trustedListsSkipped()) {
        const std::int32_t maxAgeDays = ctx->intOption(ORVOPT_TSL_MAX_AGE_DAYS);
        const ValidationContext::AnchorCheck anchorCheck = [&](SignedCertificate &anchor) {
            return acceptsAnchor(anchor, pathType);
        };
        const auto accepted = [&](const char *serviceType) {
            return ctx->verifiedByTrustedList(cert, aki, serviceType, maxAgeDays, path, &ctx->validationReport(), anchorCheck);
        };
        if (pathType == PATH_TIMESTAMP || pathType == PATH_OCSP) {
            const char *serviceType = pathType == PATH_TIMESTAMP ? kServiceQtst : kServiceOcspQc;
            certmgrlog::debug(std::string("CertificateManager::buildPath. tslServiceType: ") + serviceType);
            if (accepted(serviceType)) return 0;
        } else {
            if (accepted(kServiceCaQc)) {
                certmgrlog::debug("CertificateManager::buildPath. Certificate is verified by qual TSL.");
                return 0;
            }
            if (accepted(kServiceCaPkc)) {
                trustListLine("CertificateManager::buildPath. Certificate is verified by TSL.");
                return 0;
            }
            if (isModuleBuild())
                trustListLine("CertificateManager::buildPath. Certificate isn't verified by nqual TSL.");
            else
                certmgrlog::warning("CertificateManager::buildPath. Certificate isn't verified by nqual TSL.");
        }
    }

    if (const int outcome = rootCheckOutcome(verifyByTrustPoints(path, ctx->trustAnchors(), cert, aki,
                                                                 pathType),
                                             "CertificateManager::buildPath. Certificate is verified by root.",
                                             "CertificateManager::buildPath. Certificate isn't verified by root.");
        outcome != kGoOn)
        return outcome;

    if (includeSystemCertificates) {
        if (const int outcome = rootCheckOutcome(
                verifyByTrustPoints(path, systemTrustList(), cert, aki, pathType),
                "CertificateManager::buildPath. Certificate is verified by system root.",
                "CertificateManager::buildPath. Certificate isn't verified by system root.");
            outcome != kGoOn)
            return outcome;
    }

    int result = kNoPath;
    CertificateList local;
    switch (const int found = findBySubject(local, cert.tbsCertificate.issuer, nullptr, false, localOnly)) {
    case CertificateStore::kFound:
        result = buildPath(path, local, aki, false, chain, rejected, pathType, localOnly, referenceList,
                           includeSystemCertificates);
        if (result != kNoPath) return result;
        break;
    case CertificateStore::kNotFound: result = kNotFound; break;
    default: return found;
    }
    if (localOnly) return kNoPath;
    return networkCandidates(path, cert, aki, result, chain, rejected, pathType, referenceList,
                             includeSystemCertificates);
}

int CertificateManager::networkCandidates(CertificatePath &path, SignedCertificate &cert, AuthorityKeyIdentifier *aki,
                                          int result, ChainList &chain, CertificateList &rejected,
                                          int pathType, References *referenceList, bool includeSystemCertificates) {
    CertificateList served;
    DistinguishedName &issuer = cert.tbsCertificate.issuer;
    if (ctx->queryForCertificatesBySubject(issuer, issuer, served, false) == 0) {
        if (served.GetCount() == 0) ctx->validationReport() << "Nieznaleziono certyfikatów na serwerze sieciowym";
        result = buildPath(path, served, aki, true, chain, rejected, pathType, false, referenceList,
                           includeSystemCertificates);
    }
    if (result == 0) return 0;
    Extension *extension = findExtensionByOid(cert.tbsCertificate.extensions.inner, oids::id_pe_authorityInfoAccess);
    AuthorityInfoAccess aia;
    if (!extension || aia.readFrom(extension->extnValue, 0) <= 0) return result;
    certmgrlog::info("CertificateManager::buildPath. AuthorityInformationAccess extension read " +
                     std::to_string(aia.GetCount()) + " elements");
    // Once the downloads of this call are spent, no AIA chase gives a path.
    if (aiaDownloads > kMaxAiaDownloads) return kNoPath;
    CertificateList downloaded;
    netGetCerts(aia, downloaded);
    if (aiaDownloads > kMaxAiaDownloads) {
        certmgrlog::warning("CertificateManager::buildPath. Too many AuthorityInformationAccess downloads.");
        return kNoPath;
    }
    if (downloaded.GetCount() == 0) return result;
    return buildPath(path, downloaded, aki, true, chain, rejected, pathType, false, referenceList,
                     includeSystemCertificates);
}

int CertificateManager::buildPath(CertificatePath &path, CertificateList &candidates, AuthorityKeyIdentifier *aki,
                                  bool fetched, ChainList &chain, CertificateList &rejected, int pathType,
                                  bool localOnly, References *referenceList, bool includeSystemCertificates) {
    if (certmgrlog::tracing())
        certmgrlog::trace(std::string("Run CertificateManager::buildPath (includeSystemCertificates=") +
                          (includeSystemCertificates ? "true" : "false") + ")\nPathType: " +
                          std::to_string(pathType));
    VIDID_UNIT_ASSERT(path.GetCount() > 0);
    SignedCertificate &last = path.GetTail()->certificate;
    int result = kNoPath;
    ChainList working = chain;
    for (ListPosition pos = candidates.GetHeadPosition(); pos && result != 0;) {
        SignedCertificate &candidate = *candidates.GetNext(pos);
        if (contains(rejected, candidate)) continue;
        if (holdsIssuerAndSerial(working, candidate)) continue;
        if (referenceList && !onReferenceList(*referenceList, candidate)) continue;
        if (!candidate.isCA() || !mayIssueCertificates(candidate)) continue;
        if (aki && !matchesAuthorityKeyId(&candidate, aki)) continue;
        const int verified = verifiedBy(last, candidate, &ctx->signatureCheckMemo());
        if (verified == 0) {
            certmgrlog::debug("CertificateManager::buildPath return memory error");
            return kNoMemory;
        }
        if (verified != 1) {
            if (!aki) continue;
            // A candidate named by the key identifier that does not verify ends the search.
            if (!isModuleBuild()) {
                certmgrlog::debug("CertificateManager::buildPath return error");
                return kNoPath;
            }
            const bool noAltSignature = verified == -5;
            if (certmgrlog::tracing())
                getLogger()->error(noAltSignature ? "CertificateManager::buildPath verify_no_add_pq error"
                                                  : "CertificateManager::buildPath return error");
            return noAltSignature ? kNoAltSignature : kNoPath;
        }
        working.push_back(&candidate);
        if (fetched) ctx->addFetchedCertificate(candidate);
        CertificatePath above;
        const int found = buildPath(above, itemFor(candidate).release(), working, rejected, pathType, localOnly,
                                    referenceList, includeSystemCertificates);
        if (found == 0) {
            path.appendPath(above);
            return 0;
        }
        if (found == kNoPath)
            addCopy(rejected, candidate);
        else
            result = found;
    }
    return result;
}

int CertificateManager::buildPathForCertificate(CertificatePath &path, SignedCertificate &certificate, int pathType,
                                                bool localOnly, References *referenceList,
                                                bool includeSystemCertificates) {
    VIDID_UNIT_ASSERT(ctx != nullptr);
    ReportDocument section(&ctx->validationReport(), "Budowanie ścieżki dla zadanego certyfikatu");
    ctx->validationReport() << certificate;
    aiaDownloads = 0;
    ChainList chain{&certificate};
    CertificateList rejected;
    return buildPath(path, itemFor(certificate).release(), chain, rejected, pathType, localOnly, referenceList,
                     includeSystemCertificates);
}

int CertificateManager::buildPathForIssuerAndKeyId(CertificatePath &path, DistinguishedName &issuerName,
                                                   AuthorityKeyIdentifier &aki, int pathType, bool localOnly,
                                                   bool *found) {
    VIDID_UNIT_ASSERT(ctx != nullptr);
    if (found) *found = false;
    ReportDocument section(&ctx->validationReport(), "Budowanie ścieżki dla zadanego identyfikatora wyróżniającego wystawcy "
                                         "oraz identyfikatora klucza.");
    ctx->validationReport().openElement(ReportEntryTag("Wystawca")) << issuerName;
    if (aki.keyIdentifierPresent)
        ctx->validationReport().openElement(ReportEntryTag("Identyfikator Klucza")) << hexWithSpaces(aki.keyIdentifier);
    if (aki.issuerAndSerialPresent)
        ctx->validationReport().openElement(ReportEntryTag("Numer seryjny certyfikatu")) << aki.authorityCertSerialNumber;
    aiaDownloads = 0;
    CertificateList candidates;
    bool fetched = false;
    switch (findBySubject(candidates, issuerName, nullptr, false, localOnly)) {
    case CertificateStore::kFound:
        if (found) *found = true;
        ctx->validationReport() << ("Znaleziono " + std::to_string(candidates.GetCount()) +
                        " certyfikatów w lokalnej bazie danych");
        break;
    case kNoMemory: return kNoMemory;
    case kDatabaseError: return kDatabaseError;
    case CertificateStore::kNotFound: {
        ctx->validationReport() << "Lokalna baza danych nie zawiera szukanego certyfikatu.";
        if (localOnly) return kNoPath;
        ReportDocument download(&ctx->validationReport(), "Pobieram certyfikat z sieci");
        if (ctx->queryForCertificatesBySubject(issuerName, issuerName, candidates, false) != 0) {
            ctx->validationReport() << "Nieznaleziono certyfikatu na serwerze sieciowym";
            return kNoPath;
        }
        ctx->validationReport() << ("Znaleziono " + std::to_string(candidates.GetCount()) +
                        " certyfikatów na serwerach sieciowych");
        if (found) *found = true;
        fetched = true;
        break;
    }
    default: return kNoPath;
    }
    ChainList chain;
    for (ListPosition pos = candidates.GetHeadPosition(); pos;) {
        SignedCertificate &candidate = *candidates.GetNext(pos);
        ReportDocument attempt(&ctx->validationReport(), "Budowa ścieżki dla certyfikatu");
        ctx->validationReport() << candidate;
        if (!matchesAuthorityKeyId(&candidate, &aki)) continue;
        if (fetched) ctx->addFetchedCertificate(candidate);
        chain.push_back(&candidate);
        CertificateList rejected;
        CertificatePath built;
        if (buildPath(built, itemFor(candidate).release(), chain, rejected, pathType, localOnly, nullptr, false) == 0) {
            path.appendPath(built);
            return 0;
        }
    }
    return kNoPath;
}

int CertificateManager::buildPathForIssuerAndSerial(CertificatePath &path, DistinguishedName &issuerName,
                                                    ASNinteger &serialNumber, int pathType, bool localOnly,
                                                    References *referenceList, bool *found) {
    VIDID_UNIT_ASSERT(ctx != nullptr);
    if (found) *found = false;
    ReportDocument section(&ctx->validationReport(), "Budowanie ścieżki dla zadanego identyfikatora wyróżniającego wystawcy "
                                         "oraz numeru seryjnego.");
    ctx->validationReport().openElement(ReportEntryTag("Wystawca certyfikatu")) << issuerName;
    ctx->validationReport().openElement(ReportEntryTag("Numer seryjny")) << serialNumber;
    aiaDownloads = 0;
    SignedCertificate certificate;
    bool local = false;
    const auto ask = [&](const std::array<CertificateStore *, kMaxStores> &stores, int count) {
        for (int i = 0; i < count; ++i) {
            const int answer = stores[i]->findByIssuerAndSerial(certificate, issuerName, serialNumber);
            if (answer != CertificateStore::kNotFound) return answer;
        }
        return CertificateStore::kNotFound;
    };
    int answer = ask(operationStores, operationStoreCount);
    if (answer == CertificateStore::kNotFound && !localOnly) answer = ask(contextStores, contextStoreCount);
    switch (answer) {
    case CertificateStore::kFound: local = true; break;
    case CertificateStore::kNotFound: break;
    case kNoMemory: return kNoMemory;
    case kDatabaseError: return kDatabaseError;
    default: return kNoPath;
    }
    if (!local && localOnly) return kNoPath;
    if (!local) {
        switch (databaseStore.findByIssuerAndSerial(certificate, nullptr, issuerName, serialNumber)) {
        case 1: local = true; break;
        case 0: return kDatabaseError;
        case 3: break;
        default: vididAssertFailed("known database search result", __FILE__, __LINE__);
        }
    }
    if (local) {
        if (found) *found = true;
        ctx->validationReport() << "Szukany certyfikat znaleziony w lokalnej bazie danych";
        ctx->validationReport() << certificate;
    } else {
        if (!ctx->checkNetworkEnabled(1, &issuerName)) return kNoPath;
        ctx->validationReport() << "Lokalna baza danych nie zawiera szukanego certyfikatu.";
        ReportDocument download(&ctx->validationReport(), "Pobieram certyfikat z sieci");
        CertificateList served;
        if (ctx->queryForCertificateByIssuerSerial(issuerName, serialNumber, served) != 0 ||
            served.GetCount() == 0) {
            ctx->validationReport() << "Nieznaleziono certyfikatu na serwerze sieciowym";
            return kNoPath;
        }
        if (found) *found = true;
        ctx->validationReport() << "Certyfikat poprawnie pobrany.";
        certificate = *served.GetHead();
        ctx->addFetchedCertificate(certificate);
    }
    ChainList chain{&certificate};
    CertificateList rejected;
    return buildPath(path, itemFor(certificate).release(), chain, rejected, pathType, localOnly, referenceList,
                     false);
}
