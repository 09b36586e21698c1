// The key-file record's DER forms and the key identifiers of PKCS#12 keys,
// against the subject key identifiers OpenSSL puts into certificates.

#include <gtest/gtest.h>

#include "libutils/src/memfile.h"
#include "src/keydevices/kmkeyfile.h"
#include "src/keydevices/tmpprivkey.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// Tag, length (below 128) and contents.
Bytes tlv(std::uint8_t tag, const Bytes &contents) {
    Bytes out{tag, static_cast<std::uint8_t>(contents.size())};
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A Name with one CN.
Bytes name(const std::string &cn) {
    const Bytes value(cn.begin(), cn.end());
    return tlv(0x30, tlv(0x31, tlv(0x30, concat({fromHex("0603550403"), tlv(0x0C, value)}))));
}

// Members 1 to 14: the key usage, [0] when asked, nine INTEGERs, two Names and two serials.
Bytes firstMembers(bool tagged) {
    Bytes out = fromHex("03020560");  // bits 1 and 2
    if (tagged) out = concat({out, fromHex("800107")});
    for (int i = 0; i < 8; ++i) out = concat({out, tlv(0x02, {static_cast<std::uint8_t>(i)})});
    return concat({out, name("Podpis"), name("Szyfrowanie"), fromHex("02020101"), fromHex("02020202")});
}

Bytes reencoded(KMKeyFile &record) {
    std::vector<std::uint8_t> der;
    EXPECT_GT(record.encode(der), 0);
    return Bytes(der.begin(), der.end());
}

TEST(KMKeyFile, OptionalMembersByWhatRemains) {
    TempDir dir;
    const auto key = opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const Bytes cert = opensslSelfSigned(dir.path(), "c", key, {}).der;
    const Bytes seed20 = tlv(0x04, Bytes(20, 0xAB));
    const struct {
        const char *name;
        Bytes contents;
        bool tagged, certificate, seed;
    } rows[] = {
        {"ends after the serials", firstMembers(false), false, false, false},
        {"22-byte seed only", concat({firstMembers(false), seed20}), false, false, true},
        {"[0] then INTEGER", concat({firstMembers(true), seed20}), true, false, true},
        {"certificate and seed", concat({firstMembers(false), cert, seed20}), false, true, true},
        {"certificate without seed", concat({firstMembers(false), cert}), false, true, false},
    };
    for (const auto &row : rows) {
        Bytes der = row.contents;
        der.insert(der.begin(), {0x30, 0x82, static_cast<std::uint8_t>(der.size() >> 8),
                                 static_cast<std::uint8_t>(der.size())});
        KMKeyFile record;
        ASSERT_GT(record.readFrom(der.data(), static_cast<int>(der.size()), 0), 0) << row.name;
        EXPECT_EQ(record.taggedPresent, row.tagged) << row.name;
        EXPECT_EQ(record.certificatePresent, row.certificate) << row.name;
        EXPECT_EQ(record.seedPresent, row.seed) << row.name;
        // Re-encoding gives the short-form length; compare the contents.
        const Bytes again = reencoded(record);
        KMKeyFile reread;
        ASSERT_GT(reread.readFrom(again.data(), static_cast<int>(again.size()), 0), 0) << row.name;
        EXPECT_EQ(reencoded(reread), again) << row.name;
        EXPECT_EQ(Bytes(again.end() - static_cast<std::ptrdiff_t>(row.contents.size()), again.end()), row.contents)
            << row.name;
        KMKeyFile copy;
        copy.copyFrom(record);
        EXPECT_EQ(reencoded(copy), again) << row.name;
    }
    KMKeyFile record;
    const Bytes der = tlv(0x30, concat({firstMembers(true), seed20}));
    ASSERT_GT(record.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    EXPECT_TRUE(record.tagged.equalsUint64(7));
    EXPECT_TRUE(record.number.equalsUint64(0));
    EXPECT_EQ(record.seed.length, 20);
}

TEST(KMKeyFile, MalformedContentsAreRefused) {
    const Bytes seed20 = tlv(0x04, Bytes(20, 0xAB));
    const Bytes members = firstMembers(false);
    const struct {
        const char *name;
        Bytes contents;
    } rows[] = {
        {"trailing byte after the seed", concat({firstMembers(false), seed20, fromHex("00")})},
        {"second octet string", concat({firstMembers(false), seed20, seed20})},
        {"member 3 not an INTEGER", concat({fromHex("03020560"), fromHex("0401AA"), firstMembers(false)})},
        {"serials missing", Bytes(members.begin(), members.end() - 8)},
    };
    for (const auto &row : rows) {
        Bytes der = row.contents;
        der.insert(der.begin(), {0x30, 0x82, static_cast<std::uint8_t>(der.size() >> 8),
                                 static_cast<std::uint8_t>(der.size())});
        KMKeyFile record;
        EXPECT_LE(record.readFrom(der.data(), static_cast<int>(der.size()), 0), 0) << row.name;
    }
}

// The traditional DER of a PEM key, by OpenSSL.
Bytes traditionalDer(const std::filesystem::path &key, const char *kind) {
    return fromHex(runChecked({"sh", "-c",
                               std::string("openssl ") + kind + " -in '" + key.string() +
                                   "' -outform DER 2>/dev/null | od -An -v -tx1 | tr -d ' \\n'"}));
}

// The subject key identifier OpenSSL wrote into the certificate.
Bytes subjectKeyId(const std::filesystem::path &certPem) {
    std::string text = runChecked({"openssl", "x509", "-in", certPem.string(), "-noout", "-ext", "subjectKeyIdentifier"});
    text = text.substr(text.find('\n') + 1);
    std::string hex;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
    return fromHex(hex);
}

TEST(TmpPrivKey, IdentifiersMatchTheCertificatesKeyIdentifiers) {
    TempDir dir;
    const auto rsaPem = opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:1024"});
    runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048", "-out",
                dir.file("dsa.param").string()});
    const auto dsaPem = dir.file("dsa.pem");
    runChecked({"openssl", "genpkey", "-paramfile", dir.file("dsa.param").string(), "-out", dsaPem.string()});
    const auto ecPem = opensslGenKey(dir.path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-384"});

    RSAPrivateKey rsa;
    DSAPrivateKey dsa;
    ECPrivateKey ec;
    const Bytes rsaDer = traditionalDer(rsaPem, "rsa -traditional"), dsaDer = traditionalDer(dsaPem, "dsa"),
                ecDer = traditionalDer(ecPem, "ec");
    ASSERT_GT(rsa.readFrom(rsaDer.data(), static_cast<int>(rsaDer.size()), 0), 0);
    ASSERT_GT(dsa.readFrom(dsaDer.data(), static_cast<int>(dsaDer.size()), 0), 0);
    ASSERT_GT(ec.readFrom(ecDer.data(), static_cast<int>(ecDer.size()), 0), 0);

    TmpPrivKey record;
    EXPECT_EQ(record.keyId(), nullptr);
    ASSERT_TRUE(record.setRsaKey(rsa));
    EXPECT_EQ(Bytes(record.keyId(), record.keyId() + kKeyIdLength),
              subjectKeyId(opensslSelfSigned(dir.path(), "rsa", rsaPem, {}).certPem));
    ASSERT_TRUE(record.setDsaKey(dsa));
    EXPECT_EQ(Bytes(record.keyId(), record.keyId() + kKeyIdLength),
              subjectKeyId(opensslSelfSigned(dir.path(), "dsa", dsaPem, {}).certPem));
    ASSERT_TRUE(record.setEcKey(ec));
    EXPECT_EQ((std::array{record.hasRsa, record.hasDsa, record.hasEc, record.hasRsaPublic}), (std::array{0, 0, 1, 0}));
    const Bytes ecId = subjectKeyId(opensslSelfSigned(dir.path(), "ec", ecPem, {}).certPem);
    EXPECT_EQ(Bytes(record.keyId(), record.keyId() + kKeyIdLength), ecId);
    std::uint8_t id[kKeyIdLength];
    ASSERT_TRUE(ecKeyId(ec, id));
    EXPECT_EQ(Bytes(id, id + kKeyIdLength), ecId);

    TmpPrivKey copy;
    copy.copyFrom(record);
    EXPECT_EQ(copy.hasEc, 1);
    EXPECT_EQ(Bytes(copy.keyId(), copy.keyId() + kKeyIdLength), ecId);
    EXPECT_TRUE(copy.ec == record.ec);
}

}  // namespace
