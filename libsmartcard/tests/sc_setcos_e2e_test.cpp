// The SetCOS drivers through a real pcscd and vsmartcard-vpcd: the card
// factory recognises each card, a SetCOS 4.4.1 card is initialised and its
// generated and imported keys sign and decipher, a SetCOS 4.3 card signs and
// deciphers; OpenSSL checks the results and the trace keeps the secrets.
#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_card_setcos43.h"
#include "libsmartcard/sc_card_setcos441.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_trace.h"
#include "libsmartcard/tests/card_driver_support.h"
#include "libsmartcard/tests/cardmodel/card_rsa.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"
#include "libsmartcard/tests/cardmodel/setcos43_card.h"
#include "libsmartcard/tests/cardmodel/setcos441_card.h"
#include "libsmartcard/tests/pcscd_fixture.h"

#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/key_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/rsa_oracle.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

using cardtest::text;
using cardtest::traced;
using orvalis::test::Bytes;
using orvalis::test::RsaPadding;
using orvalis::test::RsaPeer;
using orvalis::test::SetCos43Card;
using orvalis::test::SetCos441Card;
using orvalis::test::TempDir;

namespace {

// Fills the reference argument of CreateKeyFile, ComputeSignature and Decipher in the 4.4.1 test,
// where the file names the key; the 4.3 test passes 0 to the last two.
constexpr std::uint8_t kNoReference = 0xFF;

// A file that cannot be opened gives an empty string, in which no secret would ever be found; the
// trace test therefore first checks for text that must be there.
std::string fileText(const std::filesystem::path &path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The modulus and exponent of the selected key file, as the driver reads them.
std::pair<Bytes, Bytes> readPublicKey(SCCard &card)
{
    Bytes modulus(256), exponent(16);
    // The lengths go in as buffer capacities and come back as the sizes read, so the buffers are
    // cut down afterwards; a 1024-bit key leaves 128 modulus bytes. The function returns a value,
    // which rules out ASSERT_EQ here.
    std::uint32_t modulusLength = 256, exponentLength = 16;
    EXPECT_EQ(card.ReadPublicKey(&modulusLength, &exponentLength, modulus.data(), exponent.data(), nullptr), SC_OK);
    modulus.resize(modulusLength);
    exponent.resize(exponentLength);
    return {modulus, exponent};
}

class SetCosEndToEnd : public cardtest::PcscdTest {};

}  // namespace

TEST_F(SetCosEndToEnd, InitialisedCardSignsAndDeciphersThroughPcscd)
{
    TempDir dir;
    // Tracing starts before the connection, so that the reader name searched for below gets into
    // the file.
    ASSERT_EQ(setCardTraceFile(dir.file("trace.txt").c_str()), 0);
    SetCos441Card model(4);
    auto c = connectCard(model);
    ASSERT_EQ(c.status, SC_OK);
    auto *card = dynamic_cast<SCCard_SetCOS441 *>(c.card);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->GetCardName(), "SetCOS 4.4.1b Q");
    EXPECT_EQ(c.reader->GetConnectFlags() & SC_CONNECT_PROTO_MASK, SC_CONNECT_PROTO_T0);
    // APDU tracing is switched on before the first command that carries a key or PIN, or the
    // search for secrets at the end would prove nothing.
    card->SetTraceFlags(SC_TRACE_APDU);

    SCCardProfile profile(0x02, 0x01, SC_PD_UNUSED);
    profile.SetRef(SC_PD_SYS_KEY, 0x01);
    const Bytes systemKey = orvalis::test::spacedHex("6B 1D 93 E4 28 C0 57 AF 3E 81 D6 0C 72 B9 45 F8");
    // 0x80000011 is above the largest int; the cast keeps its 32 bits and gives -2147483631. The
    // system key and both PINs passed here are looked for in the trace at the end.
    ASSERT_EQ(card->InitializeCard(static_cast<int>(0x80000011), &profile, SC_LIFE_CYCLE_ACTIVATED, nullptr, 0,
                                   systemKey.data(), 16, text("11223344"), nullptr, text("2580"), nullptr),
              SC_OK);
    ASSERT_EQ(card->SelectMasterFile(nullptr), SC_OK);
    ASSERT_EQ(card->CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1024, 0x4B01, 0x41, &profile, kNoReference, nullptr),
              SC_OK);
    SCByteBuffer modulus;
    ASSERT_EQ(card->GenerateKeyPair(1024, 0x4B01, 0, -1, 0, nullptr, &modulus, nullptr), SC_OK);
    ASSERT_EQ(card->SelectEf(0x4B01, nullptr), SC_OK);
    const auto generated = readPublicKey(*card);
    // The modulus handed out by the generation and the one read back from the key file must be the
    // same number.
    EXPECT_EQ(generated.first, Bytes(modulus.Data(), modulus.Data() + modulus.Size()));

    const RsaPeer importedPeer = RsaPeer::generate(1024);
    const orvalis::test::RsaKeyParts parts = importedPeer.parts();
    SCRsaPrivateKey key;
    // The key structure only points into parts, which must stay alive and unchanged until the
    // import is done.
    key.publicExponent = parts.e.data();
    // 17 bits is the length of the exponent 65537 (0x10001); the two 512-bit primes make up the
    // 1024-bit modulus.
    key.publicExponentBits = 17;
    key.p = parts.p.data();
    key.pBits = 512;
    key.q = parts.q.data();
    key.qBits = 512;
    // SelectEf left 4B01 selected; going back to the master file puts 4B02 beside it, where the
    // path 3F00/4B02 finds it.
    ASSERT_EQ(card->SelectMasterFile(nullptr), SC_OK);
    ASSERT_EQ(card->ImportPrivateKey(key, 0x4B02, -1, 0x41, &profile, -1, -1), SC_OK);

    ASSERT_EQ(card->VerifyPin(0x02, text("2580"), -1), SC_OK);
    const Bytes hash = orvalis::test::digest("SHA256", Bytes{'p', 'c', 's', 'c'});
    // The imported key is checked against the peer's own modulus and exponent, not against values
    // read from the card, so a wrongly imported prime would show as a bad signature.
    const std::pair<Bytes, Bytes> imported{parts.n, parts.e};
    for (const auto &[fid, publicKey] : {std::pair{std::uint16_t{0x4B01}, generated},
                                         std::pair{std::uint16_t{0x4B02}, imported}}) {
        SCOPED_TRACE(fid);
        orvalis::test::writeFile(dir.file("key.pem"),
                                 orvalis::test::cardRsaPublicPem(publicKey.first, publicKey.second));
        const std::uint16_t path[] = {0x3F00, fid};
        Bytes signature(128);
        std::uint32_t length = 128;
        ASSERT_EQ(card->ComputeSignature(path, 2, kNoReference, 258, SC_HASH_ALGO_SHA256, hash.data(), 32,
                                         signature.data(), &length),
                  SC_OK);
        signature.resize(length);
        EXPECT_TRUE(orvalis::test::opensslVerifiesDigest(dir.file("key.pem"), hash, signature, {"digest:sha256"}));
    }
    const Bytes sessionKey = orvalis::test::spacedHex("31 C7 08 5D A2 96 4F E0 1B 73 CC 2A 58 E4 90 06");
    RsaPadding pkcs1;
    const Bytes cryptogram = importedPeer.encrypt(sessionKey, pkcs1);
    const std::uint16_t path[] = {0x3F00, 0x4B02};
    Bytes plain(128);
    std::uint32_t plainLength = 128;
    ASSERT_EQ(card->Decipher(path, 2, kNoReference, 2, cryptogram.data(), 128, plain.data(), &plainLength), SC_OK);
    plain.resize(plainLength);
    EXPECT_EQ(plain, sessionKey);
    c.reader->Disconnect(SC_CONNECT_LEAVE_CARD);
    // The trace is stopped before its file is read, so that the log is complete.
    stopCardTrace();

    const std::string log = fileText(dir.file("trace.txt"));
    EXPECT_NE(log.find("Virtual PCD 00 00"), std::string::npos);
    // Six leading bytes of a secret are enough to catch one that the trace shows only in part; the
    // four-digit PIN is searched for whole.
    for (const Bytes &secret : {Bytes{'1', '1', '2', '2', '3', '3'}, Bytes{'2', '5', '8', '0'},
                                Bytes(systemKey.begin(), systemKey.begin() + 6),
                                Bytes(parts.p.begin(), parts.p.begin() + 6),
                                Bytes(parts.q.begin(), parts.q.begin() + 6),
                                Bytes(sessionKey.begin(), sessionKey.begin() + 6)})
        EXPECT_EQ(log.find(traced(secret)), std::string::npos) << orvalis::test::toHex(secret);
}

TEST_F(SetCosEndToEnd, SetCos43SignsAndDeciphersThroughPcscd)
{
    SetCos43Card model(SetCos43Card::atr431(0x16));
    const RsaPeer peer = RsaPeer::generate(1024);
    const orvalis::test::RsaKeyParts parts = peer.parts();
    // The model gets the peer's primes, so the peer can encrypt for the card, and its public half
    // checks the card's signature.
    model.addKeyFile(0x4B01, orvalis::test::cardRsaFromPrimes(parts.p, parts.q, parts.e));
    model.addPin(0x01, Bytes{'4', '7', '1', '1'}, Bytes{'0', '8', '1', '5', '0', '8', '1', '5'}, 3);
    auto c = connectCard(model, 1);
    ASSERT_EQ(c.status, SC_OK);
    auto *card = dynamic_cast<SCCard_SetCOS43 *>(c.card);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->GetCardName(), "SetCOS 4.3.1b");

    // A null PIN only asks for the state: the result is the number of tries left, 3 as given to
    // addPin, and not SC_OK.
    EXPECT_EQ(card->VerifyPin(0x01, nullptr, 0), 3);
    ASSERT_EQ(card->VerifyPin(0x01, text("4711"), -1), SC_OK);
    ASSERT_EQ(card->SelectEf(0x4B01, nullptr), SC_OK);
    EXPECT_EQ(readPublicKey(*card).first, parts.n);

    TempDir dir;
    orvalis::test::writeFile(dir.file("key.pem"), orvalis::test::cardRsaPublicPem(parts.n, parts.e));
    // Here the path is the file identifier alone, without 3F00 in front.
    const std::uint16_t path[] = {0x4B01};
    const Bytes hash = orvalis::test::digest("SHA1", Bytes{'4', '.', '3'});
    Bytes signature(128);
    std::uint32_t length = 128;
    ASSERT_EQ(card->ComputeSignature(path, 1, 0, 258, SC_HASH_ALGO_SHA1, hash.data(), 20, signature.data(), &length),
              SC_OK);
    EXPECT_TRUE(orvalis::test::opensslVerifiesDigest(dir.file("key.pem"), hash, signature, {"digest:sha1"}));

    const Bytes secret(24, 0x5E);
    RsaPadding pkcs1;
    const Bytes cryptogram = peer.encrypt(secret, pkcs1);
    Bytes plain(128);
    // ComputeSignature has overwritten length with the signature's size; it must again hold the
    // capacity of the buffer.
    length = 128;
    ASSERT_EQ(card->Decipher(path, 1, 0, 2, cryptogram.data(), 128, plain.data(), &length), SC_OK);
    plain.resize(length);
    EXPECT_EQ(plain, secret);
}
