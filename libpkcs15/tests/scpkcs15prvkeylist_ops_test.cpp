// The private key list's key operations: RSA signatures and decryptions
// that the card marks unreliable are checked with the public key and
// repeated as userConsent allows; software keys held in the record; ECDSA
// and key agreement on the IAS-ECC card model.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "libpkcs15/scpkcs15eckeyobject.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/tests/ias_sdo_support.h"
#include "pkcs15_prkey_fixture.h"
#include "pkcs15_rsa_openssl.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;
using pkcs15test::OpensslRsa;
using pkcs15test::PrivateKeyFixture;

// Wraps a SHA-256 digest in its DigestInfo, the input that mode 2 signatures take. The buffer is
// cut to the length the encoder returns, 51 bytes for a 32-byte digest.
Bytes digestInfoOf(const Bytes &digest)
{
    Bytes info(64);
    info.resize(static_cast<std::size_t>(
        scDigestInfoEncode(SC_HASH_ALGO_SHA256, digest.data(), static_cast<int>(digest.size()), info.data(), 64)));
    return info;
}

// Tells from the card's log whether any file was read, which is how a fetch of the public key
// would show.
bool readFile(PrivateKeyFixture &k)
{
    const auto &log = k.card.card().log;
    return std::find(log.begin(), log.end(), "read") != log.end();
}

}  // namespace

// A 3072-bit key behind a reader that passes 256 bytes: every result is
// unreliable and goes through the check. The card spoils its first k
// results; userConsent decides how many card operations may follow.
TEST(PrivateKeyListOperations, UnreliableResultsAreCheckedAndRetried)
{
    const Bytes digest = orvalis::test::digest("SHA256", Bytes{'a', 'k', 't'});
    Bytes rawInput(384, 0x5A);
    // The block is as long as the modulus, 3072 / 8 = 384 bytes. The leading zero keeps its number
    // below the modulus, as a raw RSA operation requires.
    rawInput[0] = 0x00;
    // Consent works in opposite ways. Signing gets one try without it and up to five with it; raw
    // decryption gets up to five without it and one with it. With wrong = 4 the fifth result is
    // good and operations is 5; with wrong = 5 all five tries are used up and the call ends in
    // SC_E_CRYPT_ERROR. PKCS#1 decryption runs once whatever the card returns, since its random
    // padding is gone from the result and encrypting again would not give the same cipher text.
    const struct {
        const char *name;
        bool sign;
        int mode;
        int consent;  // 0: no userConsent in the record
        int wrong;
        int operations;
        ScStatus result;
    } rows[] = {
        {"sign, good at once", true, 2, 0, 0, 1, SC_OK},
        {"sign without consent: one try", true, 2, 0, 1, 1, SC_E_CRYPT_ERROR},
        {"sign with consent: second try good", true, 2, 1, 1, 2, SC_OK},
        {"sign with consent: fifth try good", true, 2, 1, 4, 5, SC_OK},
        {"sign with consent: five bad tries", true, 2, 1, 5, 5, SC_E_CRYPT_ERROR},
        {"raw sign with consent", true, 1, 1, 2, 3, SC_OK},
        {"raw sign without consent", true, 1, 0, 1, 1, SC_E_CRYPT_ERROR},
        {"raw decrypt, good at once", false, 1, 0, 0, 1, SC_OK},
        {"raw decrypt without consent: fifth try good", false, 1, 0, 4, 5, SC_OK},
        {"raw decrypt without consent: five bad tries", false, 1, 0, 5, 5, SC_E_CRYPT_ERROR},
        {"raw decrypt with consent: one try", false, 1, 1, 1, 1, SC_E_CRYPT_ERROR},
        {"PKCS#1 decrypt is taken unchecked", false, 2, 0, 1, 1, SC_OK},
        {"PKCS#1 decrypt with consent, unchecked", false, 2, 1, 3, 1, SC_OK},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        PrivateKeyFixture k(3072);
        // The check needs the public key. The next test shows what happens when there is none.
        k.addPublicKey();
        // With 0 the field is left out of the record altogether, which is not the same as storing
        // a zero.
        if (r.consent != 0)
            k.setConsent(r.consent);
        k.card.card().wrongResults = r.wrong;
        Bytes out(384);
        std::uint32_t length = 384;
        ScStatus rv;
        if (r.sign) {
            // Mode 2 gets the short DigestInfo and leaves the padding to the operation, while mode
            // 1 gets the complete 384-byte block.
            const Bytes input = r.mode == 2 ? digestInfoOf(digest) : rawInput;
            rv = k.list.SignRsa(k.record, r.mode, 0, input.data(), static_cast<std::uint32_t>(input.size()),
                                out.data(), &length);
            EXPECT_EQ(k.card.card().signatures(), r.operations);
        } else {
            OpensslRsa openssl(k.card.card().key.n, k.card.card().key.e);
            // Raw decryption needs no real cipher text, because any number below the modulus can
            // be decrypted and checked by encrypting it again.
            const Bytes input = r.mode == 2 ? openssl.encrypt(fromHex("00112233445566778899aabbccddeeff"))
                                            : rawInput;
            rv = k.list.DecryptRsa(k.record, r.mode, input.data(), static_cast<std::uint32_t>(input.size()),
                                   out.data(), &length);
            EXPECT_EQ(k.card.card().decipherments(), r.operations);
        }
        // Only the status and the number of operations are compared, not the output: in the PKCS#1
        // decrypt rows SC_OK comes with a spoiled result.
        EXPECT_EQ(rv, r.result);
    }
}

// A key whose results fit the reader: the card's signature is the result,
// the public key is not even looked at.
TEST(PrivateKeyListOperations, ReliableResultNeedsNoCheck)
{
    // 2048 bits make a 256-byte result, exactly what the reader passes. The one result is spoiled
    // on purpose: SC_OK after a single signature shows that nobody checked it.
    PrivateKeyFixture k(2048);
    k.card.card().wrongResults = 1;
    const Bytes info = digestInfoOf(Bytes(32, 0x77));
    Bytes out(256);
    std::uint32_t length = 256;
    EXPECT_EQ(k.list.SignRsa(k.record, 2, 0, info.data(), static_cast<std::uint32_t>(info.size()), out.data(),
                             &length),
              SC_OK);
    EXPECT_EQ(k.card.card().signatures(), 1);
    EXPECT_FALSE(readFile(k));
    // An unreliable result whose public key cannot be found ends with the fetch's answer.
    PrivateKeyFixture unknown(3072);
    // length carries the buffer size in and the result size out, so it has to be set again for the
    // larger key.
    length = 384;
    out.resize(384);
    // The card signs first and the public key is looked for afterwards, hence one signature in the
    // count although the call fails. A failed fetch is not followed by another try.
    EXPECT_EQ(unknown.list.SignRsa(unknown.record, 2, 0, info.data(), static_cast<std::uint32_t>(info.size()),
                                   out.data(), &length),
              SC_E_PKCS15_ATTR_NOT_FOUND);
    EXPECT_EQ(unknown.card.card().signatures(), 1);
}

// Keys held in the record sign and decrypt in software; records the
// operations cannot take are refused without touching the card.
TEST(PrivateKeyListOperations, SoftwareRecordsAndRefusals)
{
    // The fixture only lends the numbers of its key. The record under test holds them itself, so
    // the card must stay idle throughout.
    PrivateKeyFixture k(1024);
    const auto &parts = k.card.card().key;
    ASNobject *created = nullptr;
    ASSERT_EQ(k.list.NewRecord(&created, SC_PKCS15_CLASS_RSA_PRIVATE_KEY), SC_OK);
    auto *software = static_cast<ASNPkcs15PrivateKeyType *>(created);
    // The choice has to be made before the RSA value is asked for and filled.
    software->setValueChoice(1);
    ASNPkcs15RSAPrivateKeyObject *value = software->getRSAPrivateKeyObject();
    ASSERT_NE(value, nullptr);
    const auto len = [](const Bytes &b) { return static_cast<int>(b.size()); };
    // This time the primes and CRT values are given too, so the record holds a complete private
    // key.
    value->set(parts.n.data(), len(parts.n), parts.e.data(), len(parts.e), parts.d.data(), len(parts.d),
               parts.p.data(), len(parts.p), parts.q.data(), len(parts.q), parts.dp.data(), len(parts.dp),
               parts.dq.data(), len(parts.dq), parts.qinv.data(), len(parts.qinv));
    OpensslRsa openssl(parts.n, parts.e);
    const Bytes digest = openssl.digest("sha256", "umowa");
    Bytes signature(128);
    std::uint32_t length = 128;
    // Mode 258 is 256 + 2. Unlike the mode 2 calls above, it is given the bare 32-byte digest and
    // the hash algorithm, and openssl accepts the signature as one over a SHA-256 DigestInfo, so
    // the wrapping is done inside the call.
    ASSERT_EQ(k.list.SignRsa(software, 258, SC_HASH_ALGO_SHA256, digest.data(), 32, signature.data(), &length),
              SC_OK);
    EXPECT_TRUE(openssl.verifies(digest, signature, {"digest:sha256"}));
    const Bytes secret = fromHex("0102030405060708");
    const Bytes cipher = openssl.encrypt(secret);
    Bytes plain(128);
    // Goes in as the buffer size of 128 and comes back as 8, the length of the secret once the
    // padding is removed.
    length = 128;
    ASSERT_EQ(k.list.DecryptRsa(software, 2, cipher.data(), 128, plain.data(), &length), SC_OK);
    plain.resize(length);
    EXPECT_EQ(plain, secret);
    // Each operation checks the record's key type: an RSA record cannot sign with EC, and the EC
    // record below can neither sign nor decrypt with RSA.
    EXPECT_EQ(k.list.SignEc(software, 0, digest.data(), 32, signature.data(), &length), SC_E_PKCS15_KEY_UNSUPPORTED);

    ASSERT_EQ(k.list.NewRecord(&created, SC_PKCS15_CLASS_EC_PRIVATE_KEY), SC_OK);
    EXPECT_EQ(k.list.SignRsa(created, 2, 0, digest.data(), 32, signature.data(), &length),
              SC_E_PKCS15_KEY_UNSUPPORTED);
    EXPECT_EQ(k.list.DecryptRsa(created, 2, cipher.data(), 128, plain.data(), &length), SC_E_PKCS15_KEY_UNSUPPORTED);
    // The record is a proper one but belongs to another list, so all four operations refuse it as
    // a handle.
    PrivateKeyFixture other(1024);
    EXPECT_EQ(k.list.SignRsa(other.record, 2, 0, digest.data(), 32, signature.data(), &length),
              SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_EQ(k.list.DecryptRsa(other.record, 2, cipher.data(), 128, plain.data(), &length),
              SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_EQ(k.list.SignEc(other.record, 0, digest.data(), 32, signature.data(), &length),
              SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_EQ(k.list.DeriveEc(other.record, digest.data(), 32, signature.data(), &length),
              SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_TRUE(k.card.card().operations.empty());
}

// An EC key of the IAS-ECC card model through the list: the signature
// verifies with openssl, the agreed secret equals openssl's derivation.
TEST(PrivateKeyListOperations, EcdsaAndKeyAgreementOnIasEcc)
{
    iastest::IasCardTest test;
    SCCardProfile rules;
    // This curve has to be the one of the peer key made further down, P-256, or no common secret
    // could be derived.
    const Bytes oid = fromHex("2a8648ce3d030107");
    ASSERT_EQ(test.card().GenerateEcKeyPair(0x05, 256, 0, &rules, 0x01, oid.data(), 8), SC_OK);
    // The public key is exported to file 5F20 and read back from there, so openssl works with what
    // the card itself gives out.
    const std::uint16_t exported[2] = {0x3F00, 0x5F20};
    ASSERT_EQ(test.card().ExportEcPublicKey(0x05, exported, 2, &rules, 0, oid.data(), 8), SC_OK);
    Bytes spki(256);
    const ScStatus read = test.card().ReadFileById(0x5F20, spki.data(), 256, nullptr);
    // A positive answer is the number of bytes read, which then trims the buffer. It must be
    // checked before the cast to an unsigned size.
    ASSERT_GT(read, 0);
    spki.resize(static_cast<std::size_t>(read));
    orvalis::test::TempDir dir;
    orvalis::test::writeFile(dir.file("card.der"), spki);

    SCPkcs15PrivateKeyList list(&test.card(), SC_PKCS15_CLASS_BASE_PRIVATE_KEY);
    list.SetPath(pkcs15test::pathOfIds({0x3F00, 0x4402}), 0, 0);
    ASNobject *created = nullptr;
    ASSERT_EQ(list.NewRecord(&created, SC_PKCS15_CLASS_EC_PRIVATE_KEY), SC_OK);
    auto *record = static_cast<ASNPkcs15PrivateKeyType *>(created);
    record->setValueChoice(0);
    // The key's own path differs from the list's directory 4402, so the record has to name it.
    // Choice 0 above selects this path form of the value.
    const std::uint16_t keyPath[] = {0x3F00, 0x4405};
    ASSERT_TRUE(record->setValuePath(keyPath, 2));
    ASNPkcs15CommonKeyAttributes &key = record->getCommonKeyAttributes();
    // Must be the reference under which the key pair was generated, as that is what ties the
    // record to the card's key.
    key.keyReference.setUint64(0x05);
    key.wasKeyReference = true;
    EXPECT_EQ(list.GetObjectType(record), static_cast<ScStatus>(SC_PKCS15_CLASS_EC_PRIVATE_KEY));

    const Bytes hash = orvalis::test::digest("SHA256", Bytes{'e', 'c'});
    Bytes signature(144);
    std::uint32_t length = 144;
    ASSERT_EQ(list.SignEc(record, 0, hash.data(), 32, signature.data(), &length), SC_OK);
    // The buffer has room for 144 bytes, but a P-256 signature is r and s of 32 bytes each, 64 in
    // all.
    ASSERT_EQ(length, 64u);
    signature.resize(length);
    orvalis::test::writeFile(dir.file("hash.bin"), hash);
    // openssl expects the two numbers as a DER structure, so the plain r and s are converted
    // first.
    orvalis::test::writeFile(dir.file("sig.der"), iastest::derSignature(signature));
    const auto verified = orvalis::test::runCommand(
        {"openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey", dir.file("card.der").string(),
         "-in", dir.file("hash.bin").string(), "-sigfile", dir.file("sig.der").string()});
    EXPECT_TRUE(verified.ok()) << verified.err;

    orvalis::test::runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256",
                               "-out", dir.file("peer.pem").string()});
    orvalis::test::runChecked({"openssl", "pkey", "-in", dir.file("peer.pem").string(), "-pubout", "-outform",
                               "DER", "-out", dir.file("peer.der").string()});
    const Bytes peer = orvalis::test::readFileBytes(dir.file("peer.der"));
    // The encoded public key ends with the uncompressed point: one format byte and two coordinates
    // of 32 bytes, 65 bytes in all.
    const Bytes point(peer.end() - 65, peer.end());
    Bytes secret(66);
    length = 66;
    ASSERT_EQ(list.DeriveEc(record, point.data(), 65, secret.data(), &length), SC_OK);
    secret.resize(length);
    // openssl derives from the other side, with the peer's private key and the card's public key.
    // Both sides must reach the same secret, so equal bytes prove the card's result.
    const std::string derived = orvalis::test::runChecked({"openssl", "pkeyutl", "-derive", "-inkey",
                                                           dir.file("peer.pem").string(), "-peerkey",
                                                           dir.file("card.der").string(), "-peerform", "DER"});
    EXPECT_EQ(toHex(secret), toHex(Bytes(derived.begin(), derived.end())));
}
