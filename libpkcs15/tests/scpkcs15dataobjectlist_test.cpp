// The data-object list on a card: records with and without application
// names, values in files or in the record, the kinds by record tag, the
// name/OID rules of writes, new data files.
#include <gtest/gtest.h>

#include "libpkcs15/scpkcs15dataobjectlist.h"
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

// As with the certificates, this id has to match the end of the path in the ODF record,
// 3f0050154407.
constexpr std::uint16_t kDodf = 0x4407;

// The value passed in becomes the whole of typeAttributes, either a path or the data itself; there
// is no further member around it as there is in a certificate record. The label does not identify
// a record, so tests refer to records by index.
Bytes dataObject(const json &classAttributes, const json &value, const std::string &label = "Dane")
{
    return pyEncode("DataObject", {{"commonObjectAttributes", {{"label", label}}},
                                   {"classAttributes", classAttributes},
                                   {"typeAttributes", value}});
}

json inFile(const std::string &path)
{
    return {{"indirect", {{"path", path}}}};
}

// Index 0 has a name and a file, index 1 has neither name nor OID and a path to a missing file,
// index 2 has an OID and its value in the record, and index 3 has an OID and another record tag.
// The tests depend on this order.
struct DataCard {
    DataCard()
    {
        Bytes oidObject = dataObject({{"applicationOID", "1.2.840.113549.1.15"}}, inFile("3f0050154702"), "OID");
        // The tag is a single byte, so replacing it changes the kind of the record and leaves the
        // length and content valid.
        oidObject[0] = 0xA1;
        card.put(0x4701, fromHex("c0ffee"));
        card.put(kDodf, cat({dataObject({{"applicationName", "Kontenery"}}, inFile("3f0050154701")),
                             dataObject({{"iD", "aa"}}, inFile("3f0050154799"), "Pusty"),
                             dataObject({{"applicationOID", "1.2.3"}}, {{"direct", "010203"}}), oidObject}));
        card.load(odfRecord("dataObjects", "3f0050154407"));
    }
    ListCard card;
    // The list is looked up on each call. After a new load this gives the list of the new
    // application, while a reference fetched earlier still belongs to the old one.
    SCPkcs15DataObjectList &list() { return card.list<SCPkcs15DataObjectList>(0xA7); }
    ASNobject *record(int index) { return card.record(list(), index); }
};

TEST(DataObjectList, ReadsOfEveryKindOfRecord)
{
    DataCard data;
    SCPkcs15DataObjectList &list = data.list();
    ASSERT_EQ(list.GetRecordList()->GetCount(), 4);
    // All four entries have to be decoded as records, with none left over as raw bytes, including
    // the one with tag A1 and the one without name or OID.
    EXPECT_TRUE(list.Records().RawEntries().IsEmpty());
    // Two expected values can be worked out by hand. The direct value 010203 comes back with its
    // header, 80 03, in front. The OID 1.2.3 becomes 06 02 2a 03, since the first two numbers
    // share one byte: 1 * 40 + 2 = 42 = 2a. Attribute 1 depends on the record tag: 01000600 for
    // index 0, 03000600 for index 3.
    struct Case {
        int record;
        std::uint32_t id;
        ScStatus result;
        std::string value;
    } cases[] = {
        {0, 1, SC_OK, "01000600"},
        {0, SC_PKCS15_ATTR_DATA_VALUE, SC_OK, "c0ffee"},
        {0, 0xFF000002, SC_OK, "c0ffee"},
        {0, SC_PKCS15_ATTR_DATA_APPLICATION, SC_OK, toHex(Bytes{'K', 'o', 'n', 't', 'e', 'n', 'e', 'r', 'y'})},
        {0, SC_PKCS15_ATTR_DATA_APPLICATION_OID, SC_E_PKCS15_ATTR_NOT_FOUND, ""},
        {0, 0x602, SC_E_PKCS15_UNSUPPORTED_ATTR, ""},
        {0, 0x201, SC_E_PKCS15_INVALID_ATTR, ""},
        {0, 0xFF000001, SC_E_PKCS15_INVALID_ATTR, ""},
        // Neither name nor OID: a record all the same; its file is missing.
        {1, SC_PKCS15_ATTR_DATA_VALUE, SC_OK, ""},
        {1, SC_PKCS15_ATTR_DATA_APPLICATION, SC_E_PKCS15_ATTR_NOT_FOUND, ""},
        {2, SC_PKCS15_ATTR_DATA_VALUE, SC_OK, "8003010203"},
        {2, SC_PKCS15_ATTR_DATA_APPLICATION_OID, SC_OK, "06022a03"},
        {3, 1, SC_OK, "03000600"},
    };
    for (const Case &c : cases) {
        // A fresh buffer for each case, so an expected empty value also shows that a failed read
        // leaves nothing behind.
        Bytes got;
        EXPECT_EQ(readAttribute(list, data.record(c.record), c.id, got), c.result)
            << c.record << " " << std::hex << c.id;
        EXPECT_EQ(toHex(got), c.value) << c.record << " " << std::hex << c.id;
    }
}

TEST(DataObjectList, WritesFollowTheNameAndOidRules)
{
    DataCard data;
    SCPkcs15DataObjectList &list = data.list();
    // Gives the live attributes of a record in memory, so the presence flags can be checked
    // directly and not through the list's answers.
    auto common = [&](int index) -> ASNPkcs15CommonDataObjectAttributes & {
        return static_cast<SCPkcs15DataObject *>(data.record(index))->classAttributes;
    };
    // A value held in the record cannot be written.
    SCPkcs15ObjectAttribute value(SC_PKCS15_ATTR_DATA_VALUE);
    ASSERT_TRUE(value.SetValue("\x01", 1));
    EXPECT_EQ(list.SetAttribute(&value, data.record(2)), SC_E_PKCS15_ATTRIBUTE_READ_ONLY);

    // No value on a record without OID: an empty name, present.
    SCPkcs15ObjectAttribute noName(SC_PKCS15_ATTR_DATA_APPLICATION);
    // The attribute was given no value at all, which differs from a missing name: the flag is set
    // and the length is 0.
    ASSERT_EQ(list.SetAttribute(&noName, data.record(1)), SC_OK);
    EXPECT_TRUE(common(1).wasApplicationName);
    EXPECT_EQ(common(1).applicationName.length, 0);
    // An OID on it drops the empty name; a bad OID changes nothing.
    SCPkcs15ObjectAttribute badOid(SC_PKCS15_ATTR_DATA_APPLICATION_OID);
    // The tag is 04, an OCTET STRING, where an OID needs 06. The length is passed explicitly
    // because the bytes contain a zero.
    ASSERT_TRUE(badOid.SetValue("\x04\x01\x00", 3));
    EXPECT_EQ(list.SetAttribute(&badOid, data.record(1)), SC_E_PKCS15_INVALID_ATTR_VALUE);
    EXPECT_FALSE(common(1).wasApplicationOID);
    // The OID 1.3.6.1.4.10: 2b is 1 * 40 + 3, and the other four numbers take one byte each.
    const Bytes oid = fromHex("06052b0601040a");
    SCPkcs15ObjectAttribute goodOid(SC_PKCS15_ATTR_DATA_APPLICATION_OID);
    ASSERT_TRUE(goodOid.SetValue(oid.data(), static_cast<std::uint32_t>(oid.size())));
    ASSERT_EQ(list.SetAttribute(&goodOid, data.record(1)), SC_OK);
    EXPECT_TRUE(common(1).wasApplicationOID);
    EXPECT_FALSE(common(1).wasApplicationName);
    // Saving works although the file of this record is missing, as only its attributes were
    // changed. The reload below checks that the OID reached the directory.
    ASSERT_EQ(list.SaveObject(data.record(1)), SC_OK);
    // A name without value on a record with an OID is not kept.
    ASSERT_EQ(list.SetAttribute(&noName, data.record(2)), SC_OK);
    // SetAttribute returned SC_OK, so the status does not tell a caller that the empty name was
    // dropped.
    EXPECT_FALSE(common(2).wasApplicationName);

    // A new value of a file-held object is written by SaveObject, with the directory file.
    SCPkcs15ObjectAttribute contents(0xFF000002);
    ASSERT_TRUE(contents.SetValue("\x11\x22\x33\x44", 4));
    ASSERT_EQ(list.SetAttribute(&contents, data.record(0)), SC_OK);
    Bytes got;
    // The new value is returned by reads from the moment it is set, before SaveObject has been
    // called.
    ASSERT_EQ(readAttribute(list, data.record(0), SC_PKCS15_ATTR_DATA_VALUE, got), SC_OK);
    EXPECT_EQ(toHex(got), "11223344");
    ASSERT_EQ(list.SaveObject(data.record(0)), SC_OK);
    EXPECT_EQ(toHex(data.card.get(0x4701)), "11223344");
    data.card.load(odfRecord("dataObjects", "3f0050154407"));
    SCPkcs15DataObjectList &reloaded = data.list();
    ASSERT_EQ(reloaded.GetRecordList()->GetCount(), 4);
    ASSERT_EQ(readAttribute(reloaded, data.record(1), SC_PKCS15_ATTR_DATA_APPLICATION_OID, got), SC_OK);
    EXPECT_EQ(toHex(got), toHex(oid));
    EXPECT_EQ(readAttribute(reloaded, data.record(1), SC_PKCS15_ATTR_DATA_APPLICATION, got),
              SC_E_PKCS15_ATTR_NOT_FOUND);
}

TEST(DataObjectList, ANewDataObjectGetsAFileFromA000)
{
    DataCard data;
    // The card was loaded before this file appeared, yet the new object has to pass over A000 and
    // take A001.
    data.card.put(0xA000, {0x00});
    SCPkcs15DataObjectList &list = data.list();
    ASNobject *created = nullptr;
    ASSERT_EQ(list.NewRecord(&created, SC_PKCS15_CLASS_OPAQUE_DATA_OBJECT), SC_OK);
    ASSERT_EQ(list.PrepareNewFile(created, 0, 0x0011, data.card.app->GetSecurityReferences()), SC_OK);
    SCPkcs15ObjectAttribute name(SC_PKCS15_ATTR_DATA_APPLICATION);
    ASSERT_TRUE(name.SetValue("Aplikacja", 9));
    ASSERT_EQ(list.SetAttribute(&name, created), SC_OK);
    SCPkcs15ObjectAttribute contents(SC_PKCS15_ATTR_DATA_VALUE);
    ASSERT_TRUE(contents.SetValue("dane", 4));
    ASSERT_EQ(list.SetAttribute(&contents, created), SC_OK);
    ASSERT_EQ(list.SaveObject(created), SC_OK);
    EXPECT_EQ(data.card.get(0xA001), (Bytes{'d', 'a', 'n', 'e'}));
    Bytes got;
    // The new record is of the same kind as record 0, the one with a plain record tag.
    ASSERT_EQ(readAttribute(list, created, 1, got), SC_OK);
    EXPECT_EQ(toHex(got), "01000600");

    // Read back by a fresh application: five records, the new one last.
    ListCard &card = data.card;
    card.load(odfRecord("dataObjects", "3f0050154407"));
    SCPkcs15DataObjectList &reloaded = card.list<SCPkcs15DataObjectList>(0xA7);
    ASSERT_EQ(reloaded.GetRecordList()->GetCount(), 5);
    int found = 0;
    for (int index = 0; index < 5; ++index) {
        // Record 1 points to a missing file but still answers SC_OK with an empty value, so this
        // assertion holds for all five records.
        ASSERT_EQ(readAttribute(reloaded, card.record(reloaded, index), SC_PKCS15_ATTR_DATA_VALUE, got), SC_OK);
        // The comparison yields 0 or 1, so found counts the records that hold the new value;
        // exactly one is expected.
        found += got == Bytes{'d', 'a', 'n', 'e'};
    }
    EXPECT_EQ(found, 1);
}

}  // namespace
