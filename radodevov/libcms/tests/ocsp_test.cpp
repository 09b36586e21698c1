/*
 * Checks how OCSP requests and responses are read, written, copied and verified, first against the
 * openssl command line and then on hand-made DER. The OcspPeer tests share one Pki, built once for
 * the suite, whose certificates and index file let openssl act as client and offline responder.
 * What openssl writes is read with `readFrom`, inspected, encoded again and compared octet for
 * octet, and signature verdicts are held against openssl's own. The OcspStructure tests run no
 * commands: they join small DER constants with `tlv` and `concat` to fix which members, tags and
 * orders are accepted.
 */
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libasn/tests/asntest.h"
#include "libcms/ocspreq.h"
#include "libcms/ocspresp.h"
#include "libx509/certificate.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using asntest::Bytes;
using asntest::concat;
using asntest::encoded;
using asntest::fromHex;
using asntest::tlv;
using asntest::toHex;
using orvalis::test::OpensslCert;
using orvalis::test::runCommand;
using orvalis::test::runChecked;
using orvalis::test::TempDir;

// Read flags that keep no encoding (non-zero, so not replaced by the default).
constexpr std::uint8_t kUnkept = ASN_FLAG_CONTEXT;

// Walks the list from its head, since it has no access by index. Past the end, or on an empty
// list, the result is null, so the tests assert GetCount before they dereference it. The object
// stays in the list.
template <class T>
T *at(TypedPointerList<T> &list, int index) {
    ListPosition pos = list.GetHeadPosition();
    for (int i = 0; i < index && pos; ++i) list.GetNext(pos);
    return pos ? list.GetAt(pos) : nullptr;
}

// ---------------------------------------------------------------- peer: openssl ocsp

// A CA, an OCSP responder it certified, one good and one revoked
// certificate, and the responder's index file.
struct Pki {
    TempDir dir;
    OpensslCert ca;
    OpensslCert responder;
    OpensslCert good;
    OpensslCert revoked;

    // The CA comes first because it signs every other certificate. Each step runs openssl in
    // `dir`, which later holds the requests and responses as well.
    Pki() {
        using namespace orvalis::test;
        const auto caKey = opensslGenKey(dir.path(), "ca", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ca = opensslSelfSigned(dir.path(), "ca", caKey, {});
        const auto responderKey = opensslGenKey(dir.path(), "responder", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        // The OCSPSigning usage marks this certificate as one the CA lets answer for it. Without
        // it openssl would not accept responses signed by this key.
        responder = opensslIssued(dir.path(), "responder", responderKey, "Responder", "16", ca,
                                  "extendedKeyUsage = critical,OCSPSigning");
        // Both leaf certificates use this one key. OCSP identifies them by issuer and serial
        // number, so their statuses stay separate.
        const auto leafKey = opensslGenKey(dir.path(), "leaf", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        good = opensslIssued(dir.path(), "good", leafKey, "Good", "257", ca, "basicConstraints = CA:false");
        revoked = opensslIssued(dir.path(), "revoked", leafKey, "Revoked", "258", ca, "basicConstraints = CA:false");
        // The index gives serial numbers in hexadecimal while the certificates above take decimal
        // ones: 0101 is 257 and 0102 is 258. Fields are separated by tabs; the valid entry has an
        // empty revocation field, hence its two tabs in a row.
        writeFile(dir.file("index.txt"), std::string("V\t351231235959Z\t\t0101\tunknown\t/CN=Good\n"
                                                     "R\t351231235959Z\t250101000000Z,keyCompromise\t0102\tunknown\t/CN=Revoked\n"));
    }

    std::string file(const std::string &name) const { return dir.file(name).string(); }

    // openssl's request for the good and the revoked certificate.
    Bytes request(const std::string &name, const std::vector<std::string> &options) {
        // openssl needs -issuer before the -cert options it applies to. The good certificate is
        // named first, so it is entry 0 of the request and the revoked one is entry 1, an order
        // the tests rely on.
        std::vector<std::string> argv{"openssl", "ocsp", "-issuer", ca.certPem.string(), "-cert", good.certPem.string(),
                                      "-cert", revoked.certPem.string(), "-reqout", file(name)};
        argv.insert(argv.end(), options.begin(), options.end());
        runChecked(argv);
        return orvalis::test::readFileBytes(file(name));
    }

    // The offline responder's answer to the request in `requestFile`,
    // signed by `signer` (the responder unless given).
    Bytes respond(const std::string &requestFile, const std::string &name, const std::vector<std::string> &options,
                  const OpensslCert *signer = nullptr) {
        // Passing the CA here gives a response signed directly by the issuer, with no delegated
        // responder.
        if (!signer) signer = &responder;
        // The -ndays option makes openssl write a nextUpdate into each answer, which the response
        // test expects to find.
        std::vector<std::string> argv{"openssl", "ocsp",  "-index",  file("index.txt"), "-rsigner",
                                      signer->certPem.string(), "-rkey", signer->keyPem.string(), "-CA",
                                      ca.certPem.string(), "-reqin", requestFile, "-respout", file(name), "-ndays", "1"};
        argv.insert(argv.end(), options.begin(), options.end());
        runChecked(argv);
        return orvalis::test::readFileBytes(file(name));
    }

    // openssl's verdict on the signature of a response (the responder
    // certificate given, the CA trusted).
    bool opensslAccepts(const Bytes &response) {
        // The file is overwritten on each call, so one Pki serves one check at a time.
        orvalis::test::writeFile(dir.file("check.der"), response);
        const auto r = runCommand({"openssl", "ocsp", "-respin", file("check.der"), "-CAfile", ca.certPem.string(),
                                   "-verify_other", responder.certPem.string(), "-no_nonce"});
        // Success needs both a zero exit status and the message on the error stream; neither
        // counts alone.
        return r.ok() && r.err.find("Response verify OK") != std::string::npos;
    }
};

class OcspPeer : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so keys and certificates are made a single
    // time. The tests therefore share one directory, and a file name used by two of them is
    // overwritten.
    static void SetUpTestSuite() { pki = new Pki(); }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    static Pki *pki;
};

// A static data member that is not inline needs this definition outside the class.
Pki *OcspPeer::pki = nullptr;

// The basic response inside an OCSPResponse read from `der`.
void readBasic(const Bytes &der, BasicOCSPResponse &basic, std::uint8_t flags = 0) {
    // `response` ends with this function while the caller goes on using `basic`, so `basic` must
    // not depend on its storage. A failed ASSERT returns from here only and leaves `basic` unread
    // or partly read.
    OCSPResponse response;
    ASSERT_GT(response.readFrom(der, flags), 0);
    ASSERT_TRUE(response.responseBytesPresent);
    ASSERT_EQ(response.responseBytes.inner.responseType, oids::id_pkix_ocsp_basic);
    // The OCTET STRING holds a second, complete DER structure, read in a step of its own with the
    // same flags.
    ASSERT_GT(basic.readFrom(response.responseBytes.inner.response, flags), 0);
}

// Returns a reference into `cert`, which must outlive its use.
SubPubKeyInfo &keyOf(SignedCertificate &cert) { return cert.tbsCertificate.subjectPublicKeyInfo; }

TEST_F(OcspPeer, RequestsOfOpensslReadAndWriteBackUnchanged) {
    struct Case {
        const char *name;
        std::vector<std::string> options;
        bool nonce;
        bool isSigned;
    };
    // openssl adds a nonce unless told not to, so the plain and the signed request both expect the
    // extension.
    const std::vector<Case> cases = {
        {"plain.req", {}, true, false},
        {"nononce.req", {"-no_nonce"}, false, false},
        {"signed.req", {"-signer", pki->responder.certPem.string(), "-signkey", pki->responder.keyPem.string()}, true,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes der = pki->request(c.name, c.options);
        OCSPRequest request;
        ASSERT_EQ(request.readFrom(der, 0), static_cast<int>(der.size()));
        TBSRequest &tbs = request.tbsRequest;
        // openssl leaves the default version out. The flag records that it was absent, while the
        // member still holds the default 0.
        EXPECT_FALSE(tbs.versionPresent);
        EXPECT_TRUE(tbs.version.inner.equalsUint64(0));
        ASSERT_EQ(tbs.requestList.GetCount(), 2);
        EXPECT_TRUE(at(tbs.requestList, 0)->reqCert.serialNumber.equalsUint64(257));
        EXPECT_TRUE(at(tbs.requestList, 1)->reqCert.serialNumber.equalsUint64(258));
        EXPECT_EQ(tbs.requestExtensionsPresent, c.nonce);
        if (c.nonce) {
            EXPECT_NE(findExtensionByOid(tbs.requestExtensions.inner, oids::id_pkix_ocsp_nonce), nullptr);
        }
        EXPECT_EQ(request.optionalSignaturePresent, c.isSigned);
        if (c.isSigned) {
            ASSERT_TRUE(request.optionalSignature.inner.certsPresent);
            EXPECT_EQ(request.optionalSignature.inner.certs.inner.GetCount(), 1);
        }
        // The absent version must not appear here: writing the default would make the output
        // longer than the input.
        EXPECT_EQ(toHex(encoded(request)), toHex(der));
    }
}

// The CertID of `cert` issued by `issuer`, hashed with SHA-1 as RFC 6960 says.
void fillCertId(CertID &id, SignedCertificate &issuer, SignedCertificate &cert) {
    ASSERT_TRUE(id.hashAlgorithm.setDigestAlgorithm(1));
    // The name hash covers the complete DER of the issuer's subject, tag and length included.
    const Bytes name = encoded(issuer.tbsCertificate.subject);
    std::uint8_t hash[SHA_DIGEST_LENGTH];
    SHA1(name.data(), name.size(), hash);
    ASSERT_EQ(id.issuerNameHash.setValue(hash, SHA_DIGEST_LENGTH), 1);
    ASNbitstr &key = keyOf(issuer).subjectPublicKey;
    // The first octet of a BIT STRING's content counts the unused bits and is not part of the key
    // hash. For an uncompressed P-256 point the length is 66 and 65 octets are hashed.
    SHA1(key.octets() + 1, static_cast<std::size_t>(key.length - 1), hash);
    ASSERT_EQ(id.issuerKeyHash.setValue(hash, SHA_DIGEST_LENGTH), 1);
    id.serialNumber.copyFrom(cert.tbsCertificate.serialNumber);
}

// Equality with openssl's request shows that the CertID hashes are right, and the answer shows
// that a responder can use the request as well.
TEST_F(OcspPeer, RequestBuiltHereMatchesOpensslsAndIsAnswered) {
    SignedCertificate ca;
    SignedCertificate good;
    ASSERT_GT(ca.readFrom(pki->ca.der, 0), 0);
    ASSERT_GT(good.readFrom(pki->good.der, 0), 0);

    OCSPRequest request;
    Request *single = request.tbsRequest.requestList.AddNew();
    ASSERT_NE(single, nullptr);
    // Version, requestor name and extensions stay unset, so only the list with this one CertID is
    // written.
    fillCertId(single->reqCert, ca, good);
    const Bytes ours = encoded(request);

    // Without -no_nonce openssl would add a random extension and the two requests could never be
    // equal.
    const Bytes theirs = [&] {
        std::vector<std::string> argv{"openssl", "ocsp", "-issuer", pki->ca.certPem.string(), "-cert",
                                      pki->good.certPem.string(), "-no_nonce", "-reqout", pki->file("one.req")};
        runChecked(argv);
        return orvalis::test::readFileBytes(pki->file("one.req"));
    }();
    EXPECT_EQ(toHex(ours), toHex(theirs));

    orvalis::test::writeFile(pki->dir.file("ours.req"), ours);
    BasicOCSPResponse basic;
    readBasic(pki->respond(pki->file("ours.req"), "ours.resp", {}), basic);
    ASSERT_EQ(basic.tbsResponseData.responses.GetCount(), 1);
    // The responder looked up serial number 257 in its index, where it is listed as valid.
    EXPECT_EQ(at(basic.tbsResponseData.responses, 0)->certStatus.chosenIndex(), 0);  // good
}

TEST_F(OcspPeer, ResponsesReadWriteBackAndVerifyAsOpensslDoes) {
    const std::string requestFile = pki->file("plain.req");
    // The request is made here again, although another test uses the same name, so that this test
    // also works when run alone.
    pki->request("plain.req", {});
    struct Case {
        const char *name;
        std::vector<std::string> options;
        int responderChoice;  // 0 byName, 1 byKey
        const OpensslCert *signer;
    };
    // RSA by the responder, ECDSA by the CA itself.
    const std::vector<Case> cases = {{"byname.resp", {}, 0, &pki->responder},
                                     {"bykey.resp", {"-resp_key_id"}, 1, &pki->responder},
                                     {"ca-signed.resp", {}, 0, &pki->ca}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes der = pki->respond(requestFile, c.name, c.options, c.signer);

        OCSPResponse response;
        ASSERT_EQ(response.readFrom(der, 0), static_cast<int>(der.size()));
        EXPECT_TRUE(response.responseStatus.equalsUint64(0));
        // Flags of 0 stand for the default, which keeps the encoding; ASN_FLAG_CONST on the object
        // shows it.
        EXPECT_TRUE(response.flags & ASN_FLAG_CONST);
        EXPECT_EQ(toHex(encoded(response)), toHex(der));

        BasicOCSPResponse basic;
        readBasic(der, basic);
        ResponseData &data = basic.tbsResponseData;
        EXPECT_FALSE(data.versionPresent);
        EXPECT_EQ(data.responderID.chosenIndex(), c.responderChoice);
        EXPECT_TRUE(data.responseExtensionsPresent);  // the nonce echoed
        ASSERT_EQ(data.responses.GetCount(), 2);
        SingleResponse *goodStatus = at(data.responses, 0);
        SingleResponse *revokedStatus = at(data.responses, 1);
        EXPECT_EQ(goodStatus->certStatus.chosenIndex(), 0);
        EXPECT_TRUE(goodStatus->nextUpdatePresent);
        ASSERT_EQ(revokedStatus->certStatus.chosenIndex(), 1);
        // The reference points into `data`, which belongs to `basic`, so `basic` must not be read
        // into again while it is in use.
        RevokedInfo &info = revokedStatus->certStatus.revoked;
        ASSERT_TRUE(info.revocationReasonPresent);
        EXPECT_TRUE(info.revocationReason.inner.equalsUint64(1));  // keyCompromise
        // Taken from the revocation field of the index, 250101000000Z, whose two-digit year 25
        // becomes 2025 in the response.
        EXPECT_EQ(info.revocationTime.year, 2025);
        EXPECT_TRUE(basic.certsPresent);
        // openssl includes the signer's certificate, and no other, in all three cases, also when
        // the signer is the CA.
        EXPECT_EQ(basic.certs.inner.GetCount(), 1);
        EXPECT_EQ(toHex(encoded(basic)), toHex(response.responseBytes.inner.response.valueData(),
                                                 response.responseBytes.inner.response.length));

        SignedCertificate responder;
        ASSERT_GT(responder.readFrom(c.signer->der, 0), 0);
        EXPECT_EQ(basic.verifySignature(keyOf(responder)), 1);
        EXPECT_TRUE(pki->opensslAccepts(der));

        // A changed digit of producedAt: both sides refuse the signature.
        Bytes tampered = der;
        // The tag and length of a GeneralizedTime of 15 characters. The search stops at the first
        // match, and producedAt stands before the times of the single responses and before the
        // certificates.
        const Bytes timeHeader{0x18, 0x0F};
        const auto time = std::search(tampered.begin(), tampered.end(), timeHeader.begin(), timeHeader.end());
        ASSERT_NE(time, tampered.end());
        // Two header octets, then index 13, the last digit of the seconds. Flipping the lowest bit
        // turns 0 into 1 or 8 into 9, so it remains a digit and the response still reads; only the
        // signature is broken.
        time[2 + 13] ^= 0x01;
        BasicOCSPResponse forged;
        readBasic(tampered, forged);
        // Compared with 1 and not with 0, so any result other than success counts as a refusal,
        // whether a mismatch or an error.
        EXPECT_NE(forged.verifySignature(keyOf(responder)), 1);
        EXPECT_FALSE(pki->opensslAccepts(tampered));

        // The other signer's key does not verify.
        SignedCertificate other;
        // The other signer also has the other key type, RSA against EC, so this covers a key that
        // does not fit the algorithm at all.
        ASSERT_GT(other.readFrom(c.signer == &pki->ca ? pki->responder.der : pki->ca.der, 0), 0);
        EXPECT_NE(basic.verifySignature(keyOf(other)), 1);
    }
}

// Copies are tried in both states an object can be in: with its received encoding kept, and with
// its members alone.
TEST_F(OcspPeer, CopiesOfResponsesEncodeAndVerifyAsTheSource) {
    pki->request("plain.req", {});
    const Bytes der = pki->respond(pki->file("plain.req"), "copy.resp", {});
    SignedCertificate responder;
    ASSERT_GT(responder.readFrom(pki->responder.der, 0), 0);

    BasicOCSPResponse kept;
    readBasic(der, kept);
    BasicOCSPResponse keptCopy;
    keptCopy.assign(kept);
    // The copy takes over the flag together with the kept encoding.
    EXPECT_TRUE(keptCopy.flags & ASN_FLAG_CONST);
    EXPECT_EQ(toHex(encoded(keptCopy)), toHex(encoded(kept)));

    BasicOCSPResponse unkept;
    // The non-default flags give an object without a kept encoding, so the copy below has to be
    // written out from its members.
    readBasic(der, unkept, kUnkept);
    EXPECT_FALSE(unkept.flags & ASN_FLAG_CONST);
    BasicOCSPResponse deepCopy;
    deepCopy.assign(unkept);
    EXPECT_FALSE(deepCopy.flags & ASN_FLAG_CONST);
    // The reference is the kept object, that is, the octets openssl sent, so an error in reading,
    // copying or writing any member would show.
    EXPECT_EQ(toHex(encoded(deepCopy)), toHex(encoded(kept)));
    // The signature covers the exact octets of the response data. It verifies only if encoding
    // from the copied members gives those same octets.
    EXPECT_EQ(deepCopy.verifySignature(keyOf(responder)), 1);
    // The copy owns its values: the source may go.
    unkept.clear();
    EXPECT_EQ(toHex(encoded(deepCopy)), toHex(encoded(kept)));
}

// ---------------------------------------------------------------- structures built here

const Bytes kSha1 = fromHex("300906052b0e03021a0500");
// Filler with the length of a SHA-1 hash. No test below compares it with a real name or key.
const Bytes kHash20 = tlv(0x04, Bytes(20, 0x5A));
const Bytes kCertId = tlv(0x30, concat({kSha1, kHash20, kHash20, fromHex("020101")}));
// The inner sequence is a Request holding nothing but its CertID, the outer one the list of
// requests.
const Bytes kRequestList = tlv(0x30, tlv(0x30, kCertId));
// The default version written out. The reader accepts it, and the presence flag makes sure it is
// written again.
const Bytes kVersion = tlv(0xA0, fromHex("020100"));
const Bytes kName = fromHex("300d310b300906035504030c026361");
// requestorName [1] EXPLICIT GeneralName (directoryName [4]).
const Bytes kDirectoryName = tlv(0xA1, tlv(0xA4, kName));
// ResponderID byName [1] EXPLICIT Name.
const Bytes kByName = tlv(0xA1, kName);
// From the outside in: the list of extensions, one extension, its value as an OCTET STRING, and
// inside that the nonce, an OCTET STRING of 8 octets.
const Bytes kNonceExtension =
    tlv(0x30, tlv(0x30, concat({fromHex("06092b0601050507300102"), tlv(0x04, tlv(0x04, Bytes(8, 0x11)))})));
const Bytes kGenTime = tlv(0x18, {'2', '0', '2', '5', '1', '2', '0', '1', '0', '0', '0', '0', '0', '0', 'Z'});

// The reader is more lenient than the writer in one respect: the requestor name may follow the
// list. Repeated members, a missing list, extensions ahead of the list and unknown tags are
// refused.
TEST(OcspStructure, TbsRequestElementRules) {
    struct Case {
        const char *name;
        Bytes body;
        int result;
        bool writesBack;  // the DER order, so written back unchanged
    };
    const std::vector<Case> cases = {
        {"list only", kRequestList, 1, true},
        {"version, name, list, extensions", concat({kVersion, kDirectoryName, kRequestList, tlv(0xA2, kNonceExtension)}),
         1, true},
        {"name after the list", concat({kRequestList, kDirectoryName}), 1, false},
        {"extensions before the list", concat({tlv(0xA2, kNonceExtension), kRequestList}), 0, false},
        {"two lists", concat({kRequestList, kRequestList}), 0, false},
        {"two versions", concat({kVersion, kVersion, kRequestList}), 0, false},
        {"no list", concat({kVersion, kDirectoryName}), 0, false},
        {"unknown context element", concat({kRequestList, tlv(0xA3, kNonceExtension)}), 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes der = tlv(0x30, c.body);
        TBSRequest tbs;
        const int r = tbs.readFrom(der, 0);
        EXPECT_EQ(r > 0 ? 1 : r, c.result);
        // Left out for refused input and for the accepted case whose members are out of order.
        if (c.writesBack) {
            EXPECT_EQ(toHex(encoded(tbs)), toHex(der));
        }
    }
    // Absent version again, this time without openssl: the flag is false but the value reads as 0.
    TBSRequest withoutVersion;
    ASSERT_GT(withoutVersion.readFrom(tlv(0x30, kRequestList), 0), 0);
    EXPECT_FALSE(withoutVersion.versionPresent);
    EXPECT_TRUE(withoutVersion.version.inner.equalsUint64(0));
}

// Status good is [0] over an empty value, hence the zero length.
const Bytes kGood = fromHex("8000");
// `optional` must already carry its context tags, as it is appended unchanged after thisUpdate. An
// empty value adds nothing.
Bytes singleResponse(const Bytes &status, const Bytes &optional) {
    return tlv(0x30, concat({kCertId, status, kGenTime, optional}));
}

TEST(OcspStructure, SingleResponseOptionalMembers) {
    // The [1] tag replaces the sequence tag of the revocation data, so time and reason stand
    // directly inside it. The reason has an explicit [0] of its own.
    const Bytes revoked = tlv(0xA1, concat({kGenTime, tlv(0xA0, fromHex("0a0101"))}));
    const Bytes nextUpdate = tlv(0xA0, kGenTime);
    // The same tag octet as the revoked status above; only the position in the response tells the
    // two apart.
    const Bytes extensions = tlv(0xA1, kNonceExtension);
    struct Case {
        const char *name;
        Bytes der;
        int result;
        int status;
        bool nextUpdate;
        bool extensions;
    };
    // Both optional members may be absent and extensions may come without a next update, but when
    // both are there the next update must be first. An element left over that fits no remaining
    // member fails the whole read.
    const std::vector<Case> cases = {
        {"good, nothing optional", singleResponse(kGood, {}), 1, 0, false, false},
        {"revoked with reason, next update, extensions", singleResponse(revoked, concat({nextUpdate, extensions})), 1, 1,
         true, true},
        {"unknown with extensions only", singleResponse(fromHex("8200"), extensions), 1, 2, false, true},
        {"status with tag [5]", singleResponse(tlv(0xA5, kGenTime), {}), 0, 0, false, false},
        {"extensions before next update", singleResponse(kGood, concat({extensions, nextUpdate})), 0, 0, false, false},
        {"next update not a time", singleResponse(kGood, tlv(0xA0, fromHex("020101"))), 0, 0, false, false},
        {"second element with another tag", singleResponse(kGood, concat({nextUpdate, tlv(0xA2, kNonceExtension)})),
         0, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SingleResponse single;
        const int r = single.readFrom(c.der, 0);
        EXPECT_EQ(r > 0 ? 1 : r, c.result);
        // After a refused read the members are not examined, so the remaining values in those
        // table rows are placeholders.
        if (c.result != 1) continue;
        EXPECT_EQ(single.certStatus.chosenIndex(), c.status);
        EXPECT_EQ(single.nextUpdatePresent, c.nextUpdate);
        EXPECT_EQ(single.singleExtensionsPresent, c.extensions);
        EXPECT_EQ(toHex(encoded(single)), toHex(c.der));

        SingleResponse copy;
        // The copy must take over the presence flags and the chosen status along with the values,
        // or its encoding would differ.
        copy.assign(single);
        EXPECT_EQ(toHex(encoded(copy)), toHex(c.der));
    }
}

TEST(OcspStructure, ResponseDataLeadingElements) {
    const Bytes byKey = tlv(0xA2, kHash20);
    const Bytes responses = tlv(0x30, singleResponse(kGood, {}));
    const Bytes extensions = tlv(0xA1, kNonceExtension);
    struct Case {
        const char *name;
        Bytes body;
        int result;
        bool version;
        int responder;
    };
    // Version and responder are told apart by tag: [0] is the version, [1] the name and [2] the
    // key. The choice index starts at 0 with the name, so tag 0xA2 gives index 1. Extensions also
    // use [1], but only after the responses.
    const std::vector<Case> cases = {
        {"by key, no version", concat({byKey, kGenTime, responses}), 1, false, 1},
        {"version, by name, extensions", concat({kVersion, kByName, kGenTime, responses, extensions}), 1, true,
         0},
        {"two versions", concat({kVersion, kVersion, byKey, kGenTime, responses}), 0, false, 0},
        {"universal leading element", concat({kGenTime, byKey, kGenTime, responses}), 0, false, 0},
        {"extensions with tag [2]", concat({byKey, kGenTime, responses, tlv(0xA2, kNonceExtension)}), 0, false, 0},
        {"trailing element", concat({byKey, kGenTime, responses, extensions, fromHex("0500")}), 0, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes der = tlv(0x30, c.body);
        ResponseData data;
        const int r = data.readFrom(der, 0);
        EXPECT_EQ(r > 0 ? 1 : r, c.result);
        if (c.result != 1) continue;
        EXPECT_EQ(data.versionPresent, c.version);
        EXPECT_EQ(data.responderID.chosenIndex(), c.responder);
        EXPECT_EQ(toHex(encoded(data)), toHex(der));
        ResponseData copy;
        copy.assign(data);
        EXPECT_EQ(toHex(encoded(copy)), toHex(der));
    }
}

TEST(OcspStructure, ResponseWithoutBytesAndTrailingTags) {
    OCSPResponse unauthorized;
    const Bytes statusOnly = fromHex("30030a0106");
    // The whole message is 5 octets: two of header and a three-octet ENUMERATED.
    ASSERT_EQ(unauthorized.readFrom(statusOnly, 0), 5);
    EXPECT_TRUE(unauthorized.responseStatus.equalsUint64(6));
    // An error status comes without response bytes, and that is a valid message, not a failed
    // read.
    EXPECT_FALSE(unauthorized.responseBytesPresent);
    EXPECT_EQ(toHex(encoded(unauthorized)), toHex(statusOnly));

    // The trailing optional member must carry its own tag.
    const Bytes responseBytes = tlv(0x30, concat({fromHex("06092b0601050507300101"), tlv(0x04, Bytes{0x30, 0x00})}));
    OCSPResponse wrongTag;
    // Differs from the accepted message below only in the tag, 0xA1 for 0xA0, so the tag alone
    // causes the refusal.
    EXPECT_EQ(wrongTag.readFrom(tlv(0x30, concat({fromHex("0a0100"), tlv(0xA1, responseBytes)})), 0), 0);
    EXPECT_FALSE(wrongTag.responseBytesPresent);
    // The inner response is just an empty sequence, yet this read succeeds: the OCTET STRING is
    // not decoded at this level, which is why `readBasic` reads it separately.
    OCSPResponse rightTag;
    EXPECT_GT(rightTag.readFrom(tlv(0x30, concat({fromHex("0a0100"), tlv(0xA0, responseBytes)})), 0), 0);
    EXPECT_TRUE(rightTag.responseBytesPresent);

    Request request;
    // The extensions of a single request belong under [0], so [1] is refused here although it is
    // the right tag in a SingleResponse.
    EXPECT_EQ(request.readFrom(tlv(0x30, concat({kCertId, tlv(0xA1, kNonceExtension)})), 0), 0);
}

TEST(OcspStructure, CopyIntoReadOnlyWrapperIsRefused) {
    const Bytes der = singleResponse(kGood, tlv(0xA0, kGenTime));
    SingleResponse source;
    ASSERT_GT(source.readFrom(der, 0), 0);
    SingleResponse target;
    ASSERT_GT(target.readFrom(der, ASN_FLAG_CONST), 0);
    // The source carries a nextUpdate, so the assignment has to write into this wrapper. With the
    // flag set it must throw and not change the member silently.
    target.nextUpdate.flags |= ASN_FLAG_CONST;
    EXPECT_THROW(target.assign(source), VididException);
}

}  // namespace
