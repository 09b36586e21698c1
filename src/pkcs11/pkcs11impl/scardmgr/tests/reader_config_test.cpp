#include "src/pkcs11/pkcs11impl/scardmgr/reader_desk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_reader.h"
#include "libsmartcard/sc_trace.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/scardmgr/pkcs15_log.h"
#include "src/pkcs11/pkcs11impl/scardmgr/tests/reader_only_desk.h"
#include "testsupport/tempdir.h"

namespace {

// A reader of a given name that starts with a given result and never holds a card.
class NamedReader : public SCReader {
public:
    explicit NamedReader(const char *name, ScStatus start = SC_OK) : SCReader(name), m_start(start) {}
    ~NamedReader() override { Release(); }

protected:
    ScStatus _Init(std::uint32_t *) override { return m_start; }
    ScStatus _Release() override { return SC_OK; }
    int _WaitForChange(std::uint32_t, bool) override { return 0; }
    ScStatus _Connect(std::uint32_t *) override { return SC_E_NO_SMARTCARD; }
    ScStatus _Disconnect(const std::uint32_t *) override { return SC_OK; }
    ScStatus _CardState(std::uint8_t *, std::uint32_t *) override { return SC_E_NO_SMARTCARD; }
    ScStatus _Lock() override { return SC_OK; }
    ScStatus _Unlock() override { return SC_OK; }
    ScStatus _TransmitAPDU(const std::uint8_t *, std::uint32_t, std::uint8_t *, std::uint32_t *) override
    {
        return SC_E_NO_SMARTCARD;
    }

private:
    ScStatus m_start;
};

class ReaderConfig : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        STokenDesk &desk = STokenDesk::Instance();
        desk.ClearReaderConfigs();
        desk.AllowedReaders().Clear();
        desk.SetPkcs15Flags(0);
    }
    STokenDesk &desk = STokenDesk::Instance();
};

TEST_F(ReaderConfig, AllowedPatternsAndDisabledEntries)
{
    struct Case {
        const char *allowed;   // null: no patterns
        bool disabled;         // a "Foo*" entry with Disabled
        const char *reader;
        ScStatus expected;
    } cases[] = {
        {nullptr, false, "Foo 1", SC_OK},
        {"Foo*", false, "Foo 1", SC_OK},
        {"Foo*", false, "Baz", SC_E_PKCS15_IGNORE_READER},
        {"Bar", false, "Bar", SC_OK},
        {"Qux", false, "Qux 1", SC_E_PKCS15_IGNORE_READER},
        {"bar", false, "Bar", SC_E_PKCS15_IGNORE_READER},  // patterns count case
        {nullptr, true, "Foo 1", SC_E_PKCS15_IGNORE_READER},
        {"*", true, "Foo 1", SC_E_PKCS15_IGNORE_READER},   // generally allowed: Disabled holds
        {"Foo*", true, "Foo 1", SC_OK},                    // explicitly allowed: Disabled ignored
    };
    for (const Case &c : cases) {
        reset();
        if (c.allowed) {
            ASSERT_NE(desk.AllowedReaders().Add("Qux"), nullptr);
            ASSERT_NE(desk.AllowedReaders().Add(c.allowed), nullptr);
        }
        SCReaderConfig *entry = desk.AddReaderConfig("Foo*", false);
        ASSERT_NE(entry, nullptr);
        if (c.disabled) entry->flags |= SC_READER_CFG_DISABLED;
        NamedReader reader(c.reader);
        EXPECT_EQ(ApplyReaderConfig(desk, reader), c.expected) << c.allowed << " " << c.reader;
        EXPECT_EQ(reader.IsInitialized(), c.expected == SC_OK);
    }
}

TEST_F(ReaderConfig, BestPatternWinsAndKeepsModelDefaultsAway)
{
    SCReaderConfig *general = desk.AddReaderConfig("ACS*", false);
    SCReaderConfig *specific = desk.AddReaderConfig("ACS ACR38*", false);
    SCReaderConfig *exact = desk.AddReaderConfig("acs acr122", true);
    ASSERT_TRUE(general && specific && exact);
    general->options = 0x1;
    specific->options = 0x2;
    specific->t0SendLimit = 100;
    EXPECT_EQ(FindReaderConfigFor(desk, "ACS ACR38U 0"), specific);
    EXPECT_EQ(FindReaderConfigFor(desk, "ACS ACR122"), exact);
    EXPECT_EQ(FindReaderConfigFor(desk, "ACS ACR1222"), general);
    EXPECT_EQ(FindReaderConfigFor(desk, "Other"), nullptr);

    NamedReader reader("ACS ACR38U 0");
    ASSERT_EQ(ApplyReaderConfig(desk, reader), SC_OK);
    EXPECT_EQ(reader.GetOptions(), 0x2u);
    EXPECT_EQ(reader.GetMaxCommandLength(), 100u);
}

TEST_F(ReaderConfig, ModelDefaults)
{
    struct Case {
        const char *reader;
        std::uint32_t options;
        std::uint32_t send;
        std::uint32_t receive;
    } cases[] = {
        {"Pacomp USB Reader", 0, 255, 255},
        {"Pacomp usb Reader", 0, 255, 255},
        {"Pacomp trvsck 1", 0, 255, 255},
        {"pacomp USB Reader", 0, 255, 256},  // "Pacomp" counts case
        {"digilab dscr-101 0", 0, 254, 250},
        {"ARYGON CNT READER 00", 0x100 | 0x1000 | 0x4000 | 0x10000, 255, 256},
        {"Generic", 0, 255, 256},
    };
    for (const Case &c : cases) {
        NamedReader reader(c.reader);
        ASSERT_EQ(ApplyReaderConfig(desk, reader), SC_OK);
        EXPECT_EQ(reader.GetOptions(), c.options) << c.reader;
        EXPECT_EQ(reader.GetMaxCommandLength(), c.send) << c.reader;
        EXPECT_EQ(reader.GetMaxResponseLength(), c.receive) << c.reader;
    }

    // A configuration of wildcards only still lets the model defaults in; a
    // configuration naming the reader keeps them away.
    desk.AddReaderConfig("*", false)->options = 0x8;
    NamedReader wild("Digilab DSCR-101 0");
    ASSERT_EQ(ApplyReaderConfig(desk, wild), SC_OK);
    EXPECT_EQ(wild.GetOptions(), 0x8u);
    EXPECT_EQ(wild.GetMaxCommandLength(), 254u);
    desk.AddReaderConfig("Digilab*", false);
    NamedReader named("Digilab DSCR-101 0");
    ASSERT_EQ(ApplyReaderConfig(desk, named), SC_OK);
    EXPECT_EQ(named.GetMaxCommandLength(), 255u);
}

TEST_F(ReaderConfig, StartFailureIsReturned)
{
    NamedReader reader("Foo", SC_E_READER_NOT_AVAILABLE);
    EXPECT_EQ(ApplyReaderConfig(desk, reader), SC_E_READER_NOT_AVAILABLE);
}

TEST(ReaderSettings, LimitsAndCardOptions)
{
    std::uint16_t limit = 0;
    const struct {
        std::uint32_t value;
        std::uint16_t send;
        std::uint16_t receive;
    } cases[] = {{0, 255, 256}, {1, 1, 1}, {255, 255, 255}, {256, 255, 256}, {257, 255, 256}, {70000, 255, 256}};
    for (const auto &c : cases) {
        SetReaderSendLimit(limit, c.value);
        EXPECT_EQ(limit, c.send) << c.value;
        SetReaderReceiveLimit(limit, c.value);
        EXPECT_EQ(limit, c.receive) << c.value;
    }
    EXPECT_EQ(CardOptionsOf(0x1000), 0x1);
    EXPECT_EQ(CardOptionsOf(0x2000), 0x2);
    EXPECT_EQ(CardOptionsOf(0x4000), 0x8);
    EXPECT_EQ(CardOptionsOf(0x8000), 0x10);
    EXPECT_EQ(CardOptionsOf(0x0800), 0x20);
    EXPECT_EQ(CardOptionsOf(0xFFFF07FF), 0);
}

TEST_F(ReaderConfig, BadSubsystemListFailsUntilMended)
{
    ReaderOnlyDesk backend(desk);
    desk.SetBackend(&backend);
    ASSERT_TRUE(desk.SetEnabledReaderSubsystems("PC/SC, Bogus"));
    EXPECT_EQ(desk.InitReaderSubsystems(), SC_E_PKCS15_BAD_READER_SUBSYSTEM);
    // The next start tries again.
    ASSERT_TRUE(desk.SetEnabledReaderSubsystems("PC/SC"));
    ASSERT_TRUE(desk.SetPcscLibrary("libdoes-not-exist.so"));
    EXPECT_EQ(desk.InitReaderSubsystems(), SC_OK);  // a library that fails to load is only logged
    desk.ReleaseReaderSubsystems();
    desk.SetPkcs15Flags(0x40);
    EXPECT_EQ(desk.InitReaderSubsystems(), SC_E_NO_READER_SUBSYSTEM);
    desk.SetPcscLibrary(nullptr);
    desk.SetEnabledReaderSubsystems(nullptr);
    desk.ReleaseReaderSubsystems();
    desk.SetBackend(nullptr);
}

TEST(Pkcs15LogLine, WrittenOnlyWithTheLoggingOption)
{
    orvalis::test::TempDir dir;
    const std::string path = dir.file("trace.txt");
    ASSERT_EQ(setCardTraceFile(path.c_str()), 0);
    Pkcs15LogWith(0, SC_OK, "hidden %d", 1);
    Pkcs15LogWith(kPkcs15Logging, SC_E_PKCS15_IGNORE_READER, "Reader %s configured to ignore", "R 1");
    Pkcs15LogWith(kPkcs15Logging, static_cast<ScStatus>(0xE0016A82u), "%s", "x");
    stopCardTrace();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("hidden"), std::string::npos);
    EXPECT_NE(text.str().find("PKCS#15: Reader R 1 configured to ignore (SC_E_PKCS15_IGNORE_READER)\n"),
              std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("PKCS#15: x (SC_E_FILE_NOT_FOUND)"), std::string::npos) << text.str();
}

} // namespace
