/*
 * Checks how X.509 certificates, their TBS part and their extensions are read, kept, copied,
 * changed, encoded and verified, with certificates made by OpenSSL as the reference. The fixture
 * creates the keys and certificates once per suite, and the tests read them through readInto() or
 * as PEM text. Two ways of holding a certificate run through the tests: one keeps the received
 * octets and is read-only, the other, obtained from editable(), encodes from its members and can
 * be changed. After a change to the TBS, resign() must run before the signature can match again.
 * Hand-built encodings cover optional elements, BER lengths and refused input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libasn/tests/asntest.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;
using asntest::concat;
using asntest::tlv;

namespace {

Bytes encoded(ASNobject &object) {
    std::vector<std::uint8_t> out;
    EXPECT_GT(object.encode(out), 0);
    return out;
}



// header counts the tag and length octets, so header + length is the size of the whole element and
// the distance to the next one.
struct ElementSpan {
    std::size_t header;
    std::size_t length;  // content octets
};

// The header and content lengths of the definite element at `offset`.
ElementSpan elementAt(const Bytes &der, std::size_t offset) {
    std::size_t length = der.at(offset + 1);
    std::size_t header = 2;
    // In the long form the low seven bits give the number of length octets: 30 82 03 10 has count
    // 2, length 0x310 = 784 and header 4. Tags are taken to be one octet, and at() throws when the
    // header runs past the buffer.
    if (length & 0x80) {
        const std::size_t count = length & 0x7F;
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | der.at(offset + 2 + i);
        header += count;
    }
    return {header, length};
}

Bytes contentOf(const Bytes &der) {
    const ElementSpan e = elementAt(der, 0);
    return Bytes(der.begin() + static_cast<long>(e.header), der.begin() + static_cast<long>(e.header + e.length));
}

// The first element inside the element `der` (the TBSCertificate of a certificate).
Bytes firstElement(const Bytes &der) {
    // Skips the outer header only; the returned octets include the inner element's own header,
    // unlike those of contentOf().
    const std::size_t start = elementAt(der, 0).header;
    const ElementSpan inner = elementAt(der, start);
    return Bytes(der.begin() + static_cast<long>(start),
                 der.begin() + static_cast<long>(start + inner.header + inner.length));
}

// Returns the number of octets taken, or 0 or less when the input is refused. The stream ends with
// this call, yet callers encode the object afterwards, so a test that keeps the encoding also
// shows that it does not depend on the stream.
int readInto(ASNobject &object, const Bytes &der, std::uint8_t flags) {
    MemFile in(const_cast<std::uint8_t *>(der.data()), static_cast<std::int32_t>(der.size()), false);
    return object.read(in, static_cast<int>(der.size()), flags);
}

// A certificate read without keeping its encoding, so that it can be changed.
std::unique_ptr<SignedCertificate> editable(const Bytes &der) {
    // With flags 0 a SignedCertificate keeps its encoding and gets ASN_FLAG_CONST. Passing
    // ASN_FLAG_CONTEXT avoids that, and the second check makes sure of it, since later changes to
    // the members would otherwise not be written.
    auto cert = std::make_unique<SignedCertificate>();
    EXPECT_EQ(readInto(*cert, der, ASN_FLAG_CONTEXT), static_cast<int>(der.size()));
    EXPECT_FALSE(cert->flags & ASN_FLAG_CONST);
    return cert;
}

// The list receives the pointer itself, and the tests do not delete it. An identifier already
// present is not looked for, so adding it again makes a second entry.
Extension *addExtension(TBSCertificate &tbs, const ASNobjectId &id, const Bytes &value, bool critical = false) {
    auto *extension = new Extension();
    extension->extnID = id;
    extension->critical.set(critical);
    extension->extnValue.setValue(value.data(), static_cast<int>(value.size()));
    tbs.extensions.inner.AddTail(extension);
    return extension;
}

// Signs the certificate's TBS again with the RSA key (SHA-256).
void resign(SignedCertificate &cert, const std::filesystem::path &key) {
    // The TBS is encoded at this moment, so call this after the last change to it. The algorithm
    // identifiers are left as they are and must already name SHA-256 with RSA. The final 0 means
    // no unused bits in the last octet.
    const Bytes signature = opensslSign(key, "SHA256", encoded(cert.tbsCertificate));
    ASSERT_EQ(cert.signatureValue.setBits(signature.data(), static_cast<int>(signature.size()), 0), 1);
}

class CertificateTest : public ::testing::Test {
protected:
    // Key generation starts external commands and is slow, so the results are shared by the whole
    // suite. Tests must treat them as constants and change only objects read from them. The
    // version 1 certificate uses the same EC key as ec.
    static void SetUpTestSuite() {
        dir = new TempDir();
        rsaKey = opensslGenKey(dir->path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        rsa = new OpensslCert(opensslSelfSigned(dir->path(), "rsa", rsaKey, {"-sha256"}));
        const auto ecKey = opensslGenKey(dir->path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ec = new OpensslCert(opensslSelfSigned(dir->path(), "ec", ecKey, {"-sha256"}));
        v1 = new OpensslCert(opensslVersion1(dir->path(), "v1", ecKey));
    }
    static void TearDownTestSuite() {
        delete v1;
        delete ec;
        delete rsa;
        // The directory goes last, because the key files and the certificates were made under its
        // path.
        delete dir;
    }

    static TempDir *dir;
    static std::filesystem::path rsaKey;
    static OpensslCert *rsa;
    static OpensslCert *ec;
    static OpensslCert *v1;
};

TempDir *CertificateTest::dir = nullptr;
std::filesystem::path CertificateTest::rsaKey;
OpensslCert *CertificateTest::rsa = nullptr;
OpensslCert *CertificateTest::ec = nullptr;
OpensslCert *CertificateTest::v1 = nullptr;

TEST_F(CertificateTest, DefaultReadKeepsTheReceivedEncoding) {
    SignedCertificate cert;
    ASSERT_EQ(readInto(cert, rsa->der, 0), static_cast<int>(rsa->der.size()));
    EXPECT_TRUE(cert.flags & ASN_FLAG_CONST);
    EXPECT_EQ(encoded(cert), rsa->der);
    EXPECT_EQ(encoded(cert.getSignedPart()), firstElement(rsa->der));
    // The encoded version is one less than the X.509 version: 2 stands for v3.
    EXPECT_EQ(cert.tbsCertificate.version.inner.toUint64(), 2u);
    EXPECT_EQ(cert.tbsCertificate.serialNumber.toUint64(), 4660u);
    EXPECT_EQ(cert.tbsCertificate.getKeyType(), 1);
    // The unit depends on the key type: a 2048-bit RSA modulus gives 2048 / 8 = 256 octets, while
    // the P-256 key further down gives 256 as bits.
    EXPECT_EQ(cert.tbsCertificate.getKeySize(), 256);  // octets for RSA
    EXPECT_EQ(cert.tbsCertificate.extensions.inner.GetCount(), 2);
    EXPECT_TRUE(cert.isCA());
    const std::vector<AlgorithmIdentifier *> ids = cert.getAlgorithmIdentifiers();
    ASSERT_EQ(ids.size(), 2u);
    // The list holds pointers to the certificate's own members, outer algorithm first, so they are
    // valid only as long as the certificate lives.
    EXPECT_EQ(ids[0], &cert.signatureAlgorithm);
    EXPECT_EQ(ids[1], &cert.tbsCertificate.signature);

    SignedCertificate ecCert;
    ASSERT_GT(readInto(ecCert, ec->der, 0), 0);
    EXPECT_EQ(ecCert.tbsCertificate.getKeySize(), 256);  // bits for EC
    EXPECT_EQ(ecCert.tbsCertificate.getKeyType(), 3);
}

TEST_F(CertificateTest, KeptCopySurvivesTheSourceAndReadsAgain) {
    auto source = std::make_unique<SignedCertificate>();
    ASSERT_GT(readInto(*source, rsa->der, 0), 0);
    source->signatureOmitted = true;
    SignedCertificate copy(*source);
    // Destroying the source first proves that the copy owns its octets. signatureOmitted is copied
    // along with them and is cleared before the full encoding is compared.
    source.reset();
    EXPECT_TRUE(copy.flags & ASN_FLAG_CONST);
    EXPECT_TRUE(copy.signatureOmitted);
    copy.signatureOmitted = false;
    EXPECT_EQ(encoded(copy), rsa->der);
    EXPECT_EQ(copy.tbsCertificate.extensions.inner.GetCount(), 2);
}

TEST_F(CertificateTest, MemberwiseCopyIsIndependent) {
    auto source = editable(rsa->der);
    SignedCertificate copy;
    copy = *source;
    EXPECT_FALSE(copy.flags & ASN_FLAG_CONST);
    EXPECT_TRUE(copy == *source);
    // One change adds a list entry and the other alters an existing entry, so a copy that shared
    // either the list or its elements would show it. Encoding again after the source is gone also
    // catches shared storage.
    addExtension(source->tbsCertificate, oids::keyUsage, fromHex("03020106"));
    source->tbsCertificate.extensions.inner.GetHead()->extnValue.setValue(fromHex("3000").data(), 2);
    EXPECT_EQ(copy.tbsCertificate.extensions.inner.GetCount(), 2);
    EXPECT_EQ(encoded(copy), rsa->der);
    source.reset();
    EXPECT_EQ(encoded(copy), rsa->der);
}

// A certificate that keeps its received encoding is read-only: assigning an
// unkept one to it is refused with the read-only assertion, and it still
// writes and hashes what it received.
TEST_F(CertificateTest, KeptCertificateRefusesAMemberwiseCopy) {
    SignedCertificate target;
    ASSERT_EQ(readInto(target, ec->der, 0), static_cast<int>(ec->der.size()));
    ASSERT_TRUE(target.flags & ASN_FLAG_CONST);
    auto source = editable(rsa->der);
    EXPECT_THROW(target = *source, VididException);
    EXPECT_EQ(encoded(target), ec->der);
    // With 0 as first argument the result is the signed data itself rather than a hash, so it can
    // be compared with the TBS octets.
    EXPECT_EQ(target.signedDataDigest(0, false), firstElement(ec->der));
}

TEST_F(CertificateTest, PemReadStopsAtTheEndMarker) {
    const std::string text = "Certificate for tests\nSubject: CN=Orvalis Test\n" + rsa->pem + "trailer";
    MemFile in(const_cast<char *>(text.data()), static_cast<std::int32_t>(text.size()), false);
    SignedCertificate cert;
    const std::size_t end = text.find("-----END CERTIFICATE-----") + std::strlen("-----END CERTIFICATE-----");
    // The result counts from the start of the stream, including the text before the begin marker,
    // and stops right behind the end marker. The line break after it stays unread. Unlike a
    // default DER read, a PEM read does not leave the certificate read-only.
    ASSERT_EQ(cert.read(in), static_cast<int>(end));
    EXPECT_EQ(in.Tell(), static_cast<std::int32_t>(end));
    EXPECT_EQ(text[static_cast<std::size_t>(in.Tell())], '\n');
    EXPECT_FALSE(cert.flags & ASN_FLAG_CONST);
    EXPECT_EQ(encoded(cert), rsa->der);

    // A limit that cuts the end marker: no match, the input taken up to it.
    const int cut = static_cast<int>(end) - 1;
    MemFile limited(const_cast<char *>(text.data()), static_cast<std::int32_t>(text.size()), false);
    SignedCertificate none;
    // The failed search still consumes the input up to the limit, so a caller that wants to try
    // another format must seek back.
    EXPECT_EQ(none.read(limited, cut), 0);
    EXPECT_EQ(limited.Tell(), cut);
}

// A memory stream that counts the octets read from it.
class CountingFile : public MemFile {
public:
    using MemFile::MemFile;
    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override {
        // The count goes through a local variable because the caller may pass a null got; starting
        // at 0 keeps the total right if the base class does not set it.
        std::int32_t n = 0;
        const std::int16_t r = MemFile::Read(len, buf, &n);
        octetsRead += n;
        if (got) *got = n;
        return r;
    }
    std::int64_t octetsRead = 0;
};

TEST_F(CertificateTest, ManyPemBlocksAreReadInOnePass) {
    constexpr int kBlocks = 2000;
    std::string text;
    // Even blocks are EC and odd ones RSA; the check in the loop relies on this order to show that
    // no block is skipped or read twice.
    for (int i = 0; i < kBlocks; ++i) text += (i % 2 ? rsa->pem : ec->pem);
    CountingFile in(const_cast<char *>(text.data()), static_cast<std::int32_t>(text.size()), false);
    int read = 0;
    for (;;) {
        SignedCertificate cert;
        if (cert.read(in) <= 0) break;
        EXPECT_EQ(encoded(cert), read % 2 ? rsa->der : ec->der);
        ++read;
    }
    EXPECT_EQ(read, kBlocks);
    // Each block is searched in a copy that reaches little past its end
    // marker, not in a copy of the rest of the file.
    EXPECT_LT(in.octetsRead, 8 * static_cast<std::int64_t>(text.size()));
}

// Endless text without a block (a device named as a certificate file) is
// searched only up to the bound of one certificate's text, not to its end.
TEST_F(CertificateTest, PemSearchStopsAtItsBound) {
    // 8 << 20 is 8388608 octets, and the text is three times as long, so a search without a bound
    // would be noticed. The checks allow 64 octets beyond the bound.
    constexpr std::int64_t kBound = 8 << 20;
    std::string text(3 * kBound, '\0');
    CountingFile in(text.data(), static_cast<std::int32_t>(text.size()), false);
    SignedCertificate cert;
    EXPECT_EQ(cert.read(in), 0);
    EXPECT_LE(in.octetsRead, kBound + 64);

    // A block that starts beyond the bound is not found either.
    const std::string late = std::string(kBound, ' ') + rsa->pem;
    CountingFile far(const_cast<char *>(late.data()), static_cast<std::int32_t>(late.size()), false);
    EXPECT_EQ(cert.read(far), 0);
    EXPECT_LE(far.octetsRead, kBound + 64);
}

TEST_F(CertificateTest, PemWithoutACertificateIsNoMatch) {
    const std::string body = rsa->pem.substr(rsa->pem.find('\n') + 1);
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"no end marker", rsa->pem.substr(0, rsa->pem.find("-----END"))},
        {"no begin marker", body},
        {"end before begin", "-----END CERTIFICATE-----\n" + rsa->pem.substr(0, rsa->pem.find("-----END"))},
        {"body not a certificate", "-----BEGIN CERTIFICATE-----\nMAMCAQE=\n-----END CERTIFICATE-----\n"},
        {"body not base64 of anything", "-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n"},
        {"empty", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemFile in(const_cast<char *>(c.text.data()), static_cast<std::int32_t>(c.text.size()), false);
        SignedCertificate cert;
        // Each of these must come back as 0, neither a negative result nor an exception, which a
        // reading loop can take as "no more certificates".
        EXPECT_EQ(cert.read(in), 0);
    }
}

TEST_F(CertificateTest, VersionOneCertificate) {
    SignedCertificate cert;
    ASSERT_EQ(readInto(cert, v1->der, 0), static_cast<int>(v1->der.size()));
    EXPECT_EQ(cert.tbsCertificate.version.inner.toUint64(), 0u);
    EXPECT_EQ(cert.tbsCertificate.extensions.inner.GetCount(), 0);
    EXPECT_FALSE(cert.isCA());
    EXPECT_EQ(encoded(cert), v1->der);
    // Re-encoded from the members it is the same DER: no [0] element.
    EXPECT_EQ(encoded(*editable(v1->der)), v1->der);
    // The inner call yields the TBS and the outer one its first element, which is the serial
    // number, an INTEGER, and not the [0] version.
    EXPECT_EQ(firstElement(firstElement(v1->der))[0], 0x02);
}

// TBSCertificates made of a real certificate's members followed by chosen
// optional elements.
TEST_F(CertificateTest, OptionalElementsAfterTheKey) {
    auto base = editable(rsa->der);
    TBSCertificate &tbs = base->tbsCertificate;
    // Neither the version nor the extensions are part of this, so that each case can put its own
    // version in front and its own elements behind.
    const Bytes core = concat({encoded(tbs.serialNumber), encoded(tbs.signature), encoded(tbs.issuer),
                               encoded(tbs.validity), encoded(tbs.subject), encoded(tbs.subjectPublicKeyInfo)});
    // Implicit [1] around a BIT STRING: one octet for the unused bits, 00, then the data octet aa.
    const Bytes u1 = fromHex("810200aa");
    const Bytes u2 = fromHex("820200bb");
    const Bytes ext = fromHex(
        "a3103"
        "00e300c0603551d130101ff04023000");
    const Bytes ext2 = fromHex("a30e300c300a0603551d0f040303020106");
    const Bytes u1Constructed = fromHex("a104030200aa");
    // A negative number gives no element at all; 2 gives a0 03 02 01 02, the explicit [0] around
    // an INTEGER.
    auto version = [](int v) { return v < 0 ? Bytes{} : Bytes{0xA0, 0x03, 0x02, 0x01, static_cast<std::uint8_t>(v)}; };

    auto tbsWith = [&](int v, const Bytes &trailing) { return tlv(0x30, concat({version(v), core, trailing})); };

    // The version governs what may follow the key: nothing for v1, identifiers from v2 on,
    // extensions only in v3. Each element may occur once, and other tags or forms are refused.
    struct Refused {
        const char *name;
        int version;  // -1: no version element
        Bytes trailing;
    } refused[] = {
        {"v1 then an element", -1, u1},
        {"explicit v1 then an element", 0, u1},
        {"v2 with extensions", 1, ext},
        {"issuer identifier twice", 2, concat({u1, u1})},
        {"subject identifier twice", 2, concat({u2, u2})},
        {"extensions twice", 2, concat({ext, ext2})},
        {"a fourth element", 2, concat({u1, u2, ext, u2})},
        {"universal element after the key", 2, fromHex("0500")},
        {"context [4]", 2, fromHex("8400")},
        {"primitive [3]", 2, fromHex("8300")},
        {"truncated element", 2, fromHex("8105")},
    };
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.name);
        TBSCertificate target;
        EXPECT_LE(readInto(target, tbsWith(c.version, c.trailing), 0), 0);
    }

    struct Accepted {
        const char *name;
        int version;
        Bytes trailing;
        bool issuerId, subjectId;
        int extensions;
        // False in two cases: a version equal to the default is dropped, and elements read in
        // another order are written as [1], [2], [3].
        bool sameDer;  // DER written back as read
    } accepted[] = {
        {"v3 ends with the key", 2, {}, false, false, 0, true},
        {"no version, ends with the key", -1, {}, false, false, 0, true},
        {"explicit version 1 loses its [0]", 0, {}, false, false, 0, false},
        {"v2 with both identifiers", 1, concat({u1, u2}), true, true, 0, true},
        {"v3 extensions then identifiers", 2, concat({ext, u2, u1}), true, true, 1, false},
        {"v3 all three in order", 2, concat({u1, u2, ext}), true, true, 1, true},
        {"v3 constructed [1]", 2, u1Constructed, true, false, 0, true},
    };
    for (const Accepted &c : accepted) {
        SCOPED_TRACE(c.name);
        const Bytes der = tbsWith(c.version, c.trailing);
        // The object held another certificate's members before.
        TBSCertificate target;
        // Members missing from the new input must be reset, or the two extensions of the first
        // certificate would remain and the counts below would be wrong.
        ASSERT_GT(readInto(target, firstElement(rsa->der), 0), 0);
        ASSERT_EQ(target.extensions.inner.GetCount(), 2);
        ASSERT_EQ(readInto(target, der, 0), static_cast<int>(der.size()));
        EXPECT_EQ(target.version.inner.toUint64(), static_cast<std::uint64_t>(c.version < 0 ? 0 : c.version));
        EXPECT_EQ(target.issuerUniqueIDPresent, c.issuerId);
        EXPECT_EQ(target.subjectUniqueIDPresent, c.subjectId);
        EXPECT_EQ(target.extensions.inner.GetCount(), c.extensions);
        EXPECT_EQ(encoded(target) == der, c.sameDer);
        // Kept encodings are written as received.
        TBSCertificate kept;
        // These flags make a TBSCertificate keep its octets, so even the two inputs that are not
        // written back the same from members return unchanged.
        ASSERT_EQ(readInto(kept, der, ASN_FLAG_CONST | ASN_FLAG_COPY), static_cast<int>(der.size()));
        EXPECT_EQ(encoded(kept), der);
    }
}

TEST_F(CertificateTest, VersionOfMoreThanEightOctetsOverflows) {
    auto base = editable(v1->der);
    const Bytes tbs = encoded(base->tbsCertificate);
    // The version is tested once an element follows the key.
    const Bytes huge = tlv(0x30, concat({fromHex("a00b0209010000000000000002"), contentOf(tbs), fromHex("810200aa")}));
    TBSCertificate target;
    try {
        readInto(target, huge, 0);
        ADD_FAILURE() << "no exception";
    } catch (const std::overflow_error &e) {
        EXPECT_STREQ(e.what(), "ASNinteger overflow");
    }
}

TEST_F(CertificateTest, ExplicitVersionOneReencodesWithoutIt) {
    auto base = editable(v1->der);
    const Bytes tbs = encoded(base->tbsCertificate);
    const Bytes withVersion = tlv(0x30, concat({fromHex("a003020100"), contentOf(tbs)}));
    TBSCertificate target;
    ASSERT_EQ(readInto(target, withVersion, 0), static_cast<int>(withVersion.size()));
    EXPECT_EQ(encoded(target), tbs);
}

TEST_F(CertificateTest, UniqueIdentifiersWrittenUnderTheirTags) {
    auto cert = editable(rsa->der);
    TBSCertificate &tbs = cert->tbsCertificate;
    const Bytes issuerId = fromHex("0102030405");
    const Bytes subjectId = fromHex("a1a2a3");
    ASSERT_EQ(tbs.issuerUniqueID.setBits(issuerId.data(), 5, 0), 1);
    ASSERT_EQ(tbs.subjectUniqueID.setBits(subjectId.data(), 3, 0), 1);
    // The presence flags are separate from the bit strings: both must be set for an identifier to
    // be written, as reading sets them for one that is found.
    tbs.issuerUniqueIDPresent = true;
    tbs.subjectUniqueIDPresent = true;
    resign(*cert, rsaKey);
    const Bytes der = encoded(*cert);
    const Bytes tbsDer = encoded(tbs);
    const Bytes ids = concat({fromHex("8106000102030405"), fromHex("820400a1a2a3")});
    const Bytes extensions = encoded(tbs.extensions);
    // The identifiers follow the key and precede the extensions.
    const Bytes tail(tbsDer.end() - static_cast<long>(ids.size() + extensions.size()), tbsDer.end());
    EXPECT_EQ(tail, concat({ids, extensions}));

    writeFile(dir->file("uid.der"), der);
    const std::string text =
        runChecked({"openssl", "x509", "-inform", "DER", "-in", dir->file("uid.der").string(), "-noout", "-text"});
    EXPECT_NE(text.find("Issuer Unique ID"), std::string::npos);
    EXPECT_NE(text.find("Subject Unique ID"), std::string::npos);
    writeFile(dir->file("uid.pem"), derToPem(der, "CERTIFICATE"));
    // The certificate is self-signed and serves as its own issuer. This holds only because
    // resign() ran after the identifiers were added.
    EXPECT_TRUE(opensslVerifies(dir->file("uid.pem"), dir->file("uid.pem")));

    SignedCertificate back;
    ASSERT_EQ(readInto(back, der, 0), static_cast<int>(der.size()));
    EXPECT_TRUE(back.tbsCertificate.issuerUniqueIDPresent);
    EXPECT_TRUE(back.tbsCertificate.subjectUniqueIDPresent);
    EXPECT_TRUE(back.tbsCertificate.issuerUniqueID.equals(tbs.issuerUniqueID));
}

// BER: non-minimal lengths in the TBS and a signature over those octets.
TEST_F(CertificateTest, BerCertificateIsKeptAsReceived) {
    auto base = editable(rsa->der);
    TBSCertificate &tbs = base->tbsCertificate;
    const Bytes serial = contentOf(encoded(tbs.serialNumber));
    // The length uses the long form 81 although the serial number is short enough for one octet,
    // which BER permits and DER does not. The TBS header below does the same with three length
    // octets, the first of them zero.
    Bytes berSerial{0x02, 0x81, static_cast<std::uint8_t>(serial.size())};
    berSerial.insert(berSerial.end(), serial.begin(), serial.end());
    const Bytes rest = concat({encoded(tbs.signature), encoded(tbs.issuer), encoded(tbs.validity), encoded(tbs.subject),
                               encoded(tbs.subjectPublicKeyInfo), encoded(tbs.extensions)});
    const Bytes body = concat({encoded(tbs.version), berSerial, rest});
    Bytes berTbs{0x30, 0x83, 0x00, static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size())};
    berTbs.insert(berTbs.end(), body.begin(), body.end());
    const Bytes signature = opensslSign(rsaKey, "SHA256", berTbs);
    // The signature is made over the BER octets, and its BIT STRING starts with 0 for no unused
    // bits.
    const Bytes ber =
        tlv(0x30, concat({berTbs, encoded(base->signatureAlgorithm), tlv(0x03, concat({{0}, signature}))}));

    SignedCertificate cert;
    ASSERT_EQ(readInto(cert, ber, 0), static_cast<int>(ber.size()));
    EXPECT_EQ(encoded(cert), ber);
    std::vector<std::uint8_t> hash;
    cert.getSignedPart().digest(3, hash);
    EXPECT_EQ(hash, digest("SHA256", berTbs));
    EXPECT_EQ(cert.signedDataDigest(0, false), berTbs);
    // Verification succeeds because it works on the received octets; the copy below must carry
    // them too, or its digest would be that of the DER form.
    EXPECT_EQ(cert.verifySignature(cert.tbsCertificate.subjectPublicKeyInfo), 1);

    SignedCertificate copy;
    copy = cert;
    copy.getSignedPart().digest(3, hash);
    EXPECT_EQ(hash, digest("SHA256", berTbs));
    EXPECT_TRUE(copy == cert);

    // Read without keeping, the same certificate is DER and no longer equal.
    auto plain = editable(ber);
    EXPECT_NE(encoded(*plain), ber);
    EXPECT_FALSE(*plain == cert);
    // Encoding from the members gives minimal lengths, so the signed octets are no longer those
    // the signature was made over, and verification returns -3.
    EXPECT_EQ(plain->verifySignature(plain->tbsCertificate.subjectPublicKeyInfo), -3);
}

TEST_F(CertificateTest, AltSignatureDataLeavesOutTheValueAndTheSignature) {
    auto cert = editable(rsa->der);
    addExtension(cert->tbsCertificate, oids::altSignatureAlgorithm, encoded(cert->signatureAlgorithm));
    resign(*cert, rsaKey);
    // The expected data is a SEQUENCE of the TBS and the signature algorithm, without the outer
    // signature. It is taken before the value extension is added and must stay the same
    // afterwards.
    const Bytes withoutValue = tlv(0x30, concat({encoded(cert->tbsCertificate), encoded(cert->signatureAlgorithm)}));
    EXPECT_EQ(cert->getAltSignatureData(), withoutValue);

    addExtension(cert->tbsCertificate, oids::altSignatureValue, fromHex("030300abcd"));
    resign(*cert, rsaKey);
    const Bytes der = encoded(*cert);
    SignedCertificate kept;
    ASSERT_EQ(readInto(kept, der, 0), static_cast<int>(der.size()));
    // Works on a read-only certificate as well: the value extension is left out of the result,
    // while the certificate afterwards still encodes to exactly what was read.
    EXPECT_EQ(kept.getAltSignatureData(), withoutValue);
    EXPECT_FALSE(kept.signatureOmitted);
    EXPECT_EQ(encoded(kept), der);
}

TEST(ExtensionTest, CriticalFlagOnReadAndWrite) {
    struct Case {
        const char *name;
        const char *input;
        int result;  // > 0 read
        bool critical;
        // A FALSE written out is dropped as the default value, which shortens the element from 14
        // to 11 octets. Unusual tags on critical or the value are written back as they were read.
        const char *reencoded;
    } cases[] = {
        {"critical TRUE", "300c0603551d130101ff04023000", 14, true, "300c0603551d130101ff04023000"},
        {"explicit FALSE dropped", "300c0603551d1301010004023000", 14, false, "30090603551d1304023000"},
        {"no critical", "30090603551d1304023000", 11, false, "30090603551d1304023000"},
        {"value under another tag", "30090603551d1344023000", 11, false, "30090603551d1344023000"},
        {"critical under another tag", "300c0603551d138101ff04023000", 14, true, "300c0603551d138101ff04023000"},
        {"critical without value", "30080603551d130101ff", 0, false, nullptr},
        {"trailing element", "300b0603551d13040230000500", 0, false, nullptr},
        {"identifier only", "30050603551d13", 0, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes der = fromHex(c.input);
        Extension extension;
        const int r = readInto(extension, der, 0);
        if (c.result <= 0) {
            EXPECT_LE(r, 0);
            continue;
        }
        ASSERT_EQ(r, c.result);
        EXPECT_EQ(extension.critical.notEquals(0), c.critical);
        EXPECT_EQ(toHex(encoded(extension)), c.reencoded);
        EXPECT_EQ(extension.extnID, oids::basicConstraints);
        // Copies write the same octets.
        Extension copied(extension);
        EXPECT_EQ(toHex(encoded(copied)), c.reencoded);
        Extension assigned;
        assigned = extension;
        EXPECT_EQ(toHex(encoded(assigned)), c.reencoded);
        // Read again keeping the encoding: written as received.
        Extension kept;
        ASSERT_EQ(readInto(kept, der, ASN_FLAG_CONST | ASN_FLAG_COPY), c.result);
        EXPECT_EQ(encoded(kept), der);
        // An object that kept an encoding reads plain input again.
        ASSERT_EQ(readInto(kept, fromHex(c.reencoded), 0), static_cast<int>(fromHex(c.reencoded).size()));
        EXPECT_EQ(toHex(encoded(kept)), c.reencoded);
    }
}

TEST_F(CertificateTest, FindingExtensions) {
    SignedCertificate cert;
    ASSERT_GT(readInto(cert, rsa->der, 0), 0);
    Extensions &list = cert.tbsCertificate.extensions.inner;
    Extension *basic = list.findByOidText("2.5.29.19");
    ASSERT_NE(basic, nullptr);
    EXPECT_EQ(basic->extnID, oids::basicConstraints);
    EXPECT_TRUE(basic->critical.notEquals(0));
    EXPECT_EQ(list.findByOidText("2.5.29.14"), findExtensionByOid(list, oids::subjectKeyIdentifier));
    // Without this check the comparison above would also hold if both searches returned null.
    EXPECT_NE(list.findByOidText("2.5.29.14"), nullptr);
    EXPECT_EQ(list.findByOidText("2.5.29.15"), nullptr);
    // Text that is no OID, empty text and a null pointer all count as not found, like a valid OID
    // that the certificate lacks.
    EXPECT_EQ(list.findByOidText("not an identifier"), nullptr);
    EXPECT_EQ(list.findByOidText(""), nullptr);
    EXPECT_EQ(list.findByOidText(nullptr), nullptr);
}

TEST_F(CertificateTest, ValidityBoundsAreInclusive) {
    SignedCertificate cert;
    ASSERT_GT(readInto(cert, rsa->der, 0), 0);
    TBSCertificate &tbs = cert.tbsCertificate;
    const std::int64_t notBefore = tbs.validity.notBefore.toTimeT(true);
    const std::int64_t notAfter = tbs.validity.notAfter.toTimeT(true);
    ASSERT_EQ(notAfter - notBefore, 30 * 86400);
    struct Case {
        std::int64_t at;
        int expected;
    } cases[] = {{notBefore - 1, -1}, {notBefore, 0}, {notBefore + 86400, 0}, {notAfter, 0}, {notAfter + 1, 1}};
    // The result is -1 before the period, 0 within it and 1 after it. Both bounds are tested one
    // second apart: notAfter itself gives 0, notAfter + 1 gives 1.
    for (const Case &c : cases) {
        X509time t;
        t.setSeconds(c.at, true);
        EXPECT_EQ(tbs.checkValidity(t), c.expected) << c.at - notBefore;
    }
}

TEST_F(CertificateTest, CaFlagFromBasicConstraints) {
    struct Case {
        const char *name;
        const char *value;  // null: no basicConstraints
        bool ca;
    } cases[] = {
        {"cA TRUE", "30030101ff", true},
        {"cA TRUE with path length", "30060101ff020100", true},
        {"cA absent", "3000", false},
        {"cA FALSE explicit", "3003010100", false},
        {"value not a SEQUENCE", "0500", false},
        {"no basicConstraints", nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto cert = editable(rsa->der);
        Extensions &list = cert->tbsCertificate.extensions.inner;
        // The certificate from OpenSSL already holds a basicConstraints with cA TRUE, which must
        // go before the chosen value is added. The unrelated extension keeps the list from being
        // empty in the last case.
        list.Clear();
        addExtension(cert->tbsCertificate, oids::subjectKeyIdentifier, fromHex("04020102"));
        if (c.value) addExtension(cert->tbsCertificate, oids::basicConstraints, fromHex(c.value), false);
        EXPECT_EQ(cert->isCA(), c.ca);
    }
}

TEST_F(CertificateTest, EqualityComparesSignatureAlgorithmAndTbs) {
    auto a = editable(rsa->der);
    auto b = editable(rsa->der);
    EXPECT_TRUE(*a == *b);
    // Absent against NULL parameters.
    ASSERT_TRUE(b->signatureAlgorithm.set(oids::sha256WithRSAEncryption, nullptr));
    EXPECT_FALSE(*a == *b);
    b = editable(rsa->der);
    // Points at the last octet of the signature: 2048 bits / 8 - 1 gives index 255. Changing one
    // bit there must be enough, and b is read afresh before the next change so that each
    // difference is tested alone.
    std::uint8_t *last = b->signatureValue.octets() + (b->signatureValue.bitCount() / 8 - 1);
    *last ^= 1;
    EXPECT_FALSE(*a == *b);
    b = editable(rsa->der);
    b->tbsCertificate.serialNumber.setUint64(4661);
    EXPECT_FALSE(*a == *b);
    SignedCertificate kept;
    ASSERT_GT(readInto(kept, rsa->der, 0), 0);
    // A kept and an unkept certificate are equal here because the input was DER, so encoding from
    // the members gives the same octets; with BER input they differ.
    EXPECT_TRUE(kept == *a);
}

}  // namespace
