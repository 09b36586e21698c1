#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_reader.h"
#include "src/pkcs11/pkcs11impl/token/ownedstring.h"

namespace {

int g_readersDestroyed = 0;
int g_cardObjectsDestroyed = 0;

class FakeReader : public SCReader {
public:
    explicit FakeReader(const char *name = "fake") : SCReader(name) {}
    ~FakeReader() override { ++g_readersDestroyed; }

protected:
    ScStatus _Init(std::uint32_t *) override { return SC_OK; }
    ScStatus _Release() override { return SC_OK; }
    int _WaitForChange(std::uint32_t, bool) override { return 0; }
    ScStatus _Connect(std::uint32_t *) override { return SC_OK; }
    ScStatus _Disconnect(const std::uint32_t *) override { return SC_OK; }
    ScStatus _CardState(std::uint8_t *, std::uint32_t *) override { return SC_OK; }
    ScStatus _Lock() override { return SC_OK; }
    ScStatus _Unlock() override { return SC_OK; }
    ScStatus _TransmitAPDU(const std::uint8_t *, std::uint32_t, std::uint8_t *, std::uint32_t *) override
    {
        return SC_OK;
    }
};

class FakeCard : public SCReaderCard {
public:
    ScStatus DetachReader() override { return SC_OK; }
    ScStatus OnConnect(std::uint32_t) override { return SC_OK; }
    void OnDisconnect(std::uint32_t) override {}
    ScStatus OnReconnect(std::uint32_t) override { return SC_OK; }
    ScStatus OnTransactionStart(int) override { return SC_OK; }
    void OnTransactionEnd(int) override {}
    std::uint32_t GetTraceFlags() const override { return 0; }
    void TraceCommand(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, const std::uint8_t *, int, int,
                      const char *) override
    {
    }
    void TraceResponse(std::uint16_t, const std::uint8_t *, int, const char *) override {}
    void TraceError(ScStatus, const char *) override {}
};

// Opaque card objects and applications: only their addresses matter here.
SCPkcs15Card *newCardObject() { return reinterpret_cast<SCPkcs15Card *>(new int(0)); }
void destroyCardObject(SCPkcs15Card *card)
{
    ++g_cardObjectsDestroyed;
    delete reinterpret_cast<int *>(card);
}
int g_apps[3];
SCPkcs15App *app(int i) { return reinterpret_cast<SCPkcs15App *>(&g_apps[i]); }

// A record holding a reader, a card object, a header, production data, two
// applications, statuses and texts.
struct FilledRecord {
    SCReaderInfo record{"Reader 01"};
    FakeReader *reader = new FakeReader;

    FilledRecord()
    {
        g_readersDestroyed = g_cardObjectsDestroyed = 0;
        record.SetReader(reader);
        record.SetCardObject(newCardObject(), destroyCardObject);
        record.SetCardInfoHeader(SCFileHeader::Create(false));
        const std::uint8_t data[] = {1, 2, 3};
        EXPECT_TRUE(record.SetProductionDataBytes(data, 3));
        EXPECT_NE(record.AddApplication(app(0)), nullptr);
        EXPECT_NE(record.AddApplication(app(1)), nullptr);
        record.SetStatus(0x11, -1);
        record.SetText("reader", -1, false);
    }
};

TEST(OwnedString, SetAndAppend)
{
    char *text = nullptr;
    EXPECT_TRUE(AppendString(&text, "abc"));
    EXPECT_STREQ(text, "abc");
    EXPECT_TRUE(AppendString(&text, ""));
    EXPECT_TRUE(AppendString(&text, nullptr));
    EXPECT_STREQ(text, "abc");
    EXPECT_TRUE(AppendString(&text, "de"));
    EXPECT_STREQ(text, "abcde");
    // A value inside the text itself.
    EXPECT_TRUE(SetString(&text, text + 3));
    EXPECT_STREQ(text, "de");
    EXPECT_TRUE(AppendString(&text, text));
    EXPECT_STREQ(text, "dede");
    EXPECT_TRUE(SetString(&text, nullptr));
    EXPECT_EQ(text, nullptr);
}

TEST(SCReaderInfo, StatusAndTextPerApplicationAndForAll)
{
    FilledRecord f;
    SCReaderInfo &r = f.record;
    EXPECT_EQ(r.Status(-1), 0x11);
    EXPECT_EQ(r.Status(1), 0x11);
    EXPECT_EQ(r.Status(5), static_cast<ScStatus>(0xE0000004u));
    EXPECT_TRUE(r.SetStatus(0x22, 1));
    EXPECT_FALSE(r.SetStatus(0x33, 2));
    EXPECT_EQ(r.Status(0), 0x11);
    EXPECT_EQ(r.Status(1), 0x22);

    EXPECT_STREQ(r.Text(-1), "reader");
    EXPECT_STREQ(r.Text(0), "reader");
    EXPECT_TRUE(r.SetText(" one", 0, true));
    EXPECT_STREQ(r.Text(0), "reader one");
    EXPECT_STREQ(r.Text(1), "reader");
    EXPECT_FALSE(r.SetText("x", 2, false));
    EXPECT_EQ(r.Text(2), nullptr);
    EXPECT_TRUE(r.SetText(nullptr, 1, false));
    EXPECT_EQ(r.Text(1), nullptr);

    // Without applications the reader's own values still change.
    SCReaderInfo empty("Reader 02");
    EXPECT_TRUE(empty.SetStatus(0x44, -1));
    EXPECT_EQ(empty.Status(-1), 0x44);
    EXPECT_FALSE(empty.SetText("alone", -1, false));
    EXPECT_STREQ(empty.Text(-1), "alone");
    EXPECT_EQ(empty.Application(-1), nullptr);
    EXPECT_EQ(empty.ApplicationObject(0), nullptr);
}

TEST(SCReaderInfo, SetReaderKeepsTheCardOfTheSameReaderAndDropsItForAnother)
{
    FilledRecord f;
    SCReaderInfo &r = f.record;
    r.SetReader(f.reader);
    EXPECT_EQ(r.ApplicationCount(), 2);
    EXPECT_NE(r.CardObject(), nullptr);
    EXPECT_EQ(g_readersDestroyed, 0);

    auto *other = new FakeReader("other");
    r.SetReader(other);
    EXPECT_EQ(g_readersDestroyed, 1);
    EXPECT_EQ(g_cardObjectsDestroyed, 1);
    EXPECT_EQ(r.Reader(), other);
    EXPECT_EQ(r.ApplicationCount(), 0);
    EXPECT_EQ(r.CardObject(), nullptr);
    EXPECT_EQ(r.CardInfoHeader(), nullptr);
    EXPECT_FALSE(r.HasNoCardInfoHeader());
    EXPECT_EQ(r.ProductionData(), nullptr);
}

TEST(SCReaderInfo, ResetCardStateKeepsOrDropsTheCardFiles)
{
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        FilledRecord f;
        SCReaderInfo &r = f.record;
        r.ResetCardState(full);
        EXPECT_EQ(r.ApplicationCount(), 0);
        EXPECT_EQ(r.CardObject(), nullptr);
        EXPECT_EQ(g_cardObjectsDestroyed, 1);
        EXPECT_EQ(r.Text(-1), nullptr);
        EXPECT_EQ(r.Status(-1), 0);
        EXPECT_EQ(r.Reader(), f.reader);
        EXPECT_EQ(r.CardInfoHeader() == nullptr, full);
        EXPECT_EQ(r.ProductionData() == nullptr, full);
    }
    // Destroying the records destroyed their readers.
    EXPECT_EQ(g_readersDestroyed, 1);
}

TEST(SCReaderInfo, MarkersOfMissingHeaderAndUnreadableProductionData)
{
    SCReaderInfo r("Reader 01");
    r.MarkNoCardInfoHeader();
    EXPECT_TRUE(r.HasNoCardInfoHeader());
    EXPECT_EQ(r.CardInfoHeader(), nullptr);
    SCFileHeader *header = SCFileHeader::Create(false);
    r.SetCardInfoHeader(header);
    EXPECT_FALSE(r.HasNoCardInfoHeader());
    EXPECT_EQ(r.CardInfoHeader(), header);
    r.SetCardInfoHeader(header);  // the same header again is no double release
    r.MarkNoCardInfoHeader();     // releases it
    r.ReleaseCardInfoHeader();
    EXPECT_FALSE(r.HasNoCardInfoHeader());

    const std::vector<std::uint8_t> *marker = SCReaderInfo::UnavailableProductionData();
    EXPECT_TRUE(r.SetProductionData(marker));
    EXPECT_EQ(r.ProductionData(), marker);
    // Bytes after the marker go into a new buffer, never into the marker.
    const std::vector<std::uint8_t> source{9, 8, 7};
    EXPECT_TRUE(r.SetProductionData(&source));
    EXPECT_NE(r.ProductionData(), marker);
    EXPECT_EQ(*r.ProductionData(), source);
    EXPECT_TRUE(marker->empty());
    const std::vector<std::uint8_t> *buffer = r.ProductionData();
    EXPECT_TRUE(r.SetProductionDataBytes(buffer->data() + 1, 2));
    EXPECT_EQ(r.ProductionData(), buffer);
    EXPECT_EQ(*r.ProductionData(), (std::vector<std::uint8_t>{8, 7}));
    EXPECT_TRUE(r.SetProductionDataBytes(nullptr, 5));
    EXPECT_TRUE(r.ProductionData()->empty());
    EXPECT_TRUE(r.SetProductionData(nullptr));
    EXPECT_EQ(r.ProductionData(), nullptr);
    EXPECT_TRUE(r.SetProductionData(marker));
    // Destroying the record leaves the marker alone.
}

TEST(SCReaderInfo, Flags)
{
    SCReaderInfo r("Reader 01");
    EXPECT_FALSE(r.TestFlags(0));
    r.SetFlag(true, RI_DISABLED | RI_CARD_CHANGED);
    EXPECT_TRUE(r.TestFlags(RI_DISABLED | RI_IGNORED));
    EXPECT_FALSE(r.TestFlags(RI_IGNORED));
    EXPECT_TRUE(r.TestFlags(0));
    r.SetFlags(RI_IGNORED | RI_NOT_ACTIVATED, RI_IGNORED | RI_DISABLED);
    EXPECT_EQ(r.Flags(), RI_IGNORED | RI_CARD_CHANGED);
    r.SetFlag(false, RI_CARD_CHANGED);
    EXPECT_EQ(r.Flags(), RI_IGNORED);
    r.SetFlags(RI_CARD_ERROR, 0);
    EXPECT_EQ(r.Flags(), RI_CARD_ERROR);
}

TEST(SCReaderInfoList, LookupsByNameCardAndApplication)
{
    SCReaderInfoList list;
    SCReaderInfo *first = AddReaderInfo(list, "Reader A");
    SCReaderInfo *second = AddReaderInfo(list, "Reader B");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(AddReaderInfo(list, nullptr), nullptr);
    EXPECT_EQ(ReaderInfoAt(list, 1), second);
    EXPECT_EQ(ReaderInfoAt(list, 2), nullptr);
    EXPECT_EQ(ReaderInfoAt(list, -1), nullptr);

    EXPECT_EQ(FindReaderInfoByName(list, "Reader B"), second);
    EXPECT_EQ(FindReaderInfoByName(list, "reader b"), nullptr);
    EXPECT_EQ(FindReaderInfoByName(list, "Reader"), nullptr);

    first->SetReader(new FakeReader("Reader A"));
    auto *reader = new FakeReader("Reader B");
    second->SetReader(reader);
    auto *card = new FakeCard;
    reader->AttachCard(card, true);  // the reader deletes it
    EXPECT_EQ(FindReaderInfoByCard(list, card), second);
    EXPECT_EQ(FindReaderInfoByCard(list, nullptr), nullptr);
    FakeCard stranger;
    EXPECT_EQ(FindReaderInfoByCard(list, &stranger), nullptr);

    second->AddApplication(app(0));
    second->AddApplication(app(1));
    int index = 7;
    EXPECT_EQ(FindReaderInfoByApplication(list, app(1), &index), second);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(FindReaderInfoByApplication(list, app(2), &index), nullptr);
    EXPECT_EQ(index, -1);
    index = 7;
    EXPECT_EQ(FindReaderInfoByApplication(list, nullptr, &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(second->ApplicationObject(1), app(1));
    EXPECT_EQ(second->Application(0)->reader, second);
}

}  // namespace
