// Releasing every kind of object the engine hands out, seen only through the
// public header: the objects' own classes are incomplete here.

#include <gtest/gtest.h>

#include "src/api/tests/publicrelease_objects.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

// A P-256 certificate made by openssl, in DER.
orvalis::test::Bytes certificateDer() {
    orvalis::test::TempDir dir;
    const auto key = orvalis::test::opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    return orvalis::test::opensslSelfSigned(dir.path(), "c", key, {}).der;
}

TEST(PublicRelease, EveryObjectTheApiHandsOut) {
    const orvalis::test::Bytes der = certificateDer();
    const int length = static_cast<int>(der.size());

    // Objects with more than one base: the release must find the whole object.
    EXPECT_EQ(orvDeleteObject(newMsgInfo(0)), 0);
    EXPECT_EQ(orvDeleteObject(newMsgInfo(3)), 0);
    EXPECT_EQ(orvDeleteObject(newReferenceList(0)), 0);
    EXPECT_EQ(orvDeleteObject(newReferenceList(2)), 0);
    CertificateSequence *certs = newCertificateSequence(der.data(), length, 2);
    ASSERT_NE(certs, nullptr);
    EXPECT_EQ(orvDeleteObject(certs), 0);

    EXPECT_EQ(orvDeleteObject(newSigInfo()), 0);
    EXPECT_EQ(orvDeleteObject(newCertInfo()), 0);
    EXPECT_EQ(orvDeleteObject(newProfileIterator()), 0);
    EXPECT_EQ(orvDeleteObject(newTokenIterator()), 0);
    EXPECT_EQ(orvDeleteObject(newMessageContext()), 0);

    // What the public functions themselves hand out.
    OrvProfile *profile = orvCreateProfile(1);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(orvDeleteObject(profile), 0);
    SignedCertificate *cert = nullptr;
    ASSERT_EQ(orvAllocateCertFromMem(der.data(), length, &cert), 0);
    DistinguishedName *subject = nullptr;
    ASSERT_EQ(orvGetCopyOfSubjectDn(cert, &subject), 0);
    EXPECT_EQ(orvDeleteObject(subject), 0);
    EXPECT_EQ(orvDeleteObject(cert), 0);
}

TEST(PublicRelease, NullIsRefusedForEveryType) {
    EXPECT_EQ(orvDeleteObject(nullptr), 20);
    EXPECT_EQ(orvDeleteObject(static_cast<MsgInfo *>(nullptr)), 20);
    EXPECT_EQ(orvDeleteObject(static_cast<SigInfo *>(nullptr)), 20);
    EXPECT_EQ(orvDeleteObject(static_cast<CertInfo *>(nullptr)), 20);
    EXPECT_EQ(orvDeleteObject(static_cast<ReferenceList *>(nullptr)), 20);
    EXPECT_EQ(orvDeleteObject(static_cast<CertificateSequence *>(nullptr)), 20);
    EXPECT_EQ(orvDeleteObject(static_cast<SignedCertificate *>(nullptr)), 20);
    EXPECT_EQ(orvDeleteObject(static_cast<DistinguishedName *>(nullptr)), 20);
    EXPECT_EQ(orvDeleteObject(static_cast<OrvProfile *>(nullptr)), 20);
    EXPECT_EQ(orvDeleteObject(static_cast<ProfileIterator *>(nullptr)), 20);
    EXPECT_EQ(orvDeleteObject(static_cast<Pkcs11TokenIterator *>(nullptr)), 20);
    EXPECT_EQ(orvDeleteObject(static_cast<SMIMEctx *>(nullptr)), 20);
}

}  // namespace
