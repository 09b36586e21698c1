/*
 * Tests AlgorithmIdentifier against DER written by OpenSSL and against fixed hex. The cases read
 * encodings with readBytes, change identifiers through setters, copies and assignment, and compare
 * what encodedHex writes afterwards. Much of this turns on absent parameters and a NULL parameter
 * being different encodings that must stay distinct when read, copied, compared and hashed. Each
 * test builds its own identifiers, so the tests do not depend on their order.
 */
#include "libx509/algid.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "libasn/asnoids.h"
#include "libasn/tests/asntest.h"
#include "testsupport/openssl_oracle.h"

using asntest::Bytes;
using asntest::encodedHex;
using asntest::fromHex;
using asntest::readBytes;
using asntest::toHex;

namespace {

// The contents are the 11-octet OID element alone, hence length 0b; the NULL element below adds 2
// and makes it 0d.
constexpr char SHA256_RSA_ABSENT[] = "300b06092a864886f70d01010b";
constexpr char SHA256_RSA_NULL[] = "300d06092a864886f70d01010b0500";

// DER of "SEQUENCE { OID <dotted> [, NULL] }" by OpenSSL.
Bytes opensslAlgId(const std::string &dotted, bool withNull) {
    // OpenSSL's generator takes the fields in the order of the section's lines; the names before
    // the equals signs are not encoded.
    std::string conf = "asn1=SEQUENCE:alg\n[alg]\nalgorithm=OID:" + dotted + "\n";
    if (withNull) conf += "parameters=NULL\n";
    return asntest::opensslGenconf(conf);
}

AlgorithmIdentifier readAlgId(const Bytes &der) {
    AlgorithmIdentifier id(0);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and need a void
    // function. The count must be the whole input, so leftover octets fail here.
    EXPECT_EQ(readBytes(id, der), static_cast<int>(der.size())) << toHex(der);
    return id;
}

TEST(AlgorithmIdentifier, AbsentAndNullParametersReadBackInTheirOwnFormAndDiffer) {
    const Bytes absent = fromHex(SHA256_RSA_ABSENT);
    const Bytes withNull = fromHex(SHA256_RSA_NULL);
    // Ties the two constants to OpenSSL's own output, which gives the later comparisons with them
    // an independent basis.
    EXPECT_EQ(absent, opensslAlgId(oidtext::sha256WithRSAEncryption, false));
    EXPECT_EQ(withNull, opensslAlgId(oidtext::sha256WithRSAEncryption, true));

    AlgorithmIdentifier a = readAlgId(absent);
    AlgorithmIdentifier n = readAlgId(withNull);
    EXPECT_FALSE(a.parametersPresent);
    EXPECT_TRUE(n.parametersPresent);
    EXPECT_EQ(a.algorithm, oids::sha256WithRSAEncryption);
    EXPECT_EQ(encodedHex(a), SHA256_RSA_ABSENT);
    EXPECT_EQ(encodedHex(n), SHA256_RSA_NULL);
    EXPECT_FALSE(a == n);
    EXPECT_TRUE(a != n);
    EXPECT_TRUE(a == readAlgId(absent));
    EXPECT_TRUE(n == readAlgId(withNull));

    // Kept encodings (read-only) say the same.
    AlgorithmIdentifier kept(0);
    // 15 is the 2-octet header plus 13 octets of contents. withNull stays in scope for as long as
    // kept may refer to it.
    ASSERT_EQ(readBytes(kept, withNull, ASN_FLAG_CONST), 15);
    EXPECT_TRUE(kept == n);
    EXPECT_EQ(encodedHex(kept), SHA256_RSA_NULL);
}

TEST(AlgorithmIdentifier, ReadingWithoutParametersForgetsEarlierOnes) {
    AlgorithmIdentifier id(0);
    ASSERT_GT(readBytes(id, fromHex(SHA256_RSA_NULL)), 0);
    // The second read goes into the same object: a NULL left over from the first would show in the
    // flag and as a trailing 0500.
    ASSERT_GT(readBytes(id, fromHex(SHA256_RSA_ABSENT)), 0);
    EXPECT_FALSE(id.parametersPresent);
    EXPECT_EQ(encodedHex(id), SHA256_RSA_ABSENT);
}

TEST(AlgorithmIdentifier, EqualityComparesEveryParameterOctet) {
    // The same OID with parameters that differ in tag, content or length.
    const char *variants[] = {
        "300f06092a864886f70d01010b04020102",
        "300f06092a864886f70d01010b04020103",
        "300f06092a864886f70d01010b02020102",
        "300e06092a864886f70d01010b040101",
    };
    // Of the 16 ordered pairs only the 4 of a variant with itself may be equal. The std::string
    // makes == compare the text, not the pointers.
    for (const char *x : variants)
        for (const char *y : variants)
            EXPECT_EQ(readAlgId(fromHex(x)) == readAlgId(fromHex(y)), std::string(x) == y) << x << " vs " << y;
    EXPECT_FALSE(readAlgId(fromHex(SHA256_RSA_NULL)) ==
                 readAlgId(fromHex("300d06092a864886f70d01010c0500")));  // other algorithm
}

TEST(AlgorithmIdentifier, MalformedEncodingsDoNotMatch) {
    const char *cases[] = {
        "3000",                                        // no algorithm
        "300f06092a864886f70d01010b05000500",          // two parameter elements
        "300d06092a864886f70d01010b0501",              // parameter longer than the identifier
        "300e06092a864886f70d01010b050000",            // octet after the parameter
        "300d02092a864886f70d01010b0500",              // algorithm not an OID
        "300b06092a864886f70d0101",                    // truncated
        "300b0609",                                    // truncated inside the OID
        "30840fffffff06092a864886f70d01010b",          // length beyond the input
        "308906092a864886f70d01010b",                  // oversized length field
        "300d06092a864886f70d01010b05847fffffff",      // parameter length beyond the input
        "310d06092a864886f70d01010b0500",              // SET instead of SEQUENCE
    };
    for (const char *hex : cases) {
        AlgorithmIdentifier id(0);
        // Zero and negative results both pass: what counts is that no case yields a positive
        // length, whether the input is wrong or simply ends too soon.
        EXPECT_LE(readBytes(id, fromHex(hex)), 0) << hex;
    }
}

TEST(AlgorithmIdentifier, SettersWriteWhatOpenSslWrites) {
    struct Case {
        bool (AlgorithmIdentifier::*setter)(int);
        int hashId;
        const char *dotted;
    };
    const Case cases[] = {
        {&AlgorithmIdentifier::setDigestAlgorithm, 1, "1.3.14.3.2.26"},
        {&AlgorithmIdentifier::setDigestAlgorithm, 2, "2.16.840.1.101.3.4.2.4"},
        {&AlgorithmIdentifier::setDigestAlgorithm, 3, "2.16.840.1.101.3.4.2.1"},
        {&AlgorithmIdentifier::setDigestAlgorithm, 4, "2.16.840.1.101.3.4.2.2"},
        {&AlgorithmIdentifier::setDigestAlgorithm, 5, "2.16.840.1.101.3.4.2.3"},
        {&AlgorithmIdentifier::setDigestAlgorithm, 7, "1.0.10118.3.0.49"},
        {&AlgorithmIdentifier::setDigestAlgorithm, 8, "1.2.840.113549.2.5"},
        {&AlgorithmIdentifier::setDigestAlgorithm, 10, "2.16.840.1.101.3.4.2.7"},
        {&AlgorithmIdentifier::setDigestAlgorithm, 13, "2.16.840.1.101.3.4.2.10"},
        {&AlgorithmIdentifier::setDigestAlgorithm, 14, "2.16.840.1.101.3.4.2.11"},
        {&AlgorithmIdentifier::setDigestAlgorithm, 15, "2.16.840.1.101.3.4.2.12"},
        {&AlgorithmIdentifier::setRsaSignatureAlgorithm, 1, "1.2.840.113549.1.1.5"},
        {&AlgorithmIdentifier::setRsaSignatureAlgorithm, 3, "1.2.840.113549.1.1.11"},
        {&AlgorithmIdentifier::setRsaSignatureAlgorithm, 7, "1.3.36.3.3.1.2"},
        {&AlgorithmIdentifier::setRsaSignatureAlgorithm, 8, "1.2.840.113549.1.1.4"},
        {&AlgorithmIdentifier::setRsaSignatureAlgorithm, 12, "2.16.840.1.101.3.4.3.15"},
        {&AlgorithmIdentifier::setEcdsaSignatureAlgorithm, 1, "1.2.840.10045.4.1"},
        {&AlgorithmIdentifier::setEcdsaSignatureAlgorithm, 4, "1.2.840.10045.4.3.3"},
        {&AlgorithmIdentifier::setEcdsaSignatureAlgorithm, 11, "2.16.840.1.101.3.4.3.10"},
        {&AlgorithmIdentifier::setDsaSignatureAlgorithm, 1, "1.2.840.10040.4.3"},
        {&AlgorithmIdentifier::setDsaSignatureAlgorithm, 7, "1.3.36.8.5.1.2.2"},
    };
    for (const Case &c : cases) {
        AlgorithmIdentifier id(0);
        ASSERT_TRUE((id.*c.setter)(c.hashId)) << c.dotted;
        EXPECT_TRUE(id.parametersPresent);
        // withNull is true throughout, so each setter in the table is expected to write a NULL
        // parameter, not to leave it out.
        EXPECT_EQ(encodedHex(id), toHex(opensslAlgId(c.dotted, true))) << c.dotted;
    }
    AlgorithmIdentifier digest(0);
    ASSERT_TRUE(digest.setDigestAlgorithm(3));
    // A literal that does not depend on OpenSSL: 2.16 packs into 2 * 40 + 16 = 96, hex 60, and 840
    // into 86 48, as 6 * 128 + 72.
    EXPECT_EQ(encodedHex(digest), "300d06096086480165030402010500");
}

TEST(AlgorithmIdentifier, SettersRefuseHashesWithoutAnIdentifierAndChangeNothing) {
    struct Case {
        bool (AlgorithmIdentifier::*setter)(int);
        // The hash ids for which the setter returns true. The loop tries -1 to 20, so ids in the
        // gaps, such as 0, 6 and 9, and those past the end are covered too.
        std::set<int> accepted;
    };
    const Case cases[] = {
        {&AlgorithmIdentifier::setDigestAlgorithm, {1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 14, 15}},
        {&AlgorithmIdentifier::setRsaSignatureAlgorithm, {1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13}},
        {&AlgorithmIdentifier::setEcdsaSignatureAlgorithm, {1, 2, 3, 4, 5, 10, 11, 12, 13}},
        {&AlgorithmIdentifier::setDsaSignatureAlgorithm, {1, 7}},
    };
    for (const Case &c : cases) {
        for (int hashId = -1; hashId <= 20; ++hashId) {
            AlgorithmIdentifier id(0);
            // Starting from a real encoding makes a change by a refused call visible in the
            // comparison below.
            ASSERT_GT(readBytes(id, fromHex(SHA256_RSA_ABSENT)), 0);
            const bool expected = c.accepted.count(hashId) == 1;
            EXPECT_EQ((id.*c.setter)(hashId), expected) << hashId;
            if (!expected) {
                EXPECT_EQ(encodedHex(id), SHA256_RSA_ABSENT) << hashId;
            }
        }
    }
}

TEST(AlgorithmIdentifier, KeyAlgorithms) {
    AlgorithmIdentifier rsa(0);
    EXPECT_TRUE(rsa.setRsaKeyAlgorithm());
    EXPECT_EQ(encodedHex(rsa), toHex(opensslAlgId("1.2.840.113549.1.1.1", true)));

    ASNobjectId p256(oids::prime256v1);
    AlgorithmIdentifier ec(0);
    EXPECT_TRUE(ec.setEcKeyAlgorithm(&p256));
    // 13 hex is 19: 9 octets for the key algorithm's OID and 10 for the curve's.
    EXPECT_EQ(encodedHex(ec), "301306072a8648ce3d020106082a8648ce3d030107");
    p256 = oids::secp384r1;  // encoded at once: later changes are not seen
    EXPECT_EQ(encodedHex(ec), "301306072a8648ce3d020106082a8648ce3d030107");
    // A null curve must replace the earlier one with a NULL parameter.
    EXPECT_TRUE(ec.setEcKeyAlgorithm(nullptr));
    EXPECT_EQ(encodedHex(ec), toHex(opensslAlgId("1.2.840.10045.2.1", true)));

    AlgorithmIdentifier dsa(0);
    EXPECT_TRUE(dsa.setDsaKeyAlgorithm(nullptr));
    EXPECT_EQ(encodedHex(dsa), toHex(opensslAlgId("1.2.840.10040.4.1", true)));
}

TEST(AlgorithmIdentifier, SetTakesTheEncodingOrNothing) {
    AlgorithmIdentifier id(0);
    ASNobjectId curve(oids::secp384r1);
    EXPECT_TRUE(id.set(oids::id_ecPublicKey, &curve));
    EXPECT_EQ(encodedHex(id), "301006072a8648ce3d020106052b81040022");
    // Unlike the key setters above, set with a null pointer leaves the parameters out. The
    // identifier held a curve before, so this also shows that the old parameter goes.
    EXPECT_TRUE(id.set(oids::id_Ed25519, nullptr));
    EXPECT_FALSE(id.parametersPresent);
    EXPECT_EQ(encodedHex(id), toHex(opensslAlgId("1.3.101.112", false)));
}

TEST(AlgorithmIdentifier, CopiesKeepParametersAndCopyConstructionGivesSequenceTag) {
    AlgorithmIdentifier tagged(0xA0);
    ASSERT_GT(readBytes(tagged, fromHex("a00d06092a864886f70d01010b0500")), 0);
    AlgorithmIdentifier copy(tagged);
    EXPECT_EQ(copy.tag, 0x30);
    EXPECT_EQ(encodedHex(copy), SHA256_RSA_NULL);
    // The tags differ, A0 against 30, yet the two are equal: the comparison looks past the outer
    // tag.
    EXPECT_TRUE(copy == tagged);

    AlgorithmIdentifier assigned(0);
    assigned = copy;
    EXPECT_EQ(encodedHex(assigned), SHA256_RSA_NULL);
    // The source is a temporary that is gone before the next line, so assigned has to stand on its
    // own. It also goes from a NULL parameter to none.
    assigned = readAlgId(fromHex(SHA256_RSA_ABSENT));
    EXPECT_EQ(encodedHex(assigned), SHA256_RSA_ABSENT);

    const AlgorithmIdentifier absentCopy(assigned);
    EXPECT_FALSE(absentCopy.parametersPresent);
    EXPECT_EQ(absentCopy, assigned);
}

TEST(AlgorithmIdentifier, DefaultFormIsHmacWithSha1WithoutParameters) {
    AlgorithmIdentifier prf;
    EXPECT_EQ(prf.tag, 0x30);
    EXPECT_EQ(encodedHex(prf), toHex(opensslAlgId("1.2.840.113549.2.7", false)));
}

TEST(AlgorithmIdentifier, ReadOnlyIdentifiersRefuseChanges) {
    const Bytes der = fromHex(SHA256_RSA_NULL);
    AlgorithmIdentifier kept(0);
    ASSERT_GT(readBytes(kept, der, ASN_FLAG_CONST), 0);
    const AlgorithmIdentifier other(kept);
    const std::string text = asntest::assertionText([&] { kept = other; });
    // rfind at position 0 tests for a prefix, which leaves the location that follows open.
    EXPECT_EQ(text.rfind("Assertion !( flags & ASN_FLAG_CONST ) failed in ", 0), 0u) << text;
}

TEST(AlgorithmIdentifier, HashCoversTheWrittenOctets) {
    for (const char *hex : {SHA256_RSA_ABSENT, SHA256_RSA_NULL}) {
        AlgorithmIdentifier id = readAlgId(fromHex(hex));
        std::vector<std::uint8_t> ours;
        // Hash id 3 is SHA-256, as in the setter table. The digest spans tag, length and contents,
        // just as fromHex(hex) holds them.
        id.digest(3, ours);
        EXPECT_EQ(toHex(ours), toHex(orvalis::test::digest("SHA256", fromHex(hex)))) << hex;
    }
}

}  // namespace
