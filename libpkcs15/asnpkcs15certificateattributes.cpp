/*
 * Codes two sequences, each with a mandatory first field followed by optional ones. Fields and
 * their flags sit in parallel arrays, and presentMembers turns these into the one list that
 * writing, length and hashing share. Reading lowers the flags, puts context-tagged fields back
 * into implicit form, reads the first field, and leaves the rest to readOrderedMembers.
 */
#include "libpkcs15/asnpkcs15certificateattributes.h"

#include "libpkcs15/asnpkcs15members.h"
#include "libpkcs15/asnpkcs15read.h"

namespace {

// `first`, then the present optional fields, null-terminated.
template <int N>
void presentMembers(ASNobject *first, ASNobject *const (&fields)[N], bool *const (&present)[N], ASNobject *(&out)[N + 2]) {
    // The N + 2 slots hold the first field, up to N optional ones and the null. N is deduced from
    // the arrays, so a list of the wrong size does not compile.
    int k = 0;
    out[k++] = first;
    for (int i = 0; i < N; ++i)
        if (*present[i]) out[k++] = fields[i];
    out[k] = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- common certificate attributes

ASNPkcs15CommonCertificateAttributes::ASNPkcs15CommonCertificateAttributes(std::uint8_t t) : ASNsequenceF(t) {}

ASNPkcs15CommonCertificateAttributes::~ASNPkcs15CommonCertificateAttributes() = default;

void ASNPkcs15CommonCertificateAttributes::makeTaggedImplicit() {
    // Starts at index 2, because authority and identifier carry no context tag.
    for (int i = kFirstTagged; i < kOptional; ++i) pkcs15asn::setExplicitForm(*optional[i], false);
}

void ASNPkcs15CommonCertificateAttributes::clear() {
    iD.clear();
    for (int i = 0; i < kOptional; ++i) {
        optional[i]->clear();
        *present[i] = false;
    }
    // An earlier read may have met a field in explicit form; a cleared object starts from the
    // implicit one again.
    makeTaggedImplicit();
}

int ASNPkcs15CommonCertificateAttributes::read_contents(GenericFile &in, int length) {
    const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
    const int first = iD.read(in, length, readFlags);
    if (first <= 0) return first;
    for (bool *flag : present) *flag = false;
    makeTaggedImplicit();
    // The context-tagged fields [0] to [3], in either form.
    static constexpr std::uint8_t kTags[kOptional] = {0x01, 0x30, 0x80, 0x81, 0x82, 0x83};
    // Index i must mean the same field in kTags, optional and present: 2 stands for 0x80, certHash
    // and wasCertHash. A new field has to be added to all three and to kOptional.
    pkcs15asn::OrderedMember members[kOptional];
    for (int i = 0; i < kOptional; ++i) {
        // Only indexes 2 to 5 accept both forms. Their tags are listed without the constructed bit
        // 0x20, so certHash, declared with 0xA0, appears as 0x80.
        const bool tagged = i >= kFirstTagged;
        members[i] = {kTags[i], tagged, optional[i], present[i], tagged ? pkcs15asn::takeEitherForm : nullptr};
    }
    return pkcs15asn::readOrderedMembers(in, length - first, flags, members);
}

int ASNPkcs15CommonCertificateAttributes::write_contents(GenericFile &out) {
    // Eight slots: iD, six optional fields and the null.
    ASNobject *members[kOptional + 2];
    presentMembers(&iD, optional, present, members);
    return asnWriteMembers(members, out);
}

int ASNPkcs15CommonCertificateAttributes::lenOfBody() {
    ASNobject *members[kOptional + 2];
    presentMembers(&iD, optional, present, members);
    return asnMembersLength(members);
}

void ASNPkcs15CommonCertificateAttributes::hashContents(LaHash *hash) {
    ASNobject *members[kOptional + 2];
    presentMembers(&iD, optional, present, members);
    asnHashMembers(members, hash);
}

// ---------------------------------------------------------------- X.509 certificate attributes

ASNPkcs15X509CertificateAttributes::ASNPkcs15X509CertificateAttributes(std::uint8_t t) : ASNsequenceF(t) {}

ASNPkcs15X509CertificateAttributes::~ASNPkcs15X509CertificateAttributes() = default;

void ASNPkcs15X509CertificateAttributes::clear() {
    value.clear();
    for (int i = 0; i < kOptional; ++i) {
        optional[i]->clear();
        *present[i] = false;
    }
    // The issuer is the only context-tagged field of this sequence.
    pkcs15asn::setExplicitForm(issuer, false);
}

int ASNPkcs15X509CertificateAttributes::read_contents(GenericFile &in, int length) {
    // Lowered before value is read, so that a failure there leaves no optional field marked
    // present.
    for (bool *flag : present) *flag = false;
    pkcs15asn::setExplicitForm(issuer, false);
    const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
    const int first = value.read(in, length, readFlags);
    if (first <= 0) return first;
    // Keep this order equal to that of the optional array, which decides the order of writing.
    const pkcs15asn::OrderedMember members[kOptional] = {
        {0x30, false, &subject, &wasSubject},
        {0x80, true, &issuer, &wasIssuer, pkcs15asn::takeEitherForm},
        {0x02, true, &serialNumber, &wasSerialNumber},
    };
    return pkcs15asn::readOrderedMembers(in, length - first, flags, members);
}

int ASNPkcs15X509CertificateAttributes::write_contents(GenericFile &out) {
    // Five slots: value, three optional fields and the null.
    ASNobject *members[kOptional + 2];
    presentMembers(&value, optional, present, members);
    return asnWriteMembers(members, out);
}

int ASNPkcs15X509CertificateAttributes::lenOfBody() {
    ASNobject *members[kOptional + 2];
    presentMembers(&value, optional, present, members);
    return asnMembersLength(members);
}

void ASNPkcs15X509CertificateAttributes::hashContents(LaHash *hash) {
    ASNobject *members[kOptional + 2];
    presentMembers(&value, optional, present, members);
    asnHashMembers(members, hash);
}
