/*
 * Checks public keys in SubjectPublicKeyInfo form: the mapping from algorithm to key type, reading
 * and rebuilding keys, key sizes and identifiers, and signature verification. Keys and signatures
 * come from the openssl tool, from DER built by the small encoders at the top, and from a JSON
 * file of ML-DSA and composite vectors. Verification returns 1 for a valid signature and 0 for an
 * invalid one; negative codes stand for an unusable key, a broken PSS restriction or an unknown or
 * unreadable algorithm. Schemes that the class does not verify end in an exception, so the tests
 * expect that apart from the codes.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "lahash/lagenerichash.h"
#include "libasn/asnoids.h"
#include "libasn/tests/asntest.h"
#include "libx509/rsapssparams.h"
#include "libx509/subpubkeyinfo.h"
#include "libutils/src/vidid.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/wycheproof.h"

using asntest::Bytes;
using asntest::encoded;
using asntest::fromHex;
using asntest::readBytes;
using orvalis::test::runChecked;

namespace {

// Encodes a DER length. Below 128 it is a single octet; from there on, a first octet holds 0x80
// plus the number of length octets. For 300 the loop yields 01 2C and the result is 82 01 2C.
Bytes derLength(std::size_t n) {
    if (n < 0x80) return {static_cast<std::uint8_t>(n)};
    Bytes octets;
    // Each octet goes in at the front, so the most significant ends up first. Stopping at zero
    // avoids leading zero octets, which DER forbids.
    for (std::size_t v = n; v != 0; v >>= 8) octets.insert(octets.begin(), static_cast<std::uint8_t>(v));
    octets.insert(octets.begin(), static_cast<std::uint8_t>(0x80 | octets.size()));
    return octets;
}

// Wraps content in a tag and its length, so calls can be nested: tlv(0x02, {5}) is 02 01 05. Tags
// are one octet only.
Bytes tlv(std::uint8_t tag, const Bytes &content) {
    Bytes out{tag};
    const Bytes length = derLength(content.size());
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// An empty part adds nothing, which is how spkiDer() leaves out absent parameters.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes oidDer(const char *text) {
    ASNobjectId oid(text);
    return encoded(oid);
}

// SubjectPublicKeyInfo of an algorithm (with optional parameters) and key octets.
Bytes spkiDer(const char *oid, const Bytes &parameters, const Bytes &keyOctets) {
    // A BIT STRING begins with its count of unused bits, 0 here as keys are whole octets.
    Bytes bits{0};
    bits.insert(bits.end(), keyOctets.begin(), keyOctets.end());
    // Builds SEQUENCE { SEQUENCE { identifier, parameters }, BIT STRING }. Empty parameters mean
    // that the field is absent, which is not the same as passing kNull.
    return tlv(0x30, concat({tlv(0x30, concat({oidDer(oid), parameters})), tlv(0x03, bits)}));
}

const Bytes kNull = {0x05, 0x00};

// The stored octets begin with the count of unused bits and length includes it, so the content
// starts one further on. Needs a bit string that has been set, with a length of at least 1.
Bytes bitStringOctets(ASNbitstr &bits) { return Bytes(bits.octets() + 1, bits.octets() + bits.length); }

// A bit string of whole octets.
class BitString : public ASNbitstr {
public:
    explicit BitString(const Bytes &octets) { setBits(octets.data(), int(octets.size()), 0); }
};

// Within a range the type grows with the last number of the identifier: 1.3.6.1.5.5.7.6.37 is 400,
// and .54 is 400 + 17 = 417. The table holds the ends of such ranges and the identifiers just
// outside them, where an off-by-one would show.
TEST(KeyTypes, MapsAlgorithmIdentifiers) {
    const struct {
        const char *oid;
        int keyType;
    } cases[] = {
        {"2.5.8.1.1", 1},
        {"1.2.840.113549.1.1.1", 1},
        {"1.2.840.10040.4.1", 2},
        {"1.2.840.10045.2.1", 3},
        {"1.2.840.113549.1.1.10", 4},
        {"1.2.840.113549.1.1.7", 5},
        {"1.3.132.1.12", 51},
        {"1.3.132.1.13", 52},
        {"1.3.101.112", 53},
        {"1.3.101.110", 53},
        {"1.3.101.113", 54},
        {"1.3.101.111", 54},
        {"1.2.840.113549.1.3.1", 101},
        {"1.2.840.10046.2.1", 102},
        {"2.16.840.1.101.2.1.1.22", 201},
        {"1.2.643.2.2.20", 202},
        {"1.2.643.2.2.19", 203},
        {"2.16.840.1.101.3.4.3.17", 300},
        {"2.16.840.1.101.3.4.3.19", 302},
        {"2.16.840.1.101.3.4.3.32", 303},
        {"2.16.840.1.101.3.4.3.34", 305},
        {"2.16.840.1.101.3.4.4.1", 306},
        {"2.16.840.1.101.3.4.4.2", 306},
        {"2.16.840.1.101.3.4.4.3", 306},
        {"2.16.840.1.101.3.4.3.20", 307},
        {"2.16.840.1.101.3.4.3.31", 318},
        {"2.16.840.1.101.3.4.3.35", 319},
        {"2.16.840.1.101.3.4.3.46", 330},
        {"1.3.6.1.5.5.7.6.37", 400},
        {"1.3.6.1.5.5.7.6.54", 417},
        // Neighbours of the ranges and unrelated identifiers are unknown.
        {"2.16.840.1.101.3.4.3.16", 0},
        {"2.16.840.1.101.3.4.3.47", 0},
        {"1.3.6.1.5.5.7.6.36", 0},
        {"1.3.6.1.5.5.7.6.55", 0},
        {"2.16.840.1.101.3.4.4.4", 0},
        {"1.2.840.113549.1.1.11", 0},
        {"1.2.3.4", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(keyTypeOfAlgorithm(ASNobjectId(c.oid)), c.keyType) << c.oid;

    // One object serves all rows and never reads a key: the family questions are answered from the
    // algorithm identifier alone.
    SubPubKeyInfo spki;
    const struct {
        const char *oid;
        bool rsa, ec, mldsa;
    } families[] = {
        {"1.2.840.113549.1.1.7", true, false, false}, {"1.3.132.1.13", false, true, false},
        {"2.16.840.1.101.3.4.3.18", false, false, true}, {"2.16.840.1.101.3.4.3.33", false, false, false},
        {"1.2.840.10040.4.1", false, false, false},
    };
    for (const auto &f : families) {
        spki.algorithm.algorithm = ASNobjectId(f.oid);
        EXPECT_EQ(spki.isRSA(), f.rsa) << f.oid;
        EXPECT_EQ(spki.isEC(), f.ec) << f.oid;
        EXPECT_EQ(spki.isMLDSA(), f.mldsa) << f.oid;
    }
}

// ---- keys and signatures made by OpenSSL

enum class Scheme { Pkcs1, Pss, Dsa, Ecdsa };

// One row drives the whole of a case: how openssl makes the key, how it signs, and what our class
// should report about it.
struct OpenSslKeyCase {
    const char *name;
    std::vector<std::string> paramgen;  // genpkey -genparam options; empty: none
    std::vector<std::string> genpkey;   // genpkey options for the key
    Scheme scheme;
    // Has to name the same hash as digestName. This one builds the algorithm identifier, while the
    // other goes to openssl and to the digest that the test computes.
    int hashId;
    const char *digestName;  // OpenSSL's name of the hash
    int keyBits;
    int keyType;
    // Set for keys that name their curve instead of spelling it out. Only these may be skipped
    // when the library has no domain for the curve.
    bool namedCurve;
};

// GoogleTest finds this by overload and prints the case name in messages, where it would otherwise
// dump the raw bytes of the struct.
void PrintTo(const OpenSslKeyCase &c, std::ostream *os) { *os << c.name; }

class OpenSslKeys : public ::testing::TestWithParam<OpenSslKeyCase> {
protected:
    // The signature algorithm OpenSSL's signatures of this case carry.
    static AlgorithmIdentifier signatureAlgorithm(const OpenSslKeyCase &c) {
        AlgorithmIdentifier id(0x30);
        switch (c.scheme) {
            case Scheme::Pkcs1: id.setRsaSignatureAlgorithm(c.hashId); break;
            case Scheme::Dsa: id.setDsaSignatureAlgorithm(c.hashId); break;
            case Scheme::Ecdsa: id.setEcdsaSignatureAlgorithm(c.hashId); break;
            case Scheme::Pss: {
                RsaPssParams params;
                // The salt length passed is 0, whereas signOptions() makes openssl use a salt as
                // long as the digest, 48 octets for SHA-384. The PSS rows depend on this pair
                // verifying.
                params.set(c.hashId, 1, c.hashId, 0, 1);
                id.set(oids::id_RSASSA_PSS, &params);
                break;
            }
        }
        return id;
    }

    static std::vector<std::string> signOptions(const OpenSslKeyCase &c) {
        if (c.scheme != Scheme::Pss) return {};
        return {"-sigopt", "rsa_padding_mode:pss", "-sigopt", "rsa_pss_saltlen:digest"};
    }

    // The subject key identifier OpenSSL puts in a certificate of the key.
    static Bytes opensslKeyIdentifier(const orvalis::test::TempDir &dir) {
        // Expects key.pem in the directory already. A throwaway certificate is made because
        // openssl then computes the identifier itself, independently of our code.
        runChecked({"openssl", "req", "-new", "-x509", "-key", dir.file("key.pem"), "-subj", "/CN=key", "-days", "1",
                    "-out", dir.file("cert.pem")});
        const std::string text = runChecked(
            {"openssl", "x509", "-in", dir.file("cert.pem"), "-noout", "-ext", "subjectKeyIdentifier"});
        std::string hex;
        // The output is a heading line and then the hex octets with colons. The heading has to be
        // dropped, as words like "Subject" contain letters that count as hex digits.
        const std::size_t line = text.find('\n');
        for (char ch : text.substr(line == std::string::npos ? 0 : line + 1))
            if (std::isxdigit(static_cast<unsigned char>(ch))) hex += ch;
        return fromHex(hex);
    }
};

// Every key reads, writes back, reports its size and identifiers, rebuilds
// through the setters and verifies OpenSSL's signatures over the message and
// over the digest.
TEST_P(OpenSslKeys, ReadsAndVerifies) {
    const OpenSslKeyCase &c = GetParam();
    orvalis::test::TempDir dir;
    std::vector<std::string> keygen{"openssl", "genpkey"};
    // With separate parameters, openssl first writes them to a file and the key is made from that
    // file. The DSA row therefore has no key options of its own.
    if (!c.paramgen.empty()) {
        std::vector<std::string> paramgen{"openssl", "genpkey", "-genparam"};
        paramgen.insert(paramgen.end(), c.paramgen.begin(), c.paramgen.end());
        paramgen.insert(paramgen.end(), {"-out", dir.file("params.pem")});
        runChecked(paramgen);
        keygen.insert(keygen.end(), {"-paramfile", dir.file("params.pem")});
    }
    keygen.insert(keygen.end(), c.genpkey.begin(), c.genpkey.end());
    keygen.insert(keygen.end(), {"-out", dir.file("key.pem")});
    runChecked(keygen);
    runChecked({"openssl", "pkey", "-in", dir.file("key.pem"), "-pubout", "-outform", "DER", "-out",
                dir.file("spki.der")});
    const Bytes message{'k', 'e', 'y', ' ', 'f', 'a', 'c', 't', 'o', 'r', 'y'};
    asntest::writeFile(dir.file("msg.bin"), message);
    std::vector<std::string> sign{"openssl", "dgst", std::string("-") + c.digestName, "-sign", dir.file("key.pem")};
    const std::vector<std::string> options = signOptions(c);
    sign.insert(sign.end(), options.begin(), options.end());
    sign.insert(sign.end(), {"-out", dir.file("msg.sig"), dir.file("msg.bin")});
    runChecked(sign);

    const Bytes der = asntest::readFile(dir.file("spki.der"));
    SubPubKeyInfo spki;
    ASSERT_EQ(readBytes(spki, der), int(der.size()));
    EXPECT_EQ(encoded(spki), der);
    EXPECT_EQ(spki.getKeyType(), c.keyType);
    EXPECT_EQ(spki.getKeyBits(), c.keyBits);
    // Rounds up to whole octets: the 233-bit curve gives (233 + 7) / 8 = 30.
    EXPECT_EQ(spki.getKeyBytes(), (c.keyBits + 7) / 8);

    Bytes identifier(20), shortIdentifier(8);
    ASSERT_TRUE(spki.getKeyIdentifier(identifier.data()));
    EXPECT_EQ(identifier, opensslKeyIdentifier(dir));
    ASSERT_TRUE(spki.getShortKeyIdentifier(shortIdentifier.data()));
    // The short form is the four bits 0100 followed by the last 60 bits of the long identifier: 4
    // bits from octet 12 and 56 from octets 13 to 19. An octet 12 of 0xB7 would give 0x47.
    EXPECT_EQ(shortIdentifier[0], (identifier[12] & 0x0F) | 0x40);
    EXPECT_EQ(Bytes(shortIdentifier.begin() + 1, shortIdentifier.end()),
              Bytes(identifier.begin() + 13, identifier.end()));

    const AlgorithmIdentifier algorithm = signatureAlgorithm(c);
    const Bytes signature = asntest::readFile(dir.file("msg.sig"));
    BitString bits(signature);
    // Reading, sizes and identifiers have been checked by now; only the steps that need curve
    // arithmetic are skipped.
    if (c.namedCurve && spki.ecParameters.getKeyDomain() == nullptr)
        GTEST_SKIP() << "no built-in key domain for the named curve of " << c.name;
    EXPECT_EQ(spki.verifyMessageSignature(algorithm, message.data(), int(message.size()), bits), 1);
    EXPECT_EQ(spki.verifyMessageSignature(algorithm, message.data(), int(message.size()), signature.data(),
                                          int(signature.size())),
              1);
    // The message is given one octet short, so its hash differs and the untouched signature must
    // fail.
    EXPECT_EQ(spki.verifyMessageSignature(algorithm, message.data(), int(message.size()) - 1, bits), 0);
    const Bytes digest = orvalis::test::digest(c.digestName, message);
    EXPECT_EQ(spki.verifySignature(algorithm, digest.data(), int(digest.size()), bits), 1);
    Bytes tampered = signature;
    // The flipped bit may fall in a number or in the DER framing of a DSA or ECDSA signature.
    // Either way the answer is 0 for an invalid signature and not an error code.
    tampered[tampered.size() / 2] ^= 0x04;
    BitString tamperedBits(tampered);
    EXPECT_EQ(spki.verifySignature(algorithm, digest.data(), int(digest.size()), tamperedBits), 0);

    // A copy verifies alike and encodes the same.
    SubPubKeyInfo copy;
    copy.assign(spki);
    EXPECT_EQ(encoded(copy), der);
    EXPECT_EQ(copy.verifySignature(algorithm, digest.data(), int(digest.size()), bits), 1);

    // The setters rebuild the same key from its parts.
    SubPubKeyInfo rebuilt;
    // The general setter takes any ASN.1 object as the key value, so the scheme decides which
    // decoded member is passed to it.
    ASNobject *keyValue = nullptr;
    switch (c.scheme) {
        case Scheme::Pkcs1:
        case Scheme::Pss: keyValue = &spki.rsaKey; break;
        case Scheme::Dsa: keyValue = &spki.dsaKey; break;
        case Scheme::Ecdsa: keyValue = &spki.ecKey; break;
    }
    // A null pointer leaves the parameters out. Passing them only when they were present is what
    // makes the new encoding equal to the old one.
    ASSERT_TRUE(rebuilt.setKey(spki.algorithm.algorithm, *keyValue,
                               spki.algorithm.parametersPresent ? &spki.algorithm.parameters : nullptr));
    EXPECT_EQ(encoded(rebuilt), der);
    EXPECT_EQ(rebuilt.verifySignature(algorithm, digest.data(), int(digest.size()), bits), 1);
    // setRSAKey() chooses the algorithm itself, so the comparison suits keys that carry
    // rsaEncryption. The Pss scheme also covers an RSA-PSS key, whose encoding names another
    // algorithm.
    if (c.scheme == Scheme::Pkcs1) {
        SubPubKeyInfo fromParts;
        ASSERT_TRUE(fromParts.setRSAKey(spki.rsaKey));
        EXPECT_EQ(encoded(fromParts), der);
    }
    if (c.scheme == Scheme::Ecdsa) {
        SubPubKeyInfo fromPoint;
        ASSERT_TRUE(fromPoint.setECKey(spki.ecKey, &spki.algorithm.parameters));
        EXPECT_EQ(encoded(fromPoint), der);
    }
}

// q has 256 bits, while the row that uses these parameters signs with SHA-1, so its 160-bit digest
// is shorter than q.
const std::vector<std::string> kDsaParams{"-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048", "-pkeyopt",
                                          "dsa_paramgen_q_bits:256"};

// With explicit parameters the key spells out the numbers of the curve, which takes reading
// through another path than a curve identifier does.
std::vector<std::string> ecKey(const std::string &curve, bool explicitParameters) {
    std::vector<std::string> o{"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:" + curve};
    if (explicitParameters) o.insert(o.end(), {"-pkeyopt", "ec_param_enc:explicit"});
    return o;
}

// The last row signs with SHA-512 on a 384-bit curve, so ECDSA has to cut the digest down to the
// leftmost 384 bits. Case names become test names and therefore have to be unique and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenSslKeys,
    ::testing::Values(
        OpenSslKeyCase{"rsa2048", {}, {"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, Scheme::Pkcs1,
                       LA_HASH_SHA256, "sha256", 2048, 1, false},
        OpenSslKeyCase{"rsa3072_pss_signature", {}, {"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:3072"},
                       Scheme::Pss, LA_HASH_SHA384, "sha384", 3072, 1, false},
        OpenSslKeyCase{"rsapss_restricted",
                       {},
                       {"-algorithm", "RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048", "-pkeyopt",
                        "rsa_pss_keygen_md:sha256", "-pkeyopt", "rsa_pss_keygen_mgf1_md:sha256", "-pkeyopt",
                        "rsa_pss_keygen_saltlen:32"},
                       Scheme::Pss, LA_HASH_SHA256, "sha256", 2048, 4, false},
        OpenSslKeyCase{"dsa2048", kDsaParams, {}, Scheme::Dsa, LA_HASH_SHA1, "sha1", 2048, 2, false},
        OpenSslKeyCase{"p256_explicit", {}, ecKey("prime256v1", true), Scheme::Ecdsa, LA_HASH_SHA256, "sha256",
                       256, 3, false},
        OpenSslKeyCase{"brainpoolP384r1_explicit", {}, ecKey("brainpoolP384r1", true), Scheme::Ecdsa,
                       LA_HASH_SHA384, "sha384", 384, 3, false},
        OpenSslKeyCase{"sect233k1_explicit", {}, ecKey("sect233k1", true), Scheme::Ecdsa, LA_HASH_SHA256, "sha256",
                       233, 3, false},
        OpenSslKeyCase{"p256_named", {}, ecKey("prime256v1", false), Scheme::Ecdsa, LA_HASH_SHA256, "sha256", 256,
                       3, true},
        OpenSslKeyCase{"secp384r1_named", {}, ecKey("secp384r1", false), Scheme::Ecdsa, LA_HASH_SHA512, "sha512",
                       384, 3, true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- RSASSA-PSS parameters of the key restrict its signatures

enum class KeyKind {
    RsaEncryption,
    // The algorithm is RSASSA-PSS but nothing is laid down about hashes or salt, so a signature
    // with SHA-384, MGF1 with SHA-256 and a salt of 10 is accepted.
    PssWithoutParameters,
    PssRestricted,  // SHA-256, MGF1 with SHA-256, salt 32
};

// A row pairs a key with the way its signature is made. hash, mgfHash and salt go to openssl, and
// into the algorithm identifier too if signatureParameters is set.
struct PssCase {
    const char *name;
    KeyKind key;
    // When false, the identifier carries no parameters and the verifier has to fall back on
    // default values.
    bool signatureParameters;
    const char *hash;  // OpenSSL names of the signature's hash and mask hash
    const char *mgfHash;
    int salt;
    int expected;
};

void PrintTo(const PssCase &c, std::ostream *os) { *os << c.name; }

// All cases share one RSA key and one message. The kinds of key differ only in the algorithm
// identifier put around the same modulus.
class PssRestrictions : public ::testing::TestWithParam<PssCase> {
protected:
    static void SetUpTestSuite() {
        dir = new orvalis::test::TempDir;
        runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                    dir->file("key.pem")});
        runChecked({"openssl", "pkey", "-in", dir->file("key.pem"), "-pubout", "-outform", "DER", "-out",
                    dir->file("spki.der")});
        asntest::writeFile(dir->file("msg.bin"), message());
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static Bytes message() { return {'p', 's', 's'}; }

    // Names other than sha1 and sha256 end up as SHA-384, so a new hash in the table needs its own
    // line here.
    static int hashIdOf(const std::string &name) {
        if (name == "sha1") return LA_HASH_SHA1;
        if (name == "sha256") return LA_HASH_SHA256;
        return LA_HASH_SHA384;
    }

    static orvalis::test::TempDir *dir;
};

orvalis::test::TempDir *PssRestrictions::dir = nullptr;

TEST_P(PssRestrictions, AppliesKeyParameters) {
    const PssCase &c = GetParam();
    const Bytes der = asntest::readFile(dir->file("spki.der"));
    // Read from openssl's DER; its decoded RSA key is the value from which the two PSS kinds are
    // built.
    SubPubKeyInfo plain;
    ASSERT_EQ(readBytes(plain, der), int(der.size()));
    SubPubKeyInfo key;
    RsaPssParams restriction;
    // Demands SHA-256, MGF1 with SHA-256 and a salt of at least 32 octets. It is built for each
    // case but only used for the restricted kind.
    ASSERT_TRUE(restriction.set(LA_HASH_SHA256, 1, LA_HASH_SHA256, 32, 1));
    switch (c.key) {
        case KeyKind::RsaEncryption: key.assign(plain); break;
        case KeyKind::PssWithoutParameters:
            ASSERT_TRUE(key.setKey(oids::id_RSASSA_PSS, plain.rsaKey, nullptr));
            break;
        case KeyKind::PssRestricted:
            ASSERT_TRUE(key.setKey(oids::id_RSASSA_PSS, plain.rsaKey, &restriction));
            break;
    }
    EXPECT_EQ(key.getKeyBits(), 2048);

    // The directory is shared by all cases, so the case name keeps their signature files apart.
    const std::string sigName = dir->file(std::string(c.name) + ".sig");
    // Signs with the plain rsaEncryption key. That key sets no limits, so openssl will make
    // signatures that break the restriction under test.
    runChecked({"openssl", "dgst", std::string("-") + c.hash, "-sign", dir->file("key.pem"), "-sigopt",
                "rsa_padding_mode:pss", "-sigopt", "rsa_pss_saltlen:" + std::to_string(c.salt), "-sigopt",
                std::string("rsa_mgf1_md:") + c.mgfHash, "-out", sigName, dir->file("msg.bin")});
    BitString signature(asntest::readFile(sigName));

    AlgorithmIdentifier algorithm(0x30);
    RsaPssParams params;
    if (c.signatureParameters) {
        ASSERT_TRUE(params.set(hashIdOf(c.hash), 1, hashIdOf(c.mgfHash), c.salt, 1));
        ASSERT_TRUE(algorithm.set(oids::id_RSASSA_PSS, &params));
    } else {
        ASSERT_TRUE(algorithm.set(oids::id_RSASSA_PSS, nullptr));
    }
    const Bytes m = message();
    EXPECT_EQ(key.verifyMessageSignature(algorithm, m.data(), int(m.size()), signature), c.expected);
}

// The salt in the restriction is a minimum: 64 passes against 32, while 20 gives -3. Both hashes
// must match exactly. The rows with -3 hold mathematically correct signatures, so it is the rule
// that refuses them and not the arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Cases, PssRestrictions,
    ::testing::Values(PssCase{"same_parameters", KeyKind::PssRestricted, true, "sha256", "sha256", 32, 1},
                      PssCase{"longer_salt", KeyKind::PssRestricted, true, "sha256", "sha256", 64, 1},
                      PssCase{"shorter_salt", KeyKind::PssRestricted, true, "sha256", "sha256", 20, -3},
                      PssCase{"other_hash", KeyKind::PssRestricted, true, "sha384", "sha384", 48, -3},
                      PssCase{"other_mask_hash", KeyKind::PssRestricted, true, "sha256", "sha1", 32, -3},
                      PssCase{"defaults_against_restriction", KeyKind::PssRestricted, false, "sha1", "sha1", 20, -3},
                      PssCase{"rsa_key", KeyKind::RsaEncryption, true, "sha256", "sha1", 20, 1},
                      PssCase{"pss_key_without_parameters", KeyKind::PssWithoutParameters, true, "sha384", "sha256",
                              10, 1},
                      // Without parameters: salt of the digest length, MGF1 with the digest.
                      PssCase{"signature_without_parameters", KeyKind::RsaEncryption, false, "sha1", "sha1", 20, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// Puts an INTEGER where PSS parameters should be a SEQUENCE, first in the signature's identifier
// and then in the key's. Modulus and signature are filler, as the answer must be -4 before any
// arithmetic matters.
TEST(PssParameters, UnreadableSetsGiveMinusFour) {
    const Bytes modulus(256, 0xC5), exponent{1, 0, 1};
    SubPubKeyInfo key;
    ASSERT_TRUE(key.setRSAKey(modulus.data(), int(modulus.size()), exponent.data(), int(exponent.size())));
    const Bytes digest(32, 9);
    BitString signature(Bytes(256, 3));
    ASNinteger notParameters;
    notParameters.setUint64(5);
    AlgorithmIdentifier broken(0x30);
    ASSERT_TRUE(broken.set(oids::id_RSASSA_PSS, &notParameters));
    EXPECT_EQ(key.verifySignature(broken, digest.data(), 32, signature), -4);

    SubPubKeyInfo restricted;
    ASSERT_TRUE(restricted.setKey(oids::id_RSASSA_PSS, key.rsaKey, &notParameters));
    AlgorithmIdentifier plain(0x30);
    ASSERT_TRUE(plain.set(oids::id_RSASSA_PSS, nullptr));
    // Without parameters in the identifier the hash defaults to SHA-1, so the digest has 20
    // octets. With that in order, the -4 can only come from the key's own parameters.
    const Bytes sha1Digest(20, 9);
    EXPECT_EQ(restricted.verifySignature(plain, sha1Digest.data(), 20, signature), -4);
}

// ---- reading and key sizes of hand-made keys

TEST(SubPubKeyInfo, ReadsOrRefusesHandMadeKeys) {
    // The shortest useful RSA key, a one-octet modulus with exponent 65537. Reading tests look at
    // the structure, so the size does not matter.
    const Bytes rsaKey = tlv(0x30, concat({tlv(0x02, Bytes(1, 0x75)), tlv(0x02, {1, 0, 1})}));
    // An uncompressed point: the prefix 0x04 and two coordinates of 32 octets each, filled with an
    // arbitrary value.
    const Bytes point = concat({{0x04}, Bytes(64, 0x11)});
    // The first 1312 octets are the ML-DSA part at this level and the rest is a complete RSA key.
    const Bytes compositeKey = concat({Bytes(1312, 7), rsaKey});
    const Bytes composite = spkiDer("1.3.6.1.5.5.7.6.37", {}, compositeKey);
    // The limit for composites is exact: 1312 octets fill the ML-DSA part and leave nothing for
    // the traditional key, so reading fails. A plain ML-DSA key of 10 octets is still read, as its
    // length is not checked at this stage. Extra members after the key are refused, both for RSA
    // and for composites.
    const struct {
        const char *name;
        Bytes der;
        int result;  // 1: reads completely
    } cases[] = {
        {"unknown algorithm keeps its bits", spkiDer("1.2.3.4", kNull, {1, 2, 3}), 1},
        {"dsa without parameters", spkiDer("1.2.840.10040.4.1", {}, tlv(0x02, {0x33})), 0},
        {"ec without parameters", spkiDer("1.2.840.10045.2.1", {}, point), 0},
        {"ec with unknown named curve", spkiDer("1.2.840.10045.2.1", oidDer("1.2.3.4"), point), 1},
        {"rsa with garbage key", spkiDer("1.2.840.113549.1.1.1", kNull, {0x01, 0x02}), 0},
        {"rsa with empty key", spkiDer("1.2.840.113549.1.1.1", kNull, {}), 0},
        {"mldsa key of any length", spkiDer("2.16.840.1.101.3.4.3.17", {}, Bytes(10, 7)), 1},
        {"composite key too short to split", spkiDer("1.3.6.1.5.5.7.6.37", {}, Bytes(1312, 7)), 0},
        {"composite key", composite, 1},
        {"composite key with a member after it",
         tlv(0x30, concat({tlv(0x30, oidDer("1.3.6.1.5.5.7.6.37")), tlv(0x03, concat({{0}, compositeKey})), kNull})),
         0},
        {"member after the key",
         tlv(0x30, concat({tlv(0x30, concat({oidDer("1.2.840.113549.1.1.1"), kNull})),
                           tlv(0x03, concat({{0}, rsaKey})), kNull})),
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SubPubKeyInfo spki;
        const int r = readBytes(spki, c.der);
        if (c.result == 1) {
            // A successful read must consume everything and write back the same octets. For a
            // refusal, both 0 and a negative result will do.
            ASSERT_EQ(r, int(c.der.size()));
            EXPECT_EQ(encoded(spki), c.der);
        } else {
            EXPECT_LE(r, 0);
        }
    }

    SubPubKeyInfo unknown;
    const Bytes unknownDer = spkiDer("1.2.3.4", kNull, {1, 2, 3});
    ASSERT_GT(readBytes(unknown, unknownDer), 0);
    // An unknown algorithm is no reading error. The key then has type 0 and size 0, and its octets
    // stay available as they came.
    EXPECT_EQ(unknown.getKeyType(), 0);
    EXPECT_EQ(unknown.getKeyBits(), 0);
    EXPECT_EQ(bitStringOctets(unknown.subjectPublicKey), Bytes({1, 2, 3}));

    // The curve is not known: the key reads, but its domain cannot be bound.
    SubPubKeyInfo unknownCurve;
    const Bytes unknownCurveDer = spkiDer("1.2.840.10045.2.1", oidDer("1.2.3.4"), point);
    ASSERT_GT(readBytes(unknownCurve, unknownCurveDer), 0);
    AlgorithmIdentifier ecdsa(0x30);
    ecdsa.setEcdsaSignatureAlgorithm(LA_HASH_SHA256);
    // r = 1 and s = 1 in proper DER, so the signature decodes and the -1 below is due to the key
    // alone.
    const Bytes signature = tlv(0x30, concat({tlv(0x02, {1}), tlv(0x02, {1})}));
    BitString bits(signature);
    const Bytes digest(32, 1);
    EXPECT_EQ(unknownCurve.verifySignature(ecdsa, digest.data(), 32, bits), -1);
    // With no curve to ask, the size follows from the point: (65 - 1) / 2 = 32 octets for a
    // coordinate, hence 256 bits.
    EXPECT_EQ(unknownCurve.getKeyBits(), 256);  // from the point
}

TEST(SubPubKeyInfo, KeySizes) {
    // A modulus of 2047 bits counts in whole octets.
    Bytes modulus(256, 0xFF);
    // Clears the top bit, leaving 2047 significant bits in 256 octets; the reported size is 256 *
    // 8 = 2048.
    modulus[0] = 0x7F;
    const Bytes exponent{3};
    SubPubKeyInfo rsa;
    ASSERT_TRUE(rsa.setRSAKey(modulus.data(), int(modulus.size()), exponent.data(), int(exponent.size())));
    EXPECT_EQ(rsa.getKeyBits(), 2048);
    EXPECT_TRUE(rsa.algorithm.parametersPresent);

    // A modulus of 128 octets, 1024 bits. Its first octet 0x75 has the top bit clear, so the
    // INTEGER is positive without a leading zero octet.
    const Bytes smallKey = tlv(0x30, concat({tlv(0x02, Bytes(128, 0x75)), tlv(0x02, {3})}));
    // The parameter 0x0800 states 2048 bits and overrides the 1024 counted from the modulus, but
    // only for the X.500 identifier; the RSA-PSS key ignores it. A parameter of 2 to the power 32
    // is too large to be taken as a size and is passed over. Diffie-Hellman keys take their size
    // from the parameters, so it is 0 when these are absent or lack a member.
    const struct {
        const char *name;
        Bytes der;
        int bits;
    } cases[] = {
        {"x500 rsa with size parameter", spkiDer("2.5.8.1.1", tlv(0x02, {0x08, 0x00}), smallKey), 2048},
        {"x500 rsa with oversized parameter", spkiDer("2.5.8.1.1", tlv(0x02, {0x01, 0, 0, 0, 0}), smallKey), 1024},
        {"x500 rsa with NULL parameter", spkiDer("2.5.8.1.1", kNull, smallKey), 1024},
        {"rsa-pss counts the modulus", spkiDer("1.2.840.113549.1.1.10", tlv(0x02, {0x08, 0x00}), smallKey), 1024},
        {"kea counts its octets", spkiDer("2.16.840.1.101.2.1.1.22", {}, Bytes(128, 1)), 1024},
        {"dh without parameters", spkiDer("1.2.840.113549.1.3.1", {}, tlv(0x02, {5})), 0},
        {"x942 dh with pkcs3 parameters",
         spkiDer("1.2.840.10046.2.1", tlv(0x30, concat({tlv(0x02, Bytes(64, 0x7F)), tlv(0x02, {2})})),
                 tlv(0x02, {5})),
         0},
        {"gost", spkiDer("1.2.643.2.2.19", {}, Bytes(64, 1)), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SubPubKeyInfo spki;
        ASSERT_EQ(readBytes(spki, c.der), int(c.der.size()));
        EXPECT_EQ(spki.getKeyBits(), c.bits);
    }

    // Diffie-Hellman keys of both parameter forms made by OpenSSL.
    orvalis::test::TempDir dir;
    // DH writes parameters in the PKCS #3 form and DHX in the X9.42 form with q. Both groups have
    // a 2048-bit prime.
    for (const std::vector<std::string> &options :
         {std::vector<std::string>{"-algorithm", "DH", "-pkeyopt", "group:ffdhe2048"},
          std::vector<std::string>{"-algorithm", "DHX", "-pkeyopt", "dh_rfc5114:2"}}) {
        SCOPED_TRACE(options[1]);
        std::vector<std::string> argv{"openssl", "genpkey"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-out", dir.file("dh.pem")});
        runChecked(argv);
        runChecked({"openssl", "pkey", "-in", dir.file("dh.pem"), "-pubout", "-outform", "DER", "-out",
                    dir.file("dh.der")});
        const Bytes der = asntest::readFile(dir.file("dh.der"));
        SubPubKeyInfo spki;
        ASSERT_EQ(readBytes(spki, der), int(der.size()));
        EXPECT_EQ(spki.getKeyBits(), 2048);
    }
}

// With no key octets there is nothing to hash, so both functions report false instead of the
// identifier of an empty string.
TEST(SubPubKeyInfo, KeyIdentifiersOfEmptyKey) {
    SubPubKeyInfo empty;
    std::uint8_t id[20];
    EXPECT_FALSE(empty.getKeyIdentifier(id));
    EXPECT_FALSE(empty.getShortKeyIdentifier(id));
}

// Calls the lowest level directly, where a scheme is a plain number: 1 is PKCS#1 v1.5, 2 DSA, 3
// ECDSA, 4 PSS and 300 the first ML-DSA level, the same numbers as the key types. It pins which
// problems are codes and which are exceptions.
TEST(SubPubKeyInfo, SchemeLevelErrors) {
    const Bytes modulus(256, 0xC5), exponent{1, 0, 1};
    SubPubKeyInfo key;
    ASSERT_TRUE(key.setRSAKey(modulus.data(), int(modulus.size()), exponent.data(), int(exponent.size())));
    const Bytes digest(32, 9);
    BitString signature(Bytes(256, 3));
    // Some of these numbers are known key types, such as 53 and 303, but this method verifies none
    // of them. They throw, so callers cannot mistake them for an invalid signature.
    for (int scheme : {53, 54, 303, 0, 999}) {
        SCOPED_TRACE(scheme);
        try {
            key.verifySignatureDigest(scheme, LA_HASH_SHA256, digest.data(), 32, signature, 1, 0, 0, {});
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "SubPubKeyInfo::verifySignatureDigest");
        }
    }
    // A digest of the wrong length is an invalid signature here.
    EXPECT_EQ(key.verifySignatureDigest(1, LA_HASH_SHA256, digest.data(), 31, signature, 1, 0, 0, {}), 0);
    EXPECT_EQ(key.verifySignatureDigest(4, LA_HASH_SHA256, digest.data(), 31, signature, 1, 0, -1, {}), 0);
    // Signatures that are empty or do not decode.
    ASNbitstr empty;
    // The key object holds an RSA key only, yet the other schemes answer 0 as well: an empty
    // signature is invalid whatever key is there.
    for (int scheme : {1, 2, 3, 4, 300}) {
        SCOPED_TRACE(scheme);
        EXPECT_EQ(key.verifySignatureDigest(scheme, LA_HASH_SHA256, digest.data(), 32, empty, 1, 0, -1, {}), 0);
    }
    // No key for the scheme.
    SubPubKeyInfo none;
    // The schemes differ when there is no key: PSS reports -1, while PKCS#1 v1.5 on the next line
    // answers 0. Code that needs to tell a missing key from a bad signature cannot rely on -1
    // alone.
    EXPECT_EQ(none.verifySignatureDigest(4, LA_HASH_SHA256, digest.data(), 32, signature, 1, 0, -1, {}), -1);
    EXPECT_EQ(none.verifySignatureDigest(1, LA_HASH_SHA256, digest.data(), 32, signature, 1, 0, 0, {}), 0);
    // Unknown signature algorithms.
    AlgorithmIdentifier unknown(0x30);
    unknown.set(ASNobjectId("1.2.3.4"), nullptr);
    // Looking up the algorithm fails in the same way for a digest and for a whole message.
    EXPECT_EQ(key.verifySignature(unknown, digest.data(), 32, signature), -4);
    EXPECT_EQ(key.verifyMessageSignature(unknown, digest.data(), 32, signature), -4);

    // A message for a scheme not verified here is hashed first, with SHAKE
    // as with SHA-2; the scheme is refused after that.
    for (const ASNobjectId *oid : {&oids::id_hash_slh_dsa_shake_128s_with_shake128,
                                   &oids::id_hash_slh_dsa_shake_256f_with_shake256,
                                   &oids::id_hash_slh_dsa_sha2_128s_with_sha256}) {
        std::string name;
        oid->toText(name);
        SCOPED_TRACE(name);
        AlgorithmIdentifier algorithm(0x30);
        ASSERT_TRUE(algorithm.set(*oid, nullptr));
        try {
            key.verifyMessageSignature(algorithm, digest.data(), 32, signature);
            ADD_FAILURE() << "no exception";
        } catch (const VididException &e) {
            // Caught apart from the expected exception, so a failure in the hashing step is not
            // taken for the refusal of the scheme.
            ADD_FAILURE() << "the message was not hashed: " << e.what();
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "SubPubKeyInfo::verifySignatureDigest");
        }
    }
}

// ---- ML-DSA and composite ML-DSA through the key factory

struct SpkiVector {
    // More than a label: a name containing PKCS15 makes the test leave out the step with an
    // unusable traditional key.
    std::string name;
    // spki and algorithm are complete DER structures, and message is the text itself, not yet
    // hashed.
    Bytes spki, algorithm, message, signature;
    int traditionalOffset = 0;  // composites: where the traditional signature begins
};

// A missing field or malformed JSON throws, so a damaged file fails the test instead of giving
// fewer vectors. Only traditionalOffset is optional; without it the vector counts as plain ML-DSA.
std::vector<SpkiVector> loadSpkiVectors() {
    std::ifstream in(orvalis::test::testDataFile(TEST_DATA_DIR, "spki/spki_vectors.json"));
    const nlohmann::json doc = nlohmann::json::parse(in);
    std::vector<SpkiVector> out;
    for (const auto &v : doc.at("vectors")) {
        SpkiVector s;
        s.name = v.at("name").get<std::string>();
        s.spki = fromHex(v.at("spki").get<std::string>());
        s.algorithm = fromHex(v.at("algorithm").get<std::string>());
        s.message = fromHex(v.at("message").get<std::string>());
        s.signature = fromHex(v.at("signature").get<std::string>());
        if (v.contains("traditionalOffset")) s.traditionalOffset = v.at("traditionalOffset").get<int>();
        out.push_back(std::move(s));
    }
    return out;
}

// Takes the signature apart from the vector so that a caller can pass an altered one with the
// original message.
int verifyVector(SubPubKeyInfo &spki, AlgorithmIdentifier &algorithm, const SpkiVector &v, const Bytes &signature) {
    return spki.verifyMessageSignature(algorithm, v.message.data(), int(v.message.size()), signature.data(),
                                       int(signature.size()));
}

TEST(SubPubKeyInfoPostQuantum, VerifiesIndependentSignatures) {
    const std::vector<SpkiVector> vectors = loadSpkiVectors();
    // Fixes the number of vectors, as a loop over an empty or shortened file would pass without
    // testing anything.
    ASSERT_EQ(vectors.size(), 11u);
    for (const SpkiVector &v : vectors) {
        SCOPED_TRACE(v.name);
        SubPubKeyInfo spki;
        ASSERT_EQ(readBytes(spki, v.spki), int(v.spki.size()));
        EXPECT_EQ(encoded(spki), v.spki);
        AlgorithmIdentifier algorithm(0x30);
        ASSERT_EQ(readBytes(algorithm, v.algorithm), int(v.algorithm.size()));
        const bool composite = v.traditionalOffset > 0;
        EXPECT_EQ(spki.isMLDSA(), !composite);
        // No size in bits is defined here for ML-DSA or composite keys, so 0 is the expected
        // answer and not a failure.
        EXPECT_EQ(spki.getKeyBits(), 0);
        // For a composite whose curve has no built-in domain, the cause is reported once by name
        // and the vector is left, as the checks below would only fail without saying why.
        if (composite && spki.isEC() == false && spki.ecParameters.getParametersType() == 2 &&
            spki.ecParameters.getKeyDomain() == nullptr) {
            ADD_FAILURE() << "no built-in key domain for the curve of " << v.name;
            continue;
        }

        EXPECT_EQ(verifyVector(spki, algorithm, v, v.signature), 1);
        Bytes message = v.message;
        message.back() ^= 1;
        EXPECT_EQ(spki.verifyMessageSignature(algorithm, message.data(), int(message.size()), v.signature.data(),
                                              int(v.signature.size())),
                  0);
        Bytes mldsaTampered = v.signature;
        // The ML-DSA signature comes first and has at least 2420 octets, so octet 100 is always
        // inside it.
        mldsaTampered[100] ^= 1;
        EXPECT_EQ(verifyVector(spki, algorithm, v, mldsaTampered), 0);
        if (!composite) continue;

        Bytes traditionalTampered = v.signature;
        // Twelve octets into the traditional part is beyond the few header octets of a DER-encoded
        // ECDSA signature, so a number changes and the framing stays intact.
        traditionalTampered[std::size_t(v.traditionalOffset) + 12] ^= 1;
        EXPECT_EQ(verifyVector(spki, algorithm, v, traditionalTampered), 0);
        // Nothing left for the traditional part.
        const Bytes mldsaOnly(v.signature.begin(), v.signature.begin() + v.traditionalOffset);
        EXPECT_EQ(verifyVector(spki, algorithm, v, mldsaOnly), 0);

        // With an unusable traditional key, the traditional check shows
        // (-1) only after a valid ML-DSA part (a PKCS#1 v1.5 check reports
        // a missing key as an invalid signature).
        if (v.name.find("PKCS15") != std::string::npos) continue;
        SubPubKeyInfo unusable;
        unusable.assign(spki);
        // The modulus length tells an RSA composite from one with a curve. The first loses its RSA
        // key; the second has its curve parameters switched to the implicitlyCA choice, which
        // names no curve.
        if (spki.rsaKey.modulus.length > 0)
            unusable.rsaKey.clear();
        else
            unusable.ecParameters.setChosen(&unusable.ecParameters.implicitlyCA);
        EXPECT_EQ(verifyVector(unusable, algorithm, v, v.signature), -1);
        // The ML-DSA part decides first: when it is wrong the result is 0 and the unusable
        // traditional key goes unnoticed.
        EXPECT_EQ(verifyVector(unusable, algorithm, v, mldsaTampered), 0);
    }
}

TEST(SubPubKeyInfoPostQuantum, CompositeMessageAndSplits) {
    const Bytes m = compositeMessage("L", {0xAA, 0xBB}, {0x01, 0x02, 0x03});
    const std::string prefix = "CompositeAlgorithmSignatures2025";
    Bytes expected(prefix.begin(), prefix.end());
    // After the fixed prefix come the label, one octet with the length of the context, the context
    // itself and finally the second argument.
    expected.insert(expected.end(), {'L', 0x03, 0x01, 0x02, 0x03, 0xAA, 0xBB});
    EXPECT_EQ(m, expected);
    // The prefix takes octets 0 to 31 and the label octet 32, so 33 is the context length. It is a
    // single octet, hence a context of 256 shows as 0.
    EXPECT_EQ(compositeMessage("L", {}, Bytes(256, 0))[33], 0);  // the context length's low octet

    // Signature and key lengths of each level, split at the boundary.
    const struct {
        int scheme, signatureLength, keyLength;
    } levels[] = {{300, 2420, 1312}, {301, 3309, 1952}, {302, 4627, 2592}};
    for (const auto &l : levels) {
        SCOPED_TRACE(l.scheme);
        ASNbitstr mldsaPart, traditionalPart;
        // A signature that ends exactly at the boundary leaves no traditional part, so the split
        // is refused; a single octet more is enough.
        BitString exact(Bytes(std::size_t(l.signatureLength), 1));
        EXPECT_FALSE(splitCompositeSignature(l.scheme, exact, mldsaPart, traditionalPart));
        Bytes longer(std::size_t(l.signatureLength), 1);
        longer.push_back(0x99);
        BitString one(longer);
        ASSERT_TRUE(splitCompositeSignature(l.scheme, one, mldsaPart, traditionalPart));
        // The part is a bit string, whose length also counts the octet for unused bits: 2420
        // becomes 2421.
        EXPECT_EQ(mldsaPart.length, l.signatureLength + 1);
        EXPECT_EQ(bitStringOctets(traditionalPart), Bytes({0x99}));

        Bytes key(std::size_t(l.keyLength), 2);
        const Bytes rsa = tlv(0x30, concat({tlv(0x02, {0x75}), tlv(0x02, {3})}));
        key.insert(key.end(), rsa.begin(), rsa.end());
        BitString keyBits(key);
        MLDSAPublicKey mldsa;
        RSAPublicKey rsaKey;
        ASSERT_TRUE(splitCompositeRSAKey(l.scheme, keyBits, mldsa, rsaKey));
        // No extra octet here: the ML-DSA key object holds just the key octets.
        EXPECT_EQ(mldsa.length, l.keyLength);
        EXPECT_EQ(encoded(rsaKey), rsa);
        ECPublicKey ecKey;
        // The same octets also split as an EC key, because the remainder is taken over as it
        // stands and not examined as a point.
        ASSERT_TRUE(splitCompositeECKey(l.scheme, keyBits, mldsa, ecKey));
        EXPECT_EQ(bitStringOctets(ecKey), rsa);
        BitString keyOnly(Bytes(std::size_t(l.keyLength), 2));
        EXPECT_FALSE(splitCompositeRSAKey(l.scheme, keyOnly, mldsa, rsaKey));
        EXPECT_FALSE(splitCompositeECKey(l.scheme, keyOnly, mldsa, ecKey));
    }
}

// A key read before must not answer for a key set afterwards.
TEST(SubPubKeyInfoPostQuantum, SetKeyReplacesTheMlDsaKey) {
    // Reads and verifies with the first key, then replaces it by setKey() on the same object. The
    // decoded ML-DSA key is stored apart from the bit string, so both have to change.
    const std::vector<SpkiVector> vectors = loadSpkiVectors();
    const SpkiVector &first = vectors.at(0);
    SubPubKeyInfo spki;
    ASSERT_GT(readBytes(spki, first.spki), 0);
    AlgorithmIdentifier algorithm(0x30);
    ASSERT_GT(readBytes(algorithm, first.algorithm), 0);
    EXPECT_EQ(verifyVector(spki, algorithm, first, first.signature), 1);

    SubPubKeyInfo other;
    // Has the right length of 1312 octets but other content, so the later check fails on the key's
    // value and not on its size.
    ASSERT_GT(readBytes(other, spkiDer("2.16.840.1.101.3.4.3.17", {}, Bytes(1312, 0x5A))), 0);
    ASSERT_TRUE(spki.setKey(oids::id_ml_dsa_44, other.subjectPublicKey, nullptr));
    // The signature was valid under the former key; a 1 here would mean that its decoded form was
    // still in use.
    EXPECT_EQ(verifyVector(spki, algorithm, first, first.signature), 0);
    spki.clear();
    EXPECT_EQ(spki.mldsaKey.length, 0);
}

}  // namespace
