// The reader list over a real pcscd with vpcd's two readers.
#include "src/pkcs11/pkcs11impl/scardmgr/reader_desk.h"

#include <gtest/gtest.h>

#include <string>

#include "libsmartcard/tests/pcscd_fixture.h"
#include "src/pkcs11/pkcs11impl/scardmgr/tests/reader_only_desk.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

// STokenDesk::Instance() is shared by the whole process, so what one test configures would reach
// the next. The fixture therefore resets the desk both before and after a test, and installs a
// backend that handles the reader side alone.
class ReaderListE2E : public cardtest::PcscdTest {
protected:
    void SetUp() override
    {
        cardtest::PcscdTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the desk is touched. TearDown still runs in that case.
        if (IsSkipped() || HasFatalFailure()) return;
        reset();
        desk.SetBackend(&backend);
        ASSERT_EQ(desk.InitReaderSubsystems(), SC_OK);
    }
    void TearDown() override
    {
        // The subsystems go down while the backend is still set and before the base class ends its
        // part.
        desk.ReleaseReaderSubsystems();
        desk.SetBackend(nullptr);
        reset();
        cardtest::PcscdTest::TearDown();
    }
    void reset()
    {
        desk.ClearReaderConfigs();
        desk.AllowedReaders().Clear();
        desk.SetPkcs15Flags(0);
        desk.SetEnabledReaderSubsystems(nullptr);
    }
    // Null when no record bears the slot's reader name.
    SCReaderInfo *record(int slot) { return FindReaderInfoByName(desk.Readers(), readerName(slot)); }

    STokenDesk &desk = STokenDesk::Instance();
    ReaderOnlyDesk backend{desk};
};

TEST_F(ReaderListE2E, TwoReadersGetRecordsAndStartedReaders)
{
    ASSERT_EQ(desk.RefreshReaderList(), SC_OK);
    ASSERT_EQ(desk.Readers().GetCount(), 2);
    for (int slot = 0; slot < 2; ++slot) {
        SCReaderInfo *info = record(slot);
        ASSERT_NE(info, nullptr) << readerName(slot);
        ASSERT_NE(info->Reader(), nullptr);
        EXPECT_TRUE(info->Reader()->IsInitialized());
        EXPECT_FALSE(info->TestFlags(RI_DISABLED | RI_IGNORED));
    }
    // A second scan keeps the records and their reader objects.
    SCReader *first = record(0)->Reader();
    ASSERT_EQ(desk.RefreshReaderList(), SC_OK);
    EXPECT_EQ(desk.Readers().GetCount(), 2);
    EXPECT_EQ(record(0)->Reader(), first);
}

TEST_F(ReaderListE2E, AllowedPatternsIgnoreTheOtherReader)
{
    // The pattern names slot 1 alone. Slot 0 still gets a record, marked RI_IGNORED rather than
    // left out of the list.
    ASSERT_NE(desk.AllowedReaders().Add("Virtual PCD 00 01"), nullptr);
    ASSERT_EQ(desk.RefreshReaderList(), SC_OK);
    ASSERT_NE(record(0), nullptr);
    ASSERT_NE(record(1), nullptr);
    EXPECT_TRUE(record(0)->TestFlags(RI_IGNORED));
    EXPECT_FALSE(record(1)->TestFlags(RI_IGNORED | RI_DISABLED));
    // The mark stays on later scans.
    ASSERT_EQ(desk.RefreshReaderList(), SC_OK);
    EXPECT_TRUE(record(0)->TestFlags(RI_IGNORED));
}

TEST_F(ReaderListE2E, ConfigurationAndModelDefaultsReachTheReader)
{
    // The lower-case name must still reach slot 0: options 0x8 and the limit 120 are read back
    // from its reader below.
    SCReaderConfig *entry = desk.AddReaderConfig("virtual pcd 00 00", true);
    ASSERT_NE(entry, nullptr);
    entry->options = 0x8;
    entry->t0SendLimit = 120;
    SCReaderConfig *off = desk.AddReaderConfig("*01", false);
    ASSERT_NE(off, nullptr);
    // Disabling by configuration shows up as RI_IGNORED on the record, while RI_DISABLED marks a
    // reader the system does not list.
    off->flags |= SC_READER_CFG_DISABLED;
    ASSERT_EQ(desk.RefreshReaderList(), SC_OK);
    ASSERT_NE(record(0), nullptr);
    EXPECT_EQ(record(0)->Reader()->GetOptions(), 0x8u);
    EXPECT_EQ(record(0)->Reader()->GetMaxCommandLength(), 120u);
    ASSERT_NE(record(1), nullptr);
    EXPECT_TRUE(record(1)->TestFlags(RI_IGNORED));
}

TEST_F(ReaderListE2E, ReaderGoneFromTheSystemIsDisabledAndComesBack)
{
    // A record of a reader pcscd does not list.
    SCReaderInfo *gone = AddReaderInfo(desk.Readers(), "Virtual PCD 00 07");
    ASSERT_NE(gone, nullptr);
    ASSERT_EQ(desk.RefreshReaderList(), SC_OK);
    EXPECT_TRUE(gone->TestFlags(RI_DISABLED));
    // Two listed readers plus the added record: a reader that is gone stays in the list with its
    // mark.
    EXPECT_EQ(desk.Readers().GetCount(), 3);

    // A listed reader marked disabled gets the mark cleared, same reader object.
    SCReader *reader = record(1)->Reader();
    record(1)->SetFlag(true, RI_DISABLED);
    ASSERT_EQ(desk.RefreshReaderList(), SC_OK);
    EXPECT_FALSE(record(1)->TestFlags(RI_DISABLED));
    EXPECT_EQ(record(1)->Reader(), reader);
}

TEST_F(ReaderListE2E, SimulatorSubsystemBesidePcsc)
{
    // SetUp has already started the subsystems, so they are released first and the second
    // InitReaderSubsystems starts from the new selection.
    desk.ReleaseReaderSubsystems();
    ASSERT_TRUE(desk.SetEnabledReaderSubsystems("PC/SC, TIRVA-SECK"));
    ASSERT_TRUE(desk.SetTrebunLibrary("libdoes-not-exist.so;;sim_"));
    // The simulator library does not load: logged, PC/SC still lists its readers.
    ASSERT_EQ(desk.InitReaderSubsystems(), SC_OK);
    EXPECT_TRUE(isReaderSubsystemEnabled(SC_SUBSYSTEM_SIMULATOR));
    ASSERT_EQ(desk.RefreshReaderList(), SC_OK);
    EXPECT_NE(record(0), nullptr);
    // reset() does not cover the library setting, so the test clears it here.
    desk.SetTrebunLibrary(nullptr);
}

} // namespace
