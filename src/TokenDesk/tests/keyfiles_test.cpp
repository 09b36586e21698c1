// Key, certificate and EC parameter files made by openssl, read back and
// compared with what openssl says they hold.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/TokenDesk/keyfiles.h"
#include "src/TokenDesk/keyrecords.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::toHex;
using orvalis::test::writeFile;
namespace fs = std::filesystem;

// Letters outside ASCII make the conversion matter: the key derivation of PKCS#12 takes the
// password as UTF-16, while that of PKCS#8 takes plain bytes. An ASCII password could hide a
// mistake in the encoding.
const std::string kPassword = "hasło-Żółw 1";

// A failed encoding is recorded but does not stop the test; the caller then compares whatever
// bytes were produced.
Bytes Encode(ASNobject &object) {
    std::vector<std::uint8_t> der;
    EXPECT_GT(object.encode(der), 0);
    return der;
}

std::string Text(const fs::path &path) {
    const Bytes bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The files, made once: an RSA and an EC key with self-signed certificates,
// a P-384 key, and every container the readers take.
class KeyFiles : public ::testing::Test {
protected:
    // The order matters: keys first, then the certificates signed with them, then the containers,
    // since each command reads files written by the earlier ones. The helpers add their own
    // endings, so "rsa" becomes "rsa.key.pem" and "eccert" becomes "eccert.pem", the names used in
    // the tables below.
    static void SetUpTestSuite() {
        dir = new orvalis::test::TempDir();
        const fs::path &d = dir->path();
        rsaKey = orvalis::test::opensslGenKey(d, "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        ecKey = orvalis::test::opensslGenKey(d, "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ec384Key = orvalis::test::opensslGenKey(d, "ec384", {"EC", "-pkeyopt", "ec_paramgen_curve:P-384"});
        dsaParams = d / "dsa.params";
        // DSA needs two steps: the domain parameters are generated first and the key is made from
        // them.
        runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048",
                    "-out", dsaParams.string()});
        dsaKey = d / "dsa.pem";
        runChecked({"openssl", "genpkey", "-paramfile", dsaParams.string(), "-out", dsaKey.string()});
        rsaCert = new orvalis::test::OpensslCert(orvalis::test::opensslSelfSigned(d, "rsacert", rsaKey, {}));
        ecCert = new orvalis::test::OpensslCert(orvalis::test::opensslSelfSigned(d, "eccert", ecKey, {}));
        // The RSA certificate comes first and the EC one second. The tables expect them back in
        // this order, also from the PKCS#7 files built out of this one.
        writeFile(d / "chain.pem", rsaCert->pem + ecCert->pem);

        const std::string pass = "pass:" + kPassword;
        auto openssl = [&](std::vector<std::string> argv) {
            argv.insert(argv.begin(), "openssl");
            runChecked(argv);
        };
        // The certificate of the key is written ahead of the additional one, and the name is
        // attached to the key's bag, where the attribute test looks for it.
        openssl({"pkcs12", "-export", "-inkey", rsaKey.string(), "-in", rsaCert->certPem.string(), "-certfile",
                 ecCert->certPem.string(), "-name", "Klucz RSA", "-passout", pass, "-out", file("default.p12")});
        // The switch selects the older PKCS#12 encryption algorithms, so both generations of the
        // format are covered.
        openssl({"pkcs12", "-export", "-legacy", "-inkey", ecKey.string(), "-in", ecCert->certPem.string(),
                 "-passout", pass, "-out", file("legacy.p12")});
        // Encrypted PKCS#8 is made twice, with different ciphers and in different encodings: AES
        // in PEM here, triple DES in DER next.
        openssl({"pkcs8", "-topk8", "-v2", "aes-256-cbc", "-in", rsaKey.string(), "-passout", pass, "-out",
                 file("v2.p8.pem")});
        openssl({"pkcs8", "-topk8", "-v2", "des3", "-in", ecKey.string(), "-outform", "DER", "-passout", pass,
                 "-out", file("v2.p8")});
        openssl({"pkcs8", "-topk8", "-nocrypt", "-in", ecKey.string(), "-outform", "DER", "-out", file("plain.p8")});
        openssl({"pkcs8", "-topk8", "-nocrypt", "-in", dsaKey.string(), "-out", file("dsa.p8.pem")});
        // Asks for the algorithm's own key structure in place of the PKCS#8 wrapping, so that the
        // reader has to recognise both.
        openssl({"rsa", "-in", rsaKey.string(), "-traditional", "-out", file("rsa.trad.pem")});
        openssl({"rsa", "-in", rsaKey.string(), "-traditional", "-outform", "DER", "-out", file("rsa.trad.der")});
        openssl({"ec", "-in", ecKey.string(), "-out", file("ec.trad.pem")});
        openssl({"pkey", "-in", dsaKey.string(), "-traditional", "-out", file("dsa.trad.pem")});
        // The old encryption declared in PEM headers, unlike encrypted PKCS#8. It is made to be
        // refused, even with the right password.
        openssl({"rsa", "-in", rsaKey.string(), "-traditional", "-aes128", "-passout", pass, "-out",
                 file("rsa.enc.pem")});
        openssl({"pkey", "-in", ecKey.string(), "-pubout", "-outform", "DER", "-out", file("ec.pub.der")});
        openssl({"pkey", "-in", rsaKey.string(), "-pubout", "-out", file("rsa.pub.pem")});
        // With no revocation list included, the result is a PKCS#7 structure that carries just the
        // certificates.
        openssl({"crl2pkcs7", "-nocrl", "-certfile", file("chain.pem"), "-outform", "DER", "-out", file("chain.p7b")});
        openssl({"crl2pkcs7", "-nocrl", "-certfile", file("chain.pem"), "-out", file("chain.p7b.pem")});
        writeFile(d / "rsacert.der", rsaCert->der);
        writeFile(d / "empty.bin", Bytes{});
        writeFile(d / "unknown.bin", Bytes{0x04, 0x03, 0x01, 0x02, 0x03, 0x99});
        writeFile(d / "words.txt", std::string("Ala ma kota\n"));

        // The named form stores the curve's identifier. The brainpool files below spell out the
        // field, the coefficients and the generator instead, and the reader has to tell the two
        // forms apart.
        openssl({"ecparam", "-name", "prime256v1", "-outform", "DER", "-out", file("p256.der")});
        openssl({"ecparam", "-name", "prime256v1", "-out", file("p256.pem")});
        openssl({"ecparam", "-name", "brainpoolP256r1", "-param_enc", "explicit", "-outform", "DER", "-out",
                 file("bp256.explicit.der")});
        openssl({"ecparam", "-name", "brainpoolP256r1", "-param_enc", "explicit", "-out", file("bp256.explicit.pem")});
        // Writes two PEM blocks into one file, the curve parameters and then the private key. The
        // key reader has to pass over the first block, and the parameter reader finds the curve
        // there without being allowed to look into keys.
        openssl({"ecparam", "-name", "secp384r1", "-genkey", "-out", file("p384.genkey.pem")});
        openssl({"ecparam", "-name", "secp384r1", "-outform", "DER", "-out", file("p384.der")});
        // A P-256 certificate beside a P-384 key gives contradictory curves. The next file pairs
        // the same certificate with its own key, so the curve occurs twice but is the same.
        writeFile(d / "twocurves.pem", ecCert->pem + Text(ec384Key));
        writeFile(d / "onecurve.pem", ecCert->pem + Text(ecKey));
    }

    static void TearDownTestSuite() {
        // The certificates are held through static pointers because they are made after static
        // initialisation, so they are released by hand once the last test is over.
        delete rsaCert;
        delete ecCert;
        delete dir;
    }

    static std::string file(const std::string &name) { return dir->file(name).string(); }

    static inline orvalis::test::TempDir *dir = nullptr;
    static inline fs::path rsaKey, ecKey, ec384Key, dsaKey, dsaParams;
    static inline orvalis::test::OpensslCert *rsaCert = nullptr, *ecCert = nullptr;
};

// The SubjectPublicKeyInfo DER of each key, in list order.
std::vector<std::string> PublicKeysOf(ASNsequenceList<PrivateKeyInfo> &keys) {
    std::vector<std::string> out;
    // GetNext returns the current element and moves the position on; the position becomes null
    // after the last one, which ends the loop. An empty list gives an empty result.
    for (ListPosition pos = keys.GetHeadPosition(); pos;) {
        SubPubKeyInfo info;
        // The public half is derived from each private key, so one expected value serves for every
        // format the same key was stored in.
        EXPECT_TRUE(PublicKeyInfoOfKeyFile(*keys.GetNext(pos), info));
        out.push_back(toHex(Encode(info)));
    }
    return out;
}

std::vector<std::string> CertificatesOf(ASNsequenceList<SignedCertificate> &certificates) {
    std::vector<std::string> out;
    for (ListPosition pos = certificates.GetHeadPosition(); pos;) out.push_back(toHex(Encode(*certificates.GetNext(pos))));
    return out;
}

TEST_F(KeyFiles, ReadsEveryFormatWithItsKeysAndCertificates) {
    // The expected values come from openssl and not from the code under test. Hex text makes a
    // mismatch readable in the test's output.
    const std::string rsaPub = toHex(orvalis::test::opensslPublicKeyInfo(rsaKey));
    const std::string ecPub = toHex(orvalis::test::opensslPublicKeyInfo(ecKey));
    const std::string dsaPub = toHex(orvalis::test::opensslPublicKeyInfo(dsaKey));
    const std::string rsaDer = toHex(rsaCert->der), ecDer = toHex(ecCert->der);
    struct Row {
        const char *name;
        std::vector<std::string> keys;
        std::vector<std::string> certificates;
    };
    const Row rows[] = {
        {"default.p12", {rsaPub}, {rsaDer, ecDer}},
        {"legacy.p12", {ecPub}, {ecDer}},
        {"v2.p8.pem", {rsaPub}, {}},
        {"v2.p8", {ecPub}, {}},
        {"plain.p8", {ecPub}, {}},
        {"dsa.p8.pem", {dsaPub}, {}},
        {"rsa.key.pem", {rsaPub}, {}},
        {"rsa.trad.pem", {rsaPub}, {}},
        {"rsa.trad.der", {rsaPub}, {}},
        {"ec.trad.pem", {ecPub}, {}},
        {"dsa.trad.pem", {dsaPub}, {}},
        {"chain.pem", {}, {rsaDer, ecDer}},
        {"chain.p7b", {}, {rsaDer, ecDer}},
        {"chain.p7b.pem", {}, {rsaDer, ecDer}},
        {"rsacert.der", {}, {rsaDer}},
        {"onecurve.pem", {ecPub}, {ecDer}},
        {"p384.genkey.pem", {toHex(orvalis::test::opensslPublicKeyInfo(dir->file("p384.genkey.pem")))}, {}},
    };
    // Every row is read with the same password, including the files that are not encrypted, so a
    // password that is not needed must do no harm.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // New lists for each row, so that objects from one file cannot be counted in the next.
        ASNsequenceList<PrivateKeyInfo> keys;
        ASNsequenceList<SignedCertificate> certificates;
        KeyFileExtras extras;
        ASSERT_EQ(ParseKeyCertFile(file(row.name), kPassword, keys, certificates, &extras), kKeyFileOk);
        EXPECT_EQ(PublicKeysOf(keys), row.keys);
        EXPECT_EQ(CertificatesOf(certificates), row.certificates);
        // The attribute lists run parallel to the object lists, with an entry also for an object
        // that has no attributes. For "chain.pem" that means 0 entries for keys and 2 for
        // certificates.
        EXPECT_EQ(extras.keyAttributes.GetCount(), keys.GetCount());
        EXPECT_EQ(extras.certAttributes.GetCount(), certificates.GetCount());
        EXPECT_EQ(extras.publicKeys.GetCount(), 0);
    }
}

TEST_F(KeyFiles, KeepsTheBagAttributesOfPkcs12) {
    ASNsequenceList<PrivateKeyInfo> keys;
    ASNsequenceList<SignedCertificate> certificates;
    KeyFileExtras extras;
    ASSERT_EQ(ParseKeyCertFile(file("default.p12"), kPassword, keys, certificates, &extras), kKeyFileOk);
    // ASSERT, because the next check dereferences the head of the list.
    ASSERT_EQ(extras.keyAttributes.GetCount(), 1);
    // friendlyName "Klucz RSA" and localKeyId
    EXPECT_EQ(extras.keyAttributes.GetHead()->GetCount(), 2);
}

TEST_F(KeyFiles, ReadsPublicKeysIntoTheirOwnList) {
    for (const char *name : {"ec.pub.der", "rsa.pub.pem"}) {
        SCOPED_TRACE(name);
        ASNsequenceList<PrivateKeyInfo> keys;
        ASNsequenceList<SignedCertificate> certificates;
        KeyFileExtras extras;
        ASSERT_EQ(ParseKeyCertFile(file(name), "", keys, certificates, &extras), kKeyFileOk);
        // Neither count can be negative, so a zero sum means that both lists are empty.
        EXPECT_EQ(keys.GetCount() + certificates.GetCount(), 0);
        ASSERT_EQ(extras.publicKeys.GetCount(), 1);
    }
}

TEST_F(KeyFiles, AnswersTheCodeOfEachFault) {
    // The exclamation mark is outside the Base64 alphabet, so the markers are found but the body
    // cannot be decoded.
    writeFile(dir->file("nobase64.pem"), std::string("-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n"));
    // Cut just before the closing marker: the block begins and does not end.
    writeFile(dir->file("noend.pem"), rsaCert->pem.substr(0, rsaCert->pem.find("-----END")));
    // Starting after the first line break drops the opening marker, and the next line cuts off the
    // closing one, which leaves bare Base64. It has to give the same code as the block without an
    // end.
    const std::string bare = rsaCert->pem.substr(rsaCert->pem.find('\n') + 1);
    writeFile(dir->file("bare.b64"), bare.substr(0, bare.find("-----END")));
    // Well-formed PEM around bytes that are not a certificate, so decoding succeeds and the
    // failure comes from parsing the content.
    writeFile(dir->file("badcert.pem"), orvalis::test::derToPem(Bytes{0x30, 0x03, 0x02, 0x01, 0x01}, "CERTIFICATE"));
    // A proper block whose label is neither a key nor a certificate. With nothing else in the
    // file, the answer is an unknown format.
    writeFile(dir->file("otherblock.pem"), orvalis::test::derToPem(Bytes{0x05, 0x00}, "X509 CRL"));
    struct Row {
        const char *name;
        const char *password;
        int expected;
    };
    // A missing password and a wrong one give the same code, and "missing.file" is the one name
    // for which no file is ever written.
    const Row rows[] = {
        {"missing.file", "", kKeyFileUnreadable},
        {"default.p12", "złe hasło", kKeyFileBadPassword},
        {"legacy.p12", "", kKeyFileBadPassword},
        {"v2.p8.pem", "złe hasło", kKeyFileBadPassword},
        {"v2.p8", "", kKeyFileBadPassword},
        {"default.p12", "\xC3\x28", kKeyFileBadPassword},  // not UTF-8
        {"unknown.bin", "", kKeyFileUnknownFormat},
        {"words.txt", "", kKeyFileUnknownFormat},
        {"rsa.enc.pem", kPassword.c_str(), kKeyFileUnknownFormat},  // legacy PEM encryption is not read
        {"badcert.pem", "", kKeyFileUnknownFormat},
        {"otherblock.pem", "", kKeyFileUnknownFormat},
        {"p256.pem", "", kKeyFileUnknownFormat},
        {"empty.bin", "", kKeyFileNothingFound},
        {"noend.pem", "", kKeyFileNoMarkers},
        {"bare.b64", "", kKeyFileNoMarkers},
        {"nobase64.pem", "", kKeyFileBadBase64},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASNsequenceList<PrivateKeyInfo> keys;
        ASNsequenceList<SignedCertificate> certificates;
        // The extras argument is left out here, which also exercises the call without it.
        EXPECT_EQ(ParseKeyCertFile(file(row.name), row.password, keys, certificates), row.expected);
        EXPECT_EQ(keys.GetCount(), 0);
    }
}

TEST_F(KeyFiles, RefusesMoreCertificatesThanTheLimit) {
    std::string many;
    // The comparison includes the limit, so the text holds one certificate more than is allowed.
    for (int n = 0; n <= kMaxKeyFileObjects; ++n) many += ecCert->pem;
    ASNsequenceList<PrivateKeyInfo> keys;
    ASNsequenceList<SignedCertificate> certificates;
    // Goes through the variant that reads from memory, so no large file has to be written.
    EXPECT_EQ(ParseKeyCertData(reinterpret_cast<const std::uint8_t *>(many.data()), many.size(), "", keys,
                               certificates),
              kKeyFileTooMany);
    // The certificates read before the refusal may stay in the list; what is checked is that it
    // does not grow past the limit.
    EXPECT_LE(certificates.GetCount(), kMaxKeyFileObjects);
}

TEST_F(KeyFiles, ReadsEcParametersInTheirOrderOfTries) {
    const std::string p256 = toHex(readFileBytes(dir->file("p256.der")));
    const std::string p384 = toHex(readFileBytes(dir->file("p384.der")));
    const std::string bp256 = toHex(readFileBytes(dir->file("bp256.explicit.der")));
    struct Row {
        const char *name;
        // Lets the reader take the curve from private keys and certificates too. Parameter files
        // and bare public keys work without it, as the two rows for "ec.pub.der" show.
        bool allowKeys;
        // Here 0 is success, -1 a file that cannot be read, -3 no parameters found and -5 more
        // than one curve. These codes are separate from those of the key file reader.
        int expected;
        std::string parameters;  // DER on success
        int type;                // 1 explicit, 2 named
    };
    // Several files appear with the flag on and off, so the difference comes from the flag alone:
    // "eccert.pem" gives P-256 with it and -3 without it.
    const Row rows[] = {
        {"p256.der", false, 0, p256, 2},
        {"p256.pem", false, 0, p256, 2},
        {"bp256.explicit.der", false, 0, bp256, 1},
        {"bp256.explicit.pem", false, 0, bp256, 1},
        {"p384.genkey.pem", false, 0, p384, 2},
        {"eccert.pem", true, 0, p256, 2},
        {"ec.key.pem", true, 0, p256, 2},
        {"v2.p8", true, 0, p256, 2},
        {"onecurve.pem", true, 0, p256, 2},
        {"ec.pub.der", false, 0, p256, 2},
        {"ec.pub.der", true, 0, p256, 2},
        {"eccert.pem", false, -3, "", 0},
        {"rsa.key.pem", true, -3, "", 0},
        {"chain.pem", true, 0, p256, 2},  // the RSA certificate has none
        {"words.txt", true, -3, "", 0},
        {"empty.bin", true, -3, "", 0},
        {"missing.file", true, -1, "", 0},
        {"v2.p8", false, -3, "", 0},
        {"twocurves.pem", true, -5, "", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.allowKeys ? " with keys" : ""));
        ECDomainParameters parameters(0x30);
        ASSERT_EQ(ReadEcParametersFile(file(row.name), kPassword, parameters, row.allowKeys), row.expected);
        // After a failure the object's content is not checked, so the empty string and the 0 in
        // those rows are placeholders.
        if (row.expected != 0) continue;
        EXPECT_EQ(parameters.getParametersType(), row.type);
        EXPECT_EQ(toHex(Encode(parameters)), row.parameters);
    }

    ECDomainParameters parameters(0x30);
    // A wrong password has its own code and is not reported as a file without parameters.
    EXPECT_EQ(ReadEcParametersFile(file("v2.p8"), "złe hasło", parameters, true), -2);
    writeFile(dir->file("badparams.pem"), orvalis::test::derToPem(Bytes{0x30, 0x00}, "EC PARAMETERS"));
    // The label promises parameters but the content does not parse. That is kept apart from -3,
    // which means that nothing of the kind was found.
    EXPECT_EQ(ReadEcParametersFile(file("badparams.pem"), "", parameters, true), -4);
}

TEST_F(KeyFiles, ReadsAPublicKeyFromKeysAndCertificates) {
    const std::string rsaPub = toHex(orvalis::test::opensslPublicKeyInfo(rsaKey));
    const std::string ecPub = toHex(orvalis::test::opensslPublicKeyInfo(ecKey));
    // The same public key is expected from a public key file, a certificate and a private key. The
    // PKCS#12 file also holds an EC certificate, but the answer has to be the RSA key.
    const std::pair<const char *, std::string> rows[] = {
        {"rsa.pub.pem", rsaPub}, {"ec.pub.der", ecPub}, {"rsacert.pem", rsaPub},
        {"v2.p8", ecPub},        {"rsa.trad.der", rsaPub}, {"default.p12", rsaPub},
    };
    for (const auto &[name, expected] : rows) {
        SCOPED_TRACE(name);
        SubPubKeyInfo key;
        ASSERT_EQ(ReadPublicKeyFile(file(name), kPassword, key), kKeyFileOk);
        EXPECT_EQ(toHex(Encode(key)), expected);
    }
    SubPubKeyInfo key;
    EXPECT_EQ(ReadPublicKeyFile(file("empty.bin"), "", key), kKeyFileNothingFound);
    // The failure to decrypt has to come through as such and not turn into "nothing found", which
    // the empty file gives above.
    EXPECT_EQ(ReadPublicKeyFile(file("v2.p8"), "złe hasło", key), kKeyFileBadPassword);
}

}  // namespace
