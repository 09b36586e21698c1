// The key generation command's card work on softhsm2 through the shim
// module: the dialog's inputs from the token's mechanisms, RSA pairs of 1024
// to 4096 bits, EC pairs on named and explicit curves with the retry in the
// other form when the card refuses one, DSA and DH pairs with their domain
// parameters; the templates as the shim saw them, the keys and their
// identifiers checked by openssl.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "desk_token.h"
#include "libx509/stdcurves.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/keygencommand.h"
#include "testsupport/hex.h"

namespace {

using namespace desktest;
using namespace tokendesk;
using orvalis::test::Bytes;
using orvalis::test::Shim;

// Fills in a key generation dialog object by hand, without showing it, passes it to
// GenerateKeyPairFromDialog and checks the outcome from two sides. The shim between the device and
// softhsm2 records the attribute types of the templates, counts calls and can refuse a generation
// with a chosen code. Openssl reads the finished public key back, which gives sizes and
// identifiers that do not depend on the code under test. The fixture holds the open slot and the
// shim controls, and switches set on the shim stay in force within a test until reset() or a new
// value.
const Bytes kP256{0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};

// Lower-case hexadecimal without prefix or padding, so CKA_MODULUS_BITS (0x121) becomes "121". The
// text has to match the shim's record character for character.
std::string Hex(CK_ATTRIBUTE_TYPE t) {
    std::ostringstream out;
    out << std::hex << t;
    return out.str();
}

// Joined by single spaces with none at the ends: CKA_CLASS and CKA_TOKEN give "0 1". As the
// templates are compared as text, a missing, extra or reordered attribute fails the test.
std::string Types(std::initializer_list<CK_ATTRIBUTE_TYPE> types) {
    std::string out;
    for (CK_ATTRIBUTE_TYPE t : types) out += (out.empty() ? "" : " ") + Hex(t);
    return out;
}

class KeyGenOnSoftHsm : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for
        // again here before a module is opened.
        if (IsSkipped()) return;
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        slot = open(P11SHIM_MODULE);
        // On a negative slot the fatal assertion leaves SetUp with `shim` still empty, and gtest
        // does not run the test body.
        ASSERT_GE(slot, 0);
        shim = std::make_unique<Shim>();
    }
    // Undoes SetUp in reverse: the shim controls go before the device is reloaded with no module.
    // gtest calls this after a skipped or failed SetUp too, where reset() on the empty pointer
    // does nothing.
    void TearDown() override {
        shim.reset();
        device.Reload(nullptr);
    }
    // The check is not fatal, so after a failed read the caller goes on with whatever `value`
    // holds; the attribute type is printed to tell which read it was.
    Bytes Attribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) {
        std::vector<std::uint8_t> value;
        EXPECT_EQ(device.GetAttribute(slot, object, type, value), E_P11D_OK) << Hex(type);
        return value;
    }
    // The public key as openssl reads its SubjectPublicKeyInfo.
    EVP_PKEY *OpenSslKey(CK_OBJECT_HANDLE publicKey, CK_ULONG keyType, Bytes *spkiOut = nullptr) {
        // The caller owns the returned key and frees it with EVP_PKEY_free. The result is null
        // when openssl cannot parse the encoding, so callers assert on it before use.
        SubPubKeyInfo info;
        EXPECT_TRUE(ReadPublicKeyInfo(device, slot, publicKey, keyType, info));
        std::vector<std::uint8_t> der;
        EXPECT_GT(info.encode(der), 0);
        if (spkiOut) *spkiOut = der;
        // d2i_PUBKEY moves the pointer it is given past the parsed bytes, hence the separate
        // variable.
        const unsigned char *at = der.data();
        return d2i_PUBKEY(nullptr, &at, static_cast<long>(der.size()));
    }
    // SHA-1 of the subjectPublicKey bits, from openssl's own parse.
    static Bytes KeyBitsHash(EVP_PKEY *key) {
        // X509_PUBKEY_set allocates the structure when handed a null pointer. It is freed only
        // after hashing, because `bits` points into it.
        X509_PUBKEY *pub = nullptr;
        EXPECT_EQ(X509_PUBKEY_set(&pub, key), 1);
        const unsigned char *bits = nullptr;
        int length = 0;
        // Yields the content of the bit string without its tag, length or unused-bits octet, which
        // is what the identifier is hashed over.
        X509_PUBKEY_get0_param(nullptr, &bits, &length, nullptr, pub);
        Bytes out(20);
        SHA1(bits, static_cast<std::size_t>(length), out.data());
        X509_PUBKEY_free(pub);
        return out;
    }
    orvalis::test::TempDir registry;
    std::unique_ptr<Shim> shim;
    int slot = -1;
};

TEST_F(KeyGenOnSoftHsm, DialogInputsFromTheMechanisms) {
    CK_TOKEN_INFO info{};
    ASSERT_EQ(device.GetTokenInfo(slot, &info), E_P11D_OK);
    CGenerateKeysDialog dialog;
    PrepareKeyGenerationDialog(device, slot, info, false, dialog);
    CK_MECHANISM_INFO rsa{};
    ASSERT_EQ(device.GetMechanismInfo(slot, CKM_RSA_PKCS_KEY_PAIR_GEN, &rsa), E_P11D_OK);
    EXPECT_EQ(dialog.rsaMin, static_cast<int>(rsa.ulMinKeySize));
    EXPECT_EQ(dialog.rsaMax, static_cast<int>(rsa.ulMaxKeySize));
    EXPECT_EQ(dialog.options & 0xF0u, 0u) << "softhsm2 makes all four kinds";
    EXPECT_EQ(dialog.requestType, 1);
    EXPECT_EQ(dialog.options & kKeyGenFreeLength, 0u);
    EXPECT_EQ(dialog.x509PanelFlags, 0);
    // The model field of CK_TOKEN_INFO is 16 characters padded with blanks and has no terminator,
    // so exactly 16 bytes are copied: 7 letters and 9 blanks.
    std::memcpy(info.model, "IAS-ECC         ", 16);
    // The same dialog is prepared a second time, so this also shows that the request type 1 set by
    // the first call is overwritten.
    PrepareKeyGenerationDialog(device, slot, info, true, dialog);
    EXPECT_EQ(dialog.x509PanelFlags, 0x100);
    EXPECT_EQ(dialog.requestType, 0);
    EXPECT_NE(dialog.options & kKeyGenFreeLength, 0u);
}

TEST_F(KeyGenOnSoftHsm, RsaPairsWithTheTemplatesAndTheKeyIdentifier) {
    for (int bits : {1024, 2048, 3072, 4096}) {
        SCOPED_TRACE(bits);
        CGenerateKeysDialog dialog;
        dialog.keyType = kKeyRsa;
        dialog.keyLength = bits;
        dialog.keyIdMode = 2;
        dialog.label = QStringLiteral("rsa-%1").arg(bits);
        // A recognisable pattern that cannot pass for the SHA-1 result, so finding the hash below
        // proves that the identifier was replaced after generation.
        const Bytes temporary(20, 0x5A);
        const KeyGenerationOutcome made = GenerateKeyPairFromDialog(device, slot, dialog, temporary);
        ASSERT_EQ(made.code, E_P11D_OK) << made.rv;
        // CKA_ID is in both templates although mode 2 needs the finished key: the pair is created
        // under the temporary identifier and renamed afterwards.
        EXPECT_EQ(std::string(shim->recorded("generate_public")),
                  Types({CKA_CLASS, CKA_TOKEN, CKA_LABEL, CKA_KEY_TYPE, CKA_ID, CKA_MODULUS_BITS, CKA_PUBLIC_EXPONENT}));
        EXPECT_EQ(std::string(shim->recorded("generate_private")),
                  Types({CKA_CLASS, CKA_TOKEN, CKA_PRIVATE, CKA_LABEL, CKA_KEY_TYPE, CKA_ID, CKA_SENSITIVE,
                         CKA_DECRYPT, CKA_SIGN}));
        EVP_PKEY *key = OpenSslKey(made.publicKey, CKK_RSA);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(EVP_PKEY_get_bits(key), bits);
        // Mode 2: the SHA-1 of the key bits replaced the temporary identifier on both keys.
        const Bytes id = KeyBitsHash(key);
        // The reported identifier and the two stored ones are compared separately, since the
        // attribute is written to two objects and one of them could be missed.
        EXPECT_EQ(made.keyId, id);
        EXPECT_EQ(Attribute(made.publicKey, CKA_ID), id);
        EXPECT_EQ(Attribute(made.privateKey, CKA_ID), id);
        EXPECT_EQ(Attribute(made.privateKey, CKA_SENSITIVE), Bytes{CK_TRUE});
        EVP_PKEY_free(key);
    }
}

// One dialog object runs through all the steps, so later steps inherit its curve, identifier mode
// and shim switches. Moving a step means setting up again what it took from those before it.
TEST_F(KeyGenOnSoftHsm, EcNamedAndExplicitWithTheRetryInTheOtherForm) {
    // A standard curve goes out explicit; softhsm2 takes it.
    CGenerateKeysDialog dialog;
    dialog.keyType = kKeyEc;
    dialog.curveChoice = 12;
    dialog.keyIdMode = 4;
    dialog.publicKeyStorage = 1;
    dialog.label = QStringLiteral("ec-explicit");
    dialog.OnInitDialog();
    // OnOK turns the curve choice into `ecParameters`, which the generator reads. The RSA tests
    // have no curve to convert and skip both calls.
    ASSERT_EQ(dialog.OnOK(), IDOK);
    ASSERT_EQ(dialog.ecParameters.getParametersType(), 1);
    KeyGenerationOutcome made = GenerateKeyPairFromDialog(device, slot, dialog, Bytes(20, 1));
    ASSERT_EQ(made.code, E_P11D_OK) << made.rv;
    EXPECT_FALSE(made.otherCurveForm);
    // 0x30 is the DER tag of a SEQUENCE, the explicit form; a named curve would start with 0x06,
    // the tag of an object identifier, as kP256 does.
    EXPECT_EQ(made.ecParams.front(), 0x30);
    EXPECT_EQ(std::string(shim->recorded("generate_public")),
              Types({CKA_CLASS, CKA_KEY_TYPE, CKA_TOKEN, CKA_LABEL, CKA_ID, CKA_VERIFY, CKA_EC_PARAMS}));
    EXPECT_EQ(std::string(shim->recorded("generate_private")),
              Types({CKA_CLASS, CKA_TOKEN, CKA_PRIVATE, CKA_KEY_TYPE, CKA_SENSITIVE, CKA_SIGN, CKA_LABEL, CKA_ID}));
    EXPECT_EQ(Attribute(made.publicKey, CKA_TOKEN), Bytes{CK_FALSE}) << "the public key kept for a file";
    // Mode 4: SHA-1 of the point's x coordinate.
    Bytes spki;
    EVP_PKEY *key = OpenSslKey(made.publicKey, CKK_EC, &spki);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EVP_PKEY_get_bits(key), 256);
    // The encoding ends with the uncompressed point, 04 then x then y. At 256 bits each coordinate
    // takes 32 bytes, so x lies between 64 and 32 bytes from the end.
    const Bytes x(spki.end() - 64, spki.end() - 32);
    Bytes xHash(20);
    SHA1(x.data(), x.size(), xHash.data());
    EXPECT_EQ(made.keyId, xHash);
    EXPECT_EQ(Attribute(made.privateKey, CKA_ID), xHash);
    EVP_PKEY_free(key);

    // A card that refuses explicit parameters gets the named form.
    shim->set("generate_explicit_ec_rv", CKR_DOMAIN_PARAMS_INVALID);
    // Taken just before the call, so that the difference of 2 counts the refused explicit attempt
    // and the accepted named one.
    const unsigned long calls = shim->count("C_GenerateKeyPair");
    made = GenerateKeyPairFromDialog(device, slot, dialog, Bytes(20, 2));
    ASSERT_EQ(made.code, E_P11D_OK) << made.rv;
    EXPECT_TRUE(made.otherCurveForm);
    EXPECT_EQ(made.ecParams, kP256);
    EXPECT_EQ(Attribute(made.publicKey, CKA_EC_PARAMS), kP256);
    EXPECT_EQ(shim->count("C_GenerateKeyPair"), calls + 2);

    // A saved named curve refused in its named form: the explicit one.
    shim->reset();
    // The reset before this line lifts the refusal of explicit parameters; with both in force the
    // retry would be refused as well.
    shim->set("generate_named_ec_rv", CKR_TEMPLATE_INCONSISTENT);
    dialog.ecParameters.namedCurve = ASNobjectId("1.3.132.0.34");
    dialog.ecParameters.setChosen(&dialog.ecParameters.namedCurve);
    // Mode 0 with an empty temporary identifier leaves nothing to store, so the attribute is left
    // out of the template instead of being sent empty.
    dialog.keyIdMode = 0;
    made = GenerateKeyPairFromDialog(device, slot, dialog, {});
    ASSERT_EQ(made.code, E_P11D_OK) << made.rv;
    EXPECT_TRUE(made.otherCurveForm);
    EXPECT_EQ(made.ecParams.front(), 0x30);
    EXPECT_TRUE(made.keyId.empty());
    EXPECT_EQ(std::string(shim->recorded("generate_public")),
              Types({CKA_CLASS, CKA_KEY_TYPE, CKA_TOKEN, CKA_LABEL, CKA_VERIFY, CKA_EC_PARAMS}))
        << "no CKA_ID without an identifier";

    // Both forms refused: the first refusal, the dialog again on 1021.
    shim->set("generate_explicit_ec_rv", CKR_DOMAIN_PARAMS_INVALID);
    made = GenerateKeyPairFromDialog(device, slot, dialog, {});
    EXPECT_EQ(made.code, 1);
    // The named form is tried first here and its code is the one reported, not the
    // CKR_DOMAIN_PARAMS_INVALID that answered the retry.
    EXPECT_EQ(made.rv, CKR_TEMPLATE_INCONSISTENT);
    EXPECT_EQ(made.focusControl, kCtlKeyLength);
    // An unknown curve has no other form: one try.
    shim->reset();
    shim->set("generate_named_ec_rv", CKR_DOMAIN_PARAMS_INVALID);
    // Only the identifier changes; the named form chosen earlier for these parameters still
    // stands. Without a table entry there are no explicit values to build a retry from.
    dialog.ecParameters.namedCurve = ASNobjectId("1.2.3.4");
    const unsigned long before = shim->count("C_GenerateKeyPair");
    made = GenerateKeyPairFromDialog(device, slot, dialog, {});
    EXPECT_EQ(made.rv, CKR_DOMAIN_PARAMS_INVALID);
    EXPECT_EQ(shim->count("C_GenerateKeyPair"), before + 1);
    // A mechanism refusal points at the algorithm; other errors at nothing.
    shim->reset();
    shim->set("generate_rv", CKR_MECHANISM_INVALID);
    made = GenerateKeyPairFromDialog(device, slot, dialog, {});
    EXPECT_EQ(made.focusControl, kCtlKeyAlgorithm);
    shim->set("generate_rv", CKR_DEVICE_MEMORY);
    dialog.keyType = kKeyRsa;
    made = GenerateKeyPairFromDialog(device, slot, dialog, {});
    EXPECT_EQ(made.rv, CKR_DEVICE_MEMORY);
    EXPECT_EQ(made.focusControl, 0);
    // A hexadecimal identifier that is not one: nothing sent to the card.
    shim->reset();
    dialog.keyIdMode = 5;
    dialog.hexIdText = QStringLiteral("01 zz");
    // Counted after the reset and before the call. An unchanged count shows that the text is
    // converted, and rejected at "zz", before a key pair is requested.
    const unsigned long sent = shim->count("C_GenerateKeyPair");
    made = GenerateKeyPairFromDialog(device, slot, dialog, {});
    EXPECT_EQ(made.rv, CKR_ATTRIBUTE_VALUE_INVALID);
    EXPECT_EQ(made.focusControl, kCtlKeyIdText);
    EXPECT_EQ(shim->count("C_GenerateKeyPair"), sent);
}

// The test passes a length but no domain, so the generator has to obtain the parameters itself. DH
// differs from DSA in the templates: no CKA_SUBPRIME and neither CKA_VERIFY nor CKA_SIGN, as such
// keys do not sign.
TEST_F(KeyGenOnSoftHsm, DsaAndDhWithDomainParameters) {
    struct Case {
        int keyType;
        CK_ULONG ckk;
        std::string publicTypes, privateTypes;
    } cases[] = {
        {kKeyDsa, CKK_DSA,
         Types({CKA_CLASS, CKA_KEY_TYPE, CKA_TOKEN, CKA_LABEL, CKA_ID, CKA_VERIFY, CKA_PRIME, CKA_SUBPRIME, CKA_BASE}),
         Types({CKA_CLASS, CKA_TOKEN, CKA_PRIVATE, CKA_KEY_TYPE, CKA_SENSITIVE, CKA_SIGN, CKA_LABEL, CKA_ID})},
        {kKeyDh, CKK_DH, Types({CKA_CLASS, CKA_KEY_TYPE, CKA_TOKEN, CKA_LABEL, CKA_ID, CKA_PRIME, CKA_BASE}),
         Types({CKA_CLASS, CKA_TOKEN, CKA_PRIVATE, CKA_KEY_TYPE, CKA_SENSITIVE, CKA_LABEL, CKA_ID})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyType);
        CGenerateKeysDialog dialog;
        dialog.keyType = c.keyType;
        dialog.keyLength = 1024;
        dialog.keyIdMode = 2;
        dialog.label = QStringLiteral("dziedzina");
        const KeyGenerationOutcome made = GenerateKeyPairFromDialog(device, slot, dialog, Bytes(20, 3));
        ASSERT_EQ(made.code, E_P11D_OK) << made.rv;
        EXPECT_EQ(std::string(shim->recorded("generate_public")), c.publicTypes);
        EXPECT_EQ(std::string(shim->recorded("generate_private")), c.privateTypes);
        const Bytes prime = Attribute(made.publicKey, CKA_PRIME);
        ASSERT_EQ(prime.size(), 128u);
        // 128 bytes with the top bit of the first one set make a prime of exactly 1024 bits, not a
        // shorter one with leading zeros.
        EXPECT_GE(prime[0], 0x80);
        EVP_PKEY *key = OpenSslKey(made.publicKey, c.ckk);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(EVP_PKEY_get_bits(key), 1024);
        if (c.keyType == kKeyDsa) {
            EXPECT_EQ(Attribute(made.publicKey, CKA_SUBPRIME).size(), 20u);
            // Goes beyond sizes: openssl checks that prime, subprime and base belong together.
            EVP_PKEY_CTX *check = EVP_PKEY_CTX_new(key, nullptr);
            EXPECT_EQ(EVP_PKEY_param_check(check), 1) << "openssl accepts the domain";
            EVP_PKEY_CTX_free(check);
        }
        EXPECT_EQ(made.keyId, KeyBitsHash(key));
        EVP_PKEY_free(key);
    }
}

}  // namespace
