// A PKCS#15 application on the ClassIC card model through a real pcscd
// with the vpcd virtual reader: the application loaded from the card, its
// PIN verified and queried, and a signature with the card key that
// openssl verifies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card_classic.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/tests/classic_card_support.h"
#include "libsmartcard/tests/ias_sdo_support.h"
#include "libsmartcard/tests/pcscd_fixture.h"
#include "pkcs15_iso_app.h"
#include "pkcs15_rsa_openssl.h"
#include "testsupport/rsa_oracle.h"

namespace {

using nlohmann::json;
using pkcs15test::Bytes;
using pkcs15test::cat;
using pkcs15test::odfRecord;
using pkcs15test::pinRecord;

// Runs an SCPkcs15App against simulated cards that pcscd serves through a virtual reader. Each
// test prepares a card with PINs and PKCS#15 files, loads them with Refresh(true), and then
// verifies, signs or unblocks through the application object. The ClassIC test writes its files
// over the live connection, while the IAS-ECC tests put them into the model before connecting, in
// connectIasApplication. Either way the files must be in place before Refresh, and the references
// in the PIN and key records must equal those under which the PINs and keys are created on the
// card.
class Pkcs15AppE2E : public cardtest::PcscdTest {
protected:
    // The IAS-ECC application DF 3F00 ADF1 (a DIR record without a path)
    // with the user PIN 01 and its PUK 02, and the ODF records and files of
    // the DF given: the card connected and the PIN created on it, "2468"
    // with the PUK "11223344". Null with a failure recorded otherwise.
    SCCard_IAS *connectIasApplication(orvalis::test::IasSdoCard &model, const Bytes &odf = {},
                                      const std::vector<std::pair<std::uint16_t, Bytes>> &files = {})
    {
        model.addFile(0x3F00, 0xADF1, true);
        for (const auto &[fid, body] : files)
            model.addFile(0xADF1, fid, false, body);
        // One EF(ODF) holds the caller's records followed by the authObjects record. With the
        // default empty odf only the latter remains, which is enough for a test that needs PINs
        // but no key. Its path ends in 4401, the AODF added below.
        model.addFile(0xADF1, 0x5031, false, cat({odf, odfRecord("authObjects", "3f00adf14401")}));
        model.addFile(0xADF1, 0x5032, false, pkcs15test::tokenInfo());
        // The trailing "02" of the PIN record is the id of the PUK record, which ties the two
        // together. The pinReference values 1 and 2 must match the references used in the
        // CreatePin call below.
        model.addFile(0xADF1, 0x4401, false,
                      cat({pinRecord("PIN", "01", {{"pinFlags", {"initialized"}}, {"pinReference", 1}}, "02"),
                           pinRecord("PUK", "02", {{"pinFlags", {"unblockingPin"}}, {"pinReference", 2}})}));
        // Kept in a member because the returned card pointer comes from this connection and is
        // used long after the helper has ended.
        m_connection = connectCard(model);
        EXPECT_EQ(m_connection.status, SC_OK);
        auto *card = dynamic_cast<SCCard_IAS *>(m_connection.card);
        // EXPECT is used here because a fatal ASSERT returns without a value and cannot compile in
        // a function that returns a pointer. It does not stop the helper, so the null case needs
        // its own return.
        EXPECT_NE(card, nullptr);
        if (card == nullptr)
            return nullptr;
        SCPinCreation record = scDefaultPinCreation();
        record.unblockReference = 0x02;
        record.unblockValue = iastest::text("11223344");
        record.unblockValueLength = 8;
        record.accessReferences[2] = 0x02;
        // A failure here is recorded but the card is still returned, so callers check HasFailure()
        // as well as the pointer.
        EXPECT_EQ(card->CreatePin(0x01, &record, iastest::text("2468"), -1, 0), SC_OK);
        return card;
    }

private:
    cardtest::PcscdConnection m_connection;
};

// Encodes the single private key record of a PrKDF. The authId "01" names the PIN record with id
// "01" in the AODF, and through it the application finds the PIN that guards the key. The
// keyReference must equal the reference given to ImportPrivateKey: the default 6 fits the ClassIC
// test, and the IAS-ECC test passes 3 with its own DF path. The modulusLength fits the 2048-bit
// keys both tests generate.
Bytes keyRecord(int keyReference = 6, const char *path = "3f005015")
{
    return pkcs15test::pyEncode(
        "PrivateKeyType",
        {{"privateRSAKey",
          {{"commonObjectAttributes", {{"label", "Podpis"}, {"authId", "01"}, {"flags", {"private"}}}},
           {"classAttributes", {{"iD", "45"}, {"usage", {"sign"}}, {"keyReference", keyReference}}},
           {"typeAttributes", {{"value", {{"indirect", {{"path", path}}}}}, {"modulusLength", 2048}}}}}});
}

TEST_F(Pkcs15AppE2E, ClassIcApplicationLoadedPinVerifiedAndSigned)
{
    classictest::InstalledCard installed;
    auto c = connectCard(installed.model);
    ASSERT_EQ(c.status, SC_OK);
    auto *card = dynamic_cast<SCCard_ClassIC *>(c.card);
    ASSERT_NE(card, nullptr);
    classictest::authenticate(*card);

    // The user PIN 02 with its unblocking PIN 03, and a card key 06.
    SCPinCreation record = scDefaultPinCreation();
    record.pin.maxLength = 8;
    record.unblockReference = 0x03;
    record.unblockValue = classictest::text("87654321");
    record.unblockValueLength = 8;
    record.unblock.maxLength = 8;
    ASSERT_EQ(card->CreatePin(0x02, &record, classictest::text("1234"), 4, 0), SC_OK);
    // DF 5015 with EF(ODF), EF(TokenInfo), the AODF and the PrKDF.
    ASSERT_EQ(card->SelectFileById(0x3F00, nullptr), SC_OK);
    ASSERT_EQ(card->CreateDirectory(0, 0x5015, nullptr, 0, 0, static_cast<int>(0x80000020), nullptr, nullptr), SC_OK);
    // One key pair serves both sides: its CRT components go to the card and its modulus and
    // exponent to openssl, so the card's signature is checked by an independent implementation.
    const orvalis::test::RsaPeer peer = orvalis::test::RsaPeer::generate(2048);
    const orvalis::test::RsaKeyParts parts = peer.parts();
    const SCCardProfile profile = classictest::personalisationProfile();
    // Selected explicitly, so the import does not depend on which file the directory creation left
    // current.
    ASSERT_EQ(card->SelectFileById(0x3F00, nullptr), SC_OK);
    ASSERT_EQ(card->ImportPrivateKey(classictest::crtComponents(parts), 0, 0x06, 0, &profile, -1, -1), SC_OK);
    // The main application's security environment 00, restored before the key is used.
    SCCardProfile environment = profile;
    // The flag is set on a copy, so the profile used for the key import stays as it was.
    environment.SetFlag21(0x00);
    ASSERT_EQ(card->CreateDefaultMfBSObjects(&environment, nullptr, nullptr, 0, nullptr, -1, nullptr, nullptr, -1,
                                             nullptr, static_cast<int>(0x80000011), nullptr, 0, 0),
              SC_OK);
    ASSERT_TRUE(installed.model.hasEnvironment(0x00));

    const std::uint16_t appPath[] = {0x3F00, 0x5015};
    static const SCCardProfile secAttrs;
    SCPkcs15PathObjectInfo writer(card);
    ASSERT_TRUE(writer.SetAppPath(appPath, 2));
    ASSERT_NE(writer.SetCreationTemplate(0, 0x0011, &secAttrs), nullptr);
    // Writes one elementary file under the application path set above, so a single id is enough:
    // 0x4401 here is the file the ODF calls 3f0050154401. A failed ASSERT inside the lambda leaves
    // only the lambda; the failure is recorded and the test goes on with its next statement.
    const auto put = [&](std::uint16_t fid, const Bytes &content) {
        writer.SetPath(SCPath(&fid, 1), 0, 0);
        ASSERT_EQ(writer.WriteFile(content.data(), static_cast<std::uint32_t>(content.size()), nullptr), SC_OK);
    };
    // The ODF may name 4401 and 4402 before they exist, since nothing reads it until Refresh.
    put(0x5031, cat({odfRecord("privateKeys", "3f0050154402"), odfRecord("authObjects", "3f0050154401")}));
    put(0x5032, pkcs15test::tokenInfo());
    // The references 2 and 3 repeat those of the CreatePin call above, and "03" links the PIN to
    // its PUK record. Both records carry needs-padding, in keeping with the maximum length of 8
    // set at creation.
    put(0x4401, cat({pinRecord("PIN", "01", {{"pinFlags", {"needs-padding", "initialized"}}, {"pinReference", 2}},
                               "03"),
                     pinRecord("PUK", "03", {{"pinFlags", {"unblockingPin", "needs-padding"}}, {"pinReference", 3}})}));
    put(0x4402, keyRecord());

    ASNPkcs15DIRRecord dir;
    ASSERT_TRUE(dir.setPkcs15(appPath, 2, "Aplikacja"));
    SCPkcs15App app(card, &dir);
    ASSERT_EQ(app.Refresh(true), SC_OK);
    EXPECT_NE(app.GetState() & SC_PKCS15_APP_LOADED, 0u);
    EXPECT_EQ(app.Refresh(false), SC_OK);
    std::uint8_t serial[8] = {};
    // Success is reported as the number of serial bytes, 5 here, and not as SC_OK.
    EXPECT_EQ(app.GetSerialNumber(serial, sizeof serial), 5);
    // Both values come from the AODF just loaded: pinReference 2 of the user PIN and 3 of the
    // record flagged unblockingPin.
    EXPECT_EQ(app.GetSecurityReferences()->GetUserPinRef(), 0x02);
    EXPECT_EQ(app.GetSecurityReferences()->GetPin4Ref(), 0x03);

    ASNobject *pin = nullptr;
    ASSERT_EQ(app.GetAuthObjectInfo(SC_PKCS15_USER_PIN, &pin), SC_OK);
    // A null PIN only queries the state and costs no try. A positive result is the number of tries
    // left, and SC_OK means already verified: the query gives 3 at first, 2 after the wrong
    // "0000", and SC_OK at the end of the test.
    EXPECT_EQ(app.VerifyPin(pin, nullptr, false, nullptr), 3);
    EXPECT_EQ(app.VerifyPin(pin, "0000", true, nullptr), SC_E_VERIFY_FAILED);
    EXPECT_EQ(app.VerifyPin(pin, nullptr, false, nullptr), 2);
    ASSERT_EQ(app.VerifyPin(pin, "1234", true, nullptr), SC_OK);
    EXPECT_TRUE(app.IsPinVerified(pin));

    // The card forgets the PIN; the signature re-verifies the cached one first.
    ASSERT_EQ(card->ResetPinStatus(0x02), SC_OK);
    SCPkcs15ObjectAttributeList templ;
    templ.AddInt(SC_PKCS15_ATTR_CLASS, 0x010100);
    TypedPointerList<ASNobject> keys(0);
    // FindObjects returns the number of matches. The class filter leaves out the PIN objects, so
    // only the key from the PrKDF is found.
    ASSERT_EQ(app.FindObjects(&templ, keys, false), 1);
    ASNobject *key = keys.GetHead();
    ASNobject *keyPin = nullptr;
    EXPECT_EQ(app.FindAuthObjectOf(key, &keyPin, false), SC_OK);
    // Comparing pointers shows that the search returns the application's own PIN object, the one
    // verified above, whose cached value the signature needs.
    EXPECT_EQ(keyPin, pin);

    pkcs15test::OpensslRsa openssl(parts.n, parts.e);
    const Bytes digest = openssl.digest("sha256", "Umowa 7/2026");
    Bytes info(64);
    // The return value is the encoded length, so the buffer shrinks to the DigestInfo itself: 19
    // bytes of header and 32 of digest make 51 of the 64.
    info.resize(static_cast<std::size_t>(scDigestInfoEncode(SC_HASH_ALGO_SHA256, digest.data(), 32, info.data(), 64)));
    Bytes signature(256);
    // Carries the buffer's capacity in and the signature's length out; a 2048-bit modulus gives
    // 256 bytes.
    std::uint32_t length = 256;
    ASSERT_EQ(app.SignRsa(key, 2, 0, info.data(), static_cast<std::uint32_t>(info.size()), signature.data(), &length),
              SC_OK);
    ASSERT_EQ(length, 256u);
    // The card signed the DigestInfo, but openssl is given the bare digest and the hash name, from
    // which it forms the expected DigestInfo itself.
    EXPECT_TRUE(openssl.verifies(digest, signature, {"digest:sha256"}));
    // Nothing but SignRsa could have verified the PIN since ResetPinStatus, so SC_OK here proves
    // the cached PIN was presented again.
    EXPECT_EQ(app.VerifyPin(pin, nullptr, false, nullptr), SC_OK);
}

// The IAS-ECC application DF 3F00 ADF1 (a DIR record without a path).
TEST_F(Pkcs15AppE2E, IasEccApplicationLoadedPinVerifiedAndSigned)
{
    iastest::InstalledCard installed;
    orvalis::test::IasSdoCard &model = installed.model;
    SCCard_IAS *card = connectIasApplication(model, odfRecord("privateKeys", "3f00adf14402"),
                                             {{0x4402, keyRecord(3, "3f00adf1")}});
    ASSERT_NE(card, nullptr);
    // The helper returns a usable pointer even when creating the PIN failed, so the test stops
    // here on any recorded failure.
    ASSERT_FALSE(HasFailure());
    const orvalis::test::RsaPeer peer = orvalis::test::RsaPeer::generate(2048);
    const orvalis::test::RsaKeyParts parts = peer.parts();
    SCCardProfile rules;
    // Reference 0x03 must agree with the keyReference 3 in the record written through
    // connectIasApplication.
    ASSERT_EQ(card->ImportPrivateKey(iastest::crtComponents(parts, true), 0, 0x03, 0, &rules, -1, 0), SC_OK);

    ASNPkcs15DIRRecord dir;
    ASSERT_TRUE(dir.setPkcs15(nullptr, 0, "IAS-ECC"));
    SCPkcs15App app(card, &dir);
    ASSERT_EQ(app.Refresh(true), SC_OK);
    EXPECT_NE(app.GetState() & SC_PKCS15_APP_LOADED, 0u);
    EXPECT_EQ(app.GetSecurityReferences()->GetUserPinRef(), 0x01);
    EXPECT_EQ(app.GetSecurityReferences()->GetPin4Ref(), 0x02);

    ASNobject *pin = nullptr;
    ASSERT_EQ(app.GetAuthObjectInfo(SC_PKCS15_USER_PIN, &pin), SC_OK);
    EXPECT_EQ(app.VerifyPin(pin, "1357", true, nullptr), SC_E_VERIFY_FAILED);
    EXPECT_EQ(app.VerifyPin(pin, nullptr, false, nullptr), 2);
    ASSERT_EQ(app.VerifyPin(pin, "2468", true, nullptr), SC_OK);

    SCPkcs15ObjectAttributeList templ;
    templ.AddInt(SC_PKCS15_ATTR_CLASS, 0x010100);
    TypedPointerList<ASNobject> keys(0);
    ASSERT_EQ(app.FindObjects(&templ, keys, false), 1);
    pkcs15test::OpensslRsa openssl(parts.n, parts.e);
    const Bytes digest = openssl.digest("sha256", "Umowa 8/2026");
    Bytes info(64);
    info.resize(static_cast<std::size_t>(scDigestInfoEncode(SC_HASH_ALGO_SHA256, digest.data(), 32, info.data(), 64)));
    Bytes signature(256);
    std::uint32_t length = 256;
    ASSERT_EQ(app.SignRsa(keys.GetHead(), 2, 0, info.data(), static_cast<std::uint32_t>(info.size()), signature.data(),
                          &length),
              SC_OK);
    ASSERT_EQ(length, 256u);
    EXPECT_TRUE(openssl.verifies(digest, signature, {"digest:sha256"}));
}

// An IAS-ECC reset never carries the PUK: the unblock verifies it first (a
// wrong one costs a try and changes nothing) and leaves it unverified.
TEST_F(Pkcs15AppE2E, IasEccPinUnblockedWithThePukVerifiedFirst)
{
    iastest::InstalledCard installed;
    orvalis::test::IasSdoCard &model = installed.model;
    SCCard_IAS *card = connectIasApplication(model);
    ASSERT_NE(card, nullptr);
    ASSERT_FALSE(HasFailure());
    ASNPkcs15DIRRecord dir;
    ASSERT_TRUE(dir.setPkcs15(nullptr, 0, "IAS-ECC"));
    SCPkcs15App app(card, &dir);
    ASSERT_EQ(app.Refresh(true), SC_OK);
    ASNobject *pin = nullptr;
    ASSERT_EQ(app.GetAuthObjectInfo(SC_PKCS15_USER_PIN, &pin), SC_OK);
    // Three wrong values use up all the tries. The results are ignored, because the next call
    // shows the block: even the right PIN is refused.
    for (int i = 0; i < 3; ++i)
        app.VerifyPin(pin, "1357", true, nullptr);
    ASSERT_EQ(app.VerifyPin(pin, "2468", true, nullptr), SC_E_PIN_BLOCKED);

    EXPECT_EQ(app.UnblockPin(pin, "87654321", "1111"), SC_E_VERIFY_FAILED);
    EXPECT_EQ(model.sdoTriesLeft(0x02), 2);
    // The new value from the failed unblock must not have been set, and the PIN must still be
    // blocked.
    EXPECT_EQ(app.VerifyPin(pin, "1111", true, nullptr), SC_E_PIN_BLOCKED);

    ASSERT_EQ(app.UnblockPin(pin, "11223344", "1111"), SC_OK);
    // The right PUK also restores its own counter, from 2 back to 3.
    EXPECT_EQ(model.sdoTriesLeft(0x02), 3);
    EXPECT_EQ(app.VerifyPin(pin, "1111", true, nullptr), SC_OK);
    // The PUK's verification ended with the unblock: a reset without it is refused.
    EXPECT_EQ(app.UnblockPin(pin, nullptr, "9999"), SC_E_ACCESS_DENIED);
    // "1111" still verifies, so the refused reset did not store "9999".
    EXPECT_EQ(app.VerifyPin(pin, "1111", true, nullptr), SC_OK);
}

}  // namespace
