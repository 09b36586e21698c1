/*
 * Tests reading, writing, copying and signature checking of X.509 revocation lists, with OpenSSL
 * as the independent judge. Input comes from two sources: files under the test data directory, and
 * encodings assembled from small DER pieces, which the negative and reordering cases need. A
 * typical test reads octets into a list object, inspects its fields, then encodes it again and
 * compares octet by octet. Read results follow one convention throughout: a positive count of
 * octets consumed, or zero when the input does not match. The read flags decide whether the
 * received octets are kept, and signatures are checked over those kept octets, so many tests
 * compare a kept and an unkept reading.
 */
#include "libx509/crl.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cctype>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libasn/tests/asntest.h"
#include "libutils/src/file.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using asntest::Bytes;
using asntest::encoded;
using asntest::fromHex;
using asntest::concat;
using asntest::tlv;
using asntest::toHex;
using orvalis::test::TempDir;

// Read flags that keep no encoding (non-zero, so not replaced by the default).
constexpr std::uint8_t kUnkept = ASN_FLAG_CONTEXT;

std::string dataPath(const std::string &name) { return std::string(TEST_DATA_DIR) + "/crls/" + name; }
Bytes dataFile(const std::string &name) { return asntest::readFile(dataPath(name)); }

// ---------------------------------------------------------------- DER building



Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The encoded version number is one less than the version's name: INTEGER 1 means version 2, and
// INTEGER 0 means version 1.
const Bytes kVersion2 = fromHex("020101");
const Bytes kRsaSha256 = fromHex("300d06092a864886f70d01010b0500");
// Unlike the RSA identifier, which carries a NULL after its OID, this one ends at the OID with no
// parameters field.
const Bytes kEcdsaSha256 = fromHex("300a06082a8648ce3d040302");
// A name with one relative distinguished name: common name "ca" as a UTF8String.
const Bytes kIssuer = fromHex("300d310b300906035504030c026361");
// Tag 0x17 is UTCTime with a two-digit year. kFarUpdate uses tag 0x18, GeneralizedTime, because
// 2051 lies past 2049, the last year UTCTime can express in X.509.
const Bytes kThisUpdate = tlv(0x17, text("251201000000Z"));
const Bytes kNextUpdate = tlv(0x17, text("260101000000Z"));
const Bytes kFarUpdate = tlv(0x18, text("20510101000000Z"));
// CRL number 5.
const Bytes kCrlNumber = fromHex("300a0603551d140403020105");
// The extensions field is explicitly tagged: [0] (0xA0) wraps a complete SEQUENCE, which in turn
// holds the single extension.
const Bytes kExtensions = tlv(0xA0, tlv(0x30, kCrlNumber));

// Builds one revoked entry. The serial's length octet is fixed at 1, so only one-octet serials can
// be made, and they must stay below 0x80 to be read as positive INTEGERs. With the default empty
// `extensions` nothing is added after the date, which is how an absent optional field is encoded.
Bytes entry(std::uint8_t serial, const Bytes &date, const Bytes &extensions = {}) {
    return tlv(0x30, concat({fromHex("0201"), Bytes{serial}, date, extensions}));
}

const Bytes kRevoked = tlv(0x30, concat({entry(1, kThisUpdate), entry(2, kThisUpdate)}));

// Builds a to-be-signed part whose mandatory fields are fixed and whose optional ones follow in
// the order given. Neither order nor repetition is checked here, so the structure tests can pass
// swapped or doubled elements and see what the reader does with them.
Bytes tbs(std::initializer_list<Bytes> optional, const Bytes &version = kVersion2,
          const Bytes &algorithm = kRsaSha256) {
    Bytes body = concat({version, algorithm, kIssuer, kThisUpdate});
    for (const Bytes &p : optional) body.insert(body.end(), p.begin(), p.end());
    return tlv(0x30, body);
}

// Wraps a to-be-signed part, the outer algorithm and a signature into a complete list. The octets
// of `tbsEncoding` are inserted untouched, so a non-DER encoding survives into the result.
Bytes signedList(const Bytes &tbsEncoding, const Bytes &algorithm, const Bytes &signature) {
    // A BIT STRING's first content octet counts the unused bits at its end. A signature is whole
    // octets, so the count is 0; signatureOctets skips the same octet when reading back.
    Bytes bits{0};
    bits.insert(bits.end(), signature.begin(), signature.end());
    return tlv(0x30, concat({tbsEncoding, algorithm, tlv(0x03, bits)}));
}

// ---------------------------------------------------------------- OpenSSL side

struct X509CrlFree {
    void operator()(X509_CRL *p) const { X509_CRL_free(p); }
};
struct X509Free {
    void operator()(X509 *p) const { X509_free(p); }
};
struct PkeyFree {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
using CrlPtr = std::unique_ptr<X509_CRL, X509CrlFree>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

CrlPtr opensslCrl(const Bytes &der) {
    // d2i_X509_CRL advances the pointer it is given past the octets it parsed, so it gets a local
    // copy. It returns null on failure, which the caller has to test for.
    const unsigned char *p = der.data();
    return CrlPtr(d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size())));
}

// Returns the public key of a PEM certificate, or null if the certificate cannot be parsed.
// X509_get_pubkey hands out its own reference, so the key stays valid after `cert` is released at
// the end of this function.
PkeyPtr issuerKey(const std::string &issuerPem) {
    const Bytes pem = dataFile(issuerPem);
    // A memory BIO reads straight from the given buffer without copying it, so `pem` has to live
    // until BIO_free. The BIO is freed before the null test on `cert`, so both ways out release
    // it.
    BIO *bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    std::unique_ptr<X509, X509Free> cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    if (!cert) return nullptr;
    return PkeyPtr(X509_get_pubkey(cert.get()));
}

// SHA-256 signature check by OpenSSL over `message`.
bool opensslVerifies(EVP_PKEY *key, const Bytes &message, const Bytes &signature) {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // EVP_DigestVerify returns 1 for a match and 0 or a negative value otherwise, so comparing
    // with 1 keeps errors from counting as success. The context is freed on both outcomes.
    bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
              EVP_DigestVerify(ctx, signature.data(), signature.size(), message.data(), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

// Signs `message` with SHA-256 and returns the signature, or an empty vector if any step fails.
Bytes opensslSign(EVP_PKEY *key, const Bytes &message) {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    std::size_t n = 0;
    Bytes sig;
    // The first EVP_DigestSign call has a null output buffer and just reports the largest possible
    // size in `n`.
    if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestSign(ctx, nullptr, &n, message.data(), message.size()) == 1) {
        sig.resize(n);
        // The second call stores the real length in `n`. An ECDSA signature is DER with two
        // variable-length INTEGERs and can be shorter than the maximum, so the buffer is trimmed
        // again; otherwise trailing zero octets would become part of the signature.
        if (EVP_DigestSign(ctx, sig.data(), &n, message.data(), message.size()) == 1) sig.resize(n);
        else sig.clear();
    }
    EVP_MD_CTX_free(ctx);
    return sig;
}

// `openssl crl -verify` on a DER list.
bool opensslCliVerifies(const Bytes &der, const std::string &issuerPem) {
    TempDir dir;
    asntest::writeFile(dir.file("crl.der"), der);
    const auto r = orvalis::test::runCommand({"openssl", "crl", "-inform", "DER", "-in", dir.file("crl.der"),
                                               "-CAfile", dataPath(issuerPem), "-noout", "-verify"});
    // The verdict is taken from the printed text, searched for on both output streams, so it
    // depends neither on the exit status nor on which stream the tool writes to.
    return r.err.find("verify OK") != std::string::npos || r.out.find("verify OK") != std::string::npos;
}

// ---------------------------------------------------------------- our side

Bytes signatureOctets(SignedCertRevList &crl) {
    // Returns the signature without the leading unused-bits octet, ready for OpenSSL. The length
    // test matters for an empty BIT STRING: without it the range would start one octet past its
    // own end.
    ASNbitstr &bits = crl.getSignatureValue();
    if (bits.length < 1) return {};
    return Bytes(bits.octets() + 1, bits.octets() + bits.length);
}

std::string serialHex(ASNinteger &serial) {
    std::string hex;
    serial.getHex(hex, true);
    return hex;
}

// Collects the entries in list order. The pointers refer to objects still held by `crl`, so they
// are usable only while that list lives and its entries are not cleared or read again.
std::vector<CRLentry *> entriesOf(SignedCertRevList &crl) {
    std::vector<CRLentry *> entries;
    RevokedCertificates &list = crl.tbsCertList.revokedCertificates;
    for (ListPosition pos = list.GetHeadPosition(); pos;) entries.push_back(list.GetNext(pos));
    return entries;
}

// Identifier, critical flag and value octets of each extension, ours and
// OpenSSL's, in order.

std::vector<std::string> describe(Extensions &extensions) {
    std::vector<std::string> out;
    for (ListPosition pos = extensions.GetHeadPosition(); pos;) {
        Extension *e = extensions.GetNext(pos);
        std::string oid;
        e->extnID.toText(oid);
        out.push_back(oid + (e->critical.notEquals(0) ? " critical " : " ") +
                      toHex(e->extnValue.valueData(), static_cast<std::size_t>(e->extnValue.length)));
    }
    return out;
}

std::vector<std::string> describe(int count, const std::function<X509_EXTENSION *(int)> &extensionAt) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        X509_EXTENSION *e = extensionAt(i);
        char oid[80];
        // The last argument asks for the dotted number even when OpenSSL knows a name for the
        // identifier; a name such as "X509v3 CRL Number" would not match the text from our side.
        OBJ_obj2txt(oid, sizeof oid, X509_EXTENSION_get_object(e), 1);
        const ASN1_OCTET_STRING *value = X509_EXTENSION_get_data(e);
        out.push_back(std::string(oid) + (X509_EXTENSION_get_critical(e) ? " critical " : " ") +
                      toHex(ASN1_STRING_get0_data(value), static_cast<std::size_t>(ASN1_STRING_length(value))));
    }
    return out;
}

std::string upper(std::string s) {
    // The cast to unsigned char is required: std::toupper is undefined for negative values other
    // than EOF, and plain char may be signed.
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// ---------------------------------------------------------------- lists made by openssl ca

struct MadeList {
    const char *file;
    const char *issuer;
    // The encoded number as it stands in the list, so 1 for a version 2 list and 0 for rsa-v1.crl,
    // where the field is absent.
    std::uint64_t version;
    bool nextUpdateGeneralized;
};

const MadeList kMadeLists[] = {
    {"rsa-full.crl", "rsa-ca-issuer.pem", 1, false},     {"rsa-v1.crl", "rsa-ca-issuer.pem", 0, false},
    {"rsa-far-future.crl", "rsa-ca-issuer.pem", 1, true}, {"ec-delta.crl", "ec-ca-issuer.pem", 1, false},
    {"ec-empty.crl", "ec-ca-issuer.pem", 1, false},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the file name for a
// failing parameter instead of a dump of the struct's bytes.
void PrintTo(const MadeList &made, std::ostream *os) { *os << made.file; }

class MadeListTest : public ::testing::TestWithParam<MadeList> {};

// Read with the default flags, every field agrees with OpenSSL's reading, the
// entries are all there to walk, and the list is written back as received.
TEST_P(MadeListTest, ReadsAsOpenSslAndWritesBackAsReceived) {
    const MadeList &made = GetParam();
    const Bytes der = dataFile(made.file);
    CrlPtr theirs = opensslCrl(der);
    ASSERT_TRUE(theirs);

    SignedCertRevList crl;
    // Flags of 0 select the default reading. The CONST flag checked next shows that this default
    // keeps the received encoding.
    ASSERT_EQ(crl.readFrom(der, 0), static_cast<int>(der.size()));
    EXPECT_TRUE(crl.flags & ASN_FLAG_CONST);
    EXPECT_EQ(encoded(crl), der);

    TBSCertRevList &tbs = crl.tbsCertList;
    EXPECT_EQ(tbs.version.toUint64(), made.version);
    EXPECT_EQ(static_cast<long>(tbs.version.toUint64()), X509_CRL_get_version(theirs.get()));
    EXPECT_TRUE(tbs.nextUpdatePresent);
    EXPECT_EQ(tbs.nextUpdate.isGeneralized(), made.nextUpdateGeneralized ? 1 : 0);
    EXPECT_EQ(tbs.thisUpdate.isGeneralized(), 0);
    EXPECT_EQ(describe(tbs.crlExtensions.inner),
              describe(X509_CRL_get_ext_count(theirs.get()), [&](int i) { return X509_CRL_get_ext(theirs.get(), i); }));

    // OpenSSL returns null here when the list has no revoked-certificates field, hence the count
    // of 0. The stack belongs to `theirs` and is not freed.
    STACK_OF(X509_REVOKED) *revoked = X509_CRL_get_REVOKED(theirs.get());
    const int count = revoked ? sk_X509_REVOKED_num(revoked) : 0;
    // ec-empty.crl leaves the whole field out rather than carrying an empty SEQUENCE, so presence
    // and a non-zero count coincide for these files.
    EXPECT_EQ(tbs.revokedCertificatesPresent, count > 0);
    const std::vector<CRLentry *> entries = entriesOf(crl);
    const std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)> epoch(ASN1_TIME_set(nullptr, 0), ASN1_TIME_free);
    // This has to stop the test on a mismatch, because the loop indexes `entries` with OpenSSL's
    // count.
    ASSERT_EQ(static_cast<int>(entries.size()), count);
    for (int i = 0; i < count; ++i) {
        const X509_REVOKED *r = sk_X509_REVOKED_value(revoked, i);
        // Serials are compared as hexadecimal text because they may exceed 64 bits. The BIGNUM and
        // the string are newly allocated and must be freed on each pass, while the serial obtained
        // through the get0 function stays owned by the list.
        BIGNUM *bn = ASN1_INTEGER_to_BN(X509_REVOKED_get0_serialNumber(r), nullptr);
        char *hex = BN_bn2hex(bn);
        EXPECT_EQ(upper(serialHex(entries[i]->userCertificate)), hex) << "entry " << i;
        OPENSSL_free(hex);
        BN_free(bn);
        EXPECT_EQ(describe(entries[i]->crlEntryExtensions),
                  describe(X509_REVOKED_get_ext_count(r), [&](int k) { return X509_REVOKED_get_ext(r, k); }))
            << "entry " << i;
        int day = 0;
        int seconds = 0;
        ASSERT_EQ(ASN1_TIME_diff(&day, &seconds, epoch.get(), X509_REVOKED_get0_revocationDate(r)), 1);
        // OpenSSL gives the distance from the epoch as days plus seconds: 2025-12-01 00:00 UTC is
        // 20423 days and 0 seconds, so 20423 * 86400 = 1764547200. The day count is widened first
        // because the product no longer fits a 32-bit int from day 24856, in January 2038.
        EXPECT_EQ(entries[i]->revocationDate.toTimeT(false), std::int64_t(day) * 86400 + seconds) << "entry " << i;
    }
}

// Our verdict over the kept to-be-signed octets agrees with `openssl crl
// -verify`, for the list as made and with one octet of it changed.
TEST_P(MadeListTest, SignatureVerdictMatchesOpenSsl) {
    const MadeList &made = GetParam();
    const Bytes der = dataFile(made.file);
    PkeyPtr key = issuerKey(made.issuer);
    ASSERT_TRUE(key);

    // The issuer name changed by one letter ("-ca" to "-cb").
    Bytes tampered = der;
    const std::string all(der.begin(), der.end());
    const std::size_t at = all.find("-ca");
    ASSERT_NE(at, std::string::npos);
    // `at` points at the hyphen, so `at + 2` is the letter "a". Replacing one octet by another
    // leaves the DER lengths intact: the changed list still reads, and the signature check is what
    // must reject it.
    tampered[at + 2] = 'b';

    SignedCertificate issuer;
    ASSERT_GT(issuer.readFrom(dataFile(made.issuer), 0), 0);

    // The cast gives both elements of the braced list the same type, since `der` is const and
    // `tampered` is not. Pointers rather than copies let `asMade` be decided by address.
    for (const Bytes *input : {&der, static_cast<const Bytes *>(&tampered)}) {
        const bool asMade = input == &der;
        SignedCertRevList crl;
        ASSERT_GT(crl.readFrom(*input, 0), 0);
        // OpenSSL's check of our to-be-signed octets, then our own check.
        const bool kept = opensslVerifies(key.get(), encoded(crl.getSignedPart()), signatureOctets(crl));
        EXPECT_EQ(kept, opensslCliVerifies(*input, made.issuer)) << (asMade ? "as made" : "tampered");
        // Agreement with OpenSSL alone would also hold if both sides failed on the genuine list,
        // so the expected verdict is pinned as well.
        EXPECT_EQ(kept, asMade);
        // A verification result of 1 means the signature matches; -3 is the result for a
        // well-formed signature that does not.
        EXPECT_EQ(crl.verifySignature(issuer.tbsCertificate.subjectPublicKeyInfo), asMade ? 1 : -3);
        // Without an alternative key at the issuer only the primary signature counts.
        EXPECT_EQ(crl.verifyAltSignature(issuer), asMade ? 1 : -3);
    }
}

INSTANTIATE_TEST_SUITE_P(Crl, MadeListTest, ::testing::ValuesIn(kMadeLists),
                         [](const auto &info) {
                             std::string name = info.param.file;
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so "rsa-full.crl" becomes "rsa_full_crl".
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// ---------------------------------------------------------------- kept encoding

// A list whose to-be-signed part is BER (non-minimal lengths) keeps those
// octets: the signature made over them verifies over getSignedPart, a copy
// keeps them, and only a re-encoding to DER changes them.
TEST(CrlKeptEncoding, BerToBeSignedOctetsAreWhatIsChecked) {
    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    ASSERT_TRUE(key);
    const Bytes derTbs = tbs({kNextUpdate, kRevoked, kExtensions});
    // A second octet below 0x80 means the length is in short form, so the header is exactly two
    // octets. The next steps rely on this when they skip two octets and store the length in one.
    ASSERT_LT(derTbs[1], 0x80);
    // Rewrites the header in long form with a padded length. Here the content is 121 octets, so 30
    // 79 becomes 30 82 00 79 and the encoding grows from 123 to 125 octets with the same content.
    // DER demands the shortest form; BER allows this one.
    Bytes berTbs = {0x30, 0x82, 0x00, static_cast<std::uint8_t>(derTbs.size() - 2)};
    berTbs.insert(berTbs.end(), derTbs.begin() + 2, derTbs.end());
    // The signature is made over the BER octets, so it can be verified only if exactly those
    // octets are reproduced.
    const Bytes list = signedList(berTbs, kEcdsaSha256, opensslSign(key.get(), berTbs));

    SignedCertRevList crl;
    ASSERT_EQ(crl.readFrom(list, 0), static_cast<int>(list.size()));
    EXPECT_EQ(encoded(crl), list);
    EXPECT_EQ(encoded(crl.getSignedPart()), berTbs);
    EXPECT_EQ(crl.signedDataDigest(3, false), orvalis::test::digest("SHA256", berTbs));
    EXPECT_TRUE(opensslVerifies(key.get(), encoded(crl.getSignedPart()), signatureOctets(crl)));
    EXPECT_EQ(crl.tbsCertList.revokedCertificates.GetCount(), 2);

    SignedCertRevList copy;
    copy = crl;
    EXPECT_TRUE(copy.flags & ASN_FLAG_CONST);
    EXPECT_EQ(encoded(copy.getSignedPart()), berTbs);
    EXPECT_EQ(copy.tbsCertList.revokedCertificates.GetCount(), 2);

    SignedCertRevList unkept;
    // Without the kept encoding the signed part is built again from its fields. That yields the
    // short DER header, two octets less than what was signed, so a correct signature no longer
    // verifies.
    ASSERT_EQ(unkept.readFrom(list, kUnkept), static_cast<int>(list.size()));
    EXPECT_EQ(encoded(unkept.getSignedPart()), derTbs);
    EXPECT_FALSE(opensslVerifies(key.get(), encoded(unkept.getSignedPart()), signatureOctets(unkept)));
}

// The entries of a list that keeps its encoding are decoded all the same:
// a revocation check walking them never sees an empty list.
TEST(CrlKeptEncoding, EntriesOfAKeptListCanBeWalked) {
    const Bytes der = dataFile("rsa-full.crl");
    // Runs once with the default flags and once with CONST and COPY given explicitly, as both
    // readings keep the encoding and could otherwise skip decoding the entries.
    for (std::uint8_t readFlags : {std::uint8_t(0), std::uint8_t(ASN_FLAG_CONST | ASN_FLAG_COPY)}) {
        SignedCertRevList crl;
        ASSERT_GT(crl.readFrom(der, readFlags), 0);
        std::vector<std::string> serials;
        for (CRLentry *e : entriesOf(crl)) serials.push_back(serialHex(e->userCertificate));
        // The last serial is 16 octets long, so it also shows that serials are not cut to a
        // machine integer.
        EXPECT_EQ(serials, (std::vector<std::string>{"1001", "1002", "1004", "0A1B2C3D4E5F60718293A4B5C6D7E8F9"}));
    }

    // The list itself read in place keeps its octets and still has its entries.
    RevokedCertificates list;
    ASSERT_EQ(list.readFrom(kRevoked, ASN_FLAG_CONST), static_cast<int>(kRevoked.size()));
    EXPECT_TRUE(list.flags & ASN_FLAG_CONST);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(serialHex(list.GetTail()->userCertificate), "02");
    EXPECT_EQ(encoded(list), kRevoked);
}

// ---------------------------------------------------------------- PEM

TEST(CrlPem, ReadsTheFirstBlockAfterAnyTextAndStopsAtItsEnd) {
    const Bytes der = dataFile("rsa-full.crl");
    Bytes pem = text("Issuer: rsa-ca\nsome words before the block\n");
    const Bytes block = dataFile("rsa-full.pem");
    pem.insert(pem.end(), block.begin(), block.end());
    const std::string all(pem.begin(), pem.end());
    // The expected stopping point is just behind the closing dashes, before the line break that
    // follows them. The assertion after it makes sure that something does follow; otherwise
    // stopping early and reading to the end of input would look the same.
    const std::size_t end = all.find("-----END X509 CRL-----") + std::string("-----END X509 CRL-----").size();
    ASSERT_LT(end, pem.size());

    MemFile in(pem.data(), static_cast<int>(pem.size()), false);
    SignedCertRevList crl;
    // The count includes the text before the block, since it is measured from where reading began,
    // not from the BEGIN marker.
    EXPECT_EQ(crl.read(in), static_cast<int>(end));
    EXPECT_EQ(in.Tell(), static_cast<int>(end));
    // Read from text, the list keeps no encoding; its DER is the original's.
    EXPECT_FALSE(crl.flags & ASN_FLAG_CONST);
    EXPECT_EQ(encoded(crl), der);
    EXPECT_EQ(crl.tbsCertList.revokedCertificates.GetCount(), 4);
}

// A DER list, then a PEM list, read one after the other from a disk file:
// each read ends where its list ends.
TEST(CrlPem, ListsFollowingEachOtherInAFile) {
    const Bytes der = dataFile("ec-delta.crl");
    const Bytes pem = dataFile("ec-empty.pem");
    TempDir dir;
    asntest::writeFile(dir.file("lists"), concat({der, pem}));
    File file;
    ASSERT_EQ(file.Open(dir.file("lists").c_str(), "rb"), 0);

    SignedCertRevList first;
    // The first read may not leave the file position beyond the DER list, even if it looked ahead
    // to find the format; the second read continues from that position.
    ASSERT_EQ(first.read(file), static_cast<int>(der.size()));
    EXPECT_TRUE(first.flags & ASN_FLAG_CONST);
    EXPECT_EQ(encoded(first), der);
    EXPECT_EQ(first.tbsCertList.revokedCertificates.GetCount(), 4);

    SignedCertRevList second;
    const std::string text(pem.begin(), pem.end());
    // The last run of dashes closes the END marker, so adding 5 gives the length of the block
    // without its trailing line break.
    const int pemLength = static_cast<int>(text.rfind("-----") + 5);
    ASSERT_EQ(second.read(file), pemLength);
    EXPECT_EQ(file.Tell(), static_cast<int>(der.size()) + pemLength);
    EXPECT_EQ(encoded(second), dataFile("ec-empty.crl"));
    EXPECT_FALSE(second.tbsCertList.revokedCertificatesPresent);
}

TEST(CrlPem, TextWithoutAWholeBlockIsNoMatch) {
    const Bytes pem = dataFile("ec-empty.pem");
    const std::string block(pem.begin(), pem.end());
    // Keeps the BEGIN line and the base64 lines but cuts before the END marker.
    const std::string body = block.substr(0, block.find("-----END"));
    const struct {
        const char *name;
        std::string input;
    } cases[] = {
        {"no end marker", body},
        {"no begin marker", block.substr(block.find('\n') + 1)},
        {"certificate markers", "-----BEGIN CERTIFICATE-----\nMAA=\n-----END CERTIFICATE-----\n"},
        {"body not a list", "-----BEGIN X509 CRL-----\nMAMCAQE=\n-----END X509 CRL-----\n"},
        {"empty body", "-----BEGIN X509 CRL----------END X509 CRL-----"},
        {"bad base64", "-----BEGIN X509 CRL-----\n!!!!\n-----END X509 CRL-----\n"},
    };
    for (const auto &c : cases) {
        SignedCertRevList crl;
        Bytes input(c.input.begin(), c.input.end());
        // The result is exactly 0, no match, even where the markers are right and the fault lies
        // in the base64 or in what it decodes to.
        EXPECT_EQ(crl.readFrom(input, 0), 0) << c.name;
    }
}

// ---------------------------------------------------------------- structure of TBSCertList

struct TbsCase {
    const char *name;
    Bytes input;
    // Empty: refused (no match); else the DER written after reading.
    Bytes written;
};

// Optional elements may arrive in any order, but writing puts them in the standard one:
// nextUpdate, entries, extensions. Each may occur once, and extensions are refused unless the
// version says 2, whether version 1 is implied by absence or written as an explicit 0.
TEST(CrlTbsStructure, OptionalElementsOrderAndVersionRules) {
    const Bytes v1Tbs = tlv(0x30, concat({kRsaSha256, kIssuer, kThisUpdate, kNextUpdate, kRevoked}));
    const Bytes inOrder = tbs({kNextUpdate, kRevoked, kExtensions});
    // The same content as kExtensions under tag 0x80 instead of 0xA0: context tag 0 without the
    // constructed bit. An explicit tag has to be constructed, so the class and number alone do not
    // make it an extensions field.
    const Bytes primitiveZero = tlv(0x80, tlv(0x30, kCrlNumber));
    const TbsCase cases[] = {
        {"no version: version 1, written without it", v1Tbs, v1Tbs},
        {"version 2 with extensions", inOrder, inOrder},
        {"extensions, entries, nextUpdate in any order", tbs({kExtensions, kRevoked, kNextUpdate}), inOrder},
        {"entries before nextUpdate", tbs({kRevoked, kNextUpdate}), tbs({kNextUpdate, kRevoked})},
        {"thisUpdate alone", tbs({}), tbs({})},
        {"GeneralizedTime kept", tbs({kFarUpdate}), tbs({kFarUpdate})},
        {"version 1 with extensions", tlv(0x30, concat({kRsaSha256, kIssuer, kThisUpdate, kExtensions})), {}},
        {"explicit version 0 with extensions", tbs({kExtensions}, fromHex("020100")), {}},
        {"nextUpdate twice", tbs({kNextUpdate, kNextUpdate}), {}},
        {"entries twice", tbs({kRevoked, kRevoked}), {}},
        {"extensions twice", tbs({kExtensions, kExtensions}), {}},
        {"a fourth element", tbs({kNextUpdate, kRevoked, kExtensions, kNextUpdate}), {}},
        {"primitive [0]", tbs({primitiveZero}), {}},
        {"an element of another tag", tbs({fromHex("0500")}), {}},
        {"thisUpdate not a time", tlv(0x30, concat({kVersion2, kRsaSha256, kIssuer, fromHex("0500")})), {}},
        {"extensions not filling [0]", tbs({tlv(0xA0, concat({tlv(0x30, kCrlNumber), fromHex("0500")}))}), {}},
    };
    for (const TbsCase &c : cases) {
        TBSCertRevList list;
        const int r = list.readFrom(c.input, 0);
        // An empty vector can stand for refusal because any written list has at least a tag and a
        // length octet.
        if (c.written.empty()) {
            EXPECT_EQ(r, 0) << c.name;
            continue;
        }
        // Checking the full size catches a reader that stops early at an element it does not
        // accept and reports a shorter match.
        ASSERT_EQ(r, static_cast<int>(c.input.size())) << c.name;
        EXPECT_EQ(toHex(encoded(list)), toHex(c.written)) << c.name;
    }
}

TEST(CrlTbsStructure, EntriesAndTimesKeepTheirForm) {
    // An extension list holding one reasonCode with ENUMERATED value 1. Entry 8 carries it and
    // entry 7 has none, so both shapes of an entry are covered.
    const Bytes reason = tlv(0x30, fromHex("300a0603551d1504030a0101"));
    const Bytes entries = tlv(0x30, concat({entry(7, kFarUpdate), entry(8, kThisUpdate, reason)}));
    // Assembled by hand because tbs() always inserts kThisUpdate, and this case needs a
    // GeneralizedTime in thisUpdate too.
    const Bytes input = tlv(0x30, concat({kVersion2, kRsaSha256, kIssuer, kFarUpdate, kFarUpdate, entries}));
    TBSCertRevList list;
    ASSERT_EQ(list.readFrom(input, 0), static_cast<int>(input.size()));
    EXPECT_EQ(list.thisUpdate.isGeneralized(), 1);
    EXPECT_EQ(list.nextUpdate.isGeneralized(), 1);
    ASSERT_EQ(list.revokedCertificates.GetCount(), 2);
    CRLentry *first = list.revokedCertificates.GetHead();
    CRLentry *second = list.revokedCertificates.GetTail();
    EXPECT_EQ(first->revocationDate.isGeneralized(), 1);
    EXPECT_TRUE(first->crlEntryExtensions.IsEmpty());
    EXPECT_EQ(encoded(*first), entry(7, kFarUpdate));
    ASSERT_EQ(second->crlEntryExtensions.GetCount(), 1);
    EXPECT_TRUE(second->crlEntryExtensions.GetHead()->extnID == oids::reasonCode);
    EXPECT_EQ(encoded(list), input);

    // A list read again drops what the earlier one held.
    ASSERT_GT(list.readFrom(tbs({}), 0), 0);
    // The presence flags and the entry list all have to be reset by a read. A leftover entry would
    // make a certificate revoked by the earlier list look revoked by this one.
    EXPECT_FALSE(list.nextUpdatePresent);
    EXPECT_FALSE(list.revokedCertificatesPresent);
    EXPECT_TRUE(list.revokedCertificates.IsEmpty());

    // Present but empty: an empty SEQUENCE.
    list.revokedCertificatesPresent = true;
    // The flag, not the entry count, decides whether the field is written, so a caller can produce
    // either an absent field or 30 00.
    EXPECT_EQ(encoded(list), tbs({fromHex("3000")}));

    const struct {
        const char *name;
        Bytes input;
    } refused[] = {
        {"date not a time", entry(1, fromHex("0500"))},
        {"trailing octets after the extensions", tlv(0x30, concat({fromHex("020101"), kThisUpdate, reason, fromHex("0500")}))},
        {"extensions not a SEQUENCE", tlv(0x30, concat({fromHex("020101"), kThisUpdate, fromHex("0500")}))},
    };
    // Each input breaks a different part of an entry: its date, its end, or its optional
    // extensions. Every one must be refused as no match.
    for (const auto &c : refused) {
        CRLentry e;
        EXPECT_EQ(e.readFrom(c.input, 0), 0) << c.name;
    }
}

TEST(CrlTbsStructure, VersionBeyondSixtyFourBitsThrows) {
    // Nine content octets encode 2^64 + 1. Cut to 64 bits this would be 1, the number for version
    // 2, so silent truncation would let the extensions through.
    const Bytes huge = fromHex("0209010000000000000001");
    TBSCertRevList withExtensions;
    // Reading has to evaluate the version when extensions are present, so the overflow surfaces
    // here.
    EXPECT_EQ(orvalis::test::thrownText<std::overflow_error>([&] { withExtensions.readFrom(tbs({kExtensions}, huge), 0); }),
              "ASNinteger overflow");

    TBSCertRevList plain;
    // With no extensions the version is not needed as a number, and reading succeeds. The overflow
    // then appears on writing, so callers must expect the exception from either call.
    ASSERT_GT(plain.readFrom(tbs({}, huge), 0), 0);
    MemFile out;
    EXPECT_EQ(orvalis::test::thrownText<std::overflow_error>([&] { plain.write(out); }), "ASNinteger overflow");

    TBSCertRevList kept;
    // Sets the keep flag on the extensions field before reading. The reader asserts that this flag
    // is clear, so a caller must not set it there beforehand.
    kept.crlExtensions.flags |= ASN_FLAG_CONST;
    const std::string message = asntest::assertionText([&] { kept.readFrom(tbs({kExtensions}), 0); });
    EXPECT_NE(message.find("!( flags & ASN_FLAG_CONST )"), std::string::npos) << message;
}

// ---------------------------------------------------------------- copies and ISigned

TEST(CrlCopy, DeepCopyOfAnUnkeptListWritesTheSame) {
    const Bytes der = dataFile("rsa-full.crl");
    SignedCertRevList source;
    ASSERT_GT(source.readFrom(der, kUnkept), 0);
    source.signatureOmitted = true;

    SignedCertRevList copy(source);
    EXPECT_FALSE(copy.flags & ASN_FLAG_CONST);
    EXPECT_TRUE(copy.signatureOmitted);
    EXPECT_EQ(encoded(copy), encoded(source));
    // The copy owns its entries.
    source.tbsCertList.revokedCertificates.Clear();
    EXPECT_EQ(copy.tbsCertList.revokedCertificates.GetCount(), 4);
    copy.signatureOmitted = false;
    // The full original comes back once the flag is cleared, so the copy carried the signature
    // value even while the signature was marked as omitted.
    EXPECT_EQ(encoded(copy), der);
}

TEST(CrlSigned, SignedObjectInterface) {
    const Bytes der = dataFile("ec-delta.crl");
    SignedCertRevList crl;
    ASSERT_GT(crl.readFrom(der, 0), 0);
    ISigned &signedObject = crl;
    const std::vector<AlgorithmIdentifier *> ids = signedObject.getAlgorithmIdentifiers();
    ASSERT_EQ(ids.size(), 2u);
    // Addresses are compared, not contents: the interface gives access to the list's own members,
    // so a change made through it changes the list. The outer algorithm comes first, the one
    // inside the signed part second.
    EXPECT_EQ(ids[0], &crl.signatureAlgorithm);
    EXPECT_EQ(ids[1], &crl.tbsCertList.signature);
    EXPECT_EQ(&signedObject.getSignedPart(), &crl.tbsCertList);
    EXPECT_EQ(&signedObject.getSignatureValue(), &crl.signatureValue);
    ASSERT_EQ(signedObject.getExtensions(), &crl.tbsCertList.crlExtensions);
    EXPECT_NE(signedObject.getExtensions()->inner.findByOidText("2.5.29.27"), nullptr);
}

TEST(CrlSigned, AltSignatureDataLeavesOutTheSignatureAndAltSignatureValue) {
    // Without altSignatureValue: SEQUENCE { tbsCertList, signatureAlgorithm }.
    const Bytes der = dataFile("rsa-full.crl");
    SignedCertRevList crl;
    ASSERT_GT(crl.readFrom(der, 0), 0);
    const Bytes plain = crl.getAltSignatureData();
    // The same two members as a full list, wrapped in a new SEQUENCE whose length no longer counts
    // the signature.
    EXPECT_EQ(plain, tlv(0x30, concat({encoded(crl.tbsCertList), encoded(crl.signatureAlgorithm)})));

    // With it (between two other extensions): the same without that extension.
    const Bytes altValue = fromHex("30100603551d4a0409030700010203040506");
    const Bytes altAlgorithm = fromHex("30130603551d49040c300a06082a8648ce3d040302");
    const Bytes withAlt = tbs({kNextUpdate, tlv(0xA0, tlv(0x30, concat({kCrlNumber, altValue, altAlgorithm})))});
    const Bytes withoutAlt = tbs({kNextUpdate, tlv(0xA0, tlv(0x30, concat({kCrlNumber, altAlgorithm})))});
    // The signature is five arbitrary octets, which is enough because nothing in this test
    // verifies it.
    const Bytes hybrid = signedList(withAlt, kRsaSha256, fromHex("0102030405"));
    SignedCertRevList alt;
    ASSERT_EQ(alt.readFrom(hybrid, 0), static_cast<int>(hybrid.size()));
    EXPECT_EQ(toHex(alt.getAltSignatureData()), toHex(tlv(0x30, concat({withoutAlt, kRsaSha256}))));
    // The list itself is unchanged.
    EXPECT_EQ(encoded(alt), hybrid);
}

// A self-signed issuer whose subjectAltPublicKeyInfo is `altKey`.
Bytes hybridIssuer(EVP_PKEY *key, EVP_PKEY *altKey) {
    std::unique_ptr<X509, X509Free> cert(X509_new());
    // The value 2 stands for version 3, the certificate version that permits extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("ca"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key);
    unsigned char *spki = nullptr;
    // With `spki` null on entry, i2d_PUBKEY allocates the buffer itself, and it has to be released
    // with OPENSSL_free. The octet string below takes a copy of it.
    const int spkiLength = i2d_PUBKEY(altKey, &spki);
    ASN1_OCTET_STRING *value = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(value, spki, spkiLength);
    ASN1_OBJECT *oid = OBJ_txt2obj("2.5.29.72", 1);
    X509_EXTENSION *extension = X509_EXTENSION_create_by_OBJ(nullptr, oid, 0, value);
    // X509_add_ext stores a duplicate, and creating the extension copied the identifier and the
    // value, so the local objects are still ours to free. Position -1 appends.
    X509_add_ext(cert.get(), extension, -1);
    X509_EXTENSION_free(extension);
    ASN1_OBJECT_free(oid);
    ASN1_OCTET_STRING_free(value);
    OPENSSL_free(spki);
    // Signing comes after every field and extension is set, because the signature covers them all.
    X509_sign(cert.get(), key, EVP_sha256());
    unsigned char *der = nullptr;
    const int n = i2d_X509(cert.get(), &der);
    // If encoding fails, `n` is not positive and the result is an empty vector.
    Bytes out(der, der + (n > 0 ? n : 0));
    OPENSSL_free(der);
    return out;
}

// A list with an alternative signature (altSignatureAlgorithm and
// altSignatureValue among its extensions) is checked with the issuer's
// alternative key over its data, then with the issuer's key.
TEST(CrlSigned, AlternativeSignatureOfAHybridIssuer) {
    // Two different keys are needed: with a single one, a check that used the wrong key would
    // still pass.
    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    PkeyPtr altKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    ASSERT_TRUE(key && altKey);
    SignedCertificate issuer;
    ASSERT_GT(issuer.readFrom(hybridIssuer(key.get(), altKey.get()), 0), 0);

    const Bytes altAlgorithm = tlv(0x30, concat({fromHex("0603551d49"), tlv(0x04, kEcdsaSha256)}));
    auto withExtensions = [](std::initializer_list<Bytes> extensions) {
        return tbs({kNextUpdate, tlv(0xA0, tlv(0x30, concat(extensions)))}, kVersion2, kEcdsaSha256);
    };
    // A hybrid list is signed in a fixed order. The alternative signature is made over the data
    // without altSignatureValue, then that value is put among the extensions, and the primary
    // signature is made last over the completed signed part. Reversing this would leave the
    // primary signature covering different octets.
    const Bytes altData = tlv(0x30, concat({withExtensions({kCrlNumber, altAlgorithm}), kEcdsaSha256}));
    const Bytes altSignature = opensslSign(altKey.get(), altData);
    auto altValue = [](const Bytes &signature) {
        Bytes bits{0};
        bits.insert(bits.end(), signature.begin(), signature.end());
        return tlv(0x30, concat({fromHex("0603551d4a"), tlv(0x04, tlv(0x03, bits))}));
    };
    auto signedBy = [&](const Bytes &tbsEncoding) {
        return signedList(tbsEncoding, kEcdsaSha256, opensslSign(key.get(), tbsEncoding));
    };
    Bytes badSignature = altSignature;
    // Flips the lowest bit of the last octet, so the lengths stay as they were and the damage
    // shows up in verification, not in parsing.
    badSignature.back() ^= 0x01;

    SignedCertRevList hybrid;
    ASSERT_GT(hybrid.readFrom(signedBy(withExtensions({kCrlNumber, altAlgorithm, altValue(altSignature)})), 0), 0);
    EXPECT_EQ(hybrid.getAltSignatureData(), altData);
    EXPECT_EQ(hybrid.verifyAltSignature(issuer), 1);

    SignedCertRevList badAlt;
    ASSERT_GT(badAlt.readFrom(signedBy(withExtensions({kCrlNumber, altAlgorithm, altValue(badSignature)})), 0), 0);
    // The primary signature was made over the list with the damaged value inside, so it is
    // correct. The negative result on the next line can therefore come only from the alternative
    // check.
    EXPECT_EQ(badAlt.verifySignature(issuer.tbsCertificate.subjectPublicKeyInfo), 1);
    EXPECT_LT(badAlt.verifyAltSignature(issuer), 0);

    SignedCertRevList noAlgorithm;
    ASSERT_GT(noAlgorithm.readFrom(signedBy(withExtensions({kCrlNumber, altValue(altSignature)})), 0), 0);
    // An altSignatureValue without altSignatureAlgorithm gives an error of its own. It does not
    // fall back to the primary signature, even though signedBy made a correct one.
    EXPECT_EQ(noAlgorithm.verifyAltSignature(issuer), -5);
}

// ---------------------------------------------------------------- issuingDistributionPoint

TEST(CrlIssuingDistributionPoint, ReadsTheExtensionOpenSslWrote) {
    SignedCertRevList crl;
    ASSERT_GT(crl.readFrom(dataFile("rsa-full.crl"), 0), 0);
    Extension *extension = crl.tbsCertList.crlExtensions.inner.findByOidText("2.5.29.28");
    ASSERT_NE(extension, nullptr);
    EXPECT_TRUE(extension->critical.notEquals(0));
    IssuingDistributionPoint idp;
    // The extension's OCTET STRING holds a complete DER encoding, so the structure is read from
    // its content.
    ASSERT_GT(idp.readFrom(extension->extnValue, 0), 0);
    EXPECT_TRUE(idp.distributionPointPresent);
    EXPECT_EQ(idp.distributionPoint.chosenIndex(), 0);
    EXPECT_TRUE(idp.onlyContainsUserCerts.notEquals(0));
    EXPECT_FALSE(idp.onlyContainsCACerts.notEquals(0));
    EXPECT_FALSE(idp.indirectCRL.notEquals(0));
    // Stops the test if the field is absent, since the bit checks that follow would say nothing
    // then.
    ASSERT_TRUE(idp.onlySomeReasonsPresent);
    // keyCompromise (1) and cACompromise (2).
    EXPECT_EQ(idp.onlySomeReasons.getBit(1), 1);
    EXPECT_EQ(idp.onlySomeReasons.getBit(2), 1);
    EXPECT_EQ(idp.onlySomeReasons.getBit(3), 0);
    const Bytes value(extension->extnValue.valueData(), extension->extnValue.valueData() + extension->extnValue.length);
    EXPECT_EQ(encoded(idp), value);
}

TEST(CrlIssuingDistributionPoint, BooleansDefaultFalseAndRefusedElements) {
    // Three nested context tags: [0] for distributionPoint, [0] for its fullName alternative, and
    // [6] for a URI as general name.
    const Bytes fullName = tlv(0xA0, tlv(0xA0, tlv(0x86, text("http://x.test"))));
    const Bytes falseUser = fromHex("810100");
    const Bytes trueUser = fromHex("8101ff");
    const Bytes trueCa = fromHex("8201ff");
    const Bytes trueIndirect = fromHex("8401ff");
    // Tag [3], then two content octets: 5 unused bits, and 0x60, binary 011 followed by the unused
    // zeros. Bits 1 and 2 are set and bit 0 is clear.
    const Bytes reasons = fromHex("83020560");
    // Members are accepted in any order and written back in tag order. A FALSE boolean is its
    // default value, which DER omits, so an explicit one is read but disappears on writing.
    const TbsCase cases[] = {
        {"explicit FALSE left out", tlv(0x30, concat({fullName, falseUser})), tlv(0x30, fullName)},
        {"all members", tlv(0x30, concat({fullName, trueUser, trueCa, reasons, trueIndirect})),
         tlv(0x30, concat({fullName, trueUser, trueCa, reasons, trueIndirect}))},
        {"any order", tlv(0x30, concat({trueIndirect, reasons, fullName})), tlv(0x30, concat({fullName, reasons, trueIndirect}))},
        {"empty", tlv(0x30, {}), tlv(0x30, {})},
        {"onlyContainsAttributeCerts [5]", tlv(0x30, fromHex("8501ff")), {}},
        {"universal element", tlv(0x30, fromHex("0101ff")), {}},
        {"distributionPoint twice", tlv(0x30, concat({fullName, fullName})), {}},
        {"TRUE twice", tlv(0x30, concat({trueUser, trueUser})), {}},
        {"reasons twice", tlv(0x30, concat({reasons, reasons})), {}},
        {"a sixth element", tlv(0x30, concat({falseUser, falseUser, falseUser, falseUser, falseUser, falseUser})), {}},
    };
    for (const TbsCase &c : cases) {
        IssuingDistributionPoint idp;
        const int r = idp.readFrom(c.input, 0);
        if (c.written.empty()) {
            EXPECT_EQ(r, 0) << c.name;
            continue;
        }
        ASSERT_EQ(r, static_cast<int>(c.input.size())) << c.name;
        EXPECT_EQ(toHex(encoded(idp)), toHex(c.written)) << c.name;
    }
}

// ---------------------------------------------------------------- hostile input

// Every truncation of a list, and every single-octet change of its first
// hundred octets, reads as no match or failure, or as a list that writes back.
TEST(CrlHostileInput, TruncatedAndChangedListsNeverReadOutOfBounds) {
    const Bytes der = dataFile("rsa-full.crl");
    for (std::size_t n = 1; n < der.size(); ++n) {
        // Each prefix is copied into a vector of its own, so a read past its end leaves the vector
        // instead of landing in the remaining octets of `der`.
        Bytes cut(der.begin(), der.begin() + static_cast<std::ptrdiff_t>(n));
        SignedCertRevList crl;
        EXPECT_LE(crl.readFrom(cut, 0), 0) << n;
    }
    for (std::size_t i = 0; i < 100; ++i) {
        Bytes changed = der;
        // XOR with a non-zero constant changes the octet whatever its value; the leading 0x30, for
        // example, becomes 0x6A. Indexing is unchecked, so the data file must have at least 100
        // octets.
        changed[i] ^= 0x5A;
        SignedCertRevList crl;
        const int r = crl.readFrom(changed, 0);
        if (r > 0) {
            // A changed length octet can make the list end sooner, so the comparison covers the
            // `r` octets consumed and not the whole input.
            EXPECT_EQ(encoded(crl), Bytes(changed.begin(), changed.begin() + r)) << i;
        }
    }
}

}  // namespace
