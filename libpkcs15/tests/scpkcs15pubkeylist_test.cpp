// The public key list on a card: RSA values from the record or the key
// file checked against openssl, key hashes, EC records, the subclass
// attributes, trust, new records and new key files.
#include <gtest/gtest.h>

#include "libpkcs15/scpkcs15pubkeylist.h"
#include "pkcs15_list_card.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using nlohmann::json;
using orvalis::test::runChecked;
using pkcs15test::Bytes;
using pkcs15test::cat;
using pkcs15test::fromHex;
using pkcs15test::ListCard;
using pkcs15test::odfRecord;
using pkcs15test::pyEncode;
using pkcs15test::readAttribute;
using pkcs15test::toHex;

// The paths handed to odfRecord end in these same identifiers, 3f0050154403 and 3f0050154406, so a
// changed constant needs the path strings in the tests changed with it.
constexpr std::uint16_t kPukdf = 0x4403;
constexpr std::uint16_t kTrustedPukdf = 0x4406;

// An RSA key made by openssl: its PKCS#1 public key, modulus, exponent and
// the SHA-1 of the modulus by `openssl dgst`.
struct OpensslRsa {
    // Takes every expected value from one key file through openssl, so that a mistake in the
    // list's own decoding or hashing cannot also sit in the value it is compared with.
    OpensslRsa()
    {
        const auto key = orvalis::test::opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        const std::string pkcs1 =
            runChecked({"openssl", "rsa", "-in", key.string(), "-RSAPublicKey_out", "-outform", "DER"});
        publicKey = Bytes(pkcs1.begin(), pkcs1.end());
        const std::string text = runChecked({"openssl", "rsa", "-in", key.string(), "-noout", "-modulus"});
        // For "Modulus=ABCD\n" the equals sign is at 7 and the last character before the line end
        // at 11, so four characters are taken from position 8. A line end left in would spoil the
        // hex conversion.
        const std::string hex = text.substr(text.find('=') + 1, text.find_last_not_of("\r\n") - text.find('='));
        modulus = fromHex(hex);
        // The hash runs over the raw modulus octets, neither their hex text nor a DER integer with
        // its leading zero; -binary makes openssl answer with 20 raw octets.
        const std::string hash = runChecked({"openssl", "dgst", "-sha1", "-binary"},
                                            std::string(modulus.begin(), modulus.end()));
        keyHash = Bytes(hash.begin(), hash.end());
    }
    orvalis::test::TempDir dir;
    Bytes publicKey, modulus, keyHash;
    // 65537, openssl's default exponent, which the key generation above does not change.
    const Bytes exponent = fromHex("010001");
};

// The local static makes the slow 2048-bit generation run on the first call only; later callers in
// the same process share that key.
const OpensslRsa &rsaKey()
{
    static const OpensslRsa made;
    return made;
}

// The identifier also goes into the label, so records stay distinguishable. Entries in extra
// replace those of the same name, because update overwrites.
json common(const std::string &id, const json &extra = json::object())
{
    json key = {{"iD", id}, {"usage", {"verify"}}};
    key.update(extra);
    return {{"commonObjectAttributes", {{"label", "Klucz " + id}}}, {"classAttributes", key}};
}

// The record holds only the path and a stated length of 2048 bits. No file needs to exist at the
// path, which is how a record with an unreachable key is made.
Bytes rsaByPath(const std::string &id, const std::string &path)
{
    json entry = common(id);
    entry["typeAttributes"] = {{"value", {{"indirect", {{"path", path}}}}}, {"modulusLength", 2048}};
    return pyEncode("PublicKeyType", {{"publicRSAKey", entry}});
}

// A small key that sits in the record itself: 3233 is hex 0ca1 and lies between 2048 and 4096,
// hence 12 bits, and the exponent 17 is hex 11. These are the octets the tests read back.
Bytes rsaInRecord(const std::string &id)
{
    json entry = common(id);
    entry["typeAttributes"] = {{"value", {{"direct", {{"raw", {{"modulus", 3233}, {"public_exponent", 17}}}}}}},
                               {"modulusLength", 12}};
    return pyEncode("PublicKeyType", {{"publicRSAKey", entry}});
}

Bytes ecByPath(const std::string &id, const std::string &path, const json &subClass)
{
    json entry = common(id);
    // A null argument leaves the field out altogether, instead of storing a JSON null under its
    // name.
    if (!subClass.is_null())
        entry["subClassAttributes"] = subClass;
    entry["typeAttributes"] = {{"value", {{"indirect", {{"path", path}}}}}};
    return pyEncode("PublicKeyType", {{"publicECKey", entry}});
}

// Reads one table of attributes from three records: one whose key file exists, one that carries
// its values itself and one whose path leads nowhere. The table also pins which status belongs to
// an absent, an unsupported and an invalid attribute.
TEST(PublicKeyList, RsaValuesFromTheFileOrTheRecord)
{
    const OpensslRsa &key = rsaKey();
    ListCard card;
    card.put(0x4601, key.publicKey);
    // File 4699 is not put on the card, so the third record decodes but its key value cannot be
    // fetched. The order here gives the indexes 0, 1 and 2 used below.
    card.put(kPukdf, cat({rsaByPath("45", "3f0050154601"), rsaInRecord("46"), rsaByPath("47", "3f0050154699")}));
    card.load(odfRecord("publicKeys", "3f0050154403"));
    auto &list = card.list<SCPkcs15PublicKeyList>(0xA1);
    ASNobject *inFile = card.record(list, 0);
    ASNobject *inRecord = card.record(list, 1);
    ASNobject *missing = card.record(list, 2);

    // Some identifiers stand in the table twice, by name and as a 0xFF0000xx number, and must give
    // the same value: 0xFF000015 the modulus and 0xFF000080 the key hash. The modulus length 0800
    // is 2048. For the record without a file the key identifier still reads, since it needs no key
    // file.
    struct Case {
        ASNobject *record;
        std::uint32_t id;
        ScStatus result;
        std::string value;
    } cases[] = {
        {inFile, 1, SC_OK, "01020100"},
        {inFile, SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS, SC_OK, toHex(key.modulus)},
        {inFile, 0xFF000015, SC_OK, toHex(key.modulus)},
        {inFile, SC_PKCS15_ATTR_RSA_PUBLIC_KEY_EXPONENT, SC_OK, "010001"},
        {inFile, SC_PKCS15_ATTR_PUBLIC_KEY_HASH, SC_OK, toHex(key.keyHash)},
        {inFile, 0xFF000080, SC_OK, toHex(key.keyHash)},
        {inFile, SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS_LENGTH, SC_OK, "0800"},
        {inFile, SC_PKCS15_ATTR_KEY_ACCESS_FLAGS, SC_OK, "00000002ffffffff"},
        {inFile, SC_PKCS15_ATTR_RSA_PUBLIC_KEY_INFO, SC_E_PKCS15_ATTR_NOT_FOUND, ""},
        {inFile, 0x01020105, SC_E_PKCS15_UNSUPPORTED_ATTR, ""},
        {inFile, 0x04020101, SC_E_PKCS15_INVALID_ATTR, ""},
        {inFile, SC_PKCS15_ATTR_PUBLIC_SUBJECT, SC_E_PKCS15_ATTR_NOT_FOUND, ""},
        {inFile, 0x20105, SC_E_PKCS15_UNSUPPORTED_ATTR, ""},
        {inRecord, SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS, SC_OK, "0ca1"},
        {inRecord, SC_PKCS15_ATTR_RSA_PUBLIC_KEY_EXPONENT, SC_OK, "11"},
        {inRecord, SC_PKCS15_ATTR_KEY_ACCESS_FLAGS, SC_OK, "00000002ffffffff"},
        {inRecord, SC_PKCS15_ATTR_PUBLIC_KEY_HASH, SC_OK, toHex(orvalis::test::digest("SHA1", fromHex("0ca1")))},
        {missing, SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS, SC_E_FILE_NOT_FOUND, ""},
        {missing, SC_PKCS15_ATTR_KEY_ID, SC_OK, "47"},
    };
    for (const Case &c : cases) {
        // A fresh buffer for each case: with one shared buffer, a failing read could be compared
        // with the octets of the case before it instead of with nothing.
        Bytes got;
        EXPECT_EQ(readAttribute(list, c.record, c.id, got), c.result) << std::hex << c.id;
        EXPECT_EQ(toHex(got), c.value) << std::hex << c.id;
    }
    // Records of another list are refused.
    ASNPkcs15PublicKeyType foreign;
    Bytes got;
    // The object has the right type but was never added to this list, so the refusal rests on
    // membership and not on the type.
    EXPECT_EQ(readAttribute(list, &foreign, 1, got), SC_E_PKCS15_INVALID_HANDLE);
}

// Follows one EC record through reading, removal, replacement and saving of its subclass
// attributes, with a second list beside it to show where the trust answer comes from.
TEST(PublicKeyList, EcRecordsSubclassAttributesAndTrust)
{
    // One octet 04 and 64 octets aa make 65 octets, hex 41. The attribute is expected back as a
    // DER octet string, so 0441 stands before them.
    const json subClass = {{"publicKeyData", "04" + std::string(128, 'a')}};
    ListCard card;
    card.put(kPukdf, ecByPath("50", "3f0050154610", subClass));
    // The null pointer becomes a JSON null, so this record has no subclass attributes at all.
    card.put(kTrustedPukdf, ecByPath("51", "3f0050154611", nullptr));
    card.load(cat({odfRecord("publicKeys", "3f0050154403"), odfRecord("trustedPublicKeys", "3f0050154406")}));
    auto &list = card.list<SCPkcs15PublicKeyList>(0xA1);
    // One list class serves both record files; A1 and A2 are the ODF tags of publicKeys and
    // trustedPublicKeys.
    auto &trusted = card.list<SCPkcs15PublicKeyList>(0xA2);
    ASNobject *ec = card.record(list, 0);

    Bytes got;
    ASSERT_EQ(readAttribute(list, ec, 1, got), SC_OK);
    EXPECT_EQ(toHex(got), "04020100");
    // The EC family answers nothing and succeeds; others are not of this record.
    EXPECT_EQ(readAttribute(list, ec, 0x04020101, got), SC_OK);
    // The counterpart of 0x04020101 on an RSA record in the test above: an attribute of the other
    // key family is invalid for the record, which differs from being absent.
    EXPECT_EQ(readAttribute(list, ec, SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS, got), SC_E_PKCS15_INVALID_ATTR);
    EXPECT_EQ(readAttribute(list, ec, SC_PKCS15_ATTR_PUBLIC_KEY_HASH, got), SC_E_PKCS15_ATTR_NOT_FOUND);
    ASSERT_EQ(readAttribute(list, ec, SC_PKCS15_ATTR_PUBLIC_KEY_DATA, got), SC_OK);
    EXPECT_EQ(toHex(got), "0441" + std::string("04") + std::string(128, 'a'));
    // The record has subclass attributes but only key data in them, so the parameters count as not
    // found.
    EXPECT_EQ(readAttribute(list, ec, SC_PKCS15_ATTR_PUBLIC_PARAMETERS, got), SC_E_PKCS15_ATTR_NOT_FOUND);

    // Neither record encodes anything about trust. The two answers, 00 here and ff below,
    // therefore follow from the list that holds the record.
    ASSERT_EQ(readAttribute(list, ec, SC_PKCS15_ATTR_PUBLIC_TRUSTED, got), SC_OK);
    EXPECT_EQ(toHex(got), "00");
    ASSERT_EQ(readAttribute(trusted, card.record(trusted, 0), 0xFF000005, got), SC_OK);
    EXPECT_EQ(toHex(got), "ff");
    SCPkcs15ObjectAttribute trust(SC_PKCS15_ATTR_PUBLIC_TRUSTED);
    // Setting the value has to succeed first, so that the refusal below can only come from the
    // list.
    ASSERT_TRUE(trust.SetBool(true));
    EXPECT_EQ(list.SetAttribute(&trust, ec), SC_E_PKCS15_ATTRIBUTE_READ_ONLY);

    // Removing the subject name keeps the subclass attributes while the key data stays.
    SCPkcs15ObjectAttribute noSubject(SC_PKCS15_ATTR_PUBLIC_SUBJECT);
    // An attribute object without a value asks for removal. The record never had a subject name,
    // and removing an absent one still succeeds.
    ASSERT_EQ(list.SetAttribute(&noSubject, ec), SC_OK);
    EXPECT_TRUE(static_cast<ASNPkcs15PublicKeyType *>(ec)->hasSubClassAttributes());
    SCPkcs15ObjectAttribute noData(SC_PKCS15_ATTR_PUBLIC_KEY_DATA);
    ASSERT_EQ(list.SetAttribute(&noData, ec), SC_OK);
    // With the key data gone nothing is left inside, and the optional container has to go as well;
    // it comes back when the parameters are set below.
    EXPECT_FALSE(static_cast<ASNPkcs15PublicKeyType *>(ec)->hasSubClassAttributes());
    // Named-curve parameters written and read back.
    const Bytes p256 = fromHex("06082a8648ce3d030107");
    SCPkcs15ObjectAttribute curve(SC_PKCS15_ATTR_PUBLIC_PARAMETERS);
    ASSERT_TRUE(curve.SetValue(p256.data(), static_cast<std::uint32_t>(p256.size())));
    ASSERT_EQ(list.SetAttribute(&curve, ec), SC_OK);
    EXPECT_TRUE(static_cast<ASNPkcs15PublicKeyType *>(ec)->hasSubClassAttributes());
    ASSERT_EQ(readAttribute(list, ec, SC_PKCS15_ATTR_PUBLIC_PARAMETERS, got), SC_OK);
    EXPECT_EQ(toHex(got), toHex(p256));
    SCPkcs15ObjectAttribute garbage(SC_PKCS15_ATTR_PUBLIC_PARAMETERS);
    // A sequence header that announces five octets with none behind it, so decoding has to fail.
    ASSERT_TRUE(garbage.SetValue("\x30\x05", 2));
    EXPECT_EQ(list.SetAttribute(&garbage, ec), SC_E_PKCS15_INVALID_ATTR_VALUE);
    ASSERT_EQ(list.SaveObject(ec), SC_OK);
    // The saved file is decoded by the Python side, not by the list. That it still names the curve
    // also shows that the refused parameters did not replace the earlier ones.
    const json saved = pkcs15test::pyDecode("PublicKeyType", card.get(kPukdf));
    EXPECT_EQ(saved["publicECKey"]["subClassAttributes"]["domainParameters"]["named"], "1.2.840.10045.3.1.7")
        << saved.dump();
}

// Creates a record for each accepted class, then completes only the RSA one, whose key values must
// end up in a file of their own with the record pointing at it.
TEST(PublicKeyList, NewRecordsAndANewRsaKeyFile)
{
    const OpensslRsa &key = rsaKey();
    ListCard card;
    // Occupies identifier 7000, so the new key file is expected at 7001 and the test would notice
    // an existing file being overwritten.
    card.put(0x7000, {0x30, 0x00});
    // The record file exists but holds no record, which is why the final count speaks only of
    // records made here.
    card.put(kPukdf, {0x00});
    card.load(odfRecord("publicKeys", "3f0050154403"));
    auto &list = card.list<SCPkcs15PublicKeyList>(0xA1);
    // Class 0 names no key type and gives an EC record. The last two classes differ from the
    // accepted ones and must be refused before a record exists.
    struct Case {
        std::uint32_t objectClass;
        ScStatus result;
        const char *type;
    } cases[] = {
        {0, SC_OK, "04020100"},
        {SC_PKCS15_CLASS_RSA_PUBLIC_KEY, SC_OK, "01020100"},
        {SC_PKCS15_CLASS_EC_PUBLIC_KEY, SC_OK, "04020100"},
        {0x00020100, SC_E_PKCS15_UNSUPPORTED_TYPE, ""},
        {0x01010100, SC_E_PKCS15_UNSUPPORTED_TYPE, ""},
    };
    for (const Case &c : cases) {
        ASNobject *created = nullptr;
        ASSERT_EQ(list.NewRecord(&created, c.objectClass), c.result) << std::hex << c.objectClass;
        // A refused class leaves no record to read or remove.
        if (c.result != SC_OK)
            continue;
        Bytes got;
        ASSERT_EQ(readAttribute(list, created, 1, got), SC_OK);
        EXPECT_EQ(toHex(got), c.type);
        // Only the RSA record goes on; the others are taken out again at once, which keeps the
        // final count at one.
        if (c.objectClass != SC_PKCS15_CLASS_RSA_PUBLIC_KEY) {
            list.RemoveRecord(created);
            continue;
        }
        ASSERT_EQ(list.PrepareNewRsaKey(created, 0, 0x0011, card.app->GetSecurityReferences()), SC_OK);
        SCPkcs15ObjectAttribute modulus(0xFF000015);
        // These are 256 octets with the top bit set and no zero in front. The file must still
        // equal openssl's PKCS#1 encoding, which has that zero, so it has to be added when the
        // value is encoded.
        ASSERT_TRUE(modulus.SetValue(key.modulus.data(), static_cast<std::uint32_t>(key.modulus.size())));
        ASSERT_EQ(list.SetAttribute(&modulus, created), SC_OK);
        SCPkcs15ObjectAttribute exponent(SC_PKCS15_ATTR_RSA_PUBLIC_KEY_EXPONENT);
        ASSERT_TRUE(exponent.SetValue(key.exponent.data(), 3));
        ASSERT_EQ(list.SetAttribute(&exponent, created), SC_OK);
        SCPkcs15ObjectAttribute id(0xFF000001);
        ASSERT_TRUE(id.SetValue("\x45", 1));
        ASSERT_EQ(list.SetAttribute(&id, created), SC_OK);
        // After this save both places must agree: the key file holds the RSA values, and the
        // record holds only the path to it and the identifier.
        ASSERT_EQ(list.SaveObject(created), SC_OK);
        // The key file takes the first free identifier from 7000.
        EXPECT_EQ(toHex(card.get(0x7001)), toHex(key.publicKey));
        const json saved = pkcs15test::pyDecode("PublicKeyType", card.get(kPukdf));
        EXPECT_EQ(saved["publicRSAKey"]["typeAttributes"]["value"]["indirect"]["path"], "3f0050157001")
            << saved.dump();
        EXPECT_EQ(saved["publicRSAKey"]["classAttributes"]["iD"], "45");
    }
    EXPECT_EQ(list.GetRecordList()->GetCount(), 1);
}

}  // namespace
