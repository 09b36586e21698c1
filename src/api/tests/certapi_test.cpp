/*
 * Checks the orv API functions for certificates, digests, base64, number output, signature policy
 * and user certificates, mostly by comparing their results with those of the openssl, base64 and
 * python3 commands for the same input. Certificate tests share one set of generated certificates
 * per suite, while tests that need a context build a fresh one each, with its registry root and
 * runtime directory in a temporary directory. Buffers and names handed out by the API go back
 * through orvDeleteBuffer or orvDeleteObject; parsed certificates are held in smart pointers.
 * Failure checks often look at the output arguments as well as the result code.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "radodevov/libasn/asnint.h"
#include "radodevov/libx509/certificate.h"
#include "radodevov/libx509/dn.h"
#include "src/api/apiint.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/stores/dbconfig.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvhash.h"
#include "src/engine/orvprofile.h"
#include "src/engine/orvrelease.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::runChecked;

// Takes ownership of the certificate that the call allocates. A failed parse is recorded with
// EXPECT, which does not stop the test, so a caller can get a null pointer back; the table test
// below asserts on it before use.
std::unique_ptr<SignedCertificate> certFrom(const Bytes &der) {
    SignedCertificate *cert = nullptr;
    EXPECT_EQ(orvAllocateCertFromMem(der.data(), static_cast<int>(der.size()), &cert), ORV_OK);
    return std::unique_ptr<SignedCertificate>(cert);
}

// Hex digits of OpenSSL's text output ("AB:CD:.." or "abcd") without separators.
std::string hexDigits(const std::string &text) {
    // Keeps every letter from a to f, even inside ordinary words, and drops a minus sign. Callers
    // therefore cut off labels first and put the sign back themselves.
    std::string hex;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += static_cast<char>(std::tolower(c));
    return hex;
}

// Self-signed certificates of one key: a v3 CA, a v1, a v3 without basicConstraints.
class CertificateTest : public testing::Test {
protected:
    // Runs once for the whole suite, because each certificate costs several openssl processes. The
    // tests only read the shared data; one that needs a damaged certificate changes its own copy.
    static void SetUpTestSuite() {
        dir = new orvalis::test::TempDir;
        key = orvalis::test::opensslGenKey(dir->path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ca = new orvalis::test::OpensslCert(orvalis::test::opensslSelfSigned(dir->path(), "ca", key, {}));
        v1 = new orvalis::test::OpensslCert(orvalis::test::opensslVersion1(dir->path(), "v1", key));
        const auto config = dir->file("plain.cnf");
        // The config has no extension section, so openssl adds no basicConstraints by default. The
        // keyUsage given on the command line is still an extension, and that makes the certificate
        // version 3.
        orvalis::test::writeFile(config, std::string("[req]\ndistinguished_name=dn\n[dn]\n"));
        const auto plainPem = dir->file("plain.pem");
        runChecked({"openssl", "req", "-x509", "-new", "-key", key.string(), "-subj", "/CN=Plain", "-days", "30",
                    "-addext", "keyUsage=keyCertSign", "-config", config.string(), "-out", plainPem.string()});
        const std::string text = runChecked({"openssl", "x509", "-in", plainPem.string(), "-noout", "-text"});
        // Guards the fixture itself: if openssl produced another version or added
        // basicConstraints, the "v3 without basicConstraints" case would be testing something
        // else. A failure here returns before plain is set.
        ASSERT_NE(text.find("Version: 3"), std::string::npos);
        ASSERT_EQ(text.find("Basic Constraints"), std::string::npos);
        const auto plainDer = dir->file("plain.der");
        runChecked({"openssl", "x509", "-in", plainPem.string(), "-outform", "DER", "-out", plainDer.string()});
        plain = new Bytes(orvalis::test::readFileBytes(plainDer));
    }
    static void TearDownTestSuite() {
        delete plain;
        delete v1;
        delete ca;
        delete dir;
    }
    // Raw pointers let the objects be created in SetUpTestSuite and destroyed in
    // TearDownTestSuite, instead of during static initialisation and at program exit. Those not
    // reached by a failed setup stay null, and deleting null does nothing.
    static inline orvalis::test::TempDir *dir = nullptr;
    static inline std::filesystem::path key;
    static inline orvalis::test::OpensslCert *ca = nullptr;
    static inline orvalis::test::OpensslCert *v1 = nullptr;
    static inline Bytes *plain = nullptr;
};

TEST_F(CertificateTest, ReadsFromFileAndMemory) {
    const auto derFile = dir->file("ca.der");
    orvalis::test::writeFile(derFile, ca->der);
    SignedCertificate *fromFile = nullptr;
    ASSERT_EQ(orvAllocateCertFromFile(derFile.c_str(), &fromFile), ORV_OK);
    std::unique_ptr<SignedCertificate> owned(fromFile);
    auto fromMem = certFrom(ca->der);
    auto other = certFrom(v1->der);
    // Starts at -1, which is neither answer, so a call that returned ORV_OK without writing the
    // result would be noticed.
    int equal = -1;
    ASSERT_EQ(orvAreCertsEqual(fromFile, fromMem.get(), &equal), ORV_OK);
    EXPECT_EQ(equal, 1);
    ASSERT_EQ(orvAreCertsEqual(fromFile, other.get(), &equal), ORV_OK);
    EXPECT_EQ(equal, 0);

    SignedCertificate *cert = nullptr;
    // Well-formed DER, a SEQUENCE holding the INTEGER 1, but no certificate. It shows that the
    // structure is checked and not just the outer tag and length.
    const Bytes garbage = {0x30, 0x03, 0x02, 0x01, 0x01};
    EXPECT_EQ(orvAllocateCertFromMem(garbage.data(), 5, &cert), EORV_INV_CRT_FMT);
    // The outer header still announces the full length while only 40 bytes follow, so the parser
    // has to notice the missing data.
    Bytes cut(ca->der.begin(), ca->der.begin() + 40);
    EXPECT_EQ(orvAllocateCertFromMem(cut.data(), static_cast<int>(cut.size()), &cert), EORV_INV_CRT_FMT);
    EXPECT_EQ(orvAllocateCertFromMem(ca->der.data(), 0, &cert), EORV_API_INV_PAR);
    EXPECT_EQ(orvAllocateCertFromFile(dir->file("missing").c_str(), &cert), EORV_OP_INFILE);
    EXPECT_EQ(orvAllocateCertFromFile(nullptr, &cert), EORV_API_INV_PAR);
    // The same pointer went through all the failing calls above, so this one check shows that none
    // of them left an allocated or dangling certificate behind.
    EXPECT_EQ(cert, nullptr);
    EXPECT_EQ(orvAreCertsEqual(fromFile, nullptr, &equal), EORV_API_INV_PAR);
}

TEST_F(CertificateTest, NamesAreCopies) {
    auto cert = certFrom(ca->der);
    DistinguishedName *issuer = nullptr;
    DistinguishedName *subject = nullptr;
    ASSERT_EQ(orvGetCopyOfIssuerDn(cert.get(), &issuer), ORV_OK);
    ASSERT_EQ(orvGetCopyOfSubjectDn(cert.get(), &subject), ORV_OK);
    cert.reset();  // the copies outlive the certificate
    auto plainCert = certFrom(*plain);
    // In a self-signed certificate issuer and subject are the same name, so two separately made
    // copies must compare equal. The next check uses a different subject to show that the
    // comparison can also fail.
    EXPECT_TRUE(*issuer == *subject);
    EXPECT_FALSE(*subject == plainCert->tbsCertificate.subject);
    EXPECT_EQ(orvDeleteObject(issuer), 0);
    EXPECT_EQ(orvDeleteObject(subject), 0);
    EXPECT_EQ(orvGetCopyOfSubjectDn(plainCert.get(), nullptr), EORV_API_INV_PAR);
}

TEST_F(CertificateTest, SubjectKeyIdIsOpensslsDefault) {
    const std::string text =
        runChecked({"openssl", "x509", "-in", ca->certPem.string(), "-noout", "-ext", "subjectKeyIdentifier"});
    // Skips the heading line, whose words contain letters such as b, d and e that hexDigits would
    // take for digits. What remains must be 40 digits, the 20 bytes of a SHA-1 key identifier.
    const std::string expected = hexDigits(text.substr(text.find('\n')));
    ASSERT_EQ(expected.size(), 40u);
    auto cert = certFrom(ca->der);
    std::uint8_t *keyId = nullptr;
    int length = 0;
    ASSERT_EQ(orvGetSubjKeyId(cert.get(), &keyId, &length), ORV_OK);
    ASSERT_EQ(length, 20);
    EXPECT_EQ(orvalis::test::toHex(keyId, 20), expected);
    EXPECT_EQ(orvDeleteBuffer(keyId, length), 0);
    EXPECT_EQ(orvGetSubjKeyId(cert.get(), nullptr, &length), EORV_API_INV_PAR);
}

TEST_F(CertificateTest, SelfSignedCaByVersionAndSignature) {
    Bytes tampered = ca->der;
    // Flipping one bit near the end changes the signature but no DER length, so the certificate
    // still parses and only the verification can fail.
    tampered[tampered.size() - 3] ^= 0x01;  // inside the signature value
    // A version 1 certificate cannot carry extensions, so a valid self-signature is enough for it
    // to count as a CA. A version 3 certificate must also state cA in basicConstraints. A negative
    // answer is a result of 0 with ORV_OK, not an error code.
    const struct {
        const char *name;
        Bytes der;
        int expected;
    } cases[] = {
        {"v3 with cA", ca->der, 1},
        {"v1", v1->der, 1},
        {"v3 without basicConstraints", *plain, 0},
        {"v3 with a broken signature", tampered, 0},
    };
    for (const auto &row : cases) {
        auto cert = certFrom(row.der);
        ASSERT_TRUE(cert) << row.name;
        int result = -1;
        ASSERT_EQ(orvIsCAAutoCert(cert.get(), &result), ORV_OK) << row.name;
        EXPECT_EQ(result, row.expected) << row.name;
    }
    auto cert = certFrom(ca->der);
    EXPECT_EQ(orvIsCAAutoCert(cert.get(), nullptr), EORV_API_INV_PAR);
    // The version field holds 0, 1 or 2 for v1 to v3, so 5 is out of range. The call must report a
    // format error and also overwrite the -1 in result with 0, so that a caller who ignores the
    // code does not see a CA.
    cert->tbsCertificate.version.inner.setUint64(5);
    int result = -1;
    EXPECT_EQ(orvIsCAAutoCert(cert.get(), &result), EORV_INV_CRT_FMT);
    EXPECT_EQ(result, 0);
}

// Digests of memory and files against `openssl dgst`.
struct DigestRow {
    int type;
    const char *opensslName;
};
// Pairs the API's digest numbers with openssl's names. Number 7 is left out because openssl has no
// RIPEMD-128; it has its own test with fixed vectors.
constexpr DigestRow kDigests[] = {
    {1, "sha1"},      {2, "md5"},       {3, "sha224"},    {4, "sha256"},    {5, "sha384"},    {6, "sha512"},
    {8, "ripemd160"}, {9, "sha3-224"},  {10, "sha3-256"}, {11, "sha3-384"}, {12, "sha3-512"},
};

// Converts only the first length bytes, since the tests pass a 64-byte buffer that is larger than
// most digests.
std::string digestHex(const Bytes &digest, std::uint32_t length) {
    return orvalis::test::toHex(digest.data(), length);
}

TEST(HashTest, MemoryAndFilesMatchOpenssl) {
    orvalis::test::TempDir dir;
    std::string big(100000, '\0');
    // The i / 256 term shifts the pattern by one in every 256-byte block: byte 0 is 0, while byte
    // 256 is 1792 + 1, which is 1 after truncation. Without it all blocks would be identical, and
    // a block read twice or out of order could go unnoticed.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 256);
    const std::vector<std::string> inputs = {"", "abc", big};
    for (std::size_t n = 0; n < inputs.size(); ++n) {
        const auto path = dir.file("in" + std::to_string(n));
        orvalis::test::writeFile(path, inputs[n]);
        for (const auto &row : kDigests) {
            const std::string line =
                runChecked({"openssl", "dgst", std::string("-") + row.opensslName, "-r", path.string()});
            // With -r openssl prints the digest first and then a space and the file name, so the
            // text up to the first space is the digest.
            const std::string expected = line.substr(0, line.find(' '));
            Bytes digest(64);
            std::uint32_t length = 64;
            ASSERT_EQ(orvHashFile(path.c_str(), row.type, digest.data(), &length), ORV_OK) << row.opensslName;
            EXPECT_EQ(digestHex(digest, length), expected.substr(0, 2 * length)) << row.opensslName << " " << n;
            // The comparison above covers only 2 * length digits and would accept a digest
            // reported too short. This check ties the reported length to the full one, for example
            // 20 bytes to 40 digits for SHA-1.
            EXPECT_EQ(2 * length, expected.size()) << row.opensslName;
            // orvHashMem refuses a length of 0, so the empty input is hashed through a file only.
            if (inputs[n].empty()) continue;
            length = 64;
            ASSERT_EQ(orvHashMem(inputs[n].data(), static_cast<int>(inputs[n].size()), row.type, digest.data(), &length),
                      ORV_OK);
            EXPECT_EQ(digestHex(digest, length), expected.substr(0, 2 * length)) << row.opensslName << " " << n;
        }
    }
}

TEST(HashTest, Ripemd128PublishedVectors) {
    orvalis::test::TempDir dir;
    const struct {
        std::string input;
        const char *hex;
    } cases[] = {
        {"", "cdf26213a150dc3ecb610f18f6b38b46"},
        {"abc", "c14a12199c66e4ba84636b0f69144c77"},
        {"message digest", "9e327b3d6e523062afc1132d7df9d1b8"},
    };
    for (const auto &row : cases) {
        // Goes through a file for every vector because the first input is empty, which the memory
        // function does not accept.
        const auto path = dir.file("r");
        orvalis::test::writeFile(path, row.input);
        Bytes digest(16);
        std::uint32_t length = 16;
        ASSERT_EQ(orvHashFile(path.c_str(), 7, digest.data(), &length), ORV_OK);
        EXPECT_EQ(digestHex(digest, length), row.hex) << row.input;
    }
}

TEST(HashTest, LengthsAndArguments) {
    std::uint8_t out[32];
    std::uint32_t length = 32;
    EXPECT_EQ(orvHashMem("a", 1, 4, out, &length), ORV_OK);
    EXPECT_EQ(length, 32u);
    // SHA-256 needs 32 bytes, so 31 is one too few. The length is left at 31 and not raised to the
    // size needed, unlike in orvWriteNumberToMem.
    length = 31;
    EXPECT_EQ(orvHashMem("a", 1, 4, out, &length), EORV_BUFF_TO_SHORT);
    EXPECT_EQ(length, 31u);
    length = 32;
    EXPECT_EQ(orvHashMem("a", 1, 13, out, &length), EORV_API_INV_PAR);
    EXPECT_EQ(orvHashMem("a", 1, 0, out, &length), EORV_API_INV_PAR);
    EXPECT_EQ(orvHashMem("a", 0, 4, out, &length), EORV_API_INV_PAR);
    EXPECT_EQ(orvHashMem("a", 1, 4, nullptr, &length), EORV_API_INV_PAR);
    // A capacity of 0 counts as a bad argument, not as a short buffer, so it cannot be used to ask
    // for the digest size.
    length = 0;
    EXPECT_EQ(orvHashMem("a", 1, 4, out, &length), EORV_API_INV_PAR);
    length = 32;
    EXPECT_EQ(orvHashFile("/nonexistent/file", 4, out, &length), EORV_OP_INFILE);
    EXPECT_EQ(orvHashFile(nullptr, 4, out, &length), EORV_API_INV_PAR);
}

TEST(Base64Test, MatchesBase64Tool) {
    // Lengths 1, 2 and 3 give two, one and no padding characters. The four-byte input has a zero
    // byte and bytes above 0x7f, and 200 bytes encode to 268 characters, enough for several lines
    // at each non-zero line length.
    const std::vector<std::string> inputs = {"a", "ab", "abc", std::string("\0\xff\x10\x80", 4), std::string(200, 'z')};
    for (const std::string &input : inputs) {
        for (int lineLength : {0, 4, 64, 74}) {
            char *text = nullptr;
            int textLength = 0;
            ASSERT_EQ(orvBase64EncodeMem(input.data(), static_cast<int>(input.size()), &text, &textLength, lineLength),
                      ORV_OK);
            const std::string ours(text, static_cast<std::size_t>(textLength));
            // The text is null-terminated, but the terminator is not part of textLength.
            EXPECT_EQ(std::strlen(text), static_cast<std::size_t>(textLength));
            // The codec raises the line length to a multiple of 4 and breaks lines with CR LF.
            const int wrap = (lineLength + 3) / 4 * 4;
            std::string expected = runChecked({"base64", "-w", std::to_string(wrap)}, input);
            while (!expected.empty() && expected.back() == '\n') expected.pop_back();
            // Only the placement of the line breaks matters here, so CR is removed and trailing
            // newlines are dropped on both sides before comparing.
            std::string withoutCr;
            for (char c : ours)
                if (c != '\r') withoutCr += c;
            while (!withoutCr.empty() && withoutCr.back() == '\n') withoutCr.pop_back();
            EXPECT_EQ(withoutCr, expected) << input.size() << " " << lineLength;

            std::uint8_t *decoded = nullptr;
            int decodedLength = 0;
            // Decodes the text with its CR LF breaks still in it, so the decoder has to skip them.
            ASSERT_EQ(orvBase64DecodeMem(text, textLength, &decoded, &decodedLength), ORV_OK);
            EXPECT_EQ(std::string(reinterpret_cast<char *>(decoded), static_cast<std::size_t>(decodedLength)), input);
            EXPECT_EQ(orvDeleteBuffer(decoded, decodedLength), 0);
            EXPECT_EQ(orvDeleteBuffer(text, textLength), 0);
        }
    }
}

TEST(Base64Test, BadInput) {
    std::uint8_t *decoded = nullptr;
    int length = 0;
    // The three texts fail for different reasons: characters outside the alphabet, a length that
    // is not a multiple of 4, and a single character before the padding, which carries 6 bits and
    // cannot form a byte.
    for (const char *text : {"@@@@", "YWJ", "Y==="})
        EXPECT_EQ(orvBase64DecodeMem(text, static_cast<int>(std::strlen(text)), &decoded, &length), EORV_TEXT_CONVERT)
            << text;
    EXPECT_EQ(decoded, nullptr);
    EXPECT_EQ(orvBase64DecodeMem("YWJj", 0, &decoded, &length), EORV_API_INV_PAR);
    char *text = nullptr;
    EXPECT_EQ(orvBase64EncodeMem("a", 1, &text, &length, -1), EORV_API_INV_PAR);
    EXPECT_EQ(orvBase64EncodeMem("a", 0, &text, &length, 0), EORV_API_INV_PAR);
    EXPECT_EQ(text, nullptr);
}

// Numbers written as DER and decimal text against `openssl asn1parse`.
TEST(WriteNumberTest, DerAndDecimalMatchAsn1parse) {
    orvalis::test::TempDir dir;
    // The values sit at sign and size boundaries: 0x80 needs a leading zero byte to stay positive,
    // 2^64 no longer fits 64 bits, and the last four are -1, -128, -256 and -2^64 + 1.
    const std::vector<std::string> encodings = {
        "020100", "02017f", "02020080", "02020100", "0209010000000000000001",
        "021ff1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff",
        "0201ff", "020180", "0202ff00", "0209ff0000000000000001"};
    for (const std::string &hex : encodings) {
        Bytes encoding = orvalis::test::fromHex(hex);
        MemFile in(encoding.data(), static_cast<std::int32_t>(encoding.size()), false, false);
        ASNinteger number;
        ASSERT_GT(number.read(in), 0) << hex;
        int length = 0;
        // For DER (format 0) a null buffer is a size query that succeeds. Decimal text (format 1)
        // answers the same query with EORV_BUFF_TO_SHORT further down, though it too sets the
        // length needed.
        ASSERT_EQ(orvWriteNumberToMem(&number, 0, nullptr, &length), ORV_OK);
        Bytes der(static_cast<std::size_t>(length));
        // One byte too few must fail and raise small to the full size, so a caller can allocate
        // and try again.
        int small = length - 1;
        EXPECT_EQ(orvWriteNumberToMem(&number, 0, der.data(), &small), EORV_BUFF_TO_SHORT);
        EXPECT_EQ(small, length);
        ASSERT_EQ(orvWriteNumberToMem(&number, 0, der.data(), &length), ORV_OK);
        ASSERT_EQ(static_cast<std::size_t>(length), der.size());
        const auto path = dir.file("n.der");
        orvalis::test::writeFile(path, der);
        const std::string parsed = runChecked({"openssl", "asn1parse", "-inform", "DER", "-in", path.string()});
        const auto colon = parsed.rfind(':');
        ASSERT_NE(parsed.find("INTEGER"), std::string::npos) << parsed;
        ASSERT_EQ(parsed.find("BAD"), std::string::npos) << parsed;
        const std::string value = parsed.substr(colon + 1);
        // asn1parse prints the value after the last colon as a sign and magnitude. For 020180 that
        // is -80, and since hexDigits drops the minus it is added again, so python3 turns "-80"
        // into -128.
        const std::string parsedHex = (value.find('-') != std::string::npos ? "-" : "") + hexDigits(value);
        const std::string decimal =
            runChecked({"/usr/bin/python3", "-c", "import sys; print(int(sys.argv[1], 16))", parsedHex});
        const std::string expected = decimal.substr(0, decimal.find('\n'));

        int textLength = 0;
        ASSERT_EQ(orvWriteNumberToMem(&number, 1, nullptr, &textLength), EORV_BUFF_TO_SHORT);
        ASSERT_EQ(textLength, static_cast<int>(expected.size()));
        // One byte more than the digits, filled with x, shows that a terminator is written
        // although textLength leaves it out. For 127 the call gets a capacity of 4 and reports 3.
        std::string text(expected.size() + 1, 'x');
        textLength = static_cast<int>(text.size());
        ASSERT_EQ(orvWriteNumberToMem(&number, 1, reinterpret_cast<std::uint8_t *>(text.data()), &textLength), ORV_OK);
        EXPECT_EQ(textLength, static_cast<int>(expected.size()));
        EXPECT_EQ(text, expected + '\0') << hex;
        EXPECT_EQ(der, encoding) << hex;
    }
}

TEST(WriteNumberTest, LowWordAndBadFormats) {
    const Bytes magnitude = orvalis::test::fromHex("0102030405060708");
    ASNinteger number;
    ASSERT_EQ(number.setUnsigned(magnitude.data(), static_cast<int>(magnitude.size())), 1);
    std::uint8_t word[8] = {};
    int length = 4;
    ASSERT_EQ(orvWriteNumberToMem(&number, 2, word, &length), ORV_OK);
    // Format 2 writes the low 32 bits in the machine's own byte order, hence the memcpy into an
    // integer instead of a comparison of bytes. Of 0x0102030405060708 that leaves 0x05060708. A
    // length of 8 is refused, not filled.
    std::uint32_t value = 0;
    std::memcpy(&value, word, 4);
    EXPECT_EQ(value, 0x05060708u);
    length = 8;
    EXPECT_EQ(orvWriteNumberToMem(&number, 2, word, &length), EORV_API_INV_PAR);
    length = 8;
    EXPECT_EQ(orvWriteNumberToMem(&number, 3, word, &length), EORV_API_INV_PAR);
    EXPECT_EQ(orvWriteNumberToMem(nullptr, 0, word, &length), EORV_API_INV_PAR);
    EXPECT_EQ(orvWriteNumberToMem(&number, 0, word, nullptr), EORV_API_INV_PAR);
}

TEST(WriteNumberTest, IntegerBytesToDecimal) {
    const std::uint8_t bytes[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // 2^64
    char text[21] = {};  // no terminator is written: the caller clears the buffer
    ASSERT_EQ(integerBytesToDecimal(bytes, 9, text, 20), 0);
    EXPECT_STREQ(text, "18446744073709551616");
    // 2^64 has 20 digits, so 19 bytes are one too few. The x must survive, which shows that
    // nothing is written from the start of the buffer when the number does not fit.
    char small[19] = {'x'};
    EXPECT_EQ(integerBytesToDecimal(bytes, 9, small, 19), 1);
    EXPECT_EQ(small[0], 'x');
    EXPECT_EQ(integerBytesToDecimal(bytes, 0, text, 20), 1);
    EXPECT_EQ(integerBytesToDecimal(nullptr, 9, text, 20), 1);
    EXPECT_EQ(integerBytesToDecimal(bytes, 9, text, 0), 1);
}

// A memory-profile context for the functions that take one.
class ContextFunctionsTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
        // The environment variables above are set first so that they are in place for everything
        // that creates the profile and the context. release() gives up the test's ownership as the
        // profile is handed to orvInitEx.
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "certapi");
        ASSERT_EQ(orvInitEx(&ctx, profile.release()), ORV_OK);
    }
    void TearDown() override {
        // gtest runs TearDown even after a fatal failure in SetUp, and then ctx may still be null.
        if (ctx) {
            EXPECT_EQ(orvDeinit(ctx), ORV_OK);
        }
    }
    // Destroyed with the fixture, after TearDown, so the directory still exists while the context
    // is being closed.
    orvalis::test::TempDir root;
    ORVctx *ctx = nullptr;
};

TEST_F(ContextFunctionsTest, SignaturePolicyStoredWithInternalDigest) {
    // The stored number follows the API number up to 8 and is one higher for the SHA-3 rows: 9 is
    // stored as 10 and 12 as 13. Unlike the hash functions, this call accepts the unknown numbers
    // 0 and 13 and stores 0.
    const struct {
        int apiDigest;
        int stored;
    } cases[] = {{1, 1}, {8, 8}, {9, 10}, {12, 13}, {13, 0}, {0, 0}};
    for (const auto &row : cases) {
        ASSERT_EQ(orvSetSigPolicy(ctx, "1.2.3.4", row.apiDigest, "AAEC", nullptr), ORV_OK) << row.apiDigest;
        EXPECT_EQ(ctx->cfgManager.signaturePolicyHashAlgo(), row.stored) << row.apiDigest;
        EXPECT_EQ(ctx->cfgManager.signaturePolicyId(), "1.2.3.4");
        // A null qualifier is stored as an empty string. Since each round passes null, this holds
        // for every row.
        EXPECT_EQ(ctx->cfgManager.signaturePolicyQualifier(), "");
    }
    ASSERT_EQ(orvSetSigPolicy(ctx, "1.2.3.5", 3, "AAEC", "http://policy"), ORV_OK);
    EXPECT_EQ(ctx->cfgManager.signaturePolicyQualifier(), "http://policy");
    EXPECT_EQ(orvSetSigPolicy(ctx, nullptr, 3, "AAEC", nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvSetSigPolicy(ctx, "1.2.3.5", 3, nullptr, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvSetSigPolicy(nullptr, "1.2.3.5", 3, "AAEC", nullptr), EORV_API_INV_PAR);
}

// The user's signing and encryption certificates as the key manager holds them.
TEST_F(ContextFunctionsTest, UserCertificates) {
    const auto caKey = orvalis::test::opensslGenKey(root.path(), "cak", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const auto ca = orvalis::test::opensslSelfSigned(root.path(), "ca", caKey, {});
    // Both user certificates are issued for this one key. They differ in subject and serial
    // number, so a mix-up of the two shows in the DER and in the name.
    const auto key = orvalis::test::opensslGenKey(root.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const auto signing = orvalis::test::opensslIssued(root.path(), "s", key, "Jan Podpis", "11", ca, "");
    const auto encryption = orvalis::test::opensslIssued(root.path(), "e", key, "Jan Szyfr", "12", ca, "");
    const std::shared_ptr<SignedCertificate> a = certFrom(signing.der), b = certFrom(encryption.der);
    std::uint8_t *der = nullptr;
    int length = 0;
    EXPECT_EQ(orvGetUserCrt(ctx, 1, nullptr, &length), EORV_API_INV_PAR);
    DistinguishedName *name = nullptr;
    // A deliberately non-null pointer that is never dereferenced. The failing call has to reset it
    // to null, which could not be seen if it started out null.
    CertificateSequence *list = reinterpret_cast<CertificateSequence *>(&length);
    EXPECT_EQ(orvGetUserAllCrts(ctx, &list), EORV_API_NOT_INITED);  // not authenticated
    EXPECT_EQ(list, nullptr);
    // which is 1 for the signing certificate and 0 for the encryption one. There is no fallback:
    // with only one of them set, asking for the other gives EORV_USERCRT.
    const struct {
        const char *name;
        std::shared_ptr<SignedCertificate> sgn, enc;
        int which;
        int result;
        const orvalis::test::OpensslCert *expected;
    } rows[] = {
        {"none", nullptr, nullptr, 1, EORV_USERCRT, nullptr},
        {"one for both, encryption asked", a, a, 0, ORV_OK, &signing},
        {"signing only", a, nullptr, 1, ORV_OK, &signing},
        {"signing only, encryption asked", a, nullptr, 0, EORV_USERCRT, nullptr},
        {"encryption only", nullptr, b, 0, ORV_OK, &encryption},
        {"encryption only, signing asked", nullptr, b, 1, EORV_USERCRT, nullptr},
        {"separate, encryption", a, b, 0, ORV_OK, &encryption},
        {"separate, signing", a, b, 1, ORV_OK, &signing},
    };
    for (const auto &row : rows) {
        // Sets the certificates directly in the key manager, so each combination is tested without
        // a key store.
        ctx->keyManager.sgnCert = row.sgn;
        ctx->keyManager.encCert = row.enc;
        der = nullptr;
        EXPECT_EQ(orvGetUserCrt(ctx, row.which, &der, &length), row.result) << row.name;
        name = nullptr;
        EXPECT_EQ(orvGetUserDN2(ctx, row.which, &name), row.result) << row.name;
        if (row.result != ORV_OK) {
            EXPECT_EQ(der, nullptr);
            EXPECT_EQ(name, nullptr);
            continue;
        }
        EXPECT_EQ(Bytes(der, der + length), row.expected->der) << row.name;
        EXPECT_EQ(orvDeleteBuffer(der, length), ORV_OK);
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(*name == certFrom(row.expected->der)->tbsCertificate.subject) << row.name;
        EXPECT_EQ(orvDeleteObject(name), ORV_OK);
    }

    // Every user certificate found, in the key manager's order, CAs left out.
    ASSERT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
    EXPECT_EQ(orvGetUserAllCrts(ctx, &list), ORV_OK);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(orvDeleteObject(list), ORV_OK);
    // The CA stands between the two user certificates, so leaving it out must not disturb the
    // order: encryption (b) first, then signing (a). release() hands each certificate over to the
    // list.
    for (const auto *cert : {&encryption, &ca, &signing}) ctx->keyManager.userCerts.AddTail(certFrom(cert->der).release());
    ASSERT_EQ(orvGetUserAllCrts(ctx, &list), ORV_OK);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_TRUE(*list->GetHead() == *b);
    EXPECT_TRUE(*list->GetTail() == *a);
    EXPECT_EQ(orvDeleteObject(list), ORV_OK);
}

// Certificate installation waits for the certificate manager: never
// success. A file that is no CRL is refused.
TEST_F(ContextFunctionsTest, ManagersOutsideThisBuildAnswerNotImplemented) {
    const auto file = root.file("x.der");
    orvalis::test::writeFile(file, std::string("x"));
    // Three refusals with three codes: readable content that is no CRL, a path that cannot be
    // opened, and a null path.
    EXPECT_EQ(orvInstallFileCrl(ctx, file.c_str(), 1), EORV_INV_CRL_FMT);
    EXPECT_EQ(orvInstallFileCrl(ctx, root.file("missing").c_str(), 1), EORV_OP_INFILE);
    EXPECT_EQ(orvInstallFileCrl(ctx, nullptr, 1), EORV_API_INV_PAR);
    int count = -1;
    EXPECT_EQ(orvInstallFileCrt(ctx, file.c_str(), 0, &count), EORV_API_INV_PAR);
}

}  // namespace
