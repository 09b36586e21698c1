// The key store over PKCS#12 files made by openssl: pairing of keys and
// certificates, trusted certificates, the key file rewritten with a new seed,
// and the trusted-roots store.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "libasn/asnoids.h"
#include "libpkcs12/pfx.h"
#include "libutils/src/file.h"
#include "libutils/src/memfile.h"
#include "registry/registry.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvresultcodes.h"
#include "src/config/pcfgfile.h"
#include "src/engine/cfgmgr.h"
#include "src/stores/dbconfig.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/buildchild.h"
#include "src/engine/tests/cycling_rbg.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"
#include "testsupport/utf16.h"

using namespace orvalis::test;
namespace fs = std::filesystem;

namespace {

// The PIN holds a letter outside ASCII, so its 10 characters take 11 bytes in UTF-8. Code that
// counts it goes by bytes (strlen), and a Pfx built or opened by the tests themselves gets it
// through utf16FromUtf8, as PKCS#12 passwords are UTF-16.
constexpr const char *kPin = "Hasło-1234";

// An engine context over a key-file profile with the given attributes.
struct KeyFileContext {
    // Sets up a ready context without loading any key; tests call loadKey or initProfile
    // themselves. The checks are EXPECT, because gtest's ASSERT macros return from the function
    // and cannot be used in a constructor. An empty path sets no key-file attribute at all, which
    // is how tests get a context without a key file.
    explicit KeyFileContext(const fs::path &file, bool inMemory = false, long ignoreSft = 0,
                            const std::string &rootsFile = "", const std::string &rootsReg = "") {
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS12);
        // With inMemory the file is read once and its bytes go into the profile, so a later
        // rewrite of the key store changes the profile's attribute and not the file on disk.
        if (inMemory) {
            const Bytes bytes = readFileBytes(file);
            EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_PKCS12_DATA, bytes.data(), static_cast<int>(bytes.size())), 0);
        } else if (!file.empty()) {
            EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_PKCS12_FILE, file.string()), 0);
        }
        if (ignoreSft) {
            // The attribute is passed as a pointer with a length of 4, so the long is first
            // narrowed to a 32-bit variable; on platforms with an 8-byte long its own address
            // would not match that length.
            const std::int32_t flag = static_cast<std::int32_t>(ignoreSft);
            EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_IGNORE_SFT_FILE, &flag, 4), 0);
        }
        if (!rootsFile.empty()) {
            EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_ROOTS_FILE, rootsFile), 0);
        }
        if (!rootsReg.empty()) {
            EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_ROOTS_REG, rootsReg), 0);
        }
        // The profile is moved away here, so every attribute has to be set above this line.
        EXPECT_EQ(ctx.cfgManager.setProfile(std::move(profile)), 0);
        ctx.keyManager.setContext(&ctx);
        // Every context starts with the right signing PIN in its cache. Tests of an absent or
        // wrong PIN must call clearPinCache or store another one first. loadKey takes its PIN as
        // an argument, so this one matters to renewKeyFileSeed and initProfile.
        ctx.storePin(ORV_PIN_SIGN, kPin, std::strlen(kPin));
    }
    KeyManager &keys() { return ctx.keyManager; }
    ORVctx ctx;
};

// A certificate with the path of its private key. Several of these share one key file: both,
// signOnly and rsaAgree all certify the same RSA key and differ in their keyUsage.
struct Issued {
    fs::path key;
    OpensslCert cert;
};

// Keys and certificates are costly to generate, so they are made once per suite and shared through
// static pointers; tests must not change them. KeyStorePairing inherits the set-up, and gtest
// counts it as a suite of its own, so the whole set is generated again for it after the KeyStore
// tests are torn down, or the other way round.
class KeyStore : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        const fs::path &d = dir->path();
        // The CA comes first because the issue lambda below dereferences it for each certificate.
        ca = new OpensslCert(opensslSelfSigned(d, "ca", opensslGenKey(d, "cak", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}), {}));
        // The argument after the subject is "1" followed by the length of the name: "both" and
        // "sign" both give "14". It does not tell the certificates apart, so tests compare whole
        // certificates. The returned object belongs to the static pointer it is assigned to and is
        // deleted in TearDownTestSuite.
        const auto issue = [&](const std::string &name, const fs::path &key, const std::string &extensions) {
            return new Issued{key, opensslIssued(d, name, key, "Jan " + name, "1" + std::to_string(name.size()), *ca,
                                                 extensions)};
        };
        const fs::path rsaKey = opensslGenKey(d, "k-rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        const fs::path ecKey = opensslGenKey(d, "k-ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-384"});
        const fs::path pssKey = opensslGenKey(d, "k-pss", {"RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048"});
        // DSA needs domain parameters before a key can be made, hence two openssl runs: the first
        // writes dsa.param, the second draws the key from it.
        runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048",
                    "-out", (d / "dsa.param").string()});
        runChecked({"openssl", "genpkey", "-paramfile", (d / "dsa.param").string(), "-out", (d / "k-dsa.pem").string()});
        both = issue("both", rsaKey, "keyUsage = digitalSignature, keyEncipherment");
        // The extension given here is harmless filler: the certificate has extensions but no
        // keyUsage, which leaves its key unrestricted. The pairing test therefore expects 0x0F for
        // it, signing and decryption together.
        noUsage = issue("nousage", ecKey, "subjectKeyIdentifier = hash");
        signOnly = issue("sign", rsaKey, "keyUsage = nonRepudiation");
        // This certificate has an RSA key of its own, not the shared one, so that it can stand
        // beside signOnly as a truly separate decryption pair in KeyStorePairing.
        encOnly = issue("enc", opensslGenKey(d, "k-rsa2", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}),
                        "keyUsage = keyEncipherment");
        pss = issue("pss", pssKey, "keyUsage = digitalSignature");
        dsa = issue("dsa", d / "k-dsa.pem", "keyUsage = digitalSignature");
        ecSign = issue("ecsign", ecKey, "keyUsage = digitalSignature");
        const fs::path ecKey2 = opensslGenKey(d, "k-ec2", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        // ecAgree and ecSignAgree certify the same P-256 key, so the different results expected
        // for them come from keyUsage alone.
        ecAgree = issue("ecagree", ecKey2, "keyUsage = keyAgreement");
        ecSignAgree = issue("ecsignagree", ecKey2, "keyUsage = digitalSignature, keyAgreement");
        rsaAgree = issue("rsaagree", rsaKey, "keyUsage = keyAgreement");
        // Made over the shared RSA key, so a private key for it is at hand and its being passed
        // over can only be due to the certificate.
        version1 = new OpensslCert(opensslVersion1(d, "v1", rsaKey));
    }
    static void TearDownTestSuite() {
        // The directory is deleted last, after the objects whose paths point into it.
        for (Issued *issued : {both, noUsage, signOnly, encOnly, pss, dsa, ecSign, ecAgree, ecSignAgree, rsaAgree})
            delete issued;
        delete version1;
        delete ca;
        delete dir;
    }

    // `openssl pkcs12 -export` of one key with its certificate and the extra ones.
    static fs::path exported(const std::string &name, const fs::path &key, const fs::path &cert,
                             const std::vector<fs::path> &extra = {}, bool legacy = false) {
        // The name becomes the file name in the shared directory, so a second export under the
        // same name replaces the first file. Tests use distinct names, except where a fresh copy
        // is wanted for each table row.
        const fs::path out = dir->file(name + ".p12");
        std::vector<std::string> argv = {"openssl", "pkcs12", "-export", "-inkey", key.string(), "-in", cert.string(),
                                         "-passout", std::string("pass:") + kPin, "-out", out.string()};
        for (const fs::path &certificate : extra) {
            argv.push_back("-certfile");
            argv.push_back(certificate.string());
        }
        if (legacy) argv.push_back("-legacy");
        runChecked(argv);
        return out;
    }

    // The roots store `der` opens with `pin` (also for OpenSSL) and holds the
    // configuration bag with `root` (the CA when null).
    static void expectRootsStore(const Bytes &der, const std::string &pin, const SignedCertificate *root = nullptr);

    // The -nodes option prints private keys unencrypted, so tests can look for "BEGIN PRIVATE
    // KEY", and -legacy lets openssl also read files with the older algorithms. Where the output
    // is ignored, the call serves to show that openssl opens the file with this password.
    static std::string opensslInfo(const fs::path &file, const std::string &password = kPin) {
        return runChecked({"openssl", "pkcs12", "-info", "-nodes", "-legacy", "-in", file.string(), "-passin",
                           "pass:" + password});
    }

    static TempDir *dir;
    static OpensslCert *ca;
    static OpensslCert *version1;
    static Issued *both, *noUsage, *signOnly, *encOnly, *pss, *dsa, *ecSign, *ecAgree, *ecSignAgree, *rsaAgree;
};

TempDir *KeyStore::dir = nullptr;
OpensslCert *KeyStore::ca = nullptr;
OpensslCert *KeyStore::version1 = nullptr;
Issued *KeyStore::both = nullptr, *KeyStore::noUsage = nullptr, *KeyStore::signOnly = nullptr,
       *KeyStore::encOnly = nullptr, *KeyStore::pss = nullptr, *KeyStore::dsa = nullptr, *KeyStore::ecSign = nullptr,
       *KeyStore::ecAgree = nullptr, *KeyStore::ecSignAgree = nullptr, *KeyStore::rsaAgree = nullptr;

// The shared pointer can be put straight into KeyManager fields such as sgnCert. If decoding
// fails, the test is marked failed but a non-null object still comes back, so callers may
// dereference the result.
std::shared_ptr<SignedCertificate> decoded(const Bytes &der) {
    auto certificate = std::make_shared<SignedCertificate>();
    EXPECT_GT(certificate->readFrom(der, 0), 0);
    return certificate;
}

// Converts to an unencrypted PrivateKeyInfo, the form PrivateKeyInfo::readFrom takes. The output
// stands next to the input: k-rsa.pem gives k-rsa.der, and a repeated call overwrites it.
Bytes pkcs8Der(const fs::path &keyPem) {
    const fs::path out = fs::path(keyPem).replace_extension(".der");
    runChecked({"openssl", "pkcs8", "-topk8", "-nocrypt", "-in", keyPem.string(), "-outform", "DER", "-out",
                out.string()});
    return readFileBytes(out);
}

// Compares with 1 rather than testing for non-zero, so any other answer of getBit counts as "not
// set".
bool usage(KeyManager &keys, int bit) { return keys.keyFile.keyUsage.getBit(bit) == 1; }

// The EC pair check: the module build signs its test message through the
// key object, whose failure leaves the loading as an exception; the
// application build takes a failed signature for a key that does not match.
TEST_F(KeyStore, EcPairCheckInEachBuild) {
    ORV_IN_EACH_BUILD();
    const fs::path file = exported("ec pair", ecSign->key, ecSign->cert.certPem, {ca->certPem}, false);
    {
        // The control run: with the manager's own generator the same file loads and gets type 2,
        // so the different outcome below comes from the generator and not from the file. Across
        // these tests the types are 0 for RSA, 1 for DSA, 2 for EC and 3 for RSA-PSS.
        KeyFileContext c(file);
        ASSERT_EQ(c.keys().loadKey(kPin), EKM_OK);
        EXPECT_EQ(c.keys().sgnKeyType, 2);
    }
    CyclingOnceRbg rbg;
    KeyFileContext c(file);
    // The manager's own generator is reachable only through this saved pointer once inner is
    // replaced. It is put back at the end of the test, so that the manager is not destroyed while
    // pointing at an rbg it was merely lent.
    LaRbg *const own = c.keys().signingRbg.inner;
    c.keys().signingRbg.inner = &rbg;
    if (isModuleBuild()) {
        EXPECT_THROW(c.keys().loadKey(kPin), std::runtime_error);
    } else {
        EXPECT_EQ(c.keys().loadKey(kPin), EKM_OK);
        // Loading still reports success here; the mismatch shows only in the key type. Code that
        // relies on a checked pair must look at sgnKeyType and not at the result of loadKey.
        EXPECT_NE(c.keys().sgnKeyType, 2);
    }
    c.keys().signingRbg.inner = own;
}

TEST_F(KeyStore, PairsOpensslFilesByKeyUsage) {
    // One row for each kind of key or usage. The low four bits of flags split into 0x05 for
    // signing and 0x0A for decryption, so 0x0F means both. RSA-PSS, DSA and EC keys with only a
    // signature usage give 0x05.
    const struct {
        const char *name;
        Issued *issued;
        bool legacy;
        std::uint32_t flags;
        int keyType;
        bool oneKey;
    } kRows[] = {
        {"RSA both uses", both, false, 0x0F, 0, true},
        {"RSA both uses, legacy", both, true, 0x0F, 0, true},
        {"EC without keyUsage", noUsage, false, 0x0F, 2, true},
        {"RSA non-repudiation", signOnly, false, 0x05, 0, false},
        {"RSA-PSS", pss, false, 0x05, 3, false},
        {"DSA", dsa, true, 0x05, 1, false},
        {"EC signing", ecSign, false, 0x05, 2, false},
    };
    for (const auto &row : kRows) {
        SCOPED_TRACE(row.name);
        KeyFileContext c(exported(row.name, row.issued->key, row.issued->cert.certPem, {ca->certPem}, row.legacy));
        ASSERT_EQ(c.keys().loadKey(kPin), EKM_OK);
        EXPECT_EQ(c.keys().flags & 0x0F, row.flags);
        EXPECT_EQ(c.keys().sgnKeyType, row.keyType);
        EXPECT_EQ(c.keys().getSigningKeyType(), row.keyType);
        // The certificate is dereferenced on the next line, so a null pointer has to end the test
        // here. The same holds for the other ASSERT lines that stand before a dereference.
        ASSERT_TRUE(c.keys().sgnCert);
        EXPECT_TRUE(*c.keys().sgnCert == *decoded(row.issued->cert.der));
        // A certificate serving both uses is marked by USAGE_ONE_KEY in place of USAGE_SIGNING,
        // not in addition to it.
        EXPECT_EQ(usage(c.keys(), KMKeyFile::USAGE_ONE_KEY), row.oneKey);
        EXPECT_EQ(usage(c.keys(), KMKeyFile::USAGE_SIGNING), !row.oneKey);
        // This compares pointers, not contents: with one key both fields must share a single
        // certificate object, which is also what usesOneCertificate is tested with further down.
        EXPECT_EQ(c.keys().encCert == c.keys().sgnCert, row.oneKey);
        EXPECT_EQ(c.keys().signingKeyIds.size(), 1u);
        EXPECT_EQ(c.keys().userCerts.GetCount(), 1);
        // The only private key went to its certificate, so nothing is left over for keyParameters.
        EXPECT_TRUE(c.keys().keyParameters.empty());
        // The CA of the file is a key-file CA.
        ASSERT_EQ(c.keys().keyFileCaCerts.size(), 1u);
        ASSERT_EQ(c.keys().certificateList.GetCount(), 1);
        EXPECT_EQ(c.keys().certificateList.GetHead()->description, KM_CERT_KEY_FILE_CA);
        // Key lengths in bits, whatever the stored unit.
        EXPECT_EQ(c.keys().getKeyLength(row.oneKey ? 2 : 0), row.keyType == 2 ? 384 : 2048);
        EXPECT_EQ(c.keys().getKeyLength(row.oneKey ? 0 : 2), 0);
        ASSERT_NE(c.keys().getSigningCertificateSerial(), nullptr);
    }
}

TEST_F(KeyStore, KeyAgreementMakesAnEcKeyADecryptionKey) {
    // Without RSA key transport, an EC key can decrypt only by way of key agreement, so
    // keyAgreement alone gives 0x0A and together with digitalSignature 0x0F.
    const struct {
        const char *name;
        Issued *issued;
        std::uint32_t flags;
        bool oneKey;
    } kRows[] = {
        {"EC key agreement", ecAgree, 0x0A, false},
        {"EC signature and key agreement", ecSignAgree, 0x0F, true},
        // An RSA key does not agree keys: its certificate serves nothing.
        {"RSA key agreement", rsaAgree, 0x00, false},
    };
    for (const auto &row : kRows) {
        SCOPED_TRACE(row.name);
        KeyFileContext c(exported(row.name, row.issued->key, row.issued->cert.certPem));
        ASSERT_EQ(c.keys().loadKey(kPin), EKM_OK);
        KeyManager &keys = c.keys();
        EXPECT_EQ(keys.flags & 0x0F, row.flags);
        // The RSA row ends here: loadKey succeeded, yet no use was found and there is no
        // certificate for the checks below to dereference.
        if (!(row.flags & KeyManager::FLAG_DECRYPT_KEY)) {
            EXPECT_FALSE(keys.encCert);
            EXPECT_TRUE(keys.decryptionKeyIds.empty());
            continue;
        }
        ASSERT_TRUE(keys.encCert);
        EXPECT_TRUE(*keys.encCert == *decoded(row.issued->cert.der));
        ASSERT_TRUE(keys.ecDecryptKey);
        EXPECT_EQ(keys.decryptionKeyIds.size(), 1u);
        EXPECT_EQ(usage(keys, KMKeyFile::USAGE_ONE_KEY), row.oneKey);
        EXPECT_EQ(usage(keys, KMKeyFile::USAGE_DECRYPTION), !row.oneKey);
        // With one key for both uses the signing and decryption fields hold the very same key
        // object. For key agreement alone they must differ.
        EXPECT_EQ(keys.ecDecryptKey == keys.ecSignKey, row.oneKey);
    }
}

TEST_F(KeyStore, OpenFailures) {
    const fs::path good = exported("good", both->key, both->cert.certPem);
    const fs::path garbage = dir->file("garbage.p12");
    writeFile(garbage, std::string("not a PKCS#12 file at all"));
    // The results tell the causes apart: 13 for a wrong password, 12 for contents that are not a
    // PFX, 6 for a file that cannot be found. An empty path leaves the attribute unset in
    // KeyFileContext, so that row covers a profile without any key file.
    const struct {
        const char *name;
        fs::path file;
        const char *pin;
        int result;
    } kRows[] = {
        {"wrong password", good, "zle", 13},
        {"no file", dir->file("missing.p12"), kPin, 6},
        {"no path", fs::path(), kPin, 6},
        {"not a PFX", garbage, kPin, 12},
    };
    for (const auto &row : kRows) {
        KeyFileContext c(row.file);
        // The PIN under test goes in as the argument; the right one is in the context's cache all
        // the while and must not rescue the wrong-password row.
        EXPECT_EQ(c.keys().loadKey(row.pin), row.result) << row.name;
        EXPECT_FALSE(c.keys().sgnCert) << row.name;
    }
}

// Files built here: several keys and certificates in one file.
class KeyStorePairing : public KeyStore {
protected:
    // Turns a PEM key into the record the pairing works on, including the key identifier by which
    // keys are matched with certificates. Everything that is not EC is read as RSA, so pass just
    // these two kinds.
    static std::unique_ptr<TmpPrivKey> record(const fs::path &keyPem) {
        const Bytes der = pkcs8Der(keyPem);
        PrivateKeyInfo info;
        EXPECT_GT(info.readFrom(der, 0), 0);
        auto out = std::make_unique<TmpPrivKey>();
        // The two kinds are unpacked differently. In PKCS#8 the curve of an EC key stands in the
        // algorithm parameters, outside the inner ECPrivateKey, so the whole info is needed; an
        // RSA key is complete in the privateKey octets.
        if (info.privateKeyAlgorithm.algorithm == oids::id_ecPublicKey) {
            ECPrivateKey ec;
            EXPECT_EQ(info.extractECPrivateKey(ec), 0);
            EXPECT_TRUE(out->setEcKey(ec));
        } else {
            RSAPrivateKey rsa;
            EXPECT_GT(rsa.readFrom(info.privateKey, 0), 0);
            EXPECT_TRUE(out->setRsaKey(rsa));
        }
        return out;
    }

    // Feeds keys and certificates directly to the pairing step, without a file. This allows
    // combinations the openssl export is not used for here, such as several private keys or a key
    // without a certificate.
    struct Pairing {
        KeyFileContext context{fs::path()};
        std::vector<std::unique_ptr<TmpPrivKey>> keys;
        ASNsequenceList<SignedCertificate> certificates;
        void add(const Bytes &der) { certificates.AddTail(new SignedCertificate(*decoded(der))); }
        // The generator is started first because no loadKey precedes the pairing on this path. The
        // keys vector stays with the struct, so a test can still read an entry such as
        // p.keys[1]->id after the run.
        int run() {
            EXPECT_EQ(context.keys().initRBGFromTheSeed(), EKM_OK);
            return context.keys().pairPkcs12KeysAndCertificates(keys, certificates);
        }
    };
};

TEST_F(KeyStorePairing, SeparateKeysTooManyAndLeftovers) {
    {
        // A signing and a decryption certificate with their keys, and a key
        // without certificate.
        Pairing p;
        p.keys.push_back(record(signOnly->key));
        p.keys.push_back(record(encOnly->key));
        p.keys.push_back(record(ecSign->key));
        p.add(signOnly->cert.der);
        p.add(encOnly->cert.der);
        ASSERT_EQ(p.run(), EKM_OK);
        KeyManager &keys = p.context.keys();
        // The same 0x0F as for a single key with both uses, but put together from two
        // certificates: 0x05 from signOnly and 0x0A from encOnly. The usage bits checked below
        // tell the two cases apart.
        EXPECT_EQ(keys.flags & 0x0F, 0x0Fu);
        ASSERT_TRUE(keys.sgnCert && keys.encCert);
        EXPECT_FALSE(*keys.sgnCert == *keys.encCert);
        EXPECT_TRUE(usage(keys, KMKeyFile::USAGE_SIGNING) && usage(keys, KMKeyFile::USAGE_DECRYPTION));
        EXPECT_FALSE(usage(keys, KMKeyFile::USAGE_ONE_KEY));
        EXPECT_EQ(keys.getKeyLength(1), 2048);
        // Both uses found: the third key is not kept.
        EXPECT_TRUE(keys.keyParameters.empty());
    }
    {
        // Signing only: the keys of no certificate are kept once.
        Pairing p;
        // Three records but two distinct keys: encOnly's appears twice under the same identifier.
        // Decryption stays without a certificate, so the leftover key is kept, and the duplicate
        // is dropped.
        p.keys.push_back(record(signOnly->key));
        p.keys.push_back(record(encOnly->key));
        p.keys.push_back(record(encOnly->key));
        p.add(signOnly->cert.der);
        ASSERT_EQ(p.run(), EKM_OK);
        ASSERT_EQ(p.context.keys().keyParameters.size(), 1u);
        EXPECT_EQ(std::memcmp(p.context.keys().keyParameters[0]->id, p.keys[1]->id, kKeyIdLength), 0);
        // A kept leftover is not a decryption key in use, so its length is reported as 0.
        EXPECT_EQ(p.context.keys().getKeyLength(1), 0);
    }
    {
        // Two signing certificates with their keys.
        Pairing p;
        p.keys.push_back(record(signOnly->key));
        p.keys.push_back(record(ecSign->key));
        p.add(signOnly->cert.der);
        p.add(ecSign->cert.der);
        // Both certificates could sign, and the pairing refuses with 41 instead of taking the
        // first one it meets.
        EXPECT_EQ(p.run(), 41);
    }
    {
        // A version 1 certificate is passed over although its key is there.
        Pairing p;
        p.keys.push_back(record(both->key));
        p.add(version1->der);
        // Finding no usable certificate is not an error: the result is EKM_OK with no flags set,
        // and the key ends up among the leftovers. Callers have to look at the flags.
        ASSERT_EQ(p.run(), EKM_OK);
        EXPECT_EQ(p.context.keys().flags & 0x0F, 0u);
        EXPECT_FALSE(p.context.keys().sgnCert);
        EXPECT_EQ(p.context.keys().keyParameters.size(), 1u);
    }
}

TEST_F(KeyStorePairing, EcKeyFailingItsPairCheck) {
    // Another EC key under the certificate's identifier: installed, untyped.
    Pairing p;
    // The stranger is on the same P-384 curve as the real key, so neither the key type nor its
    // size gives it away, just the check of the pair.
    auto stranger = record(opensslGenKey(dir->path(), "stranger", {"EC", "-pkeyopt", "ec_paramgen_curve:P-384"}));
    // Pairing goes by identifier. Overwriting it with that of the certificate's own key makes the
    // wrong key match and brings it as far as the pair check.
    std::memcpy(stranger->id, record(ecSign->key)->id, kKeyIdLength);
    p.keys.push_back(std::move(stranger));
    p.add(ecSign->cert.der);
    ASSERT_EQ(p.run(), EKM_OK);
    KeyManager &keys = p.context.keys();
    EXPECT_TRUE(keys.ecSignKey);
    // The field and the getter part ways here: sgnKeyType stays -1 because the check failed, while
    // getSigningKeyType still answers 2 for the installed EC key. The signing flags are set as
    // well.
    EXPECT_EQ(keys.sgnKeyType, -1);
    EXPECT_EQ(keys.getSigningKeyType(), 2);
    EXPECT_EQ(keys.flags & 0x05, 0x05u);
}

TEST_F(KeyStore, KeyIdentifiersAndNames) {
    // The braces matter: with round brackets this line would declare a function taking a function,
    // not an object.
    KeyFileContext c{fs::path()};
    KeyManager &keys = c.keys();
    const std::vector<std::uint8_t> first = {1, 2, 3}, second = {4, 5};
    keys.signingKeyIds = {first, second};
    // With no certificate chosen the first listed identifier is the answer.
    EXPECT_EQ(keys.getKeyIds(false), first);
    // The call above may have left its answer in the cache, so it is emptied before the next one.
    // The list still holds {1, 2, 3}, yet the identifier of the signing certificate's public key
    // must now win over it.
    keys.signingKeyIdCache.clear();
    keys.sgnCert = decoded(both->cert.der);
    std::uint8_t id[kKeyIdLength];
    ASSERT_TRUE(keys.sgnCert->tbsCertificate.subjectPublicKeyInfo.getKeyIdentifier(id));
    EXPECT_EQ(keys.getKeyIds(false), std::vector<std::uint8_t>(id, id + kKeyIdLength));
    EXPECT_TRUE(keys.getKeyIds(true).empty());

    std::string name;
    // Each byte becomes two upper-case hex digits with the leading zero kept: 0x0A, 0xFF gives
    // "0AFF". The dash belongs to the digits, so without bytes the name stays bare.
    formatNameWithHex("abc", {0x0A, 0xFF}, name);
    EXPECT_EQ(name, "abc-0AFF");
    formatNameWithHex("OVSftCfg", {}, name);
    EXPECT_EQ(name, "OVSftCfg");
}

TEST_F(KeyStore, TrustedCertificates) {
    KeyFileContext c{fs::path()};
    KeyManager &keys = c.keys();
    Bytes broken = ca->der;
    // The last byte of a certificate lies inside its signature. Flipping its lowest bit leaves the
    // DER readable, so the certificate decodes and fails only when the signature is verified.
    broken.back() ^= 0x01;
    // The rows build on one another and must stay in this order: count is the running length of
    // certificateList, 1, 1, 2, 2, 2, 2, 2. The same certificate may be listed once under each
    // kind, so a repeat is refused for the same kind but accepted as a stored root. A refused row
    // must leave the list as it was.
    const struct {
        const char *name;
        const Bytes &der;
        std::uint32_t kind;
        int result;
        int count;
    } kRows[] = {
        {"CA as token CA", ca->der, KM_CERT_TOKEN_CA, EKM_OK, 1},
        {"the same again", ca->der, KM_CERT_TOKEN_CA, EKM_CA_PRESENT, 1},
        {"the same as stored root", ca->der, KM_CERT_STORED_ROOT, EKM_OK, 2},
        {"built-in kind", ca->der, KM_CERT_BUILT_IN, EKM_NOT_SUPPORTED, 2},
        {"key-file CA without a roots store", ca->der, KM_CERT_KEY_FILE_CA, EKM_NOT_SUPPORTED, 2},
        {"issued by another", both->cert.der, KM_CERT_TOKEN_CA, EKM_NOT_CA_AUTO_CERT, 2},
        {"broken signature", broken, KM_CERT_STORED_ROOT, EKM_CA_SIGNATURE, 2},
    };
    for (const auto &row : kRows) {
        EXPECT_EQ(keys.addRootCertificate(*decoded(row.der), row.kind), row.result) << row.name;
        EXPECT_EQ(keys.certificateList.GetCount(), row.count) << row.name;
    }
    // The stored root is also in the configuration's roots.
    ASSERT_EQ(keys.storedRoots.GetCount(), 1);
    CertificateSequence roots;
    ASSERT_EQ(c.ctx.cfgManager.cfgFile().getRootCertificates(roots), 1);
    ASSERT_EQ(roots.GetCount(), 1);
    EXPECT_TRUE(*roots.GetHead() == *decoded(ca->der));
    keys.clearKeys();
    EXPECT_EQ(keys.certificateList.GetCount(), 0);
}

TEST_F(KeyStore, RenewedSeedRewritesTheFile) {
    const fs::path file = exported("renew", both->key, both->cert.certPem, {ca->certPem});
    // 0640 differs from the 0600 of typical temporary files and from the usual 0644 of new ones,
    // so a rewrite that did not carry the mode over would show in the check below.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    Bytes firstSeed;
    // Round 0 opens a file straight from openssl, which has neither seed nor configuration; round
    // 1 opens what round 0 wrote. A new context each time makes sure the values come from the file
    // and not from memory.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        KeyFileContext c(file);
        ASSERT_EQ(c.keys().loadKey(kPin), EKM_OK);
        // The second round reads the seed and the configuration written by the first.
        EXPECT_EQ((c.keys().flags & KeyManager::FLAG_SEED_PRESENT) != 0, round == 1);
        EXPECT_EQ(c.keys().configurationPresent(), round == 1);
        if (round == 1) {
            EXPECT_EQ(Bytes(c.keys().seed, c.keys().seed + 20), firstSeed);
        }
        ASSERT_EQ(c.keys().initRBGFromTheSeed(), EKM_OK);
        // The order is load, start the generator from the seed, then renew. firstSeed is taken
        // after the renewal, since that is the value the next load has to find.
        ASSERT_EQ(c.keys().renewKeyFileSeed(), EKM_OK);
        if (round == 0) firstSeed.assign(c.keys().seed, c.keys().seed + 20);
        else EXPECT_NE(Bytes(c.keys().seed, c.keys().seed + 20), firstSeed);
        // The keys and the CA survive the rewrite.
        EXPECT_EQ(c.keys().flags & 0x0F, 0x0Fu);
        EXPECT_EQ(c.keys().keyFileCaCerts.size(), 1u);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The mask 07777 drops the file-type bits of st_mode and keeps the permissions with the
        // set-id and sticky bits.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        const std::string info = opensslInfo(file);
        EXPECT_NE(info.find("BEGIN PRIVATE KEY"), std::string::npos);
        // The line "-----BEGIN CERTIFICATE-----" has 27 characters and its newline makes 28, so
        // substr(28, 64) is the first full line of base64. openssl prints certificates in the same
        // layout, so the line can be searched for as it stands.
        EXPECT_NE(info.find(both->cert.pem.substr(28, 64)), std::string::npos);
        EXPECT_NE(info.find(ca->pem.substr(28, 64)), std::string::npos);
    }
    // Without a signing PIN the file is not written.
    KeyFileContext c(file);
    ASSERT_EQ(c.keys().loadKey(kPin), EKM_OK);
    ASSERT_EQ(c.keys().initRBGFromTheSeed(), EKM_OK);
    // The PIN given to loadKey does not serve the rewrite, which takes it from the context's
    // cache. Once that is emptied the renewal answers 48, the same result initProfile gives
    // without a PIN.
    c.ctx.clearPinCache();
    EXPECT_EQ(c.keys().renewKeyFileSeed(), 48);
}

// The seed's rewrite keeps the file's own protection: openssl's default
// (PBES2 AES-256-CBC with hmacWithSHA256), a larger count with a SHA-512
// MAC, and the legacy one; `openssl pkcs12 -info` tells the same
// algorithms, iterations and MAC before and after.
TEST_F(KeyStore, RewriteKeepsTheProtectionOfTheFile) {
    const struct {
        const char *name;
        std::vector<std::string> options;
        const char *expected;
    } rows[] = {
        {"aes", {}, "Shrouded Keybag: PBES2, PBKDF2, AES-256-CBC, Iteration 2048, PRF hmacWithSHA256"},
        {"strong", {"-iter", "20000", "-macalg", "sha512", "-maciter"},
         "Shrouded Keybag: PBES2, PBKDF2, AES-256-CBC, Iteration 20000, PRF hmacWithSHA256"},
        {"legacy", {"-legacy"}, "Shrouded Keybag: pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2048"},
    };
    // The distinct protection lines, whatever the order of the contents.
    const auto protection = [](const fs::path &file) {
        // The shell is needed for 2>&1, which brings the lines openssl writes to its error stream
        // into the captured output. The path and the PIN stand in single quotes, so neither may
        // contain one.
        std::istringstream info(runChecked({"sh", "-c",
                                            "openssl pkcs12 -info -noout -legacy -in '" + file.string() +
                                                "' -passin 'pass:" + kPin + "' 2>&1"}));
        // The set also folds equal lines together. The rewrite adds bags for the seed and the
        // configuration, and these must not count as a change as long as they use the same
        // algorithm and iterations.
        std::set<std::string> lines;
        for (std::string line; std::getline(info, line);)
            for (const char *start : {"MAC", "PKCS7 Encrypted data:", "Shrouded Keybag:"})
                if (line.rfind(start, 0) == 0) lines.insert(line);
        std::string out;
        for (const std::string &line : lines) out += line + "\n";
        return out;
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path file = dir->file(std::string("protected-") + row.name + ".p12");
        std::vector<std::string> argv = {"openssl", "pkcs12", "-export", "-inkey", both->key.string(), "-in",
                                         both->cert.certPem.string(), "-passout", std::string("pass:") + kPin,
                                         "-out", file.string()};
        argv.insert(argv.end(), row.options.begin(), row.options.end());
        runChecked(argv);
        const std::string before = protection(file);
        // Makes sure openssl produced the protection the row is about; two empty strings would
        // otherwise compare equal further down.
        ASSERT_NE(before.find(row.expected), std::string::npos) << before;
        const Bytes original = readFileBytes(file);
        KeyFileContext c(file);
        ASSERT_EQ(c.keys().loadKey(kPin), EKM_OK);
        ASSERT_EQ(c.keys().initRBGFromTheSeed(), EKM_OK);
        ASSERT_EQ(c.keys().renewKeyFileSeed(), EKM_OK);
        // Proves that the file was really rewritten. An untouched file would keep its protection
        // trivially.
        ASSERT_NE(readFileBytes(file), original);
        EXPECT_EQ(protection(file), before);
        KeyFileContext again(file);
        EXPECT_EQ(again.keys().loadKey(kPin), EKM_OK);
    }
}

TEST_F(KeyStore, FailedRewriteKeepsTheFile) {
    const fs::path file = exported("keep", ecSign->key, ecSign->cert.certPem);
    const Bytes before = readFileBytes(file);
    KeyFileContext c(file);
    ASSERT_EQ(c.keys().loadKey(kPin), EKM_OK);
    ASSERT_EQ(c.keys().initRBGFromTheSeed(), EKM_OK);
    // Writes beyond 64 bytes fail.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the file size limit raises SIGXFSZ, which kills the process by default. With the
    // signal ignored, the write fails with an error that the code under test can handle.
    auto *previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered; the hard one stays, so the process may raise the soft limit
    // again without privileges.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit applies to the whole process and
    // would also hit files written by a failing expectation's report. Limit and signal handler are
    // restored first.
    const int renewed = c.keys().renewKeyFileSeed();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(renewed, 7);
    EXPECT_EQ(readFileBytes(file), before);
    // The rewrite goes through a copy named after the key file with ".tmp" added; a failed one
    // must not leave that copy behind.
    for (const auto &entry : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("keep.p12.tmp"), std::string::npos) << entry.path();
    KeyFileContext again(file);
    EXPECT_EQ(again.keys().loadKey(kPin), EKM_OK);
}

// A copy a killed rewrite left beside the key file goes when the file is
// next opened.
TEST_F(KeyStore, OpeningTheKeyFileRemovesAStaleCopy) {
    const fs::path file = exported("stale", ecSign->key, ecSign->cert.certPem);
    // The child exits at once and is reaped, which yields a process number whose owner is gone.
    // _exit skips the exit handlers and buffered output inherited from the test program.
    const pid_t writer = ::fork();
    if (writer == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    // The name has to match the pattern of the rewrite's own copies: for process 4242 it is
    // stale.p12.tmp4242.0. The number marks the copy as left by a process that no longer runs.
    const fs::path copy = file.string() + ".tmp" + std::to_string(writer) + ".0";
    fs::copy_file(file, copy);
    KeyFileContext c(file);
    ASSERT_EQ(c.keys().loadKey(kPin), EKM_OK);
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(KeyStore, InMemoryKeyFileAndIgnoredItems) {
    const fs::path file = exported("memory", both->key, both->cert.certPem);
    const Bytes original = readFileBytes(file);
    KeyFileContext c(file, true);
    ASSERT_EQ(c.keys().loadKey(kPin), EKM_OK);
    ASSERT_EQ(c.keys().initRBGFromTheSeed(), EKM_OK);
    ASSERT_EQ(c.keys().renewKeyFileSeed(), EKM_OK);
    // The renewal succeeded, yet the file the bytes came from is untouched: the new contents are
    // in the profile's attribute, and whoever supplied the data has to fetch them from there.
    EXPECT_EQ(readFileBytes(file), original);
    std::vector<std::uint8_t> stored;
    ASSERT_EQ(c.ctx.cfgManager.currentProfile()->getAttrBytes(ORVPROFILE_ATTR_PKCS12_DATA, stored), 0);
    EXPECT_NE(stored, original);
    const fs::path rewritten = dir->file("memory-rewritten.p12");
    writeFile(rewritten, stored);
    EXPECT_NE(opensslInfo(rewritten).find("BEGIN PRIVATE KEY"), std::string::npos);

    // IgnoreSftFile: the seed is neither read nor renewed.
    KeyFileContext ignoring(rewritten, false, 1);
    ASSERT_EQ(ignoring.keys().loadKey(kPin), EKM_OK);
    EXPECT_EQ(ignoring.keys().flags & (KeyManager::FLAG_SEED_PRESENT | KeyManager::FLAG_CONFIGURATION), 0u);
    ASSERT_EQ(ignoring.keys().initRBGFromTheSeed(), EKM_OK);
    const Bytes beforeRenew = readFileBytes(rewritten);
    // Skipping the renewal counts as success, so EKM_OK from renewKeyFileSeed does not prove that
    // the file was written.
    EXPECT_EQ(ignoring.keys().renewKeyFileSeed(), EKM_OK);
    EXPECT_EQ(readFileBytes(rewritten), beforeRenew);
}

TEST_F(KeyStore, SeedBagLengths) {
    const Bytes keyDer = pkcs8Der(both->key);
    // A seed has exactly 20 bytes; 19 and 21 test the limit from both sides. The file is built
    // with Pfx because the openssl export offers no way to add a bag of this type.
    for (const int length : {19, 20, 21}) {
        SCOPED_TRACE(length);
        PrivateKeyInfo info;
        ASSERT_GT(info.readFrom(keyDer, 0), 0);
        Pfx pfx;
        pfx.reset();
        const std::uint8_t id[4] = {1, 2, 3, 4};
        ASSERT_EQ(pfx.addKeyInfo(info, 1, nullptr, id, 4), 1);
        ASNoctstr seed;
        const Bytes value(static_cast<std::size_t>(length), 0x5A);
        ASSERT_EQ(seed.setValue(value.data(), length), 1);
        // The identifier of the bag is what makes the loader take the octets as a seed.
        const ASNobjectId seedBag("1.3.6.1.4.1.32473.2.6.2");
        ASSERT_TRUE(pfx.addBag(&seed, &seedBag));
        const Bytes salt(20, 7);
        ASSERT_EQ(pfx.build(4, utf16FromUtf8(kPin), salt.data(), 20), 1);
        Bytes der;
        ASSERT_GT(pfx.encode(der), 0);
        const fs::path file = dir->file("seed" + std::to_string(length) + ".p12");
        writeFile(file, der);
        KeyFileContext c(file);
        // A seed of the wrong length makes the whole file unreadable with 12, the answer also
        // given for contents that are not a PFX, although the key in it is sound.
        EXPECT_EQ(c.keys().loadKey(kPin), length == 20 ? EKM_OK : 12);
        EXPECT_EQ((c.keys().flags & KeyManager::FLAG_SEED_PRESENT) != 0, length == 20);
        // Ignored when the profile says so.
        KeyFileContext ignoring(file, false, 1);
        // With the seed ignored its length is not judged either, so the files with 19 and 21 bytes
        // open too.
        EXPECT_EQ(ignoring.keys().loadKey(kPin), EKM_OK);
    }
}

// Checks the store three ways: with checkPkcs12File, with openssl and by decoding the bag. A
// failed ASSERT in here leaves just this helper, and the calling test goes on.
void KeyStore::expectRootsStore(const Bytes &der, const std::string &pin, const SignedCertificate *root) {
    MemFile in(const_cast<std::uint8_t *>(der.data()), static_cast<std::int32_t>(der.size()), false);
    EXPECT_EQ(checkPkcs12File(in, pin), EKM_OK);
    const fs::path file = dir->file("roots-check.p12");
    writeFile(file, der);
    opensslInfo(file, pin);
    Pfx pfx;
    ASSERT_GT(pfx.readFrom(der, 0), 0);
    ASNsequenceList<PrivateKeyInfo> noKeys;
    ASNsequenceList<SignedCertificate> noCerts;
    ASNsequenceList<SafeBag> bags;
    // open sorts the contents into keys, certificates and other bags. The roots are looked for in
    // the last list, as the configuration's own root certificates, not among the plain
    // certificates of the file.
    ASSERT_EQ(pfx.open(noKeys, noCerts, bags, utf16FromUtf8(pin)), 1);
    ASSERT_EQ(bags.GetCount(), 1);
    ORVCfgFile stored;
    ASSERT_EQ(stored.decodeFromAny(bags.GetHead()->bagValue.inner), 1);
    CertificateSequence storedRoots;
    ASSERT_EQ(stored.getRootCertificates(storedRoots), 1);
    ASSERT_EQ(storedRoots.GetCount(), 1);
    EXPECT_TRUE(*storedRoots.GetHead() == (root ? *root : *decoded(ca->der)));
}

TEST_F(KeyStore, RootsStoreInTheRegistry) {
    TempDir registry;
    ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
    const std::string rootsPin = "korzenie";
    const fs::path initial = dir->file("roots-initial.p12");
    runChecked({"openssl", "pkcs12", "-export", "-nokeys", "-in", ca->certPem.string(), "-passout",
                "pass:" + rootsPin, "-out", initial.string()});
    const Bytes initialDer = readFileBytes(initial);
    using namespace orvalis::platform;
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, "SOFTWARE\\Roots", key), 0);
    ASSERT_EQ(key.setValue("Store", RegistryValue{kRegBinary, initialDer}), 0);
    ASSERT_EQ(key.setValue("Empty", RegistryValue{kRegBinary, {}}), 0);
    // The successful row must stay last. It replaces the value "Store", and the failing rows
    // before it check that this value still equals the initial bytes. The results are 52 for a
    // wrong PIN and 6 for every location that leads to no data, be it an empty value, an absent
    // key or an unknown hive. A leading backslash is accepted.
    const struct {
        const char *location;
        const char *pin;
        int result;
    } rows[] = {
        {"HKEY_CURRENT_USER\\SOFTWARE\\Roots\\Store", "inne", 52},
        {"HKEY_CURRENT_USER\\SOFTWARE\\Roots\\Missing", "korzenie", 6},
        {"HKEY_CURRENT_USER\\SOFTWARE\\Roots\\Empty", "korzenie", 6},
        {"HKEY_CURRENT_USER\\SOFTWARE\\Absent\\Store", "korzenie", 6},
        {"HKEY_NOWHERE\\SOFTWARE\\Roots\\Store", "korzenie", 6},
        {"HKEY_CURRENT_USER\\Store", "korzenie", 6},
        {"\\HKEY_CURRENT_USER\\SOFTWARE\\Roots\\Store", "korzenie", EKM_OK},
    };
    for (const auto &row : rows) {
        KeyFileContext c(fs::path(), false, 0, "", row.location);
        KeyManager &keys = c.keys();
        ASSERT_EQ(keys.initRBGFromTheSeed(), EKM_OK);
        // TrustedCertificates sees this kind refused with EKM_NOT_SUPPORTED; here it is accepted
        // because the profile names a roots store.
        ASSERT_EQ(keys.addRootCertificate(*decoded(ca->der), KM_CERT_KEY_FILE_CA), EKM_OK);
        c.ctx.storePin(ORV_PIN_ROOTS, row.pin, std::strlen(row.pin));
        EXPECT_EQ(keys.saveRootsStore(), row.result) << row.location << " " << row.pin;
        RegistryValue value;
        // Reads "Store" whatever location the row names, so a save that went to the wrong place
        // would be noticed as well.
        ASSERT_EQ(key.queryValue("Store", value), 0);
        // Replaced only by the successful save.
        EXPECT_EQ(value.data == initialDer, row.result != EKM_OK) << row.location;
        if (row.result == EKM_OK) {
            EXPECT_EQ(value.type, kRegBinary);
            expectRootsStore(value.data, rootsPin);
        }
    }
    ::unsetenv("ORVALIS_REGISTRY_ROOT");
}

TEST_F(KeyStore, RootsStore) {
    const fs::path roots = dir->file("roots.p12");
    const std::string rootsPin = "korzenie";
    runChecked({"openssl", "pkcs12", "-export", "-nokeys", "-in", ca->certPem.string(), "-passout",
                "pass:" + rootsPin, "-out", roots.string()});
    KeyFileContext c(fs::path(), false, 0, roots.string());
    KeyManager &keys = c.keys();
    ASSERT_EQ(keys.initRBGFromTheSeed(), EKM_OK);
    ASSERT_EQ(keys.addRootCertificate(*decoded(ca->der), KM_CERT_KEY_FILE_CA), EKM_OK);
    // No roots PIN has been stored yet: the answer is 50, as opposed to 52 for a wrong one. The
    // signing PIN that KeyFileContext put in the cache is not used in its place.
    EXPECT_EQ(keys.saveRootsStore(), 50);
    c.ctx.storePin(ORV_PIN_ROOTS, "inne", 4);
    EXPECT_EQ(keys.saveRootsStore(), 52);
    c.ctx.storePin(ORV_PIN_ROOTS, rootsPin.c_str(), rootsPin.size());
    ASSERT_EQ(keys.saveRootsStore(), EKM_OK);
    expectRootsStore(readFileBytes(roots), rootsPin);
    // The check's answers on other input.
    MemFile garbage(const_cast<char *>("garbage"), 7, false);
    // The seven bytes are no PFX, and the answer is the same 12 that loadKey gives for such a key
    // file.
    EXPECT_EQ(checkPkcs12File(garbage, rootsPin), 12);
}

}  // namespace

namespace {

TEST_F(KeyStore, ChosenCertificatesAndKeyIdentifiers) {
    KeyFileContext c(exported("chosen", signOnly->key, signOnly->cert.certPem));
    KeyManager &keys = c.keys();
    // Nothing chosen: every digest fits, no certificate.
    EXPECT_TRUE(keys.hashFitsSigningKey(0));
    EXPECT_FALSE(keys.hasSigningCertificate() || keys.hasDecryptionCertificate() || keys.usesOneCertificate());
    ASSERT_EQ(keys.loadKey(kPin), EKM_OK);
    EXPECT_TRUE(keys.hasSeparateSigningCertificate());
    EXPECT_FALSE(keys.hasSeparateDecryptionCertificate());
    EXPECT_TRUE(keys.hashFitsSigningKey(3));   // SHA-256 with RSA
    EXPECT_FALSE(keys.hashFitsSigningKey(0));
    // Sharing the pointer imitates a one-key file. The signing certificate then no longer counts
    // as separate, though sgnCert itself has not changed.
    keys.encCert = keys.sgnCert;
    EXPECT_TRUE(keys.usesOneCertificate());
    EXPECT_FALSE(keys.hasSeparateSigningCertificate());

    // A copy, not a reference, so it stays valid whatever selectKeyId does to the list. Mind the
    // argument order: isKeyIdListed takes the decryption switch first, selectKeyId takes it last.
    const std::vector<std::uint8_t> listed = keys.signingKeyIds.front();
    EXPECT_TRUE(keys.isKeyIdListed(false, listed));
    EXPECT_FALSE(keys.isKeyIdListed(true, listed));
    EXPECT_EQ(keys.selectKeyId({1, 2, 3}, false), EKM_KEY_NOT_FOUND);
    // encCert points to this key's certificate by now, but the search goes by the list of
    // decryption identifiers, which is still empty.
    EXPECT_EQ(keys.selectKeyId(listed, true), EKM_KEY_NOT_FOUND);
    ASSERT_EQ(keys.selectKeyId(listed, false), EKM_OK);
    EXPECT_EQ(keys.getKeyIds(false), listed);
}

}  // namespace

namespace {

TEST_F(KeyStore, KeyFileProfileInitialisation) {
    const fs::path file = exported("profile", both->key, both->cert.certPem, {ca->certPem});
    {
        KeyFileContext c(file);
        // Removes the right PIN that the KeyFileContext constructor stored.
        c.ctx.clearPinCache();
        EXPECT_EQ(c.keys().initProfile(), 48);
        EXPECT_TRUE(c.keys().sgnPIN.empty());
    }
    {
        KeyFileContext c(file);
        c.ctx.clearPinCache();
        c.ctx.storePin(ORV_PIN_SIGN, "zle", 3);
        EXPECT_EQ(c.keys().initProfile(), 13);
        // The manager's own copy of the PIN must be gone after a failure too, not just after
        // success.
        EXPECT_TRUE(c.keys().sgnPIN.empty());
    }
    const Bytes before = readFileBytes(file);
    KeyFileContext c(file);
    // One call does what other tests do step by step: load the key, seed the generator and write
    // the renewed seed back. It takes the PIN from the context's cache.
    ASSERT_EQ(c.keys().initProfile(), EKM_OK);
    EXPECT_TRUE(c.keys().sgnPIN.empty() && c.keys().encPIN.empty());
    EXPECT_TRUE(c.keys().rbgSeeded());
    EXPECT_TRUE(c.keys().usesOneCertificate());
    // The file now carries the seed of the next authentication.
    EXPECT_NE(readFileBytes(file), before);
    KeyFileContext again(file);
    ASSERT_EQ(again.keys().loadKey(kPin), EKM_OK);
    // The seed kept in memory after initialisation is the one written to the file, so the next
    // load starts from the same 20 bytes.
    EXPECT_EQ(Bytes(again.keys().seed, again.keys().seed + 20), Bytes(c.keys().seed, c.keys().seed + 20));
}

TEST_F(KeyStore, RemoteAccountCertificate) {
    // This profile has a certificate but no private key here. ORVctx is used directly instead of
    // KeyFileContext, so no PIN is stored, and initProfile must succeed without one. The
    // certificate gives 0x05, signing only; without it the result is EKM_KEY_NOT_FOUND.
    for (const bool withCertificate : {false, true}) {
        ORVctx ctx;
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_ZVERA);
        if (withCertificate) {
            ASSERT_EQ(profile->setAttr(ORVPROFILE_ATTR_SKEY_CERT, signOnly->cert.der.data(),
                                       static_cast<int>(signOnly->cert.der.size())),
                      0);
        }
        ASSERT_EQ(ctx.cfgManager.setProfile(std::move(profile)), 0);
        ctx.keyManager.setContext(&ctx);
        EXPECT_EQ(ctx.keyManager.initProfile(), withCertificate ? EKM_OK : EKM_KEY_NOT_FOUND);
        EXPECT_EQ(ctx.keyManager.flags & 0x0F, withCertificate ? 0x05u : 0u);
        EXPECT_EQ(ctx.keyManager.userCerts.GetCount(), withCertificate ? 1 : 0);
        // No generator is seeded on this path.
        EXPECT_FALSE(ctx.keyManager.rbgSeeded());
    }
}

}  // namespace

namespace {

// orvInstallRoot at location 4 writes the profile's roots store with the
// roots PIN.
TEST_F(KeyStore, InstallRootIntoTheRootsStoreThroughTheApi) {
    TempDir registry;
    ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", registry.path().c_str(), 1);
    const std::string rootsPin = "korzenie";
    // A root different from the shared CA, so that the new contents of the store cannot be
    // confused with the old.
    const OpensslCert other = opensslSelfSigned(
        registry.path(), "other", opensslGenKey(registry.path(), "other", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}),
        {});
    const auto newRoot = decoded(other.der);
    const struct {
        const char *name;
        const char *pin;
        int result;
    } rows[] = {
        {"no roots PIN", nullptr, EORV_ROOTS_PIN_NOT_PRES},
        {"wrong roots PIN", "inne", EORV_ROOTS_PASSWORD},
        {"roots PIN", "korzenie", ORV_OK},
    };
    for (const auto &row : rows) {
        const fs::path roots = registry.file("roots.p12");
        // The store is made anew for each row, so every case starts from one that holds just the
        // CA. The key file is exported again as well, because authentication rewrites it with a
        // new seed.
        runChecked({"openssl", "pkcs12", "-export", "-nokeys", "-in", ca->certPem.string(), "-passout",
                    "pass:" + rootsPin, "-out", roots.string()});
        const Bytes before = readFileBytes(roots);
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS12);
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "roots");
        ASSERT_EQ(profile->setAttr(ORVPROFILE_ATTR_PKCS12_FILE,
                                   exported("roots-api", both->key, both->cert.certPem).string()),
                  0);
        ASSERT_EQ(profile->setAttr(ORVPROFILE_ATTR_ROOTS_FILE, roots.string()), 0);
        ORVctx *ctx = nullptr;
        // release gives up the pointer, so from here on the test does not delete the profile;
        // orvDeinit at the end of the row closes the context.
        ASSERT_EQ(orvInitEx(&ctx, profile.release()), ORV_OK);
        ASSERT_EQ(orvStorePINUtf8(ctx, ORV_PIN_SIGN, kPin), ORV_OK);
        ASSERT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
        if (row.pin) {
            ASSERT_EQ(orvStorePINUtf8(ctx, ORV_PIN_ROOTS, row.pin), ORV_OK);
        }
        // Installing comes after authentication, and the roots PIN is stored separately from the
        // signing PIN. The results are the API's counterparts of 50 and 52 in the RootsStore test.
        EXPECT_EQ(orvInstallRoot(ctx, newRoot.get(), 4, 0), row.result) << row.name;
        // A wrong PIN leaves the cache empty.
        if (row.result == EORV_ROOTS_PASSWORD) {
            EXPECT_EQ(ctx->pinPresent[orvPinSlot(ORV_PIN_ROOTS)], 0);
        }
        const Bytes after = readFileBytes(roots);
        EXPECT_EQ(after == before, row.result != ORV_OK) << row.name;
        // The configuration in the store must hold exactly one root, the new one. The CA that was
        // in the file before is not expected among the configuration's roots.
        if (row.result == ORV_OK) expectRootsStore(after, rootsPin, newRoot.get());
        EXPECT_EQ(orvDeinit(ctx), ORV_OK);
    }
}

TEST_F(KeyStore, AuthenticationOfAKeyFileProfile) {
    TempDir registry;
    ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", registry.path().c_str(), 1);
    const fs::path file = exported("api", both->key, both->cert.certPem, {ca->certPem});
    std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS12);
    profile->dbConfig->setParam("dbtype", "w pamieci");
    profile->dbConfig->setParam("dbname", "keystore");
    ASSERT_EQ(profile->setAttr(ORVPROFILE_ATTR_PKCS12_FILE, file.string()), 0);
    ORVctx *ctx = nullptr;
    ASSERT_EQ(orvInitEx(&ctx, profile.release()), ORV_OK);
    // Authenticating too early fails but leaves the context usable: the same ctx goes through an
    // absent, a wrong and the right PIN.
    EXPECT_EQ(orvAuthenticateEx(ctx, 0), EORV_SGN_PIN_NOT_PRES);
    ASSERT_EQ(orvStorePINUtf8(ctx, ORV_PIN_SIGN, "zle"), ORV_OK);
    EXPECT_EQ(orvAuthenticateEx(ctx, 0), EORV_PASSWORD);
    // A rejected PIN is dropped from the cache, so it is not tried a second time and the caller
    // has to store a new one before authenticating again.
    EXPECT_EQ(ctx->pinPresent[orvPinSlot(ORV_PIN_SIGN)], 0);
    const Bytes before = readFileBytes(file);
    ASSERT_EQ(orvStorePINUtf8(ctx, ORV_PIN_SIGN, kPin), ORV_OK);
    ASSERT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
    EXPECT_EQ(ctx->authenticated, 1);
    // 5 | 2 | 8 is 15, the same 0x0F the key manager's flags show for a key that signs and
    // decrypts.
    EXPECT_EQ(ctx->keyUsage, 5u | 2u | 8u);
    ASSERT_TRUE(ctx->userCertificate);
    EXPECT_TRUE(*ctx->userCertificate == *decoded(both->cert.der));
    EXPECT_NE(readFileBytes(file), before);
    // After the seed was written, the file must still open in openssl with the same PIN and
    // contain the private key.
    EXPECT_NE(opensslInfo(file).find("BEGIN PRIVATE KEY"), std::string::npos);
    EXPECT_EQ(orvDeinit(ctx), ORV_OK);
}

}  // namespace
