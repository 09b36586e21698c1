// The criteria of a trusted-list qualification against a certificate, and
// the qualifier bits a service gives a certificate.

#include <set>
#include <string>

#include "libx509/certpolicies.h"
#include "src/engine/tsldocument.h"
#include "src/validation/certpath.h"

namespace {

// The first extension `oid` of `certificate` decoded into `value`: false
// when it is absent or does not decode.
bool decodedExtension(SignedCertificate &certificate, const char *oid, ASNobject &value) {
    Extension *extension = certificate.tbsCertificate.extensions.inner.findByOidText(oid);
    return extension && value.readFrom(extension->extnValue, 0) > 0;
}

void insertText(std::set<std::string> &into, const ASNobjectId &oid) {
    std::string text;
    if (oid.toText(text)) into.insert(text);
}

bool containsAll(const std::set<std::string> &have, const std::set<std::string> &wanted) {
    for (const std::string &identifier : wanted)
        if (!have.count(identifier)) return false;
    return true;
}

// The assertion's verdict on the criteria seen so far.
class Verdict {
public:
    explicit Verdict(std::int32_t assertion) : assertion_(assertion) {}
    // One evaluated criterion: true when the verdict is decided.
    bool take(bool met) {
        if (assertion_ == 0 && !met) return decide(false);
        if (assertion_ == 1 && met) return decide(true);
        if (assertion_ == 2 && met) return decide(false);
        return false;
    }
    bool result() const { return decided_ ? value_ : assertion_ != 1; }

private:
    bool decide(bool value) {
        decided_ = true;
        value_ = value;
        return true;
    }
    std::int32_t assertion_;
    bool decided_ = false;
    bool value_ = false;
};

// Service types of qualified trust services.
constexpr const char *kQualifiedServiceTypes[] = {
    "http://uri.etsi.org/TrstSvc/Svctype/CA/QC",
    "http://uri.etsi.org/TrstSvc/Svctype/Certstatus/OCSP/QC",
    "http://uri.etsi.org/TrstSvc/Svctype/TSA/QTST",
    "http://uri.etsi.org/TrstSvc/Svctype/TSA/TSS-QC",
    "http://uri.etsi.org/TrstSvc/Svctype/TSA/TSS-AdESQCandQES",
};

}  // namespace

void TslService::recordAcceptance(CertificatePath &path) const {
    path.tslVerified = true;
    path.qualifiedService = false;
    for (const char *type : kQualifiedServiceTypes)
        if (serviceType == type) path.qualifiedService = true;
    path.tslQualifiers.assign(CertificatePath::kQualifierWords, 0);
    if (!path.IsEmpty()) collectQualifiers(path.tslQualifiers[0], path.GetHead()->certificate);
}

bool TslCriteriaList::matches(SignedCertificate &certificate) const {
    Verdict verdict(assert);
    if (!policySets.empty()) {
        CertificatePolicies policies(0x30);
        if (decodedExtension(certificate, "2.5.29.32", policies)) {
            std::set<std::string> held;
            for (ListPosition pos = policies.GetHeadPosition(); pos;)
                insertText(held, policies.GetNext(pos)->policyIdentifier);
            for (const auto &set : policySets)
                if (verdict.take(containsAll(held, set))) return verdict.result();
        }
    }
    if (!keyUsages.empty()) {
        ASNbitstr usage;
        if (decodedExtension(certificate, "2.5.29.15", usage)) {
            for (const auto &wanted : keyUsages) {
                bool met = true;
                for (int bit = 0; bit < 9; ++bit) {
                    const std::int32_t value = wanted[static_cast<std::size_t>(bit)];
                    if (value >= 0 && usage.getBit(bit) != value) met = false;
                }
                if (verdict.take(met)) return verdict.result();
            }
        }
    }
    if (!extKeyUsages.empty()) {
        ASNsequenceList<ASNobjectId> purposes(0x30);
        if (decodedExtension(certificate, "2.5.29.37", purposes)) {
            std::set<std::string> held;
            for (ListPosition pos = purposes.GetHeadPosition(); pos;) insertText(held, *purposes.GetNext(pos));
            if (verdict.take(containsAll(held, extKeyUsages))) return verdict.result();
        }
    }
    if (!subjectAttributes.empty()) {
        DistinguishedName &subject = certificate.tbsCertificate.subject;
        std::set<std::string> held;
        const int count = subject.getAttributeCount();
        for (int i = 0; i < count; ++i)
            if (AttributeValue *attribute = subject.getAttribute(i)) insertText(held, attribute->type);
        if (verdict.take(containsAll(held, subjectAttributes))) return verdict.result();
    }
    for (const auto &inner : nested)
        if (verdict.take(inner->matches(certificate))) return verdict.result();
    return verdict.result();
}

void TslService::collectQualifiers(std::int32_t &qualifiers, SignedCertificate &certificate) const {
    for (const TslQualification &qualification : qualifications)
        if (qualification.criteria.matches(certificate)) qualifiers |= static_cast<std::int32_t>(qualification.qualifiers);
}
