// The application's operations on one object, on a PKCS#15 application of
// the ClassIC card model: RSA signatures (checked by openssl) and
// decryptions with a card key, the records they refuse, and attribute
// changes written to the PrKDF or undone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libpkcs15/scpkcs15certlist.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_smalg.h"
#include "pkcs15_list_card.h"
#include "pkcs15_rsa_openssl.h"
#include "testsupport/rsa_oracle.h"

namespace {

using nlohmann::json;
using orvalis::test::fromHex;
using orvalis::test::toHex;
using pkcs15test::Bytes;

// An RSA key record of the card key with reference 6 (found from DF 5015 up to the MF).
Bytes keyRecord(const std::string &label, json flags)
{
    // The authId "01" in each key record is the identifier of the PIN that protects the key, not
    // the key's own; the key itself is known by the iD below.
    json common = {{"label", label}, {"authId", "01"}};
    // A null flags value leaves the component out of the record, which is not the same as encoding
    // an empty set of flags.
    if (!flags.is_null())
        common["flags"] = flags;
    // The keyReference of 6 has to match the reference the fixture gives to ImportPrivateKey, and
    // the modulusLength of 2048 the size of the generated key. With either one different, the
    // record would describe a key the card does not hold.
    return pkcs15test::pyEncode(
        "PrivateKeyType",
        {{"privateRSAKey",
          {{"commonObjectAttributes", common},
           {"classAttributes", {{"iD", "45"}, {"usage", {"sign", "decrypt"}}, {"keyReference", 6}}},
           {"typeAttributes", {{"value", {{"indirect", {{"path", "3f005015"}}}}}, {"modulusLength", 2048}}}}}});
}

// The iD 45 is the one the key records carry, so certificate and key belong together. The
// modifiable flag is what lets the attribute test change this record. SigningApp puts no file 4501
// on the card, so use the record itself and not the certificate's contents.
Bytes certificateRecord()
{
    return pkcs15test::pyEncode("X509CertificateObject",
                                {{"commonObjectAttributes", {{"label", "Certyfikat"}, {"flags", {"modifiable"}}}},
                                 {"classAttributes", {{"iD", "45"}}},
                                 {"typeAttributes", {{"value", {{"indirect", {{"path", "3f0050154501"}}}}}}}});
}

// The application with a 2048-bit key imported into the card.
struct SigningApp {
    SigningApp() : peer(orvalis::test::RsaPeer::generate(2048)), parts(peer.parts()), openssl(parts.n, parts.e)
    {
        const SCCardProfile profile = classictest::personalisationProfile();
        // The MF is selected first so that the key is imported there. The checks are EXPECT and
        // not ASSERT because a fatal GoogleTest assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_EQ(card.card.card.SelectFileById(0x3F00, nullptr), SC_OK);
        EXPECT_EQ(card.card.card.ImportPrivateKey(classictest::crtComponents(parts), 0, 0x06, 0, &profile, -1, -1),
                  SC_OK);
        // The order of the two records fixes their indexes: 0 is the modifiable key, 1 the one
        // without that flag. The lookups below rely on it.
        card.put(0x4402, pkcs15test::cat({keyRecord("Podpis", json{"private", "modifiable"}),
                                          keyRecord("Tylko do odczytu", json{"private"})}));
        card.put(0x4404, certificateRecord());
        card.load(pkcs15test::cat({pkcs15test::odfRecord("privateKeys", "3f0050154402"),
                                   pkcs15test::odfRecord("certificates", "3f0050154404")}));
        // Tag 0xA0 selects the private key files and 0xA4 the certificate files, matching the two
        // ODF records loaded above.
        keys = &card.list<SCPkcs15PrivateKeyList>(0xA0);
        key = card.record(*keys, 0);
        readOnlyKey = card.record(*keys, 1);
        certificates = &card.list<SCPkcs15CertificateList>(0xA4);
        certificate = card.record(*certificates, 0);
    }
    // Reads the label through the list that holds the record, so the record must belong to this
    // application: FindObjectList answers null for a foreign one and the result is dereferenced
    // here.
    std::string label(ASNobject *record)
    {
        Bytes value;
        EXPECT_EQ(pkcs15test::readAttribute(*card.app->FindObjectList(record), record, SC_PKCS15_ATTR_LABEL, value),
                  SC_OK);
        // The value is cut at its first zero octet, so a terminator or padding does not disturb
        // the comparison. Without a zero, std::find answers the end and the whole value is taken.
        return std::string(value.begin(), std::find(value.begin(), value.end(), 0));
    }

    pkcs15test::ListCard card;
    // Members are initialised in the order of their declaration, whatever the initialiser list
    // says: parts is read from peer and openssl is built from parts, so these three must keep this
    // order.
    orvalis::test::RsaPeer peer;
    orvalis::test::RsaKeyParts parts;
    pkcs15test::OpensslRsa openssl;
    // These pointers are borrowed from the application's lists and are valid only while card and
    // its loaded lists exist.
    SCPkcs15PrivateKeyList *keys = nullptr;
    SCPkcs15CertificateList *certificates = nullptr;
    ASNobject *key = nullptr;
    ASNobject *readOnlyKey = nullptr;
    ASNobject *certificate = nullptr;
};

// Attributes keep the order in which they are added, and the tests use it: a change meant to fail
// half-way puts the attribute that succeeds first.
SCPkcs15ObjectAttribute *addValue(SCPkcs15ObjectAttributeList &list, std::uint32_t type, const Bytes &value)
{
    SCPkcs15ObjectAttribute *attribute = list.NewAttribute(static_cast<std::int32_t>(type));
    attribute->SetValue(value.data(), static_cast<std::uint32_t>(value.size()));
    return attribute;
}

// The octets go in without a terminator: "Nowy podpis" gives 11, which is also what the search in
// the card's file looks for.
Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

}  // namespace

// The main road's last application step: the token's modes 2 and 1.
TEST(AppObjectOperations, SignsAndDecryptsWithTheCardKey)
{
    SigningApp a;
    SCPkcs15App &app = *a.card.app;
    const Bytes digest = a.openssl.digest("sha256", "Faktura 12/2026");
    Bytes info(64);
    // A SHA-256 DigestInfo is a 19-octet prefix and the 32-octet digest, so the 64-octet buffer
    // shrinks to 51.
    info.resize(static_cast<std::size_t>(scDigestInfoEncode(SC_HASH_ALGO_SHA256, digest.data(), 32, info.data(), 64)));
    Bytes signature(256);
    std::uint32_t length = 256;
    // In mode 2 the caller hands over the bare DigestInfo and the padding is added on the way to
    // the signature; otherwise openssl, which expects PKCS#1 padding by default, would not verify
    // it. The length holds the buffer size on entry and the octets written on return.
    ASSERT_EQ(app.SignRsa(a.key, 2, 0, info.data(), static_cast<std::uint32_t>(info.size()), signature.data(),
                          &length),
              SC_OK);
    ASSERT_EQ(length, 256u);
    EXPECT_TRUE(a.openssl.verifies(digest, signature, {"digest:sha256"}));
    // A null output buffer asks for the size only: the call succeeds with a length of 0 and
    // answers 256, the modulus length of 2048 bits in octets.
    length = 0;
    EXPECT_EQ(app.SignRsa(a.key, 2, 0, info.data(), 51, nullptr, &length), SC_OK);
    EXPECT_EQ(length, 256u);

    const Bytes secret = fromHex("9fab1f3f15776a1a51c998e6ad9b7cc5");
    const Bytes cipher = a.openssl.encrypt(secret);
    Bytes plain(256);
    length = 256;
    ASSERT_EQ(app.DecryptRsa(a.key, 2, cipher.data(), 256, plain.data(), &length), SC_OK);
    // Mode 2 strips the padding, so the length comes back as the 16 octets of the secret and the
    // buffer is cut to it before comparing.
    plain.resize(length);
    EXPECT_EQ(plain, secret);
    Bytes block(256, 0x33);
    // A raw block must be a number below the modulus, whose top bit is set. The leading 00 meets
    // that and also shows that mode 1 returns the full 256 octets without dropping a leading zero.
    block[0] = 0x00;
    const Bytes rawCipher = a.openssl.encrypt(block, {"rsa_padding_mode:none"});
    // The buffer was cut to 16 octets above and must be brought back to 256 before its pointer is
    // passed with that length.
    plain.assign(256, 0);
    length = 256;
    ASSERT_EQ(app.DecryptRsa(a.key, 1, rawCipher.data(), 256, plain.data(), &length), SC_OK);
    EXPECT_EQ(plain, block);
}

TEST(AppObjectOperations, OnlyRsaKeysOfTheApplicationReachTheCard)
{
    SigningApp a;
    SCPkcs15App &app = *a.card.app;
    // The second application has a record at the same path and with the same key reference, so
    // only the ownership of the record can explain the refusal.
    pkcs15test::ListCard other;
    other.put(0x4402, keyRecord("Obcy", json{"private"}));
    other.load(pkcs15test::odfRecord("privateKeys", "3f0050154402"));
    ASNobject *foreign = other.record(other.list<SCPkcs15PrivateKeyList>(0xA0), 0);

    const Bytes data(51, 0x01);
    Bytes out(256);
    std::uint32_t length = 256;
    // Loading and importing have already sent commands; clearing them here makes the last check
    // count only what the refused calls send.
    a.card.card.model().clearReceived();
    // A record of this application that is not an RSA key gets the wrong-type answer, while a
    // foreign or null one is not found at all and gets the invalid-handle answer.
    EXPECT_EQ(app.SignRsa(a.certificate, 2, 0, data.data(), 51, out.data(), &length), SC_E_PKCS15_WRONG_HANDLE_TYPE);
    EXPECT_EQ(app.DecryptRsa(a.certificate, 2, out.data(), 256, out.data(), &length), SC_E_PKCS15_WRONG_HANDLE_TYPE);
    EXPECT_EQ(app.SignRsa(foreign, 2, 0, data.data(), 51, out.data(), &length), SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_EQ(app.DecryptRsa(foreign, 2, out.data(), 256, out.data(), &length), SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_EQ(app.SignRsa(nullptr, 2, 0, data.data(), 51, out.data(), &length), SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_TRUE(a.card.card.model().received().empty());
}

TEST(AppObjectOperations, AttributeChangesAreWrittenOrUndone)
{
    SigningApp a;
    SCPkcs15App &app = *a.card.app;
    SCPkcs15ObjectAttributeList none;
    // Not modifiable: refused before anything else.
    EXPECT_EQ(app.SetObjectAttributes(a.key, none), SC_E_WRITE_PROTECTED);
    // The key record carries the modifiable flag from the start, so the first refusal came from
    // the missing application state bit. Both are needed: the read-only key is still refused once
    // the bit is set, even for an empty change.
    app.SetStateBits(SC_PKCS15_APP_MODIFIABLE);
    EXPECT_EQ(app.SetObjectAttributes(a.key, none), SC_OK);
    EXPECT_EQ(app.SetObjectAttributes(a.readOnlyKey, none), SC_E_PKCS15_OBJECT_READ_ONLY);
    EXPECT_EQ(app.SetObjectAttributes(nullptr, none), SC_E_PKCS15_INVALID_HANDLE);

    // A new label reaches the card; a subject the list cannot decode is passed over.
    SCPkcs15ObjectAttributeList change;
    addValue(change, SC_PKCS15_ATTR_LABEL, text("Nowy podpis"));
    // The octets 3005 announce a SEQUENCE of five octets with none behind them, so decoding must
    // fail. The call still succeeds and the label beside it is written.
    addValue(change, 0x00010101, fromHex("3005"));
    ASSERT_EQ(app.SetObjectAttributes(a.key, change), SC_OK);
    EXPECT_EQ(a.label(a.key), "Nowy podpis");
    const std::string onCard = toHex(a.card.get(0x4402));
    EXPECT_NE(onCard.find(toHex(text("Nowy podpis"))), std::string::npos);

    // A refusal that is no decoding problem undoes the whole change.
    SCPkcs15ObjectAttributeList refused;
    // The label stands before the modulus so that, applied in order, it has already been changed
    // when the modulus is refused; only a real rollback brings the old one back.
    addValue(refused, SC_PKCS15_ATTR_LABEL, text("Inny"));
    addValue(refused, SC_PKCS15_ATTR_RSA_MODULUS, a.parts.n);
    EXPECT_EQ(app.SetObjectAttributes(a.key, refused), SC_E_PKCS15_ATTRIBUTE_READ_ONLY);
    EXPECT_EQ(a.label(a.key), "Nowy podpis");
    EXPECT_EQ(toHex(a.card.get(0x4402)), onCard);

    // A certificate's issuer that does not decode: the record is written unchanged.
    MemFile before;
    ASSERT_GT(a.certificates->EncodeRecord(a.certificate, before), 0);
    SCPkcs15ObjectAttributeList issuer;
    // The value is well-formed DER, an OCTET STRING with the one octet aa, but an issuer name is a
    // SEQUENCE.
    addValue(issuer, SC_PKCS15_ATTR_CERT_ISSUER, fromHex("0401aa"));
    EXPECT_EQ(app.SetObjectAttributes(a.certificate, issuer), SC_OK);
    MemFile after;
    ASSERT_GT(a.certificates->EncodeRecord(a.certificate, after), 0);
    EXPECT_EQ(toHex(Bytes(after.GetPointer(0), after.GetPointer(0) + after.GetSize())),
              toHex(Bytes(before.GetPointer(0), before.GetPointer(0) + before.GetSize())));
}

// A directory file that cannot grow on the card: the card keeps the old
// file, the record is the old one again, and the answer is "no space".
TEST(AppObjectOperations, NoRoomForTheChangeRestoresRecordAndFile)
{
    SigningApp a;
    SCPkcs15App &app = *a.card.app;
    app.SetStateBits(SC_PKCS15_APP_MODIFIABLE);
    const Bytes onCard = a.card.get(0x4402);
    // The memory is taken away only after the fixture is built, as importing the key and writing
    // its files need room. The 400-character label then makes the file outgrow its old size.
    a.card.card.model().setFreeMemory(0);
    SCPkcs15ObjectAttributeList change;
    addValue(change, SC_PKCS15_ATTR_LABEL, text(std::string(400, 'x')));
    EXPECT_EQ(app.SetObjectAttributes(a.key, change), SC_E_NO_SPACE_ON_CARD);
    EXPECT_EQ(a.label(a.key), "Podpis");
    a.card.card.model().setFreeMemory(0x8000);
    EXPECT_EQ(toHex(a.card.get(0x4402)), toHex(onCard));
}

namespace {

// A private key list that runs out of memory on one attribute type.
class StarvedList : public SCPkcs15PrivateKeyList {
public:
    using SCPkcs15PrivateKeyList::SCPkcs15PrivateKeyList;
    // Fails only when the chosen attribute is reached and passes the others to the real list, so
    // attributes placed before it have already taken effect in the record.
    ScStatus SetAttribute(const SCPkcs15ObjectAttribute *attribute, ASNobject *record) override
    {
        if (static_cast<std::uint32_t>(attribute->GetType()) == SC_PKCS15_ATTR_USER_CONSENT)
            return SC_E_NO_MEMORY;
        return SCPkcs15PrivateKeyList::SetAttribute(attribute, record);
    }
};

}  // namespace

// Memory running out half-way: the call answers so, and the record in
// memory is the one before the call, not a half-changed one.
TEST(AppObjectOperations, MemoryFailureLeavesTheRecordUnchanged)
{
    pkcs15test::ListCard card;
    card.put(0x4402, keyRecord("Podpis", json{"private", "modifiable"}));
    // The ODF names no private key file, so the application builds no list for tag 0xA0 and the
    // StarvedList added below is the only one there.
    card.load(pkcs15test::odfRecord("authObjects", "3f0050154401"));
    auto *list = new StarvedList(&card.card.card, SC_PKCS15_CLASS_BASE_PRIVATE_KEY);
    const std::uint16_t prkdf[] = {0x3F00, 0x5015, 0x4402};
    list->SetPath(SCPath(prkdf, 3), 0, 0);
    card.app->DirectoryFiles(0xA0).AddTail(list);
    ListPosition none = nullptr;
    // The search has no criteria and its result is ignored; it is run to make the list read its
    // records from the card before one is taken by index.
    list->FindObject(&none, nullptr, nullptr, false);
    ASNobject *key = card.record(*list, 0);
    ASSERT_NE(key, nullptr);
    card.app->SetStateBits(SC_PKCS15_APP_MODIFIABLE);

    SCPkcs15ObjectAttributeList change;
    addValue(change, SC_PKCS15_ATTR_LABEL, text("Zmieniony"));
    // The label comes first and is accepted, then the user consent attribute fails with no memory,
    // which leaves the change half done unless it is undone.
    change.AddInt(static_cast<std::int32_t>(SC_PKCS15_ATTR_USER_CONSENT), 1);
    EXPECT_EQ(card.app->SetObjectAttributes(key, change), SC_E_NO_MEMORY);
    Bytes label;
    ASSERT_EQ(pkcs15test::readAttribute(*list, key, SC_PKCS15_ATTR_LABEL, label), SC_OK);
    EXPECT_EQ(std::string(label.begin(), std::find(label.begin(), label.end(), 0)), "Podpis");
}
