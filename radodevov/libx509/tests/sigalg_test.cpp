/*
 * Checks what the library reports for signature and digest algorithm identifiers, and how it reads
 * and writes RSASSA-PSS parameters. Expected values come from tables in which one set of small
 * hash ids recurs, such as 1 for SHA-1, 3 for SHA-256 and 5 for SHA-512, with octets() turning an
 * id into its digest length. Identifiers are built from dotted text or from DER given in hex,
 * passed to the lookups, and compared field by field or as encoded octets. Some expected encodings
 * come from OpenSSL, and one test runs the openssl command, which must then be installed. The
 * tests share only constants and helper functions, so they can run in any order.
 */
#include "libx509/sigalg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "labasic/laexception.h"
#include "libasn/asnoids.h"
#include "libasn/tests/asntest.h"
#include "libx509/algid.h"
#include "libx509/rsapssparams.h"
#include "testsupport/exception_text.h"
#include "testsupport/random_data.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using asntest::Bytes;
using asntest::encodedHex;
using asntest::fromHex;
using asntest::readBytes;
using asntest::toHex;

namespace {

// The digest fields hold hash ids, with 0 where the algorithm names no separate digest.
// secondScheme is nonzero just for composite algorithms, where the two digests may differ:
// 1.3.6.1.5.5.7.6.41 is algorithm 404, made of scheme 301 (ML-DSA-65) and scheme 4 (RSASSA-PSS),
// with SHA-512 for the whole and SHA-256 as the second digest.
struct Row {
    const char *dotted;
    int algorithm, scheme, secondScheme, digest, secondDigest;
};

// Every signature algorithm the library knows, by dotted text.
const Row SIGNATURE_ROWS[] = {
    {"1.2.840.113549.1.1.4", 1, 1, 0, 8, 8},
    {"1.3.14.3.2.29", 1, 1, 0, 1, 1},
    {"1.2.840.113549.1.1.5", 1, 1, 0, 1, 1},
    {"1.2.840.113549.1.1.14", 1, 1, 0, 2, 2},
    {"1.2.840.113549.1.1.11", 1, 1, 0, 3, 3},
    {"1.2.840.113549.1.1.12", 1, 1, 0, 4, 4},
    {"1.2.840.113549.1.1.13", 1, 1, 0, 5, 5},
    {"2.16.840.1.101.3.4.3.13", 1, 1, 0, 10, 10},
    {"2.16.840.1.101.3.4.3.14", 1, 1, 0, 11, 11},
    {"2.16.840.1.101.3.4.3.15", 1, 1, 0, 12, 12},
    {"2.16.840.1.101.3.4.3.16", 1, 1, 0, 13, 13},
    {"1.3.36.3.3.1.2", 1, 1, 0, 7, 7},
    {"1.2.840.10045.4.1", 3, 3, 0, 1, 1},
    {"1.2.840.10045.4.3.1", 3, 3, 0, 2, 2},
    {"1.2.840.10045.4.3.2", 3, 3, 0, 3, 3},
    {"1.2.840.10045.4.3.3", 3, 3, 0, 4, 4},
    {"1.2.840.10045.4.3.4", 3, 3, 0, 5, 5},
    {"2.16.840.1.101.3.4.3.9", 3, 3, 0, 10, 10},
    {"2.16.840.1.101.3.4.3.10", 3, 3, 0, 11, 11},
    {"2.16.840.1.101.3.4.3.11", 3, 3, 0, 12, 12},
    {"2.16.840.1.101.3.4.3.12", 3, 3, 0, 13, 13},
    {"1.2.840.10040.4.3", 2, 2, 0, 1, 1},
    {"1.3.36.8.5.1.2.2", 2, 2, 0, 7, 7},
    {"1.2.840.113549.1.1.10", 4, 4, 0, 1, 1},
    {"1.3.101.112", 53, 53, 0, 0, 0},
    {"1.3.101.113", 54, 54, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.17", 300, 300, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.18", 301, 301, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.19", 302, 302, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.32", 303, 303, 0, 5, 5},
    {"2.16.840.1.101.3.4.3.33", 304, 304, 0, 5, 5},
    {"2.16.840.1.101.3.4.3.34", 305, 305, 0, 5, 5},
    {"2.16.840.1.101.3.4.3.20", 307, 307, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.21", 308, 308, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.22", 309, 309, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.23", 310, 310, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.24", 311, 311, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.25", 312, 312, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.26", 313, 313, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.27", 314, 314, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.28", 315, 315, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.29", 316, 316, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.30", 317, 317, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.31", 318, 318, 0, 0, 0},
    {"2.16.840.1.101.3.4.3.35", 319, 319, 0, 3, 3},
    {"2.16.840.1.101.3.4.3.36", 320, 320, 0, 3, 3},
    {"2.16.840.1.101.3.4.3.37", 321, 321, 0, 5, 5},
    {"2.16.840.1.101.3.4.3.38", 322, 322, 0, 5, 5},
    {"2.16.840.1.101.3.4.3.39", 323, 323, 0, 5, 5},
    {"2.16.840.1.101.3.4.3.40", 324, 324, 0, 5, 5},
    {"2.16.840.1.101.3.4.3.41", 325, 325, 0, 14, 14},
    {"2.16.840.1.101.3.4.3.42", 326, 326, 0, 14, 14},
    {"2.16.840.1.101.3.4.3.43", 327, 327, 0, 15, 15},
    {"2.16.840.1.101.3.4.3.44", 328, 328, 0, 15, 15},
    {"2.16.840.1.101.3.4.3.45", 329, 329, 0, 15, 15},
    {"2.16.840.1.101.3.4.3.46", 330, 330, 0, 15, 15},
    {"1.3.6.1.5.5.7.6.37", 400, 300, 4, 3, 3},
    {"1.3.6.1.5.5.7.6.38", 401, 300, 1, 3, 3},
    {"1.3.6.1.5.5.7.6.39", 402, 300, 53, 5, 5},
    {"1.3.6.1.5.5.7.6.40", 403, 300, 3, 3, 3},
    {"1.3.6.1.5.5.7.6.41", 404, 301, 4, 5, 3},
    {"1.3.6.1.5.5.7.6.42", 405, 301, 1, 5, 3},
    {"1.3.6.1.5.5.7.6.43", 406, 301, 4, 5, 4},
    {"1.3.6.1.5.5.7.6.44", 407, 301, 1, 5, 4},
    {"1.3.6.1.5.5.7.6.45", 408, 301, 3, 5, 3},
    {"1.3.6.1.5.5.7.6.46", 409, 301, 3, 5, 4},
    {"1.3.6.1.5.5.7.6.47", 410, 301, 3, 5, 3},
    {"1.3.6.1.5.5.7.6.48", 411, 301, 53, 5, 5},
    {"1.3.6.1.5.5.7.6.49", 412, 302, 3, 5, 4},
    {"1.3.6.1.5.5.7.6.50", 413, 302, 3, 5, 4},
    {"1.3.6.1.5.5.7.6.51", 414, 302, 54, 15, 15},
    {"1.3.6.1.5.5.7.6.52", 415, 302, 4, 5, 3},
    {"1.3.6.1.5.5.7.6.53", 416, 302, 4, 5, 4},
    {"1.3.6.1.5.5.7.6.54", 417, 302, 3, 5, 5},
};

// Expected digest length in octets for a hash id. The default of 16 is what MD5 (8), SHAKE128 (14)
// and the nameless ids 6 and 9 rely on, so a new id of another length needs its own case or it is
// silently expected to be 16. Id 0, no digest, gives 0.
int octets(int hashId) {
    switch (hashId) {
        case 0: return 0;
        case 1: case 7: return 20;
        case 2: case 10: return 28;
        case 3: case 11: case 15: return 32;
        case 4: case 12: return 48;
        case 5: case 13: return 64;
        default: return 16;
    }
}

// Reads a whole DER AlgorithmIdentifier and expects every octet to be consumed. The check is an
// EXPECT because a gtest ASSERT cannot be used in a function that returns a value; after a failed
// read the caller still goes on with whatever id holds.
AlgorithmIdentifier algId(const char *hex) {
    AlgorithmIdentifier id(0);
    const Bytes der = fromHex(hex);
    EXPECT_EQ(readBytes(id, der), static_cast<int>(der.size())) << hex;
    return id;
}

// Builds an identifier with no parameters at all, which for RSASSA-PSS is a different case from an
// empty parameter SEQUENCE. Dotted text must be wrapped in ASNobjectId before the call, because a
// plain string picks the other overload and would be taken as hex.
AlgorithmIdentifier algId(const ASNobjectId &oid) {
    AlgorithmIdentifier id(0);
    id.set(oid, nullptr);
    return id;
}

// Each row goes through three lookups: by OID, by AlgorithmIdentifier, and by the shorter call
// that gives just the digest. All three must agree on the digest. The RSASSA-PSS row expects SHA-1
// because algId(oid) supplies no parameters.
TEST(SignatureTable, EveryRowDescribesItsDigestKeyTypeAndSchemes) {
    // Pins the row count, so a row lost in an edit is noticed. Adding an algorithm means raising
    // this number as well.
    EXPECT_EQ(std::size(SIGNATURE_ROWS), 74u);
    for (const Row &row : SIGNATURE_ROWS) {
        SCOPED_TRACE(row.dotted);
        const ASNobjectId oid(row.dotted);
        SignatureAlgorithmDescription d;
        ASSERT_TRUE(signatureOidTable(oid, d));
        EXPECT_EQ(d.algorithm, row.algorithm);
        EXPECT_EQ(d.scheme, row.scheme);
        EXPECT_EQ(d.secondScheme, row.secondScheme);
        EXPECT_EQ(d.digestAlgorithm, row.digest);
        EXPECT_EQ(d.digestLength, octets(row.digest));
        EXPECT_EQ(d.secondDigestAlgorithm, row.secondDigest);
        EXPECT_EQ(d.secondDigestLength, octets(row.secondDigest));

        SignatureAlgorithmDescription described;
        EXPECT_TRUE(describeSignatureAlgorithm(algId(oid), described));
        EXPECT_EQ(described.digestAlgorithm, row.digest);
        // Starting at -1 shows that the call really wrote its outputs. With 0 as the start, rows
        // whose digest id and length are 0 would pass even if nothing had been stored.
        int hashId = -1, length = -1;
        EXPECT_TRUE(getSignatureDigestAlgorithm(algId(oid), &hashId, &length));
        EXPECT_EQ(hashId, row.digest);
        EXPECT_EQ(length, octets(row.digest));
        // Both outputs are optional, so a caller can use this lookup just to ask whether the
        // algorithm is known.
        EXPECT_TRUE(getSignatureDigestAlgorithm(algId(oid), nullptr, nullptr));
    }
}

TEST(SignatureTable, UnknownIdentifiersLeaveTheDescriptionAlone) {
    // Most of these lie close to known entries: the ones ending in 6.36 and 6.55 sit just outside
    // the composite range 37 to 54, and 1.2.840.10045.4.3 is a bare prefix of the ECDSA
    // identifiers. 2.16.840.1.101.3.4.2.1 is a digest, SHA-256, and not a signature.
    for (const char *dotted : {"1.2.840.113549.1.1.1", "1.2.840.113549.1.1.2", "1.3.6.1.5.5.7.6.36",
                               "1.3.6.1.5.5.7.6.55", "2.16.840.1.101.3.4.2.1", "1.2.840.10045.4.3"}) {
        SignatureAlgorithmDescription d;
        // 77 is no algorithm number in the table, so finding it again after the failed lookups
        // shows that they did not reset or partly fill the caller's structure.
        d.algorithm = 77;
        EXPECT_FALSE(signatureOidTable(ASNobjectId(dotted), d)) << dotted;
        EXPECT_FALSE(describeSignatureAlgorithm(algId(ASNobjectId(dotted)), d)) << dotted;
        EXPECT_FALSE(getSignatureDigestAlgorithm(algId(ASNobjectId(dotted)), nullptr, nullptr)) << dotted;
        EXPECT_EQ(d.algorithm, 77);
    }
    SignatureAlgorithmDescription d;
    EXPECT_FALSE(signatureOidTable(ASNobjectId(0u), d));
}

// sha256 / MGF1-sha256 / salt 32, as OpenSSL writes them.
constexpr char PSS_SHA256[] =
    "304106092a864886f70d01010a3034a00f300d06096086480165030402010500a11c301a06092a864886f70d010108300d0609608648"
    "0165030402010500a203020120";

TEST(SignatureTable, RsaPssTakesTheHashOfItsParameters) {
    SignatureAlgorithmDescription d;
    // Without parameters the RSASSA-PSS defaults apply, so the digest is SHA-1 with 20 octets. The
    // same d is then filled again from an identifier with parameters, which must replace both
    // digests and both lengths.
    ASSERT_TRUE(describeSignatureAlgorithm(algId(oids::id_RSASSA_PSS), d));
    EXPECT_EQ(d.digestAlgorithm, 1);
    EXPECT_EQ(d.digestLength, 20);

    ASSERT_TRUE(describeSignatureAlgorithm(algId(PSS_SHA256), d));
    EXPECT_EQ(d.algorithm, 4);
    EXPECT_EQ(d.digestAlgorithm, 3);
    EXPECT_EQ(d.secondDigestAlgorithm, 3);
    EXPECT_EQ(d.digestLength, 32);
    EXPECT_EQ(d.secondDigestLength, 32);

    // Parameters that do not read, name an unknown hash or an unusable mask
    // generation keep SHA-1, and the lookup still succeeds.
    for (const char *hex : {"300f06092a864886f70d01010a0402abcd",
                            "301506092a864886f70d01010a3008a2030201140201ff",
                            "301c06092a864886f70d01010a300fa00d300b0609608648016503040263",
                            "301e06092a864886f70d01010a3011a10f300d06096086480165030402010500",
                            // a context tag where the SEQUENCE belongs
                            "301e06092a864886f70d01010aa011a00f300d06096086480165030402010500"}) {
        AlgorithmIdentifier id(0);
        const Bytes der = fromHex(hex);
        // The identifier itself has to read completely, so that the fallback under test comes from
        // the parameters alone. In the last case the octets inside the context tag name SHA-256;
        // the expected id 1 shows that they were not used.
        ASSERT_EQ(readBytes(id, der), static_cast<int>(der.size())) << hex;
        SignatureAlgorithmDescription other;
        ASSERT_TRUE(describeSignatureAlgorithm(id, other)) << hex;
        EXPECT_EQ(other.digestAlgorithm, 1) << hex;
        EXPECT_EQ(other.digestLength, 20) << hex;
    }
    // getSignatureDigestAlgorithm ignores the parameters.
    int hashId = 0;
    // PSS_SHA256 names SHA-256, yet the answer is 1, the digest in the table row for the bare OID.
    // Code that needs the digest a PSS signature really uses has to go through
    // describeSignatureAlgorithm, which gave 3 for the same octets.
    EXPECT_TRUE(getSignatureDigestAlgorithm(algId(PSS_SHA256), &hashId, nullptr));
    EXPECT_EQ(hashId, 1);
}

TEST(CompositeSignatures, LabelsAndCurves) {
    struct Composite {
        const char *dotted;
        const char *label;
        const char *curve;
    };
    const Composite composites[] = {
        {"1.3.6.1.5.5.7.6.37", "COMPSIG-MLDSA44-RSA2048-PSS-SHA256", nullptr},
        {"1.3.6.1.5.5.7.6.38", "COMPSIG-MLDSA44-RSA2048-PKCS15-SHA256", nullptr},
        {"1.3.6.1.5.5.7.6.39", "COMPSIG-MLDSA44-Ed25519-SHA512", "1.3.101.112"},
        {"1.3.6.1.5.5.7.6.40", "COMPSIG-MLDSA44-ECDSA-P256-SHA256", "1.2.840.10045.3.1.7"},
        {"1.3.6.1.5.5.7.6.41", "COMPSIG-MLDSA65-RSA3072-PSS-SHA512", nullptr},
        {"1.3.6.1.5.5.7.6.42", "COMPSIG-MLDSA65-RSA3072-PKCS15-SHA512", nullptr},
        {"1.3.6.1.5.5.7.6.43", "COMPSIG-MLDSA65-RSA4096-PSS-SHA512", nullptr},
        {"1.3.6.1.5.5.7.6.44", "COMPSIG-MLDSA65-RSA4096-PKCS15-SHA512", nullptr},
        {"1.3.6.1.5.5.7.6.45", "COMPSIG-MLDSA65-ECDSA-P256-SHA512", "1.2.840.10045.3.1.7"},
        {"1.3.6.1.5.5.7.6.46", "COMPSIG-MLDSA65-ECDSA-P384-SHA512", "1.3.132.0.34"},
        {"1.3.6.1.5.5.7.6.47", "COMPSIG-MLDSA65-ECDSA-BP256-SHA512", "1.3.36.3.3.2.8.1.1.7"},
        {"1.3.6.1.5.5.7.6.48", "COMPSIG-MLDSA65-Ed25519-SHA512", "1.3.101.112"},
        {"1.3.6.1.5.5.7.6.49", "COMPSIG-MLDSA87-ECDSA-P384-SHA512", "1.3.132.0.34"},
        {"1.3.6.1.5.5.7.6.50", "COMPSIG-MLDSA87-ECDSA-BP384-SHA512", "1.3.36.3.3.2.8.1.1.11"},
        {"1.3.6.1.5.5.7.6.51", "COMPSIG-MLDSA87-Ed448-SHAKE256", "1.3.101.113"},
        {"1.3.6.1.5.5.7.6.52", "COMPSIG-MLDSA87-RSA3072-PSS-SHA512", nullptr},
        {"1.3.6.1.5.5.7.6.53", "COMPSIG-MLDSA87-RSA4096-PSS-SHA512", nullptr},
        {"1.3.6.1.5.5.7.6.54", "COMPSIG-MLDSA87-ECDSA-P521-SHA512", "1.3.132.0.35"},
    };
    for (const Composite &c : composites) {
        const ASNobjectId oid(c.dotted);
        EXPECT_EQ(compositeOID2Label(oid), c.label);
        // The placeholder 1.2.3 makes both outcomes visible: a composite with a curve must
        // overwrite it, and an RSA composite must return false and leave it as it was.
        ASNobjectId curve("1.2.3");
        EXPECT_EQ(compositeOID2CurveOID(oid, curve), c.curve != nullptr) << c.dotted;
        if (c.curve) {
            EXPECT_TRUE(curve == c.curve) << c.dotted;
        } else {
            EXPECT_TRUE(curve == "1.2.3") << c.dotted;
        }
    }
    ASNobjectId curve;
    // For an OID that is not composite the curve lookup just returns false, whereas
    // compositeOID2Label throws for such input.
    EXPECT_FALSE(compositeOID2CurveOID(oids::id_Ed25519, curve));
    EXPECT_FALSE(compositeOID2CurveOID(oids::sha256WithRSAEncryption, curve));
}

// The message is compared in full, with the function name, the line number and the Polish text. A
// library change that alters the printed number must change the expected string here too.
TEST(CompositeSignatures, RuntimeErrorsNameTheFunctionAndLine) {
    EXPECT_EQ(orvalis::test::thrownText<std::runtime_error>(
                  [] { compositeOID2Label(oids::sha256WithRSAEncryption); }),
              "compositeOID2Label() Line:108:OID nie jest należy do algorytmów kompozytowych:1.2.840.113549.1.1.11");
    // 299 and 306 are the neighbours of the accepted range 300 to 305. 400 is a composite whose
    // first scheme is 300, and it is refused as well, so a caller holding a composite has to pass
    // its scheme and not its algorithm number.
    for (const int algorithm : {0, 299, 306, 400}) {
        EXPECT_EQ(orvalis::test::thrownText<std::runtime_error>([=] { keyAlgoMLDSA2NISTSecurityLevel(algorithm); }),
                  "keyAlgoMLDSA2NISTSecurityLevel() Line:1340:");
    }
    // Levels repeat in the same order for the two groups: 300 to 302 give 2, 3 and 5, and so do
    // 303 to 305.
    const int levels[][2] = {{300, 2}, {301, 3}, {302, 5}, {303, 2}, {304, 3}, {305, 5}};
    for (const auto &level : levels) EXPECT_EQ(keyAlgoMLDSA2NISTSecurityLevel(level[0]), level[1]);
}

TEST(DigestIdentifiers, NamesHashIdsAndLengths) {
    // written is the identifier that hashInfoFromId gives out; alsoRead is a second one that
    // hashNameFromOid accepts for the same hash. readable is false for the two SHAKE functions,
    // which can be turned from id to OID but not back.
    struct Digest {
        int hashId;
        const char *name;
        const char *written;
        const char *alsoRead;
        bool readable;
    };
    const Digest digests[] = {
        {1, "SHA-1", "1.3.14.3.2.26", nullptr, true},
        {2, "SHA-224", "2.16.840.1.101.3.4.2.4", "1.3.132.1.11.0", true},
        {3, "SHA-256", "2.16.840.1.101.3.4.2.1", "1.3.132.1.11.1", true},
        {4, "SHA-384", "2.16.840.1.101.3.4.2.2", "1.3.132.1.11.2", true},
        {5, "SHA-512", "2.16.840.1.101.3.4.2.3", "1.3.132.1.11.3", true},
        {7, "RIPEMD-160", "1.0.10118.3.0.49", nullptr, true},
        {8, "MD5", "1.2.840.113549.2.5", nullptr, true},
        {10, "SHA-3-224", "2.16.840.1.101.3.4.2.7", nullptr, true},
        {11, "SHA-3-256", "2.16.840.1.101.3.4.2.8", nullptr, true},
        {12, "SHA-3-384", "2.16.840.1.101.3.4.2.9", nullptr, true},
        {13, "SHA-3-512", "2.16.840.1.101.3.4.2.10", nullptr, true},
        {14, "SHAKE128", "2.16.840.1.101.3.4.2.11", nullptr, false},
        {15, "SHAKE256", "2.16.840.1.101.3.4.2.12", nullptr, false},
    };
    for (const Digest &d : digests) {
        SCOPED_TRACE(d.name);
        ASNobjectId oid;
        int length = -1;
        ASSERT_NE(hashInfoFromId(d.hashId, &oid, &length), nullptr);
        EXPECT_STREQ(hashInfoFromId(d.hashId, nullptr, nullptr), d.name);
        EXPECT_TRUE(oid == d.written);
        EXPECT_EQ(length, octets(d.hashId));
        for (const char *dotted : {d.written, d.alsoRead}) {
            // The inner list holds a null pointer for hashes with no second identifier, and it
            // must be skipped before an ASNobjectId is built from it.
            if (!dotted) continue;
            int hashId = -1;
            length = -1;
            const char *name = hashNameFromOid(ASNobjectId(dotted), &length, &hashId);
            // For SHAKE128 and SHAKE256 the reverse lookup must give null, even though the OID
            // passed in is the one hashInfoFromId has just been checked to return for them.
            if (!d.readable) {
                EXPECT_EQ(name, nullptr);
                continue;
            }
            ASSERT_NE(name, nullptr) << dotted;
            EXPECT_STREQ(name, d.name);
            EXPECT_EQ(hashId, d.hashId);
            EXPECT_EQ(length, octets(d.hashId));
            EXPECT_STREQ(hashNameFromOid(ASNobjectId(dotted), nullptr, nullptr), d.name);
        }
    }
    EXPECT_EQ(hashNameFromOid(oids::md2, nullptr, nullptr), nullptr);
    EXPECT_EQ(hashNameFromOid(oids::sha256WithRSAEncryption, nullptr, nullptr), nullptr);

    // Ids without an identifier: null, the length still given for 1-15.
    int length = -1;
    EXPECT_EQ(hashInfoFromId(6, nullptr, &length), nullptr);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(hashInfoFromId(9, nullptr, &length), nullptr);
    // Out-of-range ids give null here because no length is asked for. The same ids with a length
    // pointer throw LaArgumentRangeException, as the loop below shows, so the third argument
    // decides between a quiet null and an exception.
    EXPECT_EQ(hashInfoFromId(0, nullptr, nullptr), nullptr);
    EXPECT_EQ(hashInfoFromId(16, nullptr, nullptr), nullptr);
    for (const int id : {0, 16, -1}) {
        const std::string text =
            orvalis::test::thrownText<LaArgumentRangeException>([&] { hashInfoFromId(id, nullptr, &length); });
        // Just this sentence is searched for, so the text around it in the exception may change
        // without breaking the test.
        EXPECT_NE(text.find("Nieznany identyfikator algorytmu."), std::string::npos) << text;
    }
}

TEST(DigestIdentifiers, PerHashSignatureIdentifiersAndFamilies) {
    // Pairs a lookup from hash id to signature OID with the predicate for the same family, so that
    // each OID a lookup gives out is also fed back to the predicate that should recognise it.
    struct PerHash {
        bool (*lookup)(int, ASNobjectId *, int *);
        bool (*family)(const ASNobjectId &);
        int hashId;
        const char *dotted;
    };
    const PerHash rows[] = {
        {dsaSignatureOidForHash, isDsaSignatureOid, 1, "1.2.840.10040.4.3"},
        {dsaSignatureOidForHash, isDsaSignatureOid, 7, "1.3.36.8.5.1.2.2"},
        {ecdsaSignatureOidForHash, isEcdsaSignatureOid, 1, "1.2.840.10045.4.1"},
        {ecdsaSignatureOidForHash, isEcdsaSignatureOid, 2, "1.2.840.10045.4.3.1"},
        {ecdsaSignatureOidForHash, isEcdsaSignatureOid, 3, "1.2.840.10045.4.3.2"},
        {ecdsaSignatureOidForHash, isEcdsaSignatureOid, 4, "1.2.840.10045.4.3.3"},
        {ecdsaSignatureOidForHash, isEcdsaSignatureOid, 5, "1.2.840.10045.4.3.4"},
        {ecdsaSignatureOidForHash, isEcdsaSignatureOid, 10, "2.16.840.1.101.3.4.3.9"},
        {ecdsaSignatureOidForHash, isEcdsaSignatureOid, 11, "2.16.840.1.101.3.4.3.10"},
        {ecdsaSignatureOidForHash, isEcdsaSignatureOid, 12, "2.16.840.1.101.3.4.3.11"},
        {ecdsaSignatureOidForHash, isEcdsaSignatureOid, 13, "2.16.840.1.101.3.4.3.12"},
        {rsaSignatureOidForHash, isRsaPkcs1SignatureOid, 1, "1.2.840.113549.1.1.5"},
        {rsaSignatureOidForHash, isRsaPkcs1SignatureOid, 2, "1.2.840.113549.1.1.14"},
        {rsaSignatureOidForHash, isRsaPkcs1SignatureOid, 3, "1.2.840.113549.1.1.11"},
        {rsaSignatureOidForHash, isRsaPkcs1SignatureOid, 4, "1.2.840.113549.1.1.12"},
        {rsaSignatureOidForHash, isRsaPkcs1SignatureOid, 5, "1.2.840.113549.1.1.13"},
        {rsaSignatureOidForHash, isRsaPkcs1SignatureOid, 7, "1.3.36.3.3.1.2"},
        {rsaSignatureOidForHash, isRsaPkcs1SignatureOid, 8, "1.2.840.113549.1.1.4"},
        {rsaSignatureOidForHash, isRsaPkcs1SignatureOid, 10, "2.16.840.1.101.3.4.3.13"},
        {rsaSignatureOidForHash, isRsaPkcs1SignatureOid, 11, "2.16.840.1.101.3.4.3.14"},
        {rsaSignatureOidForHash, isRsaPkcs1SignatureOid, 12, "2.16.840.1.101.3.4.3.15"},
        {rsaSignatureOidForHash, isRsaPkcs1SignatureOid, 13, "2.16.840.1.101.3.4.3.16"},
    };
    for (const PerHash &r : rows) {
        ASNobjectId oid;
        int length = -1;
        ASSERT_TRUE(r.lookup(r.hashId, &oid, &length)) << r.dotted;
        EXPECT_TRUE(oid == r.dotted) << r.dotted;
        EXPECT_EQ(length, r.lookup == dsaSignatureOidForHash ? 20 : octets(r.hashId));
        EXPECT_TRUE(r.lookup(r.hashId, nullptr, nullptr));
        EXPECT_TRUE(r.family(oid)) << r.dotted;
    }
    // Other hash ids are refused.
    for (int hashId = -1; hashId <= 16; ++hashId) {
        // The expected answer is derived from the rows: accepted counts the RSA rows for this hash
        // id. Id 8 has one row, so the lookup must succeed; id 6 has none, so it must fail. Two
        // RSA rows for one id would make the count 2 and fail the test.
        int accepted = 0;
        for (const PerHash &r : rows) accepted += r.lookup == rsaSignatureOidForHash && r.hashId == hashId;
        EXPECT_EQ(rsaSignatureOidForHash(hashId, nullptr, nullptr), accepted == 1) << hashId;
    }
    EXPECT_FALSE(dsaSignatureOidForHash(3, nullptr, nullptr));
    // RIPEMD-160, id 7, is accepted by the RSA and DSA lookups but not by the ECDSA one.
    EXPECT_FALSE(ecdsaSignatureOidForHash(7, nullptr, nullptr));
    EXPECT_FALSE(ecdsaSignatureOidForHash(14, nullptr, nullptr));

    // The families beyond the per-hash lookups.
    EXPECT_TRUE(isRsaPkcs1SignatureOid(oids::sha1WithRSASignature));
    // RSASSA-PSS counts as an RSA signature in the wide sense of isRsaSignatureOid, but not as a
    // PKCS #1 v1.5 one. Callers choosing a padding must not treat the two predicates as equal.
    EXPECT_FALSE(isRsaPkcs1SignatureOid(oids::id_RSASSA_PSS));
    EXPECT_TRUE(isRsaSignatureOid(oids::id_RSASSA_PSS));
    EXPECT_TRUE(isRsaSignatureOid(oids::sha1WithRSASignature));
    EXPECT_FALSE(isRsaSignatureOid(oids::ecdsa_with_SHA256));
    EXPECT_TRUE(isRsaPssOid(oids::id_RSASSA_PSS));
    EXPECT_FALSE(isRsaPssOid(oids::sha256WithRSAEncryption));
    EXPECT_FALSE(isEcdsaSignatureOid(oids::id_dsa_with_sha1));
    EXPECT_FALSE(isDsaSignatureOid(oids::ecdsa_with_SHA1));
    // 1.2.840.113549.1.1.10 is RSASSA-PSS, which therefore passes as a key identifier as well as a
    // signature identifier. The PKCS #1 v1.5 signature OID checked below does not.
    for (const char *dotted : {"2.5.8.1.1", "1.2.840.113549.1.1.1", "1.2.840.113549.1.1.7", "1.2.840.113549.1.1.10"})
        EXPECT_TRUE(isRsaKeyOid(ASNobjectId(dotted))) << dotted;
    EXPECT_FALSE(isRsaKeyOid(oids::sha256WithRSAEncryption));
    EXPECT_FALSE(isRsaKeyOid(oids::id_ecPublicKey));
}

// ----------------------------------------------------------------- RSASSA-PSS parameters

std::unique_ptr<RsaPssParams> readPss(const std::string &hex) {
    auto read = std::make_unique<RsaPssParams>();
    const Bytes der = fromHex(hex);
    EXPECT_EQ(readBytes(*read, der), static_cast<int>(der.size())) << hex;
    return read;
}

TEST(RsaPssParams, EmptySequenceMeansTheDefaults) {
    auto empty = readPss("3000");
    EXPECT_EQ(empty->getHashId(), 1);
    int mgfHash = 0;
    // The return value tells the kind of mask generation, 1 for MGF1 and -1 for unusable, while
    // its hash id comes back through the pointer.
    EXPECT_EQ(empty->getMgfHashId(&mgfHash), 1);
    EXPECT_EQ(mgfHash, 1);
    EXPECT_EQ(empty->getMgfHashId(nullptr), 1);
    EXPECT_EQ(empty->getSaltLength(), 20);
    EXPECT_EQ(empty->getTrailerField(), 1);

    RsaPssParams defaults;
    // The arguments are hash id, mask generation kind, mask hash id, salt length and trailer. All
    // five are defaults here and DER leaves default members out, so the result is a SEQUENCE of
    // length zero, 30 00.
    ASSERT_TRUE(defaults.set(1, 1, 1, 20, 1));
    EXPECT_EQ(encodedHex(defaults), "3000");
}

TEST(RsaPssParams, WritesWhatOpenSslWrites) {
    struct Case {
        int hashId, mgfHashId, salt, trailer;
        const char *conf;
    };
    // Each case leaves out different default members. The first omits the trailer of 1, the second
    // the SHA-1 mask generation, and the third the SHA-1 hash. The third also has a salt of 300,
    // which needs two content octets (01 2c).
    const Case cases[] = {
        {3, 3, 32, 1,
         "asn1=SEQUENCE:pss\n[pss]\nhash=EXPLICIT:0,SEQUENCE:sha256\nmgf=EXPLICIT:1,SEQUENCE:mgf\n"
         "salt=EXPLICIT:2,INTEGER:32\n[mgf]\nalg=OID:1.2.840.113549.1.1.8\nparams=SEQUENCE:sha256\n"
         "[sha256]\nalg=OID:2.16.840.1.101.3.4.2.1\np=NULL\n"},
        {5, 1, 64, 2,
         "asn1=SEQUENCE:pss\n[pss]\nhash=EXPLICIT:0,SEQUENCE:sha512\nsalt=EXPLICIT:2,INTEGER:64\n"
         "trailer=EXPLICIT:3,INTEGER:2\n[sha512]\nalg=OID:2.16.840.1.101.3.4.2.3\np=NULL\n"},
        {1, 4, 300, 1,
         "asn1=SEQUENCE:pss\n[pss]\nmgf=EXPLICIT:1,SEQUENCE:mgf\nsalt=EXPLICIT:2,INTEGER:300\n"
         "[mgf]\nalg=OID:1.2.840.113549.1.1.8\nparams=SEQUENCE:sha384\n"
         "[sha384]\nalg=OID:2.16.840.1.101.3.4.2.2\np=NULL\n"},
    };
    for (const Case &c : cases) {
        RsaPssParams params;
        ASSERT_TRUE(params.set(c.hashId, 1, c.mgfHashId, c.salt, c.trailer));
        const Bytes expected = asntest::opensslGenconf(c.conf);
        EXPECT_EQ(encodedHex(params), toHex(expected)) << c.conf;

        auto back = readPss(toHex(expected));
        EXPECT_EQ(back->getHashId(), c.hashId);
        int mgfHash = 0;
        EXPECT_EQ(back->getMgfHashId(&mgfHash), 1);
        EXPECT_EQ(mgfHash, c.mgfHashId);
        // With no pointer for the hash, the call succeeds just when the mask hash is the default
        // SHA-1. The second case returns 1; the others use SHA-256 and SHA-384 and return -1, so a
        // caller cannot overlook a hash it did not ask for.
        EXPECT_EQ(back->getMgfHashId(nullptr), c.mgfHashId == 1 ? 1 : -1);
        EXPECT_EQ(back->getSaltLength(), c.salt);
        EXPECT_EQ(back->getTrailerField(), c.trailer);
        EXPECT_EQ(encodedHex(*back), toHex(expected));
    }
}

TEST(RsaPssParams, SaltLengthZeroBecomesTheHashLength) {
    RsaPssParams params;
    // A salt length of 0 stands for the digest length, giving 32 for SHA-256 and 64 for SHA-512,
    // so set() cannot be used to ask for an empty salt. Setting the same object again replaces the
    // earlier values.
    ASSERT_TRUE(params.set(3, 1, 3, 0, 1));
    EXPECT_EQ(params.getSaltLength(), 32);
    ASSERT_TRUE(params.set(5, 1, 5, 0, 1));
    EXPECT_EQ(params.getSaltLength(), 64);
    // Another MGF kind still writes MGF1.
    ASSERT_TRUE(params.set(1, 2, 1, 20, 1));
    int mgfHash = 0;
    EXPECT_EQ(params.getMgfHashId(&mgfHash), 1);
    EXPECT_EQ(mgfHash, 1);
    // The member is present although MGF1 with SHA-1 is the default. With kind 1 and the same
    // other values the encoding was an empty SEQUENCE, so the kind affects what is written, even
    // though it reads back as 1.
    EXPECT_TRUE(params.maskGenAlgorithmPresent);
}

TEST(RsaPssParams, SetRefusesHashesWithoutIdentifiers) {
    RsaPssParams params;
    // The hash and the mask hash are checked separately: ids 6 and 9 have no OID to write.
    // Negative salt and trailer values are refused too.
    EXPECT_FALSE(params.set(6, 1, 1, 20, 1));
    EXPECT_FALSE(params.set(3, 1, 9, 20, 1));
    EXPECT_FALSE(params.set(3, 1, 3, -1, 1));
    EXPECT_FALSE(params.set(3, 1, 3, 32, -1));
}

TEST(RsaPssParams, HostileOrUnusualEncodings) {
    const char *refused[] = {
        "3016a203020114a00f300d06096086480165030402010500",  // saltLength before hashAlgorithm
        "300aa2030201 14a2030201 14",        // a member twice
        "3005a403020101",                    // tag [4]
        "3003820101",                        // primitive [2]
        "30050201140000",                    // universal element
        "3006a20402011400",                  // inner element shorter than its wrapper
        "3005a2030201",                      // truncated inner element
        "3006a2840fffffff",                  // inner length beyond the input
        "3007a0053003060180",                // hashAlgorithm whose OID is broken
        "3002a000",                          // empty hashAlgorithm
    };
    for (const char *hex : refused) {
        std::string clean(hex);
        // One entry contains spaces for readability, and they are removed before the hex is
        // decoded.
        std::erase(clean, ' ');
        RsaPssParams params;
        const Bytes der = fromHex(clean);
        const int r = readBytes(params, der);
        // The reader may refuse by returning zero or less, or by stopping short of the end; both
        // count. For 3002a000, which is four octets, any result but 4 passes.
        EXPECT_TRUE(r <= 0 || r != static_cast<int>(der.size())) << hex << " gave " << r;
    }
    // Readable, but not usable.
    auto unknownHash = readPss("300fa00d300b0609608648016503040263");
    // An unknown hash OID is not a read error. The object is filled and reports id 0, so a
    // successful read does not mean that the hash can be used.
    EXPECT_EQ(unknownHash->getHashId(), 0);
    auto notMgf1 = readPss("3011a10f300d06096086480165030402010500");
    EXPECT_EQ(notMgf1->getMgfHashId(nullptr), -1);
    int mgfHash = 0;
    EXPECT_EQ(notMgf1->getMgfHashId(&mgfHash), -1);
    // This is MGF1 with the hash OID 1.3.14.3.2.2, which is not SHA-1's 1.3.14.3.2.26, so no id is
    // found and the status is -1.
    auto mgf1Unknown = readPss("301aa118301606092a864886f70d010108300906052b0e0302020500");
    EXPECT_EQ(mgf1Unknown->getMgfHashId(&mgfHash), -1);
    // The SHA-1 default applies when the whole mask generation member is absent. An MGF1
    // identifier that is present but lacks its hash parameter is unusable.
    auto mgf1NoParams = readPss("300fa10d300b06092a864886f70d010108");
    EXPECT_EQ(mgf1NoParams->getMgfHashId(&mgfHash), -1);
    auto mgf1BadParams = readPss("3013a111300f06092a864886f70d0101080402abcd");
    EXPECT_EQ(mgf1BadParams->getMgfHashId(&mgfHash), -1);
    // The ten content octets do not fit a 64-bit integer. The next value, 2^64 - 1, fits 64 bits
    // only without a sign, and it too must give -1 and not a wrapped salt length.
    auto longSalt = readPss("300ea20c020a01ffffffffffffffffff");
    EXPECT_EQ(longSalt->getSaltLength(), -1);
    auto signBitSalt = readPss("300da20b020900ffffffffffffffff");
    EXPECT_EQ(signBitSalt->getSaltLength(), -1);
    auto longTrailer = readPss("300ca30a02080102030405060708");
    // Eight octets with the top bit clear fit a signed 64-bit integer, so the trailer comes back
    // whole and is not narrowed to 32 bits.
    EXPECT_EQ(longTrailer->getTrailerField(), 0x0102030405060708);
    auto hugeTrailer = readPss("300ca30a0208ffffffffffffffff");
    EXPECT_EQ(hugeTrailer->getTrailerField(), -1);
}

TEST(RsaPssParams, AlgorithmIdentifierParameters) {
    int hashId = 0, salt = 0, mgfStatus = 0, mgfHash = 0, trailer = 0;
    bool present = true;

    AlgorithmIdentifier bare = algId(oids::id_RSASSA_PSS);
    // Absent parameters are a failure unless the caller passes the last pointer to learn about it.
    // With that pointer the call succeeds, sets present to false and fills in the defaults: SHA-1,
    // salt 20, MGF1 with SHA-1, and trailer 1.
    EXPECT_FALSE(bare.getRsaPssParameters(&hashId, &salt, &mgfStatus, &mgfHash, &trailer, nullptr));
    ASSERT_TRUE(bare.getRsaPssParameters(&hashId, &salt, &mgfStatus, &mgfHash, &trailer, &present));
    EXPECT_FALSE(present);
    EXPECT_EQ(hashId, 1);
    EXPECT_EQ(salt, 20);
    EXPECT_EQ(mgfStatus, 1);
    EXPECT_EQ(mgfHash, 1);
    EXPECT_EQ(trailer, 1);
    EXPECT_TRUE(bare.getRsaPssParameters(nullptr, nullptr, nullptr, nullptr, nullptr, &present));

    AlgorithmIdentifier sha256 = algId(PSS_SHA256);
    ASSERT_TRUE(sha256.getRsaPssParameters(&hashId, &salt, &mgfStatus, &mgfHash, &trailer, &present));
    EXPECT_TRUE(present);
    EXPECT_EQ(hashId, 3);
    EXPECT_EQ(salt, 32);
    EXPECT_EQ(mgfHash, 3);
    EXPECT_EQ(trailer, 1);
    // Null outputs accept only the defaults.
    EXPECT_FALSE(sha256.getRsaPssParameters(&hashId, &salt, nullptr, nullptr, &trailer, nullptr));
    EXPECT_FALSE(sha256.getRsaPssParameters(&hashId, nullptr, nullptr, &mgfHash, &trailer, nullptr));
    // A null hash pointer does not cause a refusal, although the hash here is 3. The null status
    // pointer passes because the mask generation is MGF1, and the null trailer pointer because the
    // trailer is 1.
    EXPECT_TRUE(sha256.getRsaPssParameters(nullptr, &salt, nullptr, &mgfHash, nullptr, nullptr));

    AlgorithmIdentifier trailer2 = algId("301206092a864886f70d01010a3005a303020102");
    // The trailer value is 2 and not the default, so leaving out its pointer makes the call fail;
    // the same call with the pointer succeeds.
    EXPECT_FALSE(trailer2.getRsaPssParameters(&hashId, &salt, &mgfStatus, &mgfHash, nullptr, nullptr));
    ASSERT_TRUE(trailer2.getRsaPssParameters(&hashId, &salt, &mgfStatus, &mgfHash, &trailer, nullptr));
    EXPECT_EQ(trailer, 2);

    // Not RSASSA-PSS, or parameters that are not usable.
    EXPECT_FALSE(algId(oids::sha256WithRSAEncryption).getRsaPssParameters(&hashId, &salt, &mgfStatus, &mgfHash,
                                                                          &trailer, &present));
    // The first three identifiers also appear in the describeSignatureAlgorithm test, which
    // succeeds on them and falls back to SHA-1. Here they must fail, so getRsaPssParameters is the
    // call that tells damaged parameters from default ones.
    for (const char *hex : {"300f06092a864886f70d01010a0402abcd",
                            "301c06092a864886f70d01010a300fa00d300b0609608648016503040263",
                            "301e06092a864886f70d01010a3011a10f300d06096086480165030402010500",
                            "301a06092a864886f70d01010a300da20b020900ffffffffffffffff",
                            "300d06092a864886f70d01010aa000"})
        EXPECT_FALSE(algId(hex).getRsaPssParameters(&hashId, &salt, &mgfStatus, &mgfHash, &trailer, &present)) << hex;
}

TEST(RsaPssParams, DamagedEncodingsAreReadSafely) {
    orvalis::test::TestRandom rng;
    // Adds the seed to each failure message, so that a failing random run can be repeated.
    SCOPED_TRACE(rng.seedText());
    const Bytes valid = fromHex(PSS_SHA256);
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = valid;
        // Overwrites one to three octets, possibly the same one twice or with its old value, and
        // then cuts the data to a random length of at least one octet. Some rounds therefore keep
        // the full length and damage only the contents.
        for (std::size_t n = rng.uniform(1, 3); n > 0; --n)
            damaged[rng.uniform(0, damaged.size() - 1)] = rng.bytes(1)[0];
        damaged.resize(rng.uniform(1, damaged.size()));
        AlgorithmIdentifier id(0);
        // Refusing damaged data is a correct outcome, so only identifiers that still read go on to
        // the checks below.
        if (readBytes(id, damaged) <= 0) continue;
        SignatureAlgorithmDescription d;
        // The result is ignored here and for the parameter call below: either answer is
        // acceptable, and the calls just have to return normally whatever the damaged parameters
        // hold.
        describeSignatureAlgorithm(id, d);
        int hashId = 0, salt = 0, mgfHash = 0, trailer = 0;
        bool present = false;
        id.getRsaPssParameters(&hashId, &salt, nullptr, &mgfHash, &trailer, &present);
        // What was read writes back to an equal identifier.
        AlgorithmIdentifier again(0);
        // The identifiers are compared with each other, and the new octets are not compared with
        // the damaged input. The ASSERT comes first so that the comparison never runs on an
        // identifier that failed to read.
        ASSERT_GT(readBytes(again, asntest::encoded(id)), 0) << toHex(damaged);
        EXPECT_TRUE(again == id) << toHex(damaged);
    }
}

// The signature AlgorithmIdentifier of a certificate OpenSSL signs with RSASSA-PSS.
Bytes opensslPssCertificateAlgId(const std::string &digest, const std::string &saltLength) {
    orvalis::test::TempDir dir;
    const std::string key = dir.file("key.pem"), cert = dir.file("cert.der");
    // PSS needs room for digest, salt and 2 more octets. The largest case used below is SHA-384
    // with 20 octets of salt, 48 + 20 + 2 = 70, which fits the 128 octets of a 1024-bit key.
    // SHA-512 with a 64-octet salt would need 130, so such a case calls for a larger key.
    orvalis::test::runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024",
                               "-out", key});
    orvalis::test::runChecked({"openssl", "req", "-x509", "-new", "-key", key, "-subj", "/CN=pss", "-days", "1",
                               "-" + digest, "-sigopt", "rsa_padding_mode:pss", "-sigopt",
                               "rsa_pss_saltlen:" + saltLength, "-outform", "DER", "-out", cert});
    const Bytes der = asntest::readFile(cert);
    // Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signatureValue }
    ASNany outer(TAG_ANY);
    EXPECT_GT(readBytes(outer, der), 0);
    MemFile in(outer.contentData(), outer.contentLen, false);
    ASNany tbs(TAG_ANY);
    // Reading tbsCertificate moves the stream on to signatureAlgorithm, so the order of the two
    // reads matters. The second read may use only what is left: with 500 content octets and a
    // tbsCertificate of 350, the limit is 150.
    EXPECT_GT(tbs.read(in, outer.contentLen, 0), 0);
    ASNany algorithm(TAG_ANY);
    EXPECT_GT(algorithm.read(in, outer.contentLen - tbs.encodedLength(), 0), 0);
    return Bytes(asntest::encoded(algorithm));
}

TEST(RsaPssParams, CertificatesSignedByOpenSsl) {
    struct Case {
        const char *digest;
        const char *saltLength;
        int hashId, salt;
    };
    // The salt of 20 is the default, so the SHA-384 case leaves the salt out but keeps the hash,
    // and the SHA-1 case consists of defaults alone.
    for (const Case &c : {Case{"sha256", "32", 3, 32}, Case{"sha384", "20", 4, 20}, Case{"sha1", "20", 1, 20}}) {
        SCOPED_TRACE(c.digest);
        const Bytes der = opensslPssCertificateAlgId(c.digest, c.saltLength);
        AlgorithmIdentifier id(0);
        ASSERT_EQ(readBytes(id, der), static_cast<int>(der.size()));
        EXPECT_EQ(encodedHex(id), toHex(der));
        int hashId = 0, salt = 0, mgfHash = 0, trailer = 0;
        // The null last pointer would make the call fail if the parameters were absent, so this
        // also shows that OpenSSL writes them in the SHA-1 case, where every value is a default.
        ASSERT_TRUE(id.getRsaPssParameters(&hashId, &salt, nullptr, &mgfHash, &trailer, nullptr));
        EXPECT_EQ(hashId, c.hashId);
        // The openssl command names no mask hash. OpenSSL then uses the signing digest for MGF1
        // too, which is why both are compared with the same id.
        EXPECT_EQ(mgfHash, c.hashId);
        EXPECT_EQ(salt, c.salt);
        EXPECT_EQ(trailer, 1);
        SignatureAlgorithmDescription d;
        ASSERT_TRUE(describeSignatureAlgorithm(id, d));
        EXPECT_EQ(d.digestAlgorithm, c.hashId);

        // Our own identifier for the same choice is the same octets.
        RsaPssParams params;
        // Builds the identifier from plain numbers and expects OpenSSL's exact octets, so this
        // fails if a default member is written or a needed one is left out.
        ASSERT_TRUE(params.set(c.hashId, 1, c.hashId, c.salt, 1));
        AlgorithmIdentifier ours(0);
        ASSERT_TRUE(ours.set(oids::id_RSASSA_PSS, &params));
        EXPECT_EQ(encodedHex(ours), toHex(der));
        EXPECT_TRUE(ours == id);
    }
}

}  // namespace
