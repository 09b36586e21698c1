/*
 * Checks that references to certificates, CRLs and OCSP responses match the object they describe
 * and reject others. The objects and their digests are made by openssl, so the matching code is
 * not tested against its own hashing. One set of material is built on first use and shared by the
 * tests, which only read it. Each test starts from a reference that matches and varies the digest,
 * the identifying fields or the flags that say which fields count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libcms/ocspresp.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "src/core/certrefs.h"
#include "src/engine/tests/crl_fixture.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::OpensslCert;
namespace fs = std::filesystem;

// The digest numbers a reference carries; they are the same ones that the digest lookups in
// algutils use.
constexpr int kSha1 = 1;
constexpr int kSha256 = 3;

// `openssl dgst` of the bytes.
Bytes opensslDigest(const fs::path &dir, const std::string &name, const Bytes &data) {
    // Both file names are reused by every call, so calls for one directory must not overlap; the
    // result is read back before the next call overwrites it.
    const fs::path in = dir / "digest.in";
    const fs::path out = dir / "digest.out";
    orvalis::test::writeFile(in, data);
    // With -binary the output is the raw digest, 32 octets for SHA-256, which can be compared
    // directly with a reference's digest.
    orvalis::test::runChecked({"openssl", "dgst", "-" + name, "-binary", "-out", out.string(), in.string()});
    return orvalis::test::readFileBytes(out);
}

// A CA, a certificate it issued, a CRL and two OCSP responses made by openssl.
struct Material {
    // The steps depend on each other: the CA must exist before the leaf and the CRL, and the index
    // and the request before either response is made.
    Material() {
        const auto key = orvalis::test::opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ca = orvalis::test::opensslSelfSigned(dir.path(), "ca", key, {});
        // The serial number 77 is what the CertRef cases compare with. The CA and the leaf share
        // one key, but their subjects differ.
        leaf = orvalis::test::opensslIssued(dir.path(), "leaf", key, "Leaf", "77", ca, "basicConstraints = CA:FALSE");
        orvalis::test::OpensslCrlIssuer issuer(dir.path() / "crls", ca);
        crl = issuer.issue();
        // With an empty index the responder does not know the certificate and answers "unknown".
        // That is enough here, since the references are checked against responder, time and
        // digest, not against the status.
        orvalis::test::writeFile(dir.file("index.txt"), std::string());
        const std::string request = dir.file("req.der").string();
        orvalis::test::runChecked({"openssl", "ocsp", "-issuer", ca.certPem.string(), "-cert", leaf.certPem.string(),
                                   "-no_nonce", "-reqout", request});
        // openssl identifies the responder by its subject name unless -resp_key_id asks for the
        // key hash, so the two responses cover both forms.
        byName = respond("name.der", {});
        byKey = respond("key.der", {"-resp_key_id"});
    }

    // The CA signs the response itself, which is why its subject and its key serve as the
    // responder's identity in the OCSP test.
    Bytes respond(const std::string &name, const std::vector<std::string> &extra) {
        std::vector<std::string> argv{"openssl", "ocsp", "-index", dir.file("index.txt").string(),
                                      "-rsigner", ca.certPem.string(), "-rkey", ca.keyPem.string(),
                                      "-CA", ca.certPem.string(), "-reqin", dir.file("req.der").string(),
                                      "-respout", dir.file(name).string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        orvalis::test::runChecked(argv);
        return orvalis::test::readFileBytes(dir.file(name));
    }

    orvalis::test::TempDir dir;
    OpensslCert ca, leaf;
    Bytes crl, byName, byKey;
};

Material &material() {
    // Built by whichever test asks first, so a single test can also be run alone without the
    // openssl work being repeated for the others.
    static Material made;
    return made;
}

TEST(CertRef, DigestAndIssuerSerial) {
    Material &m = material();
    SignedCertificate leaf;
    ASSERT_GT(leaf.readFrom(m.leaf.der, 0), 0);
    const Bytes sha256 = opensslDigest(m.dir.path(), "sha256", m.leaf.der);
    const Bytes sha1 = opensslDigest(m.dir.path(), "sha1", m.leaf.der);
    // Swapped digests and the unassigned algorithm number 9 must fail. The rows with serial 0
    // match although the leaf has 77, because issuer and serial count only when
    // issuerSerialPresent is set; with it set, 77 matches and 78 does not.
    const struct {
        int algorithm;
        const Bytes *digest;
        bool withIssuerSerial;
        std::uint64_t serial;
        bool matches;
    } cases[] = {
        {kSha256, &sha256, false, 0, true}, {kSha1, &sha1, false, 0, true},   {kSha1, &sha256, false, 0, false},
        {kSha256, &sha1, false, 0, false},  {9, &sha256, false, 0, false},    {kSha256, &sha256, true, 77, true},
        {kSha256, &sha256, true, 78, false},
    };
    for (const auto &c : cases) {
        CertRef ref;
        ref.digestAlgorithm = c.algorithm;
        ref.digest = *c.digest;
        ref.issuerSerialPresent = c.withIssuerSerial;
        ref.issuer = leaf.tbsCertificate.issuer;
        ref.serial.setUint64(c.serial);
        EXPECT_EQ(ref.matchesCertificate(leaf), c.matches) << c.algorithm << " " << c.serial;
    }
    CertRef foreignIssuer;
    foreignIssuer.digestAlgorithm = kSha256;
    foreignIssuer.digest = sha256;
    foreignIssuer.issuerSerialPresent = true;
    // The leaf's own subject stands in as the issuer. Digest and serial are right, so the mismatch
    // can only come from the issuer name.
    foreignIssuer.issuer = leaf.tbsCertificate.subject;
    foreignIssuer.serial.setUint64(77);
    EXPECT_FALSE(foreignIssuer.matchesCertificate(leaf));
}

TEST(CrlRef, IssuerTimeAndNumber) {
    Material &m = material();
    SignedCertRevList crl;
    ASSERT_GT(crl.readFrom(m.crl, 0), 0);
    const Bytes digest = opensslDigest(m.dir.path(), "sha256", m.crl);
    X509time later;
    // One second is the smallest step of these times, so the match on thisUpdate has to be exact.
    later.setSeconds(crl.tbsCertList.thisUpdate.toTimeT(true) + 1, true);
    const struct {
        bool withId;
        bool later;
        bool withNumber;
        std::uint64_t number;
        bool matches;
    } cases[] = {
        {false, false, false, 0, true},   {true, false, false, 0, true},  {true, true, false, 0, false},
        // openssl's CRL number file holds hexadecimal "1000"
        {true, false, true, 0x1000, true}, {true, false, true, 0x1001, false},
    };
    for (const auto &c : cases) {
        CrlRef ref;
        ref.digestAlgorithm = kSha256;
        ref.digest = digest;
        ref.crlIdPresent = c.withId;
        ref.issuer = crl.tbsCertList.issuer;
        ref.issueTime = c.later ? later : crl.tbsCertList.thisUpdate;
        ref.numberPresent = c.withNumber;
        ref.number.setUint64(c.number);
        EXPECT_EQ(ref.matchesCrl(crl), c.matches) << c.withId << c.later << c.number;
    }

    // A CRL without cRLNumber fails a reference with a number, digest or not.
    crlfixture::TestCa plain("/CN=Plain CA");
    SignedCertRevList unnumbered;
    ASSERT_TRUE(crlfixture::readCrl(plain.issueCrl("plain", "", ""), unnumbered));
    // The digest is taken over the re-encoded CRL, since this CRL comes from the fixture as a
    // parsed object.
    Bytes der;
    ASSERT_GT(unnumbered.encode(der), 0);
    CrlRef ref;
    ref.digestAlgorithm = kSha256;
    ref.digest = opensslDigest(m.dir.path(), "sha256", der);
    ref.crlIdPresent = true;
    ref.issuer = unnumbered.tbsCertList.issuer;
    ref.issueTime = unnumbered.tbsCertList.thisUpdate;
    // The match is confirmed before the number is added, so the failure below is due to the number
    // alone.
    EXPECT_TRUE(ref.matchesCrl(unnumbered));
    ref.numberPresent = true;
    // Zero is the telling value: a CRL without a number must not be treated as if it had number 0.
    ref.number.setUint64(0);
    EXPECT_FALSE(ref.matchesCrl(unnumbered));
}

TEST(OcspRef, ResponderByNameOrKeyWholeOrBasic) {
    Material &m = material();
    SignedCertificate ca;
    ASSERT_GT(ca.readFrom(m.ca.der, 0), 0);
    // The responder key hash: SHA-1 of the P-256 point, the last 65 octets of
    // the 91-octet SubjectPublicKeyInfo.
    const Bytes info = orvalis::test::opensslPublicKeyInfo(m.ca.keyPem);
    // The offset below relies on this size: dropping 91 - 65 = 26 octets of header leaves the
    // uncompressed point. Another key type would break it, so the test stops here.
    ASSERT_EQ(info.size(), 91u);
    const Bytes keyHash = opensslDigest(m.dir.path(), "sha1", Bytes(info.end() - 65, info.end()));

    for (const Bytes *whole : {&m.byName, &m.byKey}) {
        const bool responseByKey = whole == &m.byKey;
        OCSPResponse response;
        ASSERT_GT(response.readFrom(*whole, 0), 0);
        ASSERT_TRUE(response.responseBytesPresent);
        ASNoctstr &octets = response.responseBytes.inner.response;
        // The basic response travels as DER inside an OCTET STRING. These inner octets are
        // digested separately from the whole response, which gives the two digests that the cases
        // tell apart.
        const Bytes basicDer(octets.valueData(), octets.valueData() + octets.length);
        BasicOCSPResponse basic;
        ASSERT_GT(basic.readFrom(basicDer, 0), 0);
        const Bytes wholeDigest = opensslDigest(m.dir.path(), "sha256", *whole);
        const Bytes basicDigest = opensslDigest(m.dir.path(), "sha256", basicDer);

        // Without a digest, responder and time decide and both checks agree. With one,
        // matchesResponse accepts only the digest of the inner response and matchesOcspResponse
        // only that of the whole. Naming the responder in the other form fails even with the right
        // digest.
        const struct {
            bool byKey;             // the reference names the responder by key
            const Bytes *digest;    // none: no digest
            bool matchesBasic, matchesWhole;
        } cases[] = {
            {responseByKey, nullptr, true, true},
            {!responseByKey, nullptr, false, false},
            {responseByKey, &basicDigest, true, false},
            {responseByKey, &wholeDigest, false, true},
            {!responseByKey, &wholeDigest, false, false},
        };
        for (const auto &c : cases) {
            OcspRef ref;
            ref.producedAt.copyValue(basic.tbsResponseData.producedAt);
            // Exactly one responder form is set in each case; both describe the same CA, so only
            // the form can differ from the response.
            if (c.byKey) {
                ref.responderKeyHashPresent = true;
                ref.responderKeyHash = keyHash;
            } else {
                ref.responderNamePresent = true;
                ref.responderName = ca.tbsCertificate.subject;
            }
            ref.digestPresent = c.digest != nullptr;
            ref.digestAlgorithm = kSha256;
            if (c.digest) ref.digest = *c.digest;
            EXPECT_EQ(ref.matchesResponse(basic), c.matchesBasic) << responseByKey << c.byKey << !!c.digest;
            EXPECT_EQ(ref.matchesOcspResponse(response), c.matchesWhole) << responseByKey << c.byKey << !!c.digest;
            // Changed last, once the expected results have been checked: a wrong production time
            // must defeat even the references that matched above.
            ref.producedAt.setTime(2001, 1, 1, 0, 0, 0);
            EXPECT_FALSE(ref.matchesResponse(basic));
            EXPECT_FALSE(ref.matchesOcspResponse(response));
        }
    }
}

}  // namespace
