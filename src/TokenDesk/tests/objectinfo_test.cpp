/*
 * Checks the base node class through small subclasses, and the map of attribute results on its
 * own. Refresh calls the virtual ReadFromCard, then BuildProperties whatever the reading gave, and
 * returns the reading's result. TestNode takes that result from the test, so one class covers both
 * outcomes. The map test keeps working on one map, so its later counts and positions depend on the
 * earlier inserts.
 */
#include "src/TokenDesk/objectinfo.h"

#include <gtest/gtest.h>

namespace {

// A node whose reading result is chosen by the test.
class TestNode : public ObjectInfo {
public:
    explicit TestNode(int readResult) : m_readResult(readResult) {}
    int ReadFromCard() override
    {
        ++reads;
        if (m_readResult == 0) {
            lastResult = CKR_DEVICE_REMOVED;
            errorText = QString::fromUtf8("Brak karty");
        } else {
            isRead = 1;
        }
        return m_readResult;
    }
    void BuildProperties() override
    {
        properties.Clear();
        properties.SetCaption(QString::fromUtf8("Obiekt"));
        if (!isRead)
            properties.AddChild(QString::fromUtf8("Błąd"), errorText);
        else
            properties.AddChild(QString::fromUtf8("Etykieta"), QString::fromUtf8("klucz"));
    }
    int GetImageIndex() override { return 27; }
    int reads = 0;

private:
    int m_readResult;
};

TEST(ObjectInfo, RefreshRebuildsAlsoAfterAFailedRead)
{
    TestNode failing(0);
    EXPECT_EQ(failing.GetKind(), 0);
    EXPECT_EQ(failing.GetDevice(), nullptr);
    // This leftover child must vanish: the Clear in BuildProperties drops it, so the dump below
    // shows just the error line.
    failing.properties.AddChild(QString::fromUtf8("stary"));
    EXPECT_EQ(failing.Refresh(), 0);
    EXPECT_EQ(failing.reads, 1);
    EXPECT_EQ(DumpProperties(failing.properties), "Obiekt\n  Błąd = Brak karty\n");
    EXPECT_EQ(failing.lastResult, CKR_DEVICE_REMOVED);

    TestNode reading(1);
    EXPECT_EQ(reading.Refresh(), 1);
    EXPECT_EQ(DumpProperties(reading.properties), "Obiekt\n  Etykieta = klucz\n");
}

TEST(ObjectInfo, BaseReadingSucceeds)
{
    // Plain does not override ReadFromCard, so the 1 from Refresh is the base class's own result.
    struct Plain : ObjectInfo {
        void BuildProperties() override { properties.SetCaption(QString::fromUtf8("x")); }
        int GetImageIndex() override { return 0; }
    } plain;
    EXPECT_EQ(plain.Refresh(), 1);
    EXPECT_EQ(plain.properties.GetCaption(), QString::fromUtf8("x"));
}

TEST(ObjectInfo, AttributeResultMap)
{
    MapCkAttributeTypeToCkRv map;
    CK_ULONG value = 77;
    // A failed lookup must leave the output argument as it was, hence the 77 set beforehand.
    EXPECT_FALSE(map.Lookup(CKA_VALUE, value));
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(map.PLookup(CKA_VALUE), nullptr);

    map.SetAt(CKA_VALUE, CKR_ATTRIBUTE_SENSITIVE);
    map.SetAt(CKA_VALUE, CKR_ATTRIBUTE_TYPE_INVALID);
    map.SetAt(CKA_LABEL, CKR_OK);
    EXPECT_EQ(map.GetCount(), 2u);
    ASSERT_TRUE(map.Lookup(CKA_VALUE, value));
    EXPECT_EQ(value, CKR_ATTRIBUTE_TYPE_INVALID);
    ASSERT_NE(map.PLookup(CKA_LABEL), nullptr);
    EXPECT_EQ(map.PLookup(CKA_LABEL)->second, CKR_OK);

    // Access by key inserts a missing key.
    EXPECT_EQ(map[CKA_ID], 0u);
    map[CKA_ID] = CKR_GENERAL_ERROR;
    EXPECT_EQ(map.GetCount(), 3u);
    ASSERT_NE(map.GetAt(0), nullptr);
    // Positions follow the key values, not the order of insertion: CKA_LABEL is 0x3, CKA_VALUE
    // 0x11 and CKA_ID 0x102, so the label comes first although it was added second.
    EXPECT_EQ(map.GetAt(0)->first, CKA_LABEL);
    EXPECT_EQ(map.GetAt(3), nullptr);

    MapCkAttributeTypeToCkRv copy;
    // A key that map lacks, to show that Copy replaces the old contents instead of merging.
    copy.SetAt(CKA_MODULUS, 1);
    copy.Copy(map);
    EXPECT_EQ(copy.GetCount(), 3u);
    EXPECT_EQ(copy.PLookup(CKA_MODULUS), nullptr);
    copy.Copy(copy);
    EXPECT_EQ(copy.GetCount(), 3u);

    EXPECT_TRUE(map.RemoveKey(CKA_VALUE));
    EXPECT_FALSE(map.RemoveKey(CKA_VALUE));
    EXPECT_FALSE(map.Lookup(CKA_VALUE, value));
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
}

}  // namespace
