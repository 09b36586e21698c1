// The widget-free parts of the program: the module configuration and the
// provider name from the registry, the attribute list's texts, states and
// files, the data viewer's views and the card tree's helpers.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QFile>

#include "platform/display/display.h"
#include "registry/registry.h"
#include "src/TokenDesk/asn1view.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/pkcs11attributes.h"
#include "src/TokenDesk/treehelpers.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;

namespace {

// Decodes the literal as UTF-8, so Polish letters in the expected texts compare as characters
// rather than as single bytes.
QString T(const char *utf8) { return QString::fromUtf8(utf8); }

// Gives each test a registry root of its own: gtest builds a new fixture for every test, so no
// value written by one can decide the result of another.
class Registry : public ::testing::Test {
protected:
    // The last argument 1 replaces a value inherited from the environment, which would otherwise
    // stay in force for the whole test.
    void SetUp() override { setenv("ORVALIS_REGISTRY_ROOT", dir.path().c_str(), 1); }
    // Runs before dir is destroyed, so the variable does not outlive the folder it names.
    void TearDown() override { unsetenv("ORVALIS_REGISTRY_ROOT"); }
    // ASSERT_EQ returns only from this helper. A failed write marks the test as failed, but the
    // test body still runs on, so the expectations after it may fail as well.
    void Set(RegistryHive hive, const char *key, const char *name, const orvalis::platform::RegistryValue &value)
    {
        RegistryKey k;
        // Also has to open a key that already exists and keep its values: the module list test
        // stores Library, InitParams and Pkcs11Version in the same key with three separate calls.
        ASSERT_EQ(RegistryKey::create(hive, key, k), 0);
        ASSERT_EQ(k.setValue(name, value), 0);
    }
    orvalis::test::TempDir dir;
};

// The steps build on each other. Nothing is removed between them, so each new source has to win
// over the ones still stored below it.
TEST_F(Registry, ModuleListComesFromTheCommandLineThenUserThenMachine)
{
    ModuleConfiguration config;
    std::string error;
    ASSERT_TRUE(ReadModuleConfiguration({}, config, error));
    // With no arguments and an empty registry the read still succeeds and yields the built-in
    // module name, no parameters and version 0.
    EXPECT_EQ(config.modulePaths, T("quenzelp11-x64.so"));
    EXPECT_TRUE(config.initParams.isEmpty());
    EXPECT_EQ(config.pkcs11Version, 0);

    Set(RegistryHive::LocalMachine, kTokenDeskPkcs11Key, "Library", orvalis::platform::registryString("/m/a.so"));
    Set(RegistryHive::LocalMachine, kTokenDeskPkcs11Key, "InitParams", orvalis::platform::registryString("m=1"));
    Set(RegistryHive::LocalMachine, kTokenDeskPkcs11Key, "Pkcs11Version", orvalis::platform::registryDword(0x20C));
    ASSERT_TRUE(ReadModuleConfiguration({}, config, error));
    EXPECT_EQ(config.modulePaths, T("/m/a.so"));
    EXPECT_EQ(config.initParams, T("m=1"));
    EXPECT_EQ(config.pkcs11Version, 0x20C);

    // The user's key gets only Library. The fallback works value by value and not key by key, so
    // InitParams is still the machine's m=1.
    Set(RegistryHive::CurrentUser, kTokenDeskPkcs11Key, "Library", orvalis::platform::registryString("/u/b.so|/u/c.so"));
    ASSERT_TRUE(ReadModuleConfiguration({}, config, error));
    EXPECT_EQ(config.modulePaths, T("/u/b.so|/u/c.so"));
    EXPECT_EQ(config.initParams, T("m=1"));

    // The command line beats both hives. The letter ż checks that the byte strings of the
    // arguments are decoded as UTF-8.
    ASSERT_TRUE(ReadModuleConfiguration({"--module", "/x.so", "--params", "p=ż"}, config, error));
    EXPECT_EQ(config.modulePaths, T("/x.so"));
    EXPECT_EQ(config.initParams, T("p=ż"));

    // A switch at the end without its value is an error with a Polish message, and so is an
    // unknown switch.
    EXPECT_FALSE(ReadModuleConfiguration({"--module"}, config, error));
    EXPECT_EQ(error, "Brak wartości opcji --module");
    EXPECT_FALSE(ReadModuleConfiguration({"-x"}, config, error));
}

// "--help" as the first argument prints the switches and ends with status
// 0, without a display and before any window; as the value of --module it
// is a path like any.
TEST(CommandLine, HelpListsTheSwitchesWithoutADisplay)
{
    const orvalis::test::TempDir folder;
    const auto run = [&](std::vector<std::string> arguments) {
        // Starting through env changes the variables for the child only. Dropping QT_QPA_PLATFORM
        // keeps a platform chosen for the test run from standing in for a display, and the empty
        // display variables and the scratch runtime folder leave no server to be found.
        std::vector<std::string> argv{"env", "-u", "QT_QPA_PLATFORM", "DISPLAY=", "WAYLAND_DISPLAY=",
                                      "XDG_RUNTIME_DIR=" + folder.path().string(),
                                      "ORVALIS_REGISTRY_ROOT=" + folder.file("registry").string(), TOKENDESK_PROGRAM};
        // The arguments must follow the program's path; placed earlier, env would take them as its
        // own.
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return orvalis::test::runCommand(argv);
    };
    const orvalis::test::CommandResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_TRUE(help.err.empty()) << help.err;
    EXPECT_EQ(help.out, TokendeskHelp());
    // Searching backwards from position 0 can match only at the very start, so the result is 0 or
    // npos. The literal pins the usage line itself, which the comparison with TokendeskHelp()
    // cannot do.
    EXPECT_EQ(help.out.rfind("Użycie: tokendesk-x64 [--module <ścieżki>] [--params <tekst>]\n", 0), 0u) << help.out;
    for (const char *line : {"  --module <ścieżki>", "  --params <tekst>", "  --help"})
        EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
    // A path named "--help" is no request: the start then needs a display.
    EXPECT_EQ(run({"--module", "--help"}).exitCode, orvalis::platform::kNoDisplayStatus);
}

TEST_F(Registry, SettingsOfTheUserThenTheMachine)
{
    // The default 7 differs from every value stored under this name, so each result tells which
    // source answered.
    EXPECT_EQ(ReadUserOrMachineDword("enablePinpad", 7), 7u);
    Set(RegistryHive::LocalMachine, kTokenDeskKey, "enablePinpad", orvalis::platform::registryDword(1));
    EXPECT_EQ(ReadUserOrMachineDword("enablePinpad", 7), 1u);
    // The user-only read ignores the machine's 1 and falls back to the default.
    EXPECT_EQ(ReadUserDword("enablePinpad", 7), 7u);
    ASSERT_TRUE(WriteUserDword("enablePinpad", 0));
    // A stored 0 is a value and not an absence: the user's 0 beats the machine's 1.
    EXPECT_EQ(ReadUserOrMachineDword("enablePinpad", 7), 0u);
    // A value of another type counts as absent.
    Set(RegistryHive::CurrentUser, kTokenDeskKey, "showDisableOperation", orvalis::platform::registryString("1"));
    EXPECT_EQ(ReadUserDword("showDisableOperation", 5), 5u);
}

TEST_F(Registry, ProviderNameConfiguredOrChosenFromTheProviders)
{
    // A list with no matching name gives an empty string, just as an empty list does. In the third
    // case the unversioned name wins over the versioned one before it and comes back in capitals,
    // in neither of the listed spellings; of versions 2 and 3 the result is 3, spelled as listed.
    struct Case {
        std::vector<std::string> providers;
        const char *expected;
    } cases[] = {
        {{}, ""},
        {{"Microsoft Base Smart Card Crypto Provider"}, ""},
        {{"kalvex csp 1.1", "Kalvex CSP"}, "KALVEX CSP"},
        {{"Kalvex CSP 2", "Kalvex CSP 3", "Other"}, "Kalvex CSP 3"},
        {{"KALVEX CSP 1.1"}, "KALVEX CSP 1.1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChooseCspName(c.providers), T(c.expected)) << c.expected;
    // No provider registered: empty; the machine's setting wins.
    EXPECT_TRUE(FindConfiguredCspName().isEmpty());
    // The configured name is returned as it stands, although no provider of that name is
    // registered.
    Set(RegistryHive::LocalMachine, kTokenDeskKey, "KalvexCspName", orvalis::platform::registryString("Moja CSP"));
    EXPECT_EQ(FindConfiguredCspName(), T("Moja CSP"));
}

// Attribute records of a private key as a node would hand them over.
class AttributeRecords : public ::testing::Test {
protected:
    // The model works on the fixture's own array and error map through pointers. Both are declared
    // before it and so are destroyed after it. CKA_SUBJECT has an error but no record here, for
    // the single records the tests build themselves.
    void SetUp() override
    {
        model.attributes = records;
        // Must equal the length of records, since the model cannot learn it from the pointer.
        model.attributeCount = 6;
        model.readErrors = &errors;
        errors.SetAt(CKA_PRIVATE_EXPONENT, CKR_ATTRIBUTE_SENSITIVE);
        errors.SetAt(CKA_MODULUS, CKR_ATTRIBUTE_TYPE_INVALID);
        errors.SetAt(CKA_SUBJECT, CKR_DEVICE_ERROR);
    }
    std::uint8_t id[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    char label[3] = {'K', 'e', 'y'};
    // The tests name these records by position, so a new one belongs at the end. Rows 0 and 1 hold
    // data, rows 2 to 4 could not be read, and row 5 is empty. CKA_VALUE has no entry in the error
    // map on purpose.
    CK_ATTRIBUTE records[6] = {
        {CKA_LABEL, label, 3},
        {CKA_ID, id, 20},
        {CKA_PRIVATE_EXPONENT, nullptr, CK_UNAVAILABLE_INFORMATION},
        {CKA_MODULUS, nullptr, CK_UNAVAILABLE_INFORMATION},
        {CKA_VALUE, nullptr, CK_UNAVAILABLE_INFORMATION},
        {CKA_START_DATE, nullptr, 0},
    };
    MapCkAttributeTypeToCkRv errors;
    Pkcs11AttributesModel model;
};

TEST_F(AttributeRecords, ValueTextsFollowTheReadErrors)
{
    const std::vector<AttributeListRow> rows = model.Rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].name, T("CKA_LABEL"));
    EXPECT_EQ(rows[1].size, T("20"));
    // CK_UNAVAILABLE_INFORMATION has all bits set and is shown as a signed number, hence -1.
    EXPECT_EQ(rows[2].size, T("-1"));
    EXPECT_EQ(rows[2].value, T("<atrybut chroniony: CKR_ATTRIBUTE_SENSITIVE>"));
    EXPECT_EQ(rows[3].value, T("<atrybut nierozpoznany: CKR_ATTRIBUTE_TYPE_INVALID>"));
    // With no recorded error the text depends on the type: CKA_VALUE is reported as protected,
    // while CKA_ISSUER below gets the general text for an unknown attribute or a read error.
    EXPECT_EQ(rows[4].value, T("<atrybut chroniony>"));
    EXPECT_EQ(rows[5].value, T("<pusta wartość>"));
    EXPECT_FALSE(rows[1].value.isEmpty());

    // This record is not in the model's array: ValueText needs only the record and the error found
    // under its type.
    CK_ATTRIBUTE other{CKA_SUBJECT, nullptr, CK_UNAVAILABLE_INFORMATION};
    EXPECT_EQ(model.ValueText(other), T("<błąd odczytu atrybutu: CKR_DEVICE_ERROR>"));
    other.type = CKA_ISSUER;
    EXPECT_EQ(model.ValueText(other), T("<atrybut nierozpoznany lub wystąpił błąd przy jego odczycie>"));
    // An empty value with a recorded error shows the error.
    CK_ATTRIBUTE empty{CKA_SUBJECT, nullptr, 0};
    EXPECT_EQ(model.ValueText(empty), T("<błąd odczytu atrybutu: CKR_DEVICE_ERROR>"));

    // A handle other than zero adds one row after the records, at index 6. As a signed 32-bit
    // number 0x8000000A is 2147483658 - 4294967296 = -2147483638.
    model.objectHandle = 0x8000000A;
    const std::vector<AttributeListRow> withHandle = model.Rows();
    ASSERT_EQ(withHandle.size(), 7u);
    EXPECT_EQ(withHandle[6].name, T("  Object handle:"));
    EXPECT_EQ(withHandle[6].value, T("-2147483638 (0x8000000A)"));
    // The handle row has no record behind it, so callers have to expect null.
    EXPECT_EQ(model.RecordOfRow(6), nullptr);
}

TEST_F(AttributeRecords, ButtonStatesOnlyWithTheGrayOutSetting)
{
    // While grayOutUnavailable is off, the buttons stay enabled even with nothing selected.
    EXPECT_TRUE(model.SaveEnabled({}));
    EXPECT_TRUE(model.CopyEnabled({}));
    model.grayOutUnavailable = true;
    // Row 2 is unreadable and can only be copied; the empty row 5 can also be shown but not saved.
    // Two selected rows enable saving even when neither has a value, as {2, 3} shows.
    struct Case {
        std::vector<int> selected;
        bool save, copy, show;
    } cases[] = {
        {{}, false, false, false},   {{1}, true, true, true},     {{2}, false, true, false},
        {{5}, false, true, true},    {{2, 3}, true, true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(model.SaveEnabled(c.selected), c.save) << c.selected.size();
        EXPECT_EQ(model.CopyEnabled(c.selected), c.copy);
        EXPECT_EQ(model.ShowContentEnabled(c.selected), c.show);
    }
    EXPECT_EQ(Pkcs11AttributesModel::SaveButtonText(1), T("Zapisz &atrybut..."));
    EXPECT_EQ(Pkcs11AttributesModel::SaveButtonText(2), T("Zapisz &atrybuty..."));
}

TEST_F(AttributeRecords, FolderExportWritesEveryRecordAndCountsIt)
{
    orvalis::test::TempDir folder;
    const QString path = QString::fromStdString(folder.path().string());
    // Row 2 has no readable value but still counts, so the result is the number of files written
    // and not of values exported.
    EXPECT_EQ(model.WriteFolderFiles(path, {0, 1, 2}), 3);
    QFile idFile(path + "/CKA_ID.bin");
    ASSERT_TRUE(idFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(idFile.readAll(), QByteArray(reinterpret_cast<const char *>(id), 20));
    EXPECT_EQ(QFile(path + "/CKA_PRIVATE_EXPONENT.bin").size(), 0);
    // The handle row is selected but has no file.
    model.objectHandle = 5;
    // Row 6 exists only because the handle was just set. It is left out silently, so the list can
    // be shorter than the selection.
    EXPECT_EQ(model.FolderFiles(path, {1, 6}).size(), 1u);
    // A missing folder is not created; nothing is written and the count is 0.
    EXPECT_EQ(model.WriteFolderFiles(path + "/missing", {0}), 0);

    // Polish has three forms: 1 atrybut, 2 atrybuty, 5 atrybutów. The last digit alone does not
    // decide, as 12 takes the form of 5 but 22 that of 2. When fewer were saved than selected, the
    // error text follows on a new line and the warning flag is set.
    struct Case {
        int saved, selected;
        const char *text;
        bool warning;
    } cases[] = {
        {1, 1, "Zapisano 1 atrybut", false},
        {2, 2, "Zapisano 2 atrybuty", false},
        {5, 5, "Zapisano 5 atrybutów", false},
        {12, 12, "Zapisano 12 atrybutów", false},
        {22, 22, "Zapisano 22 atrybuty", false},
        {1, 2, "Zapisano tylko 1 atrybut (nie wszystkie zostały zapisane)!!!\nE", true},
        {0, 3, "Nie został zapisany żaden atrybut!!!\nE", true},
    };
    for (const Case &c : cases) {
        bool warning = false;
        EXPECT_EQ(Pkcs11AttributesModel::SavedMessage(c.saved, c.selected, T("E"), warning), T(c.text));
        EXPECT_EQ(warning, c.warning) << c.text;
    }
}

TEST_F(AttributeRecords, CopyTextAndStartingViews)
{
    // Each copied line is name, size and value, separated by a colon and a tab and ended by CR LF.
    EXPECT_EQ(model.CopyText({0, 5}), T("CKA_LABEL:\t3:\t") + model.Rows()[0].value +
                                          T("\r\nCKA_START_DATE:\t0:\t<pusta wartość>\r\n"));
    // Without records the model lists name and value pairs. Five strings make two rows, as the
    // last has no partner, and the copied lines then carry no size.
    Pkcs11AttributesModel info;
    info.infoPairs = {T("Opis"), T("Czytnik 1"), T("Flagi"), T("CKF_TOKEN_PRESENT"), T("nieparzysty")};
    ASSERT_EQ(info.Rows().size(), 2u);
    EXPECT_EQ(info.CopyText({0, 1}), T("Opis:\tCzytnik 1\r\nFlagi:\tCKF_TOKEN_PRESENT\r\n"));

    EXPECT_EQ(Pkcs11AttributesModel::StartingView(CKA_LABEL), kViewText);
    EXPECT_EQ(Pkcs11AttributesModel::StartingView(CKA_END_DATE), kViewText);
    EXPECT_EQ(Pkcs11AttributesModel::StartingView(CKA_SUBJECT), kViewAsn1);
    EXPECT_EQ(Pkcs11AttributesModel::StartingView(CKA_EC_POINT), kViewAsn1);
    EXPECT_EQ(Pkcs11AttributesModel::StartingView(CKA_KEY_TYPE), kViewHex);
    EXPECT_EQ(Pkcs11AttributesModel::StartingView(CKA_SIGN), kViewHex);
    EXPECT_EQ(Pkcs11AttributesModel::StartingView(CKA_ID), kViewAuto);
    EXPECT_EQ(Pkcs11AttributesModel::StartingView(CKA_VALUE), kViewAuto);
}

TEST(DataViews, Asn1TreeTextAndHexOfHostileBytes)
{
    // SEQUENCE { PrintableString "PL", OCTET STRING 01 02, [0] { INTEGER 5 }, OID 2.5.4.3 }
    const std::uint8_t der[] = {0x30, 0x12, 0x13, 0x02, 'P',  'L',  0x04, 0x02, 0x01, 0x02, 0xA0,
                                0x03, 0x02, 0x01, 0x05, 0x06, 0x03, 0x55, 0x04, 0x03};
    ObjectProperties root;
    // The lengths add up: 0x12 is 18 = 4 + 4 + 5 + 5 bytes of content, and the 2 header bytes make
    // the 20 of the array.
    ASSERT_TRUE(BuildAsn1ViewRows(root, der, sizeof der));
    ASSERT_EQ(root.GetChildCount(), 1);
    const ObjectProperties *sequence = root.GetChild(0);
    EXPECT_EQ(sequence->GetCaption(), T("SEQUENCE"));
    ASSERT_EQ(sequence->GetChildCount(), 4);
    EXPECT_EQ(sequence->GetChild(0)->GetValue(), T("PL"));
    // The row shows the whole element, tag 04 and length 02 included, not just the content 01 02.
    EXPECT_EQ(sequence->GetChild(1)->GetValue(), T("04 02 01 02"));
    EXPECT_EQ(sequence->GetChild(2)->GetCaption(), T("[0]"));
    EXPECT_EQ(sequence->GetChild(2)->GetChildCount(), 1);
    EXPECT_EQ(sequence->GetChild(3)->GetCaption(), T("OBJECT IDENTIFIER"));
    EXPECT_FALSE(sequence->GetChild(3)->GetValue().isEmpty());
    EXPECT_EQ(ChooseDataView(der, sizeof der), 3);

    // Truncated, over-long, indefinite and high-tag forms are no DER data.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {0x30, 0x05, 0x02, 0x01}, {0x30, 0x80, 0x00, 0x00}, {0x1F, 0x01, 0x00},
        {0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}, {0x30, 0x03, 0x02, 0x05, 0x00}, {0x04}};
    // The fourth input claims 4294967295 bytes, so the length check must not overflow. In the
    // fifth the outer length is right but the inner INTEGER claims 5 bytes where 1 is left, so
    // nested elements are checked too. A failed build must leave no rows behind.
    for (const auto &bytes : bad) {
        ObjectProperties none;
        EXPECT_FALSE(BuildAsn1ViewRows(none, bytes.data(), bytes.size()));
        EXPECT_EQ(none.GetChildCount(), 0);
    }
    // Nesting deeper than the bound shows the rest as hex instead of recursing.
    std::vector<std::uint8_t> deep;
    // Each pass wraps the bytes so far in another SEQUENCE. The lengths run 0, 2, 4 up to 118 and
    // stay below 128, so one length byte is enough and the data remains valid DER.
    for (int i = 0; i < 60; ++i)
        deep.insert(deep.begin(), {0x30, static_cast<std::uint8_t>(deep.size())});
    ObjectProperties deepRoot;
    EXPECT_TRUE(BuildAsn1ViewRows(deepRoot, deep.data(), deep.size()));

    const std::uint8_t text[] = {'z', 0xC3, 0xB3, 0xC5, 0x82, 'w', '\n'};
    EXPECT_EQ(DataAsText(text, sizeof text), T("zół\u0077\n").replace(T("\u0077"), T("w")));
    EXPECT_EQ(ChooseDataView(text, sizeof text), 1);
    const std::uint8_t binary[] = {0x00, 0xFF, 0x41};
    // A null string, as opposed to an empty one, is the sign that the bytes are not text.
    EXPECT_TRUE(DataAsText(binary, sizeof binary).isNull());
    EXPECT_EQ(ChooseDataView(binary, sizeof binary), 2);
    // Eighteen characters cover the eight-digit offset, two spaces and three bytes; the rest of
    // the line is not compared.
    EXPECT_EQ(DataAsHexDump(binary, sizeof binary).left(18), T("00000000  00 FF 41"));
}

TEST(TreeHelpers, ConversionsAndTokenEntries)
{
    // Null with length 0 counts as all zero, so it must not be read through.
    EXPECT_TRUE(IsAllZero(nullptr, 0));
    const std::uint8_t zeros[3] = {0, 0, 0};
    EXPECT_TRUE(IsAllZero(zeros, 3));
    EXPECT_FALSE(IsAllBlank(zeros, 3));
    EXPECT_TRUE(IsAllBlank("   ", 3));

    std::uint8_t buffer[4];
    // The size goes in as the buffer's capacity and comes back as the length of the result, so it
    // has to be set again before each call.
    std::size_t size = sizeof buffer;
    EXPECT_EQ(KeyIdValueToBytes(0, "0A", buffer, size), nullptr);
    EXPECT_EQ(size, 0u);
    size = sizeof buffer;
    // Kept in a named variable, so a result pointing into the text itself would still be valid
    // when it is read below.
    const std::string abc = "abc";
    const std::uint8_t *text = KeyIdValueToBytes(6, abc, buffer, size);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(text), size), "abc");
    size = sizeof buffer;
    ASSERT_EQ(KeyIdValueToBytes(2, "0A 1B", buffer, size), buffer);
    ASSERT_EQ(size, 2u);
    EXPECT_EQ(buffer[0], 0x0A);
    EXPECT_EQ(buffer[1], 0x1B);
    size = 2;
    // Three bytes do not fit into two: the result is null, but size reports the 3 needed, so a
    // caller can tell this from other failures and retry.
    EXPECT_EQ(KeyIdValueToBytes(2, "01 02 03", buffer, size), nullptr);
    EXPECT_EQ(size, 3u);
    size = sizeof buffer;
    EXPECT_EQ(KeyIdValueToBytes(2, "0G", buffer, size), nullptr);

    struct Time {
        const char *in, *out;
    } times[] = {{"2024010112", "2024-01-01, 12"},
                 {"2024", "2024"},
                 {"20240101123456", "2024-01-01, 12:34:56"},
                 {"2024010112345678", "2024-01-01, 12:34:56.78"}};
    for (const Time &t : times) {
        // FormatTokenTime changes the string in place. Digits are split as far as they go: ten
        // give a date and an hour, the two after the seconds follow a dot, and a bare year stays
        // as it is.
        std::string value = t.in;
        FormatTokenTime(value);
        EXPECT_EQ(value, t.out);
    }

    const TokenEntry entry{{1, 2}, T("A")};
    const std::uint8_t key[] = {1, 2};
    EXPECT_TRUE(TokenEntryMatches(entry, key, 2, T("A")));
    // The first byte is equal, but a shorter key is no match: length, bytes and text must all
    // agree.
    EXPECT_FALSE(TokenEntryMatches(entry, key, 1, T("A")));
    EXPECT_FALSE(TokenEntryMatches(entry, key, 2, T("B")));
    EXPECT_EQ(GetKeyCertificate(nullptr), nullptr);
}

}  // namespace

namespace {

TEST_F(Registry, ShellSettingsAndTheStoreListOfTheSearch)
{
    TokendeskSettings defaults = TokendeskSettings::Read();
    EXPECT_FALSE(defaults.showOnlyReadersWithTokens);
    EXPECT_EQ(defaults.searchCertsInStores, 0);
    // Searched stores empty: the system stores, without the skipped ones.
    defaults.skippedCertStores = T("root;authroot");
    // Skipped names are compared without regard to case: root and authroot remove Root and
    // AuthRoot from the four system stores and keep the order of the others.
    EXPECT_EQ(defaults.StoreListForSearch(), T("MY;CA"));
    defaults.skippedCertStores = T("");
    EXPECT_EQ(defaults.StoreListForSearch(), T("MY;Root;CA;AuthRoot"));

    Set(RegistryHive::CurrentUser, kTokenDeskKey, "showOnlyReadersWithTokens", orvalis::platform::registryDword(1));
    Set(RegistryHive::CurrentUser, kTokenDeskKey, "SearchCertsInStores", orvalis::platform::registryDword(2));
    Set(RegistryHive::CurrentUser, kTokenDeskKey, "SearchedCertStores",
        orvalis::platform::registryString("MY;TrustedPeople|CA"));
    Set(RegistryHive::CurrentUser, kTokenDeskKey, "SkippedCertStores", orvalis::platform::registryString("ca"));
    // Stored only for the machine, so this setting shows the fallback while the others come from
    // the user.
    Set(RegistryHive::LocalMachine, kTokenDeskKey, "allAttributesOnCertImport", orvalis::platform::registryDword(1));
    const TokendeskSettings read = TokendeskSettings::Read();
    EXPECT_TRUE(read.showOnlyReadersWithTokens);
    EXPECT_TRUE(read.allAttributesOnCertImport);
    EXPECT_EQ(read.searchCertsInStores, 2);
    // Both ; and | separate the names on input, and the result is joined with ; only. The skipped
    // ca removes CA.
    EXPECT_EQ(read.StoreListForSearch(), T("MY;TrustedPeople"));
    // A mode outside 0-2 searches nothing.
    Set(RegistryHive::CurrentUser, kTokenDeskKey, "SearchCertsInStores", orvalis::platform::registryDword(7));
    EXPECT_EQ(TokendeskSettings::Read().searchCertsInStores, 0);
}

}  // namespace
