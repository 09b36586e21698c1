// PKCS#10 and CV requests signed on softhsm2: openssl req verifies the
// PKCS#10 ones and shows their keyUsage; the CV ones are walked tag by tag
// and their signatures checked by libcrypto over the hash of what they sign.

#include <gtest/gtest.h>

#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "libpkcs12/encpkinf.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/cvpanel.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/pkcs10panel.h"
#include "src/TokenDesk/requestbuilders.h"
#include "src/TokenDesk/signaturealgorithms.h"
#include "src/TokenDesk/tests/device_session.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

#include "scripted_ui.h"

namespace {

using orvalis::test::runChecked;
using tokendesk::P11Device;

const std::string kPin = "1234";

// A file that cannot be opened comes back as an empty vector, not as an error, so a wrong name
// shows only later, when the caller parses or verifies the bytes.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes when the function returns, so the bytes are on disk before openssl is started
// on the same path. An existing file is truncated first.
void WriteFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The key nodes ask their owner which slot they live in. This one answers with the slot the
// fixture logged in to, so slot must be set before a node is refreshed.
struct Owner : CardObjectOwner {
    int slot = 0;
    int GetSlotIndex() const override { return slot; }
    CString GetDefaultContainerName() const override { return QStringLiteral("default"); }
};

// The token and key files shared by the tests. The constructor leaves a reason in why and creates
// nothing else when softhsm cannot be used, so callers must look at why before touching dir.
struct RequestCard {
    orvalis::test::TempDir dir;
    std::string why;
    RequestCard() {
        why = orvalis::test::SoftHsm::unavailable();
        if (!why.empty()) return;
        const orvalis::test::SoftHsm hsm(dir.path());
        hsm.initToken("requests", kPin);
        auto path = [&](const std::string &name) { return dir.file(name).string(); };
        runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", path("rsa.pem")});
        runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", path("ec.pem")});
        // This key is not imported into the token. It plays the outside signer whose private half
        // comes from a file, on another 256-bit curve than the card's EC key, so a mix-up of the
        // two keys fails verification.
        runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:brainpoolP256r1", "-out",
                    path("file.pem")});
        // The two arrays run in parallel: "rsa" gets ID 01 and "ec" gets ID 02. The name serves as
        // file stem and as token label, which is how Read finds the keys again.
        const char *keys[] = {"rsa", "ec"};
        const char *ids[] = {"01", "02"};
        for (int i = 0; i < 2; ++i) {
            const std::string key = keys[i];
            runChecked({"openssl", "pkcs8", "-topk8", "-nocrypt", "-in", path(key + ".pem"), "-out", path(key + ".p8")});
            hsm.importKey("requests", kPin, path(key + ".p8"), ids[i], key);
        }
        // Public keys in DER SubjectPublicKeyInfo form, the form d2i_PUBKEY takes in Verifies.
        // They come from the PEM files and not from the token, so the check does not depend on
        // what the card code reads back.
        for (const char *key : {"rsa", "ec", "file"})
            runChecked({"openssl", "pkey", "-in", path(std::string(key) + ".pem"), "-pubout", "-outform", "DER", "-out",
                        path(std::string(key) + ".spki")});
        // DER here, unlike rsa.p8 above, which is PEM: CvRequestLayoutAndSignatures hands these
        // bytes straight to PrivateKeyInfo::readFrom. The key file test opens both, so both
        // encodings get read there.
        runChecked({"openssl", "pkcs8", "-topk8", "-nocrypt", "-in", path("file.pem"), "-outform", "DER", "-out",
                    path("file.p8")});
        runChecked({"openssl", "pkcs8", "-topk8", "-v2", "aes-256-cbc", "-passout", "pass:tajne", "-in",
                    path("file.pem"), "-out", path("file-sealed.p8")});
    }
};

// The function-local static is built on the first call and kept until the process ends, so key
// generation and token setup run once for all tests and the temporary directory outlives each
// fixture.
RequestCard &Card() {
    static RequestCard made;
    return made;
}

// libcrypto's verdict over a digest (r || s for ECDSA).
bool Verifies(const std::vector<std::uint8_t> &spki, int algorithm, const std::vector<std::uint8_t> &digest,
              const std::vector<std::uint8_t> &signature) {
    // d2i_PUBKEY moves the pointer it is given past the parsed key, so it gets this copy.
    const unsigned char *p = spki.data();
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(d2i_PUBKEY(nullptr, &p, static_cast<long>(spki.size())),
                                                            EVP_PKEY_free);
    if (!key) return false;
    std::vector<unsigned char> sig = signature;
    // CV signatures carry ECDSA as r followed by s in equal halves, while EVP_PKEY_verify expects
    // the DER sequence of two integers. A 64-byte P-256 signature is split at 32 and encoded
    // again; RSA signatures pass through unchanged.
    if (EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_EC) {
        const int half = static_cast<int>(signature.size() / 2);
        ECDSA_SIG *s = ECDSA_SIG_new();
        // ECDSA_SIG_set0 takes ownership of both numbers, so ECDSA_SIG_free releases them too and
        // they must not be freed on their own.
        ECDSA_SIG_set0(s, BN_bin2bn(signature.data(), half, nullptr), BN_bin2bn(signature.data() + half, half, nullptr));
        // A null der makes i2d_ECDSA_SIG allocate the buffer itself, which is why it is released
        // with OPENSSL_free after the copy.
        unsigned char *der = nullptr;
        const int length = i2d_ECDSA_SIG(s, &der);
        sig.assign(der, der + length);
        OPENSSL_free(der);
        ECDSA_SIG_free(s);
    }
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                    EVP_PKEY_CTX_free);
    if (EVP_PKEY_verify_init(ctx.get()) != 1) return false;
    // Two hashes are told apart here, SHA-1 and otherwise SHA-256. A test case with an algorithm
    // over another hash needs its own choice at this point.
    const EVP_MD *md = GetSignatureAlgorithmHashId(algorithm) == kSigHashSha1 ? EVP_sha1() : EVP_sha256();
    // RSA needs the padding, and the hash name as well: v1.5 compares it with the identifier
    // inside the signature and PSS uses it for its mask. The automatic salt length is read from
    // the signature, so no particular salt size is demanded.
    if (EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_RSA) {
        if (GetSignatureAlgorithmKind(algorithm) == kSigKindRsaPss) {
            EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PSS_PADDING);
            EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), RSA_PSS_SALTLEN_AUTO);
        } else {
            EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING);
        }
        EVP_PKEY_CTX_set_signature_md(ctx.get(), md);
    }
    // The call gives 0 for a signature that does not match and a negative number for an error;
    // comparing with 1 turns both into false.
    return EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), digest.data(), digest.size()) == 1;
}

// A CV element: tag (one or two bytes), value.
struct Tlv {
    // A two-byte tag is packed high byte first, so the bytes 7F 21 become 0x7F21 and a one-byte
    // tag stays as it is, such as 0x42.
    std::uint32_t tag = 0;
    std::vector<std::uint8_t> value;
    // Tag and length bytes together with the value. The signatures cover complete elements, so
    // digests are taken over this and not over value.
    std::vector<std::uint8_t> whole;
};
// Splits one level only; callers go deeper by passing the value of an element they found. The
// elements keep the order they have in the data, which the layout checks rely on.
std::vector<Tlv> Children(const std::vector<std::uint8_t> &data) {
    std::vector<Tlv> out;
    std::size_t i = 0;
    while (i < data.size()) {
        const std::size_t start = i;
        Tlv t;
        t.tag = data[i++];
        // Five low bits all set announce a second tag byte: 0x7F and 0x5F have them, so 0x21 or
        // 0x37 is read too. 0x42 and 0x67 do not, and stand alone.
        if ((t.tag & 0x1F) == 0x1F) t.tag = (t.tag << 8) | data[i++];
        std::size_t length = data[i++];
        // In the long form the low seven bits count the length bytes that follow. For 82 01 00
        // count is 2 and length goes from 0 to 1 to 256; a byte such as 0B is the length itself.
        if (length & 0x80) {
            const int count = static_cast<int>(length & 0x7F);
            length = 0;
            for (int k = 0; k < count; ++k) length = (length << 8) | data[i++];
        }
        t.value.assign(data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + length));
        i += length;
        t.whole.assign(data.begin() + static_cast<long>(start), data.begin() + static_cast<long>(i));
        out.push_back(t);
    }
    return out;
}
std::vector<std::uint32_t> Tags(const std::vector<Tlv> &items) {
    std::vector<std::uint32_t> out;
    for (const auto &t : items) out.push_back(t.tag);
    return out;
}

class Requests : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a fatal failure in SetUp keeps gtest from running the test body, so the tests
        // can use the card and owner.slot without checking them again.
        if (!Card().why.empty()) GTEST_SKIP() << Card().why;
        owner.slot = OpenUserSessionOnSoftHsm(device, "requests ", kPin);
        ASSERT_GE(owner.slot, 0) << "no token";
    }

    // Finds the one object with this label, private or public by the node type, and returns it
    // refreshed. The checks are EXPECT because gtest's fatal ASSERT macros work only in functions
    // returning void.
    template <class Node>
    std::unique_ptr<Node> Read(const std::string &label) {
        std::vector<CK_OBJECT_HANDLE> found;
        if constexpr (std::is_same_v<Node, PrvKey>)
            device.FindPrivateKeys(owner.slot, found, -1, false, label.c_str());
        else
            device.FindPublicKeys(owner.slot, found, -1, false, label.c_str());
        EXPECT_EQ(found.size(), 1U) << label;
        auto node = std::make_unique<Node>();
        // Handle 0 is the invalid handle of PKCS#11. Using it when nothing was found avoids
        // indexing an empty vector and lets Refresh report the failure.
        node->handle = found.empty() ? 0 : found[0];
        // The node keeps bare pointers to the fixture's owner and device, so it must not outlive
        // the test that read it.
        node->token = &owner;
        node->SetDevice(&device);
        EXPECT_EQ(node->Refresh(), 1) << label;
        return node;
    }

    // The ASSERT here leaves only this function; the calling test goes on and fails at a later
    // check. The key data comes from the public key object, since the private one is used just for
    // signing.
    void PublicKeyOf(const std::string &label, SubPubKeyInfo &info) {
        auto key = Read<PublKey>(label);
        ASSERT_TRUE(key->MakePublicKeyInfo(info));
    }

    P11Device device;
    Owner owner;
};

TEST_F(Requests, Pkcs10SignedOnTheCardVerifiesWithOpenssl) {
    struct Case {
        const char *key;
        int algorithm;
        bool keyUsage;
        // Bit n of the mask is keyUsage bit n. 13 is 1 + 4 + 8, so bits 0, 2 and 3: digital
        // signature, key and data encipherment. 96 is 32 + 64, bits 5 and 6: certificate and CRL
        // signing.
        std::uint32_t bits;
        const char *usageText;  // null: no extension request
    } cases[] = {
        {"rsa", 103, true, 13, "Digital Signature, Key Encipherment, Data Encipherment"},
        {"rsa", 202, true, 2, "Non Repudiation"},
        {"rsa", 101, false, 0, nullptr},
        {"ec", 502, true, 96, "Certificate Sign, CRL Sign"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.algorithm));
        auto key = Read<PrvKey>(c.key);
        SubPubKeyInfo info;
        PublicKeyOf(c.key, info);
        CPkcs10RequestPanel panel;
        // One row uses the short name and the other the Polish display name, and both have to end
        // up as proper attributes. CollectDn turns the rows into subjectDn, so it must run before
        // the request is built.
        panel.MutableRows() = {{QStringLiteral("C"), QStringLiteral("PL")},
                               {QStringLiteral("Nazwa powszechna"), QString::fromUtf8("Zażółć Gęślą")}};
        panel.CollectDn();
        std::vector<std::uint8_t> der;
        ASSERT_EQ(BuildPkcs10Request(panel.subjectDn, info, c.keyUsage, c.bits, c.algorithm, CardKeySigner(*key), der),
                  CKR_OK);
        const auto file = Card().dir.file("req.p10");
        WriteFile(file, der);
        const std::string text =
            runChecked({"openssl", "req", "-inform", "DER", "-in", file.string(), "-verify", "-noout", "-text"});
        // openssl prints bytes outside ASCII as escapes, so the expected text spells out the
        // UTF-8: C5 BC is "ż", C3 B3 is "ó". Any other string encoding in the request would show
        // different bytes.
        EXPECT_NE(text.find("C = PL, CN = Za\\C5\\BC\\C3\\B3\\C5\\82\\C4\\87 G\\C4\\99\\C5\\9Bl\\C4\\85"), std::string::npos) << text;
        if (c.usageText != nullptr) {
            EXPECT_NE(text.find("Requested Extensions:"), std::string::npos) << text;
            const auto at = text.find("X509v3 Key Usage:");
            ASSERT_NE(at, std::string::npos) << text;
            EXPECT_EQ(text.find("X509v3 Key Usage: critical"), std::string::npos) << text;
            // The search starts at the extension heading, so the usage names cannot be matched by
            // text that stands before it.
            EXPECT_NE(text.find(c.usageText, at), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("Attributes:\n        Requested"), std::string::npos) << text;
            EXPECT_EQ(text.find("Key Usage"), std::string::npos) << text;
        }
        if (c.algorithm == 202) EXPECT_NE(text.find("rsassaPss"), std::string::npos) << text;

        // The text form: CR LF lines that openssl reads the same.
        const std::string pem = Pkcs10Pem(der);
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(pem.rfind("-----BEGIN NEW CERTIFICATE REQUEST-----\r\n", 0), 0U);
        for (std::size_t lf = pem.find('\n'); lf != std::string::npos; lf = pem.find('\n', lf + 1))
            EXPECT_EQ(pem[lf - 1], '\r');
        const auto pemFile = Card().dir.file("req.csr");
        WriteFile(pemFile, std::vector<std::uint8_t>(pem.begin(), pem.end()));
        // An empty string is the success result. The file already exists from the line above, so
        // this also covers writing over one, and openssl then reads what WriteRequestFile left.
        EXPECT_EQ(WriteRequestFile(QString::fromStdString(pemFile.string()),
                                   std::vector<std::uint8_t>(pem.begin(), pem.end())),
                  QString());
        runChecked({"openssl", "req", "-in", pemFile.string(), "-verify", "-noout"});
    }
}

TEST_F(Requests, CvRequestLayoutAndSignatures) {
    std::unique_ptr<PrivateKeyInfo> fileKey = std::make_unique<PrivateKeyInfo>();
    const auto p8 = ReadFile(Card().dir.file("file.p8"));
    ASSERT_GT(fileKey->readFrom(p8, 0), 0);
    auto rsa = Read<PrvKey>("rsa");
    auto ec = Read<PrvKey>("ec");
    struct Case {
        const char *key;
        int algorithm;
        const char *car;
        int external;  // 0 none, 1 card key (ec), 2 file key
        int externalAlgorithm;
        // The tags expected inside 7F49. For RSA they are the algorithm OID, modulus and exponent.
        // For EC the domain parameters stand between OID and cofactor, with the public point at
        // 86.
        std::vector<std::uint32_t> keyTags;
    } cases[] = {
        {"rsa", 103, "PLCVCA00001", 0, 0, {0x06, 0x81, 0x82}},
        {"rsa", 200, "", 0, 0, {0x06, 0x81, 0x82}},
        {"ec", 502, "PLCVCA00001", 0, 0, {0x06, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87}},
        {"ec", 500, "", 0, 0, {0x06, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87}},
        {"rsa", 101, "PLCVCA00001", 1, 502, {0x06, 0x81, 0x82}},
        {"ec", 502, "", 2, 502, {0x06, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.algorithm) + " ext " + std::to_string(c.external));
        PrvKey &key = std::string(c.key) == "rsa" ? *rsa : *ec;
        SubPubKeyInfo info;
        PublicKeyOf(c.key, info);
        std::vector<std::uint8_t> request;
        ASSERT_EQ(BuildCvRequest(info, c.algorithm, QStringLiteral("PLTEST00001"), QString::fromUtf8(c.car),
                                 CardKeySigner(key), request),
                  CKR_OK);
        // Without an outside signature the bare request is what gets parsed, so result starts as a
        // copy and WrapCvRequest replaces it in the other cases.
        std::vector<std::uint8_t> result = request;
        if (c.external == 1)
            ASSERT_EQ(WrapCvRequest(request, QStringLiteral("PLPREV00001"), c.externalAlgorithm, CardKeySigner(*ec),
                                    result),
                      CKR_OK);
        if (c.external == 2)
            ASSERT_EQ(WrapCvRequest(request, QStringLiteral("PLPREV00001"), c.externalAlgorithm,
                                    FileKeySigner(*fileKey), result),
                      CKR_OK);

        auto top = Children(result);
        ASSERT_EQ(top.size(), 1U);
        std::vector<Tlv> inner;
        if (c.external != 0) {
            ASSERT_EQ(top[0].tag, 0x67U);
            auto outer = Children(top[0].value);
            ASSERT_EQ(Tags(outer), (std::vector<std::uint32_t>{0x7F21, 0x42, 0x5F37}));
            EXPECT_EQ(std::string(outer[1].value.begin(), outer[1].value.end()), "PLPREV00001");
            // The outer signature covers the request and the 42 element after it, each with its
            // header, but not the enclosing 67 header nor the signature element.
            std::vector<std::uint8_t> signedPart = outer[0].whole;
            signedPart.insert(signedPart.end(), outer[1].whole.begin(), outer[1].whole.end());
            const auto spki = ReadFile(Card().dir.file(c.external == 1 ? "ec.spki" : "file.spki"));
            EXPECT_TRUE(Verifies(spki, c.externalAlgorithm, RequestDigest(c.externalAlgorithm, signedPart.data(),
                                                                          signedPart.size()),
                                 outer[2].value));
            inner = Children(outer[0].value);
        } else {
            ASSERT_EQ(top[0].tag, 0x7F21U);
            inner = Children(top[0].value);
        }
        ASSERT_EQ(Tags(inner), (std::vector<std::uint32_t>{0x7F4E, 0x5F37}));
        auto body = Children(inner[0].value);
        std::vector<std::uint32_t> bodyTags = {0x5F29, 0x42, 0x7F49, 0x5F20};
        // With an empty CAR the request has no 42 element at all, not an empty one, so the
        // expected list becomes 5F29, 7F49, 5F20.
        if (*c.car == 0) bodyTags.erase(bodyTags.begin() + 1);
        ASSERT_EQ(Tags(body), bodyTags);
        EXPECT_EQ(body[0].value, std::vector<std::uint8_t>{0x00});
        EXPECT_EQ(std::string(body.back().value.begin(), body.back().value.end()), "PLTEST00001");
        // The missing 42 element moves 7F49 from index 2 to index 1. The holder name is taken with
        // back(), which holds in both layouts.
        auto publicKey = Children(body[*c.car == 0 ? 1 : 2].value);
        EXPECT_EQ(Tags(publicKey), c.keyTags);
        std::vector<std::uint8_t> oid;
        ASNobjectId(GetCvSignatureAlgorithmOid(c.algorithm)).encode(oid);
        EXPECT_EQ(publicKey[0].whole, oid);
        if (std::string(c.key) == "ec") {
            EXPECT_EQ(publicKey[1].value.size(), 32U);            // prime
            // 65 is the leading 04 byte plus two 32-byte coordinates.
            EXPECT_EQ(publicKey[6].value.size(), 65U);            // uncompressed point
            EXPECT_EQ(publicKey[7].value, std::vector<std::uint8_t>{1});  // cofactor
        } else {
            // 2048 bits are exactly 256 bytes, so this also rules out the extra zero byte a DER
            // integer would put before the modulus. The exponent 65537 is 01 00 01.
            EXPECT_EQ(publicKey[1].value.size(), 256U);
            EXPECT_EQ(publicKey[2].value, (std::vector<std::uint8_t>{1, 0, 1}));
        }
        const auto spki = ReadFile(Card().dir.file(std::string(c.key) + ".spki"));
        // The inner signature is made by the key being certified, over the whole 7F4E element, and
        // is checked with that key's own public key even when an outer signature is present.
        EXPECT_TRUE(Verifies(spki, c.algorithm, RequestDigest(c.algorithm, inner[0].whole.data(), inner[0].whole.size()),
                             inner[1].value));
    }
}

// The CV panel's outside signature with a key from a file: the panel reads
// the file (asking its password, again after a wrong one) and the wrapped
// request's outer signature verifies with the file key's public key.
TEST_F(Requests, CvRequestWrappedWithAFileKey) {
    auto rsa = Read<PrvKey>("rsa");
    SubPubKeyInfo info;
    PublicKeyOf("rsa", info);
    std::vector<std::uint8_t> request;
    ASSERT_EQ(BuildCvRequest(info, 103, QStringLiteral("PLTEST00001"), QString(), CardKeySigner(*rsa), request),
              CKR_OK);
    const struct {
        const char *file;  // PKCS#8 made by openssl
        // Passwords in the order the panel asks for them. The sealed file gets a wrong one first,
        // so the repeated question is exercised.
        std::vector<const char *> passwords;
        const char *spki;
        int algorithm;
        const char *loaded;
    } cases[] = {
        {"file.p8", {}, "file.spki", 502, "Wczytany klucz ECDSA"},
        {"rsa.p8", {}, "rsa.spki", 103, "Wczytany klucz RSA"},
        {"file-sealed.p8", {"zle", "tajne"}, "file.spki", 502, "Wczytany klucz ECDSA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Declared before the panel, so it is destroyed after it and the pointer given to SetUi
        // stays valid.
        desktest::ScriptedUi ui;
        CCvCertRequestPanel panel;
        panel.SetUi(&ui);
        panel.SetKeyFileReader(ReadKeyFilePrivateKeys);
        ui.keyFiles = {QString::fromStdString(Card().dir.file(c.file).string())};
        for (const char *password : c.passwords) ui.passwords.push_back(QString::fromUtf8(password));
        panel.OnChooseKeyFile();
        ASSERT_NE(panel.fileKey, nullptr);
        // An empty queue proves that each scripted password was asked for, so the wrong one did
        // not end the attempt.
        EXPECT_TRUE(ui.passwords.empty());
        std::vector<CString> expected;
        // The whole message list is compared, so order matters and an extra message fails too: for
        // the sealed file the wrong-password text, then the loaded text; for the others just the
        // latter.
        if (c.passwords.size() > 1) expected.push_back(QString::fromUtf8("Niepoprawne hasło do pliku."));
        expected.push_back(QString::fromUtf8(c.loaded));
        EXPECT_EQ(ui.messages, expected);

        std::vector<std::uint8_t> wrapped;
        ASSERT_EQ(WrapCvRequest(request, QStringLiteral("PLPREV00001"), c.algorithm, FileKeySigner(*panel.fileKey),
                                wrapped),
                  CKR_OK);
        auto top = Children(wrapped);
        ASSERT_EQ(top.size(), 1U);
        ASSERT_EQ(top[0].tag, 0x67U);
        auto outer = Children(top[0].value);
        ASSERT_EQ(Tags(outer), (std::vector<std::uint32_t>{0x7F21, 0x42, 0x5F37}));
        // Wrapping must embed the inner request byte for byte, or its own signature would no
        // longer match.
        EXPECT_EQ(outer[0].whole, request);
        std::vector<std::uint8_t> signedPart = outer[0].whole;
        signedPart.insert(signedPart.end(), outer[1].whole.begin(), outer[1].whole.end());
        EXPECT_TRUE(Verifies(ReadFile(Card().dir.file(c.spki)), c.algorithm,
                             RequestDigest(c.algorithm, signedPart.data(), signedPart.size()), outer[2].value));
    }
}

}  // namespace
