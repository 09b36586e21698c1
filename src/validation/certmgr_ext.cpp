#include <string>

#include "libasn/asnany.h"
#include "libasn/asnoids.h"
#include "libutils/src/vidid.h"
#include "libx509/extensions.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/certmgr.h"
#include "src/validation/validationcontext.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/certmgr_ext.cpp";
}  // namespace

namespace {

constexpr int kDecoderMemory = -2;
constexpr std::uint8_t kTagOid = 0x06;

constexpr char kBadFormat[] = "Błędny format rozszerzenia certyfikatu: ";

bool alwaysAccepted(const ASNobjectId &id) {
    static const ASNobjectId *const accepted[] = {
        &oids::authorityKeyIdentifier, &oids::subjectKeyIdentifier,       &oids::keyUsage,
        &oids::privateKeyUsagePeriod,  &oids::certificatePolicies,        &oids::policyMappings,
        &oids::issuerAltName,          &oids::subjectDirectoryAttributes, &oids::basicConstraints,
        &oids::policyConstraints,      &oids::inhibitAnyPolicy,
    };
    for (const ASNobjectId *oid : accepted)
        if (id == *oid) return true;
    return false;
}

std::string oidText(const ASNobjectId &id) {
    std::string text;
    id.toText(text);
    return text;
}

// The semantics identifier of a pkixQCSyntax-v2 statement: true when the
// statement is acceptable as it stands, else `unrecognised` names it.
bool acceptedSemantics(QcStatement &statement, ASNobjectId &unrecognised) {
    if (!statement.statementInfoPresent) return true;
    ASNsequenceList<ASNany> members;
    if (members.decodeFromAny(statement.statementInfo) != 1) return true;
    if (members.IsEmpty() || members.GetHead()->tag != kTagOid) {
        unrecognised = statement.statementId;
        return false;
    }
    ASNobjectId semantics;
    if (semantics.decodeFromAny(*members.GetHead()) != 1) return true;
    if (semantics == oids::id_etsi_qcs_semanticsId_Natural) return true;
    unrecognised = semantics;
    return false;
}

// An extension before `extension` in `extensions` has its identifier.
bool repeated(Extensions &extensions, const Extension &extension) {
    for (ListPosition pos = extensions.GetHeadPosition(); pos;) {
        const Extension *earlier = extensions.GetNext(pos);
        if (earlier == &extension) return false;
        if (earlier->extnID == extension.extnID) return true;
    }
    return false;
}

}  // namespace

bool CertificateManager::checkExtensions(SignedCertificate &certificate, int pathType) {
    VIDID_UNIT_ASSERT(ctx != nullptr);
    ReportStream &report = ctx->validationReport();
    const auto refuse = [&](const std::string &text, bool withCertificate) {
        if (withCertificate) report << certificate;
        report.entry(ReportEntryTag::error()) << text;
        return false;
    };
    // Decoder results 0 and -1 are format errors with an entry; -2 none.
    const auto undecodable = [&](int decoded, const ASNobjectId &id) {
        if (decoded == kDecoderMemory) return false;
        return refuse(kBadFormat + oidText(id), true);
    };

    Extensions &extensions = certificate.tbsCertificate.extensions.inner;
    for (ListPosition pos = extensions.GetHeadPosition(); pos;) {
        Extension &extension = *extensions.GetNext(pos);
        const ASNobjectId &id = extension.extnID;
        const bool critical = extension.critical.notEquals(0);
        // RFC 5280 4.2: an extension appears at most once in a certificate.
        if (repeated(extensions, extension)) return refuse(kBadFormat + oidText(id), true);
        if (alwaysAccepted(id) || id == oids::subjectAltName) continue;

        if (id == oids::id_pe_qcStatements) {
            QcStatements statements;
            if (statements.readFrom(extension.extnValue, 0) <= 0) continue;
            for (ListPosition at = statements.GetHeadPosition(); at;) {
                QcStatement &statement = *statements.GetNext(at);
                const ASNobjectId &sid = statement.statementId;
                if (sid == oids::id_etsi_qcs_QcCompliance || sid == oids::id_etsi_qcs_QcLimitValue ||
                    sid == oids::id_etsi_qcs_QcRetentionPeriod || sid == oids::id_etsi_qcs_QcSSCD ||
                    sid == oids::plNationalIdentifier)
                    continue;
                ASNobjectId unrecognised = sid;
                if (sid == oids::id_qcs_pkixQCSyntax_v2 && acceptedSemantics(statement, unrecognised)) continue;
                std::string text;
                if (!unrecognised.toText(text)) return refuse("Błąd odczytu identyfikatora QcStatement! ", false);
                if (critical) return refuse("Nierozpoznana wartość rozszerzenia QCStatement : " + text, false);
            }
            continue;
        }

        if (id == oids::extKeyUsage) {
            ASNsequenceList<ASNobjectId> purposes;
            const int decoded = purposes.readFrom(extension.extnValue, 0);
            if (decoded <= 0) return undecodable(decoded, id);
            if (!critical) continue;
            for (ListPosition at = purposes.GetHeadPosition(); at;) {
                const ASNobjectId &purpose = *purposes.GetNext(at);
                const bool known = purpose == oids::orvalisKeyPurpose ||
                                   (pathType == PATH_TIMESTAMP && purpose == oids::id_kp_timeStamping) ||
                                   (pathType == PATH_OCSP && purpose == oids::id_kp_OCSPSigning) ||
                                   ctx->profileAcceptsKeyPurpose(purpose);
                if (!known)
                    return refuse("Nieobsługiwana wartość krytycznego rozszerzenia certyfikatu ExtendedKeyUsage: " +
                                      oidText(purpose),
                                  true);
            }
            continue;
        }

        if (id == oids::cRLDistributionPoints || id == oids::freshestCRL) {
            if (!critical) continue;
            CRLDistributionPoints points;
            const int decoded = points.readFrom(extension.extnValue, 0);
            if (decoded <= 0) return undecodable(decoded, id);
            if (!checkDistributionPoints(points, certificate.tbsCertificate.issuer, nullptr))
                return refuse("Wymaga sie aby punkt dystrybucji list CRL zdefiniowany był dla wszystkich powodów "
                              "unieważnień,miał zdefiniowany przynajmiej jeden URI oraz aby (jeżeli obecny) "
                              "identyfikator wyróżniajacy był zgodny z wystawcą certyfikatu.",
                              true);
            continue;
        }

        if (id == oids::id_pe_authorityInfoAccess) {
            if (critical)
                return refuse("Rozszerzenie 'Authority Information Access' jest krytyczne, co jest zabronione "
                              "(RFC 3280).",
                              false);
            continue;
        }

        if (critical) return refuse("Nieobsługiwane krytyczne rozszerzenie certyfikatu: " + oidText(id), true);
    }
    return true;
}
