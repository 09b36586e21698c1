/*
 * Maps a signed certificate onto three members in fixed order: the signed part, the algorithm and
 * the signature. Reading fills them one after another from the same stream and demands that they
 * use up the whole body. Writing, measuring and hashing each build the same member list, with null
 * in place of an omitted signature, so the length announced and the octets produced agree. Copying
 * and the alternative signature data both go through an encoding that is read again, which ties
 * them to the reader and writer here.
 */
#include "libx509/certificate.h"

#include <cstring>
#include <new>

#include "libasn/asnoids.h"
#include "libx509/extensions.h"
#include "libx509/extmembers.h"

namespace {

// The encoding `object` writes; false when writing fails.
bool writeEncoding(ASNobject &object, MemFile &out) { return object.write(out) > 0; }

}  // namespace

SignedCertificate::SignedCertificate() : ASNsequenceF(0), signatureAlgorithm(0x30) {}

SignedCertificate::SignedCertificate(const SignedCertificate &other) : SignedCertificate() { *this = other; }

SignedCertificate &SignedCertificate::operator=(const SignedCertificate &other) {
    if (&other == this) return *this;
    auto &source = const_cast<SignedCertificate &>(other);
    if (source.flags & ASN_FLAG_CONST) {
        const int length = source.encodedLength();
        MemFile kept(source.raw.GetPointer(source.rawOffset), length, false);
        // Octets that read once only fail to read again for want of memory.
        if (read(kept, length, ASN_FLAG_CONST | ASN_FLAG_COPY) <= 0) throw std::bad_alloc();
    } else {
        tbsCertificate = source.tbsCertificate;
        signatureAlgorithm = source.signatureAlgorithm;
        signatureValue.copyFrom(source.signatureValue);
    }
    // Neither branch above touches this flag, since reading and clearing leave it alone, so it is
    // copied separately.
    signatureOmitted = source.signatureOmitted;
    return *this;
}

int SignedCertificate::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    // The default is filled in before the hook runs, so the hook sees the flags in effect. A
    // caller that wants other behaviour has to pass a non-zero value.
    if (readFlags == 0) readFlags = ASN_FLAG_CONST | ASN_FLAG_COPY;
    if (readerHook) return readerHook(*this, in, maxLength, readFlags);
    return ASNobject::read(in, maxLength, readFlags);
}

// Empties the three members only; signatureOmitted keeps its value.
void SignedCertificate::clear() {
    tbsCertificate.clear();
    signatureAlgorithm.clear();
    signatureValue.clear();
}

int SignedCertificate::read_contents(GenericFile &in, int n) {
    const auto memberFlags = static_cast<std::uint8_t>(flags);
    int consumed = 0;
    ASNobject *const members[] = {&tbsCertificate, &signatureAlgorithm, &signatureValue};
    for (ASNobject *member : members) {
        // Each member may use only what its predecessors left: with n = 100 and a first member of
        // 70 octets, the second gets a limit of 30.
        const int r = member->read(in, n - consumed, memberFlags);
        if (r <= 0) return r;
        consumed += r;
    }
    // Octets left over after the signature make the body a mismatch (0), while a member's own
    // failure was returned unchanged above.
    return consumed == n ? 1 : 0;
}

int SignedCertificate::write_contents(GenericFile &out) {
    return extmembers::write(out, {&tbsCertificate, &signatureAlgorithm, signatureOmitted ? nullptr : &signatureValue});
}

int SignedCertificate::lenOfBody() {
    return extmembers::length({&tbsCertificate, &signatureAlgorithm, signatureOmitted ? nullptr : &signatureValue});
}

void SignedCertificate::hashContents(LaHash *hash) {
    extmembers::hash(hash, {&tbsCertificate, &signatureAlgorithm, signatureOmitted ? nullptr : &signatureValue});
}

bool SignedCertificate::operator==(const SignedCertificate &other) const {
    auto &self = const_cast<SignedCertificate &>(*this);
    auto &peer = const_cast<SignedCertificate &>(other);
    // The signature and algorithm are compared first, so both signed parts are encoded only when
    // those agree. A failed encoding counts as unequal.
    if (!self.signatureValue.equals(peer.signatureValue)) return false;
    if (signatureAlgorithm != other.signatureAlgorithm) return false;
    MemFile mine;
    MemFile theirs;
    if (!writeEncoding(self.tbsCertificate, mine) || !writeEncoding(peer.tbsCertificate, theirs)) return false;
    const int size = mine.GetSize();
    if (size != theirs.GetSize()) return false;
    return size == 0 || std::memcmp(mine.GetPointer(0), theirs.GetPointer(0), static_cast<std::size_t>(size)) == 0;
}

// Looks at the first basicConstraints extension only. A missing or undecodable one gives false,
// the same answer as cA FALSE.
bool SignedCertificate::isCA() {
    Extension *extension = findExtensionByOid(tbsCertificate.extensions.inner, oids::basicConstraints);
    if (!extension) return false;
    BasicConstraints constraints;
    if (constraints.readFrom(extension->extnValue, 0) <= 0) return false;
    return constraints.cA.notEquals(0);
}

std::vector<AlgorithmIdentifier *> SignedCertificate::getAlgorithmIdentifiers() {
    // The pointers refer to members of this object, so they last no longer than the certificate
    // does.
    return {&signatureAlgorithm, &tbsCertificate.signature};
}

// Edits a temporary decoded from this certificate's encoding, so the certificate itself keeps its
// extensions and signature. An empty result means that a step failed.
std::vector<std::uint8_t> SignedCertificate::getAltSignatureData() {
    std::vector<std::uint8_t> encoding;
    if (encode(encoding) <= 0) return {};
    SignedCertificate temporary;
    // A non-zero flag that keeps no encoding.
    if (temporary.readFrom(encoding, ASN_FLAG_CONTEXT) <= 0) return {};
    Extensions &list = temporary.tbsCertificate.extensions.inner;
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        // GetNext moves pos on to the following element, so the position of the element under test
        // is kept for DeleteAt and the walk continues from pos.
        const ListPosition at = pos;
        if (list.GetNext(pos)->extnID == oids::altSignatureValue) list.DeleteAt(at);
    }
    // If the deletion emptied the list, the extensions field drops out of the encoding as well.
    temporary.signatureOmitted = true;
    std::vector<std::uint8_t> covered;
    if (temporary.encode(covered) <= 0) return {};
    return covered;
}
