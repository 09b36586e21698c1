// ESS attribute values: the signing-certificate attributes openssl writes
// with -cades read and compared with ours, and the reading and writing rules.

#include <openssl/evp.h>

#include "libasn/asnoids.h"
#include "libcms/ess.h"
#include "libcms/sgnrinfo.h"
#include "libcms/tests/signer_samples.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"

using namespace asntest;
using signersamples::children;
using signersamples::Messages;

namespace {

// The buffer starts at EVP_MAX_MD_SIZE, the largest digest OpenSSL produces, and is cut to the
// length reported in `n`, so SHA256 gives 32 octets and SHA1 gives 20. A function that returns a
// value cannot use ASSERT macros, so a failed digest is only recorded here and the caller goes on.
Bytes evpDigest(const char *name, const Bytes &data) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int n = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_get_digestbyname(name), nullptr), 1);
    out.resize(n);
    return out;
}

// The issuer and serial number of a DER certificate.
struct CertIssuer {
    DistinguishedName issuer;
    ASNinteger serial;
};

// Picks the members by position, so the certificate must carry an explicit version; without it the
// serial number would be at index 0 and the issuer at index 2. A failed ASSERT returns from this
// helper only, not from the test that called it.
void readIssuer(const Bytes &certDer, CertIssuer &out) {
    const std::vector<Bytes> tbs = children(children(certDer).at(0));
    // [0] version, serialNumber, signature, issuer
    ASSERT_GT(readBytes(out.serial, tbs.at(1)), 0);
    ASSERT_GT(readBytes(out.issuer, tbs.at(3)), 0);
}

// An IssuerSerial naming the certificate's issuer as one directoryName.
void fillIssuerSerial(IssuerSerial &target, CertIssuer &cert) {
    // Each call adds one more name, so `target` has to be a fresh IssuerSerial if the result is to
    // hold a single name.
    GeneralName *name = target.issuer.AddNew();
    ASSERT_NE(name, nullptr);
    name->directoryName.setName(cert.issuer);
    // The choice points at a member of the same GeneralName object. Filling `directoryName` alone
    // does not select it.
    name->setChosen(&name->directoryName);
    target.serialNumber.copyFrom(cert.serial);
}

// The value of `type` among the signed attributes of an openssl sample, as received.
Bytes attributeValue(SignerInfo &info, const ASNobjectId &type) {
    // Exactly one value is required. A missing attribute, or one with no value or several, records
    // a failure and gives an empty result, since ASSERT cannot be used in a function returning
    // Bytes.
    Attribute *attribute = findAttribute(info.signedAttrs, type);
    if (!attribute || attribute->attrValues.GetCount() != 1) {
        ADD_FAILURE() << "attribute missing";
        return {};
    }
    return encoded(*attribute->attrValues.GetHead());
}

void setOctets(ASNoctstr &target, const Bytes &value) {
    ASSERT_EQ(target.setValue(value.data(), static_cast<int>(value.size())), 1);
}

const Bytes kIssuerCnA = fromHex("300c310a300806035504030c0141");  // CN=A
// The algorithm identifier with the OID alone and no parameters, which is what
// `hashAlgorithm.set(oids::id_sha256, nullptr)` is expected to write.
const Bytes kSha256AlgorithmId = fromHex("300b0609608648016503040201");

// `message` (a definite ContentInfo of SignedData) with `signerInfo` as its only signer.
Bytes withSigner(const Bytes &message, const Bytes &signerInfo) {
    // `outer` holds the content type and the [0] wrapper, and the wrapper's only child is the
    // SignedData sequence. The signer set is its last member, so replacing `back()` keeps the
    // content and certificates that openssl needs for verification. Every enclosing length is
    // computed again by `tlv`.
    const std::vector<Bytes> outer = children(message);
    std::vector<Bytes> signedData = children(children(outer.at(1)).at(0));
    signedData.back() = tlv(0x31, signerInfo);
    Bytes body;
    for (const Bytes &member : signedData) body.insert(body.end(), member.begin(), member.end());
    return tlv(0x30, concat({outer.at(0), tlv(0xA0, tlv(0x30, body))}));
}

bool opensslCadesVerifies(const Bytes &message, const std::filesystem::path &caPem) {
    // With -cades openssl also compares the signing-certificate attribute with the signer's
    // certificate, beyond the usual signature check. Each call works in its own directory, so two
    // verdicts never share files.
    orvalis::test::TempDir dir;
    orvalis::test::writeFile(dir.file("m.der"), message);
    return orvalis::test::runCommand({"openssl", "cms", "-verify", "-cades", "-binary", "-inform", "DER", "-in",
                                      dir.file("m.der").string(), "-CAfile", caPem.string(), "-out",
                                      dir.file("content").string()})
        .ok();
}

}  // namespace

// Puts a SignerInfo built by our classes into openssl's own message and asks openssl for the
// verdict, once with the right certificate hash and once with a wrong one.
TEST(SigningCertificate, SignerWeBuildPassesOpensslCadesVerify) {
    Messages &messages = Messages::get();
    const orvalis::test::OpensslCert &signer = messages.cert("ec");
    const Bytes &message = messages.message("ec_cades");
    // The untouched sample must pass first. A refusal further down then comes from the SignerInfo
    // put in, not from the certificate or the command line.
    ASSERT_TRUE(opensslCadesVerifies(message, signer.certPem));
    CertIssuer cert;
    readIssuer(signer.der, cert);

    for (bool intact : {true, false}) {
        SignerInfo info;
        info.version.setUint64(1);
        info.issuerAndSerialNumber.issuer = cert.issuer;
        info.issuerAndSerialNumber.serialNumber.copyFrom(cert.serial);
        // The digest chosen by number here must be the SHA256 used below for messageDigest and for
        // the signature, or openssl would refuse the intact case too.
        ASSERT_TRUE(info.digestAlgorithm.setDigestAlgorithm(3));
        ASSERT_TRUE(info.signatureAlgorithm.setEcdsaSignatureAlgorithm(3));

        ASNobjectId contentType;
        contentType = oids::id_data;
        ASNoctstr messageDigest;
        // The digest covers the sample's content, which `withSigner` leaves in the message.
        setOctets(messageDigest, evpDigest("SHA256", messages.content()));
        SigningCertificateV2 signingCertificate;
        ESSCertIDV2 *id = signingCertificate.certs.AddNew();
        ASSERT_NE(id, nullptr);
        ASSERT_TRUE(id->hashAlgorithm.set(oids::id_sha256, nullptr));
        Bytes certHash = evpDigest("SHA256", signer.der);
        // One flipped bit keeps the length at 32 octets, so the attribute is still well formed. It
        // is changed before signing, so the signature stays valid over the wrong hash.
        if (!intact) certHash[0] ^= 1;
        setOctets(id->certHash, certHash);
        fillIssuerSerial(id->issuerSerial, cert);
        id->issuerSerialPresent = true;
        // All signed attributes must be in place before the set is encoded and signed below. One
        // added later would not be covered by the signature.
        ASSERT_TRUE(setAttributeValue(info.signedAttrs, oids::contentType, contentType, false));
        ASSERT_TRUE(setAttributeValue(info.signedAttrs, oids::messageDigest, messageDigest, false));
        ASSERT_TRUE(setAttributeValue(info.signedAttrs, oids::id_aa_signingCertificateV2, signingCertificate, false));
        info.signedAttrsPresent = true;

        // CMS signs the attributes under the SET tag but carries them in SignerInfo as [0]. The
        // tag is switched only for this encoding and must be back at 0xA0 before `encoded(info)`,
        // or the member would be written with the wrong tag.
        info.signedAttrs.tag = TAG_SET;
        const Bytes signedBytes = encoded(info.signedAttrs);
        info.signedAttrs.tag = 0xA0;
        setOctets(info.signature, orvalis::test::opensslSign(signer.keyPem, "SHA256", signedBytes));
        // Signed over the DER set: the certificate hash alone decides the verdict.
        EXPECT_EQ(opensslCadesVerifies(withSigner(message, encoded(info)), signer.certPem), intact);
    }
}

// Compares in both directions: openssl's attribute is read into our types, and the same value
// built from the certificate is encoded and held against openssl's octets.
TEST(SigningCertificate, OurValuesMatchOpensslCades) {
    Messages &messages = Messages::get();
    CertIssuer cert;
    readIssuer(messages.cert("ec").der, cert);

    // Version 2 (SHA-256): openssl leaves the default hash algorithm out.
    {
        SignerInfo info;
        ASSERT_GT(readBytes(info, messages.signerInfo("ec_cades")), 0);
        const Bytes theirs = attributeValue(info, oids::id_aa_signingCertificateV2);
        SigningCertificateV2 read;
        ASSERT_TRUE(getAttributeValue(info.signedAttrs, oids::id_aa_signingCertificateV2, read, 0));
        ASSERT_EQ(read.certs.GetCount(), 1);
        ESSCertIDV2 &id = *read.certs.GetHead();
        // The attribute holds no algorithm, so this value comes from the default that the read
        // fills in.
        EXPECT_EQ(id.hashAlgorithm.algorithm, oids::id_sha256);
        EXPECT_EQ(toHex(id.certHash.valueData(), id.certHash.length),
                  toHex(evpDigest("SHA256", messages.cert("ec").der)));
        ASSERT_TRUE(id.issuerSerialPresent);
        // openssl writes the issuer as a GeneralNames list, not as a bare Name.
        EXPECT_FALSE(id.issuerSerial.issuerIsName);

        SigningCertificateV2 ours;
        ESSCertIDV2 *ourId = ours.certs.AddNew();
        ASSERT_NE(ourId, nullptr);
        ASSERT_TRUE(ourId->hashAlgorithm.set(oids::id_sha256, nullptr));
        setOctets(ourId->certHash, evpDigest("SHA256", messages.cert("ec").der));
        fillIssuerSerial(ourId->issuerSerial, cert);
        ourId->issuerSerialPresent = true;
        // The path goes from the attribute value to its list of certificate ids, then to the first
        // id, whose last member is the IssuerSerial.
        EXPECT_EQ(toHex(encoded(ourId->issuerSerial)), toHex(children(children(children(theirs)[0])[0]).back()));
        // Ours names SHA-256 explicitly before the hash; otherwise the same octets.
        Bytes expected = children(children(children(theirs)[0])[0])[0];
        // `expected` holds just the hash octet string up to here. The three sequences, from the
        // inside out, are the ESSCertIDV2, the list of ids and the SigningCertificateV2.
        expected = tlv(0x30, tlv(0x30, tlv(0x30, concat({kSha256AlgorithmId, expected, encoded(ourId->issuerSerial)}))));
        EXPECT_EQ(toHex(encoded(ours)), toHex(expected));
        // The value read from openssl is also written with the algorithm spelled out, so it is
        // compared with `expected` and not with `theirs`.
        EXPECT_EQ(toHex(encoded(read)), toHex(expected));
    }

    // Version 1 (SHA-1).
    {
        // Version 1 has no algorithm member and so no default to spell out; both the built and the
        // read value must equal openssl's octets exactly.
        SignerInfo info;
        ASSERT_GT(readBytes(info, messages.signerInfo("ec_cades_sha1")), 0);
        const Bytes theirs = attributeValue(info, oids::id_aa_signingCertificate);
        SigningCertificate ours;
        ESSCertID *ourId = ours.certs.AddNew();
        ASSERT_NE(ourId, nullptr);
        setOctets(ourId->certHash, evpDigest("SHA1", messages.cert("ec").der));
        fillIssuerSerial(ourId->issuerSerial, cert);
        ourId->issuerSerialPresent = true;
        EXPECT_EQ(toHex(encoded(ours)), toHex(theirs));

        SigningCertificate read;
        ASSERT_TRUE(getAttributeValue(info.signedAttrs, oids::id_aa_signingCertificate, read, 0));
        EXPECT_EQ(toHex(encoded(read)), toHex(theirs));
    }
}

TEST(ESSCertIDV2, HashAlgorithmDefaultsToSha256AndIsWritten) {
    const Bytes hash = fromHex("0403010203");
    // An IssuerSerial whose list of names is empty, which the read accepts.
    const Bytes serial = tlv(0x30, concat({tlv(0x30, {}), fromHex("020107")}));
    const struct {
        const char *name;
        Bytes data;
        int result;
        // What encoding must give after a successful read. It differs from `data` where the
        // algorithm was omitted, and is not looked at for refused input.
        Bytes written;
    } cases[] = {
        {"omitted", tlv(0x30, hash), 1, tlv(0x30, concat({kSha256AlgorithmId, hash}))},
        {"explicit SHA-384", tlv(0x30, concat({fromHex("300b0609608648016503040202"), hash})), 1,
         tlv(0x30, concat({fromHex("300b0609608648016503040202"), hash}))},
        {"with issuerSerial", tlv(0x30, concat({hash, serial})), 1, tlv(0x30, concat({kSha256AlgorithmId, hash, serial}))},
        {"starts with an INTEGER", tlv(0x30, concat({fromHex("020101"), hash})), 0, {}},
        {"hash missing after the algorithm", tlv(0x30, kSha256AlgorithmId), 0, {}},
        {"trailing octets", tlv(0x30, concat({hash, serial, fromHex("0500")})), 0, {}},
    };
    for (const auto &c : cases) {
        ESSCertIDV2 id;
        const int r = readBytes(id, c.data);
        // A successful read returns a positive length, folded to 1 for the table. Zero and
        // negative results stay as they are, so a negative one does not pass for the expected 0.
        EXPECT_EQ(r > 0 ? 1 : r, c.result) << c.name;
        if (r > 0) {
            EXPECT_EQ(toHex(encoded(id)), toHex(c.written)) << c.name;
        }
    }
}

// Both issuer forms begin with a SEQUENCE tag, so only the member inside tells them apart: a SET
// for a bare Name, a context tag such as [4] for a GeneralName.
TEST(IssuerSerial, BareNameIsKeptAndWrittenBack) {
    const Bytes bare = tlv(0x30, concat({kIssuerCnA, fromHex("020105")}));
    IssuerSerial value;
    ASSERT_EQ(readBytes(value, bare), static_cast<int>(bare.size()));
    EXPECT_TRUE(value.issuerIsName);
    ASSERT_EQ(value.issuer.GetCount(), 1);
    // The bare name is stored as if it were a one-element list with directoryName chosen, so
    // callers find the issuer in the same place for both forms. `issuerIsName` remembers which
    // form to write.
    EXPECT_EQ(value.issuer.GetHead()->m_chosenObject, &value.issuer.GetHead()->directoryName);
    EXPECT_EQ(value.issuer.GetHead()->directoryName.inner.rdnSequence.toString(DistinguishedName::RFC4514_TEXT), "CN=A");
    EXPECT_EQ(toHex(encoded(value)), toHex(bare));

    // GeneralNames with the same name as [4].
    const Bytes general = tlv(0x30, concat({tlv(0x30, tlv(0xA4, kIssuerCnA)), fromHex("020105")}));
    IssuerSerial named;
    ASSERT_EQ(readBytes(named, general), static_cast<int>(general.size()));
    EXPECT_FALSE(named.issuerIsName);
    EXPECT_EQ(toHex(encoded(named)), toHex(general));

    IssuerSerial neither;
    // An OCTET STRING in the issuer's place fits neither form and fails the read.
    EXPECT_EQ(readBytes(neither, tlv(0x30, concat({fromHex("0400"), fromHex("020105")}))), 0);
}

TEST(ESSCertID, OptionalIssuerSerial) {
    const Bytes hashOnly = tlv(0x30, fromHex("0402aabb"));
    ESSCertID id;
    ASSERT_GT(readBytes(id, hashOnly), 0);
    EXPECT_FALSE(id.issuerSerialPresent);
    EXPECT_EQ(toHex(encoded(id)), toHex(hashOnly));
    // A second member that is no IssuerSerial fails the read.
    EXPECT_EQ(readBytes(id, tlv(0x30, fromHex("0402aabb0500"))), 0);
    // `id` is reused after a good read, and the failed read must not leave the flag set.
    EXPECT_FALSE(id.issuerSerialPresent);
}

TEST(SigningCertificateV2, PoliciesFollowTheCertificateIds) {
    SigningCertificateV2 value;
    ESSCertIDV2 *id = value.certs.AddNew();
    ASSERT_NE(id, nullptr);
    ASSERT_TRUE(id->hashAlgorithm.set(oids::id_sha256, nullptr));
    setOctets(id->certHash, fromHex("01"));
    PolicyInformation *policy = value.policies.AddNew();
    ASSERT_NE(policy, nullptr);
    policy->policyIdentifier = ASNobjectId("1.3.6.1.4.1.32473.1");
    // The flag, not the content of the list, decides whether the policies are written.
    value.policiesPresent = true;
    const Bytes expected = tlv(0x30, concat({tlv(0x30, tlv(0x30, concat({kSha256AlgorithmId, fromHex("040101")}))),
                                             tlv(0x30, tlv(0x30, fromHex("06092b0601040181fd5901")))}));
    EXPECT_EQ(toHex(encoded(value)), toHex(expected));

    SigningCertificateV2 back;
    ASSERT_EQ(readBytes(back, expected), static_cast<int>(expected.size()));
    EXPECT_TRUE(back.policiesPresent);
    EXPECT_EQ(toHex(encoded(back)), toHex(expected));

    // The list still holds its policy, yet the encoding now ends after the certificate ids.
    value.policiesPresent = false;
    EXPECT_EQ(toHex(encoded(value)), toHex(tlv(0x30, tlv(0x30, tlv(0x30, concat({kSha256AlgorithmId, fromHex("040101")}))))));
}

TEST(ContentHints, OptionalDescription) {
    const Bytes type = fromHex("06092a864886f70d010701");
    // The six letters take 10 octets, as four of them need two octets each; the length octet
    // counts octets, not letters.
    const Bytes description = fromHex("0c0a5a61c5bcc3b3c582c487");  // "Zażółć" in UTF-8
    const struct {
        const char *name;
        Bytes data;
        int result;
        bool described;
    } cases[] = {
        {"type only", tlv(0x30, type), 1, false},
        {"description and type", tlv(0x30, concat({description, type})), 1, true},
        {"description only", tlv(0x30, description), 0, false},
        {"type twice", tlv(0x30, concat({type, type})), 0, false},
        {"empty", fromHex("3000"), 0, false},
    };
    // The description is optional but comes first, and the type is required, so a description
    // alone, a repeated type and an empty sequence are all refused.
    for (const auto &c : cases) {
        ContentHints hints;
        const int r = readBytes(hints, c.data);
        EXPECT_EQ(r > 0 ? 1 : r, c.result) << c.name;
        if (r <= 0) continue;
        EXPECT_EQ(hints.contentDescriptionPresent, c.described) << c.name;
        EXPECT_EQ(hints.contentType, oids::id_data) << c.name;
        EXPECT_EQ(toHex(encoded(hints)), toHex(c.data)) << c.name;
    }
}
