// The card-object nodes over softhsm2: keys made by openssl and imported,
// certificates from openssl req written with pkcs11-tool. Key records are
// compared with openssl pkey -pubout, test signatures verified by libcrypto.

#include <gtest/gtest.h>

#include <openssl/dsa.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "libpkcs12/encpkinf.h"
#include "libx509/ecparams.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/keymatching.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/testsignatures.h"
#include "src/TokenDesk/tests/device_session.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::runChecked;
using tokendesk::P11Device;

// Used both to set up the token and to log in from SetUp, so the two always agree.
const std::string kPin = "1234";

// A file that cannot be opened gives an empty vector and no error. A missing reference file
// therefore shows up later, as a failed comparison, parse or verification in the calling test.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The nodes get a pointer to this object in Read and can ask it for the slot. The slot holds a
// real index once SetUp has stored the result of opening the session.
struct Owner : CardObjectOwner {
    int slot = 0;
    int GetSlotIndex() const override { return slot; }
    CString GetDefaultContainerName() const override { return QStringLiteral("default"); }
};

// One token with an RSA, three EC (two more keys of the same curve, one of
// them and its certificate with explicit curve parameters), and a DSA key
// pair, each with a certificate of its own.
struct CardFixture {
    // Holds more than the token: the tests go on reading the .pem and .spki files from here and
    // add files of their own, so the directory has to live as long as the fixture.
    orvalis::test::TempDir dir;
    // Empty when softhsm can be used. Otherwise it holds the reason, no key or certificate has
    // been made, and SetUp skips the test with this text.
    std::string why;
    CardFixture() {
        why = orvalis::test::SoftHsm::unavailable();
        if (!why.empty()) return;
        const orvalis::test::SoftHsm hsm(dir.path());
        hsm.initToken("nodes", kPin);
        auto path = [&](const std::string &name) { return dir.file(name).string(); };
        runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", path("rsa.pem")});
        runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", path("ec.pem")});
        // A second key on the curve of ec.pem. Type, size and curve parameters are equal for the
        // two, so a comparison that stops short of the public point would wrongly call them a
        // match.
        runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", path("ec2.pem")});
        // DSA takes two steps, domain parameters first and then a key made from them. The 2048
        // bits are the size of p, which the node reports as key size; the 256 bits of q make r and
        // s 32 bytes each.
        runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048",
                    "-pkeyopt", "dsa_paramgen_q_bits:256", "-out", path("dsaparam.pem")});
        runChecked({"openssl", "genpkey", "-paramfile", path("dsaparam.pem"), "-out", path("dsa.pem")});
        runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", path("ecn.pem")});
        // Rewrites the key of ecn.pem with the curve's numbers spelled out in place of its name.
        // The key itself stays the same; ecn.pem is just the source and never reaches the token.
        runChecked({"openssl", "ec", "-in", path("ecn.pem"), "-param_enc", "explicit", "-out", path("ecx.pem")});
        // Runs in parallel with ids, and the loop bound of 5 must follow both arrays. Each name
        // serves as file stem, object label and certificate subject, and the tests look objects up
        // by it.
        const char *keys[] = {"rsa", "ec", "ec2", "dsa", "ecx"};
        const char *ids[] = {"01", "02", "03", "04", "05"};
        for (int i = 0; i < 5; ++i) {
            const std::string key = keys[i];
            runChecked({"openssl", "pkcs8", "-topk8", "-nocrypt", "-in", path(key + ".pem"), "-out", path(key + ".p8")});
            hsm.importKey("nodes", kPin, path(key + ".p8"), ids[i], key);
            // The reference record in DER that the tests compare byte for byte with what the nodes
            // build, and that libcrypto loads to verify signatures.
            runChecked({"openssl", "pkey", "-in", path(key + ".pem"), "-pubout", "-outform", "DER", "-out",
                        path(key + ".spki")});
            // Each certificate is signed with the key it certifies, which is why the matching test
            // expects the self-signed kind.
            runChecked({"openssl", "req", "-x509", "-new", "-key", path(key + ".pem"), "-subj", "/CN=" + key, "-days",
                        "30", "-sha256", "-outform", "DER", "-out", path(key + ".der")});
            // The EC certificates go without CKA_ID: only the keys can tell.
            hsm.writeCertificate("nodes", kPin, path(key + ".der"), key.rfind("ec", 0) == 0 ? "" : ids[i], key);
        }
    }
};

// Built on the first call and then shared by all tests in the process, because making the keys and
// filling the token is slow. A test that changed or deleted a token object would affect the tests
// after it.
CardFixture &Card() {
    static CardFixture made;
    return made;
}

class CardNodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This check has to come first: with a reason set the fixture returned early, so there is
        // no token to open. The skip leaves SetUp at once and the test body does not run.
        if (!Card().why.empty()) GTEST_SKIP() << Card().why;
        // PKCS#11 pads token labels with blanks to 32 characters, so the token made as "nodes"
        // reads back with blanks after its name.
        owner.slot = OpenUserSessionOnSoftHsm(device, "nodes ", kPin);
        ASSERT_GE(owner.slot, 0) << "no token";
    }

    // A key pair and its certificate share one label, so the class is needed to tell them apart.
    // Within a class the label must be unique: none or several found fails the test. With none the
    // result is 0, the invalid handle in PKCS#11; a class other than these three also ends that
    // way.
    CK_OBJECT_HANDLE Find(CK_OBJECT_CLASS objectClass, const std::string &label) {
        std::vector<CK_OBJECT_HANDLE> found;
        const char *l = label.c_str();
        if (objectClass == CKO_PRIVATE_KEY) device.FindPrivateKeys(owner.slot, found, -1, false, l);
        if (objectClass == CKO_PUBLIC_KEY) device.FindPublicKeys(owner.slot, found, -1, false, l);
        if (objectClass == CKO_CERTIFICATE) device.FindCertificates(owner.slot, found, -1, false, l);
        EXPECT_EQ(found.size(), 1U) << label;
        return found.empty() ? 0 : found[0];
    }

    // Handle, owner and device are set before Refresh, which reads the object through them. The
    // node keeps plain pointers to members of the running test, so it must not outlive the test
    // body.
    template <class Node>
    std::unique_ptr<Node> Read(CK_OBJECT_CLASS objectClass, const std::string &label) {
        auto node = std::make_unique<Node>();
        node->handle = Find(objectClass, label);
        node->token = &owner;
        node->SetDevice(&device);
        // EXPECT and not ASSERT, since a fatal assertion needs a function returning void. After a
        // failure the node is still returned, and its contents may be incomplete.
        EXPECT_EQ(node->Refresh(), 1) << label << ": " << node->errorText.toStdString();
        return node;
    }

    P11Device device;
    Owner owner;
};

std::vector<std::uint8_t> Der(SubPubKeyInfo &info) {
    std::vector<std::uint8_t> out;
    EXPECT_GT(info.encode(out), 0);
    return out;
}

// libcrypto's verdict on a test signature (r || s for DSA and ECDSA).
bool OpensslVerifies(const std::vector<std::uint8_t> &spki, const std::vector<std::uint8_t> &signature,
                     bool pss = false) {
    // d2i_PUBKEY moves the pointer it is given past the bytes it has read, so it gets a copy of
    // the address.
    const unsigned char *p = spki.data();
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(d2i_PUBKEY(nullptr, &p, static_cast<long>(spki.size())),
                                                            EVP_PKEY_free);
    if (!key) return false;
    std::vector<unsigned char> der = signature;
    const int type = EVP_PKEY_get_base_id(key.get());
    // The token returns r and s as two raw halves of equal length, while libcrypto expects a DER
    // SEQUENCE of two INTEGERs. For P-256 the 64 bytes split into 32 for r and 32 for s. RSA
    // signatures need no conversion.
    if (type == EVP_PKEY_EC || type == EVP_PKEY_DSA) {
        const int half = static_cast<int>(signature.size() / 2);
        BIGNUM *r = BN_bin2bn(signature.data(), half, nullptr);
        BIGNUM *s = BN_bin2bn(signature.data() + half, half, nullptr);
        // Starting from null makes the i2d call allocate the buffer itself, which is why it is
        // released with OPENSSL_free after the copy.
        unsigned char *out = nullptr;
        int length = 0;
        if (type == EVP_PKEY_EC) {
            ECDSA_SIG *sig = ECDSA_SIG_new();
            // The set0 call hands r and s over to the signature object, so freeing that object
            // frees them too. A BN_free of its own for either would free it twice. The DSA branch
            // works the same way.
            ECDSA_SIG_set0(sig, r, s);
            length = i2d_ECDSA_SIG(sig, &out);
            ECDSA_SIG_free(sig);
        } else {
            DSA_SIG *sig = DSA_SIG_new();
            DSA_SIG_set0(sig, r, s);
            length = i2d_DSA_SIG(sig, &out);
            DSA_SIG_free(sig);
        }
        der.assign(out, out + length);
        OPENSSL_free(out);
    }
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                   EVP_PKEY_CTX_free);
    if (EVP_PKEY_verify_init(ctx.get()) != 1) return false;
    if (type == EVP_PKEY_RSA) EVP_PKEY_CTX_set_rsa_padding(ctx.get(), pss ? RSA_PKCS1_PSS_PADDING : RSA_PKCS1_PADDING);
    // The salt length is recovered from the signature itself, so the check does not depend on the
    // length the signer chose.
    if (pss && EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), RSA_PSS_SALTLEN_AUTO) != 1) return false;
    // EVP_PKEY_verify does no hashing. The test message is taken as a finished SHA-1 digest, so
    // its length has to be 20 bytes, and the digest set here tells the RSA paddings which hash it
    // belongs to.
    if (EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) != 1) return false;
    // A wrong signature gives 0 and other failures may give a negative number; comparing with 1
    // turns both into false.
    return EVP_PKEY_verify(ctx.get(), der.data(), der.size(), TestMessage(), kTestMessageLength) == 1;
}

TEST_F(CardNodesTest, KeysReadAndRetypeWithTheirRows) {
    auto rsa = Read<PrvKey>(CKO_PRIVATE_KEY, "rsa");
    EXPECT_EQ(rsa->GetKeyType(), CKK_RSA);
    EXPECT_EQ(rsa->GetKeySizeBits(), 2048);
    EXPECT_EQ(rsa->GetImageIndex(), 4);
    EXPECT_EQ(rsa->properties.GetCaption().toStdString(), "Klucz prywatny: rsa");
    EXPECT_EQ(rsa->properties.FindChild(QStringLiteral("Typ obiektu"))->GetValue().toStdString(), "Klucz prywatny RSA");
    EXPECT_EQ(rsa->properties.FindChild(QStringLiteral("Długość klucza"))->GetValue().toStdString(), "2048 bitów");
    EXPECT_EQ(rsa->properties.FindChild(QStringLiteral("Identyfikator klucza"))->GetValue().toStdString(), "01");
    EXPECT_NE(rsa->properties.FindChild(QStringLiteral("Moduł")), nullptr);
    EXPECT_EQ(rsa->properties.FindChild(QStringLiteral("Wystąpił błąd podczas odczytu atrybutów obiektu")), nullptr);
    // The private components stay on the card: recorded, not an error.
    CK_ULONG rv = 0;
    // The starting value 0 equals CKR_OK, so the next check passes only if the lookup really
    // filled in the recorded error.
    EXPECT_TRUE(rsa->attributeErrors.Lookup(CKA_PRIVATE_EXPONENT, rv));
    EXPECT_EQ(rv, CKR_ATTRIBUTE_SENSITIVE);

    auto ec = Read<PublKey>(CKO_PUBLIC_KEY, "ec");
    EXPECT_EQ(ec->GetKeyType(), CKK_EC);
    EXPECT_EQ(ec->GetKeySizeBits(), 256);
    EXPECT_NE(ec->properties.FindChild(QStringLiteral("Parametry krzywej eliptycznej")), nullptr);
    EXPECT_NE(ec->properties.FindChild(QStringLiteral("Klucz publiczny")), nullptr);

    auto dsa = Read<PublKey>(CKO_PUBLIC_KEY, "dsa");
    ObjectProperties *group = dsa->properties.FindChild(QStringLiteral("Parametry domeny klucza DSA"));
    ASSERT_NE(group, nullptr);
    // The three children fit the three numbers of a DSA domain: p, q and g.
    EXPECT_EQ(group->GetChildCount(), 3);
    // 30 is the DER tag of a SEQUENCE and 82 announces two length bytes. With p and g of about 256
    // bytes each and q of 32 the content is some 550 bytes, too long for a single length byte.
    EXPECT_TRUE(group->GetSummary().startsWith(QStringLiteral("30 82 ")));
    EXPECT_EQ(dsa->GetKeySizeBits(), 2048);
}

// DER has one encoding for a given value, so equality of bytes is a fair test. The ecx key checks
// that explicit curve parameters are kept: replacing them with the curve name would give an
// equivalent key but a different record.
TEST_F(CardNodesTest, PublicKeyRecordsEqualOpensslPubout) {
    for (const char *name : {"rsa", "ec", "dsa", "ecx"}) {
        auto key = Read<PublKey>(CKO_PUBLIC_KEY, name);
        SubPubKeyInfo info;
        ASSERT_TRUE(key->MakePublicKeyInfo(info)) << name;
        EXPECT_EQ(Der(info), ReadFile(Card().dir.file(std::string(name) + ".spki"))) << name;
    }
    // A private RSA key's record comes from its public components.
    auto rsa = Read<PrvKey>(CKO_PRIVATE_KEY, "rsa");
    SubPubKeyInfo info;
    ASSERT_TRUE(rsa->MakePublicKeyInfo(info));
    EXPECT_EQ(Der(info), ReadFile(Card().dir.file("rsa.spki")));
}

TEST_F(CardNodesTest, TestSignaturesVerifyWithOpenssl) {
    for (const char *name : {"rsa", "ec", "dsa", "ecx"}) {
        auto key = Read<PrvKey>(CKO_PRIVATE_KEY, name);
        // The signature stays in the node, in testSignature and testSignatureLength, and is then
        // checked twice: by libcrypto against the openssl record and by the public key node.
        ASSERT_TRUE(key->ComputeTestSignature()) << name;
        EXPECT_EQ(key->testSignatureState, 1);
        EXPECT_TRUE(OpensslVerifies(ReadFile(Card().dir.file(std::string(name) + ".spki")), key->testSignature))
            << name;
        auto pub = Read<PublKey>(CKO_PUBLIC_KEY, name);
        EXPECT_EQ(pub->VerifyTestSignature(key->testSignature.data(), key->testSignatureLength), 1) << name;
        std::vector<std::uint8_t> wrong = key->testSignature;
        // Flips one bit in the second half. For a 64-byte signature that is byte 35, the fourth
        // byte of s, so r stays intact. The expected 0 means a clean mismatch.
        wrong[wrong.size() / 2 + 3] ^= 0x01;
        EXPECT_EQ(pub->VerifyTestSignature(wrong.data(), wrong.size()), 0) << name;
    }
}

TEST_F(CardNodesTest, KeysMatchTheirCertificatesAndPublicKeys) {
    auto rsa = Read<PrvKey>(CKO_PRIVATE_KEY, "rsa");
    auto ec = Read<PrvKey>(CKO_PRIVATE_KEY, "ec");
    auto dsa = Read<PrvKey>(CKO_PRIVATE_KEY, "dsa");
    auto rsaCert = Read<CertificateObj>(CKO_CERTIFICATE, "rsa");
    auto ecCert = Read<CertificateObj>(CKO_CERTIFICATE, "ec");
    auto ec2Cert = Read<CertificateObj>(CKO_CERTIFICATE, "ec2");
    auto dsaCert = Read<CertificateObj>(CKO_CERTIFICATE, "dsa");
    EXPECT_EQ(rsaCert->GetCertificateKind(), kCertificateSelfSigned);

    EXPECT_EQ(rsa->MatchesCertificate(*rsaCert), 1);
    // Keys of different types have to give a plain 0, not an error value.
    EXPECT_EQ(rsa->MatchesCertificate(*ecCert), 0);
    EXPECT_EQ(dsa->MatchesCertificate(*dsaCert), 1);
    // Same curve, no identifiers: the test signature decides both ways.
    EXPECT_EQ(ec->MatchesCertificate(*ecCert), 1);
    EXPECT_EQ(ec->MatchesCertificate(*ec2Cert), 0);

    auto ecPub = Read<PublKey>(CKO_PUBLIC_KEY, "ec");
    auto ec2Pub = Read<PublKey>(CKO_PUBLIC_KEY, "ec2");
    auto dsaPub = Read<PublKey>(CKO_PUBLIC_KEY, "dsa");
    EXPECT_EQ(ec->MatchesPublicKeyNode(*ecPub), 1);
    // Both keys lie on P-256, so equal curve parameters must not be enough for a match.
    EXPECT_EQ(ec->MatchesPublicKeyNode(*ec2Pub), 0);
    EXPECT_EQ(ecPub->MatchesCertificate(*ecCert), 1);
    EXPECT_EQ(ec2Pub->MatchesCertificate(*ecCert), 0);
    // Two DSA keys of one domain count as matching by components.
    EXPECT_EQ(dsa->MatchesPublicKeyNode(*dsaPub), 1);
    EXPECT_EQ(dsaPub->MatchesCertificate(*dsaCert), 1);
}

TEST_F(CardNodesTest, CompressedPointMatchesTheUncompressedOne) {
    auto ecPub = Read<PublKey>(CKO_PUBLIC_KEY, "ec");
    SubPubKeyInfo uncompressed;
    ASSERT_TRUE(ecPub->MakePublicKeyInfo(uncompressed));
    const std::string path = Card().dir.file("ec.pem").string();
    const std::filesystem::path compressed = Card().dir.file("ec-compressed.spki");
    // A compressed P-256 point takes 33 bytes, a prefix and X, against 65 bytes for prefix, X and
    // Y. Comparing the stored points byte by byte would call the same key different.
    runChecked({"openssl", "pkey", "-in", path, "-pubout", "-outform", "DER", "-ec_conv_form", "compressed", "-out",
                compressed.string()});
    const std::vector<std::uint8_t> der = ReadFile(compressed);
    SubPubKeyInfo info;
    ASSERT_GT(info.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    EXPECT_EQ(ecPub->MatchesPublicKeyInfo(info), 1);
    auto ec2Pub = Read<PublKey>(CKO_PUBLIC_KEY, "ec2");
    // The other key on the curve must still be refused, which shows that the compressed point is
    // really compared and not just accepted.
    EXPECT_EQ(ec2Pub->MatchesPublicKeyInfo(info), 0);
}

// An SPKI of the fixture's key in `name`.pem, made by openssl pkey with
// explicit curve parameters.
void ExplicitRecord(const std::string &name, SubPubKeyInfo &info) {
    // The suffix keeps this file apart from name.spki, the reference record other tests compare
    // with.
    const std::filesystem::path out = Card().dir.file(name + "-explicit.spki");
    runChecked({"openssl", "pkey", "-in", Card().dir.file(name + ".pem").string(), "-pubout", "-outform", "DER",
                "-ec_param_enc", "explicit", "-out", out.string()});
    const std::vector<std::uint8_t> der = ReadFile(out);
    EXPECT_GT(info.readFrom(der.data(), static_cast<int>(der.size()), 0), 0) << name;
    // Type 1 stands for parameters written out in full. Had openssl kept the curve name, the
    // matching tests would pass without ever meeting an explicit record.
    EXPECT_EQ(info.ecParameters.getParametersType(), 1) << name;
}

TEST_F(CardNodesTest, ExplicitCurveParametersMatchTheNamedCurve) {
    auto ec = Read<PrvKey>(CKO_PRIVATE_KEY, "ec");
    auto ecx = Read<PrvKey>(CKO_PRIVATE_KEY, "ecx");
    auto ecPub = Read<PublKey>(CKO_PUBLIC_KEY, "ec");
    auto ec2Pub = Read<PublKey>(CKO_PUBLIC_KEY, "ec2");
    auto ecxPub = Read<PublKey>(CKO_PUBLIC_KEY, "ecx");
    auto ecCert = Read<CertificateObj>(CKO_CERTIFICATE, "ec");
    auto ecxCert = Read<CertificateObj>(CKO_CERTIFICATE, "ecx");
    // The token and the certificate keep the parameters as openssl wrote them.
    ECDomainParameters onCard(0x30);
    ASSERT_TRUE(ecx->DecodeEcParams(onCard));
    EXPECT_EQ(onCard.getParametersType(), 1);
    SubPubKeyInfo inCertificate;
    ASSERT_TRUE(ecxCert->GetPublicKeyInfo(inCertificate));
    EXPECT_EQ(inCertificate.ecParameters.getParametersType(), 1);

    // Explicit against explicit, and either against the named P-256.
    EXPECT_EQ(ecx->MatchesCertificate(*ecxCert), 1);
    EXPECT_EQ(ecxPub->MatchesCertificate(*ecxCert), 1);
    EXPECT_EQ(ecx->MatchesPublicKeyNode(*ecxPub), 1);
    // ec and ecx are different keys on the same curve, so the 0 must come from the points and not
    // from the different form of the parameters.
    EXPECT_EQ(ecx->MatchesCertificate(*ecCert), 0);
    EXPECT_EQ(ec->MatchesCertificate(*ecxCert), 0);
    EXPECT_EQ(ecPub->MatchesCertificate(*ecxCert), 0);
    EXPECT_EQ(ec->MatchesPublicKeyNode(*ecxPub), 0);

    // The named key's own record written with explicit parameters.
    SubPubKeyInfo ecExplicit;
    ExplicitRecord("ec", ecExplicit);
    // One key in two encodings: the node has the named curve, the record the written-out one, and
    // the point is the same.
    EXPECT_EQ(ecPub->MatchesPublicKeyInfo(ecExplicit), 1);
    EXPECT_EQ(ec->MatchesPublicKeyInfo(ecExplicit), 1);
    EXPECT_EQ(ec2Pub->MatchesPublicKeyInfo(ecExplicit), 0);

    // Another curve, written out: no key of P-256 belongs to it.
    runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384", "-out",
                Card().dir.file("p384.pem").string()});
    SubPubKeyInfo p384;
    ExplicitRecord("p384", p384);
    EXPECT_EQ(ecPub->MatchesPublicKeyInfo(p384), 0);
    EXPECT_EQ(ec->MatchesPublicKeyInfo(p384), 0);
    EXPECT_EQ(ecx->MatchesPublicKeyInfo(p384), 0);
    EXPECT_EQ(ecxPub->MatchesPublicKeyInfo(p384), 0);
}

// Writes DER, which readFrom parses, under the ending .pk8. The fixture's .p8 files are PEM, made
// for the import, and stay untouched.
std::unique_ptr<PrivateKeyInfo> KeyFile(const std::string &name) {
    auto file = std::make_unique<PrivateKeyInfo>();
    const std::filesystem::path path = Card().dir.file(name + ".pk8");
    runChecked({"openssl", "pkcs8", "-topk8", "-nocrypt", "-in", Card().dir.file(name + ".pem").string(), "-outform",
                "DER", "-out", path.string()});
    const std::vector<std::uint8_t> der = ReadFile(path);
    EXPECT_GT(file->readFrom(der.data(), static_cast<int>(der.size()), 0), 0) << name;
    return file;
}

TEST_F(CardNodesTest, KeyFilesMatchTheirKeys) {
    const char *names[] = {"rsa", "ec", "ec2", "dsa"};
    for (const char *file : names) {
        auto keyFile = KeyFile(file);
        for (const char *node : names) {
            SCOPED_TRACE(std::string(file) + " against " + node);
            // Four files against four keys give 16 pairs, of which the 4 with equal names must
            // match. The pairs of ec and ec2 are the hard ones, as they differ in the key alone.
            const int expected = std::string(file) == node ? 1 : 0;
            // The nodes are read anew for each check, so nothing a node has stored during an
            // earlier comparison can influence this one.
            EXPECT_EQ(Read<PrvKey>(CKO_PRIVATE_KEY, node)->MatchesKeyFile(*keyFile), expected);
            EXPECT_EQ(Read<PublKey>(CKO_PUBLIC_KEY, node)->MatchesKeyFile(*keyFile), expected);
            SubPubKeyInfo info;
            ASSERT_TRUE(Read<PublKey>(CKO_PUBLIC_KEY, node)->MakePublicKeyInfo(info));
            // The same comparison without a node: the key file against the record built from the
            // public key on the token.
            EXPECT_EQ(KeyFileMatchesPublicKeyInfo(*keyFile, info), expected);
        }
    }
}

// PSS salts and DSA and ECDSA nonces come from a freshly seeded generator:
// two signatures of one key and one message differ, and both verify.
TEST_F(CardNodesTest, KeyFileSignaturesTakeFreshRandomness) {
    // The pss flag must agree with the padding the algorithm number produces, because
    // OpensslVerifies sets its padding from it. RSA with PKCS#1 v1.5 padding would not fit here:
    // it is deterministic, so both signatures would be equal.
    const struct {
        const char *key;
        int algorithm;
        bool pss;
    } cases[] = {{"rsa", 200, true}, {"ec", 500, false}, {"dsa", 401, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        auto keyFile = KeyFile(c.key);
        std::vector<std::uint8_t> signatures[2];
        for (auto &signature : signatures) {
            signature.resize(4096);
            // Goes in as the size of the buffer and comes back as the length of the signature.
            CK_ULONG length = static_cast<CK_ULONG>(signature.size());
            ASSERT_EQ(SignWithKeyFile(*keyFile, c.algorithm, TestMessage(), kTestMessageLength, signature.data(),
                                      &length),
                      static_cast<CK_RV>(CKR_OK));
            // The cut to the real length matters for DSA and ECDSA, where the verifier finds s at
            // half the size: at 32 for a 64-byte signature, but at 2048 in the uncut buffer.
            signature.resize(length);
            EXPECT_TRUE(OpensslVerifies(ReadFile(Card().dir.file(std::string(c.key) + ".spki")), signature, c.pss));
        }
        // A generator started from the same state twice would give the same salt or nonce, and so
        // two identical signatures that both verify. Only this comparison would notice.
        EXPECT_NE(signatures[0], signatures[1]);
    }
}

}  // namespace
