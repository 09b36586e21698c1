#include <gtest/gtest.h>

#include <openssl/objects.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "lahash/lahash.h"
#include "libasn/asnoids.h"
#include "libx509/certpolicies.h"
#include "libx509/extensions.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using orvalis::test::toHex;

namespace {

constexpr char kRequestConfig[] =
    "[req]\ndistinguished_name=dn\nx509_extensions=ext\nprompt=no\n[dn]\nCN=test\n[ext]\n"
    "basicConstraints=critical,CA:TRUE,pathlen:3\n"
    "keyUsage=critical,digitalSignature,keyCertSign,cRLSign\n"
    "extendedKeyUsage=serverAuth,clientAuth,1.3.6.1.4.1.311.10.3.12\n"
    "subjectAltName=DNS:example.com,email:jan@firma.pl,URI:https://firma.pl/\n"
    "subjectKeyIdentifier=hash\n"
    "authorityKeyIdentifier=keyid:always,issuer:always\n"
    "certificatePolicies=ia5org,1.2.3.4,@pol\n"
    "crlDistributionPoints=dp1,dp2,dp3\n"
    "authorityInfoAccess=OCSP;URI:http://ocsp.firma.pl,caIssuers;URI:http://firma.pl/ca.crt\n"
    "policyConstraints=requireExplicitPolicy:1,inhibitPolicyMapping:2\n"
    "policyMappings=1.2.3.4:1.2.3.5,1.2.3.6:1.2.3.7\n"
    // QcCompliance, QcSSCD, QcType esign
    "1.3.6.1.5.5.7.1.3=DER:30293008060604008E4601013008060604008E4601043013060604008E460106"
    "3009060704008E46010601\n"
    "[pol]\npolicyIdentifier=1.3.6.1.4.1.99999.1\nCPS.1=http://cps.firma.pl\nCPS.2=http://cps2.firma.pl\n"
    "userNotice.1=@notice\n"
    "[notice]\nexplicitText=Tekst polityki\norganization=Firma\nnoticeNumbers=1,2\n"
    "[dp1]\nfullname=URI:http://crl.firma.pl/a.crl\n"
    "[dp2]\nfullname=URI:http://crl.firma.pl/b.crl\nreasons=keyCompromise,CACompromise\nCRLissuer=dirName:iss\n"
    "[dp3]\nrelativename=rel\n[rel]\nCN=crl\n[iss]\nC=PL\nO=Firma\n";

// The extnValue octets of every extension of one certificate made by
// openssl req, by dotted identifier.
const std::map<std::string, Bytes> &opensslExtensions() {
    static const std::map<std::string, Bytes> values = [] {
        TempDir dir;
        const std::string config = dir.file("req.cnf").string();
        std::ofstream(config) << kRequestConfig;
        const std::string cert = dir.file("cert.der").string();
        runChecked({"openssl", "req", "-x509", "-config", config, "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:P-256", "-nodes", "-keyout", dir.file("key.pem").string(), "-out", cert,
                    "-outform", "DER", "-days", "1"});
        std::ifstream in(cert, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
        X509 *x = d2i_X509(nullptr, &p, static_cast<long>(bytes.size()));
        if (!x) throw std::runtime_error("certificate not readable");
        std::map<std::string, Bytes> out;
        for (int i = 0; i < X509_get_ext_count(x); ++i) {
            X509_EXTENSION *ext = X509_get_ext(x, i);
            char oid[80];
            OBJ_obj2txt(oid, sizeof oid, X509_EXTENSION_get_object(ext), 1);
            const ASN1_OCTET_STRING *value = X509_EXTENSION_get_data(ext);
            out[oid] = Bytes(value->data, value->data + value->length);
        }
        X509_free(x);
        return out;
    }();
    return values;
}

const Bytes &peerValue(const std::string &oid) {
    const auto &values = opensslExtensions();
    const auto found = values.find(oid);
    if (found == values.end()) throw std::runtime_error("no extension " + oid);
    return found->second;
}

std::string der(ASNobject &object) {
    std::vector<std::uint8_t> out;
    EXPECT_GT(object.encode(out), 0);
    return toHex(out.data(), out.size());
}

template <class T>
T *at(TypedPointerList<T> &list, int index) {
    return list.GetAt(list.FindIndex(index));
}

int readHex(ASNobject &object, const std::string &hex) {
    const Bytes input = fromHex(hex);
    return object.readFrom(input.data(), static_cast<int>(input.size()), 0);
}

// Reads the peer's value of `oid` and writes it back byte for byte.
void expectRoundTrip(ASNobject &object, const std::string &oid) {
    const Bytes &peer = peerValue(oid);
    ASSERT_EQ(object.readFrom(peer, 0), static_cast<int>(peer.size())) << oid;
    EXPECT_EQ(der(object), toHex(peer)) << oid;
    EXPECT_EQ(object.encodedLength(), static_cast<int>(peer.size())) << oid;
    // Hashing feeds exactly the octets written.
    std::vector<std::uint8_t> digest;
    object.digest(LA_HASH_SHA256, digest);
    std::uint8_t expected[SHA256_DIGEST_LENGTH];
    SHA256(peer.data(), peer.size(), expected);
    EXPECT_EQ(toHex(digest.data(), digest.size()), toHex(expected, sizeof expected)) << oid;
}

std::string oidText(const ASNobjectId &oid) {
    char buffer[80];
    const int n = oid.toText(buffer, sizeof buffer, false);
    return n > 0 ? std::string(buffer, n) : std::string();
}

TEST(ExtensionsOpenssl, EveryExtensionReadsAndWritesBackByteIdentical) {
    ASNbitstr keyUsage;
    expectRoundTrip(keyUsage, "2.5.29.15");
    ASNsequenceList<ASNobjectId> extKeyUsage;
    expectRoundTrip(extKeyUsage, "2.5.29.37");
    EXPECT_EQ(extKeyUsage.GetCount(), 3);
    GeneralNames altNames;
    expectRoundTrip(altNames, "2.5.29.17");
    ASNoctstr subjectKeyId;
    expectRoundTrip(subjectKeyId, "2.5.29.14");

    BasicConstraints basic;
    expectRoundTrip(basic, "2.5.29.19");
    EXPECT_TRUE(basic.cA.notEquals(0));
    ASSERT_TRUE(basic.pathLenConstraintPresent);
    EXPECT_EQ(basic.pathLenConstraint.toUint64(), 3u);

    AuthorityKeyIdentifier aki;
    expectRoundTrip(aki, "2.5.29.35");
    EXPECT_TRUE(aki.keyIdentifierPresent);
    EXPECT_TRUE(aki.issuerAndSerialPresent);
    EXPECT_TRUE(aki.keyIdentifier.equals(subjectKeyId));
    EXPECT_EQ(aki.authorityCertIssuer.GetCount(), 1);

    PolicyConstraints constraints;
    expectRoundTrip(constraints, "2.5.29.36");
    EXPECT_TRUE(constraints.requireExplicitPolicyPresent && constraints.inhibitPolicyMappingPresent);
    EXPECT_EQ(constraints.requireExplicitPolicy.toUint64(), 1u);
    EXPECT_EQ(constraints.inhibitPolicyMapping.toUint64(), 2u);

    PolicyMappings mappings;
    expectRoundTrip(mappings, "2.5.29.33");
    EXPECT_EQ(mappings.GetCount(), 2);

    AuthorityInfoAccess aia;
    expectRoundTrip(aia, "1.3.6.1.5.5.7.1.1");
    ASSERT_EQ(aia.GetCount(), 2);
    EXPECT_EQ(oidText(at(aia, 0)->accessMethod), "1.3.6.1.5.5.7.48.1");
    EXPECT_EQ(at(aia, 1)->accessLocation.chosenIndex(), 6);

    QcStatements qc;
    expectRoundTrip(qc, "1.3.6.1.5.5.7.1.3");
    EXPECT_TRUE(qc.hasQcCompliance());
    EXPECT_TRUE(qc.hasQcSSCD());
    ASSERT_EQ(qc.GetCount(), 3);
    EXPECT_FALSE(at(qc, 0)->statementInfoPresent);
    EXPECT_TRUE(at(qc, 2)->statementInfoPresent);
}

TEST(ExtensionsOpenssl, PoliciesWithCpsAndUserNotice) {
    CertificatePolicies policies;
    expectRoundTrip(policies, "2.5.29.32");
    ASSERT_EQ(policies.GetCount(), 2);
    EXPECT_TRUE(at(policies, 0)->policyQualifiers.IsEmpty());
    PolicyInformation *policy = at(policies, 1);
    EXPECT_EQ(oidText(policy->policyIdentifier), "1.3.6.1.4.1.99999.1");
    ASSERT_EQ(policy->policyQualifiers.GetCount(), 3);
    EXPECT_EQ(oidText(at(policy->policyQualifiers, 0)->policyQualifierId), "1.3.6.1.5.5.7.2.1");
    EXPECT_EQ(oidText(at(policy->policyQualifiers, 2)->policyQualifierId), "1.3.6.1.5.5.7.2.2");
    EXPECT_EQ(at(policy->policyQualifiers, 2)->qualifier.tag, 0x30);

    // A copy made by assign encodes the same.
    PolicyInformation copy;
    copy.assign(*policy);
    EXPECT_EQ(der(copy), der(*policy));

    // Policies built by identifier encode as OpenSSL writes them.
    CertificatePolicies built;
    EXPECT_EQ(built.addPolicy("1.2.3.4"), 1);
    EXPECT_EQ(built.addPolicy("not an oid"), 0);
    EXPECT_EQ(built.GetCount(), 1);
    EXPECT_EQ(der(built), "3007300506032a0304");
}

TEST(ExtensionsOpenssl, DistributionPointsOfEveryShape) {
    CRLDistributionPoints points;
    expectRoundTrip(points, "2.5.29.31");
    ASSERT_EQ(points.GetCount(), 3);
    DistributionPoint *plain = at(points, 0);
    EXPECT_TRUE(plain->distributionPointPresent);
    EXPECT_FALSE(plain->reasonsPresent || plain->cRLIssuerPresent);
    EXPECT_EQ(plain->distributionPoint.chosenIndex(), 0);
    DistributionPoint *full = at(points, 1);
    EXPECT_TRUE(full->reasonsPresent && full->cRLIssuerPresent);
    DistributionPoint *relative = at(points, 2);
    EXPECT_EQ(relative->distributionPoint.chosenIndex(), 1);
}

TEST(BasicConstraints, DefaultsAndPathLengthOnly) {
    struct Case {
        const char *in;
        bool ca;
        bool pathLen;
        const char *out;
    };
    const Case cases[] = {
        {"3000", false, false, "3000"},
        {"3003020105", false, true, "3003020105"},
        {"30030101ff", true, false, "30030101ff"},
        {"3003010100", false, false, "3000"},  // cA FALSE is never written
        {"30060101ff020100", true, true, "30060101ff020100"},
    };
    for (const Case &c : cases) {
        BasicConstraints basic;
        basic.pathLenConstraintPresent = true;
        ASSERT_GT(readHex(basic, c.in), 0) << c.in;
        EXPECT_EQ(basic.cA.notEquals(0), c.ca) << c.in;
        EXPECT_EQ(basic.pathLenConstraintPresent, c.pathLen) << c.in;
        EXPECT_EQ(der(basic), c.out) << c.in;
    }
}

TEST(Extensions, HostileEncodingsRefused) {
    struct Case {
        const char *what;
        ASNobject *(*make)();
        const char *in;
    };
    const auto basic = []() -> ASNobject * { return new BasicConstraints(); };
    const auto aki = []() -> ASNobject * { return new AuthorityKeyIdentifier(); };
    const auto constraints = []() -> ASNobject * { return new PolicyConstraints(); };
    const auto point = []() -> ASNobject * { return new DistributionPoint(); };
    const auto policy = []() -> ASNobject * { return new PolicyInformation(); };
    const auto qc = []() -> ASNobject * { return new QcStatement(); };
    const auto access = []() -> ASNobject * { return new AccessDescription(); };
    const Case cases[] = {
        {"basic: other tag number", basic, "3003040100"},
        {"basic: two path lengths", basic, "3006020101020102"},
        {"basic: trailing element", basic, "30080101ff0201000500"},
        {"basic: length beyond input", basic, "30060101ff0201"},
        {"basic: huge length", basic, "30847fffffff0101ff"},
        {"aki: issuer without serial", aki, "3008a106820461626364"},
        {"aki: serial without issuer", aki, "3003820101"},
        {"aki: issuer then key id", aki, "300ca1068204616263648002aabb"},
        {"aki: key id twice", aki, "30088002aabb8002aabb"},
        {"aki: universal element", aki, "300404020102"},
        {"aki: unknown tag number", aki, "3003830101"},
        {"constraints: repeated member", constraints, "3006800101800102"},
        {"constraints: three members", constraints, "3009800101810102810103"},
        {"constraints: universal element", constraints, "3003020101"},
        {"constraints: tag number two", constraints, "3003820101"},
        {"point: tag number three", point, "30028300"},
        {"point: reasons twice", point, "30088102056081020560"},
        {"point: universal element", point, "30020500"},
        {"policy: qualifiers then more", policy, "300906032a030430000500"},
        {"policy: no identifier", policy, "3000"},
        {"qc: two values", qc, "300906032a030405000500"},
        {"access: no location", access, "300506032a0304"},
        {"access: not a general name", access, "300706032a03040500"},
    };
    for (const Case &c : cases) {
        std::unique_ptr<ASNobject> object(c.make());
        EXPECT_LE(readHex(*object, c.in), 0) << c.what;
    }
}

TEST(PolicyInformation, LengthNotAddingUpIsFailure) {
    PolicyInformation policy;
    // The inner length covers an element after the qualifiers.
    EXPECT_EQ(readHex(policy, "300906032a030430000500"), EASN_MEM);
    EXPECT_GT(readHex(policy, "300706032a03043000"), 0);
    // Empty qualifiers are not written.
    EXPECT_EQ(der(policy), "300506032a0304");
}

TEST(QcStatements, SscdWithoutCompliance) {
    QcStatements qc;
    ASSERT_GT(readHex(qc, "300a3008060604008e460104"), 0);
    EXPECT_TRUE(qc.hasQcSSCD());
    EXPECT_FALSE(qc.hasQcCompliance());
}

TEST(InfoTypeAndValue, ValueIsOptionalAndCleared) {
    InfoTypeAndValue info;
    ASSERT_GT(readHex(info, "300706032a03040500"), 0);
    EXPECT_TRUE(info.infoValuePresent);
    ASSERT_GT(readHex(info, "300506032a0304"), 0);
    EXPECT_FALSE(info.infoValuePresent);
    EXPECT_EQ(der(info), "300506032a0304");
}

TEST(PolicyQualifiers, MergeKeepsFirstOfEachIdentifier) {
    // CPS "a", then user notice, then CPS "b".
    PolicyQualifiers mine;
    ASSERT_GT(readHex(mine, "300f300d06082b06010505070201160161"), 0);
    PolicyQualifiers theirs;
    ASSERT_GT(readHex(theirs, "3021300d06082b06010505070201160162"
                              "3010" "06082b06010505070202" "3004" "1e020041"),
              0);
    EXPECT_EQ(mine.merge(theirs), 1);
    ASSERT_EQ(mine.GetCount(), 2);
    EXPECT_EQ(der(*at(mine, 0)), "300d06082b06010505070201160161");
    EXPECT_EQ(oidText(at(mine, 1)->policyQualifierId), "1.3.6.1.5.5.7.2.2");
    PolicyQualifierInfo *appended = mine.appendQualifier();
    ASSERT_NE(appended, nullptr);
    EXPECT_EQ(mine.GetCount(), 3);
}

TEST(PolicyMappings, ContainsBothIdentifiers) {
    PolicyMappings mappings;
    ASSERT_GT(readHex(mappings, "300c300a06032a030406032a0305"), 0);
    PolicyMapping probe;
    probe.assign(*at(mappings, 0));
    EXPECT_EQ(mappings.contains(&probe), 1);
    probe.subjectDomainPolicy.set("1.2.3.4");
    EXPECT_EQ(mappings.contains(&probe), 0);
    EXPECT_EQ(mappings.contains(nullptr), 0);
}

TEST(AuthorityKeyIdentifier, Differs) {
    const char *keyOnly = "30048002aabb";
    const char *otherKey = "30048002aabc";
    const char *longerKey = "30058003aabbcc";
    AuthorityKeyIdentifier a;
    AuthorityKeyIdentifier b;
    ASSERT_GT(readHex(a, keyOnly), 0);
    ASSERT_GT(readHex(b, keyOnly), 0);
    EXPECT_FALSE(a.differs(b));
    for (const char *hex : {otherKey, longerKey, "3000"}) {
        ASSERT_GT(readHex(b, hex), 0) << hex;
        EXPECT_TRUE(a.differs(b)) << hex;
    }
    ASSERT_GT(readHex(a, "300da1088206616263646566820101"), 0);
    ASSERT_GT(readHex(b, "300da1088206616263646566820101"), 0);
    EXPECT_FALSE(a.differs(b));
    ASSERT_GT(readHex(b, "300da1088206616263646567820101"), 0);
    EXPECT_TRUE(a.differs(b));
    ASSERT_GT(readHex(b, "300da1088206616263646566820102"), 0);
    EXPECT_TRUE(a.differs(b));
}

}  // namespace

namespace {

// Members accepted in any order are written back in member order.
TEST(Extensions, AnyMemberOrderReadsAndWritesInMemberOrder) {
    PolicyConstraints constraints;
    ASSERT_GT(readHex(constraints, "3006810102800101"), 0);
    EXPECT_EQ(der(constraints), "3006800101810102");
    PolicyConstraints inhibitOnly;
    ASSERT_GT(readHex(inhibitOnly, "3003810100"), 0);
    EXPECT_FALSE(inhibitOnly.requireExplicitPolicyPresent);
    EXPECT_EQ(der(inhibitOnly), "3003810100");

    DistributionPoint point;
    ASSERT_GT(readHex(point, "300a81020560a004a0028600"), 0);
    EXPECT_TRUE(point.reasonsPresent && point.distributionPointPresent);
    EXPECT_EQ(der(point), "300aa004a002860081020560");
}

}  // namespace
