/*
 * Runs the PKCS#11 token's key generation, signing, decryption, random bytes and certificate
 * storage against card models, with libcrypto as the independent check. A test logs in, has the
 * card generate a key pair under handles it chooses, reads the public half back through attributes
 * and rebuilds it as a libcrypto key. Signatures are then verified, and cipher texts made, outside
 * the token's own code. One fixture uses a ClassIC card with RSA keys, the other an IAS-ECC
 * application built file by file, with an EC and an RSA key. The fixtures keep the card model as a
 * member, so tests can count the commands it received or change its answers.
 */
#include <gtest/gtest.h>

#include <memory>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "cipher_text_checks.h"
#include "libsmartcard/sc_trace.h"
#include "libsmartcard/tests/ias_sdo_support.h"
#include "testsupport/tempdir.h"
#include "token_card.h"

namespace {

using tokentest::kPuk;
using tokentest::kUserPin;
using tokentest::TokenCard;
using Bytes = std::vector<std::uint8_t>;

// The DigestInfo of SHA-256 over `text`.
Bytes digestInfo(const std::string &text)
{
    // A fixed header of 19 octets; with the 32 of the hash the result is 51 octets, the length the
    // raw RSA block below is laid out around.
    Bytes out = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03,
                 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
    unsigned char hash[32];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), hash, &length, EVP_sha256(), nullptr);
    out.insert(out.end(), hash, hash + 32);
    return out;
}

// An RSA public key of libcrypto from its modulus and exponent.
EVP_PKEY *publicKey(const Bytes &modulus, const Bytes &exponent)
{
    // BN_bin2bn reads big-endian octets, the order in which PKCS#11 gives a modulus and an
    // exponent.
    BIGNUM *n = BN_bin2bn(modulus.data(), static_cast<int>(modulus.size()), nullptr);
    BIGNUM *e = BN_bin2bn(exponent.data(), static_cast<int>(exponent.size()), nullptr);
    OSSL_PARAM_BLD *build = OSSL_PARAM_BLD_new();
    // The builder keeps only a pointer to the number until OSSL_PARAM_BLD_to_param copies it out,
    // so n and e must live at least that long; here they are freed last.
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n);
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e);
    OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(build);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY *key = nullptr;
    EVP_PKEY_fromdata_init(ctx);
    // On failure `key` stays null, which callers test for. On success it holds its own copy of the
    // numbers, and the caller must release it with EVP_PKEY_free.
    EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    BN_free(n);
    BN_free(e);
    return key;
}

// PKCS#1 v1.5 encryption of `secret` by libcrypto under `key`; empty when it fails.
Bytes encryptPkcs1(EVP_PKEY *key, const std::string &secret)
{
    // The size of the modulus in octets, 128 for a 1024-bit key, which is also the length of any
    // cipher text under it. `length` goes in as the room available and comes out as the octets
    // written.
    Bytes cipher(static_cast<std::size_t>(EVP_PKEY_get_size(key)));
    std::size_t length = cipher.size();
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    // The chain stops at the first step that fails, so a null context is never used. The padding
    // is random, so the cipher text differs from run to run and tests can compare only what
    // decrypts from it.
    const bool ok = ctx && EVP_PKEY_encrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_encrypt(ctx, cipher.data(), &length, reinterpret_cast<const unsigned char *>(secret.data()),
                                     secret.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    // A failure gives an empty vector, which the callers' check of the size catches before the
    // card is asked.
    cipher.resize(ok ? length : 0);
    return cipher;
}

// Fixture with a personalised ClassIC card and the template values its tests share. CK_ATTRIBUTE
// holds bare pointers, so the values are members that outlive each call they are passed to.
class TokenCrypto : public TokenCard {
protected:
    void SetUp() override
    {
        insert(installed.model);
        personaliseClassic();
    }

    // Generates an RSA pair under the fixed handles kPublic and kPrivate. While those objects
    // exist a second call is refused with CKR_OBJECT_HANDLE_INVALID, so a test can make one pair.
    // `made` is set to CK_TRUE before the call, whatever the caller put there; afterwards it tells
    // whether a public key object exists.
    CK_RV generate(CK_ATTRIBUTE *publicTemplate, CK_ULONG publicCount, CK_ATTRIBUTE *privateTemplate,
                   CK_ULONG privateCount, CK_BYTE *made)
    {
        *made = CK_TRUE;
        return token->GenerateKeyPair(CKM_RSA_PKCS_KEY_PAIR_GEN, publicTemplate, publicCount, privateTemplate,
                                      privateCount, kPublic, kPrivate, made);
    }

    // Reads an attribute in the two steps of PKCS#11: a null pValue asks for the length, then the
    // same structure with a buffer of that size takes the value. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    Bytes attribute(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE_TYPE type)
    {
        CK_ATTRIBUTE a{type, nullptr, 0};
        EXPECT_EQ(token->GetAttributeValue(handle, &a, 1), CKR_OK);
        Bytes value(a.ulValueLen);
        a.pValue = value.data();
        EXPECT_EQ(token->GetAttributeValue(handle, &a, 1), CKR_OK);
        return value;
    }

    // Object handles are chosen by the caller and handed to the token, so these need only differ
    // from each other and from others in the same test, such as 503 for the certificate.
    static constexpr CK_OBJECT_HANDLE kPublic = 501;
    static constexpr CK_OBJECT_HANDLE kPrivate = 502;
    CK_BBOOL yes = CK_TRUE, no = CK_FALSE;
    // 1024 bits give the 128 octets of modulus, signature and block that the tests expect. One
    // test also passes this CK_ULONG as a CK_BBOOL attribute to get a value of the wrong size.
    CK_ULONG bits = 1024;
    // 65537 in big-endian octets: 1 * 65536 + 0 * 256 + 1.
    CK_BYTE exponent[3] = {0x01, 0x00, 0x01};
    CK_BYTE id[2] = {0x45, 0x01};
    classictest::InstalledCard installed;
};

// Takes one key pair through its whole use: generation, attributes, signature, raw RSA,
// decryption, refusals and logout. The order matters, since each step uses the key made at the
// start and the logout removes the private object.
TEST_F(TokenCrypto, KeyPairSignatureAndDecryptionCheckedByLibcrypto)
{
    ASSERT_EQ(login(CKU_USER, kUserPin), CKR_OK);
    // The templates as pkcs11-tool sends them.
    CK_OBJECT_CLASS publicClass = CKO_PUBLIC_KEY, privateClass = CKO_PRIVATE_KEY;
    CK_KEY_TYPE rsa = CKK_RSA;
    // Templates give the label's length as 6, not sizeof, which would count the closing NUL and
    // store it in the label.
    char label[] = "Podpis";
    CK_ATTRIBUTE pub[] = {{CKA_CLASS, &publicClass, sizeof publicClass},
                          {CKA_TOKEN, &yes, 1},
                          {CKA_MODULUS_BITS, &bits, sizeof bits},
                          {CKA_PUBLIC_EXPONENT, exponent, sizeof exponent},
                          {CKA_VERIFY, &yes, 1},
                          {CKA_ENCRYPT, &yes, 1},
                          {CKA_KEY_TYPE, &rsa, sizeof rsa},
                          {CKA_LABEL, label, 6},
                          {CKA_ID, id, sizeof id},
                          {CKA_PRIVATE, &no, 1}};
    CK_ATTRIBUTE priv[] = {{CKA_CLASS, &privateClass, sizeof privateClass},
                           {CKA_TOKEN, &yes, 1},
                           {CKA_PRIVATE, &yes, 1},
                           {CKA_SENSITIVE, &yes, 1},
                           {CKA_SIGN, &yes, 1},
                           {CKA_DECRYPT, &yes, 1},
                           {CKA_KEY_TYPE, &rsa, sizeof rsa},
                           {CKA_LABEL, label, 6},
                           {CKA_ID, id, sizeof id}};
    CK_BYTE made = CK_FALSE;
    ASSERT_EQ(generate(pub, 10, priv, 9, &made), CKR_OK);
    EXPECT_EQ(made, CK_TRUE);
    ASSERT_NE(token->GetObjectOfHandle(kPrivate), nullptr);
    ASSERT_NE(token->GetObjectOfHandle(kPublic), nullptr);
    const Bytes modulus = attribute(kPublic, CKA_MODULUS);
    ASSERT_EQ(modulus.size(), 128u);
    // A computed value asked into a buffer too short for a CK_ULONG (four
    // bytes, as some hosts ask): refused, nothing written past the buffer.
    for (CK_OBJECT_HANDLE handle : {kPublic, kPrivate})
        for (CK_ATTRIBUTE_TYPE type : {CKA_KEY_TYPE, CKA_CLASS}) {
            // A heap block of exactly four octets, so that a memory checker can report a write of
            // a wider CK_ULONG past its end.
            const auto shortBuffer = std::make_unique<CK_BYTE[]>(4);
            CK_ATTRIBUTE a{type, shortBuffer.get(), 4};
            EXPECT_EQ(token->GetAttributeValue(handle, &a, 1), CKR_BUFFER_TOO_SMALL) << handle << " " << type;
            // PKCS#11 marks an attribute that could not be returned with this length, so a caller
            // cannot take the untouched buffer for a value.
            EXPECT_EQ(a.ulValueLen, CK_UNAVAILABLE_INFORMATION);
        }
    // Built from what the token reports, so the checks below also prove that the published public
    // key belongs to the private key on the card.
    EVP_PKEY *key = publicKey(modulus, attribute(kPublic, CKA_PUBLIC_EXPONENT));
    ASSERT_NE(key, nullptr);

    // CKM_RSA_PKCS over a DigestInfo: the length first, then the signature.
    const Bytes input = digestInfo("Zażółć gęślą jaźń");
    CK_ULONG length = 0;
    ASSERT_EQ(token->Sign(CKM_RSA_PKCS, kPrivate, input.data(), input.size(), nullptr, &length), CKR_OK);
    EXPECT_EQ(length, 128u);
    Bytes signature(length);
    ASSERT_EQ(token->Sign(CKM_RSA_PKCS, kPrivate, input.data(), input.size(), signature.data(), &length), CKR_OK);
    ASSERT_EQ(length, 128u);
    EVP_PKEY_CTX *verify = EVP_PKEY_CTX_new(key, nullptr);
    // With no digest set, recovery strips only the PKCS#1 padding and returns what was signed, so
    // the whole DigestInfo can be compared and not just a hash.
    ASSERT_EQ(EVP_PKEY_verify_recover_init(verify), 1);
    Bytes recovered(128);
    std::size_t recoveredLength = recovered.size();
    ASSERT_EQ(EVP_PKEY_verify_recover(verify, recovered.data(), &recoveredLength, signature.data(), signature.size()), 1);
    recovered.resize(recoveredLength);
    EXPECT_EQ(recovered, input);
    EVP_PKEY_CTX_free(verify);

    // Raw RSA over a whole block; a shorter block is the card's to refuse.
    Bytes block(128, 0x00);
    block[1] = 0x01;
    // The PKCS#1 v1.5 signature block laid out by hand. With a DigestInfo of 51 octets: 00 01,
    // then 128 - 3 - 51 = 74 octets of FF at 2 to 75, the 00 left at 76, and the DigestInfo from
    // 77 to 127.
    std::memset(block.data() + 2, 0xFF, 128 - 3 - input.size());
    std::memcpy(block.data() + 128 - input.size(), input.data(), input.size());
    length = signature.size();
    ASSERT_EQ(token->Sign(CKM_RSA_X_509, kPrivate, block.data(), block.size(), signature.data(), &length), CKR_OK);

    // What libcrypto encrypts, the card decrypts.
    const std::string secret = "tajny klucz sesji";
    const Bytes cipher = encryptPkcs1(key, secret);
    ASSERT_EQ(cipher.size(), 128u);
    Bytes plain(128);
    // The length is both input and output, so it is set to the buffer's size again before each
    // call. Afterwards it is 17, the length of the secret, while `plain` stays at 128 octets;
    // hence the cut in the comparison.
    length = plain.size();
    ASSERT_EQ(token->Decrypt(CKM_RSA_PKCS, kPrivate, cipher.data(), cipher.size(), plain.data(), &length), CKR_OK);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(length)), secret);
    EVP_PKEY_free(key);

    // Mechanisms of the card only; no login, no key.
    length = signature.size();
    // The key and input are those that signed above, so the refusal can come only from the
    // mechanism.
    EXPECT_EQ(token->Sign(CKM_SHA256_RSA_PKCS, kPrivate, input.data(), input.size(), signature.data(), &length),
              CKR_MECHANISM_INVALID);
    EXPECT_EQ(token->Sign(CKM_RSA_PKCS_PSS, kPrivate, input.data(), input.size(), signature.data(), &length),
              CKR_MECHANISM_INVALID);
    EXPECT_EQ(token->Sign(CKM_RSA_PKCS, 9999, input.data(), input.size(), signature.data(), &length),
              CKR_OBJECT_HANDLE_INVALID);
    ASSERT_EQ(token->Logout(), CKR_OK);
    EXPECT_EQ(token->GetObjectOfHandle(kPrivate), nullptr);  // a private object's handle goes with the logout
    ASSERT_EQ(login(CKU_USER, kUserPin), CKR_OK);
}

TEST_F(TokenCrypto, CipherTextsNotBelowTheModulusNeverReachTheCard)
{
    ASSERT_EQ(login(CKU_USER, kUserPin), CKR_OK);
    CK_ATTRIBUTE pub[] = {{CKA_TOKEN, &yes, 1}, {CKA_MODULUS_BITS, &bits, sizeof bits}};
    CK_ATTRIBUTE priv[] = {{CKA_TOKEN, &yes, 1}, {CKA_PRIVATE, &yes, 1}, {CKA_DECRYPT, &yes, 1}};
    CK_BYTE made = CK_FALSE;
    ASSERT_EQ(generate(pub, 2, priv, 3, &made), CKR_OK);
    // Read from the private key's handle, as that is the object the token has at hand when it
    // decrypts.
    const Bytes modulus = attribute(kPrivate, CKA_MODULUS);
    ASSERT_EQ(modulus.size(), 128u);
    // The callback reads the model's record afresh at each call, so the helper can compare the
    // count before and after every Decrypt.
    ciphertexttest::expectRefusedBeforeTheCard(*token, kPrivate, modulus, {CKM_RSA_PKCS, CKM_RSA_X_509},
                                               [this] { return ciphertexttest::decipherCommands(installed.model); });
    // A cipher text below n still decrypts.
    Bytes plain(128);
    CK_ULONG length = plain.size();
    // Adding 1 to 128 zero octets gives 127 zeros and a last 01: the number 1 at full block
    // length, below any modulus.
    const Bytes two = ciphertexttest::offsetBy(Bytes(128, 0x00), 1);
    EXPECT_EQ(token->Decrypt(CKM_RSA_X_509, kPrivate, two.data(), two.size(), plain.data(), &length), CKR_OK);
    EXPECT_EQ(length, 128u);
    // The card's own refusal of a cipher text (6A80) is a cipher-text error too.
    installed.model.refuseRawDecipher(true);
    // 00 01 FF ... FF is as long as the modulus but below it, since a 1024-bit modulus has its top
    // bit set. The token's own check lets it through, and the error seen here starts from the
    // card's answer.
    Bytes refused(128, 0xFF);
    refused[0] = 0x00;
    refused[1] = 0x01;
    length = plain.size();
    EXPECT_EQ(token->Decrypt(CKM_RSA_X_509, kPrivate, refused.data(), refused.size(), plain.data(), &length),
              CKR_ENCRYPTED_DATA_INVALID);
    installed.model.refuseRawDecipher(false);
}

// What the token's key generation and certificate creation wrote, read from
// the card by the independent PKCS#15 reader.
TEST_F(TokenCrypto, RecordsOnTheCardReadByTheIndependentReader)
{
    ASSERT_EQ(login(CKU_USER, kUserPin), CKR_OK);
    char label[] = "Podpis";
    CK_ATTRIBUTE pub[] = {{CKA_TOKEN, &yes, 1}, {CKA_MODULUS_BITS, &bits, sizeof bits}, {CKA_ID, id, sizeof id},
                          {CKA_LABEL, label, 6}};
    CK_ATTRIBUTE priv[] = {{CKA_TOKEN, &yes, 1}, {CKA_PRIVATE, &yes, 1}, {CKA_SIGN, &yes, 1},
                           {CKA_DECRYPT, &yes, 1}, {CKA_ID, id, sizeof id}, {CKA_LABEL, label, 6}};
    CK_BYTE made = CK_FALSE;
    ASSERT_EQ(generate(pub, 4, priv, 6, &made), CKR_OK);
    // The file's path is taken from the card's object directory, not assumed, so a wrong directory
    // entry fails the test as well as a wrong record.
    const std::vector<std::uint16_t> prkdf = tokentest::odfPath(*card, "privateKeys");
    ASSERT_FALSE(prkdf.empty());
    const std::vector<nlohmann::json> keys = tokentest::decodeRecords(tokentest::readCardFile(*card, prkdf), "PrivateKeyType");
    ASSERT_EQ(keys.size(), 1u);
    const nlohmann::json &key = keys[0]["privateRSAKey"];
    EXPECT_EQ(key["commonObjectAttributes"]["label"], "Podpis");
    EXPECT_EQ(key["commonObjectAttributes"]["authId"], "01");
    // The reader gives octet strings as hex, so the CKA_ID octets 45 01 appear as "4501".
    EXPECT_EQ(key["classAttributes"]["iD"], "4501");
    EXPECT_EQ(key["typeAttributes"]["modulusLength"], 1024);
    const std::string usage = key["classAttributes"]["usage"].dump();
    EXPECT_NE(usage.find("sign"), std::string::npos) << usage;
    EXPECT_NE(usage.find("decrypt"), std::string::npos) << usage;

    // A certificate for the new key, issued by a key of libcrypto.
    EVP_PKEY *subjectKey = publicKey(attribute(kPublic, CKA_MODULUS), attribute(kPublic, CKA_PUBLIC_EXPONENT));
    // The subject's private key cannot leave the card, so a software key signs instead. That is
    // enough here, because the test compares the stored octets and does not verify the
    // certificate's signature.
    EVP_PKEY *issuer = EVP_EC_gen("P-256");
    X509 *x509 = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 7);
    X509_gmtime_adj(X509_getm_notBefore(x509), 0);
    X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x509), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("Podpisujący"), -1, -1, 0);
    X509_set_issuer_name(x509, X509_get_subject_name(x509));
    X509_set_pubkey(x509, subjectKey);
    ASSERT_GT(X509_sign(x509, issuer, EVP_sha256()), 0);
    unsigned char *encoded = nullptr;
    // With a null output pointer i2d_X509 allocates the buffer itself; it is copied into `der` and
    // must be released with OPENSSL_free.
    const int length = i2d_X509(x509, &encoded);
    ASSERT_GT(length, 0);
    Bytes der(encoded, encoded + length);
    OPENSSL_free(encoded);
    X509_free(x509);
    EVP_PKEY_free(issuer);
    EVP_PKEY_free(subjectKey);

    CK_OBJECT_CLASS certificateClass = CKO_CERTIFICATE;
    CK_CERTIFICATE_TYPE x509Type = CKC_X_509;
    // The certificate carries the same CKA_ID as the key pair, which is how PKCS#11 applications
    // match a certificate to its private key.
    CK_ATTRIBUTE cert[] = {{CKA_CLASS, &certificateClass, sizeof certificateClass},
                           {CKA_CERTIFICATE_TYPE, &x509Type, sizeof x509Type},
                           {CKA_TOKEN, &yes, 1},
                           {CKA_ID, id, sizeof id},
                           {CKA_LABEL, label, 6},
                           {CKA_VALUE, der.data(), der.size()}};
    ASSERT_EQ(token->CreateObject(cert, 6, 503), CKR_OK);
    EXPECT_EQ(attribute(503, CKA_VALUE), der);
    const std::vector<std::uint16_t> cdf = tokentest::odfPath(*card, "certificates");
    ASSERT_FALSE(cdf.empty());
    const std::vector<nlohmann::json> certs =
        tokentest::decodeRecords(tokentest::readCardFile(*card, cdf), "X509CertificateObject");
    ASSERT_EQ(certs.size(), 1u);
    EXPECT_EQ(certs[0]["commonObjectAttributes"]["label"], "Podpis");
    EXPECT_EQ(certs[0]["classAttributes"]["iD"], "4501");
    const nlohmann::json &value = certs[0]["typeAttributes"]["value"];
    // The record must hold a path to the certificate, not the certificate itself; the path is then
    // followed to compare the file's octets.
    ASSERT_TRUE(value.contains("indirect")) << value.dump();
    const std::string hex = value["indirect"]["path"];
    std::vector<std::uint16_t> path;
    // Four hex digits make one file identifier: "3f0050154401" would give 3F00, 5015 and 4401. The
    // bound i + 4 keeps substr on whole groups.
    for (std::size_t i = 0; i + 4 <= hex.size(); i += 4)
        path.push_back(static_cast<std::uint16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
    EXPECT_EQ(tokentest::readCardFile(*card, path), der);
}

// Refused templates first, then one that succeeds under the same handles, which also shows that
// the refusals left those handles free.
TEST_F(TokenCrypto, TemplatesThatGenerateNothing)
{
    CK_ATTRIBUTE pub[] = {{CKA_TOKEN, &yes, 1}, {CKA_MODULUS_BITS, &bits, sizeof bits}};
    CK_ATTRIBUTE noToken[] = {{CKA_PRIVATE, &yes, 1}, {CKA_SIGN, &yes, 1}};
    CK_ATTRIBUTE sessionKey[] = {{CKA_TOKEN, &no, 1}, {CKA_SIGN, &yes, 1}};
    // A CK_ULONG where a one-octet CK_BBOOL belongs: the attribute is present but its size is
    // wrong, so the answer is "invalid", not "incomplete".
    CK_ATTRIBUTE badToken[] = {{CKA_TOKEN, &bits, sizeof bits}, {CKA_SIGN, &yes, 1}};
    CK_ATTRIBUTE qualified[] = {{CKA_TOKEN, &yes, 1}, {CKA_KALVEX_QUALIFIED_OBJECT, &yes, 1}};
    CK_BYTE made = CK_FALSE;
    ASSERT_EQ(login(CKU_USER, kUserPin), CKR_OK);
    EXPECT_EQ(generate(pub, 2, noToken, 2, &made), CKR_TEMPLATE_INCOMPLETE);
    EXPECT_EQ(generate(pub, 2, badToken, 2, &made), CKR_ATTRIBUTE_VALUE_INVALID);
    EXPECT_EQ(generate(pub, 2, qualified, 2, &made), CKR_ATTRIBUTE_VALUE_INVALID);

    orvalis::test::TempDir dir;
    const std::string trace = (dir.path() / "trace.txt").string();
    // Tracing covers only the next call, and it is stopped before the file is read. The message is
    // matched word for word, so a change to its text in the token must be made here too.
    ASSERT_EQ(setCardTraceFile(trace.c_str()), 0);
    EXPECT_EQ(generate(pub, 2, sessionKey, 2, &made), CKR_TEMPLATE_INCONSISTENT);
    stopCardTrace();
    std::ifstream file(trace);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("CPkcs15Token::GenerateKeyPair(): atrybut CKA_TOKEN nieustawiony dla prvKey"),
              std::string::npos);
    EXPECT_EQ(token->GetObjectOfHandle(kPrivate), nullptr);

    // A public key that is not a token object: generated with the session
    // flag; a card that needs its public key object (ClassIC) keeps one, and
    // the flag tells the caller which.
    CK_ATTRIBUTE sessionPublic[] = {{CKA_TOKEN, &no, 1}, {CKA_MODULUS_BITS, &bits, sizeof bits}};
    CK_ATTRIBUTE priv[] = {{CKA_TOKEN, &yes, 1}, {CKA_PRIVATE, &yes, 1}, {CKA_SIGN, &yes, 1}};
    ASSERT_EQ(generate(sessionPublic, 2, priv, 3, &made), CKR_OK);
    EXPECT_NE(token->GetObjectOfHandle(kPrivate), nullptr);
    // Holds either way: the flag is CK_TRUE exactly when the public key object exists.
    EXPECT_EQ(made == CK_TRUE, token->GetObjectOfHandle(kPublic) != nullptr);
    // The same handle again is refused before the card is asked.
    EXPECT_EQ(generate(sessionPublic, 2, priv, 3, &made), CKR_OBJECT_HANDLE_INVALID);
}

TEST_F(TokenCrypto, RandomBytesAndAMissingCard)
{
    SCCardInfo info{};
    card->GetCardInfo(&info);
    std::vector<CK_BYTE> bytes(40, 0);
    desk.status = SC_E_PKCS15_CARD_NOT_INITIALIZED;  // a blank card gives random bytes too
    const CK_RV rv = token->GenerateRandom(bytes.data(), bytes.size());
    // The card's own information decides which result is right: with this flag bit the bytes must
    // come, without it the token must say that it has no generator.
    if (info.flags & 0x10) {
        EXPECT_EQ(rv, CKR_OK);
        // The buffer started as 40 zeros, so any change shows that it was filled; random bytes
        // would leave it unchanged once in 2^320.
        EXPECT_NE(bytes, std::vector<CK_BYTE>(40, 0));
    } else {
        EXPECT_EQ(rv, CKR_RANDOM_NO_RNG);
    }
    desk.status = SC_OK;
    ASSERT_EQ(login(CKU_USER, kUserPin), CKR_OK);
    CK_ATTRIBUTE pub[] = {{CKA_TOKEN, &no, 1}, {CKA_MODULUS_BITS, &bits, sizeof bits}};
    CK_ATTRIBUTE priv[] = {{CKA_TOKEN, &yes, 1}, {CKA_PRIVATE, &yes, 1}, {CKA_SIGN, &yes, 1}};
    CK_BYTE made = CK_FALSE;
    ASSERT_EQ(generate(pub, 2, priv, 3, &made), CKR_OK);
    // The card pulled between C_SignInit and C_Sign.
    desk.status = SC_E_NO_SMARTCARD;
    // From here the desk reports no card, although the login and the key were good a moment ago;
    // both calls must give CKR_DEVICE_REMOVED rather than a key or login error.
    const Bytes input = digestInfo("x");
    CK_ULONG length = 128;
    Bytes signature(length);
    EXPECT_EQ(token->Sign(CKM_RSA_PKCS, kPrivate, input.data(), input.size(), signature.data(), &length),
              CKR_DEVICE_REMOVED);
    EXPECT_EQ(token->GenerateRandom(bytes.data(), bytes.size()), CKR_DEVICE_REMOVED);
}

}  // namespace

namespace {

// An application in DF 3F00 5015 of the IAS-ECC model with its user PIN 81.
class IasTokenCrypto : public TokenCard {
protected:
    void SetUp() override
    {
        using pkcs15test::odfRecord;
        // The PIN is set under reference 81, the same one the PIN record in file 4401 names; if
        // the two differed, a login would address a PIN the model does not have.
        installed.model.setPin(0x81, Bytes(kUserPin, kUserPin + 4), 3);
        // The directory is added first, since the files after it name 5015 as their parent.
        installed.model.addFile(0x3F00, 0x5015, true);
        // The object directory points to file 4401 by its full path, so this text and the
        // identifier of the file added below must change together.
        installed.model.addFile(0x5015, 0x5031, false, odfRecord("authObjects", "3f0050154401"));
        installed.model.addFile(0x5015, 0x5032, false, pkcs15test::tokenInfo());
        installed.model.addFile(
            0x5015, 0x4401, false,
            pkcs15test::pinRecord("PIN", "01", {{"pinFlags", {"initialized", "local"}}, {"pinReference", 0x81}}));
        insert(installed.model);
        const std::uint16_t appPath[] = {0x3F00, 0x5015};
        // An ASSERT that fails in SetUp keeps the test body from running, so tests never start on
        // a half-built application.
        ASSERT_TRUE(dir.setPkcs15(appPath, 2, "IAS"));
        application = std::make_unique<SCPkcs15App>(card, &dir);
        ASSERT_EQ(application->Refresh(true), SC_OK);
        application->SetStateBits(SC_PKCS15_APP_MODIFIABLE);
        // The desk gets a bare pointer; `application` stays the owner and must live as long as the
        // desk may use it.
        desk.application = application.get();
        ASSERT_EQ(token->CheckPresence(), CKR_OK);
    }
    iastest::InstalledCard installed;
};

TEST_F(IasTokenCrypto, EcdsaSignsTheInputCutToTheKeySize)
{
    // The personalisation agent's PIN reference exists on IAS-ECC cards only.
    CPkcs11Object *agent = token->GetPinObject(CKU_KALVEX_PERSONALIZATION_AGENT);
    EXPECT_EQ(agent, Pkcs15PinReference(P15_AGENT_PIN));
    EXPECT_EQ(token->GetUserTypeOfPin(agent), CKU_KALVEX_PERSONALIZATION_AGENT);
    // A text with '=' before its last character and one of white space alone are refused for their
    // form, as CKR_PIN_INVALID and not as a wrong PIN.
    EXPECT_EQ(token->Login(handleOf(agent), tokentest::utf8("AAECAwQFBgcICQoLDA0ODw=A"), 24), CKR_PIN_INVALID);
    EXPECT_EQ(token->Login(handleOf(agent), tokentest::utf8(" \n"), 2), CKR_PIN_INVALID);

    ASSERT_EQ(login(CKU_USER, kUserPin), CKR_OK);
    CK_BBOOL yes = CK_TRUE;
    CK_BYTE p256[] = {0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07};
    CK_KEY_TYPE ec = CKK_EC;
    CK_ATTRIBUTE pub[] = {{CKA_TOKEN, &yes, 1}, {CKA_KEY_TYPE, &ec, sizeof ec}, {CKA_EC_PARAMS, p256, sizeof p256},
                          {CKA_VERIFY, &yes, 1}};
    CK_ATTRIBUTE priv[] = {{CKA_TOKEN, &yes, 1}, {CKA_KEY_TYPE, &ec, sizeof ec}, {CKA_PRIVATE, &yes, 1},
                           {CKA_SIGN, &yes, 1}};
    CK_BYTE made = CK_TRUE;
    ASSERT_EQ(token->GenerateKeyPair(CKM_EC_KEY_PAIR_GEN, pub, 4, priv, 4, 601, 602, &made), CKR_OK);
    ASSERT_EQ(made, CK_TRUE);
    CK_ATTRIBUTE point{CKA_EC_POINT, nullptr, 0};
    ASSERT_EQ(token->GetAttributeValue(601, &point, 1), CKR_OK);
    Bytes octets(point.ulValueLen);
    point.pValue = octets.data();
    ASSERT_EQ(token->GetAttributeValue(601, &point, 1), CKR_OK);
    // Tag and length take 2 octets, the point 65: a leading 04 and two coordinates of 32.
    ASSERT_EQ(octets.size(), 67u);  // OCTET STRING of the uncompressed point
    // The fixed head of a P-256 public key in X.509 form, 26 octets. With the 65 of the point,
    // taken without its OCTET STRING head, it makes 91: 2 for the outer head and the 0x59 = 89
    // that it announces.
    Bytes spki = orvalis::test::fromHex("3059301306072a8648ce3d020106082a8648ce3d030107034200");
    spki.insert(spki.end(), octets.begin() + 2, octets.end());
    // d2i_PUBKEY moves the pointer it is given past what it read, so it gets a separate one.
    const unsigned char *at = spki.data();
    EVP_PKEY *key = d2i_PUBKEY(nullptr, &at, static_cast<long>(spki.size()));
    ASSERT_NE(key, nullptr);

    // 48 octets for a 32-octet key size, so 16 must be dropped. The values 1, 8, 15 and so on do
    // not repeat, so a cut at the wrong end would give another number and fail verification.
    Bytes input(48);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(i * 7 + 1);
    Bytes signature(144);
    CK_ULONG length = signature.size();
    ASSERT_EQ(token->Sign(CKM_ECDSA, 602, input.data(), input.size(), signature.data(), &length), CKR_OK);
    ASSERT_EQ(length, 64u);
    // The token returns r and s as 32 octets each, one after the other, while libcrypto verifies a
    // DER signature, so the form is changed first.
    const Bytes der = iastest::derSignature(Bytes(signature.begin(), signature.begin() + 64));
    EVP_PKEY_CTX *verify = EVP_PKEY_CTX_new(key, nullptr);
    ASSERT_EQ(EVP_PKEY_verify_init(verify), 1);
    // With no digest set, libcrypto takes the data as the hash itself; passing only the first 32
    // octets proves which part of the input the card signed.
    EXPECT_EQ(EVP_PKEY_verify(verify, der.data(), der.size(), input.data(), 32), 1);
    EVP_PKEY_CTX_free(verify);
    EVP_PKEY_free(key);
}

TEST_F(IasTokenCrypto, CipherTextsNotBelowTheModulusNeverReachTheCard)
{
    ASSERT_EQ(login(CKU_USER, kUserPin), CKR_OK);
    CK_BBOOL yes = CK_TRUE;
    CK_ULONG bits = 2048;
    CK_ATTRIBUTE pub[] = {{CKA_TOKEN, &yes, 1}, {CKA_MODULUS_BITS, &bits, sizeof bits}};
    CK_ATTRIBUTE priv[] = {{CKA_TOKEN, &yes, 1}, {CKA_PRIVATE, &yes, 1}, {CKA_DECRYPT, &yes, 1}};
    CK_BYTE made = CK_TRUE;
    ASSERT_EQ(token->GenerateKeyPair(CKM_RSA_PKCS_KEY_PAIR_GEN, pub, 2, priv, 3, 611, 612, &made), CKR_OK);
    // The length first, then the value, as above; the modulus must be 256 octets for the 2048 bits
    // asked.
    CK_ATTRIBUTE a{CKA_MODULUS, nullptr, 0};
    ASSERT_EQ(token->GetAttributeValue(612, &a, 1), CKR_OK);
    Bytes modulus(a.ulValueLen);
    a.pValue = modulus.data();
    ASSERT_EQ(token->GetAttributeValue(612, &a, 1), CKR_OK);
    ASSERT_EQ(modulus.size(), 256u);
    // The card has no raw RSA.
    ciphertexttest::expectRefusedBeforeTheCard(*token, 612, modulus, {CKM_RSA_PKCS},
                                               [this] { return ciphertexttest::decipherCommands(installed.model); });
    // What libcrypto encrypts still decrypts.
    EVP_PKEY *key = publicKey(modulus, Bytes{0x01, 0x00, 0x01});
    ASSERT_NE(key, nullptr);
    const std::string secret = "klucz sesji";
    const Bytes cipher = encryptPkcs1(key, secret);
    EVP_PKEY_free(key);
    ASSERT_EQ(cipher.size(), 256u);
    Bytes plain(256);
    CK_ULONG length = plain.size();
    ASSERT_EQ(token->Decrypt(CKM_RSA_PKCS, 612, cipher.data(), cipher.size(), plain.data(), &length), CKR_OK);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(length)), secret);
}

}  // namespace
