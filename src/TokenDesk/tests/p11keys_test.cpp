// Key generation and import templates on softhsm2, read back by
// pkcs11-tool and PyKCS11 in processes of their own; signatures made on the
// token and checked by openssl pkeyutl.

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desk_token.h"
#include "testsupport/dsa_oracle.h"
#include "testsupport/ec_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/rsa_oracle.h"

namespace {

using namespace desktest;
using namespace tokendesk;
using orvalis::test::Bytes;
using orvalis::test::runCommand;
using orvalis::test::Shim;

// Creates RSA, EC, DSA and DH keys through the device on a token, either generated there or
// imported from numbers made by OpenSSL, and checks them without relying on the device's own
// answers alone. Each test opens a slot and keeps its index for the later calls. Key numbers
// travel as big-endian byte strings, and objects are found again by label. To check a signature, a
// test first writes the public key file, then calls the verifier, which reads that file together
// with the digest and signature it writes itself.
const Bytes kP256{0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};

// The lines PyKCS11 prints for the labels, sorted.
std::vector<std::string> pykcs11(const std::vector<std::string> &labels) {
    // The reader runs as another application, so it sees token objects only. Session objects
    // belong to the process that made them and never show up in these lines.
    std::vector<std::string> argv{"/usr/bin/python3", PYKCS11_READER, kSoftHsmModule, "desk", kPin};
    argv.insert(argv.end(), labels.begin(), labels.end());
    const auto r = runCommand(argv);
    EXPECT_TRUE(r.ok()) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The order in which a token returns its objects is not a promise, so sorting makes the
    // comparison depend on content only.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Reads one number of a key by its OpenSSL parameter name as big-endian bytes. There is no
// padding: a value whose top byte happens to be zero comes out one byte shorter, so callers must
// take sizes from the result.
Bytes bignum(const EVP_PKEY *key, const char *name) {
    BIGNUM *value = nullptr;
    // With a null pointer passed in, OpenSSL allocates the number, which is why it is freed below.
    EXPECT_EQ(EVP_PKEY_get_bn_param(key, name, &value), 1) << name;
    Bytes out(static_cast<std::size_t>(BN_num_bytes(value)));
    BN_bn2bin(value, out.data());
    BN_free(value);
    return out;
}

// Runs parameter generation and, unless only the parameters are wanted, a second stage that makes
// a key from them. The caller owns the returned object and has to free it.
EVP_PKEY *generated(const char *algorithm, const std::vector<std::pair<const char *, const char *>> &options,
                    bool parametersOnly) {
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, algorithm, nullptr);
    EVP_PKEY *params = nullptr, *key = nullptr;
    EXPECT_EQ(EVP_PKEY_paramgen_init(ctx), 1);
    // A control string call reports failure as zero or as a negative number, so the check is for a
    // positive value, not for non-zero.
    for (const auto &[name, value] : options) EXPECT_GT(EVP_PKEY_CTX_ctrl_str(ctx, name, value), 0) << name;
    EXPECT_EQ(EVP_PKEY_paramgen(ctx, &params), 1);
    EVP_PKEY_CTX_free(ctx);
    if (parametersOnly) return params;
    // The second context is built on the parameters, so the new key shares their p, q and g.
    ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, params, nullptr);
    EXPECT_EQ(EVP_PKEY_keygen_init(ctx), 1);
    EXPECT_EQ(EVP_PKEY_keygen(ctx, &key), 1);
    EVP_PKEY_CTX_free(ctx);
    // The key keeps its own hold on the domain parameters, so the parameter object can go as soon
    // as generation is done.
    EVP_PKEY_free(params);
    return key;
}

// Writes the public half in the SubjectPublicKeyInfo form that pkeyutl reads with -pubin and
// -keyform DER. The ASSERT leaves only this helper; the calling test runs on and then fails at the
// verification.
void writePublicDer(const EVP_PKEY *key, const std::filesystem::path &file) {
    unsigned char *der = nullptr;
    // A null output pointer makes OpenSSL allocate the buffer, so it must be released with
    // OPENSSL_free.
    const int length = i2d_PUBKEY(const_cast<EVP_PKEY *>(key), &der);
    ASSERT_GT(length, 0);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<char *>(der), length);
    OPENSSL_free(der);
}

void writeBytes(const std::filesystem::path &file, const Bytes &data) {
    // The stream is a temporary that closes at the end of the statement, so the data is on disk
    // before another process opens the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(data.data()),
                                                static_cast<std::streamsize>(data.size()));
}

// Hashes on the host, independently of the token. It serves both as the input for mechanisms that
// sign a ready digest and as the expected digest for those that hash by themselves.
Bytes sha256(const std::string &data) {
    Bytes out(32);
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_sha256(), nullptr);
    return out;
}

// Adds to the base fixture a temporary directory through which the tests hand files to openssl.
// Every test gets its own fixture object, so files of one test are not seen by another.
class DeskKeysTest : public DeskTest {
protected:
    // openssl pkeyutl -verify of `signature` over `digest` with the public key file.
    orvalis::test::CommandResult verify(const Bytes &digest, const Bytes &signature,
                                        std::vector<std::string> options = {}) const {
        // Both files are overwritten on each call, so one test can verify several signatures in
        // turn. The public key file is not written here and must already hold the matching key.
        writeBytes(dir.file("digest"), digest);
        writeBytes(dir.file("sig"), signature);
        std::vector<std::string> argv{"openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey",
                                      dir.file("pub.der").string(), "-in", dir.file("digest").string(), "-sigfile",
                                      dir.file("sig").string()};
        argv.insert(argv.end(), options.begin(), options.end());
        // The result is returned without an expectation, because one caller wants the verification
        // to fail.
        return runCommand(argv);
    }
    orvalis::test::TempDir dir;
};

// Makes five pairs with different flags and reads them back by label. The handle variables are
// reused from pair to pair, so after each call they name only the newest one.
TEST_F(DeskKeysTest, GeneratedPairsCarryTheirTemplates) {
    const int slot = open();
    ASSERT_GE(slot, 0);
    // The public exponent is big-endian: 01 00 01 is 65537.
    const Bytes exponent{0x01, 0x00, 0x01};
    const Bytes id{0x11};
    CK_OBJECT_HANDLE privateKey = 0, publicKey = 0;
    // The two booleans after the exponent are swapped in the next call. The lines read back show
    // the effect: sign=1 decrypt=0 for this pair, sign=0 decrypt=1 for the session one.
    ASSERT_EQ(device.GenerateRsaKeyPair(slot, 2048, view(exponent), true, false, "gen-rsa", view(id), {}, 1, 1,
                                        &privateKey, &publicKey),
              E_P11D_OK);
    // A session public key beside a token private key.
    CK_OBJECT_HANDLE sessionPrivate = 0, sessionPublic = 0;
    ASSERT_EQ(device.GenerateRsaKeyPair(slot, 1024, view(exponent), false, true, "gen-rsa-session", {}, {}, 0, 0,
                                        &sessionPrivate, &sessionPublic),
              E_P11D_OK);
    std::vector<std::uint8_t> value;
    // This has to be asked through the device's own session, since a session object cannot be seen
    // from the other processes.
    ASSERT_EQ(device.GetAttribute(slot, sessionPublic, CKA_TOKEN, value), E_P11D_OK);
    EXPECT_EQ(value, std::vector<std::uint8_t>{CK_FALSE});
    ASSERT_EQ(device.GetAttribute(slot, sessionPublic, CKA_MODULUS_BITS, value), E_P11D_OK);
    CK_ULONG bits = 0;
    // A CK_ULONG attribute arrives as raw bytes in the host's width and byte order, so it is
    // converted before it is compared.
    ASSERT_TRUE(UlongFromAttributeValue(value.data(), value.size(), bits));
    EXPECT_EQ(bits, 1024u);

    // The 0 after the curve turns signing off and shows up as sign=0 and verify=0. The DH call
    // below passes -1 in that place, which leaves the attribute out and gives the module's sign=1
    // and verify=1.
    ASSERT_EQ(device.GenerateEcKeyPair(slot, view(kP256), 0, "gen-ec", {}, {}, 1, -1, &privateKey, &publicKey),
              E_P11D_OK);
    // Only p, q and g are needed, since the token makes the key itself; the last argument stops
    // before a key is generated.
    EVP_PKEY *dsaParams = generated("DSA", {{"dsa_paramgen_bits", "1024"}}, true);
    const Bytes p = bignum(dsaParams, OSSL_PKEY_PARAM_FFC_P), q = bignum(dsaParams, OSSL_PKEY_PARAM_FFC_Q),
                g = bignum(dsaParams, OSSL_PKEY_PARAM_FFC_G);
    EVP_PKEY_free(dsaParams);
    ASSERT_EQ(device.GenerateDsaKeyPair(slot, view(p), view(q), view(g), 1, "gen-dsa", {}, {}, 1, 1, &privateKey,
                                        &publicKey),
              E_P11D_OK);
    // A named group fixes the prime and the base, so no prime search is needed here.
    EVP_PKEY *dhParams = generated("DH", {{"group", "ffdhe2048"}}, true);
    const Bytes dhPrime = bignum(dhParams, OSSL_PKEY_PARAM_FFC_P), dhBase = bignum(dhParams, OSSL_PKEY_PARAM_FFC_G);
    EVP_PKEY_free(dhParams);
    ASSERT_EQ(device.GenerateDhKeyPair(slot, view(dhPrime), view(dhBase), -1, "gen-dh", {}, {}, 1, 1, &privateKey,
                                       &publicKey),
              E_P11D_OK);

    // Nine lines for five pairs, because the public half of gen-rsa-session is a session object.
    // The list must stay in byte order to match the sorted output: "gen-rsa private" comes before
    // "gen-rsa-session" since a space (0x20) sorts before a hyphen (0x2D).
    const std::vector<std::string> expected{
        // Left out, the module's defaults apply (softhsm2: every usage TRUE).
        "gen-dh private dh token=1 private=1 modifiable=1 sensitive=1 extractable=0 sign=1 decrypt=1",
        "gen-dh public dh token=1 private=0 modifiable=1 verify=1",
        "gen-dsa private dsa token=1 private=1 modifiable=1 sensitive=1 extractable=0 sign=1 decrypt=1",
        "gen-dsa public dsa token=1 private=0 modifiable=1 verify=1",
        "gen-ec private ec token=1 private=1 modifiable=1 sensitive=1 extractable=0 sign=0 decrypt=1",
        "gen-ec public ec token=1 private=0 modifiable=1 verify=0",
        "gen-rsa private rsa token=1 private=1 modifiable=1 sensitive=1 extractable=0 sign=1 decrypt=0",
        "gen-rsa public rsa token=1 private=0 modifiable=1 verify=1",
        "gen-rsa-session private rsa token=1 private=1 modifiable=0 sensitive=1 extractable=0 sign=0 decrypt=1",
    };
    EXPECT_EQ(pykcs11({"gen-rsa", "gen-rsa-session", "gen-ec", "gen-dsa", "gen-dh"}), expected);

    const auto listed = deskTool({"--list-objects"});
    ASSERT_TRUE(listed.ok()) << listed.err;
    // Several strings span line breaks on purpose: they tie the size, the ID and the usage to the
    // label of the same object. The ID byte 0x11 is printed in hex as 11.
    for (const char *line : {"Public Key Object; RSA 2048 bits\n  label:      gen-rsa\n  ID:         11",
                             "label:      gen-rsa\n  ID:         11\n  Usage:      sign, unwrap",
                             "Public Key Object; EC  EC_POINT 256 bits", "EC_PARAMS:  06082a8648ce3d030107",
                             "label:      gen-dsa", "label:      gen-dh"})
        EXPECT_NE(listed.out.find(line), std::string::npos) << line << "\n" << listed.out;
    // The session public key is not on the token.
    const std::size_t first = listed.out.find("label:      gen-rsa-session");
    // The search restarts one character past the first hit, so a second object with this label
    // would be found.
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(listed.out.find("label:      gen-rsa-session", first + 1), std::string::npos);
}

// An imported RSA key (modulus with a leading zero byte) signs in two calls
// (a length query, then one byte short, then the whole buffer) without a
// second C_SignInit; openssl verifies the signature.
TEST_F(DeskKeysTest, ImportedRsaKeySignsInTwoCalls) {
    const int slot = open();
    ASSERT_GE(slot, 0);
    const auto peer = orvalis::test::RsaPeer::generate(2048);
    const auto parts = peer.parts();
    Bytes modulus = parts.n;
    // A 2048-bit modulus has 256 bytes; with the zero in front 257 are passed in, as happens with
    // numbers taken from a signed DER integer.
    modulus.insert(modulus.begin(), 0x00);
    const Bytes id{0x21};
    CK_OBJECT_HANDLE key = 0, publicKey = 0;
    ASSERT_EQ(device.CreateRsaPrivateKey(slot, view(modulus), view(parts.e), view(parts.d), view(parts.p),
                                         view(parts.q), view(parts.dp), view(parts.dq), view(parts.qinv), 1, 0,
                                         "imp-rsa", view(id), {}, 1, 0, &key),
              E_P11D_OK);
    ASSERT_EQ(device.CreateRsaPublicKey(slot, view(modulus), view(parts.e), "imp-rsa", view(id), {}, 0, 1, &publicKey),
              E_P11D_OK);
    std::vector<std::uint8_t> stored;
    ASSERT_EQ(device.GetAttribute(slot, publicKey, CKA_MODULUS, stored), E_P11D_OK);
    // The attribute reads back as the 256 bytes without the added zero.
    EXPECT_EQ(stored, parts.n);
    EXPECT_EQ(pykcs11({"imp-rsa"}),
              (std::vector<std::string>{
                  "imp-rsa private rsa token=1 private=1 modifiable=0 sensitive=1 extractable=0 sign=1 decrypt=0",
                  "imp-rsa public rsa token=1 private=0 modifiable=1 verify=1"}));

    // The text has letters outside ASCII, so its size counts bytes and not characters. The token
    // and the host hash take the same bytes from this one string.
    const std::string data = "Zażółć gęślą jaźń";
    // This mechanism hashes on the token, so the whole text is passed in and not its digest.
    CK_MECHANISM mechanism{CKM_SHA256_RSA_PKCS, nullptr, 0};
    CK_ULONG length = 0;
    // A null buffer only asks for the length, here 2048 / 8 = 256, and leaves the signing
    // operation active on the token.
    ASSERT_EQ(device.Sign(slot, key, &mechanism, bytes(data), data.size(), nullptr, &length), E_P11D_OK);
    EXPECT_EQ(length, 256u);
    EXPECT_EQ(device.GetActiveOperationKey(), key);
    Bytes signature(length);
    // A separate variable carries the short size of 255, so the length for the final call stays
    // 256 whatever the refused call writes back.
    CK_ULONG shorter = length - 1;
    EXPECT_EQ(device.Sign(slot, key, &mechanism, bytes(data), data.size(), signature.data(), &shorter), E_P11D_PKCS);
    EXPECT_EQ(device.GetLastRv(), CKR_BUFFER_TOO_SMALL);
    // Under PKCS#11 a buffer that is too small does not end the operation, so the device must
    // still remember the key. Starting the operation again at this point would be answered with an
    // error.
    EXPECT_EQ(device.GetActiveOperationKey(), key);
    ASSERT_EQ(device.Sign(slot, key, &mechanism, bytes(data), data.size(), signature.data(), &length), E_P11D_OK);
    // A delivered signature ends the operation, and 0 stands for no active key.
    EXPECT_EQ(device.GetActiveOperationKey(), 0u);

    writePublicDer(static_cast<EVP_PKEY *>(peer.pkey()), dir.file("pub.der"));
    // The PKCS#1 signature covers the hash algorithm as well as the digest, so pkeyutl must be
    // told which hash was used.
    const auto checked = verify(sha256(data), signature, {"-pkeyopt", "digest:sha256"});
    EXPECT_TRUE(checked.ok()) << checked.out << checked.err;
    // One flipped bit must make the check fail, which shows that the success above came from the
    // signature itself.
    signature[10] ^= 1;
    EXPECT_FALSE(verify(sha256(data), signature, {"-pkeyopt", "digest:sha256"}).ok());
}

// Both algorithms give a plain signature, r followed by s in equal halves, while openssl expects a
// DER sequence, hence the conversion before each check.
TEST_F(DeskKeysTest, ImportedEcAndDsaKeysSign) {
    const int slot = open();
    ASSERT_GE(slot, 0);
    const auto ec = orvalis::test::ecGenerate("P-256");
    const Bytes point = orvalis::test::ecPublicPoint(ec);
    // The public point is passed as a DER octet string: tag 04, one length byte, then the point.
    // An uncompressed P-256 point has 65 bytes and so starts with 04 41. The single length byte
    // holds only up to 127 bytes; a larger point would need the long form.
    Bytes pointDer{0x04, static_cast<std::uint8_t>(point.size())};
    pointDer.insert(pointDer.end(), point.begin(), point.end());
    CK_OBJECT_HANDLE key = 0, publicKey = 0;
    ASSERT_EQ(device.CreateEcPrivateKey(slot, view(orvalis::test::ecPrivateScalar(ec)), view(kP256), 1, "imp-ec", {},
                                        {}, 1, 1, &key),
              E_P11D_OK);
    ASSERT_EQ(device.CreateEcPublicKey(slot, view(pointDer), view(kP256), 1, "imp-ec", {}, {}, 0, 1, &publicKey),
              E_P11D_OK);
    const Bytes digest = sha256("dane do podpisu");
    // CKM_ECDSA signs the bytes it is given without hashing them, so the digest is made beforehand
    // and no digest option goes to openssl.
    CK_MECHANISM ecdsa{CKM_ECDSA, nullptr, 0};
    // r and s take 32 bytes each on this curve.
    Bytes signature(64);
    CK_ULONG length = signature.size();
    ASSERT_EQ(device.Sign(slot, key, &ecdsa, digest.data(), digest.size(), signature.data(), &length), E_P11D_OK);
    ASSERT_EQ(length, 64u);
    writePublicDer(ec.get(), dir.file("pub.der"));
    auto checked = verify(digest, orvalis::test::derOfPlainSignature(signature));
    EXPECT_TRUE(checked.ok()) << checked.out << checked.err;

    // The whole key is wanted this time, because x and y are imported along with the parameters.
    EVP_PKEY *dsa = generated("DSA", {{"dsa_paramgen_bits", "1024"}}, false);
    const Bytes p = bignum(dsa, OSSL_PKEY_PARAM_FFC_P), q = bignum(dsa, OSSL_PKEY_PARAM_FFC_Q),
                g = bignum(dsa, OSSL_PKEY_PARAM_FFC_G), x = bignum(dsa, OSSL_PKEY_PARAM_PRIV_KEY),
                y = bignum(dsa, OSSL_PKEY_PARAM_PUB_KEY);
    ASSERT_EQ(device.CreateDsaPrivateKey(slot, view(x), view(p), view(q), view(g), 1, "imp-dsa", {}, {}, 1, 1, &key),
              E_P11D_OK);
    ASSERT_EQ(device.CreateDsaPublicKey(slot, view(y), view(p), view(q), view(g), 1, "imp-dsa", {}, {}, 0, 1,
                                        &publicKey),
              E_P11D_OK);
    // The digest is cut to the length of q: with a q of 20 bytes the first 20 of the 32 would be
    // signed. This relies on q being no longer than the digest. The same shortened bytes go to the
    // verifier.
    const Bytes shortDigest(digest.begin(), digest.begin() + static_cast<std::ptrdiff_t>(q.size()));
    CK_MECHANISM dsaMechanism{CKM_DSA, nullptr, 0};
    signature.assign(2 * q.size(), 0);
    // The previous call left the ECDSA length in this variable, so it is set again to the size of
    // the new buffer.
    length = signature.size();
    ASSERT_EQ(device.Sign(slot, key, &dsaMechanism, shortDigest.data(), shortDigest.size(), signature.data(), &length),
              E_P11D_OK);
    // Replaces the EC key in the same file, so the ECDSA check has to be finished before this
    // point.
    writePublicDer(dsa, dir.file("pub.der"));
    checked = verify(shortDigest, orvalis::test::derOfPlainSignature(signature));
    EXPECT_TRUE(checked.ok()) << checked.out << checked.err;
    EVP_PKEY_free(dsa);

    EXPECT_EQ(pykcs11({"imp-ec", "imp-dsa"}),
              (std::vector<std::string>{
                  "imp-dsa private dsa token=1 private=1 modifiable=1 sensitive=0 extractable=0 sign=1 decrypt=1",
                  "imp-dsa public dsa token=1 private=0 modifiable=1 verify=1",
                  "imp-ec private ec token=1 private=1 modifiable=1 sensitive=0 extractable=0 sign=1 decrypt=1",
                  "imp-ec public ec token=1 private=0 modifiable=1 verify=1"}));
}

// The context-specific login: a module answering that no operation needs
// it still signs; a wrong PIN ends the operation.
TEST_F(DeskKeysTest, ContextSpecificLogin) {
    Shim shim;
    const int slot = open(P11SHIM_MODULE);
    ASSERT_GE(slot, 0);
    const auto peer = orvalis::test::RsaPeer::generate(1024);
    const auto parts = peer.parts();
    CK_OBJECT_HANDLE key = 0;
    ASSERT_EQ(device.CreateRsaPrivateKey(slot, view(parts.n), view(parts.e), view(parts.d), view(parts.p),
                                         view(parts.q), view(parts.dp), view(parts.dq), view(parts.qinv), 1, -1,
                                         "ctx-rsa", {}, {}, 0, 1, &key),
              E_P11D_OK);
    const std::string data = "kontekst";
    // Despite its name this holds the text itself; the mechanism does the hashing, and the check
    // below hashes the text on the host.
    const Bytes digest(data.begin(), data.end());
    CK_MECHANISM mechanism{CKM_SHA256_RSA_PKCS, nullptr, 0};
    // 1024 / 8 = 128 bytes.
    Bytes signature(128);
    CK_ULONG length = signature.size();

    shim.set("context_login_rv", CKR_PIN_INCORRECT);
    // The PIN and its length at the end ask for a login between the start of the operation and the
    // signature itself.
    EXPECT_EQ(device.Sign(slot, key, &mechanism, digest.data(), digest.size(), signature.data(), &length,
                          bytes("0000"), 4),
              E_P11D_PKCS);
    EXPECT_EQ(device.GetLastRv(), CKR_PIN_INCORRECT);
    EXPECT_EQ(device.GetActiveOperationKey(), 0u);

    shim.set("context_login_rv", CKR_OPERATION_NOT_INITIALIZED);
    // Set again because the length is both input and output, and the failed call may have changed
    // it.
    length = signature.size();
    ASSERT_EQ(device.Sign(slot, key, &mechanism, digest.data(), digest.size(), signature.data(), &length,
                          bytes(kPin), 4),
              E_P11D_OK);
    EXPECT_EQ(device.GetActiveOperationKey(), 0u);
    writePublicDer(static_cast<EVP_PKEY *>(peer.pkey()), dir.file("pub.der"));
    const auto checked = verify(sha256("kontekst"), signature, {"-pkeyopt", "digest:sha256"});
    EXPECT_TRUE(checked.ok()) << checked.out << checked.err;

    // A signature longer than the buffer is refused as a failure.
    shim.reset();
    Bytes small(16);
    length = small.size();
    // No PIN is passed here, so the login step plays no part.
    EXPECT_EQ(device.Sign(slot, key, &mechanism, digest.data(), digest.size(), small.data(), &length), E_P11D_PKCS);
    EXPECT_EQ(device.GetLastRv(), CKR_BUFFER_TOO_SMALL);
    // The refused call still reports the size needed: 16 goes in and 128 comes out.
    EXPECT_EQ(length, 128u);
}

}  // namespace
