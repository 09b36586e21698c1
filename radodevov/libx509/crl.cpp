#include "libx509/crl.h"

#include <new>

#include "libasn/asnoids.h"
#include "libx509/crlread.h"
#include "libx509/extmembers.h"
#include "libx509/pemread.h"

namespace {

constexpr const char *kBeginCrl = "-----BEGIN X509 CRL-----";
constexpr const char *kEndCrl = "-----END X509 CRL-----";
// The longest text searched for one list's block: large lists exist, and the
// copy's 32-bit stream stays well within its range.
constexpr std::int32_t kMaxPemSearch = 1 << 30;

// Read flags that keep no encoding and, being non-zero, are not replaced by
// the default of CONST|COPY.
constexpr std::uint8_t kReadUnkept = ASN_FLAG_CONTEXT;

}  // namespace

SignedCertRevList::SignedCertRevList() : ASNsequenceF(0), signatureAlgorithm(0) {}

SignedCertRevList::SignedCertRevList(const SignedCertRevList &other) : SignedCertRevList() { *this = other; }

SignedCertRevList &SignedCertRevList::operator=(const SignedCertRevList &other) {
    if (this == &other) return *this;
    // The copy only reads the source; the value accessors of libasn are not const.
    auto &source = const_cast<SignedCertRevList &>(other);
    if (source.flags & ASN_FLAG_CONST) {
        const int length = source.encodedLength();
        MemFile kept(source.raw.GetPointer(source.rawOffset), length, false);
        // Octets that read once only fail to read again for want of memory.
        if (read(kept, length, ASN_FLAG_CONST | ASN_FLAG_COPY) <= 0) throw std::bad_alloc();
    } else {
        tbsCertList = other.tbsCertList;
        signatureAlgorithm = other.signatureAlgorithm;
        signatureValue.copyFrom(source.signatureValue);
    }
    signatureOmitted = other.signatureOmitted;
    return *this;
}

int SignedCertRevList::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    if (readFlags == 0) readFlags = ASN_FLAG_CONST | ASN_FLAG_COPY;
    return readDerOrPem(in, maxLength, readFlags, kBeginCrl, kEndCrl, kMaxPemSearch,
                        [this](GenericFile &source, int limit, std::uint8_t f) {
                            return ASNsequenceF::read(source, limit, f);
                        });
}

void SignedCertRevList::clear() {
    tbsCertList.clear();
    signatureAlgorithm.clear();
    signatureValue.clear();
    signatureOmitted = false;
}

int SignedCertRevList::read_contents(GenericFile &in, int n) {
    crlread::Members members(in, n, flags);
    int r = members.read(tbsCertList);
    if (r > 0) r = members.read(signatureAlgorithm);
    if (r > 0) r = members.read(signatureValue);
    return r <= 0 ? r : members.finish();
}

int SignedCertRevList::write_contents(GenericFile &out) {
    return extmembers::write(out, {&tbsCertList, &signatureAlgorithm, writtenSignature()});
}

int SignedCertRevList::lenOfBody() { return extmembers::length({&tbsCertList, &signatureAlgorithm, writtenSignature()}); }

void SignedCertRevList::hashContents(LaHash *hash) {
    extmembers::hash(hash, {&tbsCertList, &signatureAlgorithm, writtenSignature()});
}

std::vector<AlgorithmIdentifier *> SignedCertRevList::getAlgorithmIdentifiers() {
    return {&signatureAlgorithm, &tbsCertList.signature};
}

std::vector<std::uint8_t> SignedCertRevList::getAltSignatureData() {
    std::vector<std::uint8_t> encoding;
    if (encode(encoding) <= 0) return {};
    SignedCertRevList withoutSignature;
    if (withoutSignature.readFrom(encoding, kReadUnkept) <= 0) return {};
    Extensions &extensions = withoutSignature.tbsCertList.crlExtensions.inner;
    for (ListPosition pos = extensions.GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        if (extensions.GetNext(pos)->extnID == oids::altSignatureValue) extensions.DeleteAt(at);
    }
    withoutSignature.signatureOmitted = true;
    std::vector<std::uint8_t> data;
    if (withoutSignature.encode(data) <= 0) return {};
    return data;
}
