// The secret key list on a card: object classes by key type, key values in
// the record or in a key file, the key length from keyLen, the key file or
// the value, new records by class, values written back.
#include <gtest/gtest.h>

#include "libpkcs15/scpkcs15seckeylist.h"
#include "pkcs15_list_card.h"

namespace {

using nlohmann::json;
using pkcs15test::Bytes;
using pkcs15test::cat;
using pkcs15test::fromHex;
using pkcs15test::ListCard;
using pkcs15test::odfRecord;
using pkcs15test::pyEncode;
using pkcs15test::readAttribute;
using pkcs15test::toHex;

constexpr std::uint16_t kSkdf = 0x4408;
const std::string kAes = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// A secret key object: its key attributes, keyLen (negative: none) and value.
json secretKey(const std::string &id, long long keyLen, const json &value, const json &key = json::object())
{
    json classAttributes = {{"iD", id}, {"usage", {"encrypt", "decrypt"}}};
    classAttributes.update(key);
    json object = {{"commonObjectAttributes", {{"label", "Klucz " + id}}},
                   {"classAttributes", classAttributes},
                   {"typeAttributes", {{"value", value}}}};
    if (keyLen >= 0)
        object["subClassAttributes"] = {{"keyLen", keyLen}};
    return object;
}

json path(const std::string &fid)
{
    return {{"indirect", {{"path", "3f005015" + fid}}}};
}

struct SecretCard {
    SecretCard()
    {
        card.put(0x4801, pkcs15test::cat({{0x04, 0x20}, fromHex(kAes)}));
        card.put(0x4802, pkcs15test::cat({{0x04, 0x10}, Bytes(16, 0x5A)}));
        card.put(kSkdf,
                 cat({pyEncode("SecretKeyType", {{"desKey", secretKey("01", -1, {{"direct", "0102030405060708"}})}}),
                      pyEncode("SecretKeyType",
                               {{"otherKey",
                                 {{"keyType", "2.16.840.1.101.3.4.1.42"},
                                  {"keyAttr", secretKey("02", 256, path("4801"))}}}}),
                      pyEncode("SecretKeyType", {{"genericSecretKey", secretKey("03", -1, path("4899"))}}),
                      pyEncode("SecretKeyType",
                               {{"genericSecretKey", secretKey("04", 0, {{"direct", std::string(32, 'b')}})}}),
                      pyEncode("SecretKeyType",
                               {{"otherKey",
                                 {{"keyType", "1.2.3.4"},
                                  {"keyAttr", secretKey("05", -1, path("4802"), {{"accessFlags", {"sensitive"}}})}}}}),
                      pyEncode("SecretKeyType", {{"des3Key", secretKey("06", -1, path("4899"))}})}));
        card.load(odfRecord("secretKeys", "3f0050154408"));
    }
    ListCard card;
    SCPkcs15SecretKeyList &list() { return card.list<SCPkcs15SecretKeyList>(0xA3); }
    ASNobject *record(int index) { return card.record(list(), index); }
};

TEST(SecretKeyList, TypesValuesAndLengths)
{
    SecretCard secret;
    SCPkcs15SecretKeyList &list = secret.list();
    ASSERT_EQ(list.GetRecordList()->GetCount(), 6);
    struct Case {
        int record;
        std::uint32_t id;
        ScStatus result;
        std::string value;
    } cases[] = {
        // DES held in the record: its class, bytes and length from the value.
        {0, 1, SC_OK, "03030100"},
        {0, SC_PKCS15_ATTR_SECRET_VALUE, SC_OK, "0102030405060708"},
        {0, 0xFF000003, SC_OK, "40"},
        // AES in a key file: keyLen wins; the value comes from the file.
        {1, 1, SC_OK, "0f030100"},
        {1, SC_PKCS15_ATTR_SECRET_LENGTH, SC_OK, "0100"},
        {1, 0xFF000002, SC_OK, kAes},
        {1, SC_PKCS15_ATTR_KEY_ACCESS_FLAGS, SC_OK, "00000002ffffffff"},
        // A generic key whose file is missing: no value, no length known.
        {2, 1, SC_OK, "030100"},
        {2, SC_PKCS15_ATTR_SECRET_VALUE, SC_OK, ""},
        {2, SC_PKCS15_ATTR_SECRET_LENGTH, SC_E_PKCS15_ATTR_NOT_FOUND, ""},
        // keyLen 0 is no length: the value's.
        {3, SC_PKCS15_ATTR_SECRET_LENGTH, SC_OK, "80"},
        // An unknown key type: the key file tells; a stored accessFlags wins.
        {4, 1, SC_OK, "030100"},
        {4, SC_PKCS15_ATTR_SECRET_LENGTH, SC_OK, "80"},
        {4, SC_PKCS15_ATTR_KEY_ACCESS_FLAGS, SC_OK, "00000001ffffffff"},
        // Three-key DES without keyLen or a readable value: the type's default.
        {5, 1, SC_OK, "05030100"},
        {5, SC_PKCS15_ATTR_SECRET_LENGTH, SC_OK, "c0"},
        {0, 0x30103, SC_E_PKCS15_ATTR_NOT_FOUND, ""},
        {0, 0x20101, SC_E_PKCS15_UNSUPPORTED_ATTR, ""},
        {0, 0xFF000001, SC_E_PKCS15_INVALID_ATTR, ""},
        {0, SC_PKCS15_ATTR_KEY_ID, SC_OK, "01"},
    };
    for (const Case &c : cases) {
        Bytes got;
        EXPECT_EQ(readAttribute(list, secret.record(c.record), c.id, got), c.result)
            << c.record << " " << std::hex << c.id;
        EXPECT_EQ(toHex(got), c.value) << c.record << " " << std::hex << c.id;
    }
}

TEST(SecretKeyList, NewRecordsByClass)
{
    SecretCard secret;
    SCPkcs15SecretKeyList &list = secret.list();
    struct Case {
        std::uint32_t objectClass;
        ScStatus result;
        std::uint8_t tag;
        const char *type;
    } cases[] = {
        {0, SC_OK, 0x30, "030100"},
        {0x00030100, SC_OK, 0x30, "030100"},
        {0x05030100, SC_OK, 0xA4, "05030100"},
        {0x01030100, SC_OK, 0xA0, "01030100"},
        {0x0F030100, SC_OK, 0xAE, nullptr},
        {0x10030100, SC_E_PKCS15_UNSUPPORTED_TYPE, 0, nullptr},
        {0x00020100, SC_E_PKCS15_UNSUPPORTED_TYPE, 0, nullptr},
    };
    for (const Case &c : cases) {
        ASNobject *created = nullptr;
        ASSERT_EQ(list.NewRecord(&created, c.objectClass), c.result) << std::hex << c.objectClass;
        if (c.result != SC_OK)
            continue;
        EXPECT_EQ(created->tag, c.tag) << std::hex << c.objectClass;
        if (c.type != nullptr) {
            Bytes got;
            ASSERT_EQ(readAttribute(list, created, 1, got), SC_OK);
            EXPECT_EQ(toHex(got), c.type);
        }
        list.RemoveRecord(created);
    }
    EXPECT_EQ(list.GetRecordList()->GetCount(), 6);
}

TEST(SecretKeyList, ValuesWrittenToTheRecordOrTheKeyFile)
{
    SecretCard secret;
    SCPkcs15SecretKeyList &list = secret.list();
    const Bytes fresh(16, 0x77);
    SCPkcs15ObjectAttribute value(SC_PKCS15_ATTR_SECRET_VALUE);
    ASSERT_TRUE(value.SetValue(fresh.data(), 16));
    // The key file's value: the key object is marked modified and SaveObject writes it.
    ASSERT_EQ(list.SetAttribute(&value, secret.record(4)), SC_OK);
    SCPkcs15PathObjectInfo *object = nullptr;
    ASSERT_EQ(list.GetValueObject(secret.record(4), &object, false), SC_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->GetState() & SC_PKCS15_STATE_MODIFIED, 0u);
    SCPkcs15ObjectAttribute length(SC_PKCS15_ATTR_SECRET_LENGTH);
    ASSERT_TRUE(length.SetValue("\x80", 1));
    ASSERT_EQ(list.SetAttribute(&length, secret.record(4)), SC_OK);
    ASSERT_EQ(list.SaveObject(secret.record(4)), SC_OK);
    EXPECT_EQ(toHex(secret.card.get(0x4802)), "0410" + toHex(fresh));
    // Held in the record: the record changes.
    ASSERT_EQ(list.SetAttribute(&value, secret.record(0)), SC_OK);
    ASSERT_EQ(list.SaveObject(secret.record(0)), SC_OK);

    secret.card.load(odfRecord("secretKeys", "3f0050154408"));
    SCPkcs15SecretKeyList &reloaded = secret.list();
    std::vector<std::string> values;
    for (int index = 0; index < reloaded.GetRecordList()->GetCount(); ++index) {
        Bytes got;
        if (readAttribute(reloaded, secret.record(index), SC_PKCS15_ATTR_SECRET_VALUE, got) == SC_OK)
            values.push_back(toHex(got));
    }
    EXPECT_EQ(std::count(values.begin(), values.end(), toHex(fresh)), 2);
    // The written keyLen is read back from the card's SKDF.
    const Bytes skdf = secret.card.get(kSkdf);
    EXPECT_NE(toHex(skdf).find("a00630040202" "0080"), std::string::npos) << toHex(skdf);
    // Saving one key held in its record leaves the other one as it was.
    ASSERT_EQ(reloaded.GetRecordList()->GetCount(), 6);
    EXPECT_NE(toHex(skdf).find(toHex(Bytes(16, 0xBB))), std::string::npos);
    EXPECT_EQ(toHex(skdf).find("0102030405060708"), std::string::npos);
}

}  // namespace
