// The key list layer: which key records denote the same key, and the
// common key attributes read and written through a list.
#include <gtest/gtest.h>

#include <optional>

#include "libpkcs15/asnpkcs15publickeytype.h"
#include "libpkcs15/scpkcs15keylist.h"
#include "libpkcs15/scpkcs15status.h"
#include "pkcs15test.h"

namespace {

using nlohmann::json;
using pkcs15test::Bytes;
using pkcs15test::fromHex;
using pkcs15test::pyEncode;
using pkcs15test::readAll;

// A key list whose record paths are the RSA public keys' value paths.
class PublicKeys : public SCPkcs15KeyList<ASNPkcs15PublicKeyType> {
public:
    PublicKeys() : SCPkcs15KeyList(nullptr, 0x20100) {}
    ASNPkcs15Path *GetRecordPath(ASNobject *record) override
    {
        auto *key = static_cast<ASNPkcs15PublicKeyType *>(record);
        ASNPkcs15PublicRSAKeyAttributes *rsa = key->getPublicRSAKeyAttributes();
        if (rsa == nullptr || rsa->value.m_chosenObject != &rsa->value.indirect)
            return nullptr;
        return &rsa->value.indirect;
    }
    ScStatus Get(ASNPkcs15PublicKeyType &record, SCPkcs15ObjectAttribute &attribute)
    {
        return GetKeyAttribute(record, static_cast<std::uint32_t>(attribute.GetType()), attribute);
    }
    ScStatus Set(ASNPkcs15PublicKeyType &record, const SCPkcs15ObjectAttribute &attribute)
    {
        return SetKeyAttribute(record, static_cast<std::uint32_t>(attribute.GetType()), attribute);
    }
};

// An RSA public key record; an empty path gives a direct value.
ASNPkcs15PublicKeyType *rsaRecord(const std::string &path, std::optional<long long> keyReference,
                                  const json &extra = json::object())
{
    json key = {{"iD", "45"}, {"usage", {"verify"}}};
    if (keyReference)
        key["keyReference"] = *keyReference;
    key.update(extra);
    json value = path.empty() ? json{{"direct", {{"raw", {{"modulus", 3233}, {"public_exponent", 17}}}}}}
                              : json{{"indirect", {{"path", path}}}};
    const Bytes der = pyEncode("PublicKeyType", {{"publicRSAKey",
                                                  {{"commonObjectAttributes", {{"label", "Klucz"}}},
                                                   {"classAttributes", key},
                                                   {"typeAttributes", {{"value", value}, {"modulusLength", 1024}}}}}});
    auto *record = new ASNPkcs15PublicKeyType();
    EXPECT_GT(readAll(*record, der), 0);
    return record;
}

TEST(KeyListCompare, PathAndKeyReferenceDecide)
{
    PublicKeys list;
    struct Case {
        const char *name;
        std::string pathA;
        std::optional<long long> refA;
        std::string pathB;
        std::optional<long long> refB;
        ScStatus expected;
        std::string idB = "45";
    } cases[] = {
        {"same path and reference", "3f0050154401", 5, "3f0050154401", 5, SC_OK},
        {"same path, other reference", "3f0050154401", 5, "3f0050154401", 6, SC_E_PKCS15_DIFFERENT},
        {"same path, one without reference", "3f0050154401", 5, "3f0050154401", std::nullopt, SC_E_PKCS15_DIFFERENT},
        {"other paths", "3f0050154401", 5, "3f0050154402", 5, SC_E_PKCS15_DIFFERENT},
        {"one held in the record", "3f0050154401", 5, "", 5, SC_E_PKCS15_DIFFERENT},
        {"both held in the record, same reference", "", 5, "", 5, SC_OK},
        {"2^31-1 counts as no reference", "", 0x7FFFFFFF, "", std::nullopt, SC_OK},
        {"held in the records, another iD", "", 5, "", 5, SC_E_PKCS15_DIFFERENT, "46"},
        {"by path, another iD", "3f0050154401", 5, "3f0050154401", 5, SC_OK, "46"},
        {"2^31-1 and 2^31 are both none", "", 0x7FFFFFFF, "", 0x80000000LL, SC_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15PublicKeyType *a = rsaRecord(c.pathA, c.refA);
        ASNPkcs15PublicKeyType *b = rsaRecord(c.pathB, c.refB, {{"iD", c.idB}});
        list.Records().AddTail(a);
        list.Records().AddTail(b);
        EXPECT_EQ(list.CompareRecords(a, b), c.expected);
        EXPECT_EQ(list.CompareRecords(b, a), c.expected);
    }
    // Neither a path nor common key attributes: the same key.
    ASNPkcs15PublicKeyType none;
    none.setChosen(nullptr);
    ASNPkcs15PublicKeyType other;
    other.setChosen(nullptr);
    EXPECT_EQ(list.CompareRecords(&none, &other), SC_OK);
    EXPECT_EQ(list.CompareRecords(&none, list.Records().GetHead()), SC_E_PKCS15_DIFFERENT);
}

TEST(KeyListAttributes, ReadDefaultsAndAbsentMembers)
{
    PublicKeys list;
    ASNPkcs15PublicKeyType *record = rsaRecord("3f0050154401", std::nullopt);
    list.Records().AddTail(record);

    SCPkcs15ObjectAttribute id(SC_PKCS15_ATTR_KEY_ID);
    ASSERT_EQ(list.Get(*record, id), SC_OK);
    std::uint32_t length = 0;
    const std::uint8_t *bytes = id.GetData(length);
    ASSERT_EQ(length, 1u);
    EXPECT_EQ(bytes[0], 0x45);

    SCPkcs15ObjectAttribute usage(SC_PKCS15_ATTR_KEY_USAGE);
    ASSERT_EQ(list.Get(*record, usage), SC_OK);
    std::uint32_t bits = 0, mask = 0;
    ASSERT_TRUE(usage.GetFlags(&bits, &mask));
    EXPECT_EQ(bits, PKCS15_USAGE_VERIFY);
    EXPECT_EQ(mask, 0xFFFFFFFFu);

    SCPkcs15ObjectAttribute native(SC_PKCS15_ATTR_KEY_NATIVE);
    ASSERT_EQ(list.Get(*record, native), SC_OK);
    bool value = false;
    ASSERT_TRUE(native.GetBool(value));
    EXPECT_TRUE(value);

    for (std::uint32_t absent : {SC_PKCS15_ATTR_KEY_ACCESS_FLAGS, SC_PKCS15_ATTR_KEY_REFERENCE,
                                 SC_PKCS15_ATTR_KEY_START_DATE, SC_PKCS15_ATTR_KEY_END_DATE}) {
        SCPkcs15ObjectAttribute attribute(static_cast<std::int32_t>(absent));
        EXPECT_EQ(list.Get(*record, attribute), SC_E_PKCS15_ATTR_NOT_FOUND) << std::hex << absent;
    }
    SCPkcs15ObjectAttribute beyond(0x108);
    EXPECT_EQ(list.Get(*record, beyond), SC_E_PKCS15_UNSUPPORTED_ATTR);
    EXPECT_EQ(list.Set(*record, beyond), SC_E_PKCS15_UNSUPPORTED_ATTR);
}

TEST(KeyListAttributes, WritesReadBackAndReachTheEncoding)
{
    PublicKeys list;
    ASNPkcs15PublicKeyType *record = rsaRecord("3f0050154401", 5, {{"accessFlags", {"sensitive", "local"}}});
    list.Records().AddTail(record);

    // native FALSE is stored and read back; the usage keeps bits outside the mask.
    SCPkcs15ObjectAttribute native(SC_PKCS15_ATTR_KEY_NATIVE);
    ASSERT_TRUE(native.SetBool(false));
    ASSERT_EQ(list.Set(*record, native), SC_OK);
    EXPECT_NE(list.GetState() & SC_PKCS15_STATE_MODIFIED, 0u);
    SCPkcs15ObjectAttribute usage(SC_PKCS15_ATTR_KEY_USAGE);
    ASSERT_TRUE(usage.SetFlagsValue(PKCS15_USAGE_ENCRYPT, PKCS15_USAGE_ENCRYPT | PKCS15_USAGE_WRAP));
    ASSERT_EQ(list.Set(*record, usage), SC_OK);
    // The access flags take the value bits whole, whatever the mask says.
    SCPkcs15ObjectAttribute access(SC_PKCS15_ATTR_KEY_ACCESS_FLAGS);
    ASSERT_TRUE(access.SetFlagsValue(PKCS15_ACCESS_EXTRACTABLE, PKCS15_ACCESS_EXTRACTABLE));
    ASSERT_EQ(list.Set(*record, access), SC_OK);
    // An attribute without a flags value changes nothing.
    SCPkcs15ObjectAttribute noFlags(SC_PKCS15_ATTR_KEY_ACCESS_FLAGS);
    EXPECT_EQ(list.Set(*record, noFlags), SC_OK);
    SCPkcs15ObjectAttribute reference(SC_PKCS15_ATTR_KEY_REFERENCE);
    ASSERT_TRUE(reference.SetValue(fromHex("0102").data(), 2));
    ASSERT_EQ(list.Set(*record, reference), SC_OK);
    SCPkcs15ObjectAttribute start(SC_PKCS15_ATTR_KEY_START_DATE);
    ASSERT_TRUE(start.SetDate(2026, 12, 27, 18, 5, 9, -1));
    ASSERT_EQ(list.Set(*record, start), SC_OK);
    SCPkcs15ObjectAttribute notADate(SC_PKCS15_ATTR_KEY_END_DATE);
    ASSERT_TRUE(notADate.SetValue("jutro", 5));
    EXPECT_EQ(list.Set(*record, notADate), SC_E_PKCS15_INVALID_ATTR_VALUE);

    const json decoded = pkcs15test::pyDecode("PublicKeyType", asntest::encoded(*record));
    const json &key = decoded["publicRSAKey"]["classAttributes"];
    EXPECT_EQ(key["native"], false) << decoded.dump();
    EXPECT_EQ(key["usage"], json::array({"encrypt", "verify"}));
    EXPECT_EQ(key["accessFlags"], json::array({"extractable"}));
    EXPECT_EQ(key["keyReference"], 0x102);
    EXPECT_EQ(key["startDate"], "20261227180509Z");
    EXPECT_FALSE(key.contains("endDate"));

    SCPkcs15ObjectAttribute date(SC_PKCS15_ATTR_KEY_START_DATE);
    ASSERT_EQ(list.Get(*record, date), SC_OK);
    std::uint32_t Y = 0, M = 0, D = 0, h = 0, m = 0, s = 0;
    ASSERT_TRUE(date.GetDate(&Y, &M, &D, &h, &m, &s, nullptr));
    EXPECT_EQ((std::vector<std::uint32_t>{Y, M, D, h, m, s}), (std::vector<std::uint32_t>{2026, 12, 27, 18, 5, 9}));

    // Without a value the key reference goes.
    SCPkcs15ObjectAttribute cleared(SC_PKCS15_ATTR_KEY_REFERENCE);
    ASSERT_EQ(list.Set(*record, cleared), SC_OK);
    SCPkcs15ObjectAttribute after(SC_PKCS15_ATTR_KEY_REFERENCE);
    EXPECT_EQ(list.Get(*record, after), SC_E_PKCS15_ATTR_NOT_FOUND);
}

}  // namespace
