// What a verification used: the nested values skip what they hold, a
// temporary collector moves in whole, and the nested level drops what the
// top level holds (CRLs by isSameCrl, OCSP responses by their encoding).

#include <gtest/gtest.h>

#include <memory>

#include "libcms/ocspresp.h"
#include "libutils/src/vidid.h"
#include "libx509/crl.h"
#include "src/engine/tests/crl_pki.h"
#include "src/validation/verificationvalues.h"
#include "testsupport/run_command.h"

namespace {

using crlpki::Bytes;

// Default member initialisers create the empty certificate and CRL objects before the constructor
// body runs, so each decode call has a target to fill. `pki` is declared first and therefore
// exists before anything made from it.
struct Values {
    Values() {
        EXPECT_TRUE(crlpki::decodeCertificate(pki.ca.der, *ca));
        EXPECT_TRUE(crlpki::decodeCertificate(pki.user.der, *user));
        const Bytes crlDer = pki.crl(-60);
        EXPECT_TRUE(crlpki::decodeCrl(crlDer, *crl));
        // The same CRL decoded again: another object, the same CRL.
        EXPECT_TRUE(crlpki::decodeCrl(crlDer, *crlAgain));
        // A CRL made with a different argument, so it must count as a separate entry beside `crl`.
        EXPECT_TRUE(crlpki::decodeCrl(pki.crl(-30), *otherCrl));
        ocsp = response();
        // Must follow the call above, which fills `ocspDer` as a side effect. With `ocspDer` still
        // empty, this call would run openssl again instead of decoding the same bytes into a
        // second object.
        ocspAgain = response(ocspDer);
    }

    // An OCSP response of the CA for the user, by `openssl ocsp`; with
    // `der` the one made before, decoded again.
    std::shared_ptr<BasicOCSPResponse> response(const Bytes &der = {}) {
        if (der.empty()) {
            const auto index = pki.dir.file("ocsp-index.txt"), out = pki.dir.file("ocsp.der");
            // The command below names this file in `-index`, so it is written first.
            orvalis::test::writeFile(index, std::string());
            orvalis::test::runChecked({"openssl", "ocsp", "-index", index.string(), "-rsigner", pki.ca.certPem.string(),
                                       "-rkey", pki.caKey.string(), "-CA", pki.ca.certPem.string(), "-issuer",
                                       pki.ca.certPem.string(), "-cert", pki.user.certPem.string(), "-respout",
                                       out.string(), "-ndays", "1"});
            ocspDer = orvalis::test::readFileBytes(out);
        }
        // Decoding takes two steps: the outer OCSPResponse carries the basic response as encoded
        // octets, which are then read into an object of their own. A positive return from
        // `readFrom` counts as success.
        OCSPResponse whole;
        EXPECT_GT(whole.readFrom(ocspDer, 0), 0);
        auto basic = std::make_shared<BasicOCSPResponse>();
        EXPECT_GT(basic->readFrom(whole.responseBytes.inner.response, 0), 0);
        return basic;
    }

    // Callers set one of the two: a CRL alone, or `nullptr` and a response.
    static std::shared_ptr<CrlOrOcspValue> value(std::shared_ptr<SignedCertRevList> crl,
                                                 std::shared_ptr<BasicOCSPResponse> ocsp = nullptr) {
        auto v = std::make_shared<CrlOrOcspValue>();
        v->m_crl = std::move(crl);
        v->m_ocsp = std::move(ocsp);
        return v;
    }

    crlpki::Pki pki;
    Bytes ocspDer;
    std::shared_ptr<SignedCertificate> ca = std::make_shared<SignedCertificate>();
    std::shared_ptr<SignedCertificate> user = std::make_shared<SignedCertificate>();
    std::shared_ptr<SignedCertRevList> crl = std::make_shared<SignedCertRevList>();
    std::shared_ptr<SignedCertRevList> crlAgain = std::make_shared<SignedCertRevList>();
    std::shared_ptr<SignedCertRevList> otherCrl = std::make_shared<SignedCertRevList>();
    std::shared_ptr<BasicOCSPResponse> ocsp, ocspAgain;
};

TEST(VerificationValues, NestedAdditionsSkipWhatIsHeld) {
    Values v;
    NestedVerificationValues nested;
    nested.addCertificate(v.ca);
    // An equal copy at another address, so skipping it takes a comparison of contents, not of
    // pointers. Three additions leave two certificates.
    nested.addCertificate(std::make_shared<SignedCertificate>(*v.ca));
    nested.addCertificate(v.user);
    EXPECT_EQ(nested.certificates.items.size(), 2u);

    nested.addRevocationValue(Values::value(v.crl));
    nested.addRevocationValue(Values::value(v.crlAgain));
    nested.addRevocationValue(Values::value(v.otherCrl));
    // Responses used on a responder's or CRL issuer's path come in too.
    nested.addRevocationValue(Values::value(nullptr, v.ocsp));
    nested.addRevocationValue(Values::value(nullptr, v.ocspAgain));
    // Fatal on a mismatch, because the indexing below would run past the end of a shorter vector.
    // Five additions leave three values.
    ASSERT_EQ(nested.revocationValues.size(), 3u);
    // These compare pointers: the object added first stays, in order of addition, and the later
    // equal one is dropped.
    EXPECT_EQ(nested.revocationValues[0]->m_crl, v.crl);
    EXPECT_EQ(nested.revocationValues[1]->m_crl, v.otherCrl);
    EXPECT_EQ(nested.revocationValues[2]->m_ocsp, v.ocsp);
    // A value with neither a CRL nor a response is refused by an exception rather than skipped.
    EXPECT_THROW(nested.addRevocationValue(std::make_shared<CrlOrOcspValue>()), VididException);
}

TEST(VerificationValues, MergeTakesBothLevelsAndRemoveDuplicatesTheTopOnes) {
    Values v;
    VerificationValues temporary;
    temporary.addCertificate(v.ca);
    temporary.addCrl(v.crl);
    // Both levels of the source are filled, so the merge has to gather from each of them.
    temporary.nested.addCertificate(v.user);
    temporary.nested.addRevocationValue(Values::value(nullptr, v.ocsp));

    VerificationValues collector;
    // Held before the merge, so the `ca` coming from the top level of `temporary` meets an equal
    // one: one held, `ca` skipped, `user` added, two in all.
    collector.nested.addCertificate(std::make_shared<SignedCertificate>(*v.ca));
    collector.nested.merge(temporary);
    // Merging empties the source at both levels.
    EXPECT_TRUE(temporary.certificates.items.empty());
    EXPECT_TRUE(temporary.revocationValues.empty());
    EXPECT_TRUE(temporary.nested.certificates.items.empty());
    EXPECT_TRUE(temporary.nested.revocationValues.empty());
    EXPECT_EQ(collector.nested.certificates.items.size(), 2u) << "ca once, user";
    EXPECT_EQ(collector.nested.revocationValues.size(), 2u);

    collector.addCertificate(v.ca);
    // The CRL and the response added here are the separately decoded objects, while the nested
    // level holds the first ones. Only a comparison by content can match them.
    collector.addCrl(v.crlAgain);
    collector.addOcspResponse(v.ocspAgain);
    collector.removeDuplicates();
    // Of the nested `ca` and `user`, only `user` is missing from the top level and stays. Both
    // nested revocation values have a counterpart there and go, while the top level keeps its one
    // certificate and two values.
    ASSERT_EQ(collector.nested.certificates.items.size(), 1u);
    EXPECT_TRUE(*collector.nested.certificates.items[0] == *v.user);
    EXPECT_TRUE(collector.nested.revocationValues.empty());
    EXPECT_EQ(collector.certificates.items.size(), 1u);
    EXPECT_EQ(collector.revocationValues.size(), 2u);
}

}  // namespace
