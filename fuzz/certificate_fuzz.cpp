// Certificates from outside, DER or PEM: every way of reading them that the
// library offers (kept or not, sized stream or not), then the operations a
// verifier runs on them: copies, equality, the to-be-signed digest, the
// alternative-signature data, the CA flag, validity and both signature
// checks with the certificate's own key.

#include <cstring>
#include <stdexcept>

#include "fuzz_support.h"
#include "libx509/certificate.h"

namespace {

using fuzz::Bytes;

// A signature check; a scheme that no key checks (Ed25519, HashML-DSA)
// throws its documented error, reported as 0.
template <class Check>
int checked(Check &&check) {
    try {
        return check();
    } catch (const std::runtime_error &e) {
        if (std::strcmp(e.what(), "SubPubKeyInfo::verifySignatureDigest") != 0) throw;
        return 0;
    }
}

void inspect(ASNobject &object) {
    auto &cert = dynamic_cast<SignedCertificate &>(object);
    TBSCertificate &tbs = cert.tbsCertificate;

    // The signed part is hashed as it is written.
    fuzz::encodeChecked(cert.getSignedPart());

    // A kept certificate is copied by reading its octets again; one read
    // without keeping is copied member by member (values, not the implicit
    // tags of members read from unusual elements).
    SignedCertificate copy(cert);
    const Bytes copied = fuzz::encodeChecked(copy);
    if (cert.flags & ASN_FLAG_CONST) {
        FUZZ_CHECK(copy == cert);
        FUZZ_CHECK(copied == fuzz::encodeChecked(cert));
    }

    const Bytes alt = cert.getAltSignatureData();
    if (!alt.empty()) {
        // One DER SEQUENCE of the to-be-signed part and the algorithm.
        ASNany sequence(TAG_SEQUENCE);
        FUZZ_CHECK(sequence.readFrom(alt, 0) == static_cast<int>(alt.size()));
    }

    cert.isCA();
    tbs.getKeyType();
    tbs.getKeySize();
    tbs.extensions.inner.findByOidText("2.5.29.19");
    X509time now;
    now.setSeconds(1767225600, true);
    const int validity = tbs.checkValidity(now);
    FUZZ_CHECK(validity >= -1 && validity <= 1);

    const int primary = checked([&] { return cert.verifySignature(tbs.subjectPublicKeyInfo); });
    FUZZ_CHECK(primary >= -4 && primary <= 1);
    const int alternative = checked([&] { return cert.verifyAltSignature(cert); });
    FUZZ_CHECK(alternative >= -5 && alternative <= 1);
}

// Reads one certificate as the mode says. A DER certificate read with
// ASN_FLAG_CONST (also by default) is written back as received; one read
// from PEM or without keeping writes DER that reads back to the same octets.
void checkRead(const Bytes &input, const fuzz::ReadMode &mode) {
    SignedCertificate cert;
    MemFile sized = fuzz::viewOf(input.data(), input.size());
    fuzz::UnsizedFile stream(input.data(), input.size());
    GenericFile &in = mode.unsized ? static_cast<GenericFile &>(stream) : sized;
    const int r = cert.read(in, mode.limited ? static_cast<int>(input.size()) : -1, mode.readFlags);
    if (r <= 0) return;
    FUZZ_CHECK(static_cast<std::size_t>(r) <= input.size());
    FUZZ_CHECK(in.Tell() == r);
    inspect(cert);
    if (cert.flags & ASN_FLAG_CONST) {
        FUZZ_CHECK(fuzz::encodeChecked(cert) == Bytes(input.begin(), input.begin() + r));
        return;
    }
    const Bytes der = fuzz::encodeChecked(cert);
    SignedCertificate again;
    FUZZ_CHECK(again.readFrom(der, 0) == static_cast<int>(der.size()));
    FUZZ_CHECK(fuzz::encodeChecked(again) == der);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const Bytes input(data, data + size - 1);
    try {
        checkRead(input, fuzz::readModeOf(data[size - 1]));
    } catch (const std::overflow_error &) {
        // A version of more than eight octets.
    }
    return 0;
}
