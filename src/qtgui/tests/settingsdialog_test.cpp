// The settings dialog offscreen: the engine context it holds while open,
// saving, the ways of closing, and the main window's button that opens it.

#include <QCheckBox>
#include <QLineEdit>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/registry/registry.h"
#include "src/base/api/orvapi.h"
#include "src/qtgui/languages.h"
#include "src/qtgui/orvalismaindialog.h"
#include "src/qtgui/settingsdialog.h"
#include "src/qtgui/settingsfileswidget.h"
#include "src/qtgui/settingsformatgroup.h"
#include "src/qtgui/settingsgeneralwidget.h"
#include "src/qtgui/settingspinwidget.h"
#include "src/qtgui/settingssealwidget.h"
#include "src/qtgui/settingssignaturewidget.h"
#include "src/qtgui/settingsproxywidget.h"
#include "src/qtgui/settingstabwidget.h"
#include "src/qtgui/settingstsllistwidget.h"
#include "src/qtgui/tests/settingstest.h"
#include "src/qtgui/updatewidget.h"

namespace {

using SettingsDialogTest = SettingsTest;

// The reference points into the dialog's own form, so it must not outlive the dialog.
SettingsTabWidget::Form &pages(SettingsDialog &dialog)
{
    return *dialog.form()->settingsWidget->form();
}

// The hash algorithm of the engine's code `code` (4 SHA-256, 5 SHA-384, 6 SHA-512).
void chooseHash(QComboBox *box, int code)
{
    // Looks the entry up by its stored code, not its text or position. A failed assertion leaves
    // this helper with the box unchanged, but the calling test runs on.
    const int index = box->findData(code);
    ASSERT_GE(index, 0) << code;
    box->setCurrentIndex(index);
}

// Changing the index makes the dialog emit languageChanged at once, before any save. The tests
// that count signals set the stored language to "pl" first, so that "en" is a real change.
void chooseLanguage(SettingsDialog &dialog, const char *code)
{
    pages(dialog).generalTab->form()->languageComboBox->setCurrentIndex(languageIndexByCode(code));
}

TEST_F(SettingsDialogTest, OpeningStartsTheEngineAndTheDialogsEndDropsIt)
{
    {
        // The inner block ends the dialog's life before the checks that the engine context and the
        // profile are gone.
        SettingsDialog dialog(nullptr);
        EXPECT_NE(guiCtx().coreCtx, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ustawienia - Orvalis Signature"));
        EXPECT_EQ(dialog.form()->cancelButton->text(), QStringLiteral("Zamknij"));
        EXPECT_EQ(dialog.form()->saveButton->text(), QStringLiteral("Zapisz"));
        const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
        // The limit follows the screen: a height of 600 gives a minimum of 510, a height of 768
        // gives 680.
        EXPECT_EQ(dialog.minimumHeight(), screenHeight < 730 ? 510 : 680) << screenHeight;

        const SettingsTabWidget *tabs = dialog.form()->settingsWidget;
        const std::vector<std::pair<const char *, const char *>> order{
            {"signatureTab", "Podpisywanie"}, {"sealTab", "Pieczętowanie"}, {"orvSealTab", "OrvSeal "},
            {"filesTab", "Pliki"},            {"proxyTab", "Proxy"},        {"pinTab", "PIN"},
            {"certTab", "Certyfikaty"},       {"tslTab", "Listy TSL"},      {"generalTab", "Ogólne"},
            {"updateTab", "Aktualizacje"},    {"importTab", "Import danych"}};
        // Stops the test on a different count, as the loop below indexes `order` by tab number.
        ASSERT_EQ(tabs->count(), int(order.size()));
        for (int i = 0; i < tabs->count(); ++i) {
            EXPECT_EQ(tabs->widget(i)->objectName(), QLatin1String(order[i].first));
            EXPECT_EQ(tabs->tabText(i), QString::fromUtf8(order[i].second));
        }
        EXPECT_EQ(tabs->currentIndex(), 0);
        // The trusted lists are listed when their tab is shown, not before.
        SettingsTSLListWidget *lists = pages(dialog).tslTab;
        EXPECT_EQ(lists->listModel(), nullptr);
        dialog.form()->settingsWidget->setCurrentWidget(lists);
        EXPECT_NE(lists->listModel(), nullptr);

        // Must be set before run(), which blocks until the dialog is closed from inside this
        // callback.
        onDialog = [](QDialog &shown) {
            auto *open = qobject_cast<SettingsDialog *>(&shown);
            ASSERT_NE(open, nullptr);
            open->form()->cancelButton->click();
        };
        EXPECT_EQ(dialog.run(), QDialog::Rejected);
        // The engine is tied to the dialog object and not to its modal loop, so the context is
        // still there after run() has returned.
        EXPECT_NE(guiCtx().coreCtx, nullptr) << "until the dialog goes";
    }
    EXPECT_EQ(guiCtx().coreCtx, nullptr);
    EXPECT_EQ(guiCtx().profile, nullptr);
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    // The next window reads the profile and starts the engine again.
    ASSERT_TRUE(guiCtx().readProfile(false));
    // Dropping the context leaves guiCtx() usable: once the profile is read again, the engine
    // comes up as before.
    EXPECT_TRUE(guiCtx().initCore());
}

TEST_F(SettingsDialogTest, ADeviceOfKindOneWithoutAnEngineIsNeverShown)
{
    // A profile that cannot be read: no engine context comes up.
    guiCtx().releaseProfile();
    // The loaded profile was released first, so the dialog has to read this one, and fails. The
    // kind set next is the one for which run() refuses to open without an engine.
    guiCtx().profileName = QStringLiteral("Brak");
    guiCtx().profileKind = 1;
    {
        SettingsDialog dialog(nullptr);
        EXPECT_EQ(guiCtx().coreCtx, nullptr);
        // run() returns 0 at once without entering a modal loop, so no callback is needed to close
        // the dialog.
        EXPECT_EQ(dialog.run(), 0);
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(answerer.dialogs, 0);
    EXPECT_FALSE(answerer.boxes.empty()) << "the unreadable profile was reported";
}

TEST_F(SettingsDialogTest, SavingWritesTheSettingsOnceAllPagesSaved)
{
    // The flag has to start as true; otherwise the 0 read from the registry at the end would not
    // prove that this save wrote it.
    ASSERT_TRUE(config().GuiCheckUpdate);
    SettingsDialog dialog(nullptr);
    SettingsTabWidget::Form &f = pages(dialog);
    f.updateTab->form()->checkAtStartCheckBox->setChecked(false);
    // Choosing to keep the PIN for a time is stored as query type 2, with the minutes in a value
    // of their own.
    f.pinTab->form()->keepPinTimeRadioButton->click();
    f.pinTab->form()->keepPinTimeSpinBox->setValue(25);
    dialog.form()->saveButton->click();
    // Exactly one box for the whole save, not one per page. The assertion also guards the indexing
    // that follows.
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(answerer.boxes[0].title, QStringLiteral("Ustawienia - Orvalis Signature"));
    EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("Ustawienia zostały zapisane"));
    EXPECT_EQ(registry->userSettingNumber("GuiCheckUpdate"), 0);
    EXPECT_EQ(registry->userSettingNumber("GuiPinQueryType"), 2);
    EXPECT_EQ(registry->userSettingNumber("GuiKeepPinMinutes"), 25);
}

// Runs `step` while the settings store cannot be written: the user's hive
// replaced by a folder, which stops root too.
void withRefusingStore(const std::function<void()> &step)
{
    namespace fs = std::filesystem;
    // The hive file must already exist. It is moved aside first, because a folder cannot be
    // created under a name still in use; afterwards the empty folder goes before the file takes
    // its name back. `step` has to return normally, since the restoring comes right after it.
    const fs::path hive = orvalis::platform::registryHiveFile(orvalis::platform::RegistryHive::CurrentUser);
    const fs::path kept = hive.string() + ".kept";
    fs::rename(hive, kept);
    fs::create_directory(hive);
    step();
    fs::remove(hive);
    fs::rename(kept, hive);
}

// Needs a running engine, so it is called while a SettingsDialog is alive. The -1 shows up in a
// comparison if the engine leaves the value unset; return codes up to 10 are accepted.
int engineOption(int number)
{
    int value = -1;
    EXPECT_LE(orvGetOption(guiCtx().coreCtx, number, &value), 10) << number;
    return value;
}

// A save the store refuses: the failure is told, not the success, and the
// dialog stays open for a save that works once the store is back.
TEST_F(SettingsDialogTest, ASaveTheStoreRefusesIsToldAndTheDialogStaysOpen)
{
    SettingsDialog dialog(nullptr);
    // Shown without a modal loop, so that the test keeps control and isVisible() can tell whether
    // a save closed the dialog.
    dialog.show();
    pages(dialog).updateTab->form()->checkAtStartCheckBox->setChecked(false);
    withRefusingStore([&dialog] { dialog.form()->saveButton->click(); });
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.boxes[0].title, QStringLiteral("Ustawienia - Orvalis Signature"));
    EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Ustawienia nie zostały zapisane."));
    EXPECT_TRUE(dialog.isVisible());
    // The page asked for 0, so any other value shows that the refused change did not reach the
    // store.
    EXPECT_NE(registry->userSettingNumber("GuiCheckUpdate"), 0);

    // Nothing is entered again: the page still holds the unchecked box, and the same click now
    // stores it.
    dialog.form()->saveButton->click();
    // The answerer's boxes add up over the test, so the second save's message is at index 1.
    ASSERT_EQ(answerer.boxes.size(), 2u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[1].text, QStringLiteral("Ustawienia zostały zapisane"));
    EXPECT_EQ(registry->userSettingNumber("GuiCheckUpdate"), 0);
    EXPECT_TRUE(dialog.isVisible());
}

// After a refused save the program runs on what is stored: GuiConfig, the
// engine's options and the language a close returns to are as before, and
// the next save made elsewhere writes nothing of it.
TEST_F(SettingsDialogTest, ARefusedSaveTakesNoEffect)
{
    config().language = QStringLiteral("pl");
    SettingsDialog dialog(nullptr);
    QSignalSpy spy(&dialog, &SettingsDialog::languageChanged);
    dialog.show();
    SettingsTabWidget::Form &f = pages(dialog);
    // The values to compare with are read before any page is edited. GuiConfig and the engine hold
    // the hash algorithms separately, so both sides are recorded.
    const int hash = config().GuiHash;
    const int sealHash = config().GuiSealHash;
    const int storedType = config().pinQueryType;
    const int engineHash = engineOption(SettingsFormatGroup::kHashOption);
    const int engineSealHash = engineOption(SettingsFormatGroup::kSealHashOption);
    f.updateTab->form()->checkAtStartCheckBox->setChecked(false);
    f.pinTab->form()->askPinRadioButton->click();
    // Picks a code that differs from the stored one, 5 if that is 6 and otherwise 6, so that a
    // hash taken over by mistake cannot go unnoticed.
    chooseHash(f.signatureTab->form()->hashAlgComboBox, hash == 6 ? 5 : 6);
    chooseHash(f.sealTab->form()->hashAlgComboBox, sealHash == 6 ? 5 : 6);
    chooseLanguage(dialog, "en");

    withRefusingStore([&dialog] { dialog.form()->saveButton->click(); });
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(config().GuiCheckUpdate);
    EXPECT_EQ(config().GuiHash, hash);
    EXPECT_EQ(config().GuiSealHash, sealHash);
    EXPECT_EQ(config().pinQueryType, storedType);
    EXPECT_EQ(engineOption(SettingsFormatGroup::kHashOption), engineHash);
    EXPECT_EQ(engineOption(SettingsFormatGroup::kSealHashOption), engineSealHash);

    // Writes GuiConfig directly, without going through the pages. Had the refused save left its
    // values there, this call would carry them into the registry.
    ASSERT_TRUE(guiCtx().saveSettings());
    EXPECT_NE(registry->userSettingNumber("GuiCheckUpdate"), 0);
    EXPECT_EQ(registry->userSettingNumber("GuiHash"), hash);

    dialog.form()->cancelButton->click();
    // One signal for choosing "en" and one for the return on closing. The refused save must not
    // have made "en" the language to return to.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("pl"));
}

TEST_F(SettingsDialogTest, ABadProxyPortSavesNoPage)
{
    const int storedType = config().pinQueryType;
    SettingsDialog dialog(nullptr);
    SettingsTabWidget::Form &f = pages(dialog);
    SettingsProxyWidget::Form &proxy = *f.proxyTab->form();
    proxy.useSystemCheckBox->setChecked(false);
    proxy.useProxyCheckBox->setChecked(true);
    proxy.proxyAddressLineEdit->setText(QStringLiteral("proxy.example"));
    // One above 65535, the highest port number there is.
    proxy.proxyPortLineEdit->setText(QStringLiteral("65536"));
    f.updateTab->form()->checkAtStartCheckBox->setChecked(false);
    f.pinTab->form()->askPinRadioButton->click();
    chooseLanguage(dialog, "en");
    // Saving this page would create the folder, as a later test shows, so its absence at the end
    // proves that the page was not saved.
    f.filesTab->form()->protPathCheckBox->setChecked(true);
    f.filesTab->form()->protectPathLineEdit->setText(QString::fromStdString((registry->root.file("wyniki")).string()));
    const int hash = config().GuiHash;
    // The edited pages lie on both sides of the proxy tab: signature and files before it, PIN,
    // general and update after it. The bad port must hold back the earlier ones too, so it has to
    // be found before any page saves.
    chooseHash(f.signatureTab->form()->hashAlgComboBox, hash == 6 ? 5 : 6);

    dialog.form()->saveButton->click();
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("Niepoprawne ustawienia proxy!"));
    // Nothing reached GuiConfig, the registry or the folders.
    EXPECT_TRUE(config().GuiCheckUpdate);
    EXPECT_EQ(config().pinQueryType, storedType);
    EXPECT_EQ(config().GuiHash, hash);
    EXPECT_FALSE(config().useProtFilesOutDirectory);
    EXPECT_FALSE(std::filesystem::exists(registry->root.file("wyniki")));
    // The general page still counts the old language as saved, although "en" is chosen in its box.
    EXPECT_EQ(f.generalTab->savedLanguageCode(), config().language);
    EXPECT_NE(registry->userSettingNumber("GuiCheckUpdate"), 0);
}

TEST_F(SettingsDialogTest, AFolderThatCannotBeMadeStopsTheWriteButLaterPagesSaved)
{
    // A folder below a plain file cannot be made.
    std::ofstream(registry->root.file("plik")) << "x";
    SettingsDialog dialog(nullptr);
    SettingsTabWidget::Form &f = pages(dialog);
    f.filesTab->form()->protPathCheckBox->setChecked(true);
    f.filesTab->form()->protectPathLineEdit->setText(
        QString::fromStdString((registry->root.file("plik") / "wyniki").string()));
    f.updateTab->form()->checkAtStartCheckBox->setChecked(false);
    f.pinTab->form()->askPinRadioButton->click();
    chooseLanguage(dialog, "en");
    // Different codes for signature and seal, so that a mix-up of the two settings would show.
    chooseHash(f.signatureTab->form()->hashAlgComboBox, 5);
    chooseHash(f.sealTab->form()->hashAlgComboBox, 6);

    dialog.form()->saveButton->click();
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    // The signature page comes before the files page, so its value is already in GuiConfig when
    // the folder fails.
    EXPECT_EQ(config().GuiHash, 5);
    EXPECT_FALSE(config().useProtFilesOutDirectory);
    // The pages after the failed one have saved into GuiConfig ...
    EXPECT_FALSE(config().GuiCheckUpdate);
    // Asking for the PIN each time is query type 1.
    EXPECT_EQ(config().pinQueryType, 1);
    EXPECT_EQ(f.generalTab->savedLanguageCode(), QStringLiteral("en"));
    EXPECT_EQ(config().GuiSealHash, 6);
    // ... but GuiConfig was not written; only the PIN page's own write went through.
    EXPECT_NE(registry->userSettingNumber("GuiCheckUpdate"), 0);
    EXPECT_EQ(registry->userSettingNumber("GuiPinQueryType"), 1);

    // Once the folder can be made, the next save writes everything.
    f.filesTab->form()->protectPathLineEdit->setText(QString::fromStdString(registry->root.file("wyniki").string()));
    // The update page is not touched again; its unchecked box from the first attempt reaches the
    // registry with this save.
    dialog.form()->saveButton->click();
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("Ustawienia zostały zapisane"));
    EXPECT_TRUE(std::filesystem::is_directory(registry->root.file("wyniki")));
    EXPECT_EQ(registry->userSettingNumber("GuiCheckUpdate"), 0);
}

TEST_F(SettingsDialogTest, ClosingWithoutSavingRestoresTheLanguage)
{
    config().language = QStringLiteral("pl");
    struct Way {
        const char *name;
        std::function<void(SettingsDialog &)> close;
    };
    // Each way has to end in the same place: the dialog hidden and the stored language announced
    // again.
    const std::vector<Way> ways{
        {"Zamknij", [](SettingsDialog &d) { d.form()->cancelButton->click(); }},
        {"window's close button", [](SettingsDialog &d) { d.close(); }},
        {"Escape", [](SettingsDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // A new dialog and spy for each way, so the signal count starts at 0. Nothing is saved in
        // the loop, so each dialog starts from "pl" again.
        SettingsDialog dialog(nullptr);
        QSignalSpy spy(&dialog, &SettingsDialog::languageChanged);
        dialog.show();
        chooseLanguage(dialog, "en");
        way.close(dialog);
        EXPECT_FALSE(dialog.isVisible());
        ASSERT_EQ(spy.count(), 2);
        EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("en"));
        EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("pl"));
    }

    // Saved before closing, the new language stays.
    SettingsDialog dialog(nullptr);
    QSignalSpy spy(&dialog, &SettingsDialog::languageChanged);
    chooseLanguage(dialog, "en");
    dialog.form()->saveButton->click();
    dialog.form()->cancelButton->click();
    // Just the signal for choosing "en". Saving made it the language to return to, so closing has
    // nothing to restore; otherwise a second signal with "pl" would follow.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("en"));
}

TEST_F(SettingsDialogTest, TheMainWindowsSettingsButtonOpensTheDialog)
{
    config().GuiCheckUpdate = false;
    config().language = QStringLiteral("pl");
    OrvalisMainDialog window;
    // Listens to the main window, not the dialog: the window has to pass on both changes for the
    // program to follow them.
    QSignalSpy spy(&window, &OrvalisMainDialog::languageChanged);
    // The checks inside the callback would be skipped without a trace if no dialog opened; this
    // flag makes that a failure.
    bool shown = false;
    onDialog = [&shown](QDialog &modal) {
        auto *dialog = qobject_cast<SettingsDialog *>(&modal);
        ASSERT_NE(dialog, nullptr);
        shown = true;
        EXPECT_NE(guiCtx().coreCtx, nullptr);
        chooseLanguage(*dialog, "en");
        dialog->form()->cancelButton->click();
    };
    // The click returns once the modal dialog has been closed by the callback, so the checks below
    // see the state after it.
    window.form()->settingsButton->click();
    EXPECT_TRUE(shown);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("en"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("pl"));
    // The window's handler has already destroyed the dialog here, and the engine went with it.
    EXPECT_EQ(guiCtx().coreCtx, nullptr);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
