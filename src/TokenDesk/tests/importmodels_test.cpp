// The import dialog's model (its checks at OK over files made by openssl,
// the chosen file, the tool tips), the import settings in a scratch
// registry, and the key operations dialog's lists.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/pkcs11_names.h"
#include "registry/registry.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/importfile.h"
#include "src/TokenDesk/keyoperations.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::runChecked;
using orvalis::test::writeFile;
namespace fs = std::filesystem;

QString Q(const char *utf8) { return QString::fromUtf8(utf8); }

// The input files are made once for the whole suite, since each needs openssl runs or fixed
// content, and the tests share them. Only the pipe is added later, by the test that uses it.
class ImportDialogModel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new orvalis::test::TempDir();
        const fs::path key = orvalis::test::opensslGenKey(dir->path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        const auto cert = orvalis::test::opensslSelfSigned(dir->path(), "cert", key, {});
        // The password given here is the one the accepting row must repeat; the other rows on this
        // file differ from it.
        runChecked({"openssl", "pkcs12", "-export", "-inkey", key.string(), "-in", cert.certPem.string(), "-passout",
                    "pass:tajne", "-out", dir->file("key.p12").string()});
        writeFile(dir->file("empty.bin"), Bytes{});
        writeFile(dir->file("unknown.bin"), Bytes{0x04, 0x03, 0x01, 0x02, 0x03, 0x99});
        // The markers are right but the body is not base64, so reading must get past the marker
        // search and fail while decoding.
        writeFile(dir->file("nokeys.pem"), std::string("-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n"));
    }
    static void TearDownTestSuite() { delete dir; }
    static QString file(const char *name) { return QString::fromStdString(dir->file(name).string()); }
    // Owned by the suite: made in SetUpTestSuite and deleted in TearDownTestSuite, so file() may
    // only be called between the two.
    static inline orvalis::test::TempDir *dir = nullptr;
};

// OnOK returns 0 to accept, or the number of the control that should get the focus, and writes the
// message only when it refuses.
TEST_F(ImportDialogModel, OkAcceptsOnlyAFileThatReadsWithThePassword)
{
    struct Row {
        QString path;
        const char *password;
        int focus;
        const char *message;
    };
    // The rows separate the causes of a refusal. Only a wrong password on a readable container
    // moves the focus to the password field; with unknown.bin the password is empty too, yet the
    // path is blamed because the format is at fault.
    const Row rows[] = {
        {QString(), "", kImportPathEdit, "Podaj nazwę pliku."},
        {file("key.p12"), "tajne", 0, ""},
        // A wrong and an empty password: the focus on the password.
        {file("key.p12"), "inne", kImportPasswordEdit, "Niepoprawne hasło do pliku "},
        {file("key.p12"), "", kImportPasswordEdit, "Niepoprawne hasło do pliku "},
        {file("unknown.bin"), "", kImportPathEdit, "Niepoprawny lub nieobsługiwany format pliku"},
        {file("empty.bin"), "", kImportPathEdit,
         "Nie znaleziono wymaganego obiektu (brak kluczy/certyfikatów w pliku)"},
        {file("nokeys.pem"), "", kImportPathEdit, "Niepoprawne kodowanie BASE-64"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path.toStdString() + " / " + row.password);
        ImportFileModel model;
        model.filePath = row.path;
        model.password = Q(row.password);
        // The marker text shows that an accepted file leaves the message as it was.
        CString message = Q("(nic)");
        EXPECT_EQ(model.OnOK(message), row.focus);
        EXPECT_EQ(message, row.focus == 0 ? Q("(nic)") : Q(row.message));
    }
    // A file that cannot be read is named with the reason: the system's, or
    // the program's own for what is not a regular file.
    const std::filesystem::path fifo = dir->file("fifo.p12");
    // mkfifo fails when the path already exists, and the directory is shared by the suite, so a
    // leftover is removed first.
    std::filesystem::remove(fifo);
    // Nobody writes to this pipe. A plain blocking open for reading would wait without end, so the
    // model has to learn the file's type without one, or the test hangs.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The last row is a folder, which shares its reason with the pipe. The first row's reason is
    // the system's English error text, so it depends on the messages not being translated.
    const struct {
        QString path;
        const char *reason;
    } unreadable[] = {{file("missing.p12"), "No such file or directory"},
                      {QString::fromStdString(fifo.string()), "to nie jest zwykły plik, lecz potok, urządzenie lub folder"},
                      {QString::fromStdString(dir->path().string()),
                       "to nie jest zwykły plik, lecz potok, urządzenie lub folder"}};
    for (const auto &row : unreadable) {
        SCOPED_TRACE(row.path.toStdString());
        ImportFileModel model;
        model.filePath = row.path;
        CString message;
        EXPECT_EQ(model.OnOK(message), kImportPathEdit);
        EXPECT_EQ(message, Q("Bład odczytu pliku wejściowego\n") + row.path + Q(": ") + Q(row.reason));
    }
}

TEST_F(ImportDialogModel, ReaderTextsAndTheCommandsMessages)
{
    // Codes outside the known set, here -10 and the positive 1, share the unspecified error text.
    EXPECT_STREQ(KeyFileResultText(0), "OK");
    EXPECT_STREQ(KeyFileResultText(-5), "Zbyt wiele kluczy/certyfikatów znajduje się w pliku");
    EXPECT_STREQ(KeyFileResultText(-7), "Plik nie zawiera wymaganych znaczników tekstowych");
    EXPECT_STREQ(KeyFileResultText(-9), "Błąd zapisu do pliku");
    EXPECT_STREQ(KeyFileResultText(-10), "Nieokreślony błąd");
    EXPECT_STREQ(KeyFileResultText(1), "Nieokreślony błąd");
    // Of the codes checked here only -1 puts the path into its message, so the others are given an
    // empty one.
    EXPECT_EQ(ImportReadFailureText(-1, Q("/tmp/a.p12")), Q("Nie można odczytać wskazanego pliku /tmp/a.p12!"));
    EXPECT_EQ(ImportReadFailureText(-2, QString()), Q("Wprowadzono niewłaściwe hasło do pliku!"));
    EXPECT_EQ(ImportReadFailureText(-3, QString()), Q("Niewłaściwy format wskazanego pliku!"));
    EXPECT_EQ(ImportReadFailureText(-4, QString()), Q("Brak wystarczającej ilości pamięci na zakończenie zadania!"));
    EXPECT_EQ(ImportReadFailureText(-6, QString()),
              Q("Nie znaleziono wymaganego obiektu (brak kluczy/certyfikatów w pliku)"));
}

TEST_F(ImportDialogModel, ChosenFileNamesTheObjectsOnlyWhenNoNameWasTyped)
{
    ImportFileModel model;
    model.OnFileChosen(Q("/dane/klucze/Jan Kowalski.p12"));
    EXPECT_EQ(model.filePath, Q("/dane/klucze/Jan Kowalski.p12"));
    EXPECT_EQ(model.defaultName, Q("Jan Kowalski"));
    // The second choice replaces the path but not the name. The name filled in by the first choice
    // is no longer empty and is kept just like a typed one.
    model.OnFileChosen(Q("/dane/inny.klucz.pem"));
    EXPECT_EQ(model.filePath, Q("/dane/inny.klucz.pem"));
    EXPECT_EQ(model.defaultName, Q("Jan Kowalski"));
    ImportFileModel typed;
    typed.OnFileChosen(Q("/dane/inny.klucz.pem"));
    // Only the last extension is dropped: "inny.klucz.pem" gives "inny.klucz".
    EXPECT_EQ(typed.defaultName, Q("inny.klucz"));
}

// The tip for the name field is chosen at the time of the call from useFriendlyNames, so changing
// the box on the same model changes the answer.
TEST_F(ImportDialogModel, NameTipFollowsTheFriendlyNamesBox)
{
    ImportFileModel model;
    model.useFriendlyNames = 1;
    EXPECT_TRUE(model.ToolTipText(kImportNameEdit).startsWith(Q("Nazwa dla obiektów na karcie, dla których")));
    model.useFriendlyNames = 0;
    EXPECT_TRUE(model.ToolTipText(kImportNameEdit).startsWith(Q("Nazwa zostanie nadana dla wszystkich obiektów")));
    EXPECT_EQ(model.ToolTipText(2), Q("Anuluje import i zamyka dialog."));
    // A control without a tip gives a null string, which is stricter than an empty one.
    EXPECT_TRUE(model.ToolTipText(kImportIcon).isNull());
    EXPECT_TRUE(model.ToolTipText(1070).isNull());
    // The filter's entries as pairs, ended by "||"; the recognised types first.
    const QStringList parts = Q(ImportFileModel::BrowseFilter()).split(u'|');
    // Eleven pairs make 22 parts, and the closing "||" adds two empty ones, 24 in all. The last
    // pair, all files, is therefore at 20 and 21.
    EXPECT_EQ(parts.size(), 24);
    EXPECT_EQ(parts.front(), Q("Wszystkie rozpoznawane typy plików"));
    EXPECT_EQ(parts[20], Q("Wszystkie pliki (*.*)"));
    EXPECT_EQ(parts[21], Q("*.*"));
}

class ImportSettingsTest : public ::testing::Test {
protected:
    // The registry is redirected to a folder of this test before any setting is read or written,
    // so the user's own settings are neither seen nor changed. The folder belongs to the fixture
    // object, so each test starts with nothing stored.
    void SetUp() override { setenv("ORVALIS_REGISTRY_ROOT", (dir.path() / "registry").c_str(), 1); }
    void TearDown() override { unsetenv("ORVALIS_REGISTRY_ROOT"); }
    orvalis::test::TempDir dir;
};

// Follows the settings in both directions: registry to ImportSettings to model with Read and
// ApplyTo, and back with From and Write.
TEST_F(ImportSettingsTest, ReadAppliedAndWrittenBack)
{
    // Nothing stored: confirm on with the advanced options, friendly names on.
    ImportFileModel model;
    ImportSettings::Read().ApplyTo(model);
    EXPECT_EQ(model.confirmEachObject, 1);
    EXPECT_EQ(model.advancedOptions, 1);
    EXPECT_EQ(model.useFriendlyNames, 1);
    EXPECT_EQ(model.savePublicKeys, 0);

    // One stored number carries two boxes: 0 is no confirmation, 1 is confirmation, 2 is
    // confirmation with the advanced options. A larger number such as 7 is read as 2 and comes
    // back as 2 when written.
    struct Row {
        std::uint32_t stored;
        int confirm, advanced;
        std::uint32_t written;
    };
    for (const Row &row : {Row{0, 0, 0, 0}, Row{1, 1, 0, 1}, Row{2, 1, 1, 2}, Row{7, 1, 1, 2}}) {
        SCOPED_TRACE(row.stored);
        ASSERT_TRUE(WriteUserDword("importPkcs12Confirmation", row.stored));
        ImportFileModel m;
        ImportSettings::Read().ApplyTo(m);
        EXPECT_EQ(m.confirmEachObject, row.confirm);
        EXPECT_EQ(m.advancedOptions, row.advanced);
        ASSERT_TRUE(ImportSettings::From(m).Write());
        // The default of 99 is not a value that could have been written, so a missing entry cannot
        // pass for a stored one.
        EXPECT_EQ(ReadUserDword("importPkcs12Confirmation", 99), row.written);
    }

    // savePublicKeys also as REG_BINARY.
    orvalis::platform::RegistryKey key;
    ASSERT_EQ(orvalis::platform::RegistryKey::create(orvalis::platform::RegistryHive::CurrentUser, kTokenDeskKey, key),
              0);
    // Four octets, lowest first, read as the number 1. The value is set through the key itself
    // because the stored type has to be binary.
    const std::uint8_t one[] = {1, 0, 0, 0};
    ASSERT_EQ(key.setValue("savePublicKeys", orvalis::platform::registryBinary(one, sizeof one)), 0);
    EXPECT_EQ(ImportSettings::Read().savePublicKeys, 1u);
    // One octet is shorter than a DWORD and must still read as 0, replacing the 1 read just
    // before.
    const std::uint8_t zero[] = {0};
    ASSERT_EQ(key.setValue("savePublicKeys", orvalis::platform::registryBinary(zero, sizeof zero)), 0);
    EXPECT_EQ(ImportSettings::Read().savePublicKeys, 0u);

    ImportFileModel changed;
    changed.useFriendlyNames = 0;
    changed.savePublicKeys = 1;
    // The advanced options count only together with confirmation. With confirmation off the stored
    // number is 0 even though advancedOptions is 1.
    changed.confirmEachObject = 0;
    changed.advancedOptions = 1;
    // Writing also has to replace the binary savePublicKeys left by the step above, since it is
    // read back as a DWORD of 1 below.
    ASSERT_TRUE(ImportSettings::From(changed).Write());
    EXPECT_EQ(ReadUserDword("useFriendlyNames", 9), 0u);
    EXPECT_EQ(ReadUserDword("savePublicKeys", 9), 1u);
    EXPECT_EQ(ReadUserDword("importPkcs12Confirmation", 9), 0u);
}

// ---- key operations

const CkMechanismEntry *Entry(long type) { return MechanismEntryOf(static_cast<CK_MECHANISM_TYPE>(type)); }

// The mechanisms depend on the selected operation. At the start the first operation, signing, is
// selected and the list is narrowed to RSA keys; after a later operation choice it is not.
TEST(KeyOperations, StartListsTheOperationsAndTheRsaSigningMechanisms)
{
    KeyOperationsModel model;
    model.OnInitDialog();
    ASSERT_EQ(model.operations.items.size(), 10u);
    EXPECT_EQ(model.operations.items.front().text, Q("Podpis"));
    EXPECT_EQ(model.operations.items.back().text, Q("Skrót"));
    EXPECT_EQ(model.operations.selected, 0);
    ASSERT_GT(model.mechanisms.items.size(), 5u);
    EXPECT_EQ(model.mechanisms.selected, 0);
    EXPECT_EQ(model.mechanisms.items.front().text, Q("CKM_RSA_PKCS"));
    // Each item carries its mechanism number in data. Looking it up in the mechanism table proves
    // that the list was filtered by both operation and key type, whatever its length.
    for (const ListChoice &item : model.mechanisms.items) {
        const CkMechanismEntry *entry = Entry(item.data);
        ASSERT_NE(entry, nullptr) << item.text.toStdString();
        EXPECT_TRUE(entry->operations & CKF_SIGN) << item.text.toStdString();
        EXPECT_EQ(entry->keyType, CKK_RSA) << item.text.toStdString();
    }
    EXPECT_TRUE(model.KeyRowVisible());
}

// The order of the choices matters, because each refill tries to keep the mechanism selected
// before it and falls back to the first entry when the new list lacks it.
TEST(KeyOperations, OperationChoiceRefillsTheMechanismsAndTheKeyRow)
{
    KeyOperationsModel model;
    model.OnInitDialog();
    // Weryfikacja: every key type; the selected CKM_RSA_PKCS stays.
    model.OnOperationChosen(1);
    // The argument is the answer for an empty selection, so -1 here would mean that the refill had
    // lost the choice.
    EXPECT_EQ(model.mechanisms.SelectedData(-1), static_cast<long>(CKM_RSA_PKCS));
    EXPECT_GE(model.mechanisms.IndexOfData(static_cast<long>(CKM_ECDSA)), 0);
    EXPECT_GE(model.mechanisms.IndexOfData(static_cast<long>(CKM_DSA_SHA1)), 0);

    // Skrót: the digests, no key row.
    model.OnOperationChosen(9);
    EXPECT_FALSE(model.KeyRowVisible());
    EXPECT_GE(model.mechanisms.IndexOfData(static_cast<long>(CKM_SHA256)), 0);
    // CKM_RSA_PKCS is not a digest, so it cannot be kept and the selection returns to the first
    // entry.
    EXPECT_EQ(model.mechanisms.selected, 0);
    for (const ListChoice &item : model.mechanisms.items) {
        EXPECT_TRUE(Entry(item.data)->operations & CKF_DIGEST) << item.text.toStdString();
        EXPECT_EQ(Entry(item.data)->keyType, kNoKeyType) << item.text.toStdString();
    }

    // Podpis again: the key row back, the signing mechanisms of every key type, the first selected.
    model.OnOperationChosen(0);
    EXPECT_TRUE(model.KeyRowVisible());
    EXPECT_EQ(model.mechanisms.selected, 0);
    EXPECT_GE(model.mechanisms.IndexOfData(static_cast<long>(CKM_ECDSA)), 0);
    EXPECT_GE(model.mechanisms.IndexOfData(static_cast<long>(CKM_SHA256_HMAC)), 0);
    // IndexOfData is negative for a mechanism that is not listed. Plain SHA-256 only digests,
    // while its HMAC form above signs.
    EXPECT_LT(model.mechanisms.IndexOfData(static_cast<long>(CKM_SHA256)), 0);
}

TEST(KeyOperations, ListsWithoutEntriesAndTheSelectionRules)
{
    // The rule is either one of the model's selection constants or the number of a mechanism to
    // select. The object class uses the PKCS#11 numbers, 2 for a public and 3 for a private key,
    // with -2 in the rows that name no object. The last field is the mechanism returned, or -1 for
    // none.
    struct Row {
        CK_FLAGS mask;
        long keyClass;
        long rule;
        int objectClass;
        long selected;
    };
    const Row rows[] = {
        // No RSA mechanism derives.
        {CKF_DERIVE, CKK_RSA, KeyOperationsModel::kSelectFirstOrKept, -2, -1},
        // A private key does not encrypt.
        {CKF_ENCRYPT, CKK_RSA, KeyOperationsModel::kSelectFirstOrKept, 3, -1},
        // A public key does: the first RSA one.
        {CKF_ENCRYPT, CKK_RSA, KeyOperationsModel::kSelectFirstOrKept, 2, static_cast<long>(CKM_RSA_PKCS)},
        // Rule -2 without a kept mechanism selects nothing.
        {CKF_SIGN, CKK_EC, KeyOperationsModel::kSelectKept, -2, -1},
        // A given mechanism.
        {CKF_SIGN, CKK_EC, static_cast<long>(CKM_ECDSA_SHA256), -2, static_cast<long>(CKM_ECDSA_SHA256)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mask);
        // A new model for each row, so no mechanism kept from an earlier row can be selected.
        KeyOperationsModel model;
        EXPECT_EQ(model.FillMechanismList(row.mask, row.keyClass, row.rule, row.objectClass, false), row.selected);
        // An empty list holds one placeholder with data -1, which cannot be taken for a mechanism.
        // The kSelectKept row also returns -1 but is left out here: its list has entries and
        // merely none selected.
        if (row.rule == KeyOperationsModel::kSelectFirstOrKept && row.selected == -1) {
            ASSERT_EQ(model.mechanisms.items.size(), 1u);
            EXPECT_EQ(model.mechanisms.items[0].text, Q("<Brak dostępnych mechanizmów>"));
            EXPECT_EQ(model.mechanisms.items[0].data, -1);
        }
    }
    KeyOperationsModel model;
    EXPECT_EQ(model.FillOperationList(0, -1, false), 0u);
    ASSERT_EQ(model.operations.items.size(), 1u);
    EXPECT_EQ(model.operations.items[0].text, Q("<Brak dostępnych operacji dla wybranego mechanizmu>"));
    // Generation has no entry in the operation list, so three flags give two items. With two to
    // choose from and no preference (-1), nothing is selected and the result is 0.
    EXPECT_EQ(model.FillOperationList(CKF_DIGEST | CKF_SIGN | CKF_GENERATE, -1, false), 0u);
    EXPECT_EQ(model.operations.items.size(), 2u);
    EXPECT_EQ(model.FillOperationList(CKF_DIGEST | CKF_SIGN, static_cast<long>(CKF_DIGEST), false), CKF_DIGEST);
    // A single possible operation is selected without being asked for.
    EXPECT_EQ(model.FillOperationList(CKF_DIGEST, -1, false), CKF_DIGEST);
}

}  // namespace
