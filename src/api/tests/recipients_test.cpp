// Session keys and recipients of enveloped messages: what we encrypt for
// RSA and EC (P-256, P-384) recipients under AES-CBC and triple DES opened by
// `openssl cms -decrypt`, what `openssl cms -encrypt` makes opened by us
// through the reading stage, the recipients skipped or refused, the content
// parameters and originator keys refused, and the search in a written stream.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libcms/cadesattrs.h"
#include "libcms/continfo.h"
#include "libcms/envdata.h"
#include "libutils/src/memfile.h"
#include "libx509/ecprvkey.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/engine/cfgmgr.h"
#include "src/stores/dbconfig.h"
#include "src/stores/dbmanager.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/sgcrtdsc.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/engine/tests/tirva_simulator.h"
#include "src/keydevices/trvlib.h"
#include "src/messages/smimectx.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// The text mixes UTF-8 letters outside ASCII with a run longer than 5000 bytes, so it fills many
// cipher blocks. Tests compare it byte for byte, which is why the openssl calls pass `-binary`:
// without it openssl would turn the line ends into CRLF.
const std::string kContent = "Orvalis: treść koperty dla adresatów.\n" + std::string(5000, 'k') + "\nkoniec\n";

// Least significant byte first, whatever the host order: 300 (0x0000012C) gives 2C 01 00 00.
Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// A key with its certificate issued by the test root, and the private key
// as the key manager reads it (PKCS#1 or SEC 1 DER).
struct Identity {
    // Used both as the stem of the files in the PKI directory and in the subject's CN, so it must
    // be unique within one Pki.
    std::string name;
    std::string kind;  // "RSA", "EC", "DSA"
    OpensslCert cert;
    // Stays empty for DSA, so such an identity serves only as a recipient and is not loaded with
    // useIdentity.
    Bytes privateDer;
    // The parsed form of `cert.der`. useIdentity shares this same object with the key manager, and
    // the tests compare serial numbers against it.
    std::shared_ptr<SignedCertificate> certificate;

    // The certificate as a recipient descriptor (type 4).
    Bytes descriptor() const {
        // The type is written high byte first, but the length that follows is little-endian. A
        // certificate of 300 bytes gives 00 04, then 2C 01 00 00, then the certificate: 306 bytes
        // in all.
        Bytes out{0, 4};
        const Bytes length = le32(static_cast<std::uint32_t>(cert.der.size()));
        out.insert(out.end(), length.begin(), length.end());
        out.insert(out.end(), cert.der.begin(), cert.der.end());
        return out;
    }
};

// Generating keys through openssl is slow, so one Pki serves a whole test suite. Its directory
// also holds the scratch files of the openssl helpers; those have fixed names and are overwritten
// by the next call.
struct Pki {
    Pki() {
        const auto rootKey = opensslGenKey(dir.path(), "root", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        root = opensslSelfSigned(dir.path(), "root", rootKey, {});
        // The issuer is the same for all four certificates, so the distinct serial numbers are
        // what tells the recipients apart when a test looks at issuer and serial number.
        rsa = issue("rsa", "RSA", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, "keyEncipherment", 21);
        ec256 = issue("ec256", "EC", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}, "keyAgreement", 22);
        ec384 = issue("ec384", "EC", {"EC", "-pkeyopt", "ec_paramgen_curve:P-384"}, "keyAgreement", 23);
        // The algorithm list is empty because issue() does not read it for DSA.
        dsa = issue("dsa", "DSA", {}, "digitalSignature", 24);
    }
    // Runs key, request, signed certificate and DER form in that order, each step reading the file
    // of the one before. `root` must be filled in already, since its certificate and key sign the
    // request.
    Identity issue(const std::string &name, const std::string &kind, const std::vector<std::string> &algorithm,
                   const std::string &usage, int serial) {
        Identity id;
        id.name = name;
        id.kind = kind;
        if (kind == "DSA") {
            id.cert.keyPem = dir.file(name + ".key.pem");
            // `dsaparam -genkey` makes the domain parameters and the key in one command; `-noout`
            // keeps the parameters themselves out of the file.
            runChecked({"openssl", "dsaparam", "-noout", "-genkey", "-out", id.cert.keyPem.string(), "1024"});
        } else {
            id.cert.keyPem = opensslGenKey(dir.path(), name, algorithm);
        }
        id.cert.certPem = dir.file(name + ".pem");
        // The key usage goes in through an extension file given to the signing command, because
        // `openssl x509 -req` does not copy extensions from the request by default.
        writeFile(dir.file(name + ".ext"), "keyUsage=critical," + usage + "\n");
        runChecked({"openssl", "req", "-new", "-key", id.cert.keyPem.string(), "-subj",
                    "/CN=Adresat " + name + "/O=Orvalis Test", "-out", dir.file(name + ".csr").string()});
        runChecked({"openssl", "x509", "-req", "-in", dir.file(name + ".csr").string(), "-days", "30", "-set_serial",
                    std::to_string(serial), "-extfile", dir.file(name + ".ext").string(), "-CA",
                    root.certPem.string(), "-CAkey", root.keyPem.string(), "-out", id.cert.certPem.string()});
        runChecked({"openssl", "x509", "-in", id.cert.certPem.string(), "-outform", "DER", "-out",
                    dir.file(name + ".der").string()});
        id.cert.der = readFileBytes(dir.file(name + ".der"));
        if (kind != "DSA")
            id.privateDer = opensslPrivateKeyDer(id.cert.keyPem, kind == "RSA" ? "rsa" : "ec", dir.file(name + ".key.der"));
        id.certificate = engineCertificate(id.cert.der);
        return id;
    }
    TempDir dir;
    OpensslCert root;
    Identity rsa, ec256, ec384, dsa;
};

// Builds the recipient list that encryptSessionKey takes: the descriptors one after another in the
// order given, closed by two zero bytes. An empty `ids` gives just 00 00.
Bytes concat(const std::vector<const Identity *> &ids) {
    Bytes out;
    for (const Identity *id : ids) {
        const Bytes d = id->descriptor();
        out.insert(out.end(), d.begin(), d.end());
    }
    // Type 0 closes the list; a certificate descriptor starts with 00 04, so the two cannot be
    // confused.
    out.insert(out.end(), {0, 0});
    return out;
}

class RecipientsTest : public testing::Test {
protected:
    // googletest runs this once per suite, and ParametersTest inherits it, so each of the two
    // suites gets its own Pki through the same static pointer. The teardown of one suite frees it
    // before the next one sets it again.
    static void SetUpTestSuite() { pki = new Pki; }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }

    // Every test gets a new registry directory, context and database. The environment variable is
    // set before orvInitEx, so the context is created with the registry root already pointing at
    // the temporary directory.
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        ASSERT_EQ(orvInitEx(&ctx, createProfile(ORVPROFILE_PKCS12).release()), ORV_OK);
        db = attachedLocalDatabase(*ctx, registry.file("db"));
    }
    // Runs before the fixture's members are destroyed, so the context is closed while `db` and the
    // registry directory still exist. The check covers a SetUp that failed before there was a
    // context.
    void TearDown() override {
        if (ctx) orvDeinit(ctx);
        ctx = nullptr;
    }

    KeyManager &km() { return ctx->keyManager; }
    // A copy of what the context has reported so far. Tests print it when a call fails and search
    // it for expected messages.
    std::string report() {
        MemFile &buffer = ctx->reportBuffer;
        const Bytes bytes = contents(buffer);
        return std::string(bytes.begin(), bytes.end());
    }

    // `id` as the user's one certificate for signing and decryption.
    void useIdentity(const Identity &id) {
        // Tests switch identities within one context, so keys and the peer key of the previous
        // user are dropped first. Otherwise an RSA user could still hold the EC key of an earlier
        // one.
        km().clearKeys();
        km().peerEcPublicKey.reset();
        // A fixed seed of 15 bytes, the length of the literal without its terminator. An ASSERT in
        // this helper leaves only the helper: the failure is recorded, but the calling test
        // carries on.
        ASSERT_EQ(km().seedGenerators(reinterpret_cast<const std::uint8_t *>("recipients seed"), 15), EKM_OK);
        km().flags |= KeyManager::FLAG_RBG_SEEDED;
        auto root = std::make_shared<SignedCertificate>();
        ASSERT_GT(root->readFrom(pki->root.der, 0), 0);
        km().certificateList.AddTail(new SignedCertificateWithDesc(root, 1));
        // Signing and decryption share one certificate object, so whichever role the message code
        // asks for, it meets the same user.
        km().sgnCert = id.certificate;
        km().encCert = id.certificate;
        km().flags |= KeyManager::FLAG_DECRYPT_KEY | KeyManager::FLAG_DECRYPT_CERT | KeyManager::FLAG_SIGN_KEY |
                      KeyManager::FLAG_SIGN_CERT;
        ctx->keyUsage |= MSG_DECRYPT | MSG_ENCRYPT;
        // The RSA key goes into the signing slot only, and the RSA decryption tests work from it.
        // An EC key goes into the decryption slot, which is also needed to encrypt for EC
        // recipients. An RSA user therefore has no EC key to agree with.
        if (id.kind == "RSA") {
            ASSERT_GT(km().rsaSignKey.readFrom(id.privateDer.data(), static_cast<int>(id.privateDer.size()), 0), 0);
        } else {
            km().ecDecryptKey = std::make_shared<ECPrivateKey>();
            ASSERT_GT(km().ecDecryptKey->readFrom(id.privateDer.data(), static_cast<int>(id.privateDer.size()), 0), 0);
        }
    }

    // A whole message encrypted with `cipher` for `recipients` as DER.
    int encrypt(const std::vector<const Identity *> &recipients, const ASNobjectId &cipher, Bytes &der,
                int mode = MSG_ENCRYPT, bool smimeBase64 = false) {
        // The content cipher is not an argument of the message calls; it is chosen through the
        // configuration, where it stays until the next encrypt().
        ctx->cfgManager.cfgFile().setEnumOption(cipher);
        ctx->resetCallState();
        SMIMEctx message(false, &ctx->report);
        message.orvCtx = ctx;
        message.cmsMode = true;
        // Raw DER and Base64 S/MIME output exclude each other here, so one parameter drives both
        // flags in opposite directions.
        message.rawCms = !smimeBase64;
        message.base64Output = smimeBase64;
        message.mode = mode;
        const Bytes list = concat(recipients);
        // The session key and the recipient entries are made before processInit starts the output.
        // Here and in the steps below, results up to 10 let the work go on and only larger ones
        // count as errors; on an error `der` keeps its old value.
        if (const int r = message.encryptSessionKey(reinterpret_cast<const char *>(list.data()), list.size(),
                                                    message.envelopedMsg.content.inner);
            r > 10)
            return r;
        MemFile in, out;
        in.Write(static_cast<std::int32_t>(kContent.size()), kContent.data());
        // Writing leaves the position at the end, so the stream is rewound before the message
        // reads it.
        in.Seek(0);
        if (const int r = message.processInit(mode, &out); r > 10) return r;
        if (const int r = message.processStep(&in, &out); r > 10) return r;
        if (const int r = message.processFinish(&out); r > 10) return r;
        der = contents(out);
        return 0;
    }

    // The content `openssl cms -decrypt` recovers from `der` with `id`'s key.
    std::string opensslDecrypt(const Bytes &der, const Identity &id) {
        const auto in = pki->dir.file("ours.der");
        writeFile(in, der);
        // `-recip` makes openssl look for the entry of this certificate, so in a message with
        // several recipients each identity opens its own entry and not simply the first one.
        return runChecked({"openssl", "cms", "-decrypt", "-binary", "-inform", "DER", "-in", in.string(), "-recip",
                           id.cert.certPem.string(), "-inkey", id.cert.keyPem.string()});
    }

    // `openssl cms -encrypt` of the content for `id` with `options`.
    Bytes opensslEncrypt(const Identity &id, const std::vector<std::string> &options) {
        const auto in = pki->dir.file("plain.txt");
        const auto out = pki->dir.file("theirs.der");
        writeFile(in, kContent);
        std::vector<std::string> argv{"openssl", "cms", "-encrypt", "-binary", "-in", in.string(), "-outform", "DER",
                                      "-out", out.string(), "-recip", id.cert.certPem.string()};
        // The options come after `-recip` on purpose: openssl applies `-keyopt` to the recipient
        // certificate named before it, so the KDF choice would not reach this recipient if it
        // stood earlier.
        argv.insert(argv.end(), options.begin(), options.end());
        runChecked(argv);
        return readFileBytes(out);
    }

    // Decrypts `der` through the reading stage; `content` the plain text.
    int decrypt(const Bytes &der, std::string &content) {
        // Follows the same convention as encrypt(): a result above 10 ends the call and is
        // returned, and `content` is assigned only after all three stage calls have passed.
        ctx->resetCallState();
        SMIMEctx message(true, &ctx->report);
        message.orvCtx = ctx;
        message.cmsMode = true;
        message.mode = MSG_DECRYPT;
        message.stage1.cmsMode = true;
        MemFile in, out;
        in.Write(static_cast<std::int32_t>(der.size()), der.data());
        in.Seek(0);
        if (const int r = message.stage1.initRead(&message, MSG_DECRYPT, &message.envelopedMsg); r > 10) return r;
        // The whole message is handed over in a single step.
        if (const int r = message.stage1.stepRead(&in, &out, true); r > 10) return r;
        if (const int r = message.stage1.finishRead(&out); r > 10) return r;
        const Bytes plain = contents(out);
        content.assign(plain.begin(), plain.end());
        return 0;
    }

    static Pki *pki;
    // Declared before `db`, so the directory is destroyed after the database that lives in it.
    TempDir registry;
    std::unique_ptr<DbManager> db;
    ORVctx *ctx = nullptr;
};

Pki *RecipientsTest::pki = nullptr;

// Parses an envelope and links its parts the way decryptSessionKey expects them. The link is a
// pointer into this same object, so an instance must stay where it was built; code that has to
// hand one on holds it by unique_ptr.
struct ReadEnvelope {
    explicit ReadEnvelope(const Bytes &der) {
        // The parsed length must equal the input length, so bytes left over after the structure
        // fail the test as well as a parse error does.
        EXPECT_EQ(info.readFrom(der, 0), static_cast<int>(der.size()));
        // The content info reaches the recipients through a pointer to the list held beside it, so
        // decryptSessionKey can be called with the content info alone.
        env().encryptedContentInfo.recipientInfos = &env().recipientInfos;
    }
    EnvelopedData &env() { return info.content.inner; }
    ContentInfo<EnvelopedData> info;
};

TEST_F(RecipientsTest, OpensslDecryptsWhatWeEncrypt) {
    // `sender` is the user whose keys are loaded while encrypting. Key agreement uses the user's
    // own EC key, so rows with an EC recipient have an EC sender on the same curve, including the
    // row that mixes RSA and EC.
    const struct {
        const char *name;
        const Identity *sender;
        std::vector<const Identity *> recipients;
        const ASNobjectId *cipher;
    } rows[] = {
        {"RSA, AES-256", &pki->rsa, {&pki->rsa}, &oids::id_aes256_CBC},
        {"RSA, triple DES", &pki->rsa, {&pki->rsa}, &oids::des_ede3_cbc},
        {"ECDH P-256, AES-128", &pki->ec256, {&pki->ec256}, &oids::id_aes128_CBC},
        {"ECDH P-256, triple DES", &pki->ec256, {&pki->ec256}, &oids::des_ede3_cbc},
        {"ECDH P-384, AES-256", &pki->ec384, {&pki->ec384}, &oids::id_aes256_CBC},
        {"RSA and ECDH P-256, AES-192", &pki->ec256, {&pki->rsa, &pki->ec256}, &oids::id_aes192_CBC},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        useIdentity(*row.sender);
        Bytes der;
        ASSERT_EQ(encrypt(row.recipients, *row.cipher, der), 0) << report();
        ReadEnvelope read(der);
        EnvelopedData &env = read.env();
        // A fresh state: version 0 also beside a key agreement.
        EXPECT_TRUE(env.version.equalsUint64(0));
        EXPECT_EQ(env.encryptedContentInfo.contentEncryptionAlgorithm.algorithm, *row.cipher);
        ASSERT_EQ(env.recipientInfos.GetCount(), static_cast<int>(row.recipients.size()));
        // The entries are expected in the order of the descriptors passed in, so the list and
        // `row.recipients` are walked together.
        ListPosition pos = env.recipientInfos.GetHeadPosition();
        for (const Identity *id : row.recipients) {
            RecipientInfo *ri = env.recipientInfos.GetNext(pos);
            SignedCertificate &cert = *id->certificate;
            if (id->kind == "RSA") {
                // Choice 0 is key transport (`ktri`) and choice 1 is key agreement (`kari`).
                ASSERT_EQ(ri->chosenIndex(), 0);
                EXPECT_TRUE(ri->ktri.version.equalsUint64(0));
                EXPECT_EQ(ri->ktri.keyEncryptionAlgorithm.algorithm, oids::rsaEncryption);
                EXPECT_TRUE(ri->ktri.rid.serialNumber.equals(cert.tbsCertificate.serialNumber));
                // RSA output is as long as the modulus: 2048 bits are 256 bytes.
                EXPECT_EQ(ri->ktri.encryptedKey.length, 256);
            } else {
                ASSERT_EQ(ri->chosenIndex(), 1);
                KeyAgreeRecipientInfo &kari = ri->kari;
                EXPECT_TRUE(kari.version.equalsUint64(3));
                // Index 2 is the third alternative of the originator, its public key in the
                // message itself, after issuer with serial number and subject key identifier.
                EXPECT_EQ(kari.originator.inner.chosenIndex(), 2);
                EXPECT_EQ(kari.keyEncryptionAlgorithm.algorithm, oids::dhSinglePass_stdDH_sha256kdf_scheme);
                // For this scheme the parameters are themselves an algorithm identifier, naming
                // the key wrap. It is AES-256 in every row, whatever cipher protects the content.
                AlgorithmIdentifier wrap(0x30);
                ASSERT_GT(wrap.readFromAny(kari.keyEncryptionAlgorithm.parameters), 0);
                EXPECT_EQ(wrap.algorithm, oids::id_aes256_wrap);
                ASSERT_EQ(kari.recipientEncryptedKeys.GetCount(), 1);
                RecipientEncryptedKey *entry = kari.recipientEncryptedKeys.GetHead();
                EXPECT_TRUE(entry->rid.issuerAndSerialNumber.serialNumber.equals(cert.tbsCertificate.serialNumber));
                int keyLength = 0;
                ASSERT_TRUE(bcOidToParameters(*row.cipher, nullptr, nullptr, nullptr, nullptr, &keyLength));
                // AES key wrap adds one 8-byte block to the key: 16 bytes for AES-128 become 24,
                // and 32 bytes for AES-256 become 40.
                EXPECT_EQ(entry->encryptedKey.length, keyLength + 8);
            }
        }
        for (const Identity *id : row.recipients) EXPECT_EQ(opensslDecrypt(der, *id), kContent) << id->name;
        // And we read it back ourselves as each recipient.
        for (const Identity *id : row.recipients) {
            // The loaded identity is replaced by each recipient in turn, so the message is opened
            // with that recipient's key and not the sender's.
            useIdentity(*id);
            std::string content;
            ASSERT_EQ(decrypt(der, content), 0) << id->name << report();
            EXPECT_EQ(content, kContent);
        }
    }
}

TEST_F(RecipientsTest, SignedThenEncryptedInTheSecondState) {
    // Signing and encrypting: the key of the encrypting (second) state is
    // the one the recipients get.
    useIdentity(pki->rsa);
    Bytes der;
    ASSERT_EQ(encrypt({&pki->rsa}, oids::id_aes256_CBC, der, MSG_SIGN | MSG_ENCRYPT | MSG_ENCAPS), 0) << report();
    // Opening the outer envelope gives the DER of the signed message, not the text itself.
    const std::string inner = opensslDecrypt(der, pki->rsa);
    const auto signedDer = pki->dir.file("inner.der");
    writeFile(signedDer, inner);
    // `-noverify` leaves out only the check of the signer's certificate chain. The signature is
    // still checked, and the output is the encapsulated content.
    EXPECT_EQ(runChecked({"openssl", "cms", "-verify", "-binary", "-noverify", "-inform", "DER", "-in",
                          signedDer.string()}),
              kContent);
}

TEST_F(RecipientsTest, OpensslEnvelopesDecrypted) {
    const struct {
        const char *name;
        const Identity *recipient;
        std::vector<std::string> options;
        int result;
    } rows[] = {
        {"RSA, AES-256", &pki->rsa, {"-aes256"}, 0},
        {"RSA, triple DES", &pki->rsa, {"-des3"}, 0},
        {"RSA named by subject key identifier", &pki->rsa, {"-aes256", "-keyid"}, 0},
        {"ECDH P-256, AES-128, SHA-256 KDF", &pki->ec256, {"-aes128", "-keyopt", "ecdh_kdf_md:sha256"}, 0},
        {"ECDH P-256, AES-192, SHA-384 KDF", &pki->ec256, {"-aes192", "-keyopt", "ecdh_kdf_md:sha384"}, 0},
        {"ECDH P-384, AES-256, SHA-512 KDF", &pki->ec384, {"-aes256", "-keyopt", "ecdh_kdf_md:sha512"}, 0},
        // Triple DES content under the triple-DES key wrap: no AES key wrap.
        {"ECDH P-256, triple DES", &pki->ec256, {"-des3", "-keyopt", "ecdh_kdf_md:sha256"}, EORV_API_INV_PAR},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes der = opensslEncrypt(*row.recipient, row.options);
        useIdentity(*row.recipient);
        std::string content;
        ASSERT_EQ(decrypt(der, content), row.result) << report();
        // A refused message yields no text, so only the result code is compared for it.
        if (row.result != 0) continue;
        EXPECT_EQ(content, kContent);
        const std::string text = report();
        EXPECT_NE(text.find("Certyfikat adresata odpowiada aktualnemu certyfikatowi użytkownika"), std::string::npos);
        EXPECT_NE(text.find("Klucz sesyjny został poprawnie odszyfrowany"), std::string::npos);
    }
    // Not a recipient: 95 with its entry.
    const Bytes der = opensslEncrypt(pki->rsa, {"-aes256"});
    // The message names only the RSA certificate, while the user now holds the P-256 one, so no
    // entry matches.
    useIdentity(pki->ec256);
    std::string content;
    EXPECT_EQ(decrypt(der, content), EORV_NOTADDR);
    EXPECT_NE(report().find("Żaden z adresatów wiadomości nie odpowiada aktualnemu certyfikatowi użytkownika"),
              std::string::npos);
}

TEST_F(RecipientsTest, RecipientsSkippedAndRefused) {
    useIdentity(pki->rsa);
    const std::string warning =
        "SMIMEctx::encryptSessionKey: wykryto próbę szyfrowania za pomocą klucza innego niż RSA. Certyfikat pominięty";
    Bytes der;
    // The DSA recipient stands first, which shows that skipping it does not stop the loop: the RSA
    // one after it still gets its entry, and the message holds exactly one.
    ASSERT_EQ(encrypt({&pki->dsa, &pki->rsa}, oids::id_aes256_CBC, der), 0) << report();
    EXPECT_NE(report().find(warning), std::string::npos) << report();
    ReadEnvelope read(der);
    EXPECT_EQ(read.env().recipientInfos.GetCount(), 1);
    EXPECT_EQ(opensslDecrypt(der, pki->rsa), kContent);

    // The key manager agrees keys only with an EC key of the user's own.
    EXPECT_EQ(encrypt({&pki->ec256}, oids::id_aes256_CBC, der), EORV_PUBKEY);
    EXPECT_NE(report().find("SMIMEctx::encryptSessionKey: EKM_KEY_NOT_FOUND"), std::string::npos) << report();

    // When every recipient is skipped, the result is the same code as for an empty list below.
    EXPECT_EQ(encrypt({&pki->dsa}, oids::id_aes256_CBC, der), EORV_CANT_FIND_DN);
    EXPECT_NE(report().find(warning), std::string::npos);
    // No recipients at all.
    SMIMEctx message(false, &ctx->report);
    message.orvCtx = ctx;
    message.cmsMode = true;
    message.mode = MSG_ENCRYPT;
    EXPECT_EQ(message.encryptSessionKey(nullptr, 0, message.envelopedMsg.content.inner), EORV_CANT_FIND_DN);
}

// An RSA envelope of openssl read into memory with its recipients bound.
class ParametersTest : public RecipientsTest {
protected:
    // Calls decryptSessionKey directly, without the reading stage, so a test can edit the parsed
    // envelope first and see how the algorithm, IV and recipient key are judged without decrypting
    // any content.
    int decryptKey(ReadEnvelope &read) {
        ctx->resetCallState();
        SMIMEctx message(true, &ctx->report);
        message.orvCtx = ctx;
        message.cmsMode = true;
        message.mode = MSG_DECRYPT;
        const int r = message.decryptSessionKey(read.env().encryptedContentInfo);
        // The message context ends with this function, so the IV and the key state are copied out
        // for the test. All 16 bytes are taken even for ciphers with an 8-byte IV; the test
        // compares only as many as its row gives.
        iv.assign(message.primaryMsgCtx()->iv, message.primaryMsgCtx()->iv + 16);
        sessionKeySet = message.primaryMsgCtx()->sessionKeySet;
        return r;
    }
    Bytes iv;
    int sessionKeySet = 0;
};

TEST_F(ParametersTest, ContentAlgorithmAndIvForms) {
    useIdentity(pki->rsa);
    // All rows start from this one good envelope and change only its content algorithm, so the
    // recipient's entry stays valid and a refusal comes from the algorithm or its parameters.
    const Bytes der = opensslEncrypt(pki->rsa, {"-aes256"});
    const Bytes iv8 = fromHex("0102030405060708");
    // Uses the one-byte DER length, which holds for up to 127 bytes; the longest value here has
    // 17.
    const auto octetString = [](const Bytes &bytes) {
        Bytes out{0x04, static_cast<std::uint8_t>(bytes.size())};
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    };
    // A SEQUENCE of an INTEGER and the IV. With an 8-byte IV the inner string takes 10 bytes and
    // the INTEGER 3, so the result starts 30 0D 02 01 3A 04 08.
    const auto rc2Sequence = [&](const Bytes &ivBytes) {
        const Bytes inner = octetString(ivBytes);
        Bytes out{0x30, static_cast<std::uint8_t>(3 + inner.size()), 0x02, 0x01, 0x3A};
        out.insert(out.end(), inner.begin(), inner.end());
        return out;
    };
    // `algorithm` may be null, and then `algorithmText` names the cipher in dotted form. `iv`
    // matters only in rows that succeed. AES takes exactly 16 bytes in a bare OCTET STRING, while
    // RC2 takes its 8 bytes either bare or inside the sequence.
    const struct {
        const char *name;
        const ASNobjectId *algorithm;
        std::string algorithmText;
        Bytes parameters;  // empty: absent
        int result;
        Bytes iv;
    } rows[] = {
        {"AES-256 with its 16-byte IV", &oids::id_aes256_CBC, "", octetString(Bytes(16, 0x11)), 0, Bytes(16, 0x11)},
        {"AES-256 without parameters", &oids::id_aes256_CBC, "", {}, EORV_INV_ORV_MSG, {}},
        {"AES-256 with NULL", &oids::id_aes256_CBC, "", {0x05, 0x00}, EORV_INV_ORV_MSG, {}},
        {"AES-256 with an 8-byte IV", &oids::id_aes256_CBC, "", octetString(iv8), EORV_INV_ORV_MSG, {}},
        {"AES-256 with a 17-byte IV", &oids::id_aes256_CBC, "", octetString(Bytes(17, 1)), EORV_INV_ORV_MSG, {}},
        {"AES-256 with an RC2 parameter", &oids::id_aes256_CBC, "", rc2Sequence(Bytes(16, 1)), EORV_INV_ORV_MSG, {}},
        {"RC2 with an OCTET STRING IV", &oids::rc2_cbc, "", octetString(iv8), 0, iv8},
        {"RC2 with an RC2CBCParameter", &oids::rc2_cbc, "", rc2Sequence(iv8), 0, iv8},
        {"RC2 with an RC2CBCParameter of a 7-byte IV", &oids::rc2_cbc, "", rc2Sequence(Bytes(7, 1)),
         EORV_INV_ORV_MSG, {}},
        {"RC2 with an INTEGER", &oids::rc2_cbc, "", {0x02, 0x01, 0x3A}, EORV_INV_ORV_MSG, {}},
        {"an unknown cipher", nullptr, "1.2.3.4.5", octetString(Bytes(16, 1)), EORV_SYMALG, {}},
        {"the device's own cipher without the device", &oids::orvalisZede1, "", octetString(iv8), EORV_SYMALG, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Parsed anew for each row, because the row overwrites the algorithm in place.
        ReadEnvelope read(der);
        AlgorithmIdentifier &algorithm = read.env().encryptedContentInfo.contentEncryptionAlgorithm;
        algorithm.algorithm = row.algorithm ? *row.algorithm : ASNobjectId(row.algorithmText.c_str());
        if (row.parameters.empty()) {
            algorithm.parametersPresent = false;
        } else {
            ASSERT_GT(algorithm.parameters.readFrom(row.parameters, 0), 0);
            algorithm.parametersPresent = true;
        }
        EXPECT_EQ(decryptKey(read), row.result) << report();
        if (row.result != 0) continue;
        EXPECT_EQ(Bytes(iv.begin(), iv.begin() + static_cast<long>(row.iv.size())), row.iv);
        EXPECT_EQ(sessionKeySet, 1);
    }
}

TEST_F(ParametersTest, OriginatorKeyOffTheCurveOrAtInfinity) {
    useIdentity(pki->ec256);
    const Bytes der = opensslEncrypt(pki->ec256, {"-aes128", "-keyopt", "ecdh_kdf_md:sha256"});
    // A point of P-384 (the other recipient's key) and its P-256 size.
    ASNbitstr &p384 = pki->ec384.certificate->tbsCertificate.subjectPublicKeyInfo.subjectPublicKey;
    // Builds a new copy of the envelope with only the originator's public key changed. It returns
    // a pointer because a ReadEnvelope holds a link into itself and must not move.
    const auto edit = [&](const std::function<void(ASNbitstr &)> &change) {
        auto read = std::make_unique<ReadEnvelope>(der);
        change(read->env().recipientInfos.GetHead()->kari.originator.inner.originatorKey.publicKey);
        return read;
    };
    // In the SEC 1 encoding a single 00 byte is the point at infinity, and 04 announces an
    // uncompressed point, x then y. The last byte is therefore the low end of y, and flipping its
    // lowest bit leaves x with a y that does not fit the curve. A P-384 point has 97 bytes where
    // P-256 has 65.
    const struct {
        const char *name;
        std::function<void(ASNbitstr &)> change;
    } rows[] = {
        {"infinity", [](ASNbitstr &key) { key.setBits(Bytes{0x00}.data(), 1, 0); }},
        {"y changed", [](ASNbitstr &key) { key.octets()[key.length - 1] ^= 0x01; }},
        {"a point of P-384", [&](ASNbitstr &key) { key.copyFrom(p384); }},
                {"the point-format byte only", [](ASNbitstr &key) { key.setBits(Bytes{0x04}.data(), 1, 0); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so that a peer key found after the call can only have been set by
        // that call.
        km().peerEcPublicKey.reset();
        auto read = edit(row.change);
        EXPECT_EQ(decryptKey(*read), EORV_INV_ORV_MSG) << report();
        // Refused before the key manager saw it.
        EXPECT_EQ(km().peerEcPublicKey, nullptr);
        EXPECT_EQ(sessionKeySet, 0);
    }
    // The message as made opens.
    auto read = edit([](ASNbitstr &) {});
    // The control case: the same envelope with an edit that changes nothing succeeds, so the
    // refusals above come from the changed keys.
    EXPECT_EQ(decryptKey(*read), 0) << report();
    EXPECT_NE(km().peerEcPublicKey, nullptr);
}

TEST_F(ParametersTest, TirvaDeviceKeysReplaceThePlaceholders) {
    TirvaSimulator sim;
    // The simulated device returns encrypted keys of 256 bytes, the size that fits the 2048-bit
    // RSA recipient.
    sim.set("seskey.length", 256);
    ASSERT_EQ(ctx->cfgManager.setProfile(createProfile(ORVPROFILE_TIRVA23)), 0);
    useIdentity(pki->rsa);
    Bytes der;
    ASSERT_EQ(encrypt({&pki->rsa}, oids::des_ede3_cbc, der), 0) << report();
    ReadEnvelope read(der);
    EncryptedContentInfo &content = read.env().encryptedContentInfo;
    // Triple DES was asked for, but with the device profile the message names the device's own
    // identifier for it.
    EXPECT_EQ(content.contentEncryptionAlgorithm.algorithm, oids::orvalisDesEde);
    ASSERT_EQ(read.env().recipientInfos.GetCount(), 1);
    // The simulator's key: the sequence number, then its pattern.
    ASNoctstr &key = read.env().recipientInfos.GetHead()->ktri.encryptedKey;
    ASSERT_EQ(key.length, 256);
    // The first four bytes are the sequence number, so the check starts at 4, where 0xC4 is
    // expected. The pattern repeats every 61 bytes: index 61 gives 0xC0 again, and the highest
    // value, 0xFC, still fits in a byte.
    for (int i = 4; i < 256; ++i) ASSERT_EQ(key.valueData()[i], 0xC0 + i % 61) << i;
    EXPECT_EQ(sim.count("TvEncryptSesKey"), 1);
    EXPECT_GE(sim.count("TvEndSeq"), 1);

    // In S/MIME with Base64 the placeholders are found in the encoded body.
    ASSERT_EQ(encrypt({&pki->rsa}, oids::des_ede3_cbc, der, MSG_ENCRYPT, true), 0) << report();
    const std::string smime(der.begin(), der.end());
    EXPECT_NE(smime.find("smime-type=enveloped-data"), std::string::npos) << smime.substr(0, 400);
    // The first empty line ends the MIME headers; the 4 added below skips its two CRLF pairs, so
    // only the Base64 body is decoded.
    const std::size_t body = smime.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    const std::string decoded = runChecked({"openssl", "base64", "-d"}, smime.substr(body + 4));
    ReadEnvelope framed(Bytes(decoded.begin(), decoded.end()));
    ASSERT_EQ(framed.env().recipientInfos.GetCount(), 1);
    ASNoctstr &framedKey = framed.env().recipientInfos.GetHead()->ktri.encryptedKey;
    ASSERT_EQ(framedKey.length, 256);
    for (int i = 4; i < 256; ++i) ASSERT_EQ(framedKey.valueData()[i], 0xC0 + i % 61) << i;

    // A device key of another length leaves its placeholder: the call fails.
    sim.set("seskey.length", 128);
    EXPECT_THROW(encrypt({&pki->rsa}, oids::des_ede3_cbc, der), VididException);

    // A received key longer than the device takes.
    const Bytes theirs = opensslEncrypt(pki->rsa, {"-des3"});
    // 512 bytes is the longest key accepted and 513 the first refused. The value is mere filler,
    // so the second pass shows only that the length is let through to the simulated device.
    for (const int length : {513, 512}) {
        ReadEnvelope received(theirs);
        ASNoctstr &encrypted = received.env().recipientInfos.GetHead()->ktri.encryptedKey;
        encrypted.setValue(Bytes(static_cast<std::size_t>(length), 0x5A).data(), length);
        EXPECT_EQ(decryptKey(received), length == 513 ? EORV_INV_ORV_MSG : 0) << length;
        // Checked in both directions: the message must appear for 513 and be absent for 512. As
        // 513 runs first, its text must also be gone from the report by the second pass.
        EXPECT_EQ(report().find("Zbyt długi klucz sesyjny(513). Urządzenie nie wspiera kluczy sesyjnych o takiej "
                                "długości") != std::string::npos,
                  length == 513);
    }
}

TEST(FindInStream, Table) {
    Bytes data(3000);
    // The filler uses only the letters a to g, so none of the special patterns can occur in it by
    // chance.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>('a' + i % 7);
    const Bytes marker = {'#', 'P', 'L', 'A', 'C', 'E', 'H', 'O', 'L', 'D'};
    // Offsets 1019 to 1028: five bytes of the marker lie before offset 1024 and five from it on,
    // so a search that looked at each block alone would miss it.
    std::copy(marker.begin(), marker.end(), data.begin() + 1019);  // across the first block boundary
    const Bytes tail = {'$', '1', '2'};
    data[data.size() - 2] = '$';  // its first two bytes end the stream
    data[data.size() - 1] = '1';
    MemFile stream;
    stream.Write(static_cast<std::int32_t>(data.size()), data.data());
    // The filler repeats every 7 bytes, so these five bytes also occur at 7, 14 and so on; the
    // search must return the first place, 0.
    const Bytes firstBytes(data.begin(), data.begin() + 5);
    // Agrees with the marker in its first six bytes and differs in the seventh, so a partial match
    // must be given up.
    const Bytes near = {'#', 'P', 'L', 'A', 'C', 'E', 'X'};
    const struct {
        const char *name;
        Bytes pattern;
        std::int64_t length;
        std::int64_t found;
    } rows[] = {
        {"across the 1024-byte boundary", marker, 10, 1019},
        {"at offset 0", firstBytes, 5, 0},
        {"a near match only", near, 7, -1},
        {"a candidate with too few bytes behind it", tail, 3, -1},
        {"length 0", marker, 0, -1},
    };
    for (const auto &row : rows) {
        // The position lies beyond both places where a match is expected, so finding them shows
        // that the search starts at the beginning of the stream. The check after it requires the
        // caller's position to be restored, also when nothing is found.
        stream.Seek(1500);
        EXPECT_EQ(SMIMEctx::findInStream(stream, row.pattern.data(), row.length), row.found) << row.name;
        EXPECT_EQ(stream.Tell(), 1500) << row.name;
    }
    // A null pattern with a nonzero length counts as not found.
    EXPECT_EQ(SMIMEctx::findInStream(stream, nullptr, 3), -1);
}

}  // namespace
